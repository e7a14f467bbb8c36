/*
 * Keeps the actor window's state: the shown actor (held through a handle), a TActorRenderHelper
 * made for that actor, and the GL context. Selecting, stepping through joints and nudging change
 * the helper's selection and the selected info's test values, then request a redraw. Rendering and
 * picking load the part geometry lazily, and the GPU data is built once after each new context or
 * new helper. Exchange saves and restores the test values and show options in a testValues child
 * of the window's XML element.
 */
#include "rig/actor_window_state.h"

#include "app/config.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "ldraw/ld_library.h"
#include "ldraw/ld_materials.h"
#include "render/gl_api.h"
#include "render/gl_matrices.h"
#include "rig/actors.h"
#include "rig/part_edit_state.h"
#include "rig/parts.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr const char* kRootName = ":mp:";

// Writes three comma-separated values with FloatToStrF at 4, in the form ReadTriple reads back.
std::string Triple(const std::array<double, 3>& v) {
    return FloatToStrF(v[0], 4) + "," + FloatToStrF(v[1], 4) + "," + FloatToStrF(v[2], 4);
}

// A missing or unparsable component keeps its current value and components past the third are
// ignored; for "1,x" v[0] becomes 1 while v[1] and v[2] stay as they were.
void ReadTriple(std::string_view text, std::array<double, 3>& v) {
    std::vector<std::string> parts;
    SplitText(text, ",", parts, false);
    for (size_t i = 0; i < parts.size() && i < 3; ++i)
        v[i] = StrToFloatDef(Trim(parts[i]), v[i]);
}

} // namespace

TActorWindowState::TActorWindowState(IObjectWindow* window, TEditStateServices services)
    : TEditWindowState(window, services) {}

TActorWindowState::~TActorWindowState() {
    // The GPU data goes while the view's context can still be made current.
    LeaveView();
}

std::unique_ptr<TQVXWindowState> MakeActorWindowState(IObjectWindow* window, TEditStateServices services) {
    return std::make_unique<TActorWindowState>(window, services);
}

void TActorWindowState::SetActor(TActor* actor) {
    // The same actor with an existing helper changes nothing, which keeps its selection and test
    // values; a new helper starts without a selection and has its GPU data built at the next
    // render.
    if (actor == Actor() && helper_) return;
    actor_ = TObjectHandle(actor);
    helper_ = actor ? std::make_unique<TActorRenderHelper>(*actor) : nullptr;
    gpuBuilt_ = false;
    if (!helper_) return;
    const TConfig* config = Services().config;
    // Without a config, selected parts are shown and joint orientation is hidden.
    helper_->showSelected = config ? config->defShowSelected : true;
    helper_->showJointOrientation = config ? config->defShowJointOri : false;
    EnsureGeometry();
    // Test values stored with the window apply to the new helper.
    if (Element()) ExchangePose(true);
}

TActor* TActorWindowState::Actor() const {
    return actor_.As<TActor>();
}

void TActorWindowState::EnsureGeometry() const {
    if (TLDLibrary* library = Services().library; helper_ && library && Actor())
        helper_->LoadGeometry(*library);
}

int TActorWindowState::SelectionKind() const {
    return helper_ && Actor() ? helper_->SelectionKind() : 0;
}

TJoint* TActorWindowState::SelectedJoint() const {
    if (SelectionKind() != 2) return nullptr;
    // A nonzero SelectionKind already means a helper and an actor exist.
    return helper_->Info(helper_->SelectionInfo()).Joint();
}

TSpring* TActorWindowState::SelectedSpring() const {
    if (SelectionKind() != 3) return nullptr;
    const int i = helper_->SelectionInfo();
    const auto& springs = helper_->Springs();
    // A spring index outside the current spring list gives no spring.
    return i >= 0 && i < static_cast<int>(springs.size())
               ? springs[static_cast<size_t>(i)].spring.As<TSpring>()
               : nullptr;
}

TActorJointInfo* TActorWindowState::SelectedInfo() const {
    const int kind = SelectionKind();
    if (kind != 1 && kind != 2) return nullptr;
    // Selecting the actor (kind 1) edits the root info at index 0.
    return &helper_->ActorInfo(kind == 1 ? 0 : helper_->SelectionInfo());
}

void TActorWindowState::SelectJoint(const TJoint* joint) {
    if (!helper_ || !Actor()) return;
    // Rebuilding first makes the infos match the actor's current joints; the search starts at 1 to
    // skip the root, and a joint that is not found leaves the selection unchanged.
    helper_->Rebuild();
    for (int i = 1; i < helper_->InfoCount(); ++i)
        if (helper_->Info(i).Joint() == joint) return Select(2, i);
}

void TActorWindowState::SelectSpring(const TSpring* spring) {
    if (!helper_ || !Actor()) return;
    helper_->Rebuild();
    const auto& springs = helper_->Springs();
    for (size_t i = 0; i < springs.size(); ++i)
        if (springs[i].spring.Get() == spring) return Select(3, static_cast<int>(i));
}

void TActorWindowState::SelectActor() {
    if (helper_ && Actor()) Select(1, 0);
}

void TActorWindowState::ClearSelection() {
    if (helper_ && Actor()) Select(0, -1);
}

void TActorWindowState::Select(int kind, int info) {
    // Callers check that a helper exists before calling this.
    helper_->Select(kind, info);
    RequestRedraw();
}

void TActorWindowState::StepJoint(bool forward) {
    if (!helper_ || !Actor()) return;
    helper_->Rebuild();
    const int joints = helper_->InfoCount() - 1;
    if (joints <= 0) return;
    // Joint infos follow the root, depth first: index 1..joints.
    const int current = SelectionKind() == 2 ? helper_->SelectionInfo() - 1 : -1;
    // With 4 joints and info 2 selected, current is 1: forward gives 2 (info 3) and backward gives
    // (1+3)%4 = 0 (info 1), while from current 0 backward wraps to info 4. Adding joints-1 instead
    // of subtracting 1 keeps the modulo non-negative; without a joint selected, forward picks the
    // first joint and backward the last.
    const int next =
        current < 0 ? (forward ? 0 : joints - 1) : (current + (forward ? 1 : joints - 1)) % joints;
    Select(2, next + 1);
    SelectionMoved();
}

bool TActorWindowState::Nudge(bool move, double dx, double dy, double dz) {
    TJoint* joint = SelectedJoint();
    TActorJointInfo* info = SelectedInfo();
    if (!joint || !info) return false;
    // Screen axes: the second goes to the joint's Z, the depth to its Y.
    std::array<double, 3> delta{dx, dz, dy};
    // Freedom holds the three angle flags at 0..2 and the three move flags at 3..5, hence the
    // base.
    const TJointFreedom freedom = joint->Freedom();
    const size_t base = move ? 3 : 0;
    int free = 0, only = -1;
    for (int i = 0; i < 3; ++i)
        if (freedom[base + static_cast<size_t>(i)]) ++free, only = i;
    // With exactly one free axis, the first nonzero screen delta goes to that axis, so any nudge
    // key works; with only Y free, dx 5 gives {0, 5, 0}.
    if (free == 1) {
        const double step = delta[0] != 0 ? delta[0] : delta[1] != 0 ? delta[1] : delta[2];
        delta = {0, 0, 0};
        delta[static_cast<size_t>(only)] = step;
    }
    TXYZDoubleValueObjData& ranges = move ? joint->Movement() : joint->Angles();
    std::array<double, 3>& values = move ? info->values.moves : info->values.angles;
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<size_t>(i);
        if (delta[k] == 0) continue;
        // Each component is held to the joint's range for that axis, so a nudge against a limit
        // changes nothing, returns false and requests no redraw.
        const double v = ranges.Part(i)->Restrict(values[k] + delta[k]);
        changed = changed || v != values[k];
        values[k] = v;
    }
    if (changed) RequestRedraw();
    return changed;
}

TViewArrangement& TActorWindowState::ViewDefaults() {
    TConfig* config = Services().config;
    return config ? config->actorViewDefaults : TEditWindowState::ViewDefaults();
}

void TActorWindowState::ApplyViewDefaults(bool loading) {
    TEditWindowState::ApplyViewDefaults(loading);
    TConfig* config = Services().config;
    if (!config || !helper_) return;
    // Loading copies the config defaults into the helper; saving stores the helper's show options
    // as the new defaults.
    if (loading) {
        helper_->showSelected = config->defShowSelected;
        helper_->showJointOrientation = config->defShowJointOri;
    } else {
        config->defShowSelected = helper_->showSelected;
        config->defShowJointOri = helper_->showJointOrientation;
    }
}

TVec3D TActorWindowState::ContentCentre() const {
    // Without an actor the centre is the origin and the radius 250, matching Bounds without
    // geometry.
    if (!helper_ || !Actor()) return {};
    EnsureGeometry();
    const TActorBounds b = helper_->Bounds();
    return {b.centre.x, b.centre.y, b.centre.z};
}

double TActorWindowState::ContentRadius() const {
    if (!helper_ || !Actor()) return 250;
    EnsureGeometry();
    const TActorBounds b = helper_->Bounds();
    return b.valid ? b.radius : 250;
}

void TActorWindowState::CreateGLResources(TOpenGLContext& gl) {
    // Only the context is recorded here; RenderContent builds the GPU data at the next draw.
    gl_ = &gl;
    gpuBuilt_ = false;
}

void TActorWindowState::FreeGLResources(TOpenGLContext&) {
    if (helper_) helper_->FreeGPUData();
    gpuBuilt_ = false;
    gl_ = nullptr;
}

void TActorWindowState::RenderContent(TOpenGLContext& gl) {
    TActor* actor = Actor();
    // An incomplete actor is neither drawn nor picked.
    if (!helper_ || !actor || actor->Incomplete()) return;
    EnsureGeometry();
    if (!gpuBuilt_) {
        helper_->BuildGPUData(gl);
        gpuBuilt_ = true;
    }
    TLDLibrary* library = Services().library;
    // Colours come from the config or its defaults, with the library's materials when a library is
    // present.
    const TRigColours colours = RigColoursOf(ConfigOrDefaults(), library ? &library->Materials() : nullptr);
    helper_->Draw(gl, CurrentModelView(), RenderMode(), colours);
}

bool TActorWindowState::PickRay(const TVec3& start, const TVec3& end) {
    TActor* actor = Actor();
    if (!helper_ || !actor || actor->Incomplete()) return false;
    EnsureGeometry();
    const TActorHit hit = helper_->Pick(start, end, RenderMode());
    // The old selection is kept only to report whether the pick changed it; a miss clears the
    // selection, and SelectionMoved runs in both cases.
    const int oldKind = helper_->SelectionKind(), oldInfo = helper_->SelectionInfo();
    if (hit.kind > 0)
        helper_->Select(hit.kind, hit.info);
    else
        helper_->Select(0, -1);
    SelectionMoved();
    return oldKind != helper_->SelectionKind() || oldInfo != helper_->SelectionInfo();
}

bool TActorWindowState::NudgeSelection(int axis, int sign, const TKeyMods& mods) {
    if (!SelectedJoint()) return false;
    // The step comes from NudgeFactor for the modifiers, rounded half-even to a whole number; the
    // axis is clamped into 0..2, and shift moves the joint instead of turning it.
    const double step = static_cast<double>(RoundHalfEven(TPartEditState::NudgeFactor(mods.ctrl, mods.alt)));
    std::array<double, 3> d{0, 0, 0};
    d[static_cast<size_t>(std::clamp(axis, 0, 2))] = sign < 0 ? -step : step;
    Nudge(mods.shift, d[0], d[1], d[2]);
    SelectionMoved();
    return true; // the key belongs to the joint even when the step rounds to nothing
}

void TActorWindowState::InitState() {
    TEditWindowState::InitState();
}

void TActorWindowState::Exchange(bool loading) {
    TEditWindowState::Exchange(loading);
    // Test values are exchanged only when the window has an element and a helper.
    if (Element() && helper_) ExchangePose(loading);
}

// The test values of every joint info and the show options, under the window's element.
void TActorWindowState::ExchangePose(bool loading) {
    TKQXMLElement& e = *Element();
    // Rebuilding first makes the written or read infos match the actor's current joints.
    helper_->Rebuild();
    if (!loading) {
        // Saving replaces any earlier testValues child, and the show options are written only when
        // they differ from their defaults.
        if (TKQXMLElement* old = e.FindChild("testValues")) e.Remove(old);
        TKQXMLElement* c = e.AddElement("testValues");
        if (helper_->showJointOrientation) c->SetAttribute("showJointOri", "true");
        if (!helper_->showSelected) c->SetAttribute("showSelected", "false");
        for (int i = 0; i < helper_->InfoCount(); ++i) {
            const TActorJointInfo& info = helper_->ActorInfo(i);
            TKQXMLElement* v = c->AddElement("testValue");
            // The root is written as ":mp:", the name FindInfo maps back to the main part.
            v->SetAttribute("jointName", info.Joint() ? info.Joint()->Name() : std::string(kRootName));
            v->SetAttribute("angle", Triple(info.values.angles));
            v->SetAttribute("move", Triple(info.values.moves));
            v->SetAttribute("visible", info.values.visible ? "true" : "false");
            v->SetAttribute("recHide", info.values.recHide ? "true" : "false");
        }
        return;
    }
    const TKQXMLElement* c = e.FindChild("testValues");
    if (!c) return;
    // Missing attributes read as defaults: showJointOri is false unless "true", and showSelected,
    // visible and recHide are true unless "false".
    helper_->showJointOrientation = SameText(c->GetAttribute("showJointOri"), "true");
    helper_->showSelected = !SameText(c->GetAttribute("showSelected"), "false");
    std::vector<TKQXMLElement*> list;
    c->ChildrenNamed("testValue", list);
    for (const TKQXMLElement* v : list) {
        // FindInfo matches the joint name ignoring case.
        TActorJointInfo* info = helper_->FindInfo(std::string(v->GetAttribute("jointName")));
        if (!info) continue; // a joint deleted since
        ReadTriple(v->GetAttribute("angle"), info->values.angles);
        ReadTriple(v->GetAttribute("move"), info->values.moves);
        info->values.visible = !SameText(v->GetAttribute("visible"), "false");
        info->values.recHide = !SameText(v->GetAttribute("recHide"), "false");
    }
}

} // namespace qv
