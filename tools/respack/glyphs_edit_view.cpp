// The editing and viewing glyphs: windows, desktops and tabs, the object tree and notes, moving and
// turning the view, zoom, view ports and layouts, and the general signs (check, info, text, tag).

#include "glyphs_internal.h"

namespace respack {

using namespace palette;

namespace {

// Window frame with a 3.5-tall title bar inset 0.5 inside the border. A small paper rectangle near
// the right end of the bar stands out as a button.
void Window(QPainter& p, const QRectF& r, const QColor& title = blue) {
    p.setPen(Stroke(outline));
    p.setBrush(paper);
    p.drawRoundedRect(r, 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(title);
    p.drawRect(QRectF(r.x() + 0.5, r.y() + 0.5, r.width() - 1, 3.5));
    p.setBrush(paper);
    p.drawRect(QRectF(r.right() - 3.5, r.y() + 1.5, 2, 1.5));
}

void Pointer(QPainter& p, const QPointF& at, qreal s) {
    // Each shape point is scaled by s and then offset by at. With s = 1 and at = (6, 2.5), the tip
    // is at (6, 2.5) and the lowest point at (12.8, 21).
    auto pt = [&](qreal x, qreal y) { return at + QPointF(x * s, y * s); };
    Poly(p, {pt(0, 0), pt(0, 16), pt(4, 12.5), pt(6.8, 18.5), pt(9.3, 17.3), pt(6.6, 11.6), pt(11.5, 11.2)},
         paper, outline, 1.0);
}

void Lens(QPainter& p) {
    // The handle is drawn before the glass, so the circle hides its inner end. The 2.0 brown
    // stroke starts 0.5 further out than the 3.2 outline, so the outline shows as a border.
    p.setPen(Stroke(outline, 3.2));
    p.drawLine(QPointF(15, 15), QPointF(20.5, 20.5));
    p.setPen(Stroke(brown, 2.0));
    p.drawLine(QPointF(15.5, 15.5), QPointF(20.5, 20.5));
    p.setPen(Stroke(outline, 1.5));
    QColor glass = blueLight.lighter(140);
    p.setBrush(glass);
    p.drawEllipse(QPointF(10, 10), 7, 7);
}

void CubeFace(QPainter& p, const QStringList& a) {
    const QString face = Arg(a, 0, "front");
    // The front square is 12 units wide. The back face is the same square shifted by o = (6, -6),
    // which gives the oblique depth.
    const QPointF f0(3, 9), f1(15, 9), f2(15, 21), f3(3, 21), o(6, -6);
    const QPointF b0 = f0 + o, b1 = f1 + o, b2 = f2 + o, b3 = f3 + o;
    // Each face is listed by its four corners. operator[] on a name not in the map adds an empty
    // list, so no face is highlighted.
    std::map<QString, QList<QPointF>> faces = {{"front", {f0, f1, f2, f3}}, {"back", {b0, b1, b2, b3}},
                                               {"top", {f0, b0, b1, f1}},   {"bottom", {f3, b3, b2, f2}},
                                               {"left", {f0, b0, b3, f3}},  {"right", {f1, b1, b2, f2}}};
    p.setPen(Qt::NoPen);
    p.setBrush(light);
    // The six-sided outline of the whole cube is filled light first. The chosen face is then
    // filled over it with translucent orange.
    p.drawPolygon(QPolygonF({f0, b0, b1, b2, f2, f3}));
    QColor hi = orange;
    hi.setAlpha(210);
    p.setBrush(hi);
    p.drawPolygon(QPolygonF(faces[face]));
    // The three edges meeting at the hidden back corner b3 are dashed, and drawn before the solid
    // visible edges.
    QPen hidden = Stroke(mid, 0.9);
    hidden.setDashPattern({1.5, 1.5});
    p.setPen(hidden);
    p.drawLine(b3, b0);
    p.drawLine(b3, b2);
    p.drawLine(b3, f3);
    p.setPen(Stroke(outline, 1.1));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(QPolygonF({f0, f1, f2, f3}));
    p.drawPolyline(QPolygonF({f0, b0, b1, b2, f2}));
    p.drawLine(f1, b1);
}

void CubePerspective(QPainter& p) {
    const QPointF top(12, 3), right(21, 7.5), front(12, 11.5), left(3, 7.5);
    const QPointF rb(19.5, 17), fb(12, 21.5), lb(4.5, 17);
    Poly(p, {left, front, fb, lb}, blue);
    Poly(p, {front, right, rb, fb}, axisZ);
    Poly(p, {top, right, front, left}, blueLight);
    // Vanishing lines: this is the view with depth.
    QPen guide = Stroke(mid, 0.8);
    guide.setDashPattern({1.5, 1.5});
    p.setPen(guide);
    // Both dashed lines meet at (12, 23.5) below the cube.
    p.drawLine(lb, QPointF(12, 23.5));
    p.drawLine(rb, QPointF(12, 23.5));
}

// The first argument names a layout for LayoutCells (fallback "1"). A second argument of "screen"
// switches to a monitor look with a stand and a darker frame.
void Layout(QPainter& p, const QStringList& a) {
    const bool screen = Arg(a, 1) == "screen";
    const QRectF r = screen ? QRectF(2.5, 3.5, 19, 14) : QRectF(2.5, 4.5, 19, 15);
    if (screen) {
        p.setPen(Stroke(outline));
        p.setBrush(mid);
        p.drawRect(QRectF(8, 19, 8, 2.5));
    }
    p.setPen(Stroke(outline));
    p.setBrush(screen ? outline : dark);
    p.drawRoundedRect(r, 1, 1);
    // Cells come in unit-square coordinates and are scaled into the frame inset by 1.5. Without
    // screen, inner is (4, 6, 16, 12), so a cell (0, 0, 0.5, 1) becomes (4, 6, 8, 12).
    const QRectF inner = r.adjusted(1.5, 1.5, -1.5, -1.5);
    for (const QRectF& cell : LayoutCells(Arg(a, 0, "1"))) {
        const QRectF c(inner.x() + cell.x() * inner.width(), inner.y() + cell.y() * inner.height(),
                       cell.width() * inner.width(), cell.height() * inner.height());
        p.setPen(Qt::NoPen);
        p.setBrush(screen ? blue : blueLight.lighter(125));
        // Each cell shrinks 0.5 on every side, leaving 1-unit gaps of frame colour between
        // neighbours. The example cell is drawn as (4.5, 6.5, 7, 11).
        p.drawRect(c.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

} // namespace

// Adds the editing and viewing entries. "cube" and "vpo" use CubeFace and Layout directly, since
// their signatures match the table's.
void AddEditViewGlyphs(TGlyphTable& table) {
    table.insert({
        {"window", [](QPainter& p, const QStringList&) { Window(p, QRectF(2.5, 3.5, 19, 16)); }},
        {"windows",
         [](QPainter& p, const QStringList&) {
             // The back window is drawn first with a grey title, and the front one with the
             // default blue title overlaps it.
             Window(p, QRectF(1.5, 2.5, 14, 11), mid);
             Window(p, QRectF(7.5, 8.5, 14, 12));
         }},
        {"tabs",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(outline));
             p.setBrush(mid);
             // The inactive tab is drawn before the active tab and the page. The active tab's
             // lower edge lies on the page top at y = 7.5.
             p.drawRect(QRectF(9, 3.5, 6.5, 4));
             p.setBrush(paper);
             p.drawRect(QRectF(2.5, 3.5, 6.5, 4));
             p.drawRect(QRectF(2.5, 7.5, 19, 13));
             p.setPen(Stroke(mid, 1));
             for (qreal y : {11.0, 14.0, 17.0})
                 p.drawLine(QPointF(5, y), QPointF(19, y));
         }},
        {"windowlist",
         [](QPainter& p, const QStringList&) {
             Window(p, QRectF(2.5, 3.5, 19, 17));
             // Three entries 3.3 apart, each a square and a line. The middle one (i == 1) is blue
             // as the selected entry.
             for (int i = 0; i < 3; ++i) {
                 p.setPen(Qt::NoPen);
                 p.setBrush(i == 1 ? blue : mid);
                 p.drawRect(QRectF(5, 10 + i * 3.3, 2, 2));
                 p.setPen(Stroke(i == 1 ? blue : dark, 1.2));
                 p.drawLine(QPointF(9, 11 + i * 3.3), QPointF(18.5, 11 + i * 3.3));
             }
         }},
        {"tree",
         [](QPainter& p, const QStringList& a) {
             // The first argument marks a node: "root" turns the top node orange, and "current"
             // turns the middle child orange.
             const QString mark = Arg(a, 0);
             p.setPen(Stroke(dark, 1));
             p.drawLine(QPointF(5.5, 6), QPointF(5.5, 18.5));
             p.drawLine(QPointF(5.5, 12), QPointF(11, 12));
             p.drawLine(QPointF(5.5, 18.5), QPointF(11, 18.5));
             p.drawLine(QPointF(13.5, 12), QPointF(13.5, 12));
             auto node = [&](QPointF c, const QColor& fill) {
                 p.setPen(Stroke(outline, 0.9));
                 p.setBrush(fill);
                 p.drawRect(QRectF(c.x() - 3, c.y() - 2.5, 6, 5));
             };
             node(QPointF(5.5, 5), mark == "root" ? orange : blueLight);
             node(QPointF(14, 12), mark == "current" ? orange : paper);
             node(QPointF(14, 18.5), paper);
             p.setPen(Stroke(mid, 1.2));
             p.drawLine(QPointF(10, 5), QPointF(20, 5));
         }},
        {"note",
         [](QPainter& p, const QStringList&) {
             Poly(p,
                  {QPointF(3.5, 3.5), QPointF(20.5, 3.5), QPointF(20.5, 15), QPointF(15, 20.5),
                   QPointF(3.5, 20.5)},
                  yellowLight, brown);
             // The cut bottom-right corner is covered by a darker triangle, the folded flap.
             Poly(p, {QPointF(20.5, 15), QPointF(15, 15), QPointF(15, 20.5)}, yellow.darker(110), brown);
             p.setPen(Stroke(brown, 1));
             for (qreal y : {7.5, 10.5, 13.5})
                 p.drawLine(QPointF(6.5, y), QPointF(17.5, y));
         }},
        {"grid",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(mid, 1));
             // v takes 7.5, 12 and 16.5; the loop stops before 21. These three lines each way
             // split the 3 to 21 square into four 4.5-unit cells.
             for (qreal v = 7.5; v < 20; v += 4.5) {
                 p.drawLine(QPointF(v, 3), QPointF(v, 21));
                 p.drawLine(QPointF(3, v), QPointF(21, v));
             }
             p.setPen(Stroke(blue, 1.4));
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(3, 3, 18, 18));
         }},
        {"move4",
         [](QPainter& p, const QStringList&) {
             const QPointF c(12, 12);
             // One arrow of length 10 from the centre in each of the four axis directions.
             for (QPointF d : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)})
                 Arrow(p, c, c + d * 10, blue, 2.0, 5);
         }},
        {"rotate", [](QPainter& p,
                      const QStringList&) { ArcArrow(p, QRectF(4, 4, 16, 16), 110, 290, blue, 2.4, 5.5); }},
        {"pointer", [](QPainter& p, const QStringList&) { Pointer(p, QPointF(6, 2.5), 1.0); }},
        {"depth",
         [](QPainter& p, const QStringList&) {
             Poly(p, {QPointF(2.5, 20.5), QPointF(21.5, 20.5), QPointF(16, 13), QPointF(8, 13)}, light, mid);
             // Two overlapping arrows on x = 12, one pointing up and one down, show movement in
             // depth over the floor shape.
             Arrow(p, QPointF(12, 22), QPointF(12, 2.5), blue, 2.2, 5);
             Arrow(p, QPointF(12, 8), QPointF(12, 22.5), blue, 2.2, 5);
         }},
        {"center",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(red, 1.6));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(12, 12), 7, 7);
             p.setPen(Stroke(outline, 1.2));
             // The ticks run from radius 4 to 10.5, so they cross the ring of radius 7.
             for (QPointF d : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)})
                 p.drawLine(QPointF(12, 12) + d * 4, QPointF(12, 12) + d * 10.5);
             p.setPen(Qt::NoPen);
             p.setBrush(red);
             p.drawEllipse(QPointF(12, 12), 1.6, 1.6);
         }},
        {"cube", CubeFace},
        {"cubepersp", [](QPainter& p, const QStringList&) { CubePerspective(p); }},
        {"viewn",
         [](QPainter& p, const QStringList& a) {
             p.setPen(Stroke(outline));
             p.setBrush(blue);
             p.drawRoundedRect(QRectF(2.5, 3.5, 19, 17), 2, 2);
             p.setPen(Stroke(blueLight, 1));
             p.drawLine(QPointF(5, 17.5), QPointF(8, 17.5));
             p.drawLine(QPointF(5, 17.5), QPointF(5, 14.5));
             // The first argument is the number shown (fallback "1"), drawn over the corner mark.
             Text(p, QRectF(2.5, 2.5, 19, 17), Arg(a, 0, "1"), paper, 14);
         }},
        {"vpo", Layout},
        {"zoom",
         [](QPainter& p, const QStringList& a) {
             const QString kind = Arg(a, 0, "in");
             Lens(p);
             const QPointF c(10, 10);
             const QPen sign = Stroke(outline, 1.6);
             // "in" and "out" draw a plus and a minus, and "fit" draws a small frame. Any other
             // kind starting with 'h' gets horizontal arrows and the rest vertical ones; a kind
             // ending in "out" gets arrows pointing inward.
             if (kind == "in" || kind == "out") {
                 p.setPen(sign);
                 p.drawLine(c - QPointF(3.5, 0), c + QPointF(3.5, 0));
                 if (kind == "in") p.drawLine(c - QPointF(0, 3.5), c + QPointF(0, 3.5));
             } else if (kind == "fit") {
                 p.setPen(Stroke(outline, 1.2));
                 p.setBrush(Qt::NoBrush);
                 p.drawRect(QRectF(6.5, 7.5, 7, 5));
             } else {
                 const bool horizontal = kind.startsWith('h'), out = kind.endsWith("out");
                 const QPointF d = horizontal ? QPointF(1, 0) : QPointF(0, 1);
                 if (out) {
                     // For kinds ending in "out", the arrows run from 5 units out to 0.6 from the
                     // centre, pointing inward. Otherwise they run from the centre outward.
                     Arrow(p, c - d * 5, c - d * 0.6, outline, 1.3, 2.8);
                     Arrow(p, c + d * 5, c + d * 0.6, outline, 1.3, 2.8);
                 } else {
                     Arrow(p, c, c - d * 5, outline, 1.3, 2.8);
                     Arrow(p, c, c + d * 5, outline, 1.3, 2.8);
                 }
             }
         }},
        {"text",
         [](QPainter& p, const QStringList& a) {
             const QString s = Arg(a, 0, "?");
             const bool italic = Arg(a, 2) == "italic";
             // The size follows the length of the text: one character is 18, or 24 when the third
             // argument is "italic"; two characters are 12; longer text is 8.
             const qreal px = s.size() <= 1 ? (italic ? 24 : 18) : s.size() == 2 ? 12 : 8;
             // The box is 21 tall, not 24, so the text sits slightly above the canvas middle.
             Text(p, QRectF(0, 0, 24, 21), s, Named(Arg(a, 1), outline), px, true, Arg(a, 2) == "italic",
                  Arg(a, 2) == "italic" ? "DejaVu Serif" : "DejaVu Sans");
         }},
        {"wand", [](QPainter& p, const QStringList&) { Wand(p, QPointF(3, 21), QPointF(15, 9)); }},
        {"eye", [](QPainter& p, const QStringList&) { Eye(p, QPointF(12, 12), 10); }},
        {"axes",
         [](QPainter& p, const QStringList&) {
             // All three arrows leave the origin (8, 16): X to the right, Y up, and Z toward the
             // lower left.
             const QPointF o(8, 16);
             Arrow(p, o, QPointF(22, 16), axisX, 1.8, 4.5);
             Arrow(p, o, QPointF(8, 2), axisY, 1.8, 4.5);
             Arrow(p, o, QPointF(2, 22), axisZ, 1.8, 4.5);
         }},
        {"aspect",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(outline));
             p.setBrush(light);
             p.drawRect(QRectF(2.5, 5.5, 19, 13));
             Arrow(p, QPointF(12, 12), QPointF(4.5, 7.5), blue, 1.4, 3.5);
             Arrow(p, QPointF(12, 12), QPointF(19.5, 16.5), blue, 1.4, 3.5);
         }},
        {"pencil", [](QPainter& p, const QStringList&) { Pencil(p, QPointF(3, 21), 24, 5); }},
        {"check",
         [](QPainter& p, const QStringList&) {
             // The wide dark stroke under the narrow light one, along the same points, gives the
             // check an outline.
             p.setPen(Stroke(green.darker(120), 4.4));
             p.drawPolyline(QPolygonF({QPointF(4, 12.5), QPointF(9.5, 18), QPointF(20, 5.5)}));
             p.setPen(Stroke(greenLight, 2.0));
             p.drawPolyline(QPolygonF({QPointF(4, 12.5), QPointF(9.5, 18), QPointF(20, 5.5)}));
         }},
        {"info",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(axisZ, 1));
             p.setBrush(blue);
             p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
             p.setPen(Qt::NoPen);
             p.setBrush(paper);
             // The dot and stem are cut out in paper colour on the blue disc.
             p.drawEllipse(QPointF(12, 7), 1.7, 1.7);
             p.drawRoundedRect(QRectF(10.4, 10, 3.2, 8.5), 1, 1);
         }},
        {"desktop",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(outline));
             p.setBrush(mid);
             p.drawRect(QRectF(8.5, 19.5, 7, 2));
             QLinearGradient g(0, 3, 0, 18);
             g.setColorAt(0, blueLight);
             g.setColorAt(1, axisZ);
             p.setBrush(g);
             p.drawRoundedRect(QRectF(1.5, 3.5, 21, 15), 1.5, 1.5);
             p.setPen(Qt::NoPen);
             p.setBrush(dark);
             // The dark strip across the bottom of the screen is drawn before the two windows,
             // which sit above it.
             p.drawRect(QRectF(2, 15.5, 20, 2.5));
             Window(p, QRectF(4.5, 6, 8, 6.5));
             Window(p, QRectF(11, 8, 9, 6), mid);
         }},
        {"tag",
         [](QPainter& p, const QStringList& a) {
             p.setPen(Stroke(paper, 1));
             p.setBrush(axisZ);
             // The tag is a 9-tall band along the bottom edge. It is drawn as an overlay, and its
             // text comes from the first argument.
             p.drawRoundedRect(QRectF(0.5, 14.5, 23, 9), 2, 2);
             Text(p, QRectF(0.5, 14.5, 23, 9), Arg(a, 0), paper, 7.5, true, false, "DejaVu Sans");
         }},
    });
}

} // namespace respack
