/*
 * Draws the minifig preview. Each placed slot's part file is loaded from the library's parts
 * folder and flattened into instances, which are moved by the slot's matrix and given the slot's
 * colour where they use the inherited colour. The list is then drawn with a fixed perspective
 * camera, turned about the vertical axis by the panel's angle. Rebuild and the GL resource hooks
 * only set a pending flag, so the instance list is rebuilt at the start of the next RenderScene.
 * The timer and mouse drags change the angle, and each change asks for a repaint.
 */
#include "ui/rig/minifig_panel.h"

#include "app/config.h"
#include "foundation/path_utils.h"
#include "ldraw/ld_library.h"
#include "render/gl_api.h"
#include "render/view_camera.h"
#include "rig/minifig.h"
#include "ui/common/studio_managers.h"

#include <QMouseEvent>

#include <cmath>
#include <numbers>

namespace qv {

namespace {

// The eye at `eye` looking at `target` (row vectors, like every matrix of the program).
TMatrix4 LookAt(const TVec3& eye, const TVec3& target, const TVec3& up) {
    // f is the viewing direction, s the camera's side axis and u the true up axis, recomputed so
    // that all three are perpendicular even when the given up is not.
    TVec3 f = Vec3Sub(target, eye);
    Vec3Normalize(f);
    TVec3 s = Vec3Cross(f, up);
    Vec3Normalize(s);
    const TVec3 u = Vec3Cross(s, f);
    TMatrix4 m = MatrixIdentity();
    // The third axis is the negated viewing direction, so the camera looks down its own negative
    // z.
    const TVec3 cols[3] = {s, u, Vec3(-f.x, -f.y, -f.z)};
    for (int c = 0; c < 3; ++c) {
        m(0, c) = cols[c].x;
        m(1, c) = cols[c].y;
        m(2, c) = cols[c].z;
        // The translation goes in the last row because vectors are rows: minus the dot product of
        // each axis with the eye moves the eye to the origin.
        m(3, c) = -Vec3Dot(cols[c], eye);
    }
    return m;
}

} // namespace

TMiniFigRenderPanel::TMiniFigRenderPanel(TMiniFig& fig, QWidget* parent)
    : TQVXOpenGlPanel(parent), fig_(fig) {
    // Each 40 ms tick adds 5 degrees: 72 ticks, about 2.9 seconds, for a full turn.
    timer_.setInterval(40);
    connect(&timer_, &QTimer::timeout, this, [this] { SetAngle(angle_ + 5); });
}

TMiniFigRenderPanel::~TMiniFigRenderPanel() {
    DoneGL();
}

void TMiniFigRenderPanel::SetAngle(int angle) {
    angle_ = NormalizeMiniFigAngle(angle);
    update();
}

void TMiniFigRenderPanel::SetRotating(bool on) {
    if (on)
        timer_.start();
    else
        timer_.stop();
}

void TMiniFigRenderPanel::Rebuild() {
    rebuildPending_ = true;
    update();
}

void TMiniFigRenderPanel::BuildScene() {
    // The old instances and renderer data go first, so a missing library or configuration leaves
    // an empty scene rather than a stale one.
    renderer_.FreeInfoArray(true);
    list_.clear();
    // Cleared before the early return, so a scene that cannot be built is not retried on every
    // frame.
    rebuildPending_ = false;
    if (!LDLibrary || !Config) return;
    const std::string parts = LDLibrary->FolderIndex().FindFolder(WithSeparator(Config->ldrawDir), "parts");
    for (const TMiniFigSlotState& st : fig_.states) {
        if (!st.placed || st.file.empty()) continue;
        TLDContent* content = LDLibrary->GetContent(parts + st.file);
        if (!content) continue;
        std::vector<TLDInstance> own;
        PrepareForRendering(*content, own);
        for (TLDInstance& inst : own) {
            // With row vectors the part's own placement applies first and then the slot's
            // placement on the figure.
            inst.matrix = MatrixMultiply(inst.matrix, st.matrix);
            // Colour 16 is LDraw's inherited colour; here it takes the colour chosen for the slot.
            if (inst.colour == 16) inst.colour = st.color;
            list_.push_back(inst);
        }
    }
    RefreshInstanceColours(list_, LDLibrary->Materials());
    renderer_.BuildInfoArray(list_, false, Config->forceSysMemRender);
}

void TMiniFigRenderPanel::CreateGLResources() {
    // Nothing is built here; RenderScene builds the list on its next call.
    rebuildPending_ = true;
}

void TMiniFigRenderPanel::FreeGLResources() {
    renderer_.FreeInfoArray(true);
    list_.clear();
    rebuildPending_ = true;
}

bool TMiniFigRenderPanel::SetupView() {
    const qreal dpr = devicePixelRatioF();
    // The viewport is in device pixels: a 200-pixel-wide panel at a pixel ratio of 1.5 gives 300.
    glViewport(0, 0, static_cast<GLsizei>(std::lround(width() * dpr)),
               static_cast<GLsizei>(std::lround(height() * dpr)));
    return true;
}

void TMiniFigRenderPanel::RenderScene() {
    if (rebuildPending_) BuildScene();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // The max with 1 keeps the aspect finite when the panel has zero height.
    const double aspect = static_cast<double>(std::max(width(), 1)) / std::max(height(), 1);
    // A half-angle of 30 degrees gives a 60-degree vertical field of view; at the near distance
    // 0.01 the half-height t is about 0.00577.
    const double n = 0.01, t = n * std::tan(30 * std::numbers::pi / 180);
    const TMatrix4 projection = FrustumMatrix(-t * aspect, t * aspect, -t, t, n, 300);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(projection.m.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    GL().SetDefaultLight();
    glEnable(GL_LIGHTING);
    // The rotation about y comes before the look-at in row-vector order, so the figure turns in
    // place. The eye looks from y = -12 toward y = 12 with up along -y, since LDraw's y axis
    // points down.
    const TMatrix4 view = MatrixMultiply(MatrixAxisAngle(true, angle_, 0, 1, 0),
                                         LookAt(Vec3(0, -12, -120), Vec3(0, 12, 0), Vec3(0, -1, 0)));
    renderer_.Draw(list_, view, {0.5f, 0.5f, 0.5f, 1}, TLDDetail::Full);
    glDisable(GL_LIGHTING);
}

void TMiniFigRenderPanel::mousePressEvent(QMouseEvent* event) {
    // Dragging is refused while the timer turns the figure, so the two never fight over the angle.
    if (event->button() != Qt::LeftButton || Rotating()) return;
    dragging_ = true;
    dragX_ = event->position().toPoint().x();
}

void TMiniFigRenderPanel::mouseMoveEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    if (!dragging_ || x == dragX_) return;
    // Moving right lowers the angle: 10 pixels right from angle 40 gives 30.
    SetAngle(angle_ + (dragX_ - x));
    dragX_ = x;
}

void TMiniFigRenderPanel::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
}

} // namespace qv
