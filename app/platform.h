#pragma once
// The platform seams: small interfaces through which the core reaches the main loop, timers, dialogs,
// progress and monitors. The Qt implementations live in ui/; headless ones (platform_headless.h) serve
// tests and qvx. The core never opens a widget itself.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

// Posts work to the main loop from any thread. Work runs later on the main thread, in posting order.
class IDispatcher {
public:
    virtual ~IDispatcher() = default;
    virtual void Post(std::function<void()> work) = 0;
};

// Periodic timers on the main thread (input polling, folder watching, window placement checks).
class ITimerService {
public:
    using TTimerId = int;
    virtual ~ITimerService() = default;
    // Calls `tick` every `intervalMs` on the main thread until stopped. Returns a non-zero id.
    virtual TTimerId Start(int intervalMs, std::function<void()> tick) = 0;
    virtual void Stop(TTimerId id) = 0;
};

// The buttons of the message dialog; values are stable because callers store and compare them.
enum class TMsgButton : int { None = 0, Ok = 1, Yes = 2, No = 3, Cancel = 4, All = 5 };
using TMsgButtons = unsigned; // a set of buttons, bit (1 << button)
constexpr TMsgButtons Buttons(std::initializer_list<TMsgButton> list) {
    TMsgButtons set = 0;
    for (TMsgButton b : list)
        set |= 1u << static_cast<int>(b);
    return set;
}
constexpr bool HasButton(TMsgButtons set, TMsgButton b) {
    return (set & (1u << static_cast<int>(b))) != 0;
}

// Questions and notices. Closing the dialog without a button counts as its Escape button.
class IMessageDialog {
public:
    virtual ~IMessageDialog() = default;
    // Shows `text` under `caption` with the given buttons; returns the button pressed.
    virtual TMsgButton Show(const std::string& caption, const std::string& text, TMsgButtons buttons,
                            TMsgButton defaultButton) = 0;
};

// The progress window of long work, with its cancel flag, polled by the worker between steps.
class IProgress {
public:
    virtual ~IProgress() = default;
    virtual void Begin(const std::string& caption, int64_t maximum) = 0;
    virtual void SetPosition(int64_t position, const std::string& status = {}) = 0;
    virtual bool Cancelled() const = 0;
    virtual void End() = 0;
};

struct TMonitorInfo {
    int x = 0, y = 0, width = 0, height = 0;                 // the whole screen, virtual desktop coordinates
    int workX = 0, workY = 0, workWidth = 0, workHeight = 0; // without panels and task bars
    bool primary = false;
};

class IMonitorList {
public:
    virtual ~IMonitorList() = default;
    virtual std::vector<TMonitorInfo> Monitors() const = 0;
};

// The services in use by this process. The GUI installs its Qt services at start; qvx and tests install
// headless ones. Any member may be null before installation.
struct TPlatform {
    IDispatcher* dispatcher = nullptr;
    ITimerService* timers = nullptr;
    IMessageDialog* dialog = nullptr;
    IProgress* progress = nullptr;
    IMonitorList* monitors = nullptr;
};

TPlatform& Platform();

// Shows a one-button notice through the installed dialog (silently dropped when none is installed).
void ShowNotice(const std::string& caption, const std::string& text);

} // namespace qv
