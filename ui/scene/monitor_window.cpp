/*
 * Shows a monitor's cameras in an OpenGL panel split into layout cells, with a toolbar of commands
 * and a status line below. The window finds the animation above the monitor, builds a shared
 * TMonitorWindowState and hands it to the panel by reference; a stored state later links to it
 * through its live pointer. Every command runs through NewCommand, so each one ends in Changed,
 * which repaints and refreshes the status and the commands' enabled states. While the animation
 * runs, the panel draws the next picture right after each swap and shows it at the next paint. In
 * the export mode only the export rectangle is drawn.
 */
#include "ui/scene/monitor_window.h"

#include "anim/monitor_zoom.h"
#include "anim/scene_render.h"
#include "app/config.h"
#include "app/language.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "export/povray_options.h"
#include "foundation/numconv.h"
#include "foundation/xml_document.h"
#include "ldraw/ld_library.h"
#include "render/gl_api.h"
#include "ui/common/gl_font.h"
#include "ui/common/resource_images.h"
#include "ui/common/studio_managers.h"
#include "ui/scene/monitor_dialogs.h"
#include "ui/workspace/screenshot_command.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace qv {

namespace {

// The name under which the frame factory is registered.
constexpr const char* kFrameClass = "TFrmeMonitorWindow";

// A configured colour is stored as red + 256 * green + 65536 * blue; the fallback (no configuration)
// is written 0xRRGGBB.
TColorRGBA ConfigColour(uint32_t TConfig::*field, uint32_t fallback) {
    // Without a configuration the fallback is used as written: 0x0000FF is full blue. A configured
    // 255, in the red + 256 * green + 65536 * blue form, is full red.
    if (!Config) return ColorFromRGB(fallback);
    const TColourF c = ColourFromRGB(Config->*field);
    return {c.r, c.g, c.b, c.a};
}

void SetColour(const TColorRGBA& c) {
    glColor4f(c.red, c.green, c.blue, c.alpha);
}

QString Qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Joins the parts with ", ", each formatted with FloatToStrF(…, 4); three parts give "a, b, c",
// and no parts give an empty string.
std::string Values(const TMultiDoubleValueObjData& r) {
    std::string s;
    for (int i = 0; i < r.PartCount(); ++i)
        s += (i ? ", " : "") + FloatToStrF(r.Part(i)->Value(), 4);
    return s;
}

} // namespace

void RegisterMonitorWindow() {
    // Objects that are not monitors get no frame (nullptr).
    RegisterWindowFrameClass(kFrameClass, [](TQVXObject& object, TWindow&) -> QWidget* {
        auto* monitor = dynamic_cast<TMonitor*>(&object);
        return monitor ? new TFrmeMonitorWindow(*monitor) : nullptr;
    });
}

// Starts with the paint time and the frame rate, then adds "; name: values" groups for the
// camera's kind. The first matching cast wins. A null camera, or a kind not listed here, leaves
// only the timing part.
std::string MonitorStatusText(int paintMs, int fps, const TCamera* camera) {
    std::string s = FormatMsg(KeyText(mkRenderTime), {std::to_string(paintMs), std::to_string(fps)});
    const auto group = [&s](int key, const std::string& values) { s += "; " + KeyText(key) + ": " + values; };
    if (const auto* fp = dynamic_cast<const TFirstPersonCamera*>(camera)) {
        group(mkPosition, Values(fp->Position()));
        group(mkAngles, Values(fp->Angles()));
        group(mkDistance, FloatToStrF(fp->Distance().Value(), 4));
    } else if (const auto* tp = dynamic_cast<const TThirdPersonCamera*>(camera)) {
        group(mkLookAt, Values(tp->LookAt()));
        group(mkAngles, Values(tp->Angles()));
        group(mkDistance, FloatToStrF(tp->Distance().Value(), 4));
    } else if (const auto* adv = dynamic_cast<const TAdvancedCamera*>(camera)) {
        group(mkLookAt, Values(adv->LookAt()));
        group(mkPosition, Values(adv->Position()));
        group(mkRoll, FloatToStrF(adv->Roll().Value(), 4));
    }
    return s;
}

// ---- Panel ------------------------------------------------------------------------------------------------

TMonitorPanel::TMonitorPanel(TMonitorWindowState& state, TAnimation& animation, QWidget* parent)
    : TQVXOpenGlPanel(parent), state_(state), animation_(animation.Handle()) {
    // The panel takes the focus, so its key events reach the window through WatchKeys.
    setFocusPolicy(Qt::StrongFocus);
    // The export rectangle's edges change the cursor under a mouse without buttons.
    setMouseTracking(true);
    // Once the animation has stopped running, the last moving picture is drawn again in full detail.
    // While it still runs the next frame paints anyway: an extra paint then would only slow down a
    // scene whose frames already take longer than the timer.
    stillTimer_ = new QTimer(this);
    // Single shot: DrawCells restarts it after every picture drawn in moving detail, so it fires
    // 150 ms after the last of them.
    stillTimer_->setSingleShot(true);
    stillTimer_->setInterval(150);
    // If the animation is still running on timeout, the timer only restarts; a full-detail paint
    // comes once it has stopped.
    connect(stillTimer_, &QTimer::timeout, this, [this] {
        auto* animation = animation_.As<TAnimation>();
        if (animation && animation->IsRunning())
            stillTimer_->start();
        else
            update();
    });
    // After each swap the panel may draw the next picture ahead (see DrawAhead).
    connect(this, &QOpenGLWidget::frameSwapped, this, &TMonitorPanel::DrawAhead);
    // Frames drawn ahead wait in the framebuffer for the next paint: it must not be discarded after
    // each composition.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
}

// Frees the GL resources while the panel still exists.
TMonitorPanel::~TMonitorPanel() {
    DoneGL();
}

void TMonitorPanel::CreateGLResources() {
    auto* animation = animation_.As<TAnimation>();
    // No scene is built without a live animation or without a loaded LDraw library. DrawCells then
    // draws only the overlays.
    if (animation && LDLibrary) scene_ = std::make_unique<TAnimationScene>(*animation, *LDLibrary);
    library_ = LDLibrary;
}

void TMonitorPanel::FreeGLResources() {
    // A picture drawn ahead belongs to the old GL resources, so it must not be shown after they
    // are freed.
    aheadReady_ = aheadWanted_ = false;
    if (scene_) scene_->FreeGPUData();
    scene_.reset();
}

// Cells are in device pixels, so the sizes are scaled by the device pixel ratio. A cell index
// outside the layout gives an empty rectangle.
TPixelRect TMonitorPanel::AreaOfCell(int cell) const {
    const qreal ratio = devicePixelRatioF();
    const std::vector<TPixelRect> cells =
        MonitorCells(state_.Layout(), static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
    return cell >= 0 && cell < static_cast<int>(cells.size())
               ? ActiveArea(cells[static_cast<size_t>(cell)], state_.aspect)
               : TPixelRect{};
}

int TMonitorPanel::CellAt(int x, int y) const {
    const qreal ratio = devicePixelRatioF();
    // Qt counts y downwards and the GL cells upwards, so y is flipped. With height 400 and ratio
    // 2, y = 100 gives py = (400 - 100) * 2 = 600.
    const int px = static_cast<int>(x * ratio), py = static_cast<int>((height() - y) * ratio);
    const std::vector<TPixelRect> cells =
        MonitorCells(state_.Layout(), static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
    for (size_t i = 0; i < cells.size(); ++i) {
        const TPixelRect& c = cells[i];
        if (px >= c.x && px < c.x + c.w && py >= c.y && py < c.y + c.h) return static_cast<int>(i);
    }
    // -1 when the point lies in no cell.
    return -1;
}

void TMonitorPanel::RenderScene() {
    const qreal ratio = devicePixelRatioF();
    const int w = static_cast<int>(width() * ratio), h = static_cast<int>(height() * ratio);
    auto* animation = animation_.As<TAnimation>();
    // Exported frames are grabbed from the panel: they show the evaluated frame itself.
    const bool playing = animation && animation->IsRunning() && !state_.exportFrame.Active();
    // The frame drawn ahead after the last swap is in the framebuffer already (the rasterizer may still
    // be finishing it).
    const bool drawnAhead = playing && aheadReady_ && aheadSize_ == QSize(w, h);
    // Cleared on every paint, so a picture drawn ahead is shown at most once.
    aheadReady_ = false;
    if (drawnAhead) {
        ++framesShownAhead_;
    } else {
        DrawCells(w, h);
        glFlush();
    }
    // Asks DrawAhead, after this paint's swap, for the next picture, but only while playing
    // outside the export mode.
    aheadWanted_ = playing;
}

void TMonitorPanel::DrawAhead() {
    // One picture ahead per paint: the request is used up here even when the checks below refuse
    // it.
    if (!aheadWanted_) return;
    aheadWanted_ = false;
    auto* animation = animation_.As<TAnimation>();
    // The animation may have stopped, the export mode begun, or the panel been hidden since the
    // paint asked for this picture.
    if (!animation || !animation->IsRunning() || state_.exportFrame.Active() || !GLReady() || !isVisible())
        return;
    const qreal ratio = devicePixelRatioF();
    const int w = static_cast<int>(width() * ratio), h = static_cast<int>(height() * ratio);
    // The window has been composed: the panel's framebuffer is free until the next paint (it keeps its
    // contents between paints, see the constructor).
    makeCurrent();
    DrawCells(w, h);
    // Handed on without waiting: the next paint shows it.
    glFlush();
    // The size lets RenderScene reject this picture after a resize.
    aheadSize_ = QSize(w, h);
    aheadReady_ = true;
    doneCurrent();
}

void TMonitorPanel::DrawCells(int w, int h) {
    // Black when no configuration is loaded.
    const TColorRGBA bg = ConfigColour(&TConfig::camMonBackgroundColor, 0);
    glViewport(0, 0, w, h);
    glClearColor(bg.red, bg.green, bg.blue, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const std::vector<TPixelRect> cells = MonitorCells(state_.Layout(), w, h);
    auto* animation = animation_.As<TAnimation>();
    // Moving detail while the animation runs; the still timer later brings the full-detail
    // picture.
    lastDetail_ = animation && animation->IsRunning() ? TLDDetail::Moving : TLDDetail::Full;
    drawnTriangles_ = 0;
    // The export mode shows the single view through the export rectangle, without the other overlays.
    const bool exporting = state_.exportFrame.Active();
    // The export rectangle is fitted to the current size before any cell asks for it.
    if (exporting) state_.exportFrame.Fit(w, h, state_.aspect);
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto cell = static_cast<int>(i);
        const TPixelRect area =
            exporting ? state_.exportFrame.Rect(w, h) : ActiveArea(cells[i], state_.aspect);
        TMonitorCamera* slot = state_.SlotInCell(cell);
        TCamera* camera = slot ? slot->GetCamera() : nullptr;
        // Without a camera or a scene the cell keeps the background, but its overlay is still
        // drawn.
        if (camera && scene_) {
            glEnable(GL_DEPTH_TEST);
            const TMonitorWindowState::TSettings* settings = state_.SettingsInCell(cell);
            scene_->Draw(GL(), *camera, area,
                         {.detail = lastDetail_, .showLookAt = settings && settings->lookAtVisible});
            // Summed over all cells for the status and statistics.
            drawnTriangles_ += scene_->DrawnTriangles();
        }
        if (exporting) {
            DrawExportOutline(cells[i], area);
            // In the export mode the overlay, the caption and the axis indicator are left out.
            continue;
        }
        DrawOverlay(cell, cells[i], area, slot);
        if (camera) DrawAxisIndicator(cells[i], *camera);
    }
    if (lastDetail_ == TLDDetail::Moving) stillTimer_->start();
}

void TMonitorPanel::DrawAxisIndicator(const TPixelRect& c, TCamera& camera) {
    // A 50×50 pixel view, 10 pixels in from the cell's lower left corner (GL counts from the
    // bottom).
    glViewport(c.x + 10, c.y + 10, 50, 50);
    glMatrixMode(GL_PROJECTION);
    const TMatrix4 projection = PerspectiveMatrix(45, 1, 1, 5);
    glLoadMatrixd(projection.m.data());
    glMatrixMode(GL_MODELVIEW);
    // The view's rotation only (row vectors: the last row holds the translation), then two units away.
    TMatrix4 m = camera.GetViewMatrix(true);
    m(3, 0) = 0, m(3, 1) = 0, m(3, 2) = -2;
    glLoadMatrixd(m.m.data());
    // Depth test and lighting are off, so the axes show in their plain colours over the scene.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    GL().UnbindBuffers();
    glBegin(GL_LINES);
    const std::array<uint32_t TConfig::*, 3> colours = {&TConfig::xAxisColor, &TConfig::yAxisColor,
                                                        &TConfig::zAxisColor};
    // The fallbacks are written 0xRRGGBB: red, green and blue for x, y and z.
    const std::array<uint32_t, 3> fallback = {0xFF0000, 0x00FF00, 0x0000FF};
    for (size_t axis = 0; axis < 3; ++axis) {
        SetColour(ConfigColour(colours[axis], fallback[axis]));
        // A unit line from the origin along the current axis.
        const float end[3] = {axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f};
        glVertex3f(0, 0, 0);
        glVertex3fv(end);
    }
    glEnd();
}

QImage TMonitorPanel::RenderFrameImage(int width, int height) {
    TMonitorCamera* slot = state_.SlotInCell(0);
    TCamera* camera = slot ? slot->GetCamera() : nullptr;
    // Draws the first cell's camera only. With no camera, no GL, or a width or height of zero or
    // less, a null image is returned.
    if (!camera || !GLReady() || width <= 0 || height <= 0) return {};
    makeCurrent();
    // The scene may not exist yet if the panel has never been painted.
    if (!scene_) CreateGLResources();
    QImage image;
    {
        // Scoped, so the framebuffer object is destroyed while the context is still current,
        // before doneCurrent.
        QOpenGLFramebufferObject fbo(width, height, QOpenGLFramebufferObject::CombinedDepthStencil);
        // If the bind fails, the image stays null.
        if (scene_ && fbo.bind()) {
            const TColorRGBA bg = ConfigColour(&TConfig::camMonBackgroundColor, 0);
            glClearColor(bg.red, bg.green, bg.blue, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glEnable(GL_DEPTH_TEST);
            const TMonitorWindowState::TSettings* settings = state_.SettingsInCell(0);
            scene_->Draw(GL(), *camera, {0, 0, width, height},
                         {.detail = TLDDetail::Full, .showLookAt = settings && settings->lookAtVisible});
            // Waits for the drawing to finish before the pixels are read back.
            glFinish();
            fbo.release();
            image = fbo.toImage().convertToFormat(QImage::Format_RGB888);
        }
    }
    doneCurrent();
    return image;
}

void TMonitorPanel::DrawOverlay(int cell, const TPixelRect& c, const TPixelRect& a, TMonitorCamera* slot) {
    glViewport(c.x, c.y, c.w, c.h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Pixel coordinates within the cell, with the origin at its lower left corner.
    glOrtho(0, c.w, 0, c.h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    GL().UnbindBuffers();
    // The active area's offset inside the cell. The 0.5 steps below put the frame lines on pixel
    // centres.
    const float ax = static_cast<float>(a.x - c.x), ay = static_cast<float>(a.y - c.y);
    SetColour(ConfigColour(&TConfig::camMonActiveAreaFrameColor, 0xFFFFFF));
    GL().DrawRect(0, ax + 0.5f, ay + 0.5f, ax + static_cast<float>(a.w) - 0.5f,
                  ay + static_cast<float>(a.h) - 0.5f);
    const std::string title = MonitorSlotTitle(slot);
    // An empty cell shows a cross through its active area.
    if (!slot) {
        glBegin(GL_LINES);
        glVertex2f(ax, ay);
        glVertex2f(ax + static_cast<float>(a.w), ay + static_cast<float>(a.h));
        glVertex2f(ax, ay + static_cast<float>(a.h));
        glVertex2f(ax + static_cast<float>(a.w), ay);
        glEnd();
    }
    // Right-aligned 16 pixels from the cell's right edge, 10 pixels below its top.
    DrawCaption(GL(), title, static_cast<float>(c.w) - CaptionWidth(title) - 16, static_cast<float>(c.h) - 10,
                ConfigColour(&TConfig::genTextColor, 0xFFFFFF));
    // SelectedIndex counts slots and FirstShown is the first slot on screen, so the difference is
    // a cell: slot 5 with slot 4 first is cell 1.
    if (slot && cell == state_.SelectedIndex() - state_.FirstShown()) {
        SetColour(ConfigColour(&TConfig::camMonActiveRectColor, 0xFFFF00));
        GL().DrawRect(0, 5.5f, 5.5f, static_cast<float>(c.w) - 5.5f, static_cast<float>(c.h) - 5.5f);
    }
}

void TMonitorPanel::mousePressEvent(QMouseEvent* event) {
    // Stored before the export check, so an export drag also starts from here.
    last_ = event->position().toPoint();
    if (ExportMousePress(event)) return;
    const int cell = CellAt(last_.x(), last_.y());
    // Cell plus FirstShown is the slot index. Clicking the slot already selected changes nothing
    // and emits nothing.
    if (cell >= 0 && state_.SlotInCell(cell) && cell + state_.FirstShown() != state_.SelectedIndex()) {
        state_.Select(cell + state_.FirstShown());
        emit CameraChanged();
    }
}

void TMonitorPanel::mouseMoveEvent(QMouseEvent* event) {
    // Only a left-button drag outside the export handling moves the camera; last_ moves along with
    // each such step.
    if (ExportMouseMove(event) || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint p = event->position().toPoint();
    if (state_.MouseDrag(p.x() - last_.x(), p.y() - last_.y())) emit CameraChanged();
    last_ = p;
}

// The wheel zooms the cell under the mouse, current or not: forwards takes its camera further away.
void TMonitorPanel::wheelEvent(QWheelEvent* event) {
    const QPoint at = event->position().toPoint();
    // Qt reports 120 per wheel notch: a delta of 240 is 2 notches, and a delta of -120 is one
    // notch backwards.
    const double notches = event->angleDelta().y() / 120.0;
    if (WheelZoom(state_, CellAt(at.x(), at.y()), notches)) emit CameraChanged();
    // Accepted, so the wheel does not scroll a parent as well.
    event->accept();
}

// ---- Window -----------------------------------------------------------------------------------------------

TFrmeMonitorWindow::TFrmeMonitorWindow(TMonitor& monitor, QWidget* parent)
    : TEditWindowFrame(parent), monitor_(monitor.Handle()) {
    TAnimation* animation = nullptr;
    // Walks up the parents to the first animation; the monitor may sit several levels below it.
    for (TQVXObject* o = monitor.Parent(); o && !animation; o = o->Parent())
        animation = dynamic_cast<TAnimation*>(o);
    animation_ = animation ? animation->Handle() : TObjectHandle();
    // Without an animation the aspect ratio starts at 1.78.
    state_ = std::make_shared<TMonitorWindowState>(monitor, animation ? animation->DefAspectRatio() : 1.78);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setObjectName("monitorToolBar");
    layout->addWidget(bar);
    // Without an animation there is no panel: panel_ stays null, and every use of it below checks
    // for that.
    if (animation) {
        panel_ = new TMonitorPanel(*state_, *animation, this);
        panel_->setObjectName("monitorPanel");
        layout->addWidget(panel_, 1);
        connect(panel_, &TMonitorPanel::CameraChanged, this, [this] { Changed(); });
        // While the animation plays the status follows each evaluated frame together with the picture (one
        // composition of the window for both): a text changed after each paint would have the window
        // composed a second time, which on a software rasterizer waits behind the frame drawn ahead.
        connect(panel_, &TQVXOpenGlPanel::Painted, this, [this] {
            auto* animation = animation_.As<TAnimation>();
            if (!animation || !animation->IsRunning()) status_->setText(StatusText());
        });
        connect(panel_, &TMonitorPanel::ExportFrameChanged, this, [this] { status_->setText(StatusText()); });
        WatchKeys(panel_);
        animation->AddView(*this);
    }
    status_ = new QLabel(this);
    status_->setObjectName("monitorStatus");
    status_->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(status_);
    // Commands first: commands_.at throws std::out_of_range for any name the loop below asks for
    // that was not built.
    BuildCommands();
    for (const char* name :
         {"actSingle", "actDualHor", "actDualVert", "actQuad", "actPrev", "actNext", "actAddCameras",
          "actDeleteCamera", "actEdit", "actShowLookAt", "actAspect", "actScreenshot", "actFrameBufferExport",
          "actMaxExportSize", "actExpPOV", "actExpLDR", "actExpGIF", "actExpBMP", "actExpVideo"})
        bar->addAction(commands_.at(name));
}

TFrmeMonitorWindow::~TFrmeMonitorWindow() {
    // Only if the animation still exists; the handle gives null once it is gone.
    if (auto* animation = animation_.As<TAnimation>()) animation->RemoveView(*this);
}

QAction* TFrmeMonitorWindow::NewCommand(const char* name, const QString& text, const QKeySequence& key,
                                        const std::function<void()>& run) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    // The keys reach the commands through HandleKey (the panel has the focus); they show in the tips.
    if (!key.isEmpty()) a->setToolTip(text + " (" + key.toString() + ")");
    // Every command ends in Changed, so the panel, the status and the commands' enabled states
    // follow each action.
    connect(a, &QAction::triggered, this, [this, run] {
        run();
        Changed();
    });
    addAction(a);
    // A second command with the same name would replace the first in the map.
    commands_[name] = a;
    return a;
}

void TFrmeMonitorWindow::BuildCommands() {
    // Layout commands are captioned with their digit and bound to the same key.
    const auto layoutCommand = [this](const char* name, const char* text, const char* key, uint8_t l) {
        NewCommand(name, text, QKeySequence(key), [this, l] { state_->SetLayout(l); });
    };
    layoutCommand("actSingle", "1", "1", mlSingle);
    layoutCommand("actDualHor", "2", "2", mlDualHor);
    layoutCommand("actDualVert", "3", "3", mlDualVert);
    layoutCommand("actQuad", "4", "4", mlQuad);
    NewCommand("actToggleLayout", "Toggle", QKeySequence(Qt::Key_Space), [this] { state_->ToggleLayout(); });
    NewCommand("actPrev", "<", QKeySequence(","), [this] { state_->SelectPrevious(); });
    NewCommand("actNext", ">", QKeySequence("."), [this] { state_->SelectNext(); });
    const auto kbCommand = [this](const char* name, int caption, const char* key, uint8_t mode) {
        NewCommand(name, Qs(KeyText(caption)), QKeySequence(key), [this, mode] {
            TMonitorWindowState::TSettings* s = state_->SelectedSettings();
            TMonitorCamera* slot = state_->Selected();
            // An output slot, or a slot with no bound camera, is checked as kind 0. A mode not
            // allowed for the kind leaves the current mode as it was.
            const TCamera* c = slot && !slot->IsOutput() ? slot->BoundCamera() : nullptr;
            if (s && KeyboardModeAllowed(c ? c->Kind() : 0, mode)) s->kbMode = mode;
        });
    };
    kbCommand("actKbNone", mkNone, "N", kcNone);
    kbCommand("actKbPos", mkPosition, "P", kcPos);
    kbCommand("actKbLookAt", mkLookAt, "L", kcLookAt);
    kbCommand("actKbAngles", mkAngles, "A", kcAngles);
    QAction* lookAt = NewCommand("actShowLookAt", Qs(KeyText(mkCamMonShowLookAt)), QKeySequence(), [this] {
        if (TMonitorWindowState::TSettings* s = state_->SelectedSettings())
            s->lookAtVisible = !s->lookAtVisible;
    });
    lookAt->setCheckable(true);
    lookAt->setStatusTip(Qs(KeyText(mkCamMonShowLookAtHint)));
    NewCommand("actScreenshot", "Screenshot", QKeySequence(), [this] { SaveScreenshot(); });
    // Built in this order so the file export commands exist before the toolbar asks for them.
    BuildDialogCommands();
    BuildExportCommands();
    BuildFileExportCommands();
}

void TFrmeMonitorWindow::BuildDialogCommands() {
    NewCommand("actAspect", Qs(KeyText(mkAspectRatio)), QKeySequence("R"), [this] {
        double ratio = state_->aspect;
        // The aspect ratio changes only when the dialog reports true.
        if (SelectAspectRatio(ratio, this)) state_->aspect = ratio;
    });
    NewCommand("actAddCameras", Qs(KeyText(mkObjActAdd)), QKeySequence(Qt::Key_Insert), [this] {
        if (TMonitor* monitor = Monitor()) monitor->Cameras().AddCameras(nullptr, true, false);
        // The state is synchronised with the monitor's cameras after they are added.
        state_->Synchronise();
    });
    NewCommand("actDeleteCamera", Qs(KeyText(mkObjActDelete)), QKeySequence(Qt::Key_Delete), [this] {
        // Deleted later by the object manager; the window follows when the trees are rebuilt.
        if (TMonitorCamera* slot = state_->Selected()) slot->DeleteCommand();
    });
    NewCommand("actEdit", Qs(KeyText(mkObjActEdit)), QKeySequence(Qt::Key_End), [this] {
        if (TMonitor* monitor = Monitor()) EditMonitorDialog(*monitor, this);
        state_->Synchronise();
    });
    for (const auto& [name, image, hint] : {std::tuple{"actAspect", "", mkCamMonAspectHint},
                                            {"actAddCameras", "RC_24_MONCAMADD", mkCamMonCamAddHint},
                                            {"actDeleteCamera", "RC_24_MONCAMDEL", mkCamMonCamDelHint},
                                            {"actEdit", "RC_24_MONCAMEDIT", mkCamMonEditHint}}) {
        QAction* a = commands_.at(name);
        // The aspect command has an empty image name, so it gets no icon.
        if (*image) a->setIcon(CommandIcon(image));
        // The hint, followed by the key the tip already names: "(R)".
        a->setToolTip(Qs(KeyText(hint)) + " (" + a->toolTip().section('(', -1));
    }
}

QAction* TFrmeMonitorWindow::Command(const std::string& name) const {
    const auto it = commands_.find(name);
    // nullptr for an unknown name, where commands_.at would throw.
    return it == commands_.end() ? nullptr : it->second;
}

bool TFrmeMonitorWindow::HandleKey(QKeyEvent* event) {
    static const std::map<int, const char*> kCommandKeys = {{Qt::Key_1, "actSingle"},
                                                            {Qt::Key_2, "actDualHor"},
                                                            {Qt::Key_3, "actDualVert"},
                                                            {Qt::Key_4, "actQuad"},
                                                            {Qt::Key_Space, "actToggleLayout"},
                                                            {Qt::Key_Comma, "actPrev"},
                                                            {Qt::Key_Less, "actPrev"},
                                                            {Qt::Key_Period, "actNext"},
                                                            {Qt::Key_Greater, "actNext"},
                                                            {Qt::Key_N, "actKbNone"},
                                                            {Qt::Key_P, "actKbPos"},
                                                            {Qt::Key_L, "actKbLookAt"},
                                                            {Qt::Key_A, "actKbAngles"},
                                                            {Qt::Key_R, "actAspect"},
                                                            {Qt::Key_Insert, "actAddCameras"},
                                                            {Qt::Key_Delete, "actDeleteCamera"},
                                                            {Qt::Key_End, "actEdit"}};
    if (const auto it = kCommandKeys.find(event->key());
        it != kCommandKeys.end() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // A disabled command (the export mode holds some) takes its key without acting.
        if (QAction* a = commands_.at(it->second); a->isEnabled()) a->trigger();
        // The key counts as handled even when its command is disabled.
        return true;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier, alt = event->modifiers() & Qt::AltModifier;
    // The step size depends on Ctrl and Alt, so the same key moves in finer or coarser steps.
    const double step = ControlStep(ctrl, alt);
    int axis = -1;
    double sign = 1;
    switch (event->key()) {
    case Qt::Key_Left:
        axis = 0, sign = -1;
        break;
    case Qt::Key_Right:
        axis = 0;
        break;
    case Qt::Key_Up:
        axis = 1, sign = -1;
        break;
    case Qt::Key_Down:
        axis = 1;
        break;
    case Qt::Key_PageUp:
        axis = 2, sign = -1;
        break;
    case Qt::Key_PageDown:
        axis = 2;
        break;
    case Qt::Key_Plus:
        // Axis 6 is what KeyboardControl takes for + and -; the arrow and page keys use axes 0 to
        // 2, with a sign for the direction.
        axis = 6;
        break;
    case Qt::Key_Minus:
        axis = 6, sign = -1;
        break;
    default:
        break;
    }
    // Other keys are left to the caller.
    if (axis < 0) return false;
    // Returns true for a movement key even when nothing moved; the refresh happens only on a
    // change.
    if (state_->KeyboardControl(axis, sign * step)) Changed();
    return true;
}

void TFrmeMonitorWindow::Changed() {
    if (panel_) panel_->update();
    status_->setText(StatusText());
    // The look-at switch belongs to the selected camera.
    const TMonitorWindowState::TSettings* s = state_->SelectedSettings();
    QAction* lookAt = commands_.at("actShowLookAt");
    lookAt->setEnabled(s != nullptr);
    lookAt->setChecked(s && s->lookAtVisible);
    UpdateExportCommands();
    UpdateFileExportCommands();
}

QString TFrmeMonitorWindow::StatusText() const {
    // A screenshot notice replaces the status until its timer clears it.
    if (!notice_.isEmpty()) return notice_;
    TMonitorCamera* slot = state_->Selected();
    // In the export mode the status gives the export rectangle's size and the largest size
    // possible for the panel at this aspect ratio.
    if (panel_ && state_->exportFrame.Active()) {
        const QSize pixels = panel_->PixelSize();
        const TPixelRect r = panel_->ExportRect();
        return Qs(MonitorExportStatusText(MonitorSlotTitle(slot), {r.w, r.h},
                                          MaxExportSize(pixels.width(), pixels.height(), state_->aspect)));
    }
    // Camera values are shown only for a slot with its own bound camera; output slots show just
    // the timing.
    const TCamera* camera = slot && !slot->IsOutput() ? slot->BoundCamera() : nullptr;
    return Qs(MonitorStatusText(panel_ ? panel_->PaintTime() : 0, panel_ ? panel_->FrameRate() : 0, camera));
}

void TFrmeMonitorWindow::RefreshContent() {
    state_->Synchronise();
    Changed();
}

void TFrmeMonitorWindow::Notify(int) {
    RefreshContent();
}

void TFrmeMonitorWindow::StateAttached(TQVXWindowState& state) {
    auto* stored = dynamic_cast<TMonitorStoredState*>(&state);
    // Only monitor stored states hold this window's settings; any other state is ignored.
    if (!stored) return;
    ConnectWorkspace();
    // A state read with the project carries the window's settings; a new one takes them from here on.
    if (TKQXMLElement* e = stored->Element(); e && e->FindAttribute("curMonOri"))
        state_->ExchangeXml(*e, true);
    // Linking after the read lets StoredWindowElement find this state from now on.
    stored->live = state_;
    Changed();
}

void TFrmeMonitorWindow::AnimationEvaluated(TAnimation&) {
    if (panel_) panel_->update();
    status_->setText(StatusText());
}

void TFrmeMonitorWindow::SaveScreenshot() {
    if (!panel_) return;
    // Falls back to the home folder when no screenshot folder is configured.
    const std::string folder = Config && !Config->defScreenShotDir.empty() ? Config->defScreenShotDir
                                                                           : QDir::homePath().toStdString();
    const std::string name =
        "monitor-" + QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss").toStdString() + ".png";
    const TScreenshotResult result = SaveScreenshotTo(*panel_, folder, name);
    // Where the file went shows in the status line for a while; a failure is a message of its own.
    notice_ = Qs(result.message);
    status_->setText(StatusText());
    // Each notice gets a serial number, so an earlier timer does not clear a later notice. If two
    // screenshots are taken a second apart, the first timer sees serial 2, not 1, and returns.
    const int shown = ++noticeSerial_;
    QTimer::singleShot(kNoticeMs, this, [this, shown] {
        if (shown != noticeSerial_) return;
        notice_.clear();
        status_->setText(StatusText());
    });
    // A failure is also shown in a message, beyond the status line.
    if (!result.ok) ShowNotice(KeyText(mkMessage), result.message);
}

} // namespace qv
