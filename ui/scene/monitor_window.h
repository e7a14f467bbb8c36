#pragma once
// The monitor window: one, two or four views of an animation through its monitor's cameras, each kept
// to the animation's aspect ratio, with the characters posed from the current frame and lit by the
// animation's lights. It plays along with the animation (it is one of the animation's views), and the
// selected camera is flown with the keyboard and the mouse.

#include "anim/animation.h"
#include "anim/monitors.h"
#include "export/frame_settings.h"
#include "model/object_handle.h"
#include "render/part_renderer.h"
#include "ui/common/gl_panel.h"
#include "ui/rig/edit_window_frame.h"

#include <QWidget>

#include <map>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QTimer;

namespace qv {

namespace exporter {
struct TPovrayOptions;
}
class TAnimationScene;
class TKQXMLElement;
class TLDLibrary;
class TMonitor;

// The output-path names (":prjDir:", ":prjName:", ...) of an animation's exports from its monitors.
TOutputPathNames ExportNamesOf(TAnimation& animation);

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
    // The detail of the last paint: moving while the animation plays, full for a still picture (a
    // paint follows by itself shortly after playing stops).
    TLDDetail LastDetail() const { return lastDetail_; }
    // Triangles the last paint handed to GL (all cells).
    int64_t DrawnTriangles() const { return drawnTriangles_; }
    // Paints that showed a frame drawn ahead (see DrawAhead).
    int FramesShownAhead() const { return framesShownAhead_; }
    // The frame-buffer export's picture: the first cell's camera view of the current frame, width x
    // height pixels, in full detail and without the overlay (what the export rectangle shows). A null
    // image without a camera or a context.
    QImage RenderFrameImage(int width, int height);

    // The frame-buffer export mode: the single view shows the export rectangle, whose edges can be
    // dragged. The window's commands turn it on and off and give it the largest size.
    void SetExportMode(bool on);
    void MaximiseExportFrame();
    // The export rectangle in device pixels (origin bottom left), fitted to the panel and the ratio.
    TPixelRect ExportRect();
    // The panel's size in device pixels.
    QSize PixelSize() const;
    // One exported frame: the export rectangle's pixels as the panel draws them. A null image outside
    // the mode, for an empty rectangle or without a context.
    QImage GrabExportFrame();
    // The library the monitor draws with (none before one is loaded).
    TLDLibrary* Library() const { return library_; }

signals:
    void CameraChanged();
    void ExportFrameChanged();

protected:
    void CreateGLResources() override;
    void FreeGLResources() override;
    bool SetupView() override { return true; }
    void RenderScene() override;
    bool WantsFont() const override { return true; }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Every cell of the current frame into the bound framebuffer of w x h device pixels.
    void DrawCells(int w, int h);
    // While the animation plays, the next frame is drawn into the panel's framebuffer as soon as the
    // window has been composed, and the paint that follows shows it as it stands: the rasterizer
    // finishes it while the studio evaluates, instead of the window waiting for each frame between its
    // paints (and nothing is copied: the framebuffer is kept between paints). The picture shown is one
    // paint behind the evaluated frame; a still picture is drawn at once, in full detail.
    void DrawAhead();
    // A widget position in device pixels with the origin at the bottom left.
    QPoint DevicePoint(const QPointF& position) const;
    // In the export mode a press on an edge starts a drag and moves resize it; true when taken.
    bool ExportMousePress(QMouseEvent* event);
    bool ExportMouseMove(QMouseEvent* event);
    // The export rectangle's outline, just outside it so that grabbed frames do not show it.
    void DrawExportOutline(const TPixelRect& cell, const TPixelRect& area);
    void DrawOverlay(int cell, const TPixelRect& rect, const TPixelRect& area, TMonitorCamera* slot);
    // The camera's orientation as three unit axes in the cell's bottom left corner.
    void DrawAxisIndicator(const TPixelRect& cell, TCamera& camera);

    TMonitorWindowState& state_;
    TObjectHandle animation_;
    std::unique_ptr<TAnimationScene> scene_;
    TLDLibrary* library_ = nullptr;
    QPoint last_;
    QTimer* stillTimer_ = nullptr; // repaints in full detail once playing stopped
    TLDDetail lastDetail_ = TLDDetail::Full;
    int64_t drawnTriangles_ = 0;
    QSize aheadSize_;          // the device pixels of the frame drawn ahead
    bool aheadReady_ = false;  // the framebuffer holds a frame drawn ahead, not shown yet
    bool aheadWanted_ = false; // the next frame is drawn ahead after the window's swap
    int framesShownAhead_ = 0;
    TExportEdge dragEdge_ = TExportEdge::None;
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
    // "actNext", "actKbNone", "actKbPos", "actKbLookAt", "actKbAngles", "actShowLookAt", "actScreenshot",
    // "actAspect", "actAddCameras", "actDeleteCamera", "actEdit", "actFrameBufferExport",
    // "actMaxExportSize", "actExpPOV").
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
    // The frame-buffer export mode and its largest size.
    void BuildExportCommands();
    // What the export mode allows: no layout changes, adding or editing while it is on.
    void UpdateExportCommands();
    // "Export to POV-Ray...": the monitor's POV-Ray export with its dialog.
    void ExportToPovray();
    // "actExpLDR", "actExpGIF", "actExpBMP", "actExpVideo": the file exports with their dialogs.
    void BuildFileExportCommands();
    void UpdateFileExportCommands();
    void ExportLDraw();
    void ExportPictures(int kind); // 0 GIF, 1 BMP series, 2 video
    // The monitor's export settings: the configuration's, then the stored window state's own.
    TKQXMLElement* StoredWindowElement() const;
    void LoadFileExportSettings();
    void StoreFileExportSettings();
    bool HandleKey(QKeyEvent* event) override;
    void TreeSelected(TQVXObject*) override {}
    void Changed();
    void SaveScreenshot();

    TObjectHandle monitor_, animation_;
    std::shared_ptr<TMonitorWindowState> state_;
    TMonitorPanel* panel_ = nullptr;
    QLabel* status_ = nullptr;
    // A message for the user (where a screenshot went) shown in the status line for kNoticeMs.
    static constexpr int kNoticeMs = 10000;
    QString notice_;
    int noticeSerial_ = 0;
    std::map<std::string, QAction*> commands_;
    // The POV-Ray options while the window has no stored state to keep them in.
    std::unique_ptr<exporter::TPovrayOptions> povOptions_;
    struct TFileExportSettings {
        bool loaded = false;
        exporter::TLdrExportSettings ldr;
        exporter::TGifExportSettings gif;
        exporter::TBmpExportSettings bmp;
        std::string videoFile; // kept for the window's session
    };
    std::unique_ptr<TFileExportSettings> exportSettings_;
};

// A monitor window's status line: the paint time and frame rate, then the selected camera's values.
std::string MonitorStatusText(int paintMs, int fps, const TCamera* camera);
// The status line in the frame-buffer export mode: the camera shown, the export size and the largest.
std::string MonitorExportStatusText(const std::string& camera, const TExportSize& size,
                                    const TExportSize& max);
// A view's title: the camera's name, the output slot with the camera it shows, or no camera.
std::string MonitorSlotTitle(const TMonitorCamera* slot);

} // namespace qv
