#pragma once
// The drawing surface of a free-hand action: its samples as a curve over a time grid and a value grid,
// zoomable and scrollable both ways. The mouse draws samples (a fast stroke fills the samples it skipped
// on the straight line), drags single points and the rest line, and selects, widens and moves a run of
// samples; the wheel and the keys zoom and scroll. Every edit goes through the sample store, whose
// change callback repaints the panel.

#include "anim/freehand_view.h"

#include <QWidget>

#include <functional>

class QScrollBar;

namespace qv {

class TFreehandSamplesPanel : public QWidget {
    Q_OBJECT
public:
    explicit TFreehandSamplesPanel(QWidget* parent = nullptr);
    ~TFreehandSamplesPanel() override;

    // The store edited (none: an empty panel); the panel takes its change callback. `alive` tells whether
    // the store still exists (its owner may go before the panel does).
    void SetStore(TFreeHandSamples* store, std::function<bool()> alive = {});
    TFreeHandSamples* Store() const { return view_.Store(); }
    // The action's duration, for the time labels only.
    void SetDuration(int32_t ms);
    int32_t Duration() const { return duration_; }
    void SetMouseSampling(bool on);
    bool MouseSampling() const { return mouseSampling_; }

    // Each at least 1 and at most its limit; the middle of the plot keeps its place.
    void SetZoom(double vertical, double horizontal);
    double ZoomW() const { return view_.ZoomW(); }
    double ZoomH() const { return view_.ZoomH(); }
    bool ZoomToSelection();
    void SelectVisible();
    // The scroll bars' positions as stored: 1 at the start.
    int ScrollPosX() const;
    int ScrollPosY() const;
    void SetScrollPos(int x, int y);

    const TFreeHandView& View() const { return view_; }
    QRect Plot() const;
    QScrollBar* HorizontalBar() const { return hbar_; }
    QScrollBar* VerticalBar() const { return vbar_; }
    // What a press at `pos` with these modifiers would do.
    TFreeHandMode ModeAt(QPoint pos, Qt::KeyboardModifiers modifiers) const;
    // The whole notches not yet used of a high-resolution wheel, in 1/120 of a notch.
    int WheelRemainder() const { return wheelRest_; }

signals:
    void ZoomChanged();
    // The store changed (the TFreeHandChange flags).
    void StoreChanged(unsigned flags);
    // The mouse moved in the plot: the sample and the value under it.
    void MouseAt(int index, double value);
    void InsertRequested();
    // A drag that changed samples ended: the window marks the action changed once.
    void EditFinished();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Lets go of a store whose owner has gone.
    void CheckStore();
    void LayoutBars();
    void SyncBars();
    void StoreNotified(unsigned flags);
    void UpdateCursor(Qt::KeyboardModifiers modifiers);
    void ScrollBy(int dx, int dy);
    void ZoomBy(double vertical, double horizontal);
    void PaintStatic(class QPainter& p);
    void PaintTimeGrid(QPainter& p);
    void PaintValueGrid(QPainter& p);
    void PaintCurve(QPainter& p);
    void PaintTip(QPainter& p);

    TFreeHandView view_;
    std::function<bool()> alive_;
    QScrollBar *hbar_ = nullptr, *vbar_ = nullptr;
    int32_t duration_ = 500;
    bool mouseSampling_ = false;
    bool mouseInside_ = false;
    bool edited_ = false; // the drag in progress changed samples
    QPoint mouse_;
    int wheelRest_ = 0;
    bool syncing_ = false;
};

} // namespace qv
