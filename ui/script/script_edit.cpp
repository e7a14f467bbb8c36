/*
 * Draws a plain-text script editor with a line-number gutter. The gutter is a child widget laid
 * over the editor's left viewport margin. The constructor keeps that margin as wide as
 * GutterWidth() whenever the block count changes, and it scrolls or repaints the gutter on each
 * updateRequest so the numbers follow the text. MarkLine paints one whole line through an extra
 * selection, and any later edit clears it.
 */
#include "ui/script/script_edit.h"

#include <QFontDatabase>
#include <QPainter>
#include <QTextBlock>

#include <algorithm>

namespace qv {

class TScriptEdit::TGutter : public QWidget {
public:
    explicit TGutter(TScriptEdit* edit) : QWidget(edit), edit_(edit) {}

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        // The gutter repaints only the exposed rectangle, so painting starts at the first visible
        // block and stops once a block's top passes the rectangle's bottom.
        p.fillRect(e->rect(), palette().color(QPalette::Window));
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.setFont(edit_->font());
        QTextBlock block = edit_->firstVisibleBlock();
        int top = qRound(edit_->blockBoundingGeometry(block).translated(edit_->contentOffset()).top());
        while (block.isValid() && top <= e->rect().bottom()) {
            const int height = qRound(edit_->blockBoundingRect(block).height());
            // Numbers are right-aligned with 5 pixels of right padding inside the gutter's width,
            // and they are shown from 1.
            p.drawText(0, top, width() - 5, height, Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(block.blockNumber() + 1));
            block = block.next();
            top += height;
        }
    }

private:
    TScriptEdit* edit_;
};

TScriptEdit::TScriptEdit(QWidget* parent, bool readOnly)
    : QPlainTextEdit(parent), gutter_(new TGutter(this)) {
    setReadOnly(readOnly);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    connect(this, &QPlainTextEdit::blockCountChanged, this,
            [this] { setViewportMargins(GutterWidth(), 0, 0, 0); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& r, int dy) {
        // A non-zero dy is a scroll, so the gutter pixels move with the text; otherwise only the
        // changed strip of the gutter is repainted.
        if (dy)
            gutter_->scroll(0, dy);
        else
            gutter_->update(0, r.y(), gutter_->width(), r.height());
    });
    // Typing on after an error takes its mark away.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (markedLine_) MarkLine(0, {});
    });
    setViewportMargins(GutterWidth(), 0, 0, 0);
}

int TScriptEdit::GutterWidth() const {
    // Room is kept for at least two digits; with 150 lines the width is 10 plus three advances of
    // '9'.
    const int digits = static_cast<int>(QString::number(std::max(1, blockCount())).size());
    return 10 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(2, digits);
}

void TScriptEdit::resizeEvent(QResizeEvent* e) {
    QPlainTextEdit::resizeEvent(e);
    const QRect cr = contentsRect();
    // The gutter covers the left margin, which the constructor reserved with setViewportMargins.
    gutter_->setGeometry(cr.left(), cr.top(), GutterWidth(), cr.height());
}

void TScriptEdit::GoTo(int line, int column) {
    // Lines below 1 fall back to the first block, and a line past the end falls back to the last
    // block.
    QTextBlock block = document()->findBlockByNumber(std::max(0, line - 1));
    if (!block.isValid()) block = document()->lastBlock();
    QTextCursor c(block);
    // block.length() counts the block separator, so the largest step is the line end; on "abc",
    // column 50 moves 3 characters.
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor,
                   std::clamp(column - 1, 0, std::max(0, block.length() - 1)));
    setTextCursor(c);
    ensureCursorVisible();
    setFocus();
}

void TScriptEdit::MarkLine(int line, const QColor& colour) {
    markedLine_ = line;
    QList<QTextEdit::ExtraSelection> marks;
    if (line > 0) {
        QTextEdit::ExtraSelection mark;
        mark.format.setBackground(colour);
        mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        mark.cursor = QTextCursor(document()->findBlockByNumber(line - 1));
        marks.push_back(mark);
    }
    setExtraSelections(marks);
}

} // namespace qv
