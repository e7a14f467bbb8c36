/*
 * Turns the print dialog's limit choice into a box in millimetres, finds the scale that fits the
 * sheet into the printable area, and prints it centred through PaintTabletSheet.
 * TSheetPrintOptions holds the choice, the user size and the margin; LimitBox runs them through
 * SheetLimitBox, and the caller passes margin and box to PrintTabletSheet. That function derives
 * the printable box from paper, paint area and margin, takes the smaller of the box and limit
 * scales from SheetPrintScale, and refuses to print when the scale is zero.
 */
#include "ui/input/sheet_printer.h"

#include "app/message_keys.h"
#include "input/tablet_sheet.h"
#include "model/object_data.h"
#include "ui/input/sheet_painter.h"

#include <QComboBox>
#include <QFormLayout>
#include <QObject>
#include <QPainter>
#include <QPrinter>
#include <QSpinBox>

#include <algorithm>

namespace qv {

namespace {

QString Key(int key) {
    return QString::fromStdString(KeyText(key));
}

} // namespace

// The A sizes are given landscape, width first. splMaximum and any unknown value give an empty box
// and true, meaning no limit.
bool SheetLimitBox(int limitTo, int userWidthMm, int userHeightMm, QSizeF& box) {
    switch (limitTo) {
    case splA6:
        box = QSizeF(148, 105);
        return true;
    case splA5:
        box = QSizeF(210, 148);
        return true;
    case splA4:
        box = QSizeF(297, 210);
        return true;
    case splUser:
        box = QSizeF(userWidthMm, userHeightMm);
        // A user size with a zero side still fills `box` but returns false.
        return userWidthMm > 0 && userHeightMm > 0;
    default:
        box = QSizeF();
        return true;
    }
}

double SheetPrintScale(const TTabletSheet& sheet, double boxWidthMm, double boxHeightMm) {
    // Any non-positive size gives 0, which PrintTabletSheet reports as no room.
    if (sheet.width <= 0 || sheet.height <= 0 || boxWidthMm <= 0 || boxHeightMm <= 0) return 0;
    // The scale never exceeds 1: a 300 × 200 sheet in a 297 × 210 box gives min(1, 0.99, 1.05) =
    // 0.99.
    return std::min({1.0, boxWidthMm / sheet.width, boxHeightMm / sheet.height});
}

bool PrintTabletSheet(const TTabletSheet& sheet, QPrinter& printer, double marginMm, QString* error,
                      QSizeF limitMm) {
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
    // The paint area already sits inside the paper by the printer's unprintable edge; `left` is
    // what the margin needs beyond that, never negative. At 254 dpi (10 px/mm), a 5 mm margin is
    // 50 px; with a 30 px edge, left is 20.
    const double left = std::max(0.0, m * px - (paint.left() - paper.left()));
    const double top = std::max(0.0, m * py - (paint.top() - paper.top()));
    // The paper's right edge less the margin, in paint-area coordinates, capped at the paint
    // area's width.
    const double right = std::min(paint.width(), paper.right() - m * px - paint.left());
    const double bottom = std::min(paint.height(), paper.bottom() - m * py - paint.top());
    const QRectF box(left, top, right - left, bottom - top);
    // The printable box back in millimetres, for comparison with the sheet and the limit.
    const double boxW = box.width() / px, boxH = box.height() / py;
    // A limit within the printable box bounds the sheet; one the box cannot hold is not applied.
    const bool limited =
        limitMm.width() > 0 && limitMm.height() > 0 && limitMm.width() <= boxW && limitMm.height() <= boxH;
    // With a limit, the sheet is scaled to fit both the limit and the printable box.
    const double scale = limited ? std::min(SheetPrintScale(sheet, limitMm.width(), limitMm.height()),
                                            SheetPrintScale(sheet, boxW, boxH))
                                 : SheetPrintScale(sheet, boxW, boxH);
    // Zero comes from margins that consume the page or a sheet without size; the painter is ended
    // before returning.
    if (scale <= 0) {
        painter.end();
        if (error) *error = QObject::tr("The page leaves no room for the sheet inside its margins.");
        return false;
    }
    const double k = px * scale;
    // The sheet's full extent, its margin included, is centred in the printable box.
    const QPointF origin(box.center().x() - sheet.width * k / 2, box.center().y() - sheet.height * k / 2);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintTabletSheet(painter, sheet, origin, k);
    painter.end();
    return true;
}

TSheetPrintOptions::TSheetPrintOptions(QWidget* parent) : QWidget(parent) {
    setObjectName("sheetPrintOptions");
    setWindowTitle(QObject::tr("Tablet sheet"));
    limit_ = new QComboBox(this);
    limit_->setObjectName("limitTo");
    // In the dialog's order; the data is the stored choice.
    limit_->addItem("A6 (148 × 105 mm)", int(splA6));
    limit_->addItem("A5 (210 × 148 mm)", int(splA5));
    limit_->addItem("A4 (297 × 210 mm)", int(splA4));
    limit_->addItem(Key(mkMaximumSize), int(splMaximum));
    limit_->addItem(Key(mkUser), int(splUser));
    // Each field takes whole millimetres from 0 to `max`.
    auto spin = [this](const char* name, int max) {
        auto* s = new QSpinBox(this);
        s->setObjectName(name);
        s->setRange(0, max);
        s->setSuffix(" mm");
        return s;
    };
    width_ = spin("limitW", 10000);
    height_ = spin("limitH", 10000);
    margin_ = spin("margin", 1000);
    auto* form = new QFormLayout(this);
    form->addRow(Key(mkLimitTo), limit_);
    form->addRow(Key(mkWidth), width_);
    form->addRow(Key(mkHeight), height_);
    form->addRow(Key(mkMargin), margin_);
    QObject::connect(limit_, &QComboBox::currentIndexChanged, this, [this] { Enable(); });
    // The defaults: no limit, a 0 × 0 user size and a 10 mm margin.
    Set(splMaximum, 0, 0, 10);
}

void TSheetPrintOptions::Set(int limitTo, int userWidthMm, int userHeightMm, int marginMm) {
    const int at = limit_->findData(limitTo);
    // A stored choice the list does not hold falls back to the maximum size.
    limit_->setCurrentIndex(at < 0 ? limit_->findData(int(splMaximum)) : at);
    width_->setValue(userWidthMm);
    height_->setValue(userHeightMm);
    // A negative margin is none.
    margin_->setValue(std::max(0, marginMm));
    Enable();
}

void TSheetPrintOptions::Enable() {
    // Width and height are editable only for the user's own size.
    const bool user = LimitTo() == splUser;
    width_->setEnabled(user);
    height_->setEnabled(user);
}

int TSheetPrintOptions::LimitTo() const {
    return limit_->currentData().toInt();
}
int TSheetPrintOptions::UserWidth() const {
    return width_->value();
}
int TSheetPrintOptions::UserHeight() const {
    return height_->value();
}
int TSheetPrintOptions::Margin() const {
    return margin_->value();
}

bool TSheetPrintOptions::LimitBox(QSizeF& box, QString* error) const {
    if (SheetLimitBox(LimitTo(), UserWidth(), UserHeight(), box)) return true;
    if (error) *error = Key(mkInvalidLimitationSize);
    return false;
}

} // namespace qv
