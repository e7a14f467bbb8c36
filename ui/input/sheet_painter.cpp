/*
 * Draws a tablet sheet, whose sizes are in millimetres, onto any QPainter at a given scale, and
 * writes it as a one-page PDF. PaintTabletSheet maps every sheet point through origin plus the
 * point times k, and shifts object coordinates by the sheet margin so they are measured from
 * inside the calibration border. It draws the two calibration marks, then each object by kind
 * (highlight first, outline on top), then the dotted sheet outline. PrintTabletSheetToPdf sizes
 * the page to the sheet plus a margin, derives k from the writer's resolution and hands the
 * painting to PaintTabletSheet.
 */
#include "ui/input/sheet_painter.h"

#include "input/joystick_profile.h"
#include "input/tablet_sheet.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

namespace qv {

namespace {

// Short marks of the playback commands, drawn centred on the buttons.
QString CommandMark(int command) {
    // The index is the command number; entry 0 is empty, so command 0 gets no mark.
    static const char* const marks[] = {"",   "■",  "❚❚", "▶", "◀", "▶▶",  "◀◀",  "▷", "◁",  "|◀",
                                        "▶|", "+1", "−1", "[", "]", "[×]", "[ ]", "↻", "Sim"};
    // Negative commands and those at or past jcCount give an empty string, which DrawMark draws as
    // nothing.
    return command >= 0 && command < jcCount ? QString::fromUtf8(marks[command]) : QString();
}

// The font's pixel size is 60% of `share` times the shorter side of `r`, at least 1: a 20 × 10
// rectangle with share 0.8 gives 10 × 0.8 × 0.6 = 4.8, so 4 pixels. The font stays set on the
// painter afterwards.
void DrawMark(QPainter& p, const QRectF& r, const QString& text, double share) {
    QFont f = p.font();
    f.setPixelSize(std::max(1, static_cast<int>(std::min(r.width(), r.height()) * share * 0.6)));
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter, text);
}

} // namespace

void PaintTabletSheet(QPainter& p, const TTabletSheet& sheet, QPointF origin, double k, int underPen,
                      int pressed) {
    const double M = sheet.margin;
    // Sheet millimetres to painter units: with origin (10, 10) and k 4, the point (5, 2) lands at
    // (30, 18).
    auto pt = [&](double x, double y) { return origin + QPointF(x * k, y * k); };
    QPen pen(Qt::black);
    // A pen 0.3 mm wide at the sheet's scale, but never thinner than one painter unit.
    pen.setWidthF(std::max(1.0, 0.3 * k));
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The calibration marks: circles of the margin's diameter in the top-left and bottom-right corners,
    // their centres half a margin from both edges, with lines through the centres along the edges.
    for (QPointF c : {QPointF(M / 2, M / 2), QPointF(sheet.width - M / 2, sheet.height - M / 2)}) {
        // Radius M/2, so each circle touches the two sheet edges it sits beside: with M 10 the
        // top-left centre is (5, 5) and the circle reaches x 0 and y 0.
        p.drawEllipse(pt(c.x(), c.y()), M / 2 * k, M / 2 * k);
        p.drawLine(pt(c.x() - M / 2, c.y()), pt(c.x() + M / 2, c.y()));
        p.drawLine(pt(c.x(), c.y() - M / 2), pt(c.x(), c.y() + M / 2));
    }
    for (size_t i = 0; i < sheet.objects.size(); ++i) {
        const TTabletSheetObject& o = sheet.objects[i];
        // Only the position gets the margin added; width and height are just scaled.
        const QRectF r(pt(o.x + M, o.y + M), QSizeF(o.w * k, o.h * k));
        // An object both under the pen and pressed gets the pressed colour.
        const bool highlight = static_cast<int>(i) == underPen || static_cast<int>(i) == pressed;
        if (highlight)
            p.fillRect(r, static_cast<int>(i) == pressed ? QColor(255, 170, 120) : QColor(170, 210, 255));
        switch (o.kind) {
        case TSheetObjectKind::Lines:
            // `coords` holds x, y pairs forming a polyline; each step joins the previous pair to
            // the current one. Fewer than two pairs draw nothing, and a trailing odd value is
            // ignored (five values draw one segment).
            for (size_t j = 2; j + 1 < o.coords.size(); j += 2)
                p.drawLine(pt(o.coords[j - 2] + M, o.coords[j - 1] + M),
                           pt(o.coords[j] + M, o.coords[j + 1] + M));
            break;
        case TSheetObjectKind::Rectangle:
            p.drawRect(r);
            break;
        case TSheetObjectKind::Button:
            p.drawRect(r);
            DrawMark(p, r, CommandMark(o.command), 0.8);
            break;
        case TSheetObjectKind::PlaybackBar:
            p.drawRect(r);
            // Nine ticks split the bar into tenths along its length: a horizontal bar gets
            // vertical ticks at 10% to 90% of its width.
            for (int t = 1; t < 10; ++t) {
                const double f = t / 10.0;
                if (o.Horizontal())
                    p.drawLine(QPointF(r.left() + r.width() * f, r.top()),
                               QPointF(r.left() + r.width() * f, r.bottom()));
                else
                    p.drawLine(QPointF(r.left(), r.top() + r.height() * f),
                               QPointF(r.right(), r.top() + r.height() * f));
            }
            break;
        case TSheetObjectKind::SpeedCtrl:
        case TSheetObjectKind::SlomoCtrl: {
            // A track with end marks and the fast or slow glyph.
            const QPointF c = r.center();
            // Horizontal: the track through the middle, end caps at left and right, and a centre
            // mark across it.
            if (o.Horizontal()) {
                p.drawLine(QPointF(r.left(), c.y()), QPointF(r.right(), c.y()));
                p.drawLine(r.topLeft(), r.bottomLeft());
                p.drawLine(r.topRight(), r.bottomRight());
                p.drawLine(QPointF(c.x(), r.top()), QPointF(c.x(), r.bottom()));
            } else {
                // Vertical: the same track turned, with caps at top and bottom.
                p.drawLine(QPointF(c.x(), r.top()), QPointF(c.x(), r.bottom()));
                p.drawLine(r.topLeft(), r.topRight());
                p.drawLine(r.bottomLeft(), r.bottomRight());
                p.drawLine(QPointF(r.left(), c.y()), QPointF(r.right(), c.y()));
            }
            const double side = std::min(r.width(), r.height());
            // A square of 70% of the shorter side, inset 15% of it from the top-left corner, so on
            // a long control the glyph sits at its start rather than its centre.
            const QRectF glyph(r.left() + side * 0.15, r.top() + side * 0.15, side * 0.7, side * 0.7);
            DrawMark(p, glyph, CommandMark(o.kind == TSheetObjectKind::SpeedCtrl ? jcFastPlay : jcSlowPlay),
                     1.0);
            break;
        }
        case TSheetObjectKind::BinElm:
            p.drawRect(r);
            // A binary element is a box crossed from top-right to bottom-left.
            p.drawLine(r.topRight(), r.bottomLeft());
            break;
        case TSheetObjectKind::AnaElm: {
            p.drawRect(r);
            // The jog zone, the step and rest buttons in the middle strip, and the slider zone.
            const bool h = o.Horizontal();
            // The coordinate at fraction `f` of the long side, measured from the left or top.
            auto along = [&](double f) { return h ? r.left() + r.width() * f : r.top() + r.height() * f; };
            if (h) {
                // The strip from 45% to 55% is split in two halves by a line across its middle.
                p.drawLine(QPointF(along(0.45), r.top()), QPointF(along(0.45), r.bottom()));
                p.drawLine(QPointF(along(0.55), r.top()), QPointF(along(0.55), r.bottom()));
                p.drawLine(QPointF(along(0.45), r.center().y()), QPointF(along(0.55), r.center().y()));
            } else {
                p.drawLine(QPointF(r.left(), along(0.45)), QPointF(r.right(), along(0.45)));
                p.drawLine(QPointF(r.left(), along(0.55)), QPointF(r.right(), along(0.55)));
                p.drawLine(QPointF(r.center().x(), along(0.45)), QPointF(r.center().x(), along(0.55)));
            }
            // The jog zone is the first 45% of the length.
            const QRectF jog = h ? QRectF(r.left(), r.top(), r.width() * 0.45, r.height())
                                 : QRectF(r.left(), r.top(), r.width(), r.height() * 0.45);
            DrawMark(p, jog, h ? "⇆" : "⇅", 1.0);
            // The circle's radius is 30% of the shorter side, centred at 77.5%, the middle of the
            // 55%–100% slider zone.
            const double d = std::min(r.width(), r.height()) * 0.3;
            const QPointF c =
                h ? QPointF(along(0.775), r.center().y()) : QPointF(r.center().x(), along(0.775));
            p.drawEllipse(c, d, d);
            break;
        }
        }
    }
    // The sheet's outline, dotted.
    QPen dotted = pen;
    dotted.setStyle(Qt::DotLine);
    p.setPen(dotted);
    // The outline spans the whole sheet from `origin`, margin included; the solid pen is restored
    // afterwards for any later drawing.
    p.drawRect(QRectF(origin, QSizeF(sheet.width * k, sheet.height * k)));
    p.setPen(pen);
}

bool PrintTabletSheetToPdf(const TTabletSheet& sheet, const QString& path, double pageMarginMm,
                           QString* error) {
    // Nothing is written for a sheet that is not loaded.
    if (!sheet.loaded) {
        if (error) *error = QObject::tr("No valid tablet sheet is loaded.");
        return false;
    }
    QPdfWriter writer(path);
    // A negative page margin counts as none.
    const double margin = std::max(0.0, pageMarginMm);
    // ExactMatch keeps the given size instead of snapping it to a standard paper size.
    writer.setPageSize(QPageSize(QSizeF(sheet.width + 2 * margin, sheet.height + 2 * margin),
                                 QPageSize::Millimeter, {}, QPageSize::ExactMatch));
    // With no page margins, painter coordinates start at the paper's edge, so the margin is
    // applied only through the origin below.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // 1200 dpi gives k = 1200 / 25.4, about 47.2 device pixels per millimetre.
    writer.setResolution(1200);
    writer.setTitle(QString::fromStdString(sheet.description));
    writer.setCreator("Quarvenith");
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error) *error = QObject::tr("The file \"%1\" could not be written.").arg(path);
        return false;
    }
    const double k = writer.resolution() / 25.4; // device pixels per millimetre
    painter.fillRect(QRectF(0, 0, writer.width(), writer.height()), Qt::white);
    PaintTabletSheet(painter, sheet, QPointF(margin * k, margin * k), k);
    painter.end();
    // A painter that started but left no file behind still counts as a failure.
    if (!QFile::exists(path)) {
        if (error) *error = QObject::tr("The file \"%1\" could not be written.").arg(path);
        return false;
    }
    return true;
}

} // namespace qv
