/*
 * Hand-driven versions of the platform seams: work and timer ticks run only when a test calls Pump
 * or Advance, and dialogs take answers queued in advance. THeadlessPlatform swaps these services
 * into Platform() for its lifetime.
 */
#include "app/platform_headless.h"

namespace qv {

void TManualDispatcher::Post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
}

int TManualDispatcher::Pump(int limit) {
    int ran = 0;
    while (ran < limit) {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) break;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
        ++ran;
    }
    return ran;
}

size_t TManualDispatcher::Pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

ITimerService::TTimerId TManualTimerService::Start(int intervalMs, std::function<void()> tick) {
    // A zero or negative interval becomes 1; with an interval of 0, due would never move and
    // Advance would loop forever at one instant.
    if (intervalMs < 1) intervalMs = 1;
    TTimerId id = nextId_++;
    timers_[id] = TTimer{intervalMs, now_ + intervalMs, std::move(tick)};
    return id;
}

void TManualTimerService::Stop(TTimerId id) {
    timers_.erase(id);
}

void TManualTimerService::Advance(int64_t ms) {
    const int64_t target = now_ + ms;
    for (;;) {
        // The earliest due timer; a tick may stop or start timers, so look again each time.
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.due <= target && (next == timers_.end() || it->second.due < next->second.due))
                next = it;
        if (next == timers_.end()) break;
        now_ = next->second.due;
        next->second.due += next->second.interval;
        std::function<void()> tick = next->second.tick; // the timer may be stopped inside its own tick
        tick();
    }
    now_ = target;
}

TMsgButton TScriptedMessageDialog::Run(TDialogRequest& request) {
    TMsgButton answer;
    if (request.buttons == Buttons({TMsgButton::Ok}) && !request.hasInput && request.choices.empty()) {
        answer = TMsgButton::Ok; // a notice needs no script
    } else if (!answers_.empty()) {
        TAnswer a = answers_.front();
        answers_.pop_front();
        answer = a.button;
        if (request.hasInput) request.input = a.input;
        if (!request.choices.empty() && a.choice >= 0) request.choice = a.choice;
    } else {
        throw TUnscriptedQuestion("unscripted question \"" + request.caption + "\": " + request.text);
    }
    // Notices and answered questions are both recorded; an unscripted question throws before it
    // reaches the record.
    shown_.push_back({request.caption, request.text, request.buttons, answer});
    return answer;
}

bool TSilentProgress::RunWithProgress(const std::string& title, const TTask& task) {
    title_ = title;
    text_.clear();
    // Each run starts uncancelled, so a Cancel from an earlier run does not carry over, while
    // cancelAt_ stays set across runs.
    cancelled_ = false;
    ++runs_;
    task(*this);
    return cancelled_;
}

void TSilentProgress::SetProgress(const std::string& text, int64_t position, bool) {
    text_ = text;
    position_ = position;
    if (cancelAt_ >= 0 && position >= cancelAt_) cancelled_ = true;
}

TFixedMonitorList::TFixedMonitorList() {
    TMonitorInfo m;
    m.width = m.workWidth = 1920;
    m.height = m.workHeight = 1080;
    m.primary = true;
    monitors_.push_back(m);
}

// previous_ is copied before the overwrite, so nested instances restore in reverse order as they
// are destroyed.
THeadlessPlatform::THeadlessPlatform() : previous_(Platform()) {
    Platform() = TPlatform{&dispatcher, &timers, &dialog, &progress, &monitors};
}

THeadlessPlatform::~THeadlessPlatform() {
    Platform() = previous_;
}

} // namespace qv
