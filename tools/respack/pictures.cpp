/*
 * Draws the pictures the pack builds whole instead of from layers: wallpaper tiles, layout
 * diagrams, two small status signs, rows of button faces and a font texture. Each public function
 * starts from Blank, an ARGB32 premultiplied image of the asked size, and paints into it with a
 * QPainter. The layout, state and strip functions return a null image for a name they do not know,
 * and the font texture does so when its font will not load; the wallpaper falls back to its last
 * pattern for any unlisted index. The button strip hands each cell to TransportFace or
 * IntervalFace.
 */
#include "glyphs.h"

#include <QFontDatabase>
#include <QPainterPath>

namespace respack {

using namespace palette;

namespace {

QImage Blank(int w, int h, const QColor& fill = Qt::transparent) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(fill);
    return img;
}

QPen Line(const QColor& c, qreal w = 1.0) {
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A stud seen from above, as on the top of a plate.
void Stud(QPainter& p, QPointF c, qreal r, const QColor& base) {
    p.setPen(Line(base.darker(112), 1));
    p.setBrush(base.lighter(104));
    p.drawEllipse(c, r, r);
    p.setPen(Line(base.lighter(110), 1));
    // A highlight arc from 60 to 180 degrees (Qt counts sixteenths of a degree), inset 1.5 pixels,
    // lights the stud's upper left.
    p.drawArc(QRectF(c.x() - r + 1.5, c.y() - r + 1.5, 2 * r - 3, 2 * r - 3), 60 * 16, 120 * 16);
}

} // namespace

QImage DrawWallpaper(int index, int w, int h) {
    // Quiet tiles: they sit behind every window of a desktop, so contrast stays low.
    QImage img;
    // One painter serves every case and is begun only once the case has made its image; the render
    // hints are set after begin because a painter that is not active does not take them.
    QPainter p;
    switch (index) {
    case 0: { // grey base plate with studs, four by four per tile
        const QColor base("#c8cac4");
        img = Blank(w, h, base);
        p.begin(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // Four studs per row and column: with w 64 the pitch is 16, so studs sit at 8, 24, 40 and
        // 56 with radius 4.8.
        const qreal pitch = w / 4.0;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                Stud(p, QPointF((i + 0.5) * pitch, (j + 0.5) * pitch), pitch * 0.3, base);
        break;
    }
    case 1: { // blueprint grid
        img = Blank(w, h, QColor("#dfe6ee"));
        p.begin(&img);
        p.setPen(QPen(QColor("#cbd5e1"), 1));
        // Light lines every 8 pixels and darker ones every 32, each value drawing one vertical and
        // one horizontal line; both loops are bounded by the width.
        for (int v = 0; v < w; v += 8)
            p.drawLine(v, 0, v, h - 1), p.drawLine(0, v, w - 1, v);
        p.setPen(QPen(QColor("#b4c2d3"), 1));
        for (int v = 0; v < w; v += 32)
            p.drawLine(v, 0, v, h - 1), p.drawLine(0, v, w - 1, v);
        break;
    }
    case 2: { // offset bricks, as a wall seen from the side
        const QColor base("#d9cfc1");
        img = Blank(w, h, base);
        p.begin(&img);
        p.setPen(QPen(base.darker(110), 1));
        for (int row = 0; row < 4; ++row) {
            // Four courses, each h / 4 high; odd courses shift their joints by a quarter width and
            // x % w wraps a shifted joint back into the tile, so with w 64 course 1 has joints at
            // 16 and 48.
            const int y = row * h / 4;
            p.drawLine(0, y, w - 1, y);
            const int shift = row % 2 ? w / 4 : 0;
            for (int x = shift; x < w + shift; x += w / 2)
                p.drawLine(x % w, y, x % w, y + h / 4 - 1);
        }
        break;
    }
    default: { // dark slate with a faint diagonal weave
        const QColor base("#3c4146");
        img = Blank(w, h, base);
        p.begin(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(base.lighter(118), 1.5));
        // The lines start left of the tile and end right of it, so lines slanting across the full
        // height still cover its edges; the second set is offset by 8 and slopes the other way.
        for (int k = -w; k <= 2 * w; k += 16)
            p.drawLine(QPointF(k, 0), QPointF(k + h, h));
        p.setPen(QPen(base.darker(115), 1.5));
        for (int k = -w; k <= 2 * w; k += 16)
            p.drawLine(QPointF(k + 8, h), QPointF(k + 8 + h, 0));
        break;
    }
    }
    p.end();
    return img;
}

QImage DrawLayoutPicture(const QString& layout, int w, int h) {
    const QList<QRectF> cells = LayoutCells(layout);
    // A null image here makes the caller report that the picture cannot be drawn.
    if (cells.isEmpty()) return {};
    QImage img = Blank(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(2.5, 2.5, w - 5, h - 5);
    p.setPen(Line(outline, 1));
    p.setBrush(dark);
    p.drawRoundedRect(outer, 3, 3);
    const QRectF inner = outer.adjusted(3, 3, -3, -3);
    QFont f("DejaVu Sans");
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    int number = 1;
    for (const QRectF& cell : cells) {
        // Cells are fractions of the inner area: in a 48-pixel picture the inner area is (5.5,
        // 5.5, 37, 37), so a cell (0.5, 0, 0.5, 1) becomes (24, 5.5, 18.5, 37), then loses a pixel
        // on each side to leave a dark gap between views.
        const QRectF c(inner.x() + cell.x() * inner.width(), inner.y() + cell.y() * inner.height(),
                       cell.width() * inner.width(), cell.height() * inner.height());
        const QRectF r = c.adjusted(1, 1, -1, -1);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor("#dbe6f3"));
        g.setColorAt(1, QColor("#a9c1dd"));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRect(r);
        // A small axis cross in the corner, as the views draw it.
        const QPointF o(r.left() + 6, r.bottom() - 6);
        p.setPen(Line(axisX, 1.5));
        p.drawLine(o, o + QPointF(8, 0));
        p.setPen(Line(axisY, 1.5));
        p.drawLine(o, o - QPointF(0, 8));
        p.setPen(blue.darker(130));
        p.drawText(r, Qt::AlignCenter, QString::number(number++));
    }
    return img;
}

QImage DrawStateImage(const QString& state, int w, int h) {
    QImage img = Blank(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Signs are drawn on a 12-unit grid, so a 24-pixel image doubles every coordinate.
    p.scale(w / 12.0, h / 12.0);
    if (state == "ok") {
        p.setPen(Line(green.darker(130), 1));
        p.setBrush(green);
        p.drawEllipse(QRectF(0.5, 0.5, 11, 10.5));
        p.setPen(Line(paper, 1.7));
        p.drawPolyline(QPolygonF({QPointF(3, 6), QPointF(5.2, 8.2), QPointF(9, 3.6)}));
    } else if (state == "alert") {
        p.setPen(Line(orange.darker(140), 1));
        p.setBrush(orange);
        p.drawPolygon(QPolygonF({QPointF(6, 0.5), QPointF(11.5, 10.5), QPointF(0.5, 10.5)}));
        p.setPen(Line(paper, 1.6));
        p.drawLine(QPointF(6, 4), QPointF(6, 7));
        p.drawPoint(QPointF(6, 9));
    } else {
        return {};
    }
    return img;
}

namespace {

// The face of one transport button, drawn into the rectangle r.
void TransportFace(QPainter& p, const QRectF& r, int button, const QColor& c) {
    const QPointF m = r.center();
    // In a 24-pixel-high cell s is 6.72, and each triangle is 1.6 s wide.
    const qreal s = r.height() * 0.28; // half-height of a triangle
    // A triangle points right or left from x; hollow ones, used by the slow buttons, are outlined
    // with a thicker pen and left unfilled.
    auto tri = [&](qreal x, bool right, bool hollow) {
        const qreal dir = right ? 1 : -1;
        QPolygonF t({QPointF(x - dir * s * 0.8, m.y() - s), QPointF(x + dir * s * 0.8, m.y()),
                     QPointF(x - dir * s * 0.8, m.y() + s)});
        p.setPen(Line(c, hollow ? 1.6 : 1.0));
        p.setBrush(hollow ? QBrush(Qt::NoBrush) : QBrush(c));
        p.drawPolygon(t);
    };
    auto bar = [&](qreal x) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(x - s * 0.22, m.y() - s, s * 0.44, 2 * s));
    };
    const qreal d = s * 0.85;
    // Any index past 8 draws the last-frame face.
    switch (button) {
    case 0:
        bar(m.x() - d), tri(m.x() + s * 0.25, false, false);
        break; // to first frame
    case 1:
        tri(m.x() - d, false, false), tri(m.x() + d * 0.7, false, false);
        break; // fast backwards
    case 2:
        tri(m.x(), false, false);
        break; // play backwards
    case 3:
        tri(m.x(), false, true);
        break; // slow backwards
    case 4:
        bar(m.x() - s * 0.45), bar(m.x() + s * 0.45);
        break; // pause
    case 5:
        p.setPen(Qt::NoPen), p.setBrush(c);
        p.drawRect(QRectF(m.x() - s * 0.8, m.y() - s * 0.8, s * 1.6, s * 1.6));
        break; // stop
    case 6:
        tri(m.x(), true, true);
        break; // slow forward
    case 7:
        tri(m.x(), true, false);
        break; // play
    case 8:
        tri(m.x() - d * 0.7, true, false), tri(m.x() + d, true, false);
        break; // fast forward
    default:
        tri(m.x() - s * 0.25, true, false), bar(m.x() + d);
        break; // to last frame
    }
}

// Interval buttons: set start, set end, clear.
void IntervalFace(QPainter& p, const QRectF& r, int button, const QColor& c) {
    const QPointF m = r.center();
    // Button 0 is a bracket opening right with a red line beside it, button 1 its mirror image,
    // and any other index a cross.
    const qreal s = r.height() * 0.3;
    p.setPen(Line(c, 1.8));
    p.setBrush(Qt::NoBrush);
    if (button == 0) {
        p.drawPolyline(QPolygonF({m + QPointF(-s * 0.2, -s), m + QPointF(-s * 0.7, -s),
                                  m + QPointF(-s * 0.7, s), m + QPointF(-s * 0.2, s)}));
        p.setPen(Line(red, 1.6));
        p.drawLine(m + QPointF(s * 0.3, -s), m + QPointF(s * 0.3, s));
    } else if (button == 1) {
        p.drawPolyline(QPolygonF({m + QPointF(s * 0.2, -s), m + QPointF(s * 0.7, -s), m + QPointF(s * 0.7, s),
                                  m + QPointF(s * 0.2, s)}));
        p.setPen(Line(red, 1.6));
        p.drawLine(m + QPointF(-s * 0.3, -s), m + QPointF(-s * 0.3, s));
    } else {
        p.drawLine(m + QPointF(-s * 0.7, -s * 0.7), m + QPointF(s * 0.7, s * 0.7));
        p.drawLine(m + QPointF(-s * 0.7, s * 0.7), m + QPointF(s * 0.7, -s * 0.7));
    }
}

} // namespace

QImage DrawButtonStrip(const QString& strip, int w, int h) {
    const bool playback = strip == "playback";
    // Only "playback" (ten buttons) and "interval" (three) are known; any other name yields a null
    // image.
    if (!playback && strip != "interval") return {};
    const int count = playback ? 10 : 3;
    // The image is a grid of count columns and four rows: with w 240 a playback button is 24 wide.
    const qreal bw = qreal(w) / count, bh = h / 4.0;
    QImage img = Blank(w, h, light);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Rows: normal, pressed, hovered, active.
    const QColor tops[] = {QColor("#f6f6f4"), QColor("#c9ccc5"), QColor("#ffffff"), QColor("#d5e6f7")};
    const QColor bottoms[] = {QColor("#d7d9d3"), QColor("#e2e4df"), QColor("#e3ebf4"), QColor("#9fc0e4")};
    const QColor glyphs[] = {outline, outline, axisZ, axisZ};
    for (int row = 0; row < 4; ++row)
        for (int b = 0; b < count; ++b) {
            // Each cell is inset by half a pixel and shrunk by one, so neighbouring outlines do
            // not overlap and, with whole-pixel cells, the 1-pixel pen falls on pixel centres.
            const QRectF r(b * bw + 0.5, row * bh + 0.5, bw - 1, bh - 1);
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, tops[row]);
            g.setColorAt(1, bottoms[row]);
            p.setPen(Line(row == 3 ? blue : QColor("#888a85"), 1));
            p.setBrush(g);
            p.drawRoundedRect(r, 2.5, 2.5);
            // The pressed row shifts its face 0.8 right and down, so the sign looks pushed in.
            const QRectF face = row == 1 ? r.translated(0.8, 0.8) : r;
            if (playback)
                TransportFace(p, face, b, glyphs[row]);
            else
                IntervalFace(p, face, b, glyphs[row]);
        }
    return img;
}

QImage DrawFontTexture(const QString& fontFile, int w, int h) {
    const int id = QFontDatabase::addApplicationFont(fontFile);
    if (id < 0) return {};
    // Only the first family the file registers is used.
    const QString family = QFontDatabase::applicationFontFamilies(id).value(0);
    QImage img = Blank(w, h, Qt::black);
    QPainter p(&img);
    QFont f(family);
    f.setPixelSize(13);
    // The texture is two-level (any colour that is not black becomes opaque white): no grey edges.
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    p.setFont(f);
    p.setPen(Qt::white);
    const QFontMetrics metrics(f);
    const int cw = w / 16, ch = h / 16;
    // Cell (column, row) holds character code row * 16 + column, Latin-1; control codes stay empty.
    for (int code = 32; code < 256; ++code) {
        // Codes 127 to 160 are skipped, as are those below 32, so their cells stay black.
        if (code >= 127 && code < 161) continue;
        const QString glyph = QString(QChar(code));
        // The advance plus the one-pixel second pass is centred in the cell: with cw 16 and an
        // advance of 7, x is 4 pixels into the cell.
        const qreal x = (code % 16) * cw + (cw - metrics.horizontalAdvance(glyph) - 1) / 2.0;
        // Baseline 12 pixels down: room above for accented capitals and below for descenders. Drawn
        // twice a pixel apart, so the strokes are two pixels wide and read over a busy picture.
        for (int dx : {0, 1})
            p.drawText(QPointF(qRound(x) + dx, (code / 16) * ch + 12), glyph);
    }
    return img;
}

} // namespace respack
