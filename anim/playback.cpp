/*
 * Drives frame playback over the main sequence. A host timer calls Tick, which advances the
 * current frame by step_ on every divisor_-th tick, then wraps or stops at the ends of the play
 * range. SetMode and its helpers set step_ and divisor_, and repeated presses double or halve the
 * speed. Each change of frame, interval or fps is normalised into the frame count and then
 * reported through Refresh. ChangeMainSequence saves and restores this state around a sequence
 * change.
 */
#include "anim/playback.h"

#include <algorithm>

namespace qv {

namespace {

// A frame past the end of a looping range continues from its start (and the reverse); a step longer
// than the whole range lands on the range's start (end) rather than outside it.
int32_t WrapPastLast(int32_t frame, const TFrameRange& r) {
    // Example: with range 0..9, frame 11 gives 0 + 2 - 1 = 1 and frame 10 gives 0; frame 25 would
    // give 15, which is past 9, so it lands on 0. The 64-bit arithmetic keeps the difference from
    // overflowing.
    const int64_t wrapped = int64_t(r.first) + (int64_t(frame) - r.last) - 1;
    return wrapped > r.last ? r.first : int32_t(wrapped);
}

int32_t WrapBeforeFirst(int32_t frame, const TFrameRange& r) {
    // Example: with range 0..9, frame -1 gives 9 and -3 gives 7; a frame that would still fall
    // before 0 lands on 9.
    const int64_t wrapped = int64_t(r.last) - (int64_t(r.first) - frame) + 1;
    return wrapped < r.first ? r.last : int32_t(wrapped);
}

int32_t SaturatingAdd(int32_t a, int32_t b) {
    return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX));
}

} // namespace

TAnimationPlayback::TAnimationPlayback(IPlaybackHost& host, TAnimationPlaybackData& playback,
                                       TAnimationIntervalData& interval)
    : host_(host), playback_(playback), interval_(interval), lastFps_(Fps()) {}

TAnimationPlayback::~TAnimationPlayback() {
    if (timerPeriod_) host_.StopTimer();
}

int32_t TAnimationPlayback::FrameCount() const {
    const int64_t length = host_.MainSequenceLength();
    if (length < 0) return 0;
    // A negative length gives no frames. Only whole thousands count: a length of 2500 at 25 fps
    // gives 2 × 25 = 50 frames, and the product is capped at INT32_MAX.
    return int32_t(std::min<int64_t>((length / 1000) * Fps(), INT32_MAX));
}

TFrameRange TAnimationPlayback::FrameRange(bool intervalOnly) const {
    if (!intervalOnly) {
        const int32_t count = FrameCount();
        // With no frames this is {0, 0, -1}, a range whose last frame is below its first.
        return {count, 0, count - 1};
    }
    if (interval_.startFrame < 0 || interval_.endFrame < 0) return {0, 0, 0};
    return {interval_.endFrame - interval_.startFrame + 1, interval_.startFrame, interval_.endFrame};
}

TFrameRange TAnimationPlayback::PlayRange() const {
    // An enabled interval that is not set (possible only without frames) plays the whole range.
    if (interval_.enabled && interval_.startFrame >= 0 && interval_.endFrame >= 0) return FrameRange(true);
    return FrameRange(false);
}

// ---- Modes ----

void TAnimationPlayback::StartTimer() {
    const int period = TimerPeriodMs();
    // A timerPeriod_ of 0 means no timer runs; the host timer is restarted only when the period
    // differs.
    if (timerPeriod_ != period) host_.StartTimer(period);
    timerPeriod_ = period;
}

void TAnimationPlayback::StopTimer() {
    if (timerPeriod_) host_.StopTimer();
    timerPeriod_ = 0;
}

void TAnimationPlayback::Stop() {
    StopTimer();
    step_ = counter_ = divisor_ = 0;
    running_ = false;
    mode_ = pmStop;
}

void TAnimationPlayback::SetMode(int mode, bool modifier) {
    if (!HasMainSequence()) {
        Stop();
        RequestUpdate(false);
        return;
    }
    switch (mode) {
    case pmStop:
        Stop();
        break;
    case pmPause:
        // Pause toggles. A second pause returns to the mode saved by the first and restarts the
        // clock, unless that mode was stop, which stays without a timer.
        if (mode_ == pmPause) {
            mode_ = savedMode_;
            if (mode_ != pmStop) {
                StartTimer();
                running_ = true;
            }
        } else {
            savedMode_ = mode_;
            StopTimer();
            running_ = false;
            mode_ = pmPause;
        }
        break;
    case pmPlay:
    case pmPlayBackwards:
        StartTimer();
        step_ = mode == pmPlay ? 1 : -1;
        counter_ = divisor_ = 0;
        running_ = true;
        mode_ = uint8_t(mode);
        break;
    case pmFastForward:
    case pmFastBackwards:
        SetFast(mode, modifier);
        break;
    case pmSlowForward:
    case pmSlowBackwards:
        SetSlow(mode, modifier);
        break;
    case pmFirstFrame:
    case pmLastFrame:
        GoToEnd(mode == pmLastFrame);
        break;
    default:
        return; // not a mode
    }
    RequestUpdate(false);
}

void TAnimationPlayback::SetFast(int mode, bool modifier) {
    const bool forward = mode == pmFastForward;
    StartTimer();
    counter_ = divisor_ = 0;
    // On entering the mode, playback moves 2 frames per tick. Repeated presses double the step up
    // to kMaxStep, or with the modifier halve it but never below 2, e.g. 8 → 4 → 2 → 2.
    if (mode_ != mode) {
        step_ = forward ? 2 : -2;
    } else if (forward) {
        step_ = modifier ? std::max(step_ / 2, 2) : std::min(step_ * 2, kMaxStep);
    } else if (modifier) {
        // Backwards, halving moves towards zero: -8 becomes -4, and -2 becomes -1, which is raised
        // back to -2.
        step_ = step_ / 2;
        if (step_ >= -1) step_ = -2;
    } else {
        step_ = std::max(step_ * 2, -kMaxStep);
    }
    running_ = true;
    mode_ = uint8_t(mode);
}

void TAnimationPlayback::SetSlow(int mode, bool modifier) {
    StartTimer();
    step_ = mode == pmSlowForward ? 1 : -1;
    // Slow mode steps one frame every divisor_ ticks. The first press uses 2; repeats double it up
    // to kMaxDivisor, or with the modifier halve it down to 2, and keep the tick counter.
    if (mode_ != mode) {
        counter_ = 0;
        divisor_ = 2;
    } else {
        divisor_ = modifier ? std::max(divisor_ / 2, 2) : std::min(divisor_ * 2, kMaxDivisor);
    }
    running_ = true;
    mode_ = uint8_t(mode);
}

void TAnimationPlayback::GoToEnd(bool last) {
    StopTimer();
    step_ = 0;
    running_ = false;
    mode_ = pmStop;
    // With the interval enabled the ends are the interval's: going to frame 0 (or the last frame) from
    // its start (end) would leave the frame outside the interval, where forward play would begin.
    if (interval_.enabled && interval_.startFrame >= 0 && interval_.endFrame >= 0)
        playback_.currentFrame = last ? interval_.endFrame : interval_.startFrame;
    else
        playback_.currentFrame = last ? FrameCount() - 1 : 0;
    NormalisePlayback();
}

void TAnimationPlayback::SetSpeed(int32_t speed, bool slow) {
    if (speed == 1 || speed == -1 || speed == 0) {
        SetMode(speed == 1 ? pmPlay : speed == -1 ? pmPlayBackwards : pmStop);
        return;
    }
    // The magnitude is capped at kMaxStep, and for slow mode also at kMaxDivisor. The running_
    // checks matter because SetMode stops playback when there is no main sequence. Example: speed
    // -5, not slow, gives fast backwards with step -5.
    const int32_t magnitude = int32_t(std::min<int64_t>(std::abs(int64_t(speed)), kMaxStep));
    if (slow) {
        SetMode(speed > 0 ? pmSlowForward : pmSlowBackwards);
        if (running_) divisor_ = std::min(magnitude, kMaxDivisor);
    } else {
        SetMode(speed > 0 ? pmFastForward : pmFastBackwards);
        if (running_) step_ = speed > 0 ? magnitude : -magnitude;
    }
}

std::string TAnimationPlayback::SpeedText() const {
    // A divisor below 1 means full-step play, shown as the step itself ("2", "-4"); otherwise the
    // text is "1/4" or "-1/4".
    if (divisor_ < 1) return std::to_string(step_);
    return (step_ < 0 ? "-1/" : "1/") + std::to_string(divisor_);
}

// ---- Frames ----

void TAnimationPlayback::StepFrames(int32_t n) {
    const TFrameRange r = PlayRange();
    int32_t frame = SaturatingAdd(playback_.currentFrame, n);
    if (frame < r.first)
        frame = playback_.loop ? WrapBeforeFirst(frame, r) : r.first;
    else if (frame > r.last)
        frame = playback_.loop ? WrapPastLast(frame, r) : r.last;
    playback_.currentFrame = frame;
    NormalisePlayback();
    Refresh();
}

void TAnimationPlayback::Tick() {
    if (!running_) return;
    // With divisor_ 0, every tick advances (counter 1 ≥ 0); with divisor_ 4, one tick in four
    // advances.
    if (++counter_ >= divisor_) {
        counter_ = 0;
        const TFrameRange r = PlayRange();
        int32_t frame = SaturatingAdd(playback_.currentFrame, step_);
        if (step_ > 0 && frame > r.last) {
            if (playback_.loop)
                frame = WrapPastLast(frame, r);
            else
                SetMode(pmStop);
        } else if (step_ <= 0 && frame < r.first) {
            if (playback_.loop)
                frame = WrapBeforeFirst(frame, r);
            else
                SetMode(pmStop);
        }
        const int32_t count = FrameCount();
        // Whatever the range checks did, the stored frame ends up within 0..count-1: below 0 it
        // becomes the last frame, and at or past count it becomes 0.
        if (frame < 0) frame = std::max(count - 1, 0);
        if (frame >= count) frame = 0;
        playback_.currentFrame = frame;
    }
    // Forced, because RequestUpdate drops unforced requests while running; each tick therefore
    // queues one evaluation.
    RequestUpdate(true);
}

void TAnimationPlayback::SetCurrentFrame(int32_t frame) {
    playback_.currentFrame = frame;
    NormalisePlayback();
    Refresh();
}

void TAnimationPlayback::SetLoop(bool on) {
    playback_.loop = on;
    NormalisePlayback();
    Refresh();
}

void TAnimationPlayback::SetSimulate(bool on) {
    playback_.simulate = on;
    NormalisePlayback();
    Refresh();
}

void TAnimationPlayback::SetFps(int32_t fps) {
    playback_.fps = fps;
    RecordsEdited();
}

void TAnimationPlayback::RecordsEdited() {
    NormalisePlayback();
    NormaliseInterval();
    // Normalising the interval may move it, so with the interval enabled the frame must be clamped
    // into it again.
    if (interval_.enabled) NormalisePlayback();
    if (Fps() != lastFps_) {
        lastFps_ = Fps();
        // A change of fps restarts a running timer, so that StartTimer takes the period anew from
        // TimerPeriodMs.
        if (timerPeriod_) {
            StopTimer();
            StartTimer();
        }
    }
    Refresh();
}

// ---- Interval ----

void TAnimationPlayback::SetIntervalEnabled(bool on) {
    interval_.enabled = on;
    NormaliseInterval();
    if (interval_.enabled) NormalisePlayback();
    Refresh();
}

void TAnimationPlayback::SetIntervalStart(int32_t frame) {
    interval_.startFrame = frame;
    // An unset end becomes FrameCount(), one past the last frame; NormaliseInterval then caps it
    // at count - 1.
    if (interval_.endFrame < 0) interval_.endFrame = FrameCount();
    SetInterval(interval_.startFrame, interval_.endFrame);
}

void TAnimationPlayback::SetIntervalEnd(int32_t frame) {
    interval_.endFrame = frame;
    if (interval_.startFrame < 0) interval_.startFrame = 0;
    SetInterval(interval_.startFrame, interval_.endFrame);
}

void TAnimationPlayback::SetInterval(int32_t start, int32_t end) {
    interval_.startFrame = start;
    interval_.endFrame = end;
    NormaliseInterval();
    if (interval_.enabled) NormalisePlayback();
    Refresh();
}

void TAnimationPlayback::NormalisePlayback() {
    playback_.fps = ClampFps(playback_.fps);
    const int32_t count = FrameCount();
    int32_t& frame = playback_.currentFrame;
    if (frame < 0)
        frame = 0;
    else if (frame >= count)
        frame = std::max(count - 1, 0); // no frames: 0, never −1
    else if (interval_.enabled && interval_.startFrame >= 0 && interval_.endFrame >= 0)
        frame = std::clamp(frame, interval_.startFrame, interval_.endFrame);
}

void TAnimationPlayback::NormaliseInterval() {
    const int32_t count = FrameCount();
    int32_t& start = interval_.startFrame;
    int32_t& end = interval_.endFrame;
    if (count == 0) {
        start = end = -1;
        interval_.enabled = false;
        return;
    }
    // Any negative value collapses to -1 (unset). A single set end fills in the other: with 100
    // frames, start 50 and end -1 give 50..99, and start -1 and end 30 give 0..30. Reversed ends
    // are swapped, and both are then capped at count - 1.
    start = std::max(start, -1);
    end = std::max(end, -1);
    if (start == -1 && end != -1)
        start = 0;
    else if (start != -1 && end == -1)
        end = count - 1;
    else if (end < start)
        std::swap(start, end);
    start = std::min(start, count - 1);
    end = std::min(end, count - 1);
}

// ---- Main sequence ----

void TAnimationPlayback::ChangeMainSequence(const std::function<void()>& change) {
    // The mode and speed are saved before SetMode(pmFirstFrame) resets them to stop; RestoreState
    // puts them back after the change and normalisation.
    const TSavedState saved{.step = step_,
                            .counter = counter_,
                            .divisor = divisor_,
                            .savedMode = savedMode_,
                            .mode = mode_,
                            .loop = playback_.loop,
                            .simulate = playback_.simulate,
                            .intervalEnabled = interval_.enabled};
    // The frame is not kept: the new sequence starts at its first frame.
    SetMode(pmFirstFrame);
    change();
    NormaliseInterval();
    Refresh();
    RestoreState(saved);
}

void TAnimationPlayback::RestoreState(const TSavedState& saved) {
    playback_.loop = saved.loop;
    playback_.simulate = saved.simulate;
    interval_.enabled = saved.intervalEnabled;
    NormaliseInterval();
    NormalisePlayback();
    if (!HasMainSequence() || saved.mode == pmStop) {
        SetMode(pmStop);
        return;
    }
    // Pause is set directly, so the timer stays off; savedMode_, restored below, lets the next
    // pause resume playback.
    if (saved.mode == pmPause) {
        mode_ = pmPause;
    } else {
        // Through SetMode, so that a playing animation gets its clock back and keeps playing.
        SetMode(saved.mode);
    }
    // SetMode picks default speeds (fast mode starts at ±2 after the stop), so the saved step,
    // divisor and counter are written back over them.
    step_ = saved.step;
    divisor_ = saved.divisor;
    counter_ = saved.counter;
    savedMode_ = saved.savedMode;
    Refresh();
}

// ---- Updates ----

void TAnimationPlayback::RequestUpdate(bool force) {
    // While running, Tick forces one evaluation per tick, so other unforced requests are dropped.
    if (!force && running_) return;
    host_.QueueEvaluation();
}

void TAnimationPlayback::Refresh() {
    if (running_) return;
    host_.PlaybackChanged();
    RequestUpdate(mode_ == pmPause);
}

} // namespace qv
