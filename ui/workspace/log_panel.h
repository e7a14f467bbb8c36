#pragma once
// A drawn view of the log's lines: black background, fixed-pitch font, colours by level.

#include "app/log.h"

#include <QAbstractScrollArea>

namespace qv {

class TLogPanel : public QAbstractScrollArea, public ILogObserver {
    Q_OBJECT
public:
    static constexpr int kMinFontSize = 6, kMaxFontSize = 24, kDefaultFontSize = 8;
    static constexpr int kScrollWidth = 2048; // the horizontal scroll range in pixels
    static constexpr int kLeftMargin = 8;

    explicit TLogPanel(QWidget* parent = nullptr);
    ~TLogPanel() override;

    void SetFontSize(int size); // clamped to 6..24
    int FontSize() const { return fontSize_; }
    void SetHideTime(bool hide);
    void SetScrollBars(bool vertical, bool horizontal);
    // Repaint inside each new line (the splash: start-up blocks the event loop while it logs).
    void SetRepaintAtOnce(bool atOnce) { repaintAtOnce_ = atOnce; }
    int LineHeight() const;

    void LogLineAdded() override;

signals:
    void LinesChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateScrollRange(bool toEnd);

    int fontSize_ = kDefaultFontSize;
    bool hideTime_ = false;
    bool repaintAtOnce_ = false;
};

QColor LogLevelColour(int level);

} // namespace qv
