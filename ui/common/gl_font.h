#pragma once
// The font texture image of the 3D views: the resource manager's, or where none is loaded (tests, a
// missing resource pack) one drawn once from the platform's fixed-width font.

#include "render/gl_context.h"

#include <string>

namespace qv {

// 256 x 256 RGBA: a 16 x 16 grid of 16-pixel cells indexed by character code, white glyphs whose
// alpha carries the coverage, rows top down.
TFontImage PanelFontImage();

// Captions of the 3D views, legible on any picture: the text in `colour` (glyphs only, set close
// together) on a translucent box of the opposite brightness. Pixel coordinates under an orthographic
// projection; y is the top edge of the text. The enable and blending state is left as it was found; the
// current colour is the text's afterwards, as after any drawing (the part renderer tracks it).
void DrawCaption(TOpenGLContext& gl, const std::string& text, float x, float y, const TColorRGBA& colour);
// The step from one caption character to the next, and the box's margin around the text.
constexpr float kCaptionAdvance = 10, kCaptionMargin = 3;
inline float CaptionWidth(const std::string& text) {
    return kCaptionAdvance * static_cast<float>(text.size());
}
// The box behind text of that colour: dark behind light text, light behind dark text.
TColorRGBA CaptionBoxColour(const TColorRGBA& text);

} // namespace qv
