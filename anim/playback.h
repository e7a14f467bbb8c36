#pragma once
// The playback state machine of an animation: the frame counter, the ten playback modes, stepping,
// looping over the whole animation or its interval, and the normalisation of the stored playback and
// interval records. It reaches its animation only through IPlaybackHost, so it runs and is tested
// without the rest of the animation, a timer or a main loop.

#include "anim/playback_records.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qv {

// What the playback needs from its animation.
class IPlaybackHost {
public:
    virtual ~IPlaybackHost() = default;
    // Length of the main sequence in ms; −1 when there is none.
    virtual int64_t MainSequenceLength() const = 0;
    // Starts the periodic playback clock, replacing a running one; its ticks reach TAnimationPlayback::Tick.
    virtual void StartTimer(int periodMs) = 0;
    virtual void StopTimer() = 0;
    // Queues one evaluation of the animation unless one is already queued.
    virtual void QueueEvaluation() = 0;
    // The playback state changed while stopped or paused: views and the object manager are told.
    virtual void PlaybackChanged() = 0;
};

enum TPlaybackMode : uint8_t {
    pmStop = 0,
    pmPause = 1,
    pmPlay = 2,
    pmPlayBackwards = 3,
    pmFastForward = 4,
    pmFastBackwards = 5,
    pmSlowForward = 6,
    pmSlowBackwards = 7,
    pmFirstFrame = 8,
    pmLastFrame = 9,
};

struct TFrameRange {
    int32_t count = 0, first = 0, last = -1;
};

class TAnimationPlayback {
public:
    // Fast and slow presses double the step or divisor; they stop growing here (no overflow, and a step
    // this large already skips any real animation in one tick).
    static constexpr int32_t kMaxStep = 1 << 20, kMaxDivisor = 1 << 20;

    // The records belong to the animation and outlive the playback.
    TAnimationPlayback(IPlaybackHost& host, TAnimationPlaybackData& playback,
                       TAnimationIntervalData& interval);
    ~TAnimationPlayback();
    TAnimationPlayback(const TAnimationPlayback&) = delete;
    TAnimationPlayback& operator=(const TAnimationPlayback&) = delete;

    // ---- Frame arithmetic ----
    bool HasMainSequence() const { return host_.MainSequenceLength() >= 0; }
    // (main sequence length div 1000) × fps; 0 without a main sequence.
    int32_t FrameCount() const;
    // The whole animation, or with `intervalOnly` the interval (count 0, first and last 0 while unset).
    TFrameRange FrameRange(bool intervalOnly) const;
    double FrameTimeMs(int32_t frame) const { return frame * 1000.0 / Fps(); }
    double CurrentTimeMs() const { return FrameTimeMs(CurrentFrame()); }
    // The frames playback runs through: the interval while it is enabled and set, else the whole range.
    TFrameRange PlayRange() const;
    int TimerPeriodMs() const { return 1000 / Fps(); }

    // ---- Control (main thread) ----
    void SetMode(int mode, bool modifier = false);
    // Live input: ±1 play, 0 stop, otherwise fast (step = speed) or slow (divisor = |speed|).
    void SetSpeed(int32_t speed, bool slow);
    // "4", "-2", "1/4", "-1/2".
    std::string SpeedText() const;
    void StepFrames(int32_t n);
    void SetCurrentFrame(int32_t frame);
    void SetLoop(bool on);
    void SetSimulate(bool on);
    void SetFps(int32_t fps);
    void SetIntervalEnabled(bool on);
    // Setting the start alone also sets an unset end to the last frame; the end alone an unset start to 0.
    void SetIntervalStart(int32_t frame);
    void SetIntervalEnd(int32_t frame);
    void SetInterval(int32_t start, int32_t end);
    // The inspector edited one of the records: normalises, and recreates the clock for a new frame rate.
    void RecordsEdited();

    // ---- Normalisation ----
    void NormalisePlayback();
    void NormaliseInterval();

    // The main sequence is about to change: `change` sets it and re-resolves the names (the host may call
    // NormaliseInterval before sending its notice). Playback stops meanwhile and resumes afterwards in the
    // same mode and speed.
    void ChangeMainSequence(const std::function<void()>& change);

    // One period of the playback clock.
    void Tick();
    // Queues an evaluation: always with `force`, otherwise only while not running (ticks drive it then).
    void RequestUpdate(bool force);
    // After a change to the playback state: while stopped or paused the views are told and an evaluation
    // is queued.
    void Refresh();

    // ---- State ----
    uint8_t Mode() const { return mode_; }
    bool Running() const { return running_; }
    int32_t Step() const { return step_; }
    int32_t Divisor() const { return divisor_; }
    int32_t Counter() const { return counter_; }
    uint8_t SavedMode() const { return savedMode_; }
    int32_t CurrentFrame() const { return playback_.currentFrame; }
    int32_t Fps() const { return ClampFps(playback_.fps); }
    bool Loop() const { return playback_.loop; }
    bool Simulate() const { return playback_.simulate; }
    bool IntervalEnabled() const { return interval_.enabled; }
    int32_t IntervalStart() const { return interval_.startFrame; }
    int32_t IntervalEnd() const { return interval_.endFrame; }
    const TAnimationPlaybackData& PlaybackData() const { return playback_; }
    const TAnimationIntervalData& IntervalData() const { return interval_; }

private:
    struct TSavedState {
        int32_t step = 0, counter = 0, divisor = 0;
        uint8_t savedMode = 0, mode = 0;
        bool loop = false, simulate = false, intervalEnabled = false;
    };

    void StartTimer();
    void StopTimer();
    void Stop();
    void SetFast(int mode, bool modifier);
    void SetSlow(int mode, bool modifier);
    void GoToEnd(bool last);
    // Wraps or clamps a frame that left `range` (the rule StepFrames and Tick share); false when it left
    // the range without loop in the direction of travel.
    bool WrapFrame(int32_t& frame, const TFrameRange& range, bool forward) const;
    void RestoreState(const TSavedState& saved);

    IPlaybackHost& host_;
    TAnimationPlaybackData& playback_;
    TAnimationIntervalData& interval_;
    uint8_t mode_ = pmStop;
    uint8_t savedMode_ = pmStop;
    bool running_ = false;
    int32_t step_ = 0, divisor_ = 0, counter_ = 0;
    int timerPeriod_ = 0; // 0 while no clock runs
    int32_t lastFps_ = 0;
};

} // namespace qv
