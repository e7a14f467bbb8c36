/*
 * Holds the state behind a suggestion part's editing window. It keeps handles to the part and to
 * the selected point, the move and angle step settings, the part's loaded LDraw instance list with
 * its bounds, and the GL renderer. Every edit goes through SelectedPoint, which yields null when
 * the point is gone or belongs to another part; the edit then does nothing and returns false.
 * Successful edits end in PointChanged, which redraws and reports the change. Content is loaded
 * once per SetPart by EnsurePrepared, and render buffers are built once per set of GL resources.
 */
#include "ui/rig/sugdb_part_window_state.h"

#include "app/config.h"
#include "app/log.h"
#include "foundation/xml_document.h"
#include "ldraw/ld_library.h"
#include "render/gl_api.h"
#include "render/gl_matrices.h"
#include "render/marker_size.h"
#include "render/part_renderer.h"
#include "rig/parts.h"
#include "sugdb/sugdb_objects.h"

#include <algorithm>
#include <cmath>

namespace qv {

TSuggestionDBPartWindowState::TSuggestionDBPartWindowState(IObjectWindow* window, TEditStateServices services)
    : TEditWindowState(window, services) {
    // This window edits points, so the step state works in point mode.
    steps_.SetMode(TPartEditMode::Point);
}

TSuggestionDBPartWindowState::~TSuggestionDBPartWindowState() {
    // The GL resources go while the view's context can still be made current.
    LeaveView();
}

// Reloads at once, so the bounds and instance list match the new part before the first draw.
void TSuggestionDBPartWindowState::SetPart(TSuggestionDBPart* part) {
    part_ = TObjectHandle(part);
    prepared_ = false;
    EnsurePrepared();
}

TSuggestionDBPart* TSuggestionDBPartWindowState::Part() const {
    return part_.As<TSuggestionDBPart>();
}

TSuggestionDBPoint* TSuggestionDBPartWindowState::SelectedPoint() const {
    TSuggestionDBPoint* point = selected_.As<TSuggestionDBPoint>();
    // A selection left over from another part counts as none.
    return point && point->Part() == Part() ? point : nullptr;
}

void TSuggestionDBPartWindowState::SelectPoint(TSuggestionDBPoint* point) {
    selected_ = TObjectHandle(point);
    RequestRedraw();
}

void TSuggestionDBPartWindowState::SetShowSelectedOnly(bool on) {
    steps_.SetShowSelectedPointOnly(on);
    RequestRedraw();
}

// Without a part or library it returns false and leaves prepared_ unset, so a later call tries
// again. After the first real attempt it returns the cached result. A failed load stays failed
// until the next SetPart.
bool TSuggestionDBPartWindowState::EnsurePrepared() {
    TSuggestionDBPart* part = Part();
    TLDLibrary* library = Services().library;
    if (!part || !library) return false;
    if (prepared_) return ready_;
    prepared_ = true;
    ready_ = false;
    list_.clear();
    // A new instance list needs new render buffers.
    buffersBuilt_ = false;
    const TSuggestionDBPackage* package = part->Package();
    TLogBlock block(llInfo, "Initializing LDraw data for part connection info \"%1\" in lib \"%2\"",
                    {part->name, package ? package->GetName() : std::string()});
    TLDContent* content = part->LoadContent(*library);
    if (!content) {
        block.Fail();
        return false;
    }
    PrepareForRendering(*content, list_);
    TVec3 lo, hi;
    // If no bounds are found, lo_ and hi_ keep their earlier values.
    if (InstancesBounds(list_, lo, hi)) {
        lo_ = {lo.x, lo.y, lo.z};
        hi_ = {hi.x, hi.y, hi.z};
    }
    ready_ = true;
    return true;
}

// ---- Editing ----

void TSuggestionDBPartWindowState::PointChanged() {
    RequestRedraw();
    SelectionMoved();
}

bool TSuggestionDBPartWindowState::Move(TPartEditCommand command, double factor) {
    TSuggestionDBPoint* point = SelectedPoint();
    if (!point) return false;
    const TVec3D d = steps_.MoveDelta(command, ConfigOrDefaults(), factor);
    // The step delta is computed in double and converted to float for the point's definition.
    point->Def().Translate({static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z)});
    PointChanged();
    return true;
}

bool TSuggestionDBPartWindowState::Turn(TPartEditCommand command) {
    TSuggestionDBPoint* point = SelectedPoint();
    if (!point) return false;
    const TVec3D a = steps_.TurnAngles(command, ConfigOrDefaults());
    point->Def().Rotate(a.x, a.y, a.z);
    PointChanged();
    return true;
}

bool TSuggestionDBPartWindowState::ResetRotation() {
    TSuggestionDBPoint* point = SelectedPoint();
    if (!point) return false;
    // Setting the definition from its position alone drops the rotation and keeps the place.
    point->Def().Set(point->Def().Position());
    PointChanged();
    return true;
}

bool TSuggestionDBPartWindowState::SetPosition(const TVec3& position) {
    TSuggestionDBPoint* point = SelectedPoint();
    if (!point) return false;
    point->Def().SetPosition(position);
    PointChanged();
    return true;
}

// Refuses an empty name. Returns true without change for the same name. Refuses a name that
// ValidateName rejects.
bool TSuggestionDBPartWindowState::Rename(const std::string& name) {
    TSuggestionDBPoint* point = SelectedPoint();
    if (!point || name.empty()) return false;
    if (name == point->name) return true;
    if (!point->ValidateName(name, nullptr)) return false;
    point->name = name;
    PointChanged();
    return true;
}

void TSuggestionDBPartWindowState::Step(bool forward) {
    TSuggestionDBPart* part = Part();
    if (!part || part->PointCount() == 0) return;
    const int count = part->PointCount();
    int current = -1;
    for (int i = 0; i < count; ++i)
        if (part->Point(i) == SelectedPoint()) current = i;
    // With no selection, forward picks the first point and backward the last. Otherwise count-1
    // acts as -1 modulo count. With 4 points, backward from 0 gives 3 and forward from 3 gives 0.
    const int next = current < 0 ? (forward ? 0 : count - 1) : (current + (forward ? 1 : count - 1)) % count;
    selected_ = TObjectHandle(part->Point(next));
    PointChanged();
}

// ---- The edit views' provider ----

TViewArrangement& TSuggestionDBPartWindowState::ViewDefaults() {
    TConfig* config = Services().config;
    // Falls back to the base defaults when there is no configuration.
    return config ? config->sugDBViewDefaults : TEditWindowState::ViewDefaults();
}

TVec3D TSuggestionDBPartWindowState::PartCentre() const {
    return {(lo_.x + hi_.x) / 2, (lo_.y + hi_.y) / 2, (lo_.z + hi_.z) / 2};
}

// The views centre on the selected point, else on the part.
TVec3D TSuggestionDBPartWindowState::ContentCentre() const {
    if (const TSuggestionDBPoint* p = SelectedPoint()) {
        const TVec3& at = p->Def().Position();
        return {at.x, at.y, at.z};
    }
    return PartCentre();
}

double TSuggestionDBPartWindowState::ContentRadius() const {
    // Half the bounding box's diagonal. Bounds from (0,0,0) to (30,40,0) give 25; empty bounds
    // give 250.
    const double dx = hi_.x - lo_.x, dy = hi_.y - lo_.y, dz = hi_.z - lo_.z;
    const double r = std::sqrt(dx * dx + dy * dy + dz * dz) / 2;
    return r > 0 ? r : 250;
}

double TSuggestionDBPartWindowState::MarkerScale(const TMatrix4& projection, const TMatrix4& modelView,
                                                 int width) const {
    // Uses the world size of one pixel at the part's centre, so markers keep their screen size at
    // any zoom.
    return MarkerScaleFor(WorldPerPixel(projection, modelView, width, PartCentre()));
}

double TSuggestionDBPartWindowState::MarkerScale(int viewPort) const {
    const TViewPort& port = Views().ViewPort(viewPort);
    return MarkerScale(port.projection, port.modelView, port.rect.width);
}

void TSuggestionDBPartWindowState::CreateGLResources(TOpenGLContext& gl) {
    renderer_ = std::make_unique<TLDPartRenderer>(gl);
    // The next RenderContent builds buffers on the new renderer.
    buffersBuilt_ = false;
}

void TSuggestionDBPartWindowState::FreeGLResources(TOpenGLContext&) {
    if (renderer_) renderer_->FreeInfoArray(true);
    renderer_.reset();
    buffersBuilt_ = false;
}

void TSuggestionDBPartWindowState::RenderContent(TOpenGLContext& gl) {
    TSuggestionDBPart* part = Part();
    if (!part || !EnsurePrepared() || !renderer_) return;
    if (!buffersBuilt_) {
        const TConfig* config = Services().config;
        renderer_->BuildInfoArray(list_, false, config && config->forceSysMemRender);
        buffersBuilt_ = true;
    }
    const TRigColours colours = RigColoursOf(ConfigOrDefaults(), &Services().library->Materials());
    const TMatrix4 view = CurrentModelView();
    // Boxed and RecBoxed modes draw bounding boxes instead of the part.
    if (RenderMode() == TRenderMode::Boxed || RenderMode() == TRenderMode::RecBoxed)
        renderer_->DrawBoxes(list_, view, colours.colour16);
    else
        renderer_->Draw(list_, view, colours.colour16);
    GLint viewport[4] = {0, 0, 0, 0};
    // The drawn viewport's width feeds the marker scale, so it matches this view.
    glGetIntegerv(GL_VIEWPORT, viewport);
    const double scale = MarkerScale(CurrentProjection(), view, viewport[2]);
    // The markers stay visible through the part: they are what the user works on.
    glClear(GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    // The markers are drawn with the fixed-function model-view matrix, so it must hold the view's
    // matrix.
    glLoadMatrixd(view.m.data());
    const TSuggestionDBPoint* selected = SelectedPoint();
    for (int i = 0; i < part->PointCount(); ++i) {
        const TSuggestionDBPoint* p = part->Point(i);
        if (ShowSelectedOnly() && p != selected) continue;
        DrawScaledMarker(gl, p->Def(), 0, p == selected, colours.markers, false, scale);
    }
}

// A click selects the nearest point marker it meets (only the selected one's while show-selected-only
// is on); a click beside every marker keeps the selection.
bool TSuggestionDBPartWindowState::PickRay(const TVec3& start, const TVec3& end) {
    TSuggestionDBPart* part = Part();
    if (!part || !EnsurePrepared()) return false;
    const double scale = MarkerScale(Views().CurrentViewPort());
    const TSuggestionDBPoint* selected = SelectedPoint();
    TSuggestionDBPoint* best = nullptr;
    double bestDistance = 0;
    for (int i = 0; i < part->PointCount(); ++i) {
        TSuggestionDBPoint* p = part->Point(i);
        if (ShowSelectedOnly() && p != selected) continue;
        // A negative distance means the ray missed this marker.
        const double d = PickScaledMarker(p->Def(), 0, false, start, end, MatrixIdentity(), scale);
        if (d >= 0 && (!best || d < bestDistance)) best = p, bestDistance = d;
    }
    // A miss or a click on the selected point changes nothing and returns false.
    if (!best || best == selected) return false;
    selected_ = TObjectHandle(best);
    RequestRedraw();
    SelectionMoved();
    return true;
}

bool TSuggestionDBPartWindowState::NudgeSelection(int axis, int sign, const TKeyMods& mods) {
    if (!SelectedPoint() || !onRunCommand) return false;
    // Relies on the order MoveXPos, MoveXNeg, MoveYPos and so on. Axis 1 with a negative sign
    // gives offset 3, which is MoveYNeg.
    const int offset = std::clamp(axis, 0, 2) * 2 + (sign < 0 ? 1 : 0);
    // Goes through the command callback, so a nudge runs like the move command, with a factor
    // taken from Ctrl and Alt.
    return onRunCommand(static_cast<int>(TPartEditCommand::MoveXPos) + offset,
                        TPartEditState::NudgeFactor(mods.ctrl, mods.alt));
}

void TSuggestionDBPartWindowState::InitState() {
    // The configured defaults are applied after the base initialisation, and only when a
    // configuration exists.
    TEditWindowState::InitState();
    if (const TConfig* config = Services().config) {
        steps_.SetShowSelectedPointOnly(config->sugDBDefSelHideMode);
        steps_.SetMoveStep(config->moveDefStep);
        steps_.SetAngleStep(config->angleDefStep);
    }
}

void TSuggestionDBPartWindowState::Exchange(bool loading) {
    TEditWindowState::Exchange(loading);
    TKQXMLElement* element = Element();
    if (!element) return;
    // One path serves saving and loading. Current values are copied into locals, exchanged, and
    // applied only when loading, with 2 as the default step index.
    bool selHide = steps_.ShowSelectedPointOnly();
    element->ExchangeBool("selHideMode", false, false, loading, selHide);
    int32_t move = steps_.MoveStep(), angle = steps_.AngleStep();
    element->ExchangeInt("curMoveStep", 2, false, loading, move);
    element->ExchangeInt("curAngleStep", 2, false, loading, angle);
    if (!loading) return;
    steps_.SetShowSelectedPointOnly(selHide);
    steps_.SetMoveStep(move);
    steps_.SetAngleStep(angle);
}

} // namespace qv
