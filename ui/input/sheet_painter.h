#pragma once
// Drawing a tablet sheet: on the tablet window, and onto paper or a PDF file at its true size.

#include <QRectF>
#include <QString>

class QPainter;

namespace qv {

class TTabletSheet;

// Draws the whole sheet (calibration marks, objects, the dotted outline) with its outer corner at
// `origin` and `pixelsPerMm` painter units per millimetre. `underPen` and `pressed` (object indexes)
// are highlighted in two colours.
void PaintTabletSheet(QPainter& painter, const TTabletSheet& sheet, QPointF origin, double pixelsPerMm,
                      int underPen = -1, int pressed = -1);

// Writes the sheet to a PDF file at its true size: one page of the sheet's width and height plus
// `pageMarginMm` on every side, landscape when wider than high. False (with `error`) when the file
// cannot be written.
bool PrintTabletSheetToPdf(const TTabletSheet& sheet, const QString& path, double pageMarginMm = 0,
                           QString* error = nullptr);

} // namespace qv
