/*
 * Draws the shared log's lines in a scroll area. Each panel registers with `Logger()` when made
 * and unregisters when destroyed. Each new line reaches `LogLineAdded`, which scrolls to the end
 * and repaints. `paintEvent` draws only the lines from the top scroll position to the bottom of
 * the viewport, each in its level's colour.
 */
#include "ui/workspace/log_panel.h"

#include "ui/common/qt_platform.h"

#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>

namespace qv {

// Any level other than detail, warning and error draws white on the black background.
QColor LogLevelColour(int level) {
    switch (level) {
    case llDetail:
        return QColor(150, 150, 150);
    case llWarning:
        return QColor(255, 255, 0);
    case llError:
        return QColor(255, 64, 64);
    default:
        return QColor(255, 255, 255);
    }
}

TLogPanel::TLogPanel(QWidget* parent) : QAbstractScrollArea(parent) {
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, Qt::black);
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(true);
    SetFontSize(kDefaultFontSize);
    SetScrollBars(true, true);
    Logger().AddPanel(this);
}

TLogPanel::~TLogPanel() {
    Logger().RemovePanel(this);
}

void TLogPanel::SetFontSize(int size) {
    // Out-of-range sizes are clamped, not refused: 30 becomes 24 and 2 becomes 6. The scroll range
    // is recomputed because the line height follows the font.
    fontSize_ = std::clamp(size, kMinFontSize, kMaxFontSize);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(fontSize_);
    viewport()->setFont(font);
    UpdateScrollRange(true);
    viewport()->update();
}

void TLogPanel::SetHideTime(bool hide) {
    hideTime_ = hide;
    viewport()->update();
}

void TLogPanel::SetScrollBars(bool vertical, bool horizontal) {
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

int TLogPanel::LineHeight() const {
    return std::max(1, QFontMetrics(viewport()->font()).lineSpacing());
}

void TLogPanel::LogLineAdded() {
    UpdateScrollRange(true);
    // `repaint` paints before returning, while `update` only schedules a paint for the event loop.
    if (repaintAtOnce_)
        viewport()->repaint();
    else
        viewport()->update();
    emit LinesChanged();
}

void TLogPanel::UpdateScrollRange(bool toEnd) {
    const int lines = static_cast<int>(Logger().Lines().size());
    const int page = std::max(1, viewport()->height() / LineHeight());
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setRange(0, std::max(0, lines - page));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, kScrollWidth - viewport()->width()));
    if (toEnd) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TLogPanel::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A resize keeps the current scroll position instead of jumping to the end.
    UpdateScrollRange(false);
}

void TLogPanel::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::black);
    const auto& lines = Logger().Lines();
    const int h = LineHeight();
    const int first = verticalScrollBar()->isVisible() || verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff
                          ? verticalScrollBar()->value()
                          : std::max(0, static_cast<int>(lines.size()) - viewport()->height() / h);
    const int x = kLeftMargin - horizontalScrollBar()->value();
    const int ascent = QFontMetrics(viewport()->font()).ascent();
    // Only the visible lines are drawn; the list may hold many thousands.
    for (int i = first, y = 0; i < static_cast<int>(lines.size()) && y < viewport()->height(); ++i, y += h) {
        const std::string& text = lines[static_cast<size_t>(i)].text;
        p.setPen(LogLevelColour(lines[static_cast<size_t>(i)].level));
        const std::string shown =
            hideTime_ && text.size() >= TLog::kTimeWidth ? text.substr(TLog::kTimeWidth) : text;
        p.drawText(x, y + ascent, ToQt(shown));
    }
}

} // namespace qv
