// Painting of the sequence timeline: boxes and bars, the time ruler, the channel header, the frame,
// and last the overlay of the mouse (hover frame, information box, ghosts).
#include "anim/sequences.h"
#include "app/key_text.h"
#include "ui/common/qt_platform.h"
#include "ui/anim/seq_action_look.h"
#include "ui/anim/seq_edit_panel.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace qv {

namespace {

const QColor kBoxFill(151, 188, 225);
const QColor kLightGrey(238, 238, 238);
const QColor kSkyBlue(135, 206, 235);
const QColor kNavy(0, 0, 128);
const QColor kSilver(192, 192, 192);

// A default font with only the point size and weight set.
QFont Font(int points, bool bold = false) {
    QFont f;
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// Layout coordinates can be far outside the view in a long sequence; clamping to plus or minus
// 100000 keeps them inside an int before drawing.
int Clip(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, -100000, 100000));
}

} // namespace

void TSeqEditPanel::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().window());
    // The layout is rebuilt before any geometry is used, so painting never reaches an action or
    // channel that has gone; the scroll bars then follow the new content size.
    layout_.Build(Sequence(), timeStep_, thin_);
    UpdateScrollBars();
    if (Sequence()) {
        // Scrolling happens before painting so the boxes are drawn at their final position.
        if (scrollToSelection_) ScrollSelectionIntoView();
        PaintTimeline(p);
        PaintRuler(p);
        PaintHeader(p);
    }
    // The frame is drawn even without a sequence; it then draws only the outer border.
    PaintFrame(p);
    if (Sequence()) {
        // The hover is recomputed against the freshly built layout before the overlay uses it.
        if (mouseInside_) UpdateHover(mouse_);
        PaintOverlay(p);
    }
}

const QPixmap& TSeqEditPanel::Image(const TPackageItemClass* cls) {
    auto it = images_.find(cls);
    // Keyed by class pointer, null included, so all unregistered actions share one fallback image.
    if (it == images_.end()) it = images_.emplace(cls, ActionClassImage(cls)).first;
    return it->second;
}

void TSeqEditPanel::PaintLamp(QPainter& p, QPoint at, bool on) {
    p.save();
    p.setPen(Qt::NoPen);
    // A 13 by 24 black lamp with two circles: when on, the top is dark red and the bottom bright
    // green; when off, the top is bright red and the bottom dark green.
    p.fillRect(QRect(at, QSize(13, 24)), Qt::black);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(on ? QColor(128, 0, 0) : QColor(255, 0, 0));
    p.drawEllipse(QRect(at + QPoint(1, 1), QSize(11, 11)));
    p.setBrush(on ? QColor(0, 255, 0) : QColor(0, 100, 0));
    p.drawEllipse(QRect(at + QPoint(1, 12), QSize(11, 11)));
    p.restore();
}

void TSeqEditPanel::PaintTimeline(QPainter& p) {
    const QRect t = Timeline();
    p.save();
    p.setClipRect(t);
    p.fillRect(t, Qt::white);
    const int64_t top = LayoutY(t.top()), bottom = LayoutY(t.bottom());
    // Grid lines of the visible marks only: a long sequence has tens of thousands.
    p.setPen(QPen(kSilver, 1, Qt::DotLine));
    // Starts at the first entry at or below the top and stops at the first past the bottom, which
    // relies on entries ascending in y.
    for (int64_t i = layout_.FirstEntryAtOrBelow(top); i < layout_.EntryCount(); ++i) {
        const TSeqTimeEntry e = layout_.Entry(i);
        if (e.y > bottom) break;
        if (e.grid) p.drawLine(t.left(), Clip(YOf(e.y)), t.right(), Clip(YOf(e.y)));
    }
    const auto& rows = layout_.Rows();
    p.setPen(Qt::blue);
    for (const TSeqRow& row : rows) {
        // Rows wholly outside the visible range are skipped; each visible row gets a line at its
        // top and one at its bottom.
        if (row.y + TSeqLayout::kRowHeight < top || row.y > bottom) continue;
        p.drawLine(t.left(), Clip(YOf(row.y)), t.right(), Clip(YOf(row.y)));
        p.drawLine(t.left(), Clip(YOf(row.y + TSeqLayout::kRowHeight)), t.right(),
                   Clip(YOf(row.y + TSeqLayout::kRowHeight)));
    }
    const int n = static_cast<int>(layout_.Columns().size());
    int first = 0, last = n - 1;
    // The visible column range; when no column is visible, last ends below first and the loops
    // below draw nothing.
    while (first < n && XOf(first) + layout_.Columns()[static_cast<size_t>(first)].width < t.left())
        ++first;
    while (last >= first && XOf(last) > t.right())
        --last;
    // Bars are painted before boxes so each box covers the start of its own bar.
    PaintBars(p, first, last);
    const TSeqSelection sel = Selection();
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].y + TSeqLayout::kRowHeight < top || rows[r].y > bottom) continue;
        for (int c = first; c <= last; ++c)
            if (TAniAction* a = rows[r].cells[static_cast<size_t>(c)].action)
                PaintBox(p, BoxRect(static_cast<int>(r), c), *a, a == sel.action);
    }
    p.restore();
}

// Bars run from under their box to their end; where they cross other rows those are hatched.
void TSeqEditPanel::PaintBars(QPainter& p, int firstColumn, int lastColumn) {
    const auto& rows = layout_.Rows();
    for (size_t r = 0; r < rows.size(); ++r) {
        for (int c = firstColumn; c <= lastColumn; ++c) {
            const TSeqCell& cell = rows[r].cells[static_cast<size_t>(c)];
            if (!cell.action || !cell.action->HasDuration()) continue;
            // A bar starts one pixel below its row's box; a bar end at or above that leaves
            // nothing to draw.
            const int64_t from = rows[r].y + TSeqLayout::kRowHeight + 1;
            if (cell.barEnd <= from) continue;
            const int w = layout_.Columns()[static_cast<size_t>(c)].width;
            // The bar takes the middle third of the column, for example width 90 gives x + 30 to x
            // + 60.
            const int x = XOf(c) + w / 3;
            const QRect bar(QPoint(x, Clip(YOf(from))), QPoint(x + w / 3, Clip(YOf(cell.barEnd))));
            if (!bar.intersects(Timeline())) continue;
            p.setPen(QPen(kNavy, 2));
            p.setBrush(kSkyBlue);
            p.drawRect(bar.adjusted(1, 1, -1, -1));
            // Later rows whose top lies above the bar end are hatched where the bar crosses them,
            // kept inside the bar's inner rectangle so its outline stays visible.
            for (size_t k = r + 1; k < rows.size() && rows[k].y < cell.barEnd; ++k) {
                const QRect crossed(QPoint(bar.left() + 2, Clip(YOf(rows[k].y)) + 1),
                                    QPoint(bar.right() - 2, Clip(YOf(rows[k].y + TSeqLayout::kRowHeight))));
                p.fillRect(crossed & bar.adjusted(2, 2, -2, -2), QBrush(Qt::white, Qt::DiagCrossPattern));
            }
        }
    }
}

void TSeqEditPanel::PaintBox(QPainter& p, const QRect& box, const TAniAction& action, bool selected) {
    p.setPen(QPen(Qt::blue, 2));
    p.setBrush(kBoxFill);
    p.drawRect(box.adjusted(1, 1, -1, -1));
    // The top band is 30 pixels: the class image at (3, 3) and a divider 30 pixels in.
    const QRect band(box.left(), box.top(), box.width(), 30);
    p.drawPixmap(band.left() + 3, band.top() + 3, Image(RegisteredClassOf(action)));
    p.setPen(Qt::blue);
    p.drawLine(band.left() + 30, band.top(), band.left() + 30, band.bottom());
    p.drawLine(band.left(), band.bottom(), band.right(), band.bottom());
    // Thin mode drops both texts; the caption width of width minus 51 keeps clear of the 30-pixel
    // image area and the 20-pixel lamp cell.
    if (!thin_) {
        p.setPen(Qt::black);
        p.setFont(Font(12, selected));
        const QRect text(band.left() + 31, band.top(), band.width() - 51, band.height());
        p.drawText(text, Qt::AlignCenter, ActionClassCaption(action.ClassInfo()));
        p.setFont(Font(9));
        const QRect below(box.left() + 4, band.bottom() + 1, box.width() - 8,
                          box.bottom() - band.bottom() - 1);
        p.drawText(below, Qt::AlignCenter, ToQt(action.GetName()));
    }
    const QRect lamp = LampCell(box);
    // The lamp is drawn 3 pixels into its cell.
    PaintLamp(p, QPoint(lamp.left() + 3, lamp.top() + 3), action.Enabled());
}

void TSeqEditPanel::PaintRuler(QPainter& p) {
    const QRect inner = Inner();
    // The ruler runs from the inner left edge to the column before the timeline, starting below
    // the header.
    const QRect ruler(QPoint(inner.left(), Timeline().top()), QPoint(kRulerWidth - 1, inner.bottom()));
    p.save();
    p.setClipRect(ruler);
    p.fillRect(ruler, kLightGrey);
    p.setFont(Font(10));
    // Labels end 15 pixels short of the ruler edge, leaving room for the 9-pixel tick marks.
    const int textRight = kRulerWidth - 15;
    const int64_t top = LayoutY(ruler.top()), bottom = LayoutY(ruler.bottom());
    for (const TSeqRow& row : layout_.Rows()) {
        if (row.y + TSeqLayout::kRowHeight < top || row.y > bottom) continue;
        const int y0 = Clip(YOf(row.y)), y1 = Clip(YOf(row.y + TSeqLayout::kRowHeight));
        p.setPen(Qt::blue);
        p.drawLine(ruler.left(), y0, ruler.right(), y0);
        p.drawLine(ruler.left(), y1, ruler.right(), y1);
        p.setPen(Qt::black);
        // Each row is labelled with its start time, centred on the row's height.
        p.drawText(QRect(QPoint(ruler.left(), y0), QPoint(textRight, y1)), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(row.start));
    }
    const int lineHeight = p.fontMetrics().height();
    // The loop starts one text line higher so a label whose entry lies just above the top still
    // shows its lower part.
    for (int64_t i = layout_.FirstEntryAtOrBelow(top - lineHeight); i < layout_.EntryCount(); ++i) {
        const TSeqTimeEntry e = layout_.Entry(i);
        if (e.y > bottom) break;
        const int y = Clip(YOf(e.y));
        p.setPen(Qt::black);
        // Labels and ticks are independent: only shown entries get a time, only grid entries get a
        // tick.
        if (e.shown)
            p.drawText(QRect(ruler.left(), y + 1, textRight - ruler.left(), lineHeight),
                       Qt::AlignRight | Qt::AlignTop, QString::number(e.time));
        if (e.grid) p.drawLine(ruler.right() - 9, y, ruler.right(), y);
    }
    p.restore();
}

void TSeqEditPanel::PaintHeader(QPainter& p) {
    const QRect inner = Inner();
    const QRect header(QPoint(kRulerWidth, inner.top()), QPoint(inner.right(), Timeline().top() - 1));
    p.save();
    p.setClipRect(header);
    p.fillRect(header, kLightGrey);
    p.fillRect(QRect(inner.topLeft(), QPoint(kRulerWidth - 1, header.bottom())), kLightGrey); // the corner
    const TSeqSelection sel = Selection();
    for (int c = 0; c < static_cast<int>(layout_.Columns().size()); ++c) {
        const QRect r = HeaderRect(c);
        if (r.right() < header.left() || r.left() > header.right()) continue;
        const TSeqColumn& col = layout_.Columns()[static_cast<size_t>(c)];
        // A 21-pixel area at the header's right holds the channel lamp; the grey line separates it
        // from the name.
        const int line = r.right() + 1 - 21;
        p.setPen(Qt::gray);
        p.drawLine(line, r.top(), line, r.bottom());
        PaintLamp(p, QPoint(r.right() + 1 - 18, r.top() + 2), col.channel->Enabled());
        if (!thin_) {
            p.setPen(Qt::black);
            p.setFont(Font(12, col.channel == sel.channel));
            p.drawText(QRect(QPoint(r.left() + 2, r.top()), QPoint(line - 2, r.bottom())), Qt::AlignCenter,
                       ToQt(col.name));
        }
    }
    p.restore();
}

void TSeqEditPanel::PaintFrame(QPainter& p) {
    const QRect inner = Inner();
    const QRect t = Timeline();
    p.save();
    p.setPen(QPen(Qt::black, 2));
    // The border lies one pixel outside the inner rectangle on each side.
    p.drawRect(QRectF(inner).adjusted(-1, -1, 1, 1));
    if (!Sequence()) {
        p.restore();
        return;
    }
    p.drawLine(kRulerWidth, inner.top(), kRulerWidth, inner.bottom());
    p.drawLine(inner.left(), t.top(), inner.right(), t.top());
    p.setClipRect(t);
    p.setPen(QPen(Qt::red, 1));
    // The red line marks the layout's end marker.
    const int end = Clip(YOf(layout_.EndMarker()));
    p.drawLine(t.left(), end, t.right(), end);
    if (cursorTime_ >= 0) {
        // The animation's current time, while this is the sequence it plays.
        p.setPen(QPen(QColor(255, 140, 0), 2));
        const int y = Clip(YOf(layout_.YOfTime(cursorTime_)));
        p.drawLine(t.left(), y, t.right(), y);
    }
    // The clip is widened up into the header so column separators run through it but never over
    // the ruler.
    p.setClipRect(QRect(QPoint(t.left(), inner.top()), t.bottomRight()));
    p.setPen(Qt::black);
    for (int c = 0; c < static_cast<int>(layout_.Columns().size()); ++c) {
        const int right = XOf(c) + layout_.Columns()[static_cast<size_t>(c)].width;
        // Only separators within the timeline's horizontal span are drawn, the extra pixel
        // admitting one on its right edge.
        if (right >= t.left() && right <= t.right() + 1)
            p.drawLine(right, inner.top(), right, inner.bottom());
    }
    p.restore();
}

} // namespace qv
