#pragma once
// The timeline of a sequence: channels as columns, actions as boxes at the height of their start with a
// bar down to their end. The panel lays out, draws and reads the mouse and keys; every change to the
// sequence is handed to its window through the callbacks. The layout is rebuilt before every paint and
// every input event, so it never refers to an action or channel that has gone in the meantime.

#include "anim/seq_layout.h"
#include "anim/seq_navigation.h"
#include "model/object_handle.h"

#include <QAbstractScrollArea>
#include <QPixmap>
#include <QRect>

#include <functional>
#include <map>

namespace qv {

class TAniAction;
class TChannel;
class TPackageItemClass;
class TSequence;

// What the panel asks of its window.
struct TSeqPanelCallbacks {
    std::function<void(const TPackageItemClass& cls, int32_t maxDuration, TAniAction* before, int32_t time,
                       TChannel& channel)>
        add;
    std::function<void(TAniAction& action, TAniAction* before, int32_t time, TChannel& channel)> moveAction;
    std::function<void(TChannel& channel, TChannel* before)> moveChannel;
    std::function<void()> selectionReported; // changed, or the selected item clicked again
    std::function<void(TChannel& channel)> toggleChannel;
    std::function<void(TAniAction& action)> toggleAction;
    std::function<void()> open;               // double click
    std::function<void()> addChannelsMenu;    // Control+Insert
    std::function<void(bool channel)> remove; // Delete: the action; Control+Delete: the channel
    std::function<void()> keyHandled;         // the window refreshes its commands
    // The end of the selected action's bar dragged, or Shift+Up/Down: its new duration in ms.
    std::function<void(TAniAction& action, int32_t duration)> resizeAction;
};

enum class TSeqPanelMode { Normal, Place, ChannelMove };

// Where an action would go in place mode; `valid` only with a target.
struct TSeqPlaceTarget {
    bool hasTarget = false, valid = false;
    int column = -1;
    int64_t time = 0, y = 0; // y in layout coordinates
    int messageKey = -1;
    int32_t gap = -1;
    TAniAction* before = nullptr;
};

class TSeqEditPanel : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kRulerWidth = 75;
    static constexpr int kHeaderHeight = 30;
    static constexpr int kInset = 2;

    explicit TSeqEditPanel(QWidget* parent = nullptr);

    TSeqPanelCallbacks callbacks;

    void SetSequence(TSequence* sequence);
    TSequence* Sequence() const;
    void SetTimeStep(int32_t ms);
    int32_t TimeStep() const { return timeStep_; }
    void Zoom(bool in) { SetTimeStep(ZoomedTimeStep(timeStep_, in)); }
    bool CanZoom(bool in) const { return CanZoomTimeStep(timeStep_, in); }
    void SetZoomPreset(int index);
    void SelectChannel(TChannel* channel);
    void SelectAction(TAniAction* action);
    TSeqSelection Selection() const;
    void SetAddClass(const TPackageItemClass* cls);
    const TPackageItemClass* AddClass() const { return addClass_; }
    void SetThin(bool on);
    bool Thin() const { return thin_; }
    void SetShowInfo(bool on);
    bool ShowInfo() const { return showInfo_; }
    void SetBatchAdd(bool on) { batchAdd_ = on; }
    bool BatchAdd() const { return batchAdd_; }

    TSeqPanelMode Mode() const { return mode_; }
    const TSeqPlaceTarget& PlaceTarget() const { return target_; }
    // The playback cursor at `ms` in the sequence; negative hides it.
    void SetCursorTime(double ms);
    double CursorTime() const { return cursorTime_; }
    // Rebuilds the layout from the sequence now and repaints.
    void Relayout();
    const TSeqLayout& Layout() const { return layout_; }

    // Rectangles in viewport coordinates.
    QRect Inner() const;
    QRect Timeline() const;
    QRect HeaderRect(int column) const;
    QRect BoxRect(int row, int column) const;
    // The box of an action, or an empty rectangle when it is not laid out.
    QRect ActionRect(const TAniAction* action) const;
    // The viewport position of the time-ruler entry of `time` in `column` (for tests and the ghost).
    QPoint PlaceAt(int column, int64_t y) const;
    static QRect LampCell(const QRect& box);

signals:
    void Changed(); // settings or mode changed: the window follows its commands

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct THover {
        int column = -1;
        bool header = false, channelLamp = false;
        TAniAction* action = nullptr;
        int row = -1;
        bool inBox = false, actionLamp = false;
    };
    // Painting (seq_edit_panel_draw.cpp).
    void PaintTimeline(QPainter& p);
    void PaintBars(QPainter& p, int firstColumn, int lastColumn);
    void PaintBox(QPainter& p, const QRect& box, const TAniAction& action, bool selected);
    void PaintRuler(QPainter& p);
    void PaintHeader(QPainter& p);
    void PaintFrame(QPainter& p);
    void PaintOverlay(QPainter& p);
    void PaintPlaceGhost(QPainter& p);
    void PaintChannelGhost(QPainter& p);
    void PaintInfo(QPainter& p, const TAniAction& action);
    static void PaintLamp(QPainter& p, QPoint at, bool on);
    void ScrollSelectionIntoView();
    // The class images, converted once per panel.
    const QPixmap& Image(const TPackageItemClass* cls);

    // Input (seq_edit_panel_input.cpp).
    THover HitTest(QPoint pos) const;
    void UpdateHover(QPoint pos);
    void ComputeTarget(QPoint pos);
    void PressNormal(const THover& hit);
    void PressAdd();
    void ReleaseMove();
    void ReleaseChannel(QPoint pos);
    bool NavigateKey(int key);
    // The selected action's bar end, when `pos` is on it (within 4 pixels) and the action has a duration.
    bool OnBarEnd(QPoint pos) const;
    void ResizeTo(QPoint pos);
    bool ResizeByKey(bool longer);
    void SetMode(TSeqPanelMode mode);
    void Report();

    void UpdateScrollBars();
    int XOf(int column) const;    // viewport x of a column's left edge
    int64_t YOf(int64_t y) const; // viewport y of a layout y
    int64_t LayoutY(int y) const;

    TObjectHandle sequence_, channel_, action_;
    TSeqLayout layout_;
    int32_t timeStep_ = 250;
    double cursorTime_ = -1;
    bool thin_ = false, showInfo_ = true, batchAdd_ = false;
    const TPackageItemClass* addClass_ = nullptr;
    TSeqPanelMode mode_ = TSeqPanelMode::Normal;
    TSeqPlaceTarget target_;
    THover hover_;
    QPoint mouse_{-1, -1};
    bool mouseInside_ = false;
    bool scrollToSelection_ = false;
    bool armedAction_ = false, armedChannel_ = false;
    bool movingAction_ = false; // place mode moves the selected action rather than adding
    bool resizing_ = false;     // the selected action's bar end follows the mouse
    std::map<const TPackageItemClass*, QPixmap> images_;
};

} // namespace qv
