#include "app/playback_clock.h"

#include "app/mm_timer.h"

namespace qv {

// What a posted tick needs on the main thread. `live` is only read and written there.
struct TPlaybackClock::TChannel {
    bool live = true;
    int generation = 0;
    TGeneration currentGeneration;
    TTickHandler onTick;
};

TPlaybackClock::TPlaybackClock(IDispatcher& dispatcher, TGeneration currentGeneration)
    : dispatcher_(dispatcher), currentGeneration_(std::move(currentGeneration)) {}

TPlaybackClock::~TPlaybackClock() {
    Stop();
}

void TPlaybackClock::Start(int periodMs, int generation, TTickHandler onTick) {
    Stop();
    auto channel = std::make_shared<TChannel>();
    channel->generation = generation;
    channel->currentGeneration = currentGeneration_;
    channel->onTick = std::move(onTick);
    channel_ = channel;
    IDispatcher& dispatcher = dispatcher_;
    const int period = periodMs < 1 ? 1 : periodMs;
    const auto start = std::chrono::steady_clock::now();
    // Runs on the timer thread: it only posts. The channel is shared, so a tick posted just before a
    // Stop (or the clock's end) finds it dead instead of a freed clock.
    auto post = [channel, &dispatcher, start, period](uint64_t n) {
        const TClockTick tick{.number = n, .deadline = start + std::chrono::milliseconds(period) * n};
        dispatcher.Post([channel, tick] {
            if (!channel->live) return;
            if (channel->currentGeneration && channel->currentGeneration() != channel->generation) return;
            channel->onTick(tick);
        });
    };
    timer_ = std::make_unique<TMultimediaTimer>(period, std::move(post), start);
}

void TPlaybackClock::Stop() {
    if (channel_) channel_->live = false;
    channel_.reset();
    timer_.reset(); // joins the thread; ticks already posted find the channel dead
}

int TPlaybackClock::PeriodMs() const {
    return timer_ ? timer_->PeriodMs() : 0;
}

} // namespace qv
