#pragma once
// The minifig generator's preview: the figure being edited, seen from the front at a view angle that
// the user turns by dragging (one pixel, one degree) or that turns by itself.

#include "render/part_renderer.h"
#include "ui/common/gl_panel.h"

#include <QTimer>

#include <vector>

namespace qv {

class TMiniFig;

class TMiniFigRenderPanel : public TQVXOpenGlPanel {
    Q_OBJECT
public:
    explicit TMiniFigRenderPanel(TMiniFig& fig, QWidget* parent = nullptr);
    ~TMiniFigRenderPanel() override;
    int Angle() const { return angle_; }
    // Kept in 0..359.
    void SetAngle(int angle);
    bool Rotating() const { return timer_.isActive(); }
    void SetRotating(bool on);
    // Takes the figure's placements again (after it was assembled).
    void Rebuild();
    size_t InstanceCount() const { return list_.size(); }

protected:
    void CreateGLResources() override;
    void FreeGLResources() override;
    bool SetupView() override;
    void RenderScene() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void BuildScene();
    TMiniFig& fig_;
    TLDPartRenderer renderer_{GL()};
    std::vector<TLDInstance> list_;
    bool rebuildPending_ = true, dragging_ = false;
    int angle_ = 0, dragX_ = 0;
    QTimer timer_;
};

} // namespace qv
