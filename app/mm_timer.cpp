/*
 * Runs TMultimediaTimer's clock thread: Run sleeps on a condition variable until each absolute
 * deadline and then calls the tick callback, and Stop wakes it early through a flag set under the
 * mutex.
 */
#include "app/mm_timer.h"

#include <chrono>

namespace qv {

TMultimediaTimer::TMultimediaTimer(int periodMs, std::function<void(uint64_t)> onTick,
                                   std::chrono::steady_clock::time_point start)
    : periodMs_(periodMs < 1 ? 1 : periodMs), start_(start), onTick_(std::move(onTick)) {
    thread_ = std::thread([this] { Run(); });
}

TMultimediaTimer::~TMultimediaTimer() {
    Stop();
}

void TMultimediaTimer::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Joining is skipped when Stop runs on the timer thread itself, as from inside onTick, because
    // a thread cannot join itself.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TMultimediaTimer::Run() {
    const auto period = std::chrono::milliseconds(periodMs_);
    for (uint64_t n = 1;; ++n) {
        // Deadlines are absolute (start + n periods), so the clock does not drift with scheduling delays.
        const auto deadline = start_ + period * n;
        {
            std::unique_lock lock(mutex_);
            // wait_until returns the predicate's value, and true means stopping; a deadline
            // already past returns at once, so missed ticks fire back to back.
            if (wake_.wait_until(lock, deadline, [this] { return stopping_; })) return;
        }
        ticks_ = n;
        onTick_(n);
    }
}

} // namespace qv
