#include "ui/common/gl_font.h"

#include "app/resource_manager.h"
#include "render/gl_api.h"

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace qv {

namespace {

TFontImage DrawFontImage() {
    QImage image(256, 256, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(14);
    font.setBold(true);
    font.setStyleStrategy(QFont::PreferAntialias);
    p.setFont(font);
    p.setPen(Qt::white);
    for (int code = 32; code < 256; ++code) {
        if (code >= 127 && code < 160) continue; // control characters
        const QRect cell((code % 16) * 16, (code / 16) * 16, 16, 16);
        // Kept inside its cell with a clear border, so filtering never pulls in a neighbour's pixels.
        p.setClipRect(cell.adjusted(0, 1, 0, -1));
        p.drawText(cell, Qt::AlignCenter, QString(QChar(code)));
    }
    p.end();
    TFontImage font16;
    font16.width = font16.height = 256;
    font16.rgba.assign(image.constBits(), image.constBits() + image.sizeInBytes());
    return font16;
}

} // namespace

TColorRGBA CaptionBoxColour(const TColorRGBA& text) {
    const float luma = 0.299f * text.red + 0.587f * text.green + 0.114f * text.blue;
    return luma >= 0.5f ? TColorRGBA{0, 0, 0, 0.7f} : TColorRGBA{1, 1, 1, 0.75f};
}

void DrawCaption(TOpenGLContext& gl, const std::string& text, float x, float y, const TColorRGBA& colour) {
    if (!gl.FontReady() || text.empty()) return;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The glyphs sit in the middle of their 16-pixel cells: the box hugs the inked part, not the cells.
    const float ink0 = x + (16 - kCaptionAdvance) / 2, ink1 = ink0 + CaptionWidth(text);
    const TColorRGBA box = CaptionBoxColour(colour);
    glColor4f(box.red, box.green, box.blue, box.alpha);
    glBegin(GL_QUADS);
    glVertex2f(ink0 - kCaptionMargin, y - 16 - kCaptionMargin + 1);
    glVertex2f(ink1 + kCaptionMargin, y - 16 - kCaptionMargin + 1);
    glVertex2f(ink1 + kCaptionMargin, y + kCaptionMargin - 1);
    glVertex2f(ink0 - kCaptionMargin, y + kCaptionMargin - 1);
    glEnd();
    glDisable(GL_BLEND);
    // Only the glyphs' texels pass, at full strength: crisp text whatever lies beneath.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    glColor4f(colour.red, colour.green, colour.blue, 1);
    // One character at a time, closer than the font's cells.
    for (size_t i = 0; i < text.size(); ++i)
        gl.DrawText(text.substr(i, 1), x + kCaptionAdvance * static_cast<float>(i), y, 0);
    glPopAttrib();
}

TFontImage PanelFontImage() {
    if (ResourceManager) {
        const std::vector<uint8_t>& texture = ResourceManager->FontTexture();
        if (texture.size() == TResourceManager::kFontTextureBytes &&
            std::any_of(texture.begin(), texture.end(), [](uint8_t b) { return b != 0; }))
            return {.width = 256, .height = 256, .rgba = texture};
    }
    static const TFontImage drawn = DrawFontImage();
    return drawn;
}

} // namespace qv
