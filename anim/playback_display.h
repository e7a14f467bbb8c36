#pragma once
// What the animation window shows of the playback, as plain rules: frames as minutes, seconds and
// frames, the playback buttons and their modes, and the tracking bar's scale, ticks, hit zones and drags.

#include <cstdint>
#include <string>

namespace qv {

struct TFrameTime {
    int32_t minutes = 0, seconds = 0, frames = 0;
};
TFrameTime SplitFrame(int32_t frame, int32_t fps);
// "mmm:ss.ff", zero-padded (frame 1530 at 25 fps: "001:01.05").
std::string FrameTimeText(int32_t frame, int32_t fps);

constexpr int kPlaybackButtonCount = 10, kIntervalButtonCount = 3;
// The mode a playback button sets (buttons left to right: first, fast back, back, slow back, pause, stop,
// slow forward, play, fast forward, last).
int PlaybackButtonMode(int button);
// The button shown active for a mode; −1 for none.
int ActivePlaybackButton(int mode);
bool PlaybackButtonSticky(int button);
bool PlaybackButtonAllowsRight(int button);

// Pixels per frame of a bar `width` pixels wide showing `frames` frames (1 without frames).
double PixelsPerFrame(int width, int32_t frames);
// Frames between tick lines: fps × k seconds, k the first of 1, 5, 10, 15, 30 (then doubling) whose
// spacing is more than 5 pixels.
int32_t TrackTickStep(double pixelsPerFrame, int32_t fps);
// The frame under pixel x: round(x ÷ p), held to 0 .. frames − 1 (0 without frames).
int32_t FrameAtX(int x, double pixelsPerFrame, int32_t frames);

enum class TTrackHit { None, Cursor, IntervalStart, IntervalEnd, IntervalBody };
// What a press at x grabs: the cursor line, then (only with an interval) its edges, then its body; lines
// are grabbed within 2 pixels.
TTrackHit HitTrack(int x, double pixelsPerFrame, int32_t frame, int32_t start, int32_t end);

struct TFrameInterval {
    int32_t start = -1, end = -1;
};
// Edge drags: the dragged edge goes to `frame` and pushes the other one along when it passes it.
TFrameInterval DragIntervalStart(TFrameInterval interval, int32_t frame);
TFrameInterval DragIntervalEnd(TFrameInterval interval, int32_t frame);
// Body drag: moves the interval by `delta` frames keeping its length; it stops at the last frame (and at
// 0, also when it is longer than the animation).
TFrameInterval MoveInterval(TFrameInterval interval, int32_t delta, int32_t frames);

} // namespace qv
