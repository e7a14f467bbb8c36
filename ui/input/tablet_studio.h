#pragma once
// The studio's tablet: the tablet, its links and its window. The studio makes one at its start and hands
// it to the input manager, which initialises it, pauses it during exports and stops it; the window is the
// tablet's source of pen events. This header needs nothing of the input layer, so the workspace can use it.

#include <memory>

class QWidget;

namespace qv {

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

} // namespace qv
