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

// One question or notice: a caption, a message, optionally a text to edit and a list of choices, and a
// set of buttons. The dialog fills in the edited text and the chosen index.
struct TDialogRequest {
    std::string caption, text;
    TMsgButtons buttons = 0;
    TMsgButton defaultButton = TMsgButton::None; // None: Yes when present, otherwise Ok
    bool hasInput = false;
    std::string input;                // pre-filled; the edited text on return
    std::vector<std::string> choices; // a choice list when not empty
    int choice = 0;                   // pre-selected; the chosen index on return
};

// Questions and notices. Closing the dialog without a button counts as its Escape button.
class IMessageDialog {
public:
    virtual ~IMessageDialog() = default;
    // Shows the dialog modally; returns the button pressed.
    virtual TMsgButton Run(TDialogRequest& request) = 0;
    // A plain question or notice.
    TMsgButton Show(const std::string& caption, const std::string& text, TMsgButtons buttons,
                    TMsgButton defaultButton = TMsgButton::None);
};

// The button Enter presses: Yes when present, otherwise Ok.
TMsgButton DefaultButton(TMsgButtons buttons);
// The button Escape (and closing the window) presses: Cancel when present, otherwise No, otherwise Ok.
TMsgButton EscapeButton(TMsgButtons buttons);

// The window a long task runs in: a text line, a progress bar and a Cancel button.
class IProgressWindow {
public:
    virtual ~IProgressWindow() = default;
    virtual void SetMax(int64_t maximum) = 0; // a negative maximum counts as 0
    // Shows the bar (unless asked to keep it hidden), sets the text and the position.
    virtual void SetProgress(const std::string& text, int64_t position, bool keepBarHidden = false) = 0;
    // Hides the bar and sets the text, keeping the position.
    virtual void SetText(const std::string& text) = 0;
    // Lets pending events through; false once the user has cancelled.
    virtual bool ShouldContinue() = 0;
};

class IProgress {
public:
    using TTask = std::function<void(IProgressWindow& window)>;
    virtual ~IProgress() = default;
    // Runs `task` inside a modal progress window titled `title`; returns true when the user cancelled.
    virtual bool RunWithProgress(const std::string& title, const TTask& task) = 0;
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
