#pragma once
// Live input devices that drive elements of an animation. A device joins an animation as one of its views
// (TAnimation::AddView); each evaluation asks such views for their values before any view is told, so
// what a device holds wins over the actions for the elements it drives and every view shows it.

#include <functional>

namespace qv {

class IWorkspace;
class TAnimation;
class TControlPanels;

class ILiveInput {
public:
    virtual ~ILiveInput() = default;
    virtual void ApplyLiveInput(TAnimation& animation) = 0;
};

// The notice (to the window of an animation's Control Panels node) that starts a new control panel in the
// panel editor: the node's "New".
inline constexpr int kNewControlPanelNotice = 0x5C21;

// The studio's joystick link dialog opened on an animation (its "Link to Joystick..." command); unset
// (headless runs) the command is disabled.
using TJoystickLinkRunner = std::function<void(TAnimation& animation, IWorkspace* workspace)>;
const TJoystickLinkRunner& JoystickLinkRunner();
void SetJoystickLinkRunner(TJoystickLinkRunner runner);

// Told when an animation's Control Panels container is made (loaded or new), so that the studio can show
// the animation's panels, groups and controls below it; unset (headless runs) the container stays empty.
using TControlPanelsShower = std::function<void(TControlPanels& container)>;
void SetControlPanelsShower(TControlPanelsShower shower);

} // namespace qv
