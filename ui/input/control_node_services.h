#pragma once
// The studio's dialogs for the control panel nodes of the object tree: a control's element and tag
// colour from the element list, a tag colour from the colour dialog.

#include <memory>

namespace qv {

struct TControlNodeServices;

std::shared_ptr<const TControlNodeServices> StudioControlNodeServices();

} // namespace qv
