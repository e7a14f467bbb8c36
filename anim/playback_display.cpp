/*
 * Implements the display rules declared in the header as free functions that keep no state of
 * their own. They cover splitting and formatting frames as time, converting between the ten
 * playback buttons and the playback modes, and the tracking bar's geometry. Every button lookup
 * goes through one fixed table indexed by button position, so the conversions in both directions
 * agree.
 */
#include "anim/playback_display.h"

#include "anim/playback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qv {

namespace {

// Indexed by button position from left to right. ActivePlaybackButton searches it the other way,
// from mode to button, which works because each mode appears only once.
constexpr int kButtonModes[kPlaybackButtonCount] = {
    pmFirstFrame, pmFastBackwards, pmPlayBackwards, pmSlowBackwards, pmPause,
    pmStop,       pmSlowForward,   pmPlay,          pmFastForward,   pmLastFrame};

bool ValidButton(int button) {
    return button >= 0 && button < kPlaybackButtonCount;
}

} // namespace

TFrameTime SplitFrame(int32_t frame, int32_t fps) {
    // A zero or negative rate is raised to 1, so the divisions below never divide by zero.
    fps = std::max(fps, 1);
    // For example, frame 90 at 30 fps gives 90 / 1800 = 0 minutes, 90 / 30 % 60 = 3 seconds and 90
    // % 30 = 0 frames.
    return {frame / (fps * 60), (frame / fps) % 60, frame % fps};
}

std::string FrameTimeText(int32_t frame, int32_t fps) {
    const TFrameTime t = SplitFrame(frame, fps);
    char text[32];
    std::snprintf(text, sizeof text, "%03d:%02d.%02d", int(t.minutes), int(t.seconds), int(t.frames));
    return text;
}

int PlaybackButtonMode(int button) {
    return ValidButton(button) ? kButtonModes[button] : -1;
}

int ActivePlaybackButton(int mode) {
    // Stop, first and last have buttons in the table but show no active button.
    if (mode == pmStop || mode == pmFirstFrame || mode == pmLastFrame) return -1;
    for (int b = 0; b < kPlaybackButtonCount; ++b)
        if (kButtonModes[b] == mode) return b;
    return -1;
}

bool PlaybackButtonSticky(int button) {
    const int mode = PlaybackButtonMode(button);
    // Covers the modes pmPause through pmSlowBackwards: pause, play, backwards, fast and slow. An
    // invalid button maps to −1 and so is never sticky.
    return mode >= pmPause && mode <= pmSlowBackwards;
}

bool PlaybackButtonAllowsRight(int button) {
    const int mode = PlaybackButtonMode(button);
    return mode == pmFastForward || mode == pmFastBackwards || mode == pmSlowForward ||
           mode == pmSlowBackwards;
}

double PixelsPerFrame(int width, int32_t frames) {
    // The fallback of 1 pixel per frame keeps callers from dividing by zero.
    return frames > 0 ? double(width) / frames : 1.0;
}

int32_t TrackTickStep(double pixelsPerFrame, int32_t fps) {
    fps = std::max(fps, 1);
    // For example, at 25 fps and 0.05 pixels per frame, k = 1 gives 1.25 px and k = 5 gives 6.25
    // px, so the step is 125 frames.
    for (int32_t k : {1, 5, 10, 15, 30})
        if (fps * k * pixelsPerFrame > 5) return fps * k;
    // Very long animations: keep doubling (bounded: the step never needs to pass a day of frames).
    int64_t k = 60;
    // The loop ends once the spacing exceeds 5 px or k reaches 86400 or more. Doubling from 60
    // stops at 122880 at the latest. The 64-bit k keeps fps × k exact.
    while (fps * k * pixelsPerFrame <= 5 && k < 86400)
        k *= 2;
    return int32_t(fps * k);
}

int32_t FrameAtX(int x, double pixelsPerFrame, int32_t frames) {
    if (frames <= 0) return 0;
    // Rounds to the nearest frame and clamps the 64-bit result, so the clamp sees the full value
    // for any x off the bar.
    const auto frame = int64_t(std::nearbyint(x / pixelsPerFrame));
    return int32_t(std::clamp<int64_t>(frame, 0, frames - 1));
}

TTrackHit HitTrack(int x, double pixelsPerFrame, int32_t frame, int32_t start, int32_t end) {
    auto near = [&](int32_t f) { return std::abs(x - int(std::nearbyint(f * pixelsPerFrame))) <= 2; };
    // The cursor is tested first, so a cursor sitting on an interval edge wins the press. An
    // interval with either edge negative offers neither edges nor body.
    if (near(frame)) return TTrackHit::Cursor;
    if (start < 0 || end < 0) return TTrackHit::None;
    if (near(start)) return TTrackHit::IntervalStart;
    if (near(end)) return TTrackHit::IntervalEnd;
    // Only points strictly between the edges' pixel positions count here; points within 2 px of an
    // edge were already taken as that edge.
    if (x > start * pixelsPerFrame && x < end * pixelsPerFrame) return TTrackHit::IntervalBody;
    return TTrackHit::None;
}

TFrameInterval DragIntervalStart(TFrameInterval interval, int32_t frame) {
    interval.start = frame;
    if (interval.end < frame) interval.end = frame;
    return interval;
}

TFrameInterval DragIntervalEnd(TFrameInterval interval, int32_t frame) {
    interval.end = frame;
    if (interval.start > frame) interval.start = frame;
    return interval;
}

TFrameInterval MoveInterval(TFrameInterval interval, int32_t delta, int32_t frames) {
    const int32_t length = interval.end - interval.start;
    // For example, start 10, end 20 and 50 frames with delta 30 give min(40, 39) = 39, so the end
    // stops on frame 49. The outer max holds the start at 0.
    const int32_t start = std::max(std::min(interval.start + delta, frames - 1 - length), 0);
    return {start, start + length};
}

} // namespace qv
