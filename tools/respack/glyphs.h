#pragma once
// The program's own pictures, drawn with QPainter: command glyphs, badges, and the larger pictures
// (wallpapers, layout pictures, state images, button strips, the font texture).

#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

namespace respack {

// Draws one glyph or badge on a 24 x 24 unit canvas (the painter is already scaled to the image).
// False when the name is unknown.
bool DrawGlyph(QPainter& p, const QString& name, const QStringList& args);

// Whole pictures of a given size; empty image when the kind or argument is unknown.
QImage DrawWallpaper(int index, int width, int height);
QImage DrawLayoutPicture(const QString& layout, int width, int height);
QImage DrawStateImage(const QString& state, int width, int height);
QImage DrawButtonStrip(const QString& strip, int width, int height);
QImage DrawFontTexture(const QString& fontFile, int width, int height);

// Shared by both files: the palette and the view-port layouts.
namespace palette {
extern const QColor outline, light, mid, dark, paper, red, redLight, green, greenLight, blue, blueLight,
    orange, yellow, yellowLight, purple, brown, axisX, axisY, axisZ;
}
// The view-port rectangles of a layout ("1", "2HOR", "2VER", "3TOP", "3BOTTOM", "3LEFT", "3RIGHT", "4")
// inside a unit square; empty for an unknown layout.
QList<QRectF> LayoutCells(const QString& layout);

} // namespace respack
