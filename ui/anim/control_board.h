#pragma once
// The control board: one control group of an animation's control panel shown as a row of strips, a
// fader for each analogue control (over the element's min and max, with a scale) and a switch for each
// binary one, each under its tag colour. Moved with the mouse (drag a fader, click a switch), the wheel
// and the keys; every move writes the element's current value as a user edit. The control panel window
// around it chooses the panel and the group and offers the group's reset and its poses.

#include "anim/animation.h"
#include "anim/live_input.h"
#include "model/object_handle.h"
#include "ui/workspace/window_manager.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QTabBar;
class QPushButton;

namespace qv {

class TControl;
class TControlGroup;
class TControlPanelSet;
class TElementRegistry;
class TTakeRecorder;
struct TTakeResult;

// What the control panel windows use of the studio.
struct TControlPanelServices {
    // The animation's panels as every user of them shares them (the joystick links drive the same
    // groups); unset: each window keeps a copy of its own.
    std::function<std::shared_ptr<TControlPanelSet>(TAnimation&)> panels;
    // Links group "panel:group" of the animation to a joystick the user picks; unset: no such command.
    std::function<void(TAnimation&, const std::string& group, QWidget* parent)> linkJoystick;
};

// The step of a wheel notch or an arrow key: 1; Ctrl 10; Alt 100; Ctrl+Alt 0.1.
double BoardStep(Qt::KeyboardModifiers modifiers);
// A fader's track runs from `top` (max) to `bottom` (min).
double FaderValueAt(int y, int top, int bottom, double min, double max);
int FaderPixelOf(double value, int top, int bottom, double min, double max);

class TControlBoard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStripWidth = 72;
    // The group and the animation's elements are asked for at every use (none: an empty board); the
    // board never keeps them.
    TControlBoard(std::function<TControlGroup*()> group, std::function<TElementRegistry*()> registry,
                  QWidget* parent = nullptr);

    int Current() const { return current_; }
    void SetCurrent(int index);
    QRect StripRect(int index) const;
    QRect TrackRect(int index) const;
    // Moves control `index` by `steps` of `step`: a fader by its value, a switch on (up) or off (down).
    void StepControl(int index, double steps, double step);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Control `index` was moved by the user.
    void valueEdited(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TControlGroup* Group() const { return group_ && registry_ && registry_() ? group_() : nullptr; }
    TAniElm* ElementOf(TControl& control) const;
    int StripAt(const QPoint& p) const;
    void SetFader(TControl& control, double value);
    void DragTo(int y);
    void Edited(int index);

    std::function<TControlGroup*()> group_;
    std::function<TElementRegistry*()> registry_;
    int current_ = 0;
    int dragging_ = -1;
};

// The control panel window of an animation: its panels, the current panel's groups as tabs, the board
// of the current group, and the commands on it (new panel, edit the panel, new group, add a control,
// reset, poses, link to a joystick, record a take). A control moved while the animation plays holds its
// value against the actions, as a joystick does, until playback stops.
class TFrmeControlPanelWindow : public QWidget,
                                public IAnimationView,
                                public ILiveInput,
                                public IWindowFrame {
    Q_OBJECT
public:
    explicit TFrmeControlPanelWindow(TAnimation& animation, const TControlPanelServices& services = {},
                                     QWidget* parent = nullptr);
    ~TFrmeControlPanelWindow() override;
    void AnimationEvaluated(TAnimation&) override;
    void ApplyLiveInput(TAnimation& animation) override;
    void Notify(int code) override;

    TControlBoard* Board() const { return board_; }
    TControlPanelSet& Panels() { return *set_; }
    TControlGroup* CurrentGroup() const;
    QPushButton* RecordButton() const { return record_; }
    QPushButton* EditButton() const { return edit_; }
    QLabel* Status() const { return status_; }
    void Refresh();
    // Writes the panels back into the animation's package after a change.
    void Store();
    // A new panel laid out in the editor (kept only when the editor's OK is pressed).
    void NewPanel();
    // The current panel in the editor, on the current group.
    void EditPanel();

private:
    void NewGroup();
    void AddControl();
    void StorePose();
    void ApplyPose();
    void DeletePose();
    void Record(bool on);
    void TakeWritten(const TTakeResult& take);

    TObjectHandle animation_;
    TControlPanelServices services_;
    std::shared_ptr<TControlPanelSet> set_;
    std::unique_ptr<TTakeRecorder> recorder_;
    // Element path and the value the user gave it while the animation plays.
    std::map<std::string, double> held_;
    QComboBox *panels_ = nullptr, *poses_ = nullptr;
    QTabBar* groups_ = nullptr;
    TControlBoard* board_ = nullptr;
    QPushButton *edit_ = nullptr, *newGroup_ = nullptr, *addControl_ = nullptr, *reset_ = nullptr,
                *storePose_ = nullptr, *applyPose_ = nullptr, *deletePose_ = nullptr, *record_ = nullptr,
                *link_ = nullptr;
    QLabel* status_ = nullptr;
    bool refreshing_ = false;
};

// The window class of an animation's control panels (opened from the animation's Control Panels node).
void RegisterControlPanelWindow(TControlPanelServices services = {});

} // namespace qv
