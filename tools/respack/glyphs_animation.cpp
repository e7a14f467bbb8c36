// The animation glyphs: sequences and channels, graphs of a value over time and selected ranges,
// expressions, transport buttons and scripts.

#include "glyphs_internal.h"

#include <QPainterPath>

namespace respack {

using namespace palette;

namespace {

// Rounded paper frame shared by several glyphs. The default rectangle is 19 by 17; callers pass
// other rectangles for shorter frames.
void Frame(QPainter& p, const QRectF& r = QRectF(2.5, 3.5, 19, 17)) {
    p.setPen(Stroke(outline));
    p.setBrush(paper);
    p.drawRoundedRect(r, 1.5, 1.5);
}

// ---- Graphs of a value over time (the animation actions) ----

void GraphFrame(QPainter& p) {
    // Axes for every graph: a vertical axis at x = 5 from y 6 to 18, and a time axis at y = 18 out
    // to 19.5. Each curve in Graph starts at x = 5 and ends at 19.5 so it spans them.
    Frame(p);
    p.setPen(Stroke(mid, 1.0));
    p.drawLine(QPointF(5, 6), QPointF(5, 18));
    p.drawLine(QPointF(5, 18), QPointF(19.5, 18));
}

// Draws one value-over-time curve, chosen by kind, on the graph frame. Kinds not matched below
// leave the path empty, so only the frame shows.
void Graph(QPainter& p, const QString& kind) {
    GraphFrame(p);
    QPainterPath path;
    // Kinds beginning with "bin", and "square", are drawn green; all others are blue.
    const QColor c = kind.startsWith("bin") || kind == "square" ? green : blue;
    if (kind == "step") {
        path.moveTo(5, 15);
        path.lineTo(12, 15);
        path.lineTo(12, 7.5);
        path.lineTo(19.5, 7.5);
    } else if (kind == "ramp") {
        path.moveTo(5, 15);
        path.lineTo(8, 15);
        path.lineTo(16, 7.5);
        path.lineTo(19.5, 7.5);
    } else if (kind == "inc") {
        path.moveTo(5, 16);
        // Four stairs, each 3.6 wide and 2.3 high. For i = 0 the path goes to (8.6, 16) and then
        // up to (8.6, 13.7); the last step ends at (19.4, 6.8).
        for (int i = 0; i < 4; ++i) {
            path.lineTo(5 + 3.6 * (i + 1), 16 - 2.3 * i);
            path.lineTo(5 + 3.6 * (i + 1), 16 - 2.3 * (i + 1));
        }
    } else if (kind == "accel") {
        path.moveTo(5, 16);
        path.quadTo(15, 16, 19.5, 6.5);
    } else if (kind == "wave") {
        path.moveTo(5, 12);
        // The sine is sampled every 0.5 units. Its period is 9.5 units and its amplitude 4.5
        // around y = 12. At i = 29, x = 19.5, which is about 1.53 periods along.
        for (int i = 1; i <= 29; ++i)
            path.lineTo(5 + i * 0.5, 12 - 4.5 * std::sin(i * 0.5 * 2 * M_PI / 9.5));
    } else if (kind == "square") {
        path.moveTo(5, 15);
        // Rises at x = 8 and 16 and falls at 12, because up is false only there. The path then
        // holds high to the right edge.
        for (qreal x : {8.0, 12.0, 16.0}) {
            const bool up = x != 12.0;
            path.lineTo(x, up ? 15 : 8);
            path.lineTo(x, up ? 8 : 15);
        }
        path.lineTo(19.5, 8);
    } else if (kind == "binstep") {
        path.moveTo(5, 15);
        path.lineTo(10, 15);
        path.lineTo(10, 8);
        path.lineTo(15, 8);
        path.lineTo(15, 15);
        path.lineTo(19.5, 15);
    } else if (kind == "freehand") {
        path.moveTo(5, 14);
        path.cubicTo(8, 4, 11, 18, 14, 10);
        path.cubicTo(16, 5, 18, 9, 19.5, 7);
    } else if (kind == "noise") {
        // Thirteen fixed heights, spaced 14.5 / 12 ≈ 1.21 apart. The last one lands exactly on x =
        // 19.5.
        const qreal ys[] = {12, 9, 14, 10, 13, 7, 12, 15, 9, 11, 8, 13, 10};
        path.moveTo(5, ys[0]);
        for (int i = 1; i < 13; ++i)
            path.lineTo(5 + i * 14.5 / 12, ys[i]);
    } else if (kind == "silhouette") {
        path.moveTo(5, 18);
        path.cubicTo(9, 18, 9, 6, 12.5, 6);
        path.cubicTo(16, 6, 16, 18, 19.5, 18);
        // The silhouette is the only kind drawn filled, and in purple. It returns early so the
        // shared stroke below is skipped.
        QColor fill = purple;
        fill.setAlpha(120);
        p.setPen(Stroke(purple, 1.4));
        p.setBrush(fill);
        p.drawPath(path);
        return;
    } else if (kind == "thin") {
        path.moveTo(5, 15);
        path.cubicTo(9, 5, 13, 18, 19.5, 8);
        p.setPen(Stroke(c, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        // pointAtPercent measures along the path length, not along x. The three diamond markers
        // therefore sit at the start, the middle of the length and the end.
        for (qreal t : {0.0, 0.5, 1.0}) {
            const QPointF pt = path.pointAtPercent(t);
            Poly(p, {pt + QPointF(0, -2), pt + QPointF(2, 0), pt + QPointF(0, 2), pt + QPointF(-2, 0)},
                 orange, outline, 0.7);
        }
        return;
    }
    p.setPen(Stroke(c, 1.7));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// Three lanes of bars split by two lines at y 9.5 and 14.5. With reference set, the middle bar
// turns purple and gets a white right-pointing arrow.
void Sequence(QPainter& p, bool reference) {
    Frame(p, QRectF(2.5, 4.5, 19, 15));
    p.setPen(Stroke(mid, 0.8));
    for (qreal y : {9.5, 14.5})
        p.drawLine(QPointF(3, y), QPointF(21, y));
    auto bar = [&](qreal x, qreal y, qreal w, const QColor& c) {
        p.setPen(Stroke(c.darker(140), 0.8));
        p.setBrush(c);
        p.drawRoundedRect(QRectF(x, y, w, 3), 0.8, 0.8);
    };
    bar(4.5, 5.5, 8, blueLight);
    // Each bar is 3 tall. y = 10.5 puts this one in the middle lane, centred on y = 12, where the
    // reference arrow is drawn.
    bar(9, 10.5, 10, reference ? purple : greenLight);
    bar(5.5, 15.5, 6, orange);
    bar(13.5, 15.5, 6, yellowLight);
    if (reference) {
        p.setPen(Stroke(paper, 1.0));
        p.drawLine(QPointF(12, 12), QPointF(15.5, 12));
        p.drawLine(QPointF(14.3, 11), QPointF(15.5, 12));
        p.drawLine(QPointF(14.3, 13), QPointF(15.5, 12));
    }
    // The red marker at x = 15 is drawn last, so it stays on top of every bar.
    p.setPen(Stroke(red, 1.2));
    p.drawLine(QPointF(15, 3.5), QPointF(15, 20.5));
}

} // namespace

// Adds the animation entries. "graph" and "transport" read their kind from the first argument and
// fall back to "step" and "play".
void AddAnimationGlyphs(TGlyphTable& table) {
    table.insert({
        {"sequence", [](QPainter& p, const QStringList&) { Sequence(p, false); }},
        {"seqref", [](QPainter& p, const QStringList&) { Sequence(p, true); }},
        {"channel",
         [](QPainter& p, const QStringList&) {
             Frame(p, QRectF(2.5, 7.5, 19, 9));
             p.setPen(Stroke(blue.darker(140), 0.8));
             p.setBrush(blueLight);
             p.drawRoundedRect(QRectF(5, 10, 13, 3.5), 1, 1);
         }},
        {"graph", [](QPainter& p, const QStringList& a) { Graph(p, Arg(a, 0, "step")); }},
        {"selrange",
         [](QPainter& p, const QStringList&) {
             GraphFrame(p);
             QColor band = blueLight;
             band.setAlpha(110);
             p.setPen(Qt::NoPen);
             p.setBrush(band);
             p.drawRect(QRectF(9.5, 4, 6, 16));
             QPainterPath path;
             path.moveTo(5, 14);
             path.cubicTo(9, 4, 13, 18, 19.5, 8);
             p.setPen(Stroke(blue, 1.6));
             p.setBrush(Qt::NoBrush);
             p.drawPath(path);
         }},
        {"fx",
         [](QPainter& p, const QStringList&) {
             Frame(p, QRectF(2.5, 2.5, 19, 19));
             Text(p, QRectF(2, 1, 20, 20), "fx", blue, 13, true, true, "DejaVu Serif");
         }},
        {"transport",
         [](QPainter& p, const QStringList& a) {
             // "play", "stop" and "pause" have their own shapes. Any other kind gets the bar with
             // a left-pointing triangle.
             const QString kind = Arg(a, 0, "play");
             // The gradient runs vertically from y 4 to 20, shading every transport shape from top
             // to bottom.
             QLinearGradient g(0, 4, 0, 20);
             g.setColorAt(0, QColor("#6d7a85"));
             g.setColorAt(1, outline);
             p.setPen(Stroke(outline, 1));
             p.setBrush(g);
             if (kind == "play") {
                 p.drawPolygon(QPolygonF({QPointF(6, 3.5), QPointF(20.5, 12), QPointF(6, 20.5)}));
             } else if (kind == "stop") {
                 p.drawRoundedRect(QRectF(4.5, 4.5, 15, 15), 1.5, 1.5);
             } else if (kind == "pause") {
                 p.drawRoundedRect(QRectF(5, 4, 5, 16), 1, 1);
                 p.drawRoundedRect(QRectF(14, 4, 5, 16), 1, 1);
             } else {
                 p.drawRect(QRectF(3.5, 4, 3.5, 16));
                 p.drawPolygon(QPolygonF({QPointF(20.5, 3.5), QPointF(8, 12), QPointF(20.5, 20.5)}));
             }
         }},
        {"script",
         [](QPainter& p, const QStringList&) {
             Poly(p,
                  {QPointF(4.5, 2.5), QPointF(15, 2.5), QPointF(19.5, 7), QPointF(19.5, 21.5),
                   QPointF(4.5, 21.5)},
                  paper, dark);
             // The folded corner triangle is drawn over the page, at its cut top-right corner.
             Poly(p, {QPointF(15, 2.5), QPointF(15, 7), QPointF(19.5, 7)}, light, dark);
             const std::pair<qreal, QColor> lines[] = {{6.5, purple}, {9, blue},    {11.5, blue},
                                                       {14, green},   {16.5, blue}, {19, purple}};
             int i = 0;
             // The first and last lines (i == 0 and 5) start at x = 7; the rest are indented 2.5.
             // Odd rows end at 16 and even rows at 13.5, which gives the ragged look of code
             // lines.
             for (const auto& [y, c] : lines) {
                 const qreal indent = (i == 0 || i == 5) ? 0 : 2.5;
                 p.setPen(Stroke(c, 1.3));
                 p.drawLine(QPointF(7 + indent, y), QPointF(i % 2 ? 16 : 13.5, y));
                 ++i;
             }
         }},
    });
}

} // namespace respack
