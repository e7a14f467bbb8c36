// The monitor window's frame-buffer export mode: the export rectangle in the panel (drawing, grabbing its
// pixels, dragging its edges), the commands that turn the mode on and size it, and its status line.
#include "anim/cameras.h"
#include "app/config.h"
#include "app/key_text.h"
#include "app/language.h"
#include "app/message_keys.h"
#include "export/povray_options.h"
#include "foundation/path_utils.h"
#include "ldraw/ld_library.h"
#include "model/package.h"
#include "model/project_manager.h"
#include "render/gl_api.h"
#include "ui/common/resource_images.h"
#include "ui/common/studio_managers.h"
#include "ui/export/povray_export_run.h"
#include "ui/scene/monitor_window.h"

#include <QAction>
#include <QLabel>
#include <QMouseEvent>

#include <array>

namespace qv {

namespace {

QString Qs(const std::string& s) {
    return QString::fromStdString(s);
}

// "Caption: value", whether or not the caption brings its own colon.
std::string Captioned(int key, const std::string& value) {
    // Adds a colon only when the caption lacks one. For example, "Size:" and "Size" both give
    // "Size: 640x480". An empty caption gives ": 640x480".
    const std::string caption = KeyText(key);
    return caption + (!caption.empty() && caption.back() == ':' ? " " : ": ") + value;
}

std::string SizeText(const TExportSize& size) {
    // Width before height, for example "640x480".
    return std::to_string(size.w) + "x" + std::to_string(size.h);
}

} // namespace

std::string MonitorSlotTitle(const TMonitorCamera* slot) {
    // No slot gives the no-camera text. A normal slot shows its own display name.
    if (!slot) return KeyText(mkNoCamera);
    if (!slot->IsOutput()) return slot->DisplayName();
    const TCamera* out = slot->GetCamera();
    // An output slot shows the output caption and, in brackets, the output camera's name, or the
    // no-output-camera text when it has none.
    return KeyText(mkOutput) + " [" + (out ? out->GetName() : KeyText(mkNoOuputCam)) + "]";
}

std::string MonitorExportStatusText(const std::string& camera, const TExportSize& size,
                                    const TExportSize& max) {
    // Three captioned parts joined by "; ", for example "Current camera: Cam1; Current export
    // size: 320x240; Maximum export size: 640x480".
    return Captioned(mkCurrentCamera, camera) + "; " + Captioned(mkCurrentExportSize, SizeText(size)) + "; " +
           Captioned(mkMaximumExportSize, SizeText(max));
}

// ---- Panel ------------------------------------------------------------------------------------------------

QSize TMonitorPanel::PixelSize() const {
    const qreal ratio = devicePixelRatioF();
    // Logical size times the device pixel ratio, truncated. For example, 300x201 at 1.5 gives
    // 450x301.
    return {static_cast<int>(width() * ratio), static_cast<int>(height() * ratio)};
}

QPoint TMonitorPanel::DevicePoint(const QPointF& p) const {
    const qreal ratio = devicePixelRatioF();
    // Flips y so the origin is bottom-left, as in OpenGL. For example, height 200, ratio 2 and y
    // 50 give device y 300.
    return {static_cast<int>(p.x() * ratio), static_cast<int>((height() - p.y()) * ratio)};
}

void TMonitorPanel::SetExportMode(bool on) {
    const QSize pixels = PixelSize();
    // The frame is sized against the panel's device pixels and the state's aspect ratio.
    state_.exportFrame.SetActive(on, pixels.width(), pixels.height(), state_.aspect);
    // Any drag in progress ends. Leaving the mode also drops an edge cursor set while hovering.
    dragEdge_ = TExportEdge::None;
    if (!on) unsetCursor();
    update();
    emit ExportFrameChanged();
}

void TMonitorPanel::MaximiseExportFrame() {
    // Does nothing outside the export mode.
    if (!state_.exportFrame.Active()) return;
    const QSize pixels = PixelSize();
    state_.exportFrame.Maximise(pixels.width(), pixels.height(), state_.aspect);
    update();
    emit ExportFrameChanged();
}

TPixelRect TMonitorPanel::ExportRect() {
    const QSize pixels = PixelSize();
    // Re-fits the frame to the current pixel size and aspect first, because the panel may have
    // been resized since the frame was last set.
    state_.exportFrame.Fit(pixels.width(), pixels.height(), state_.aspect);
    return state_.exportFrame.Rect(pixels.width(), pixels.height());
}

QImage TMonitorPanel::GrabExportFrame() {
    // Returns an empty image outside the mode, before OpenGL is ready, or when the fitted
    // rectangle has no area.
    if (!state_.exportFrame.Active() || !GLReady()) return {};
    const TPixelRect r = ExportRect();
    if (r.w <= 0 || r.h <= 0) return {};
    // For example, a 300-pixel-high image with r.y 20 and r.h 100 is copied from image row 180.
    const QImage panel = RenderedImage();
    // The image's rows run from the top; the rectangle's from the bottom.
    return panel.copy(r.x, panel.height() - r.y - r.h, r.w, r.h);
}

void TMonitorPanel::DrawExportOutline(const TPixelRect& c, const TPixelRect& a) {
    // Viewport on `c`, with an orthographic projection of c.w by c.h, so one unit is one device
    // pixel inside `c`.
    glViewport(c.x, c.y, c.w, c.h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, c.w, 0, c.h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Depth test, lighting and bound buffers are switched off so the outline is drawn flat in one
    // colour over the rendered scene.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    GL().UnbindBuffers();
    // The area's corner relative to the viewport origin.
    const float x = static_cast<float>(a.x - c.x), y = static_cast<float>(a.y - c.y);
    // Without a configuration the outline is white.
    const TColourF colour = Config ? ColourFromRGB(Config->camMonActiveAreaFrameColor) : TColourF{1, 1, 1, 1};
    glColor4f(colour.r, colour.g, colour.b, colour.a);
    // The half-pixel offsets put the lines on the centres of the pixels just outside `a`, so the
    // outline does not cover the exported pixels.
    GL().DrawRect(0, x - 0.5f, y - 0.5f, x + static_cast<float>(a.w) + 0.5f,
                  y + static_cast<float>(a.h) + 0.5f);
}

bool TMonitorPanel::ExportMousePress(QMouseEvent* event) {
    // Only a left press in the export mode can start a drag.
    if (!state_.exportFrame.Active() || event->button() != Qt::LeftButton) return false;
    const QSize pixels = PixelSize();
    const QPoint p = DevicePoint(event->position());
    dragEdge_ = state_.exportFrame.EdgeAt(p.x(), p.y(), pixels.width(), pixels.height());
    // Claims the press only when it landed on an edge of the frame.
    return dragEdge_ != TExportEdge::None;
}

bool TMonitorPanel::ExportMouseMove(QMouseEvent* event) {
    if (!state_.exportFrame.Active()) return false;
    const QSize pixels = PixelSize();
    const QPoint p = DevicePoint(event->position());
    // While a left-button drag holds an edge, the frame follows the pointer, constrained by the
    // panel size and the aspect ratio.
    if (dragEdge_ != TExportEdge::None && (event->buttons() & Qt::LeftButton)) {
        state_.exportFrame.DragEdge(dragEdge_, p.x(), p.y(), pixels.width(), pixels.height(), state_.aspect);
        update();
        emit ExportFrameChanged();
        return true;
    }
    // Other buttons held without an edge drag leave the move unclaimed and the cursor unchanged.
    if (event->buttons() != Qt::NoButton) return false;
    // Hovering only changes the cursor: horizontal arrows on the side edges, vertical arrows on
    // the top and bottom edges, the normal cursor elsewhere.
    switch (state_.exportFrame.EdgeAt(p.x(), p.y(), pixels.width(), pixels.height())) {
    case TExportEdge::Left:
    case TExportEdge::Right:
        setCursor(Qt::SizeHorCursor);
        break;
    case TExportEdge::Bottom:
    case TExportEdge::Top:
        setCursor(Qt::SizeVerCursor);
        break;
    case TExportEdge::None:
        unsetCursor();
        break;
    }
    return false;
}

void TMonitorPanel::mouseReleaseEvent(QMouseEvent*) {
    // Any release ends an edge drag, whichever button was released.
    dragEdge_ = TExportEdge::None;
}

// ---- Window -----------------------------------------------------------------------------------------------

void TFrmeMonitorWindow::BuildExportCommands() {
    QAction* mode =
        NewCommand("actFrameBufferExport", Qs(KeyText(mkFrameBufferExport)), QKeySequence(), [this] {
            // Toggles against the frame's current state. UpdateExportCommands keeps the check mark
            // in step.
            if (panel_) panel_->SetExportMode(!state_->exportFrame.Active());
        });
    mode->setCheckable(true);
    mode->setIcon(CommandIcon("RC_24_MONEXPGL"));
    QAction* max = NewCommand("actMaxExportSize", Qs(KeyText(mkMaximumSize)), QKeySequence(), [this] {
        if (panel_) panel_->MaximiseExportFrame();
    });
    max->setIcon(CommandIcon("RC_24_MONEXPGLMAXRES"));
    max->setToolTip(Qs(KeyText(mkMaximumFrameBufferExportSizeHint)));
    // TextOfKeyOr falls back to the given English text.
    QAction* pov = NewCommand("actExpPOV", Qs(TextOfKeyOr("ExportToPovray", "Export to POV-Ray...")), QKeySequence(),
                              [this] { ExportToPovray(); });
    pov->setIcon(CommandIcon("RC_24_MONEXPPOV"));
}

TOutputPathNames ExportNamesOf(TAnimation& animation) {
    TOutputPathNames n;
    // The program folder is only set when a configuration exists.
    if (Config) n.appDir = Config->ProgramFolder();
    TQVXPackage* package = animation.OwningPackage();
    if (package) {
        n.pkDir = WithSeparator(package->PackageFolder());
        n.pkName = package->PackageName();
    }
    // The project's folder and name; a project never saved takes the package's, as qvx does for a package.
    const std::string project = ProjectManager ? ProjectManager->FileName() : std::string();
    // A project never saved takes the package's folder and name. Without a package, both are left
    // empty.
    n.prjDir = !project.empty() ? WithSeparator(FolderOfPath(project)) : n.pkDir;
    n.prjName = !project.empty() ? FileNameNoExt(project) : n.pkName;
    n.aniName = animation.GetName();
    return n;
}

void TFrmeMonitorWindow::ExportToPovray() {
    TAnimation* animation = animation_.As<TAnimation>();
    // Nothing to export without an animation or a configuration.
    if (!animation || !Config) return;
    TPovMonitorExport e;
    e.animation = animation;
    e.library = LDLibrary;
    e.config = Config;
    e.aspect = state_->aspect;
    // The camera on show: the selected slot's (the output slot shows the animation's output camera).
    if (TMonitorCamera* slot = state_->Selected()) {
        e.currentCamera = slot->GetCamera();
        e.currentIsOutput = slot->IsOutput();
    }
    // The options live in the window's stored state, which the project keeps.
    if (TMonitor* monitor = Monitor())
        for (int i = 0; i < monitor->WindowStateCount() && !e.windowState; ++i)
            if (auto* stored = dynamic_cast<TMonitorStoredState*>(monitor->WindowStateAt(i));
                stored && stored->live.lock() == state_)
                e.windowState = stored->Element();
    // Otherwise the options are kept for the session: created once and reused by later exports
    // from this window.
    if (!e.windowState) {
        if (!povOptions_) povOptions_ = std::make_unique<exporter::TPovrayOptions>();
        e.sessionOptions = povOptions_.get();
    }
    // The output-path macros and the script's header.
    TQVXPackage* package = animation->OwningPackage();
    const std::string project = ProjectManager ? ProjectManager->FileName() : std::string();
    e.names = ExportNamesOf(*animation);
    // The project name is only filled for a saved project. The path macros still carry the package
    // name as a fallback.
    e.info.projectName = !project.empty() ? e.names.prjName : std::string();
    e.info.projectFile = project;
    e.info.animationName = animation->GetName();
    if (package) {
        e.info.packageName = package->PackageName();
        e.info.packageFile = package->FileName();
        if (const TAuthorData* author = package->Author()) {
            e.info.authorName = author->name;
            e.info.authorEmail = author->email;
            e.info.authorWebsite = author->website;
        }
    }
    ExportMonitorToPovray(e, this);
}

void TFrmeMonitorWindow::UpdateExportCommands() {
    // The mode ends by itself when its last camera goes.
    if (state_->exportFrame.Active() && !state_->CanExportFrames() && panel_) panel_->SetExportMode(false);
    const bool on = state_->exportFrame.Active();
    QAction* mode = commands_.at("actFrameBufferExport");
    mode->setEnabled(state_->CanExportFrames());
    mode->setChecked(on);
    commands_.at("actMaxExportSize")->setEnabled(on);
    // Layout and camera-editing commands are disabled while the export frame is active.
    for (const char* name :
         {"actSingle", "actDualHor", "actDualVert", "actQuad", "actToggleLayout", "actAddCameras", "actEdit"})
        commands_.at(name)->setEnabled(!on);
    // The picture exports take the export rectangle's frames; the scene exports work outside the mode.
    // Each follows here as soon as its command exists.
    for (const auto& [name, inMode] : std::array<std::pair<const char*, bool>, 4>{
             {{"actExpGIF", true}, {"actExpBMP", true}, {"actExpLDR", false}, {"actExpPOV", false}}})
        if (QAction* a = Command(name)) a->setEnabled(inMode == on);
    // A disabled command says why.
    QAction* pov = commands_.at("actExpPOV");
    const bool hasAnimation = animation_.As<TAnimation>() != nullptr;
    // POV-Ray export also needs an animation, which overrides the setting made by the loop above.
    pov->setEnabled(!on && hasAnimation);
    // The tooltip names the first reason found: no animation before the active mode. With neither,
    // it shows the normal hint.
    pov->setToolTip(Qs(!hasAnimation ? TextOfKeyOr("PovNoAnimation", "This monitor belongs to no animation to export.")
                       : on ? TextOfKeyOr("PovLeaveFrameBufferMode",
                                          "Leave the frame buffer export mode to export to POV-Ray.")
                            : KeyText(mkPovrayExportHint)));
    pov->setStatusTip(pov->toolTip());
}

} // namespace qv
