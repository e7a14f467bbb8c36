/*
 * Implements the camera switch action and its main data. The action holds the camera as an object
 * handle, while the main data keeps a name string in camera for the property row and the file.
 * PrepareValues, ResolveReferences, ExchangeData and ElementsRenamedNotice copy the handle's
 * present name into that string; editing the row and BindReferences turn a name back into a
 * handle. Camera() accepts the handle only while the camera still lies in this action's
 * animation's camera container, so a deleted or foreign camera reads as none. That makes the
 * action inactive and its status an alert. At evaluation, Compute asks the evaluating animation to
 * switch its output camera.
 */
#include "anim/camera_action.h"

#include "anim/animation.h"
#include "anim/gen_kinds.h"
#include "anim/sequences.h"
#include "app/language.h"
#include "app/message_keys.h"
#include "app/resource_catalogue.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "model/object_manager.h"
#include "model/package.h"

namespace qv {

namespace {

const TNameRecord kCameraActionRecord{"aniActionCamera", mkAACameraCap};
// The row index of the camera value in the main data's children.
constexpr int kCameraRow = 3; // after name, enabled and offset

} // namespace

const TQVXClassInfo TCameraAniAction::kClass{.className = "TCameraAniAction",
                                             .base = &TCustomGenImpAniAction::kClass,
                                             .nameRecord = &kCameraActionRecord};
const TPackageItemClass TCameraAniAction::kItemClass{&TCameraAniAction::kClass, "aniActionCamera",
                                                     &AddPackageItemOf<TCameraAniAction>};

void RegisterCameraAction() {
    AniActionClasses().Register(TCameraAniAction::kItemClass, arCamera);
}

// ---- Main data -------------------------------------------------------------------------------------------

void TCameraAniActionMainData::CreateChildren() {
    TAniActionMainData::CreateChildren();
    AddValue(mkCamera, &camera);
}

void TCameraAniActionMainData::PrepareValues() {
    camera = static_cast<TCameraAniAction*>(Owner())->CameraName();
}

// Edits to any other row go to the base class unchanged.
void TCameraAniActionMainData::ChildEdited(int index, std::string& text, bool& accept) {
    if (index != kCameraRow) {
        TAniActionMainData::ChildEdited(index, text, accept);
        return;
    }
    // Only a camera of the same animation, or none.
    text = Trim(text);
    auto* action = static_cast<TCameraAniAction*>(Owner());
    if (text.empty()) return;
    auto* animation = dynamic_cast<TAnimation*>(action->GetAnimation());
    // An unknown name is reported through the object manager when there is one, and the edit is
    // refused either way.
    if (!animation || !animation->Cameras().FindCamera(text)) {
        if (IObjectManager* objects = ModelServices().objects)
            objects->ReportError(nullptr, KeyText(mkObjErrCameraNotFound));
        accept = false;
    }
}

void TCameraAniActionMainData::ChildValueSet(int index, bool byUser) {
    if (index != kCameraRow) {
        TAniActionMainData::ChildValueSet(index, byUser);
        return;
    }
    // The edited name binds here: resolving would first take back the bound camera's name.
    auto* action = static_cast<TCameraAniAction*>(Owner());
    auto* animation = dynamic_cast<TAnimation*>(action->GetAnimation());
    // camera already holds the edited name here. An empty name, or an action outside a TAnimation,
    // unbinds the camera.
    action->SetCamera(animation && !camera.empty() ? animation->Cameras().FindCamera(camera) : nullptr);
}

void TCameraAniActionMainData::Exchange(TKQXMLElement& e, bool loading) {
    TAniActionMainData::Exchange(e, loading);
    e.ExchangeStr("camera", "", true, loading, camera);
}

// ---- The action ------------------------------------------------------------------------------------------

TAniActionMainData& TCameraAniAction::CreateMainData() {
    return RootData().AddTyped<TCameraAniActionMainData>(this);
}

TAnimation* TCameraAniAction::Animation() const {
    return dynamic_cast<TAnimation*>(GetAnimation());
}

TCamera* TCameraAniAction::Camera() const {
    TCamera* c = camera_.As<TCamera>();
    const TAnimation* animation = c ? Animation() : nullptr;
    // The container check rejects a handle whose camera is not in this action's animation's
    // cameras.
    return animation && c->Container() == &animation->Cameras() ? c : nullptr;
}

std::string TCameraAniAction::CameraName() const {
    if (const TCamera* c = Camera()) return c->GetName();
    // A non-zero handle id that no longer resolves means the camera is gone, so the name is empty.
    // With no handle at all, the stored string is returned, as after loading and before binding.
    return camera_.Id() != 0 ? std::string() : Data().camera;
}

void TCameraAniAction::SetCamera(TCamera* camera) {
    camera_ = camera ? camera->Handle() : TObjectHandle();
    Data().camera = camera ? camera->GetName() : std::string();
    Changed(false, true);
}

bool TCameraAniAction::IsActive() const {
    return TAniAction::IsActive() && Camera();
}

void TCameraAniAction::Compute(int32_t, double) {
    TCamera* camera = Camera();
    // The camera switch goes to the evaluation host, not the owning animation. Nothing happens
    // unless the host is a TAnimation and the camera resolves.
    auto* animation = dynamic_cast<TAnimation*>(EvaluationHost());
    if (camera && animation) animation->SwitchOutputCamera(camera);
}

void TCameraAniAction::ResolveReferences() {
    Data().camera = CameraName();
    const TAnimation* animation = Animation();
    // Looks the present name up again in the animation's cameras. A miss clears the handle but
    // keeps the name, which BindReferences then reports.
    TCamera* found =
        animation && !Data().camera.empty() ? animation->Cameras().FindCamera(Data().camera) : nullptr;
    camera_ = found ? found->Handle() : TObjectHandle();
    if (found) Data().camera = found->GetName();
}

void TCameraAniAction::BindReferences() {
    ResolveReferences();
    // Nothing is reported when a camera is bound or no name was stored.
    if (Camera() || Data().camera.empty()) return;
    const TAnimation* animation = Animation();
    AddLoadProblem(OwningPackage(), llWarning,
                   FormatMsg("Camera \"%1\" not found in animation \"%2\", reference cleared.",
                             {Data().camera, animation ? animation->GetName() : std::string()}),
                   liNone);
    // The name is cleared after the warning, so a later save writes no camera.
    Data().camera.clear();
}

void TCameraAniAction::ExchangeData(bool loading) {
    // Saving refreshes the name from the handle first; loading leaves the read string for
    // BindReferences.
    if (!loading) Data().camera = CameraName();
    TCustomGenImpAniAction::ExchangeData(loading);
}

void TCameraAniAction::ElementsRenamedNotice() {
    Data().camera = CameraName();
}

TObjectStatus TCameraAniAction::GetStatus() const {
    TObjectStatus status = TAniAction::GetStatus();
    // This uses the same test as IsActive: without a resolvable camera, the status is not ok and
    // shows the camera-not-found message.
    if (!Camera()) {
        status.ok = false;
        status.stateImage = kStateAlertName;
        status.messageKey = mkObjErrCameraNotFound;
    }
    return status;
}

void TCameraAniAction::GetInfoLines(std::vector<TInfoLine>& lines) const {
    TCustomGenImpAniAction::GetInfoLines(lines);
    const std::string name = CameraName();
    // An empty name shows as the "none" text.
    lines.push_back({KeyText(mkCamera), name.empty() ? KeyText(mkNone) : name});
}

} // namespace qv
