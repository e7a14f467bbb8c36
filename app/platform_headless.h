#pragma once
// Headless platform services for tests and qvx: a dispatcher and timers pumped by hand, a message dialog
// that answers from a script, a progress with a cancel flag and a fixed monitor list.

#include "app/platform.h"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>

namespace qv {

class TManualDispatcher : public IDispatcher {
public:
    void Post(std::function<void()> work) override;
    // Runs the work posted so far, and work posted by it, in order; returns how many ran.
    // Stops after `limit` items so a self-reposting item cannot hang a test.
    int Pump(int limit = 1000000);
    size_t Pending() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

// Timers on a virtual clock that only moves when Advance is called.
class TManualTimerService : public ITimerService {
public:
    TTimerId Start(int intervalMs, std::function<void()> tick) override;
    void Stop(TTimerId id) override;
    // Moves the clock forward, firing due timers in time order (ties in start order).
    void Advance(int64_t ms);
    int64_t Now() const { return now_; }
    size_t ActiveCount() const { return timers_.size(); }

private:
    struct TTimer {
        int interval;
        int64_t due;
        std::function<void()> tick;
    };
    std::map<TTimerId, TTimer> timers_;
    TTimerId nextId_ = 1;
    int64_t now_ = 0;
};

// Thrown when code asks a question that the test (or qvx) has no scripted answer for.
class TUnscriptedQuestion : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class TScriptedMessageDialog : public IMessageDialog {
public:
    struct TShown {
        std::string caption, text;
        TMsgButtons buttons;
        TMsgButton answer;
    };
    // Queues the answer to the next question (a dialog with more than the Ok button); input and choice
    // forms also take the edited text and the chosen index.
    void Answer(TMsgButton button, std::string input = {}, int choice = -1) {
        answers_.push_back({button, std::move(input), choice});
    }
    TMsgButton Run(TDialogRequest& request) override;
    const std::vector<TShown>& Shown() const { return shown_; }
    size_t UnusedAnswers() const { return answers_.size(); }

private:
    struct TAnswer {
        TMsgButton button;
        std::string input;
        int choice;
    };
    std::deque<TAnswer> answers_;
    std::vector<TShown> shown_;
};

// Runs tasks at once, without a window; can cancel at a given position to test cancel points.
class TSilentProgress : public IProgress, public IProgressWindow {
public:
    bool RunWithProgress(const std::string& title, const TTask& task) override;
    void SetMax(int64_t maximum) override { maximum_ = maximum < 0 ? 0 : maximum; }
    void SetProgress(const std::string& text, int64_t position, bool keepBarHidden = false) override;
    void SetText(const std::string& text) override { text_ = text; }
    bool ShouldContinue() override { return !cancelled_; }

    void Cancel() { cancelled_ = true; }
    void CancelAt(int64_t position) { cancelAt_ = position; }
    int64_t Position() const { return position_; }
    int64_t Maximum() const { return maximum_; }
    const std::string& Text() const { return text_; }
    const std::string& Title() const { return title_; }
    int Runs() const { return runs_; }

private:
    std::atomic<bool> cancelled_{false};
    int64_t cancelAt_ = -1, position_ = 0, maximum_ = 0;
    std::string text_, title_;
    int runs_ = 0;
};

class TFixedMonitorList : public IMonitorList {
public:
    explicit TFixedMonitorList(std::vector<TMonitorInfo> monitors) : monitors_(std::move(monitors)) {}
    // One 1920 x 1080 monitor at 0,0.
    TFixedMonitorList();
    std::vector<TMonitorInfo> Monitors() const override { return monitors_; }

private:
    std::vector<TMonitorInfo> monitors_;
};

// Installs headless services into Platform() for the life of the object, restoring the previous ones after.
class THeadlessPlatform {
public:
    THeadlessPlatform();
    ~THeadlessPlatform();
    THeadlessPlatform(const THeadlessPlatform&) = delete;
    THeadlessPlatform& operator=(const THeadlessPlatform&) = delete;

    TManualDispatcher dispatcher;
    TManualTimerService timers;
    TScriptedMessageDialog dialog;
    TSilentProgress progress;
    TFixedMonitorList monitors;

private:
    TPlatform previous_;
};

} // namespace qv
