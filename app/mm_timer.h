#pragma once
// The playback clock: a thread that wakes at absolute deadlines and reports each period. A period that
// was missed (the main loop was busy) is still reported, never merged into the next, so slow evaluation
// skips frames instead of slowing playback down.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace qv {

class TMultimediaTimer {
public:
    // `onTick` runs on the timer thread with the tick number (1, 2, ...); it should only post work.
    // Tick n is due at `start` + n periods.
    TMultimediaTimer(int periodMs, std::function<void(uint64_t tick)> onTick,
                     std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now());
    ~TMultimediaTimer(); // stops and joins
    TMultimediaTimer(const TMultimediaTimer&) = delete;
    TMultimediaTimer& operator=(const TMultimediaTimer&) = delete;

    void Stop();
    int PeriodMs() const { return periodMs_; }
    std::chrono::steady_clock::time_point StartTime() const { return start_; }
    uint64_t Ticks() const { return ticks_; }

private:
    void Run();

    const int periodMs_;
    const std::chrono::steady_clock::time_point start_;
    std::function<void(uint64_t)> onTick_;
    std::atomic<uint64_t> ticks_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace qv
