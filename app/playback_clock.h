#pragma once
// The clock that drives animation playback. A timer thread wakes at absolute deadlines (start + n
// periods) and posts every period to the main loop through the dispatcher, so a late main loop receives
// each missed period as a tick of its own: evaluation is coalesced by the animation, and slow evaluation
// skips frames instead of slowing playback down. Each tick carries the project generation taken when the
// clock started; a tick that arrives after the project changed, or after the clock was stopped or
// restarted, is dropped on the main thread.

#include "app/platform.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace qv {

class TMultimediaTimer;

struct TClockTick {
    uint64_t number = 0;                            // 1, 2, ... since the clock started
    std::chrono::steady_clock::time_point deadline; // when it was due
};

class TPlaybackClock {
public:
    using TTickHandler = std::function<void(const TClockTick& tick)>;
    using TGeneration = std::function<int()>;

    // `currentGeneration` answers the project's generation on the main thread (none: never dropped).
    TPlaybackClock(IDispatcher& dispatcher, TGeneration currentGeneration = {});
    ~TPlaybackClock();
    TPlaybackClock(const TPlaybackClock&) = delete;
    TPlaybackClock& operator=(const TPlaybackClock&) = delete;

    // Starts (or restarts) with `periodMs`; `onTick` runs on the main thread for every period.
    void Start(int periodMs, int generation, TTickHandler onTick);
    void Stop();
    bool Active() const { return timer_ != nullptr; }
    int PeriodMs() const;

private:
    struct TChannel;
    IDispatcher& dispatcher_;
    TGeneration currentGeneration_;
    std::shared_ptr<TChannel> channel_; // shared with ticks in flight
    std::unique_ptr<TMultimediaTimer> timer_;
};

} // namespace qv
