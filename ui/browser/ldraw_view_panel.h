#pragma once
// A 3D view of one LDraw model: the model's part instances drawn through the part renderer, turned
// with a trackball (left drag), moved (right or middle drag), zoomed (wheel), fitted to the view, drawn
// in one of the render modes, and a part picked with a click. While the view is dragged the parts are
// drawn with their low-detail meshes; the still picture is always complete. A caption in the corner
// names the picked part, or the render mode with the part count (the frame rate while dragging). While
// the library reloads contents the view keeps its last picture, and rebuilds afterwards when contents
// were reloaded; reloaded materials recolour it at once.

#include "ldraw/ld_instances.h"
#include "render/part_renderer.h"
#include "render/render_mode.h"
#include "render/trackball.h"
#include "render/view_camera.h"
#include "ui/common/gl_panel.h"

#include <string>
#include <vector>

namespace qv {

class TLDrawViewPanel : public TQVXOpenGlPanel {
    Q_OBJECT
public:
    explicit TLDrawViewPanel(QWidget* parent = nullptr);
    ~TLDrawViewPanel() override;

    // The model shown (a content of the process's library); set before the panel is first shown.
    void SetModel(TLDContent* model);
    TLDContent* Model() const { return model_; }
    const std::vector<TLDInstance>& Instances() const { return list_; }

    void SetRenderMode(TRenderMode mode);
    TRenderMode RenderMode() const { return mode_; }
    // The default view, fitted.
    void ResetView();
    // Fits the model into the view as it is turned now.
    void ZoomToFit();
    // Scales the viewing distance (< 1: closer).
    void Zoom(double factor);
    // Moves the picture by pixels (x right, y down).
    void Pan(int dx, int dy);
    // Selects and highlights the part under a widget position (top-left origin); -1 when none.
    int PickAt(int x, int y);
    int Picked() const { return picked_; }
    const TTrackBall& TrackBall() const { return ball_; }
    // The camera of the next paint, in logical pixels.
    TViewCamera Camera() const;
    bool Frozen() const { return frozen_; }
    // True while a drag turns or moves the view (the low-detail meshes are drawn).
    bool Moving() const { return moving_; }
    // The caption drawn in the bottom-left corner.
    std::string CaptionText() const;

signals:
    void PartPicked(int index);

protected:
    bool WantsFont() const override { return true; } // the caption
    void CreateGLResources() override;
    void FreeGLResources() override;
    bool SetupView() override;
    void RenderScene() override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void BuildScene();
    void LibraryUpdate(bool updating, bool reloaded);
    void MaterialsChanged();
    void DrawCaption();
    double FitDistance() const;

    TLDContent* model_ = nullptr;
    TLDPartRenderer renderer_{GL()};
    std::vector<TLDInstance> list_;
    std::vector<TVec3> corners_;
    TVec3 lo_{}, hi_{};
    TVec3D centre_{};
    double radius_ = 1, distance_ = 1, panX_ = 0, panY_ = 0;
    TRGBA topColour_{0.5f, 0.5f, 0.5f, 1};
    TTrackBall ball_;
    TRenderMode mode_ = TRenderMode::Full;
    int picked_ = -1;
    bool frozen_ = false, rebuildPending_ = false, building_ = false, fitPending_ = true;
    bool viewTouched_ = false; // zoomed, moved or turned since the last fit
    bool moving_ = false;
    int listenerId_ = 0, materialsListenerId_ = 0;
    QPoint pressPos_, lastPos_;
    Qt::MouseButton dragButton_ = Qt::NoButton;
};

} // namespace qv
