/*
 * Draws a free-hand action's samples as a small, static curve inside a given rectangle: a grey
 * frame, the rest value as a red dotted line and the samples as an antialiased blue polyline, all
 * clipped to the area.
 */
#include "ui/anim/freehand_info_plot.h"

#include "anim/freehand_samples.h"

#include <QPainter>
#include <QPolygonF>

namespace qv {

void PaintFreeHandInfoPlot(QPainter& p, const QRect& area, const TFreeHandSamples& samples) {
    if (area.width() < 2 || area.height() < 2) return;
    p.save();
    p.setClipRect(area);
    p.setPen(QColor(192, 192, 192));
    p.setBrush(Qt::NoBrush);
    p.drawRect(area.adjusted(0, 0, -1, -1));
    const double span = samples.Max() - samples.Min();
    const auto yOf = [&](double value) {
        // With top 0 and height 125, bottom() is 124, so the minimum lands at 123 and the maximum
        // at 123 - 122 = 1, one pixel inside the frame.
        return area.bottom() - 1 - (value - samples.Min()) / span * (area.height() - 3);
    };
    p.setPen(QPen(Qt::red, 1, Qt::DotLine));
    p.drawLine(QPointF(area.left(), yOf(samples.Rest())), QPointF(area.right(), yOf(samples.Rest())));
    const int32_t n = samples.SegmentCount();
    QPolygonF line;
    line.reserve(n + 1);
    for (int32_t i = 0; i <= n; ++i)
        line << QPointF(area.left() + 1 + double(i) / n * (area.width() - 3), yOf(samples.Sample(i)));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::blue, 1));
    p.drawPolyline(line);
    p.restore();
}

} // namespace qv
