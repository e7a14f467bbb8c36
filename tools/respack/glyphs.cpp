#include "glyphs.h"

#include <QPainterPath>
#include <QtMath>

#include <functional>
#include <map>

namespace respack {

namespace palette {
// The Tango palette, so the drawn glyphs sit well beside the theme's icons.
const QColor outline("#2e3436"), light("#eeeeec"), mid("#babdb6"), dark("#555753"), paper("#ffffff"),
    red("#cc0000"), redLight("#ef2929"), green("#4e9a06"), greenLight("#8ae234"), blue("#3465a4"),
    blueLight("#729fcf"), orange("#f57900"), yellow("#edd400"), yellowLight("#fce94f"), purple("#75507b"),
    brown("#8f5902"), axisX("#cc0000"), axisY("#4e9a06"), axisZ("#204a87");
} // namespace palette

using namespace palette;

QList<QRectF> LayoutCells(const QString& layout) {
    using R = QRectF;
    static const std::map<QString, QList<QRectF>> cells = {
        {"1", {R(0, 0, 1, 1)}},
        {"2HOR", {R(0, 0, 1, .5), R(0, .5, 1, .5)}},
        {"2VER", {R(0, 0, .5, 1), R(.5, 0, .5, 1)}},
        {"3TOP", {R(0, 0, 1, .5), R(0, .5, .5, .5), R(.5, .5, .5, .5)}},
        {"3BOTTOM", {R(0, 0, .5, .5), R(.5, 0, .5, .5), R(0, .5, 1, .5)}},
        {"3LEFT", {R(0, 0, .5, 1), R(.5, 0, .5, .5), R(.5, .5, .5, .5)}},
        {"3RIGHT", {R(0, 0, .5, .5), R(0, .5, .5, .5), R(.5, 0, .5, 1)}},
        {"4", {R(0, 0, .5, .5), R(.5, 0, .5, .5), R(0, .5, .5, .5), R(.5, .5, .5, .5)}},
    };
    auto it = cells.find(layout);
    return it == cells.end() ? QList<QRectF>{} : it->second;
}

namespace {

QPen Stroke(const QColor& c, qreal w = 1.0) {
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Poly(QPainter& p, std::initializer_list<QPointF> pts, const QColor& fill, const QColor& line = outline,
          qreal w = 1.0) {
    p.setPen(line.isValid() ? Stroke(line, w) : Qt::NoPen);
    p.setBrush(fill.isValid() ? QBrush(fill) : Qt::NoBrush);
    p.drawPolygon(QPolygonF(QList<QPointF>(pts)));
}

// A line ending in a filled arrow head.
void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& c, qreal width = 2.0, qreal head = 4.5) {
    const QLineF l(from, to);
    const qreal len = l.length();
    if (len <= 0) return;
    const QPointF u = (to - from) / len, n(-u.y(), u.x());
    const QPointF base = to - u * head;
    p.setPen(Stroke(c, width));
    p.drawLine(from, base + u * 0.5);
    p.setPen(Stroke(c, 0.5));
    p.setBrush(c);
    p.drawPolygon(QPolygonF({to, base + n * head * 0.6, base - n * head * 0.6}));
}

// An arc (degrees, Qt's counter-clockwise convention) ending in an arrow head.
void ArcArrow(QPainter& p, const QRectF& ellipse, qreal startDeg, qreal spanDeg, const QColor& c,
              qreal width = 2.0, qreal head = 4.0) {
    QPainterPath path;
    path.arcMoveTo(ellipse, startDeg);
    path.arcTo(ellipse, startDeg, spanDeg);
    p.setPen(Stroke(c, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    const QPointF end = path.currentPosition();
    const QPointF before = path.pointAtPercent(0.9);
    QPointF u = end - before;
    const qreal len = std::hypot(u.x(), u.y());
    if (len <= 0) return;
    u /= len;
    const QPointF n(-u.y(), u.x());
    const QPointF tip = end + u * head * 0.6;
    const QPointF base = tip - u * head;
    p.setPen(Stroke(c, 0.5));
    p.setBrush(c);
    p.drawPolygon(QPolygonF({tip, base + n * head * 0.6, base - n * head * 0.6}));
}

void Text(QPainter& p, const QRectF& r, const QString& text, const QColor& c, qreal px, bool bold = true,
          bool italic = false, const QString& family = "DejaVu Sans") {
    QFont f(family);
    f.setPixelSize(qMax(1, qRound(px)));
    f.setBold(bold);
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferFullHinting);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, text);
}

QColor Named(const QString& name, const QColor& fallback) {
    static const std::map<QString, QColor> named = {{"red", red},       {"blue", blue},   {"green", green},
                                                    {"yellow", yellow}, {"grey", mid},    {"orange", orange},
                                                    {"purple", purple}, {"white", paper}, {"dark", outline}};
    auto it = named.find(name);
    return it == named.end() ? fallback : it->second;
}

// ---- Shapes shared by several glyphs ----

void Brick(QPainter& p, const QColor& base) {
    const QColor top = base.lighter(125), side = base, shade = base.darker(135);
    const QPointF a(12, 4), b(21, 8.5), c(12, 13), d(3, 8.5), down(0, 7);
    Poly(p, {d, c, c + down, d + down}, side);
    Poly(p, {c, b, b + down, c + down}, shade);
    Poly(p, {a, b, c, d}, top);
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

void WireBox(QPainter& p, const QPointF& origin, qreal s, const QColor& c) {
    // An isometric box of size s with its top corner at origin.
    const QPointF a = origin, b = a + QPointF(s, s / 2), cc = a + QPointF(0, s), d = a + QPointF(-s, s / 2);
    const QPointF down(0, s * 0.8);
    QColor fill = c;
    fill.setAlpha(50);
    Poly(p, {a, b, b + down, cc + down, d + down, d}, fill, Qt::transparent);
    p.setPen(Stroke(c, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(QPolygonF({a, b, cc, d}));
    p.drawLine(d, d + down);
    p.drawLine(cc, cc + down);
    p.drawLine(b, b + down);
    p.drawPolyline(QPolygonF({d + down, cc + down, b + down}));
}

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

void Frame(QPainter& p, const QRectF& r = QRectF(2.5, 3.5, 19, 17)) {
    p.setPen(Stroke(outline));
    p.setBrush(paper);
    p.drawRoundedRect(r, 1.5, 1.5);
}

void Slider(QPainter& p, qreal x, qreal top, qreal bottom, qreal knob, const QColor& c) {
    p.setPen(Stroke(dark, 1.5));
    p.drawLine(QPointF(x, top), QPointF(x, bottom));
    p.setPen(Stroke(outline, 0.8));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(x - 2.2, knob - 1.5, 4.4, 3), 0.8, 0.8);
}

void Lens(QPainter& p) {
    p.setPen(Stroke(outline, 3.2));
    p.drawLine(QPointF(15, 15), QPointF(20.5, 20.5));
    p.setPen(Stroke(brown, 2.0));
    p.drawLine(QPointF(15.5, 15.5), QPointF(20.5, 20.5));
    p.setPen(Stroke(outline, 1.5));
    QColor glass = blueLight.lighter(140);
    p.setBrush(glass);
    p.drawEllipse(QPointF(10, 10), 7, 7);
}

void Eye(QPainter& p, const QPointF& c, qreal s) {
    QPainterPath almond;
    almond.moveTo(c + QPointF(-s, 0));
    almond.quadTo(c + QPointF(0, -s * 1.1), c + QPointF(s, 0));
    almond.quadTo(c + QPointF(0, s * 1.1), c + QPointF(-s, 0));
    p.setPen(Stroke(outline, 1.0));
    p.setBrush(paper);
    p.drawPath(almond);
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawEllipse(c, s * 0.45, s * 0.45);
    p.setBrush(outline);
    p.drawEllipse(c, s * 0.2, s * 0.2);
}

void Pointer(QPainter& p, const QPointF& at, qreal s) {
    auto pt = [&](qreal x, qreal y) { return at + QPointF(x * s, y * s); };
    Poly(p, {pt(0, 0), pt(0, 16), pt(4, 12.5), pt(6.8, 18.5), pt(9.3, 17.3), pt(6.6, 11.6), pt(11.5, 11.2)},
         paper, outline, 1.0);
}

void Star(QPainter& p, const QPointF& c, qreal r, const QColor& fill) {
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const qreal a = -M_PI / 2 + i * M_PI / 5, rr = i % 2 ? r * 0.45 : r;
        star << c + QPointF(std::cos(a) * rr, std::sin(a) * rr);
    }
    p.setPen(Stroke(brown.lighter(120), 0.7));
    p.setBrush(fill);
    p.drawPolygon(star);
}

void Wand(QPainter& p, const QPointF& from, const QPointF& to) {
    p.setPen(Stroke(outline, 2.6));
    p.drawLine(from, to);
    p.setPen(Stroke(paper, 1.2));
    p.drawLine(to + (from - to) * 0.25, to);
    Star(p, to, 4.0, yellowLight);
}

void Pencil(QPainter& p, const QPointF& tip, qreal len, qreal w) {
    // Pointing down-left from the upper right.
    p.save();
    p.translate(tip);
    p.rotate(-45);
    Poly(p, {QPointF(0, 0), QPointF(w * 0.9, -w / 2), QPointF(w * 0.9, w / 2)}, QColor("#e9b96e"), outline,
         0.7);
    p.setPen(Stroke(outline, 0.7));
    p.setBrush(yellow);
    p.drawRect(QRectF(w * 0.9, -w / 2, len - w * 1.9, w));
    p.setBrush(QColor("#ad7fa8"));
    p.drawRect(QRectF(len - w, -w / 2, w, w));
    p.setPen(Qt::NoPen);
    p.setBrush(outline);
    p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(w * 0.35, -w * 0.2), QPointF(w * 0.35, w * 0.2)}));
    p.restore();
}

// ---- Graphs of a value over time (the animation actions) ----

void GraphFrame(QPainter& p) {
    Frame(p);
    p.setPen(Stroke(mid, 1.0));
    p.drawLine(QPointF(5, 6), QPointF(5, 18));
    p.drawLine(QPointF(5, 18), QPointF(19.5, 18));
}

void Graph(QPainter& p, const QString& kind) {
    GraphFrame(p);
    QPainterPath path;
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
        for (int i = 0; i < 4; ++i) {
            path.lineTo(5 + 3.6 * (i + 1), 16 - 2.3 * i);
            path.lineTo(5 + 3.6 * (i + 1), 16 - 2.3 * (i + 1));
        }
    } else if (kind == "accel") {
        path.moveTo(5, 16);
        path.quadTo(15, 16, 19.5, 6.5);
    } else if (kind == "wave") {
        path.moveTo(5, 12);
        for (int i = 1; i <= 29; ++i)
            path.lineTo(5 + i * 0.5, 12 - 4.5 * std::sin(i * 0.5 * 2 * M_PI / 9.5));
    } else if (kind == "square") {
        path.moveTo(5, 15);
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
        const qreal ys[] = {12, 9, 14, 10, 13, 7, 12, 15, 9, 11, 8, 13, 10};
        path.moveTo(5, ys[0]);
        for (int i = 1; i < 13; ++i)
            path.lineTo(5 + i * 14.5 / 12, ys[i]);
    } else if (kind == "silhouette") {
        path.moveTo(5, 18);
        path.cubicTo(9, 18, 9, 6, 12.5, 6);
        path.cubicTo(16, 6, 16, 18, 19.5, 18);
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
    bar(9, 10.5, 10, reference ? purple : greenLight);
    bar(5.5, 15.5, 6, orange);
    bar(13.5, 15.5, 6, yellowLight);
    if (reference) {
        p.setPen(Stroke(paper, 1.0));
        p.drawLine(QPointF(12, 12), QPointF(15.5, 12));
        p.drawLine(QPointF(14.3, 11), QPointF(15.5, 12));
        p.drawLine(QPointF(14.3, 13), QPointF(15.5, 12));
    }
    p.setPen(Stroke(red, 1.2));
    p.drawLine(QPointF(15, 3.5), QPointF(15, 20.5));
}

// ---- Badges: a sign in the lower right corner ----

void BadgeDisc(QPainter& p, const QColor& c) {
    p.setPen(Stroke(paper, 1.2));
    p.setBrush(c);
    p.drawEllipse(QPointF(18, 18), 5.5, 5.5);
}

bool DrawBadge(QPainter& p, const QString& kind) {
    const QPointF c(18, 18);
    const QPen white = Stroke(paper, 1.8);
    if (kind == "plus" || kind == "ins") {
        BadgeDisc(p, kind == "plus" ? green : blue);
        p.setPen(white);
        p.drawLine(c - QPointF(3, 0), c + QPointF(3, 0));
        p.drawLine(c - QPointF(0, 3), c + QPointF(0, 3));
    } else if (kind == "minus") {
        BadgeDisc(p, red);
        p.setPen(white);
        p.drawLine(c - QPointF(3, 0), c + QPointF(3, 0));
    } else if (kind == "cross") {
        BadgeDisc(p, red);
        p.setPen(white);
        p.drawLine(c - QPointF(2.3, 2.3), c + QPointF(2.3, 2.3));
        p.drawLine(c + QPointF(-2.3, 2.3), c + QPointF(2.3, -2.3));
    } else if (kind == "check") {
        BadgeDisc(p, green);
        p.setPen(white);
        p.drawPolyline(QPolygonF({c + QPointF(-2.8, 0), c + QPointF(-0.8, 2.2), c + QPointF(3, -2.4)}));
    } else if (kind == "left" || kind == "right" || kind == "up" || kind == "down") {
        BadgeDisc(p, blue);
        const QPointF d = kind == "left"    ? QPointF(-1, 0)
                          : kind == "right" ? QPointF(1, 0)
                          : kind == "up"    ? QPointF(0, -1)
                                            : QPointF(0, 1);
        Arrow(p, c - d * 3.2, c + d * 3.6, paper, 1.6, 3.5);
    } else if (kind == "refresh" || kind == "reset" || kind == "rotate") {
        BadgeDisc(p, kind == "reset" ? orange : blue);
        const QRectF e(c.x() - 2.8, c.y() - 2.8, 5.6, 5.6);
        if (kind == "reset")
            ArcArrow(p, e, -30, 260, paper, 1.4, 2.8);
        else
            ArcArrow(p, e, 210, -260, paper, 1.4, 2.8);
    } else if (kind == "info" || kind == "auto") {
        BadgeDisc(p, blue);
        Text(p, QRectF(12.5, 12.5, 11, 11), kind == "info" ? "i" : "A", paper, 8.5);
    } else if (kind == "play") {
        BadgeDisc(p, green);
        Poly(p, {c + QPointF(-1.8, -3), c + QPointF(3.2, 0), c + QPointF(-1.8, 3)}, paper, Qt::transparent);
    } else if (kind == "none") {
        BadgeDisc(p, dark);
        p.setPen(Stroke(paper, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 3, 3);
        p.drawLine(c + QPointF(-2.1, 2.1), c + QPointF(2.1, -2.1));
    } else if (kind == "target") {
        BadgeDisc(p, paper);
        p.setPen(Stroke(red, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 3.3, 3.3);
        p.drawEllipse(c, 0.8, 0.8);
    } else if (kind == "move") {
        BadgeDisc(p, blue);
        p.setPen(Stroke(paper, 1.2));
        p.drawLine(c - QPointF(3.5, 0), c + QPointF(3.5, 0));
        p.drawLine(c - QPointF(0, 3.5), c + QPointF(0, 3.5));
    } else if (kind == "eye") {
        BadgeDisc(p, paper);
        Eye(p, c, 4.5);
    } else if (kind == "find") {
        BadgeDisc(p, paper);
        p.setPen(Stroke(outline, 1.2));
        p.setBrush(blueLight.lighter(140));
        p.drawEllipse(c + QPointF(-1, -1), 2.5, 2.5);
        p.setPen(Stroke(outline, 1.8));
        p.drawLine(c + QPointF(0.9, 0.9), c + QPointF(3.2, 3.2));
    } else if (kind == "link") {
        BadgeDisc(p, paper);
        p.setPen(Stroke(dark, 1.2));
        p.setBrush(Qt::NoBrush);
        p.save();
        p.translate(c);
        p.rotate(-45);
        p.drawRoundedRect(QRectF(-4.2, -1.5, 5, 3), 1.5, 1.5);
        p.drawRoundedRect(QRectF(-0.8, -1.5, 5, 3), 1.5, 1.5);
        p.restore();
    } else if (kind == "star") {
        Star(p, c, 5.5, yellowLight);
    } else if (kind == "pencil") {
        Pencil(p, QPointF(13, 23), 11, 3.4);
    } else if (kind == "wand") {
        Wand(p, QPointF(13, 23), QPointF(19.5, 16.5));
    } else if (kind == "bin") {
        p.setPen(Stroke(paper, 1));
        p.setBrush(outline);
        p.drawRoundedRect(QRectF(11.5, 14, 12, 9), 1.5, 1.5);
        Text(p, QRectF(11.5, 14, 12, 9), "01", greenLight, 7.5, true, false, "DejaVu Sans Mono");
    } else if (kind == "dup") {
        p.setPen(Stroke(outline, 1));
        p.setBrush(greenLight);
        p.drawRect(QRectF(12.5, 12.5, 7, 7));
        p.drawRect(QRectF(15.5, 15.5, 7, 7));
    } else {
        return false;
    }
    return true;
}

// ---- The glyph table ----

using TDraw = std::function<void(QPainter&, const QStringList&)>;

QString Arg(const QStringList& a, int i, const QString& fallback = {}) {
    return i < a.size() ? a[i] : fallback;
}

QColor AxisColour(const QString& axis) {
    return axis == "X" ? axisX : axis == "Y" ? axisY : axisZ;
}

void AxisLabel(QPainter& p, const QString& axis, const QString& sign, const QRectF& r) {
    Text(p, r, axis + (sign == "-" ? QString(QChar(0x2212)) : QString("+")), AxisColour(axis), 8.5);
}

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
    ArcArrow(p, e, sign == "-" ? 120 : 60, sign == "-" ? -290 : 290, c, 2.0, 4.6);
    AxisLabel(p, axis, sign, label);
}

void StepBadge(QPainter& p, const QStringList& a) {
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
    const qreal step = 3.2, x0 = 12 - (n - 1) * step / 2;
    for (int i = 0; i < n; ++i)
        p.drawEllipse(QPointF(x0 + i * step, 18.2), 1.1, 1.1);
}

void CubeFace(QPainter& p, const QStringList& a) {
    const QString face = Arg(a, 0, "front");
    const QPointF f0(3, 9), f1(15, 9), f2(15, 21), f3(3, 21), o(6, -6);
    const QPointF b0 = f0 + o, b1 = f1 + o, b2 = f2 + o, b3 = f3 + o;
    std::map<QString, QList<QPointF>> faces = {{"front", {f0, f1, f2, f3}}, {"back", {b0, b1, b2, b3}},
                                               {"top", {f0, b0, b1, f1}},   {"bottom", {f3, b3, b2, f2}},
                                               {"left", {f0, b0, b3, f3}},  {"right", {f1, b1, b2, f2}}};
    p.setPen(Qt::NoPen);
    p.setBrush(light);
    p.drawPolygon(QPolygonF({f0, b0, b1, b2, f2, f3}));
    QColor hi = orange;
    hi.setAlpha(210);
    p.setBrush(hi);
    p.drawPolygon(QPolygonF(faces[face]));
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
    p.drawLine(lb, QPointF(12, 23.5));
    p.drawLine(rb, QPointF(12, 23.5));
}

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
    const QRectF inner = r.adjusted(1.5, 1.5, -1.5, -1.5);
    for (const QRectF& cell : LayoutCells(Arg(a, 0, "1"))) {
        const QRectF c(inner.x() + cell.x() * inner.width(), inner.y() + cell.y() * inner.height(),
                       cell.width() * inner.width(), cell.height() * inner.height());
        p.setPen(Qt::NoPen);
        p.setBrush(screen ? blue : blueLight.lighter(125));
        p.drawRect(c.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

const std::map<QString, TDraw>& Glyphs() {
    static const std::map<QString, TDraw> table = {
        {"brick", [](QPainter& p, const QStringList& a) { Brick(p, Named(Arg(a, 0), red)); }},
        {"wirebox", [](QPainter& p, const QStringList&) { WireBox(p, QPointF(12, 3), 9, axisZ); }},
        {"wireboxes",
         [](QPainter& p, const QStringList&) {
             WireBox(p, QPointF(7.5, 2.5), 5, axisZ);
             WireBox(p, QPointF(16.5, 6.5), 5, green);
             WireBox(p, QPointF(10.5, 11), 5.5, red);
         }},
        {"skeleton",
         [](QPainter& p, const QStringList&) {
             const QPointF head(12, 4.5), neck(12, 8), hip(12, 14), lh(6, 12.5), rh(18, 12.5), lf(8, 21.5),
                 rf(16, 21.5);
             p.setPen(Stroke(dark, 2.2));
             for (auto [x, y] :
                  {std::pair{head, neck}, {neck, hip}, {neck, lh}, {neck, rh}, {hip, lf}, {hip, rf}})
                 p.drawLine(x, y);
             p.setPen(Stroke(outline, 0.8));
             p.setBrush(orange);
             for (QPointF j : {neck, hip, lh, rh, lf, rf})
                 p.drawEllipse(j, 1.7, 1.7);
             p.setBrush(yellowLight);
             p.drawEllipse(head, 2.6, 2.6);
         }},
        {"window", [](QPainter& p, const QStringList&) { Window(p, QRectF(2.5, 3.5, 19, 16)); }},
        {"windows",
         [](QPainter& p, const QStringList&) {
             Window(p, QRectF(1.5, 2.5, 14, 11), mid);
             Window(p, QRectF(7.5, 8.5, 14, 12));
         }},
        {"tabs",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(outline));
             p.setBrush(mid);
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
             Poly(p, {QPointF(20.5, 15), QPointF(15, 15), QPointF(15, 20.5)}, yellow.darker(110), brown);
             p.setPen(Stroke(brown, 1));
             for (qreal y : {7.5, 10.5, 13.5})
                 p.drawLine(QPointF(6.5, y), QPointF(17.5, y));
         }},
        {"grid",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(mid, 1));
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
             for (QPointF d : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)})
                 Arrow(p, c, c + d * 10, blue, 2.0, 5);
         }},
        {"rotate", [](QPainter& p,
                      const QStringList&) { ArcArrow(p, QRectF(4, 4, 16, 16), 110, 290, blue, 2.4, 5.5); }},
        {"pointer", [](QPainter& p, const QStringList&) { Pointer(p, QPointF(6, 2.5), 1.0); }},
        {"depth",
         [](QPainter& p, const QStringList&) {
             Poly(p, {QPointF(2.5, 20.5), QPointF(21.5, 20.5), QPointF(16, 13), QPointF(8, 13)}, light, mid);
             Arrow(p, QPointF(12, 22), QPointF(12, 2.5), blue, 2.2, 5);
             Arrow(p, QPointF(12, 8), QPointF(12, 22.5), blue, 2.2, 5);
         }},
        {"center",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(red, 1.6));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(12, 12), 7, 7);
             p.setPen(Stroke(outline, 1.2));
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
             Text(p, QRectF(2.5, 2.5, 19, 17), Arg(a, 0, "1"), paper, 14);
         }},
        {"vpo", Layout},
        {"restscale",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(outline, 1.4));
             p.drawLine(QPointF(3, 14), QPointF(21, 14));
             p.setPen(Stroke(dark, 1));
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
             for (QPointF pt : {QPointF(4, 17), QPointF(8, 6), QPointF(19, 5), QPointF(14, 12)}) {
                 p.setPen(Stroke(outline, 0.8));
                 p.setBrush(pt == QPointF(14, 12) ? orange : blueLight);
                 p.drawRect(QRectF(pt.x() - 2, pt.y() - 2, 4, 4));
             }
         }},
        {"bones",
         [](QPainter& p, const QStringList&) {
             p.save();
             p.translate(12, 12);
             p.rotate(-40);
             QPainterPath bone;
             bone.addRoundedRect(QRectF(-7, -1.6, 14, 3.2), 1, 1);
             for (qreal x : {-8.0, 8.0})
                 for (qreal y : {-2.0, 2.0})
                     bone.addEllipse(QPointF(x, y), 2.4, 2.4);
             p.setPen(Stroke(outline, 0.9));
             p.setBrush(QColor("#fcf3d8"));
             p.drawPath(bone.simplified());
             p.restore();
         }},
        {"layers",
         [](QPainter& p, const QStringList&) {
             for (int i = 2; i >= 0; --i) {
                 const qreal y = 6 + i * 4.5;
                 Poly(p, {QPointF(12, y - 3.5), QPointF(21, y), QPointF(12, y + 3.5), QPointF(3, y)},
                      i == 2 ? orange : (i == 1 ? blueLight : light), outline, 0.9);
             }
         }},
        {"bulb",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(brown, 1));
             p.setBrush(yellowLight);
             QPainterPath glass;
             glass.moveTo(9, 15);
             glass.cubicTo(4, 11, 5, 2.5, 12, 2.5);
             glass.cubicTo(19, 2.5, 20, 11, 15, 15);
             glass.closeSubpath();
             p.drawPath(glass);
             p.setPen(Stroke(outline, 0.9));
             p.setBrush(mid);
             p.drawRoundedRect(QRectF(9, 15, 6, 5), 1, 1);
             p.drawLine(QPointF(9, 17.5), QPointF(15, 17.5));
             p.setBrush(dark);
             p.drawRect(QRectF(10.5, 20, 3, 1.8));
             p.setPen(Stroke(orange, 1));
             p.drawPolyline(QPolygonF({QPointF(10, 14.5), QPointF(10.5, 9), QPointF(12, 11), QPointF(13.5, 9),
                                       QPointF(14, 14.5)}));
         }},
        {"joint",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(outline, 4.2));
             p.drawLine(QPointF(4, 19), QPointF(11, 12));
             p.drawLine(QPointF(11, 12), QPointF(20, 9));
             p.setPen(Stroke(mid, 2.4));
             p.drawLine(QPointF(4, 19), QPointF(11, 12));
             p.setPen(Stroke(blueLight, 2.4));
             p.drawLine(QPointF(11, 12), QPointF(20, 9));
             p.setPen(Stroke(outline, 1));
             p.setBrush(orange);
             p.drawEllipse(QPointF(11, 12), 3.3, 3.3);
         }},
        {"spring",
         [](QPainter& p, const QStringList&) {
             QPolygonF zig;
             zig << QPointF(12, 3.5);
             for (int i = 0; i < 7; ++i)
                 zig << QPointF(i % 2 ? 7 : 17, 5.5 + i * 2.2);
             zig << QPointF(12, 20.5);
             p.setPen(Stroke(blue, 1.6));
             p.drawPolyline(zig);
             p.setPen(Stroke(outline, 1));
             p.setBrush(mid);
             p.drawRect(QRectF(5, 1.5, 14, 2.5));
             p.drawRect(QRectF(5, 20, 14, 2.5));
         }},
        {"minifig",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(outline, 0.9));
             p.setBrush(yellow);
             p.drawRect(QRectF(10.5, 1, 3, 1.5));
             p.drawRoundedRect(QRectF(8.5, 2.5, 7, 5.5), 1.5, 1.5);
             p.setBrush(red);
             p.drawPolygon(
                 QPolygonF({QPointF(8, 8.5), QPointF(16, 8.5), QPointF(17.5, 15), QPointF(6.5, 15)}));
             p.setBrush(yellow);
             p.drawEllipse(QPointF(5.5, 15), 1.4, 1.4);
             p.drawEllipse(QPointF(18.5, 15), 1.4, 1.4);
             p.setBrush(blue);
             p.drawRect(QRectF(7, 15, 10, 2.5));
             p.drawRect(QRectF(7, 17.5, 4.6, 5));
             p.drawRect(QRectF(12.4, 17.5, 4.6, 5));
             p.setPen(Qt::NoPen);
             p.setBrush(outline);
             p.drawEllipse(QPointF(10.7, 5), 0.6, 0.6);
             p.drawEllipse(QPointF(13.3, 5), 0.6, 0.6);
         }},
        {"spot",
         [](QPainter& p, const QStringList&) {
             QColor beam = yellowLight;
             beam.setAlpha(170);
             p.setPen(Qt::NoPen);
             p.setBrush(beam);
             p.drawPolygon(QPolygonF({QPointF(8, 8), QPointF(3, 21), QPointF(21, 21), QPointF(13, 6)}));
             p.setPen(Stroke(outline, 1));
             p.setBrush(dark);
             p.save();
             p.translate(10.5, 6);
             p.rotate(25);
             p.drawRoundedRect(QRectF(-4, -4, 8, 6), 1.2, 1.2);
             p.restore();
             p.setBrush(yellow);
             p.drawEllipse(QPointF(12, 21), 8.5, 1.8);
         }},
        {"tablet",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(outline));
             p.setBrush(dark);
             p.drawRoundedRect(QRectF(1.5, 6.5, 21, 14), 2, 2);
             p.setBrush(light);
             p.drawRect(QRectF(5, 9, 14, 9));
             p.setPen(Stroke(outline, 2.6));
             p.drawLine(QPointF(11, 14), QPointF(20, 2));
             p.setPen(Stroke(mid, 1.2));
             p.drawLine(QPointF(12, 12.7), QPointF(19.7, 2.4));
         }},
        {"panel",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(outline));
             p.setBrush(light);
             p.drawRoundedRect(QRectF(2.5, 2.5, 19, 19), 2, 2);
             Slider(p, 7, 5.5, 18.5, 9, blue);
             Slider(p, 12, 5.5, 18.5, 15, green);
             Slider(p, 17, 5.5, 18.5, 11, orange);
         }},
        {"rows",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(outline));
             p.setBrush(light);
             p.drawRoundedRect(QRectF(2.5, 2.5, 19, 19), 2, 2);
             for (int i = 0; i < 3; ++i) {
                 p.setPen(Stroke(outline, 0.8));
                 p.setBrush(i == 1 ? blueLight : paper);
                 p.drawRect(QRectF(5, 5 + i * 5.2, 14, 3.8));
             }
         }},
        {"group",
         [](QPainter& p, const QStringList&) {
             QPen dash = Stroke(blue, 1.1);
             dash.setDashPattern({2, 1.5});
             p.setPen(dash);
             p.setBrush(blueLight.lighter(150));
             p.drawRoundedRect(QRectF(2.5, 2.5, 19, 19), 3, 3);
             Slider(p, 8.5, 5.5, 18.5, 10, blue);
             Slider(p, 15.5, 5.5, 18.5, 14, orange);
         }},
        {"slider",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(dark, 2.0));
             p.drawLine(QPointF(3, 12), QPointF(21, 12));
             p.setPen(Stroke(blue, 2.0));
             p.drawLine(QPointF(3, 12), QPointF(10, 12));
             p.setPen(Stroke(outline, 1));
             p.setBrush(blueLight);
             p.drawRoundedRect(QRectF(8, 6, 5, 12), 1.5, 1.5);
         }},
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
        {"zoom",
         [](QPainter& p, const QStringList& a) {
             const QString kind = Arg(a, 0, "in");
             Lens(p);
             const QPointF c(10, 10);
             const QPen sign = Stroke(outline, 1.6);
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
                     Arrow(p, c - d * 5, c - d * 0.6, outline, 1.3, 2.8);
                     Arrow(p, c + d * 5, c + d * 0.6, outline, 1.3, 2.8);
                 } else {
                     Arrow(p, c, c - d * 5, outline, 1.3, 2.8);
                     Arrow(p, c, c + d * 5, outline, 1.3, 2.8);
                 }
             }
         }},
        {"fx",
         [](QPainter& p, const QStringList&) {
             Frame(p, QRectF(2.5, 2.5, 19, 19));
             Text(p, QRectF(2, 1, 20, 20), "fx", blue, 13, true, true, "DejaVu Serif");
         }},
        {"text",
         [](QPainter& p, const QStringList& a) {
             const QString s = Arg(a, 0, "?");
             const bool italic = Arg(a, 2) == "italic";
             const qreal px = s.size() <= 1 ? (italic ? 24 : 18) : s.size() == 2 ? 12 : 8;
             Text(p, QRectF(0, 0, 24, 21), s, Named(Arg(a, 1), outline), px, true, Arg(a, 2) == "italic",
                  Arg(a, 2) == "italic" ? "DejaVu Serif" : "DejaVu Sans");
         }},
        {"wand", [](QPainter& p, const QStringList&) { Wand(p, QPointF(3, 21), QPointF(15, 9)); }},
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
        {"follow",
         [](QPainter& p, const QStringList&) {
             QPen dash = Stroke(dark, 1.1);
             dash.setDashPattern({1.5, 1.5});
             p.setPen(dash);
             p.setBrush(Qt::NoBrush);
             QPainterPath path;
             path.moveTo(5, 19);
             path.cubicTo(5, 9, 12, 14, 15, 8);
             p.drawPath(path);
             p.setPen(Stroke(outline, 0.9));
             p.setBrush(orange);
             p.drawEllipse(QPointF(18, 5.5), 3, 3);
             p.setBrush(blueLight);
             p.drawEllipse(QPointF(5, 19), 3, 3);
         }},
        {"eye", [](QPainter& p, const QStringList&) { Eye(p, QPointF(12, 12), 10); }},
        {"arc",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(outline, 1.6));
             p.drawLine(QPointF(3, 20), QPointF(21, 20));
             p.drawLine(QPointF(3, 20), QPointF(16, 5));
             p.setPen(Stroke(orange, 2));
             p.setBrush(Qt::NoBrush);
             p.drawArc(QRectF(-6, 11, 18, 18), 0, 49 * 16);
         }},
        {"axes",
         [](QPainter& p, const QStringList&) {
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
             p.drawRect(QRectF(2, 15.5, 20, 2.5));
             Window(p, QRectF(4.5, 6, 8, 6.5));
             Window(p, QRectF(11, 8, 9, 6), mid);
         }},
        {"transport",
         [](QPainter& p, const QStringList& a) {
             const QString kind = Arg(a, 0, "play");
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
             Poly(p, {QPointF(15, 2.5), QPointF(15, 7), QPointF(19.5, 7)}, light, dark);
             const std::pair<qreal, QColor> lines[] = {{6.5, purple}, {9, blue},    {11.5, blue},
                                                       {14, green},   {16.5, blue}, {19, purple}};
             int i = 0;
             for (const auto& [y, c] : lines) {
                 const qreal indent = (i == 0 || i == 5) ? 0 : 2.5;
                 p.setPen(Stroke(c, 1.3));
                 p.drawLine(QPointF(7 + indent, y), QPointF(i % 2 ? 16 : 13.5, y));
                 ++i;
             }
         }},
        {"tag",
         [](QPainter& p, const QStringList& a) {
             p.setPen(Stroke(paper, 1));
             p.setBrush(axisZ);
             p.drawRoundedRect(QRectF(0.5, 14.5, 23, 9), 2, 2);
             Text(p, QRectF(0.5, 14.5, 23, 9), Arg(a, 0), paper, 7.5, true, false, "DejaVu Sans");
         }},
    };
    return table;
}

} // namespace

bool DrawGlyph(QPainter& p, const QString& name, const QStringList& args) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    bool known = true;
    if (name == "badge") {
        known = DrawBadge(p, args.value(0));
    } else {
        auto it = Glyphs().find(name);
        if (it == Glyphs().end())
            known = false;
        else
            it->second(p, args);
    }
    p.restore();
    return known;
}

} // namespace respack
