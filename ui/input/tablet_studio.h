#pragma once
// The studio's tablet: the tablet, its playback link and its window, owned by the workspace window.
// This header needs nothing of the input layer, so the workspace can hold one.

#include <memory>

class QWidget;

namespace qv {

class TQVXObject;
class TTabletStudio;
struct TTabletStudioDeleter {
    void operator()(TTabletStudio* studio) const;
};
using TTabletStudioPtr = std::unique_ptr<TTabletStudio, TTabletStudioDeleter>;

// Opens (or raises) the tablet window; the tablet is made at the first call. `current`: when it is an
// animation, the sheet's buttons, bar and speed controls drive it.
void ShowTabletWindow(TTabletStudioPtr& studio, QWidget* parent, TQVXObject* current);

} // namespace qv
