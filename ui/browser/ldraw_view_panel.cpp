/*
 * Draws one LDraw model's part instances in an OpenGL panel and handles turning, panning, zooming
 * and picking. Rebuilding is lazy: SetModel, a library reload and the GL resource hooks only set
 * rebuildPending_, and the next RenderScene calls BuildScene. BuildScene prepares the instances,
 * their bounds, box corners, centre and radius, and the renderer's info array. FitDistance and
 * Camera derive the viewing distance, frustum and model-view matrix from those bounds, the
 * trackball rotation and the pan offsets. The library's update listener sets frozen_ for the
 * length of an update, so painting and picking leave half-built contents alone.
 */
#include "ui/browser/ldraw_view_panel.h"

#include "app/config.h"
#include "ldraw/ld_library.h"
#include "render/gl_api.h"
#include "ui/common/gl_font.h"
#include "ui/common/studio_managers.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace qv {

namespace {

// The one half angle used by the fit, the frustum and the pan, so a fitted model fills exactly the
// cone that is drawn.
constexpr double kHalfFovY = 22.5; // degrees: a 45 degree vertical field of view
// Five percent of room beyond the tightest fit.
constexpr double kFitMargin = 1.05;
// Compared with the Manhattan length of the move since the press, both to start moving_ and to
// decide that a release is a pick.
constexpr int kClickSlop = 3; // pixels a click may move and still pick

} // namespace

TLDrawViewPanel::TLDrawViewPanel(QWidget* parent) : TQVXOpenGlPanel(parent) {
    setFocusPolicy(Qt::StrongFocus);
    ball_.SetRotation(DefaultPerspectiveRotation());
    // Without a library no listeners are registered; the ids stay 0, which the destructor takes as
    // nothing to remove.
    if (LDLibrary) {
        listenerId_ = LDLibrary->AddUpdateListener(
            [this](bool updating, bool reloaded) { LibraryUpdate(updating, reloaded); });
        materialsListenerId_ = LDLibrary->AddMaterialsListener([this] { MaterialsChanged(); });
    }
}

TLDrawViewPanel::~TLDrawViewPanel() {
    if (LDLibrary && listenerId_) LDLibrary->RemoveUpdateListener(listenerId_);
    if (LDLibrary && materialsListenerId_) LDLibrary->RemoveMaterialsListener(materialsListenerId_);
    DoneGL();
}

void TLDrawViewPanel::SetModel(TLDContent* model) {
    // Only marks the scene: the rebuild and the fit happen in the next paint, so nothing GL is
    // touched here.
    model_ = model;
    rebuildPending_ = true;
    fitPending_ = true;
    update();
}

void TLDrawViewPanel::LibraryUpdate(bool updating, bool reloaded) {
    if (building_) return; // our own preparation loads what it needs
    // frozen_ holds from an update's start call to its end call, so RenderScene and PickAt skip
    // their work in between.
    frozen_ = updating;
    // An update that ends without a reload only unfreezes; no repaint is asked for, and the old
    // instances stay valid.
    if (!updating && reloaded) {
        // The instances may point at contents the reload replaced: nothing of them is touched until
        // the next paint has rebuilt them from the model.
        rebuildPending_ = true;
        update();
    }
}

void TLDrawViewPanel::MaterialsChanged() {
    // The instances and the drawing batches hold copies of the colours; a pending rebuild takes them
    // fresh anyway.
    if (!LDLibrary || rebuildPending_) return;
    // Material 16's colour becomes topColour_, the colour passed to every draw call below, taken
    // fully opaque.
    if (const TLDMaterial* m = LDLibrary->Materials().Lookup(16, true))
        topColour_ = {m->colRGB.r, m->colRGB.g, m->colRGB.b, 1};
    RefreshInstanceColours(list_, LDLibrary->Materials());
    renderer_.RefreshColours();
    update();
}

void TLDrawViewPanel::BuildScene() {
    // building_ makes LibraryUpdate ignore the notifications that PrepareForRendering's own
    // loading may raise.
    building_ = true;
    // The old info array and instances are dropped first, so nothing still refers to contents a
    // reload replaced.
    renderer_.FreeInfoArray(true);
    list_.clear();
    corners_.clear();
    // A pick index refers to the old list, so it is cleared and listeners are told with -1.
    if (picked_ >= 0) {
        picked_ = -1;
        emit PartPicked(-1);
    }
    if (model_) PrepareForRendering(*model_, list_);
    // An empty model gives zero bounds: the centre is the origin and the radius stays 1.
    if (!InstancesBounds(list_, lo_, hi_)) lo_ = hi_ = TVec3{};
    corners_ = InstanceBoxCorners(list_);
    // Without per-instance corners, the bounding box's two corners are used for the fit.
    if (corners_.empty()) corners_ = {lo_, hi_};
    // Centre worked in doubles: lo.x = -10 and hi.x = 30 give 10.
    centre_ = {(double(lo_.x) + hi_.x) / 2, (double(lo_.y) + hi_.y) / 2, (double(lo_.z) + hi_.z) / 2};
    // The radius is the largest corner distance from the centre but never below 1; it sizes the
    // near and far planes and the zoom floor.
    radius_ = 1;
    for (const TVec3& p : corners_)
        radius_ = std::max(radius_, std::sqrt((p.x - centre_.x) * (p.x - centre_.x) +
                                              (p.y - centre_.y) * (p.y - centre_.y) +
                                              (p.z - centre_.z) * (p.z - centre_.z)));
    if (LDLibrary)
        if (const TLDMaterial* m = LDLibrary->Materials().Lookup(16, true))
            topColour_ = {m->colRGB.r, m->colRGB.g, m->colRGB.b, 1};
    // The last flag is the configuration's system-memory rendering choice, false without a
    // configuration.
    renderer_.BuildInfoArray(list_, false, Config && Config->forceSysMemRender);
    rebuildPending_ = false;
    building_ = false;
    // A new model is always fitted; a reload refits only if the user has not moved the view since
    // the last fit.
    if (fitPending_ || !viewTouched_) {
        fitPending_ = false;
        distance_ = FitDistance();
        panX_ = panY_ = 0;
    }
}

void TLDrawViewPanel::CreateGLResources() {
    // Nothing is built here; the first paint with the context current runs BuildScene.
    rebuildPending_ = true;
}

void TLDrawViewPanel::FreeGLResources() {
    // The instances go together with the renderer's arrays, so any use before the next BuildScene
    // sees an empty list.
    renderer_.FreeInfoArray(true);
    list_.clear();
    rebuildPending_ = true;
}

bool TLDrawViewPanel::SetupView() {
    // Until the user moves the view, it stays fitted to the panel's size.
    if (!viewTouched_ && !rebuildPending_) {
        distance_ = FitDistance();
        panX_ = panY_ = 0;
    }
    // The viewport is in device pixels: on a 2x display a 400x300 panel gets 800x600.
    const qreal dpr = devicePixelRatioF();
    glViewport(0, 0, static_cast<GLsizei>(std::lround(width() * dpr)),
               static_cast<GLsizei>(std::lround(height() * dpr)));
    return true;
}

double TLDrawViewPanel::FitDistance() const {
    // Far enough that every box corner lies inside the field of view as the model is turned now.
    const double ty = std::tan(kHalfFovY * kDegToRad), tx = ty * std::max(width(), 1) / std::max(height(), 1);
    const TMatrix4 turn = MatrixRotationOnly(ball_.Rotation());
    double d = 0;
    for (const TVec3& p : corners_) {
        TVec3D e{p.x - centre_.x, p.y - centre_.y, p.z - centre_.z};
        MatrixTransformPoint(e, turn);
        // The eye distance at which this corner just touches the frustum edge, taken as its depth
        // toward the eye plus its offset over the tangent: e = (2, 0, 1) with tx = 1 needs 3.
        d = std::max({d, e.z + std::abs(e.x) / tx, e.z + std::abs(e.y) / ty});
    }
    // The floor of 5 percent of the radius keeps a flat or empty model from giving a zero
    // distance; Zoom keeps the same floor.
    return std::max(d * kFitMargin, radius_ * 0.05);
}

TViewCamera TLDrawViewPanel::Camera() const {
    TViewCamera cam;
    cam.width = std::max(width(), 1);
    cam.height = std::max(height(), 1);
    const double aspect = static_cast<double>(cam.width) / cam.height;
    // Near and far enclose 1.1 radii around the centre, and near never drops below a thousandth of
    // the radius: distance 2 and radius 10 give near 0.01 and far 13.
    const double nearest = std::max(distance_ - radius_ * 1.1, radius_ * 1e-3);
    const double farthest = distance_ + radius_ * 1.1;
    // The frustum's half height at the near plane for the fixed field; the sides are widened by
    // the aspect.
    const double t = nearest * std::tan(kHalfFovY * kDegToRad);
    cam.projection = FrustumMatrix(-t * aspect, t * aspect, -t, t, nearest, farthest);
    // Combines the translation to the model's centre, the trackball rotation, the pan and the
    // viewing distance.
    cam.modelView = MatrixMultiply(
        MatrixMultiply(MatrixTranslation(-centre_.x, -centre_.y, -centre_.z), ball_.Rotation()),
        MatrixTranslation(panX_, panY_, -distance_));
    return cam;
}

void TLDrawViewPanel::RenderScene() {
    // Mid-reload the contents may be half built: keep the last picture.
    if (frozen_) return;
    // The lazy rebuild happens here, with the context current.
    if (rebuildPending_) BuildScene();
    const TViewCamera cam = Camera();
    glClearColor(0.9f, 0.9f, 0.9f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    // The projection is loaded directly; the model-view is handed to the renderer, except in Boxed
    // mode, which loads it itself.
    glLoadMatrixd(cam.projection.m.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    GL().SetDefaultLight();
    glEnable(GL_LIGHTING);
    switch (mode_) {
    case TRenderMode::Full:
        // While dragging, the low-detail meshes keep the frame rate up.
        renderer_.Draw(list_, cam.modelView, topColour_, moving_ ? TLDDetail::Moving : TLDDetail::Full);
        break;
    case TRenderMode::Boxed:
        glLoadMatrixd(cam.modelView.m.data());
        // One box around the bounds of the whole model.
        DrawBox(GL(), lo_, hi_, topColour_);
        break;
    case TRenderMode::RecBoxed:
        // One box for each instance.
        renderer_.DrawBoxes(list_, cam.modelView, topColour_);
        break;
    case TRenderMode::Skeleton:
        break; // a plain LDraw model has no joints or bones
    }
    glDisable(GL_LIGHTING);
    DrawCaption();
}

std::string TLDrawViewPanel::CaptionText() const {
    // The pick index is range-checked against the current list, since the list can be rebuilt.
    if (picked_ >= 0 && picked_ < static_cast<int>(list_.size()))
        return list_[static_cast<size_t>(picked_)].content->Name();
    // The rate only while dragging: a still picture stays the same from one paint to the next.
    std::string text = RenderModeWord(mode_);
    if (moving_)
        text += "  " + std::to_string(FrameRate()) + " fps";
    else
        text += "  " + std::to_string(list_.size()) + (list_.size() == 1 ? " part" : " parts");
    return text;
}

void TLDrawViewPanel::DrawCaption() {
    // Without a font, no caption is drawn.
    if (!GL().FontReady()) return;
    const qreal dpr = devicePixelRatioF();
    const double w = std::lround(width() * dpr), h = std::lround(height() * dpr);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // An orthographic projection in device pixels with a bottom-left origin, so 6, 22 puts the
    // caption near the lower-left corner.
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    qv::DrawCaption(GL(), CaptionText(), 6, 22, {0.15f, 0.15f, 0.15f, 1});
}

void TLDrawViewPanel::SetRenderMode(TRenderMode mode) {
    mode_ = mode;
    update();
}

void TLDrawViewPanel::ResetView() {
    // ZoomToFit also clears viewTouched_, so later reloads refit again.
    ball_.Reset();
    ball_.SetRotation(DefaultPerspectiveRotation());
    ZoomToFit();
}

void TLDrawViewPanel::ZoomToFit() {
    viewTouched_ = false;
    distance_ = FitDistance();
    panX_ = panY_ = 0;
    update();
}

void TLDrawViewPanel::Zoom(double factor) {
    viewTouched_ = true;
    // The same floor as FitDistance: with radius 10 the distance stays at 0.5 or more.
    distance_ = std::max(distance_ * factor, radius_ * 0.05);
    update();
}

void TLDrawViewPanel::Pan(int dx, int dy) {
    viewTouched_ = true;
    // The picture moves with the mouse at the depth of the model's centre.
    const double perPixel = 2 * distance_ * std::tan(kHalfFovY * kDegToRad) / std::max(height(), 1);
    panX_ += dx * perPixel;
    // Screen y grows downward and world y upward, hence the minus.
    panY_ -= dy * perPixel;
    update();
}

int TLDrawViewPanel::PickAt(int x, int y) {
    // Nothing is picked while the instances may be stale, and the current pick is kept.
    if (frozen_ || rebuildPending_) return -1;
    TVec3 a, b;
    int hit = -1;
    // The ray goes through the pixel centre, with y flipped to a bottom-left origin.
    if (WindowRay(Camera(), x + 0.5, height() - y - 0.5, a, b))
        hit = Pick(list_, renderer_.Info(), a, b).index;
    LDContentInfoArray& info = renderer_.Info();
    // The old highlight is cleared before the new one is set; both indices are range-checked
    // against the info array.
    if (picked_ >= 0 && picked_ < static_cast<int>(info.size()))
        info[static_cast<size_t>(picked_)].highlighted = false;
    picked_ = hit;
    if (hit >= 0 && hit < static_cast<int>(info.size())) info[static_cast<size_t>(hit)].highlighted = true;
    update();
    // Emitted for -1 too, so the viewer frame clears its status message on a miss.
    emit PartPicked(hit);
    return hit;
}

void TLDrawViewPanel::mousePressEvent(QMouseEvent* event) {
    pressPos_ = lastPos_ = event->position().toPoint();
    dragButton_ = event->button();
    // Only the left button starts a trackball drag; the other buttons pan in mouseMoveEvent.
    if (dragButton_ == Qt::LeftButton) ball_.BeginDrag(lastPos_.x(), height() - lastPos_.y());
}

void TLDrawViewPanel::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // moving_ turns on only after the pointer leaves the click slop, so a plain click never drops
    // to low detail.
    if (dragButton_ != Qt::NoButton && (p - pressPos_).manhattanLength() > kClickSlop) moving_ = true;
    if (dragButton_ == Qt::LeftButton) {
        // The trackball takes the edit views' bottom-left origin.
        ball_.Drag(p.x(), height() - p.y(), width(), height());
        viewTouched_ = true;
        update();
    } else if (dragButton_ == Qt::RightButton || dragButton_ == Qt::MiddleButton) {
        Pan(p.x() - lastPos_.x(), p.y() - lastPos_.y());
    }
    lastPos_ = p;
}

void TLDrawViewPanel::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // A left release within the slop picks, even if the view has turned slightly.
    if (event->button() == Qt::LeftButton && (p - pressPos_).manhattanLength() <= kClickSlop)
        PickAt(p.x(), p.y());
    if (event->button() == dragButton_) {
        dragButton_ = Qt::NoButton;
        // The view stands still again: the next picture is complete.
        if (std::exchange(moving_, false)) update();
    }
}

void TLDrawViewPanel::wheelEvent(QWheelEvent* event) {
    // A standard wheel notch is 120 units, and each notch forward brings the view 15 percent
    // closer: two notches multiply the distance by 0.7225.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) Zoom(std::pow(0.85, steps));
    event->accept();
}

} // namespace qv
