#pragma once
// The monitor window: one, two or four views of an animation through its monitor's cameras, each kept
// to the animation's aspect ratio, with the characters posed from the current frame and lit by the
// animation's lights. It plays along with the animation (it is one of the animation's views), and the
// selected camera is flown with the keyboard and the mouse.

#include "anim/animation.h"
#include "anim/monitors.h"
#include "model/object_handle.h"
#include "ui/edit_window_frame.h"
#include "ui/gl_panel.h"

#include <QWidget>

#include <map>
#include <memory>
#include <string>

class QAction;
class QLabel;

namespace qv {

class TAnimationScene;
class TMonitor;

// The window class of monitors.
void RegisterMonitorWindow();

class TMonitorPanel : public TQVXOpenGlPanel {
    Q_OBJECT
public:
    TMonitorPanel(TMonitorWindowState& state, TAnimation& animation, QWidget* parent = nullptr);
    ~TMonitorPanel() override;
    // The cell under a widget position (origin top left), -1 for none.
    int CellAt(int x, int y) const;
    // The active area of cell i in device pixels (origin bottom left).
    TPixelRect AreaOfCell(int cell) const;

signals:
    void CameraChanged();

protected:
    void CreateGLResources() override;
    void FreeGLResources() override;
    bool SetupView() override { return true; }
    void RenderScene() override;
    bool WantsFont() const override { return true; }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void DrawOverlay(int cell, const TPixelRect& rect, const TPixelRect& area, TMonitorCamera* slot);

    TMonitorWindowState& state_;
    TObjectHandle animation_;
    std::unique_ptr<TAnimationScene> scene_;
    QPoint last_;
};

class TFrmeMonitorWindow : public TEditWindowFrame, public IAnimationView {
    Q_OBJECT
public:
    explicit TFrmeMonitorWindow(TMonitor& monitor, QWidget* parent = nullptr);
    ~TFrmeMonitorWindow() override;

    TMonitorPanel* Panel() const { return panel_; }
    TMonitorWindowState& State() { return *state_; }
    TMonitor* Monitor() const { return monitor_.As<TMonitor>(); }
    // A command by its object name ("actSingle", "actDualHor", "actDualVert", "actQuad", "actPrev",
    // "actNext", "actKbNone", "actKbPos", "actKbLookAt", "actKbAngles", "actScreenshot", "actAspect",
    // "actAddCameras", "actDeleteCamera", "actEdit").
    QAction* Command(const std::string& name) const;
    QString StatusText() const;

    // IWindowFrame
    void RefreshContent() override;
    void Notify(int code) override;
    // IAnimationView
    void AnimationEvaluated(TAnimation& animation) override;
    void StateAttached(TQVXWindowState& state) override;

private:
    void BuildCommands();
    // The aspect ratio, add, delete and edit commands with their dialogs.
    void BuildDialogCommands();
    QAction* NewCommand(const char* name, const QString& text, const QKeySequence& key,
                        const std::function<void()>& run);
    bool HandleKey(QKeyEvent* event) override;
    void TreeSelected(TQVXObject*) override {}
    void Changed();
    void SaveScreenshot();

    TObjectHandle monitor_, animation_;
    std::shared_ptr<TMonitorWindowState> state_;
    TMonitorPanel* panel_ = nullptr;
    QLabel* status_ = nullptr;
    std::map<std::string, QAction*> commands_;
};

// A monitor window's status line: the paint time and frame rate, then the selected camera's values.
std::string MonitorStatusText(int paintMs, int fps, const TCamera* camera);

} // namespace qv
