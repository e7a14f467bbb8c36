/*
 * Implements the state of a part's editing window. It holds the part by handle, prepares its
 * instance list once from the library, and derives from that list the bounds, centres, marker
 * scale and suggestion points the views use. Drawing first copies the editing state's visibility
 * and highlight into the renderer, draws the part, then clears depth and, depending on the mode,
 * draws suggestion markers or point markers and bones. A click ray is tested against instances,
 * markers and bones as the mode allows, and the gathered result reaches the editing state in one
 * ApplyPick call. GL resources follow the view's context, and the renderer's info array is built
 * lazily on the next draw.
 */
#include "rig/part_window_state.h"

#include "app/config.h"
#include "ldraw/ld_library.h"
#include "ldraw/ld_materials.h"
#include "render/gl_api.h"
#include "render/gl_matrices.h"
#include "render/marker_size.h"
#include "render/part_renderer.h"
#include "rig/part_markers.h"
#include "rig/parts.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

TVec3D ToD(const TVec3& v) {
    return {v.x, v.y, v.z};
}

} // namespace

TPackagePartWindowState::TPackagePartWindowState(IObjectWindow* window, TEditStateServices services)
    : TEditWindowState(window, services) {}

TPackagePartWindowState::~TPackagePartWindowState() {
    // The GL resources go while the view's context can still be made current.
    LeaveView();
}

std::unique_ptr<TQVXWindowState> MakePartWindowState(IObjectWindow* window, TEditStateServices services) {
    return std::make_unique<TPackagePartWindowState>(window, services);
}

void TPackagePartWindowState::SetPart(TPart* part) {
    part_ = TObjectHandle(part);
    // Clearing the flag makes EnsurePrepared rebuild the instance list for the new part.
    prepared_ = false;
    EnsurePrepared();
}

TPart* TPackagePartWindowState::Part() const {
    return part_.As<TPart>();
}

TPartPoint* TPackagePartWindowState::SelectedPoint() const {
    return edit_.SelectedPoint().As<TPartPoint>();
}

TPartPoint* TPackagePartWindowState::BoneStart() const {
    return edit_.BoneStart().As<TPartPoint>();
}

TPartBone* TPackagePartWindowState::SelectedBone() const {
    return edit_.SelectedBone().As<TPartBone>();
}

TPartEditFacts TPackagePartWindowState::Facts() const {
    TPartEditFacts f;
    if (const TPartPoint* p = SelectedPoint()) f.selectedPointPassive = p->Passive();
    const TPartPoint *a = BoneStart(), *b = SelectedPoint();
    // A bone can only be known to exist when both a bone start and a selected point are set.
    if (TPart* part = Part(); part && a && b) f.boneExists = part->Bones().FindBone(a, b) != nullptr;
    // The callback is optional: when none is installed, suggestions count as unavailable.
    f.suggestionsAvailable = Services().suggestionsAvailable && Services().suggestionsAvailable();
    return f;
}

bool TPackagePartWindowState::EnsurePrepared() {
    TPart* part = Part();
    TLDLibrary* library = Services().library;
    if (!part || !library) return false;
    // Once prepared, later calls only report whether the content is ready; the flag is set before
    // Prepare, so a failed Prepare is not retried until SetPart clears it.
    if (prepared_) return part->ContentReady();
    prepared_ = true;
    list_.clear();
    // A new list needs a new info array, built by the next SyncInfo.
    buffersBuilt_ = false;
    if (!part->Prepare(*library, list_)) return false;
    // The editing state keeps one entry per instance, so it is resized to the new list.
    edit_.ResetInstances(static_cast<int>(list_.size()));
    TVec3 lo, hi;
    // When no bounds come back, lo_ and hi_ keep their earlier values, initially zero, and
    // ContentRadius then falls back to 250.
    if (InstancesBounds(list_, lo, hi)) lo_ = ToD(lo), hi_ = ToD(hi);
    return true;
}

std::vector<const TPointDef*> TPackagePartWindowState::Suggestions(int instance) const {
    std::vector<const TPointDef*> list;
    // A bad index, including -1 for no selected instance, gives an empty list.
    if (instance < 0 || instance >= static_cast<int>(list_.size())) return list;
    const TLDContent* content = list_[static_cast<size_t>(instance)].content;
    for (int i = 0; content && i < content->PointDefCount(); ++i)
        list.push_back(content->PointDef(i));
    return list;
}

TPointDef TPackagePartWindowState::PlacedSuggestion(int instance, int n) const {
    const std::vector<const TPointDef*> list = Suggestions(instance);
    TPointDef placed;
    // An out-of-range n leaves the default point unchanged.
    if (n >= 0 && n < static_cast<int>(list.size()))
        placed.AssignTransformed(*list[static_cast<size_t>(n)], InstanceTransform(list_, instance));
    return placed;
}

const TPointDef* TPackagePartWindowState::CurrentSuggestion() const {
    if (edit_.Mode() != TPartEditMode::SugDB) return nullptr;
    const std::vector<const TPointDef*> list = Suggestions(edit_.SelectedInstance());
    const int n = edit_.SuggestionPoint();
    return n >= 0 && n < static_cast<int>(list.size()) ? list[static_cast<size_t>(n)] : nullptr;
}

TVec3D TPackagePartWindowState::AttentionCentre() const {
    // In suggestion mode the current suggestion, placed on its instance, comes before every other
    // candidate.
    if (edit_.Mode() == TPartEditMode::SugDB && CurrentSuggestion())
        return ToD(PlacedSuggestion(edit_.SelectedInstance(), edit_.SuggestionPoint()).Position());
    if (const TPartPoint* p = SelectedPoint()) return ToD(p->Position());
    const int i = edit_.SelectedInstance();
    if (i >= 0 && i < static_cast<int>(list_.size())) {
        TVec3 lo, hi;
        // Bounds of the selected instance alone, by handing the same helper a one-element list.
        std::vector<TLDInstance> one{list_[static_cast<size_t>(i)]};
        if (InstancesBounds(one, lo, hi)) return {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    }
    if (TPartBone* bone = SelectedBone()) return ToD(bone->Centre());
    return PartCentre();
}

TViewArrangement& TPackagePartWindowState::ViewDefaults() {
    TConfig* config = Services().config;
    // Without a configuration the base class's defaults are used.
    return config ? config->partViewDefaults : TEditWindowState::ViewDefaults();
}

// The views centre on what the user works on.
TVec3D TPackagePartWindowState::ContentCentre() const {
    return AttentionCentre();
}

TVec3D TPackagePartWindowState::PartCentre() const {
    // With lo_ (0,0,0) and hi_ (40,24,20) this gives (20,12,10).
    return {(lo_.x + hi_.x) / 2, (lo_.y + hi_.y) / 2, (lo_.z + hi_.z) / 2};
}

double TPackagePartWindowState::MarkerScale(const TMatrix4& projection, const TMatrix4& modelView,
                                            int width) const {
    // Measured at the part's middle: in a perspective view every marker then has the same size.
    return MarkerScaleFor(WorldPerPixel(projection, modelView, width, PartCentre()));
}

double TPackagePartWindowState::MarkerScale(int viewPort) const {
    const TViewPort& port = Views().ViewPort(viewPort);
    return MarkerScale(port.projection, port.modelView, port.rect.width);
}

double TPackagePartWindowState::ContentRadius() const {
    const double dx = hi_.x - lo_.x, dy = hi_.y - lo_.y, dz = hi_.z - lo_.z;
    // Half the bounds' diagonal: a 40 by 24 by 20 box gives sqrt(2576)/2, about 25.4.
    const double r = std::sqrt(dx * dx + dy * dy + dz * dz) / 2;
    // Empty or never-computed bounds give 0, which is replaced by 250 so the views still have a
    // size to frame.
    return r > 0 ? r : 250;
}

void TPackagePartWindowState::CreateGLResources(TOpenGLContext& gl) {
    // A new renderer has no info array yet, so SyncInfo must build it.
    renderer_ = std::make_unique<TLDPartRenderer>(gl);
    buffersBuilt_ = false;
}

void TPackagePartWindowState::FreeGLResources(TOpenGLContext&) {
    if (renderer_) renderer_->FreeInfoArray(true);
    renderer_.reset();
    buffersBuilt_ = false;
}

// The renderer's per-instance flags follow the editing state's visibility and highlight.
void TPackagePartWindowState::SyncInfo() {
    if (!renderer_) return;
    // Built on the first sync after a new renderer or a new instance list.
    if (!buffersBuilt_) {
        const TConfig* config = Services().config;
        renderer_->BuildInfoArray(list_, false, config && config->forceSysMemRender);
        buffersBuilt_ = true;
    }
    LDContentInfoArray& info = renderer_->Info();
    const auto& inst = edit_.Instances();
    const bool boneMode = edit_.Mode() == TPartEditMode::Bone;
    // Only the entries both arrays have are copied.
    for (size_t i = 0; i < info.size() && i < inst.size(); ++i) {
        info[i].visible = inst[i].visible;
        // In bone mode no instance is highlighted.
        info[i].highlighted = inst[i].highlighted && !boneMode;
    }
}

void TPackagePartWindowState::RenderContent(TOpenGLContext& gl) {
    TPart* part = Part();
    // Nothing is drawn before CreateGLResources has made a renderer.
    if (!part || !EnsurePrepared() || !renderer_) return;
    SyncInfo();
    // The library is non-null here, because EnsurePrepared returns true only when one exists.
    const TRigColours colours = RigColoursOf(ConfigOrDefaults(), &Services().library->Materials());
    const TMatrix4 view = CurrentModelView();
    part->Draw(*renderer_, list_, view, RenderMode(), colours.colour16);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The marker scale uses the width of the viewport currently set in GL.
    const double scale = MarkerScale(CurrentProjection(), view, viewport[2]);
    const TPartEditMode mode = edit_.Mode();
    // Suggestion mode draws only the suggestion markers, never the part's points or bones.
    if (mode == TPartEditMode::SugDB) {
        RenderSuggestions(gl, view, colours.markers, scale);
        return;
    }
    // Any other mode draws the part alone.
    if (mode != TPartEditMode::Point && mode != TPartEditMode::Bone) return;
    const bool boneMode = mode == TPartEditMode::Bone;
    // The markers stay visible through the model: they are what the user works on.
    glClear(GL_DEPTH_BUFFER_BIT);
    const TPartPoint* selected = SelectedPoint();
    // With show-selected-point-only on and no point selected, no marker is drawn.
    if (edit_.ShowSelectedPointOnly()) {
        if (selected) {
            // Only the selected point's marker is drawn: pick and draw agree.
            DrawPartPoints(*part, gl, view, boneMode, selected, BoneStart(), colours.markers, selected,
                           scale);
        }
    } else {
        DrawPartPoints(*part, gl, view, boneMode, selected, BoneStart(), colours.markers, nullptr, scale);
    }
    // Bones are drawn after the markers, also through the model, since depth was cleared above.
    if (boneMode) part->DrawBones(gl, view, SelectedBone(), colours.boneNormal, colours.boneSelected);
}

// Every visible instance's suggestion points, the selected instance's current one at full brightness;
// with show-selected-point-only just that one.
void TPackagePartWindowState::RenderSuggestions(TOpenGLContext& gl, const TMatrix4& view,
                                                const TMarkerColours& colours, double scale) {
    glClear(GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    // The placed suggestions are already in model coordinates, so the view matrix alone positions
    // them.
    glLoadMatrixd(view.m.data());
    const auto& inst = edit_.Instances();
    const int selected = edit_.SelectedInstance();
    for (int i = 0; i < static_cast<int>(list_.size()); ++i) {
        // Instances beyond the editing state's list count as visible.
        if (i < static_cast<int>(inst.size()) && !inst[static_cast<size_t>(i)].visible) continue;
        const int count = static_cast<int>(Suggestions(i).size());
        for (int n = 0; n < count; ++n) {
            const bool current = i == selected && n == edit_.SuggestionPoint();
            if (edit_.ShowSelectedPointOnly() && !current) continue;
            DrawScaledMarker(gl, PlacedSuggestion(i, n), 0, current, colours, false, scale);
        }
    }
}

bool TPackagePartWindowState::PickRay(const TVec3& start, const TVec3& end) {
    TPart* part = Part();
    if (!part || !EnsurePrepared()) return false;
    TPartPickResult pick;
    const TPartEditMode mode = edit_.Mode();
    if (mode != TPartEditMode::Bone) {
        // A fresh array that carries only visibility, so hidden instances cannot be picked; bone
        // mode skips instance picking entirely.
        LDContentInfoArray info(list_.size());
        const auto& inst = edit_.Instances();
        for (size_t i = 0; i < info.size() && i < inst.size(); ++i)
            info[i].visible = inst[i].visible;
        const TLDPickHit hit = part->PickInstance(list_, info, start, end);
        pick.instance = hit.index;
        pick.instanceDistance = hit.distance;
        // The surface point is set only when an instance was hit.
        if (hit.index >= 0) pick.surface = ToD(hit.point);
    }
    if (mode == TPartEditMode::Point || mode == TPartEditMode::Bone) {
        const TPartPoint* only = edit_.ShowSelectedPointOnly() ? SelectedPoint() : nullptr;
        // With show-selected-point-only on and no selection, point picking is skipped.
        if (!edit_.ShowSelectedPointOnly() || only) {
            // The click went through the current viewport: its markers are the ones seen.
            const TPartPointHit hit = PickPartPoint(*part, start, end, mode == TPartEditMode::Bone, only,
                                                    MarkerScale(Views().CurrentViewPort()));
            // The editing state decides, from the point and its passive flag, whether the hit may
            // be picked.
            if (hit.point && edit_.PointPickable(TObjectHandle(hit.point), hit.point->Passive())) {
                pick.point = TObjectHandle(hit.point);
                pick.pointDistance = hit.distance;
            }
        }
    }
    if (mode == TPartEditMode::SugDB && edit_.SelectedInstance() >= 0) {
        // The selected instance's suggestion points (only the current one while show-selected-only is on).
        const int i = edit_.SelectedInstance();
        const double scale = MarkerScale(Views().CurrentViewPort());
        const int count = static_cast<int>(Suggestions(i).size());
        for (int n = 0; n < count; ++n) {
            if (edit_.ShowSelectedPointOnly() && n != edit_.SuggestionPoint()) continue;
            // The identity matrix is used because PlacedSuggestion already returns model
            // coordinates.
            const double d = PickScaledMarker(PlacedSuggestion(i, n), 0, false, start, end, MatrixIdentity(), scale);
            // Suggestions reuse pointDistance, which no point sets in this mode; the nearest wins,
            // so distances 3.0 then 1.5 keep the second n.
            if (d >= 0 && (pick.suggestion < 0 || d < pick.pointDistance)) {
                pick.suggestion = n;
                pick.pointDistance = d;
            }
        }
    }
    if (mode == TPartEditMode::Bone) {
        const TPartBoneHit hit = part->PickBone(start, end);
        if (hit.bone) {
            pick.bone = TObjectHandle(hit.bone);
            pick.boneDistance = hit.distance;
        }
    }
    const bool changed = edit_.ApplyPick(pick);
    // Called whether or not the pick changed anything.
    SelectionMoved();
    return changed;
}

bool TPackagePartWindowState::NudgeSelection(int axis, int sign, const TKeyMods& mods) {
    const TPartEditMode mode = edit_.Mode();
    // A nudge needs a selected point in point or bone mode and a command runner.
    if ((mode != TPartEditMode::Point && mode != TPartEditMode::Bone) || !SelectedPoint() || !onRunCommand)
        return false;
    // The window's move command of that axis and direction, so the nudge is one of its commands.
    const int offset = std::clamp(axis, 0, 2) * 2 + (sign < 0 ? 1 : 0);
    return onRunCommand(static_cast<int>(TPartEditCommand::MoveXPos) + offset,
                        TPartEditState::NudgeFactor(mods.ctrl, mods.alt));
}

void TPackagePartWindowState::InitState() {
    TEditWindowState::InitState();
    // The configured defaults are applied after the base class has set its own state.
    if (const TConfig* config = Services().config) edit_.ApplyDefaults(*config);
}

void TPackagePartWindowState::Exchange(bool loading) {
    TEditWindowState::Exchange(loading);
    // The editing state is saved or loaded only when there is an element to hold it.
    if (Element()) edit_.Exchange(*Element(), loading);
}

} // namespace qv
