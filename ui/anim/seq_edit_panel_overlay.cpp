// The last layer of the sequence timeline: what the mouse is doing (hover frame, information box, the
// ghost of an action being placed or of a channel being moved).
#include "anim/freehand_action.h"
#include "anim/script_action.h"
#include "anim/sequences.h"
#include "app/key_text.h"
#include "ui/common/qt_platform.h"
#include "ui/anim/freehand_info_plot.h"
#include "ui/anim/seq_action_look.h"
#include "ui/anim/seq_edit_panel.h"

#include <QPainter>
#include <QScrollBar>

namespace qv {

namespace {

// Starts from a default QFont and sets only its point size and weight.
QFont Font(int points, bool bold = false) {
    QFont f;
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

} // namespace

// The painter state is saved and the clip set to the inner area, so ghosts and frames never paint
// over what lies outside it. Place and ChannelMove modes draw their ghost even when the pointer
// has left. In Normal mode the hover frame is drawn only while the pointer is inside.
void TSeqEditPanel::PaintOverlay(QPainter& p) {
    p.save();
    p.setClipRect(Inner());
    if (mode_ == TSeqPanelMode::Place) {
        PaintPlaceGhost(p);
    } else if (mode_ == TSeqPanelMode::ChannelMove) {
        PaintChannelGhost(p);
    } else if (mouseInside_) {
        p.setPen(QPen(Qt::red, 2));
        p.setBrush(Qt::NoBrush);
        if (hover_.action) {
            QRect r = BoxRect(hover_.row, hover_.column);
            const TSeqCell& cell =
                layout_.Rows()[static_cast<size_t>(hover_.row)].cells[static_cast<size_t>(hover_.column)];
            // For an action with a duration, the frame reaches down to the bar end whenever the
            // bar extends below the box, so the frame covers the whole bar.
            if (hover_.action->HasDuration() && cell.barEnd > r.bottom())
                r.setBottom(static_cast<int>(YOf(cell.barEnd)));
            p.drawRect(r.adjusted(1, 1, -1, -1));
            // The info box is not shown while the pointer is on the lamp or only in the one-pixel
            // margin around the box.
            if (showInfo_ && hover_.inBox && !hover_.actionLamp) PaintInfo(p, *hover_.action);
        } else if (hover_.column >= 0) {
            const QRect h = HeaderRect(hover_.column);
            p.drawRect(QRect(h.topLeft(), QPoint(h.right(), Inner().bottom())).adjusted(1, 1, -1, -1));
        }
    }
    p.restore();
}

// The box is as wide as its widest line. When there is source, its width is at least 386, so with
// the 14 pixels of padding the box is at least 400 wide. A free-hand action needs at least the
// plot's minimum width. The height adds up the 9-point lines, the 12-pixel source lines and the
// plot with its 4-pixel gap.
void TSeqEditPanel::PaintInfo(QPainter& p, const TAniAction& action) {
    const std::vector<QString> lines = ActionInfoLines(action);
    // A script action shows its source below, in 8-point type, 12 pixels a line, at least 400 wide.
    std::vector<QString> source;
    if (const auto* script = dynamic_cast<const TScriptAniAction*>(&action))
        for (const std::string& line : script->InfoSourceLines())
            source.push_back(QString::fromStdString(line));
    constexpr int kSourceLineHeight = 12, kSourceMinWidth = 400;
    p.setFont(Font(9));
    const QFontMetrics fm = p.fontMetrics();
    int w = 0;
    for (const QString& l : lines)
        w = std::max(w, fm.horizontalAdvance(l));
    QFont small = Font(8);
    const QFontMetrics sm(small);
    if (!source.empty()) w = std::max(w, kSourceMinWidth - 14);
    for (const QString& l : source)
        w = std::max(w, sm.horizontalAdvance(l));
    // A free-hand action shows its curve below the lines.
    const auto* freeHand = dynamic_cast<const TFreeHandAniAction*>(&action);
    if (freeHand) w = std::max(w, kFreeHandInfoPlotMinWidth);
    const int plotHeight = freeHand ? kFreeHandInfoPlotHeight + 4 : 0;
    const int h = fm.height() * static_cast<int>(lines.size()) +
                  kSourceLineHeight * static_cast<int>(source.size()) + plotHeight;
    // The box opens 28 pixels below the pointer. Its 14 extra pixels are a 2-pixel frame and a
    // 5-pixel margin on each side: a width of 200 gives a box 214 wide. Only the right and bottom
    // edges are pulled back inside the inner area.
    QRect box(mouse_ + QPoint(0, 28), QSize(w + 10 + 4, h + 10 + 4));
    const QRect inner = Inner();
    if (box.right() > inner.right()) box.moveRight(inner.right());
    if (box.bottom() > inner.bottom()) box.moveBottom(inner.bottom());
    p.fillRect(box, Qt::white);
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(box.adjusted(1, 1, -1, -1));
    p.setPen(Qt::black);
    // Text starts 7 pixels in from the top and the left, inside the frame and margin.
    int y = box.top() + 2 + 5;
    for (const QString& l : lines) {
        p.drawText(QRect(box.left() + 7, y, w, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, l);
        y += fm.height();
    }
    p.setFont(small);
    for (const QString& l : source) {
        p.drawText(QRect(box.left() + 7, y, w, kSourceLineHeight), Qt::AlignLeft | Qt::AlignVCenter, l);
        y += kSourceLineHeight;
    }
    if (freeHand)
        PaintFreeHandInfoPlot(p, QRect(box.left() + 7, y + 4, w, kFreeHandInfoPlotHeight),
                              freeHand->Samples());
}

// When moving, the class is the moving action's registered class; when adding, it is the chosen
// add class. The dashed line marks the target time across the whole timeline. The ghost is one row
// high in the target column, inset one pixel on each side, and framed green when valid and red
// when refused.
void TSeqEditPanel::PaintPlaceGhost(QPainter& p) {
    if (!target_.hasTarget) return;
    const TAniAction* moving = movingAction_ ? Selection().action : nullptr;
    const TPackageItemClass* cls = moving ? RegisteredClassOf(*moving) : addClass_;
    const TSeqColumn& col = layout_.Columns()[static_cast<size_t>(target_.column)];
    const int y = static_cast<int>(YOf(target_.y));
    const QRect t = Timeline();
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.drawLine(t.left(), y, t.right(), y);
    const QRect ghost(XOf(target_.column) + 1, y, col.width - 2, TSeqLayout::kRowHeight);
    const QColor frame = target_.valid ? QColor(0, 160, 0) : QColor(Qt::red);
    p.fillRect(ghost, Qt::white);
    p.setPen(QPen(frame, 2));
    p.drawRect(ghost.adjusted(1, 1, -1, -1));
    p.drawPixmap(ghost.left() + 4, ghost.top() + 3, Image(cls));
    p.setPen(Qt::black);
    // These two lines split off the 33-pixel icon area on the left and the 30-pixel caption strip
    // at the top.
    p.drawLine(ghost.left() + 33, ghost.top(), ghost.left() + 33, ghost.top() + 30);
    p.drawLine(ghost.left(), ghost.top() + 30, ghost.right(), ghost.top() + 30);
    QString caption;
    if (moving)
        caption = ActionClassCaption(moving->ClassInfo());
    else if (cls && cls->info)
        caption = ActionClassCaption(*cls->info);
    p.setFont(Font(12));
    p.drawText(QRect(ghost.left() + 34, ghost.top(), ghost.width() - 34, 30), Qt::AlignCenter, caption);
    if (target_.messageKey >= 0) {
        p.setPen(frame);
        p.setFont(Font(10));
        // Long texts wrap and may reach below the ghost, on its white.
        const QString text = ToQt(KeyText(target_.messageKey));
        const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
        QRect area(ghost.left() + 2, ghost.top() + 32, ghost.width() - 4, 1000);
        // The area is at least the rest of the row below the caption, so the white fill covers the
        // ghost's lower part, and it grows to fit longer text.
        area.setHeight(std::max(TSeqLayout::kRowHeight - 34, p.boundingRect(area, flags, text).height()));
        p.fillRect(area, Qt::white);
        p.drawText(area, flags, text);
    }
    p.setPen(Qt::black);
    p.setFont(Font(18, true));
    const int th = p.fontMetrics().height();
    // The time is drawn in 18-point bold just above the dashed line, 40 pixels wider than the
    // ghost on each side.
    p.drawText(QRect(ghost.left() - 40, y - th - 2, ghost.width() + 80, th), Qt::AlignCenter,
               QString::number(target_.time) + " ms");
}

// Unlike the drop itself, a pointer outside every column is drawn at the very first or last
// column, not the first or last one in view.
void TSeqEditPanel::PaintChannelGhost(QPainter& p) {
    const TChannel* moved = Selection().channel;
    if (!moved || layout_.Columns().empty()) return;
    const QRect t = Timeline();
    const int x = mouse_.x() - t.left() + horizontalScrollBar()->value();
    int target = layout_.ColumnAt(x);
    bool right = false;
    if (target < 0) {
        right = x >= layout_.TotalWidth();
        target = right ? static_cast<int>(layout_.Columns().size()) - 1 : 0;
    }
    const QRect header = HeaderRect(target);
    p.setPen(QPen(Qt::red, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(header.topLeft(), QPoint(header.right(), Inner().bottom())).adjusted(1, 1, -1, -1));
    // The black line marks the drop edge: the left edge of the target column, or one pixel past
    // its right edge when the drop falls past the end.
    const int lineX = right ? header.right() + 1 : header.left();
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(lineX, Inner().top(), lineX, Inner().bottom());
    const int w = layout_.Columns()[static_cast<size_t>(layout_.ColumnOf(moved))].width;
    // The ghost is as wide as the moved channel's own column, 30 pixels tall, centered on the
    // pointer's y and set 4 pixels right of the line.
    const QRect ghost(lineX + 4, mouse_.y() - 15, w, 30);
    p.fillRect(ghost, Qt::white);
    p.setPen(QPen(QColor(0, 160, 0), 2));
    p.drawRect(ghost.adjusted(1, 1, -1, -1));
    p.setPen(Qt::black);
    p.setFont(Font(12));
    p.drawText(ghost, Qt::AlignCenter, ToQt(moved->GetName()));
}

} // namespace qv
