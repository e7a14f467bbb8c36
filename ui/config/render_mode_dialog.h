#pragma once
// Choosing how objects are drawn in a view: the four render modes as a choice list.

#include "render/render_mode.h"

namespace qv {

// Asks with the current mode chosen; true (and `mode` changed) on Ok.
bool SelectRenderMode(TRenderMode& mode);

} // namespace qv
