#include "ui/input/sheet_printer.h"

#include "input/tablet_sheet.h"
#include "ui/input/sheet_painter.h"

#include <QObject>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace qv {

double SheetPrintScale(const TTabletSheet& sheet, double boxWidthMm, double boxHeightMm) {
    if (sheet.width <= 0 || sheet.height <= 0 || boxWidthMm <= 0 || boxHeightMm <= 0) return 0;
    return std::min({1.0, boxWidthMm / sheet.width, boxHeightMm / sheet.height});
}

bool PrintTabletSheet(const TTabletSheet& sheet, QPrinter& printer, double marginMm, QString* error) {
    if (!sheet.loaded) {
        if (error) *error = QObject::tr("No valid tablet sheet is loaded.");
        return false;
    }
    printer.setDocName(QString::fromStdString(sheet.description));
    printer.setCreator("Quarvenith");
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error) *error = QObject::tr("The printer could not be started.");
        return false;
    }
    // Device pixels per millimetre, and the printable box in device pixels relative to the paint area:
    // the requested margin from the paper's edge, never outside what the printer can reach.
    const double px = printer.logicalDpiX() / 25.4, py = printer.logicalDpiY() / 25.4;
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF paint = printer.pageRect(QPrinter::DevicePixel);
    const double m = std::max(0.0, marginMm);
    const double left = std::max(0.0, m * px - (paint.left() - paper.left()));
    const double top = std::max(0.0, m * py - (paint.top() - paper.top()));
    const double right = std::min(paint.width(), paper.right() - m * px - paint.left());
    const double bottom = std::min(paint.height(), paper.bottom() - m * py - paint.top());
    const QRectF box(left, top, right - left, bottom - top);
    const double scale = SheetPrintScale(sheet, box.width() / px, box.height() / py);
    if (scale <= 0) {
        painter.end();
        if (error) *error = QObject::tr("The page leaves no room for the sheet inside its margins.");
        return false;
    }
    const double k = px * scale;
    const QPointF origin(box.center().x() - sheet.width * k / 2, box.center().y() - sheet.height * k / 2);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintTabletSheet(painter, sheet, origin, k);
    painter.end();
    return true;
}

} // namespace qv
