#pragma once
// The curve of a free-hand action in its information box: the samples across the given width, the
// minimum at the bottom and the maximum at the top, with the rest value dotted.

#include <QRect>

class QPainter;

namespace qv {

class TFreeHandSamples;

inline constexpr int kFreeHandInfoPlotHeight = 125;
inline constexpr int kFreeHandInfoPlotMinWidth = 200;

void PaintFreeHandInfoPlot(QPainter& p, const QRect& area, const TFreeHandSamples& samples);

} // namespace qv
