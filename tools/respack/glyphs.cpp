/*
 * Draws small named icon glyphs and corner badges with QPainter in a fixed palette. DrawGlyph is
 * the entry point: it saves the painter state and turns on antialiasing. It then sends the name
 * "badge" to DrawBadge, with its first argument as the kind, and looks every other name up in a
 * table that four adder functions fill once. The exported drawing helpers serve both the badges
 * here and the glyph functions the table holds, and the final restore keeps their state changes
 * from reaching the caller.
 */
#include "glyphs.h"
#include "glyphs_internal.h"

#include <QPainterPath>
#include <QtMath>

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

// Maps a layout name to its cells as rectangles in the unit square; for example "3TOP" is a
// full-width upper half over two lower quarters. An unknown name yields an empty list.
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

QPen Stroke(const QColor& c, qreal w) {
    // Round caps and joins, so line ends and polygon corners come out rounded rather than square
    // or mitred.
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Poly(QPainter& p, std::initializer_list<QPointF> pts, const QColor& fill, const QColor& line, qreal w) {
    // A default-constructed (invalid) QColor turns the outline or the fill off, so callers can
    // draw polygons that are fill-only or outline-only.
    p.setPen(line.isValid() ? Stroke(line, w) : Qt::NoPen);
    p.setBrush(fill.isValid() ? QBrush(fill) : Qt::NoBrush);
    p.drawPolygon(QPolygonF(QList<QPointF>(pts)));
}

// A line ending in a filled arrow head.
void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& c, qreal width, qreal head) {
    const QLineF l(from, to);
    const qreal len = l.length();
    // A zero-length arrow has no direction; returning early avoids dividing by zero.
    if (len <= 0) return;
    const QPointF u = (to - from) / len, n(-u.y(), u.x());
    const QPointF base = to - u * head;
    p.setPen(Stroke(c, width));
    // The shaft stops half a unit inside the head, so shaft and head overlap with no gap. Example:
    // from (0,0) to (10,0) with head 3 gives base (7,0), a shaft to (7.5,0) and a head triangle
    // (10,0), (7,1.8), (7,-1.8).
    p.drawLine(from, base + u * 0.5);
    p.setPen(Stroke(c, 0.5));
    p.setBrush(c);
    p.drawPolygon(QPolygonF({to, base + n * head * 0.6, base - n * head * 0.6}));
}

// An arc (degrees, Qt's counter-clockwise convention) ending in an arrow head.
void ArcArrow(QPainter& p, const QRectF& ellipse, qreal startDeg, qreal spanDeg, const QColor& c, qreal width,
              qreal head) {
    QPainterPath path;
    path.arcMoveTo(ellipse, startDeg);
    path.arcTo(ellipse, startDeg, spanDeg);
    p.setPen(Stroke(c, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    const QPointF end = path.currentPosition();
    // The arc's direction at its end is estimated from the point 90% along the path: a chord, not
    // the exact tangent.
    const QPointF before = path.pointAtPercent(0.9);
    QPointF u = end - before;
    const qreal len = std::hypot(u.x(), u.y());
    if (len <= 0) return;
    u /= len;
    const QPointF n(-u.y(), u.x());
    // The tip is pushed 0.6 head lengths past the arc's end, so the head starts 0.4 head lengths
    // before the end and reaches beyond it.
    const QPointF tip = end + u * head * 0.6;
    const QPointF base = tip - u * head;
    p.setPen(Stroke(c, 0.5));
    p.setBrush(c);
    p.drawPolygon(QPolygonF({tip, base + n * head * 0.6, base - n * head * 0.6}));
}

void Text(QPainter& p, const QRectF& r, const QString& text, const QColor& c, qreal px, bool bold,
          bool italic, const QString& family) {
    QFont f(family);
    // The pixel size is rounded and held to at least 1, since a font needs a positive pixel size.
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

QString Arg(const QStringList& a, int i, const QString& fallback) {
    // An index past the end of the list gives the fallback.
    return i < a.size() ? a[i] : fallback;
}

namespace {

void Star(QPainter& p, const QPointF& c, qreal r, const QColor& fill) {
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        // Ten vertices 36 degrees apart, starting straight up, alternate the full radius with 0.45
        // of it to form the inner corners of a five-pointed star.
        const qreal a = -M_PI / 2 + i * M_PI / 5, rr = i % 2 ? r * 0.45 : r;
        star << c + QPointF(std::cos(a) * rr, std::sin(a) * rr);
    }
    p.setPen(Stroke(brown.lighter(120), 0.7));
    p.setBrush(fill);
    p.drawPolygon(star);
}

} // namespace

// ---- Shapes drawn both as glyphs and inside badges ----

void Eye(QPainter& p, const QPointF& c, qreal s) {
    QPainterPath almond;
    almond.moveTo(c + QPointF(-s, 0));
    // Two quadratic curves, with control points 1.1 s above and below the centre, form an almond 2
    // s wide; the iris and pupil are circles of radius 0.45 s and 0.2 s.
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

void Wand(QPainter& p, const QPointF& from, const QPointF& to) {
    p.setPen(Stroke(outline, 2.6));
    p.drawLine(from, to);
    p.setPen(Stroke(paper, 1.2));
    // A light line over the quarter of the handle next to the tip is drawn on top of the dark
    // stroke, and then the star sits on the tip.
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
    // The body runs from the end of the tip cone (0.9 w) to len - w, which leaves the last w for
    // the end cap drawn next.
    p.drawRect(QRectF(w * 0.9, -w / 2, len - w * 1.9, w));
    p.setBrush(QColor("#ad7fa8"));
    p.drawRect(QRectF(len - w, -w / 2, w, w));
    p.setPen(Qt::NoPen);
    p.setBrush(outline);
    p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(w * 0.35, -w * 0.2), QPointF(w * 0.35, w * 0.2)}));
    p.restore();
}

namespace {

// ---- Badges: a sign in the lower right corner ----

void BadgeDisc(QPainter& p, const QColor& c) {
    p.setPen(Stroke(paper, 1.2));
    p.setBrush(c);
    // Each disc badge is centred at (18, 18) with radius 5.5 in the painter's current coordinates,
    // and a light rim sets it apart from the glyph beneath.
    p.drawEllipse(QPointF(18, 18), 5.5, 5.5);
}

bool DrawBadge(QPainter& p, const QString& kind) {
    const QPointF c(18, 18);
    const QPen white = Stroke(paper, 1.8);
    if (kind == "plus" || kind == "ins") {
        // "plus" and "ins" draw the same sign and differ only in colour.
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
        // Qt counts positive spans counter-clockwise. So "reset" turns counter-clockwise from -30
        // degrees, while "refresh" and "rotate" run 260 degrees clockwise from 210.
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
        // The star, pencil, wand, bin and dup badges draw no disc, only their own shape in the
        // corner.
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
        // An unknown kind draws nothing and returns false, which DrawGlyph passes on.
        return false;
    }
    return true;
}

// ---- The glyph table ----

const TGlyphTable& Glyphs() {
    // The table is built on the first call, by the four adders in turn; C++ runs the
    // initialisation of a function-local static once, even with concurrent callers.
    static const TGlyphTable table = [] {
        TGlyphTable t;
        AddEditViewGlyphs(t);
        AddPartGlyphs(t);
        AddActorGlyphs(t);
        AddAnimationGlyphs(t);
        return t;
    }();
    return table;
}

} // namespace

bool DrawGlyph(QPainter& p, const QString& name, const QStringList& args) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    bool known = true;
    if (name == "badge") {
        // args.value(0) gives an empty kind when no argument is passed, and DrawBadge rejects it.
        known = DrawBadge(p, args.value(0));
    } else {
        auto it = Glyphs().find(name);
        if (it == Glyphs().end())
            known = false;
        else
            it->second(p, args);
    }
    // Restoring here undoes the render hints and any pen, brush or transform the glyph left
    // behind, so the caller's painter is unchanged.
    p.restore();
    return known;
}

} // namespace respack
