/*
 * Supplies the font texture for the 3D views. The resource manager's texture is used when it is
 * loaded, has the expected byte count and holds at least one non-zero byte. Otherwise a 256 x 256
 * image is drawn with Qt from the system fixed-width font. The drawn image is kept in a
 * function-local static and copied out on each call.
 */
#include "ui/gl_font.h"

#include "app/resource_manager.h"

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
    // Each code picks its cell by position: code 65 goes to column 65 % 16 = 1, row 65 / 16 = 4,
    // so its cell starts at pixel (16, 64). Codes below 32 are never drawn.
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
    // RGBA8888 at width 256 gives 256 x 256 x 4 = 262144 bytes, copied in row order from the top.
    font16.rgba.assign(image.constBits(), image.constBits() + image.sizeInBytes());
    return font16;
}

} // namespace

TFontImage PanelFontImage() {
    if (ResourceManager) {
        const std::vector<uint8_t>& texture = ResourceManager->FontTexture();
        // A buffer of the right size that is all zero counts as not loaded, so the drawn font is
        // used instead.
        if (texture.size() == TResourceManager::kFontTextureBytes &&
            std::any_of(texture.begin(), texture.end(), [](uint8_t b) { return b != 0; }))
            return {.width = 256, .height = 256, .rgba = texture};
    }
    static const TFontImage drawn = DrawFontImage();
    return drawn;
}

} // namespace qv
