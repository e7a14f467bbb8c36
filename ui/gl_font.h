#pragma once
// The font texture image of the 3D views: the resource manager's, or where none is loaded (tests, a
// missing resource pack) one drawn once from the platform's fixed-width font.

#include "render/gl_context.h"

namespace qv {

// 256 x 256 RGBA: a 16 x 16 grid of 16-pixel cells indexed by character code, white glyphs whose
// alpha carries the coverage, rows top down.
TFontImage PanelFontImage();

} // namespace qv
