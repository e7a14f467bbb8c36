#pragma once
// The input manager: the joystick profiles of the configuration bound to the connected devices, their
// links to an animation (button commands, axes and buttons driving elements), polling, hot-plug, and
// the pause while an export runs. Live values reach their elements in step with evaluation: the manager
// is a live-input view of every animation it drives, so each evaluation reads the devices and writes the
// linked elements over what the actions gave them before any view shows the result.

#include "anim/animation.h"
#include "anim/live_input.h"
#include "input/control_panels.h"
#include "input/joystick_backend.h"
#include "input/joystick_profile.h"
#include "model/object_handle.h"
#include "model/workspace_link.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class ITabletSource;
class TAniElm;
class TLog;
class TTablet;
class TTabletLinks;
class TTakeRecorder;
struct TManagers;

// The studio's tablet as the manager starts, pauses and stops it with the joysticks.
struct TTabletAttachment {
    TTablet* tablet = nullptr;
    TTabletLinks* links = nullptr;     // its project links
    ITabletSource* source = nullptr;   // none: no tablet back-end
    TKQXMLElement* settings = nullptr; // the configuration's "Tablet" element
};

// An axis or a button that drives an element of the linked animation (by the element's path).
struct TJoystickElementLink {
    int nr = 0;
    std::string element;
};

// What a profile drives; stored in the project under the profile's name.
struct TJoystickLinks {
    std::string animationPath; // "package:animation"
    TObjectHandle animation;
    // "package:animation:panel:group": the group of the animation's shared panels whose controls the axes
    // drive in order (axis i, control i), found by name whenever they move.
    std::string controlGroup;
    std::vector<TJoystickElementLink> axes, buttons;
    void Clear();
};

struct TJoystick {
    TJoystickProfile profile;
    TJoystickLinks links;
    TKQXMLElement* linkElement = nullptr; // the project's element, once read or written
};

struct TInputServices {
    TLog* log = nullptr;
    // The configuration's "Joysticks" element (profiles are read from and written to it); none: no profiles.
    TKQXMLElement* profiles = nullptr;
    const TManagers* managers = nullptr;
    bool joysticksEnabled = true;
    // Makes the back-end; unset: SDL2.
    std::function<std::unique_ptr<IJoystickBackend>(std::string* error)> makeBackend;
    bool tabletEnabled = true; // false: the "/notablet" switch
};

class TInputManager : public IInputLinks, public ILiveInput, public IAnimationView {
public:
    explicit TInputManager(TInputServices services);
    ~TInputManager() override;
    TInputManager(const TInputManager&) = delete;
    TInputManager& operator=(const TInputManager&) = delete;

    // Loads the profiles and binds them to the connected devices (the start of the studio).
    void Start();
    // Writes the profiles and frees the back-end; writes the tablet's settings and finalises it.
    void Stop();
    // Initialises the tablet (after Start) and reads its settings; from then on it pauses with live input
    // and its links are read and written with the project's.
    void StartTablet(const TTabletAttachment& tablet);
    TTablet* Tablet() const { return tablet_.tablet; }
    TTabletLinks* TabletLinks() const { return tablet_.links; }
    bool Live() const { return backend_ != nullptr; }
    bool JoysticksEnabled() const { return services_.joysticksEnabled; }
    const std::string& BackendError() const { return backendError_; }

    // Reads the devices: hot-plug, axes and buttons; button commands run, changed axes reach their elements.
    // True when something changed that views show.
    bool Poll();
    // Live input is paused (nothing is read or written, the tablet ignores its pen) while an export runs.
    void SetInputEnabled(bool on);
    bool InputEnabled() const { return inputEnabled_; }

    // ---- Profiles ----
    int Count() const { return static_cast<int>(joysticks_.size()); }
    TJoystick& At(int i) { return *joysticks_[i]; }
    TJoystick* Find(const std::string& profileName);
    int ActiveCount() const;
    std::vector<TJoystickDeviceInfo> Devices() const;
    // Writes every profile to the configuration's element.
    void SaveProfiles();

    // ---- Links ----
    void LinkAnimation(TJoystick& joystick, TAnimation* animation);
    // Axis or button `nr` drives `element` (of the linked animation); an empty path removes the link.
    void LinkAxis(TJoystick& joystick, int nr, const std::string& element);
    void LinkButton(TJoystick& joystick, int nr, const std::string& element);
    // Axis i drives control i of group "panel:group" of the linked animation's panels; empty unlinks.
    // False (nothing linked) when the animation has no such group.
    bool LinkControlGroup(TJoystick& joystick, const std::string& panelAndGroup);
    // The linked group, found in the animation's shared panels; none when unlinked or gone.
    TControlGroup* LinkedGroup(TJoystick& joystick);
    static std::string AnimationPath(TAnimation& animation);

    // ---- Control panels ----
    // The animation's panels as the control board, the joystick links and the editor share them: read
    // from its package the first time they are asked for, written back by whoever changes them.
    std::shared_ptr<TControlPanelSet> Panels(TAnimation& animation);

    // ---- Takes ----
    // Arms recording on what the joystick drives in its animation (its element links and its group's
    // controls); stopping playback writes the take (see TTakeRecorder). False when it drives nothing.
    bool ArmTake(TJoystick& joystick);
    void DisarmTake();
    // The joystick whose take is armed; none when no take is.
    TJoystick* TakeArmedOn() const;
    // The last take's outcome, for the panel to show.
    const std::string& TakeMessage() const { return takeMessage_; }

    // IInputLinks: the project's link elements.
    void ResetLinks() override;
    bool TakeJoystickElement(const std::string& name, TKQXMLElement& element) override;
    void ReadLinks() override;
    void WriteLinks() override;

    // ILiveInput: reads the devices and writes the elements the animation's links drive.
    void ApplyLiveInput(TAnimation& animation) override;
    void AnimationEvaluated(TAnimation&) override {}

    // Told after every poll that changed something, and after profiles or links changed.
    std::function<void()> onChanged;

private:
    void Log(int level, const std::string& format, const std::vector<std::string>& values = {},
             int indent = 0);
    void Detect();
    bool Initialise(TJoystick& joystick, const TJoystickDeviceInfo& device);
    void HotPlug(const TJoystickHotPlug& plug);
    void RunCommand(TJoystick& joystick, int command);
    // Writes the linked elements from the current axis and button state; `onlyChanged`: axes whose value
    // moved since the last poll and buttons whose state changed.
    void Drive(TJoystick& joystick, TAnimation& animation);
    void ReadLink(TJoystick& joystick);
    void WriteLink(TJoystick& joystick);
    TJoystick& AddJoystick();
    void Attach(TAnimation* animation);

    TInputServices services_;
    std::unique_ptr<IJoystickBackend> backend_;
    std::string backendError_;
    std::vector<std::unique_ptr<TJoystick>> joysticks_;
    std::vector<TObjectHandle> driven_; // the animations whose live input this is
    struct TPanelsOf {
        TObjectHandle animation;
        std::shared_ptr<TControlPanelSet> panels;
    };
    std::vector<TPanelsOf> panels_;
    std::unique_ptr<TTakeRecorder> recorder_;
    TJoystick* recording_ = nullptr;
    std::string takeMessage_;
    bool inputEnabled_ = true;
    bool polling_ = false;
    TTabletAttachment tablet_;
};

} // namespace qv
