// The part-editing glyphs: bricks and bounding boxes, moves and turns along an axis, step sizes,
// points, layers, comparing, regions and angles.

#include "glyphs_internal.h"

namespace respack {

using namespace palette;

namespace {

// Draws an isometric brick on the 24-unit grid: a, b, c and d are the top rhombus and each side
// face is an edge pushed 7 units down; the top face is drawn last, so its outline lies over the
// sides.
void Brick(QPainter& p, const QColor& base) {
    const QColor top = base.lighter(125), side = base, shade = base.darker(135);
    const QPointF a(12, 4), b(21, 8.5), c(12, 13), d(3, 8.5), down(0, 7);
    Poly(p, {d, c, c + down, d + down}, side);
    Poly(p, {c, b, b + down, c + down}, shade);
    Poly(p, {a, b, c, d}, top);
    // u and v follow the top edges' 2:1 slope, so centre ± u ± v puts a stud in each quarter of
    // the top, at (12, 6.25), (16.5, 8.5), (7.5, 8.5) and (12, 10.75), listed back to front so
    // nearer studs overlap farther ones.
    const QPointF u(2.25, 1.125), v(-2.25, 1.125), centre(12, 8.5);
    for (QPointF s : {centre - u - v, centre + u - v, centre - u + v, centre + u + v}) {
        p.setPen(Stroke(outline, 0.8));
        p.setBrush(side);
        p.drawRect(QRectF(s.x() - 1.8, s.y() - 1.4, 3.6, 1.4));
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(s.x() - 1.35, s.y() - 1.4, 2.7, 1.5));
        p.setPen(Stroke(outline, 0.8));
        p.setBrush(top);
        p.drawEllipse(QPointF(s.x(), s.y() - 1.4), 1.8, 0.9);
    }
}

// With origin (12, 3) and s 9 the top rhombus spans x 3 to 21 and y 3 to 12, and the sides drop
// 7.2 to a lowest corner at y 19.2.
void WireBox(QPainter& p, const QPointF& origin, qreal s, const QColor& c) {
    // An isometric box of size s with its top corner at origin.
    const QPointF a = origin, b = a + QPointF(s, s / 2), cc = a + QPointF(0, s), d = a + QPointF(-s, s / 2);
    const QPointF down(0, s * 0.8);
    QColor fill = c;
    fill.setAlpha(50);
    // The translucent silhouette goes first with no outline; the edges drawn after it leave out
    // the vertical under a and the back bottom edges.
    Poly(p, {a, b, b + down, cc + down, d + down, d}, fill, Qt::transparent);
    p.setPen(Stroke(c, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(QPolygonF({a, b, cc, d}));
    p.drawLine(d, d + down);
    p.drawLine(cc, cc + down);
    p.drawLine(b, b + down);
    p.drawPolyline(QPolygonF({d + down, cc + down, b + down}));
}

// Any axis but "X" or "Y", an empty or lowercase one included, takes the Z colour.
QColor AxisColour(const QString& axis) {
    return axis == "X" ? axisX : axis == "Y" ? axisY : axisZ;
}

void AxisLabel(QPainter& p, const QString& axis, const QString& sign, const QRectF& r) {
    Text(p, r, axis + (sign == "-" ? QString(QChar(0x2212)) : QString("+")), AxisColour(axis), 8.5);
}

// Axis and sign default to "X" and "+"; Y points up and Z runs diagonally down to the left. A "-"
// sign swaps the endpoints, turning the head around while the label stays put.
void AxisMove(QPainter& p, const QStringList& a) {
    const QString axis = Arg(a, 0, "X"), sign = Arg(a, 1, "+");
    const QColor c = AxisColour(axis);
    QPointF from, to;
    QRectF label;
    if (axis == "X") {
        from = QPointF(3, 15.5), to = QPointF(21, 15.5), label = QRectF(3, 1, 18, 10);
    } else if (axis == "Y") {
        from = QPointF(17, 21), to = QPointF(17, 3), label = QRectF(0, 7, 13, 10);
    } else {
        from = QPointF(20, 9), to = QPointF(6, 21), label = QRectF(0, 1, 13, 10);
    }
    if (sign == "-") std::swap(from, to);
    Arrow(p, from, to, c, 2.6, 6);
    AxisLabel(p, axis, sign, label);
}

void AxisRotate(QPainter& p, const QStringList& a) {
    const QString axis = Arg(a, 0, "X"), sign = Arg(a, 1, "+");
    const QColor c = AxisColour(axis);
    QRectF e;
    QRectF label;
    p.setPen(Stroke(c.lighter(150), 1.2));
    if (axis == "X") {
        p.drawLine(QPointF(3, 15), QPointF(22, 15));
        e = QRectF(10, 8.5, 6, 13);
        label = QRectF(0, 0, 11, 10);
    } else if (axis == "Y") {
        p.drawLine(QPointF(12, 7.5), QPointF(12, 23));
        e = QRectF(4.5, 12, 15, 7);
        label = QRectF(0, 0, 24, 9);
    } else {
        p.drawLine(QPointF(21, 10), QPointF(8, 23));
        e = QRectF(8, 10, 11, 11);
        label = QRectF(0, 0, 11, 10);
    }
    // Both arcs cover 290 degrees with a 70-degree gap: "+" runs counter-clockwise from 60 to 350,
    // "-" clockwise from 120 to 190, mirror images about the vertical.
    ArcArrow(p, e, sign == "-" ? 120 : 60, sign == "-" ? -290 : 290, c, 2.0, 4.6);
    AxisLabel(p, axis, sign, label);
}

void StepBadge(QPainter& p, const QStringList& a) {
    // Only a first argument of "rot" gives the orange badge. A count that is not a number becomes
    // 0, shown as "0" with no dots.
    const bool rot = Arg(a, 0) == "rot";
    const int n = Arg(a, 1, "1").toInt();
    const QColor c = rot ? orange : blue;
    p.setPen(Stroke(c.darker(140)));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(2.5, 2.5, 19, 19), 3.5, 3.5);
    Text(p, QRectF(2.5, 1.5, 19, 15), QString::number(n), paper, 13);
    // As many dots as the step's number, so the five sizes read apart even when small.
    p.setPen(Qt::NoPen);
    p.setBrush(paper);
    // The dots are 3.2 apart and centred on x 12: for n 3, x0 is 8.8 and the dots sit at 8.8, 12
    // and 15.2.
    const qreal step = 3.2, x0 = 12 - (n - 1) * step / 2;
    for (int i = 0; i < n; ++i)
        p.drawEllipse(QPointF(x0 + i * step, 18.2), 1.1, 1.1);
}

} // namespace

void AddPartGlyphs(TGlyphTable& table) {
    // std::map::insert keeps any entry already in the table, so a name added earlier by another
    // family is not replaced.
    table.insert({
        {"brick", [](QPainter& p, const QStringList& a) { Brick(p, Named(Arg(a, 0), red)); }},
        {"wirebox", [](QPainter& p, const QStringList&) { WireBox(p, QPointF(12, 3), 9, axisZ); }},
        {"wireboxes",
         [](QPainter& p, const QStringList&) {
             WireBox(p, QPointF(7.5, 2.5), 5, axisZ);
             WireBox(p, QPointF(16.5, 6.5), 5, green);
             WireBox(p, QPointF(10.5, 11), 5.5, red);
         }},
        {"restscale",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(outline, 1.4));
             p.drawLine(QPointF(3, 14), QPointF(21, 14));
             p.setPen(Stroke(dark, 1));
             // Ticks at 3, 6, ... 21, seven in all; the bound 21.1 keeps the last one, and the
             // tick at 12, under the triangle's tip, is longer.
             for (qreal x = 3; x <= 21.1; x += 3)
                 p.drawLine(QPointF(x, 14), QPointF(x, x == 12 ? 18.5 : 16.5));
             Poly(p, {QPointF(9, 5), QPointF(15, 5), QPointF(12, 11)}, orange, outline, 0.9);
         }},
        {"axis", AxisMove},
        {"rot", AxisRotate},
        {"step", StepBadge},
        {"points",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(mid, 0.8));
             p.drawPolyline(QPolygonF({QPointF(4, 17), QPointF(8, 6), QPointF(14, 12), QPointF(19, 5)}));
             // The squares are visited in a different order from the line, so the orange point at
             // (14, 12) is painted last, on top.
             for (QPointF pt : {QPointF(4, 17), QPointF(8, 6), QPointF(19, 5), QPointF(14, 12)}) {
                 p.setPen(Stroke(outline, 0.8));
                 p.setBrush(pt == QPointF(14, 12) ? orange : blueLight);
                 p.drawRect(QRectF(pt.x() - 2, pt.y() - 2, 4, 4));
             }
         }},
        {"layers",
         [](QPainter& p, const QStringList&) {
             // Layers go from the bottom one (y 15, orange) to the top one (y 6), each covering
             // the one below.
             for (int i = 2; i >= 0; --i) {
                 const qreal y = 6 + i * 4.5;
                 Poly(p, {QPointF(12, y - 3.5), QPointF(21, y), QPointF(12, y + 3.5), QPointF(3, y)},
                      i == 2 ? orange : (i == 1 ? blueLight : light), outline, 0.9);
             }
         }},
        {"compare",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(outline, 1.4));
             p.drawLine(QPointF(12, 4), QPointF(12, 20));
             p.drawLine(QPointF(8, 20.5), QPointF(16, 20.5));
             p.drawLine(QPointF(4, 8), QPointF(20, 5));
             p.setPen(Stroke(outline, 0.8));
             p.drawLine(QPointF(4, 8), QPointF(2, 13));
             p.drawLine(QPointF(4, 8), QPointF(7, 13));
             p.drawLine(QPointF(20, 5), QPointF(17, 10));
             p.drawLine(QPointF(20, 5), QPointF(22, 10));
             p.setBrush(yellow);
             // A 180-degree chord starting at 180 degrees (Qt counts sixteenths) is a circle's
             // lower half, a pan; the left pan hangs lower, as the beam rises to the right.
             p.drawChord(QRectF(1.5, 10, 6, 6), 180 * 16, 180 * 16);
             p.setBrush(blueLight);
             p.drawChord(QRectF(16.5, 7, 6, 6), 180 * 16, 180 * 16);
         }},
        {"region",
         [](QPainter& p, const QStringList&) {
             QPen dash = Stroke(green, 1.3);
             dash.setDashPattern({2, 1.5});
             p.setPen(dash);
             QColor fill = greenLight;
             fill.setAlpha(90);
             p.setBrush(fill);
             p.drawRect(QRectF(3.5, 3.5, 14, 14));
             p.setPen(Stroke(outline, 0.9));
             p.setBrush(orange);
             p.drawEllipse(QPointF(10.5, 10.5), 2.5, 2.5);
             p.setBrush(mid);
             p.drawEllipse(QPointF(20, 20), 2.2, 2.2);
         }},
        {"arc",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(outline, 1.6));
             p.drawLine(QPointF(3, 20), QPointF(21, 20));
             p.drawLine(QPointF(3, 20), QPointF(16, 5));
             p.setPen(Stroke(orange, 2));
             p.setBrush(Qt::NoBrush);
             // The ellipse is centred on the vertex (3, 20) with radius 9, and 49 degrees is the
             // angle of the ray to (16, 5), atan(15/13), so the arc spans the drawn angle.
             p.drawArc(QRectF(-6, 11, 18, 18), 0, 49 * 16);
         }},
    });
}

} // namespace respack
