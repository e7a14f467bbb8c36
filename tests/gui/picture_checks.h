#pragma once
// What the picture tests look for in a grabbed window: that a region is not one flat colour, that it
// holds text or drawing of a colour apart from its background, and where a child widget lies in a grab
// of its window.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QSet>
#include <QWidget>

#include <cstdlib>

namespace qvtest {

// A child's rectangle in a grab of `top` (device pixels of the grab).
inline QRect RectIn(const QWidget* top, const QWidget* child, const QImage& grab) {
    const double ratio = top->width() > 0 ? static_cast<double>(grab.width()) / top->width() : 1;
    const QRect r(child->mapTo(top, QPoint(0, 0)), child->size());
    return QRect(static_cast<int>(r.x() * ratio), static_cast<int>(r.y() * ratio),
                 static_cast<int>(r.width() * ratio), static_cast<int>(r.height() * ratio))
        .intersected(grab.rect());
}

// How many pixels of `r` differ from `background` by more than `tolerance` in some channel.
inline int InkPixels(const QImage& image, const QRect& r, QColor background, int tolerance = 40) {
    int n = 0;
    const QRect in = r.intersected(image.rect());
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            n += std::abs(p.red() - background.red()) > tolerance ||
                 std::abs(p.green() - background.green()) > tolerance ||
                 std::abs(p.blue() - background.blue()) > tolerance;
        }
    return n;
}

// The number of distinct colours in `r` (the whole picture when empty), counted up to `cap`.
inline int DistinctColours(const QImage& image, QRect r = {}, int cap = 4096) {
    if (r.isEmpty()) r = image.rect();
    QSet<QRgb> seen;
    const QRect in = r.intersected(image.rect());
    for (int y = in.top(); y <= in.bottom() && seen.size() < cap; ++y)
        for (int x = in.left(); x <= in.right(); ++x)
            seen.insert(image.pixel(x, y) | 0xFF000000u);
    return static_cast<int>(seen.size());
}

// The colour most pixels of `r` have: a widget's background.
inline QColor CommonColour(const QImage& image, const QRect& r) {
    QHash<QRgb, int> counts;
    const QRect in = r.intersected(image.rect());
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) best = it.key(), most = it.value();
    return QColor::fromRgb(best);
}

// Pixels of `r` that stand out from the region's own background: text, lines, pictures.
inline int InkOnOwnBackground(const QImage& image, const QRect& r, int tolerance = 40) {
    return InkPixels(image, r, CommonColour(image, r), tolerance);
}

} // namespace qvtest
