#pragma once
// The studio's tablet: the tablet, its links and its window. The studio makes one at its start and hands
// it to the input manager, which initialises it, pauses it during exports and stops it; the window is the
// tablet's source of pen events. This header needs nothing of the input layer, so the workspace can use it.

#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace qv {

class TAnimation;
class TInputManager;
class TKQXMLElement;
class TQVXObject;
class TTabletStudio;
struct TManagers;
struct TTabletStudioDeleter {
    void operator()(TTabletStudio* studio) const;
};
using TTabletStudioPtr = std::unique_ptr<TTabletStudio, TTabletStudioDeleter>;

// The studio's tablet; empty until StartStudioTablet (or the first ShowTabletWindow outside a studio).
TTabletStudioPtr& StudioTablet();

// Makes the studio's tablet with its window (hidden) and lets `input` start it with the configuration's
// "Tablet" element `settings`; the links resolve against `managers`' packages.
void StartStudioTablet(TInputManager& input, TKQXMLElement* settings, const TManagers& managers);

// Opens (or raises) the tablet window; the tablet is made at the first call when there is none yet.
// `current`: when it is an animation, it becomes the linked animation.
void ShowTabletWindow(TTabletStudioPtr& studio, QWidget* parent, TQVXObject* current);

// Whether the tablet takes links; when not, `hint` says why (tablet input is switched off or missing).
bool TabletCanLink(const TTabletStudioPtr& studio, std::string* hint = nullptr);

// "Link to Tablet..." of an animation. When the animation has control groups the user first chooses what
// to link: the animation itself or one of its groups. The user is told the outcome; false when a
// question was cancelled or nothing could be linked. The tablet window shows the new links.
bool LinkToTablet(TTabletStudioPtr& studio, TAnimation& animation);
// The animation becomes the tablet's linked animation (its buttons, bar and speed controls drive it).
bool LinkAnimationToTablet(TTabletStudioPtr& studio, TAnimation& animation);
// The control group "panel:group" of `animation` goes into a sheet group slot: the user chooses the sheet
// group when the sheet names two or more, otherwise it is slot 0.
bool LinkControlGroupToTablet(TTabletStudioPtr& studio, TAnimation& animation, const std::string& panelGroup);

// Whether the tablet drives `animation`: it is the linked animation or one of its control groups is in a
// slot.
bool LinkedToTablet(const TTabletStudioPtr& studio, TAnimation& animation);
// "Unlink from Tablet..." of an animation: when it is the linked animation the user confirms removing that
// link; of its control groups in slots, one is confirmed, several are chosen in a list. No keeps a link
// and goes on; a cancel stops every further question. False when cancelled or nothing was linked.
bool UnlinkFromTablet(TTabletStudioPtr& studio, TAnimation& animation);
// The list of control groups to unlink ("panel:group" or full paths), all checked at first; the indexes
// the user keeps checked, or false when cancelled.
bool ChooseControlGroupsToUnlink(QWidget* parent, const std::vector<std::string>& names,
                                 std::vector<int>& chosen);

// Adds "Link to Tablet..." and "Unlink from Tablet..." for `animation` to a context menu (disabled with the
// reason when the tablet takes no links); the command acts on the studio's tablet.
QAction* AddLinkToTabletCommand(QMenu& menu, TAnimation& animation);

} // namespace qv
