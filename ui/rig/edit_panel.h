#pragma once
// The edit panel: the content of an editing window seen through one to four viewports, each showing
// one of six views (front ... perspective) with its own zoom, look-at point, mouse mode and rotation.
// The window's state (TEditWindowState) supplies the content and keeps the arrangement; the panel is the
// view the state knows (IEditView).
//
// Mouse: the left button acts by the current view's mouse mode. Alt swaps modes (auto and rotate act as
// move, move acts as rotate); because many Linux window managers take Alt+drag to move windows, the
// middle button does the same as Alt with the left button. Wheel: zoom (backwards zooms in; Ctrl x10,
// Alt x100, Ctrl+Alt x0.1). Keys: see MapEditKey.

#include "render/edit_views.h"
#include "rig/edit_view.h"
#include "ui/common/gl_panel.h"

namespace qv {

class TEditWindowState;

class TEditPanel : public TQVXOpenGlPanel, public IEditView {
    Q_OBJECT
public:
    explicit TEditPanel(QWidget* parent = nullptr);
    ~TEditPanel() override;

    // The window state whose content and views are shown; none: the panel's own views, no content.
    void SetProvider(TEditWindowState* provider);
    TEditWindowState* Provider() const { return provider_; }
    TEditViews& Views();
    const TEditViews& Views() const;
    TRenderMode RenderMode() const;

    void SetLayout(TViewLayout layout) { Views().SetLayout(layout); }
    void SetKind(TViewKind kind) { Views().SetKind(kind); }
    void SetMouseMode(TMouseMode mode) { Views().SetMouseMode(mode); }
    void SetSyncZoom(bool on) { Views().SetSyncZoom(on); }
    void SetShowGrid(bool on) { Views().SetShowGrid(on); }
    void ShowView(int index) { Views().ShowView(index); }
    void SetRenderMode(TRenderMode mode);
    void ResetView(bool all);
    // Picks through the current viewport at a position in the views' pixels (origin bottom left);
    // redraws when something was picked.
    bool Pick(double x, double y);
    // A widget position (top left origin, logical pixels) in the views' pixels.
    QPointF ToViewPixels(const QPointF& pos) const;

    // IEditView
    void StateGone(TEditWindowState& state) override;
    void RequestRedraw() override { update(); }

signals:
    // The layout, current viewport, a view's kind or mouse mode, sync zoom, grid or render mode changed.
    void Changed();

protected:
    void CreateGLResources() override;
    void FreeGLResources() override;
    bool SetupView() override;
    void RenderScene() override;
    bool WantsFont() const override { return true; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Hook(TEditViews& views);
    void RefreshContent();
    void RenderViewPort(int index);
    void DrawGrid(int index);
    void DrawOverlay(int index);
    void DrawAxes2D(const TView& view);
    void DrawAxes3D(const TViewPort& port, const TView& view);
    bool KeyAction(const TEditKeyAction& action);

    TEditViews own_;
    TEditWindowState* provider_ = nullptr;
    Qt::MouseButton dragButton_ = Qt::NoButton;
    int wheelRest_ = 0; // eighths of a degree not yet used for a zoom step
};

} // namespace qv
