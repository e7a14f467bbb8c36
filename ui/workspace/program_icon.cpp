#include "ui/workspace/program_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qv {

namespace {

// A 2 x 2 brick in a simple oblique view: top face, front and side faces, four studs.
QPixmap DrawBrick(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    const QColor top(214, 41, 33), front(170, 28, 22), side(128, 20, 16), edge(70, 10, 8);
    p.setPen(QPen(edge, 1.5));
    const QPointF a(6, 24), b(38, 16), c(58, 26), d(26, 34); // top face, clockwise from the left
    const QPointF down(0, 20);
    p.setBrush(front);
    p.drawPolygon(QPolygonF{a, d, d + down, a + down});
    p.setBrush(side);
    p.drawPolygon(QPolygonF{d, c, c + down, d + down});
    p.setBrush(top);
    p.drawPolygon(QPolygonF{a, b, c, d});
    // Studs at the centres of the four quarters of the top face.
    for (double u : {0.28, 0.72})
        for (double v : {0.28, 0.72}) {
            const QPointF centre = a + (b - a) * u + (d - a) * v;
            const QRectF ring(centre.x() - 6, centre.y() - 3.2, 12, 6.4);
            p.setBrush(front);
            p.drawRect(QRectF(ring.left(), ring.center().y() - 3.5, ring.width(), 3.5));
            p.drawEllipse(ring.translated(0, 0));
            p.setBrush(top.lighter(115));
            p.drawEllipse(ring.translated(0, -3.5));
        }
    return pixmap;
}

} // namespace

QIcon ProgramIcon() {
    static const QIcon icon = [] {
        QIcon i;
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            i.addPixmap(DrawBrick(size));
        return i;
    }();
    return icon;
}

} // namespace qv
