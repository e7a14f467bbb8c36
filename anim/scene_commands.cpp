// The scene objects' commands and dialogs: choosing a character's actor and render mode, adding cameras
// to a monitor, editing a monitor, the lights' overview, the error images of unbound characters, and the
// counts the workspace shows for the scene containers.

#include "anim/animation.h"
#include "anim/scene_choices.h"
#include "anim/scene_info.h"
#include "app/language.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "app/resource_catalogue.h"
#include "model/object_manager.h"
#include "model/project_questions.h"
#include "rig/actors.h"

#include <algorithm>

namespace qv {

namespace {

TObjectStatus Unbound(TObjectStatus status, int messageKey) {
    status.ok = false;
    status.stateImage = kStateAlertName;
    status.messageKey = messageKey;
    return status;
}

TAnimation* AnimationAbove(const TQVXObject& object) {
    for (TQVXObject* o = object.Parent(); o; o = o->Parent())
        if (auto* a = dynamic_cast<TAnimation*>(o)) return a;
    return nullptr;
}

} // namespace

// ---- Characters -----------------------------------------------------------------------------------------

TObjectStatus TCharacter::GetStatus() const {
    const TObjectStatus status = TAnimationElmAwareItem::GetStatus();
    return Actor() ? status : Unbound(status, mkObjErrActorNotFound);
}

TObjectStatus TCharacterJoint::GetStatus() const {
    const TObjectStatus status = TAnimationElmAwareItem::GetStatus();
    return ActorJoint() ? status : Unbound(status, mkObjErrActorJointNotFound);
}

bool TCharacter::ChooseActor() {
    IMessageDialog* dialog = Platform().dialog;
    const std::vector<std::pair<std::string, TActor*>> actors = ReachableActors(*this);
    if (!dialog || actors.empty()) return false;
    TDialogRequest request;
    request.caption = request.text = KeyText(mkSelectAnActor);
    request.buttons = Buttons({TMsgButton::Ok, TMsgButton::Cancel});
    for (const auto& [name, actor] : actors) {
        if (actor == Actor()) request.choice = static_cast<int>(request.choices.size());
        request.choices.push_back(name);
    }
    if (dialog->Run(request) != TMsgButton::Ok || request.choice < 0 ||
        request.choice >= static_cast<int>(actors.size()))
        return false;
    TActor* chosen = actors[static_cast<size_t>(request.choice)].second;
    if (chosen == Actor()) return false;
    SetActor(chosen, true);
    MarkPackageModified();
    ManagersOf(*this).RequestUpdate(ufRebuildTree);
    if (IAniElmHost* host = GetAnimation()) host->RequestUpdate();
    return true;
}

bool TCharacter::ChooseRenderMode() {
    ISceneDialogs* dialogs = SceneDialogs();
    TRenderMode mode = renderMode_;
    if (!dialogs || !dialogs->ChooseRenderMode(mode) || mode == renderMode_) return false;
    renderMode_ = mode;
    AfterLoad();
    MarkPackageModified();
    Changed();
    if (IAniElmHost* host = GetAnimation()) host->RequestUpdate();
    return true;
}

// ---- Monitors -------------------------------------------------------------------------------------------

void TMonitorCameras::AfterCreate2() {
    TAnimationItems::AfterCreate2();
    TObjectHandle self = Handle();
    AddCommand({.captionKey = mkObjActNewOutput,
                .handler =
                    [self](IWorkspace* workspace) {
                        auto* slots = self.As<TMonitorCameras>();
                        const std::vector<TMonitorCamera*> added =
                            slots ? slots->AddCameras(nullptr, false, true) : std::vector<TMonitorCamera*>{};
                        if (!added.empty()) ManagersOf(*added.back()).ItemAdded(*added.back(), workspace);
                    },
                .image = "RC_24_MONCAMADD"});
}

TPackageItem* TMonitorCameras::NewItem(IWorkspace*) {
    const std::vector<TMonitorCamera*> added = AddCameras(nullptr, true, false);
    return added.empty() ? nullptr : added.back();
}

std::vector<TMonitorCamera*> TMonitorCameras::AddCameras(TCamera* camera, bool multiSelect, bool noDialog) {
    std::vector<TMonitorCamera*> added;
    if (camera || noDialog) {
        added.push_back(&AddCamera(camera));
        return added;
    }
    ISceneDialogs* dialogs = SceneDialogs();
    TAnimation* animation = AnimationAbove(*this);
    if (!dialogs || !animation) return added;
    std::vector<TCamera*> shown;
    for (int i = 0; i < Count(); ++i)
        if (TCamera* c = At(i)->BoundCamera()) shown.push_back(c);
    TCameraChoice choice{.multiSelect = multiSelect, .offered = animation->Cameras().ListCameras(shown)};
    if (choice.offered.empty()) {
        // Nothing to choose from: say so rather than do nothing.
        ShowMessage(KeyText(mkMonCamsAllShown));
        return added;
    }
    if (!dialogs->ChooseCameras(choice)) return added;
    for (TCamera* c : choice.chosen)
        if (c && std::find(shown.begin(), shown.end(), c) == shown.end()) added.push_back(&AddCamera(c));
    return added;
}

void TMonitor::AfterCreate2() {
    TAnimationItem::AfterCreate2();
    TObjectHandle self = Handle();
    AddCommand({.captionKey = mkObjActEdit,
                .handler =
                    [self](IWorkspace*) {
                        auto* monitor = self.As<TMonitor>();
                        if (ISceneDialogs* dialogs = SceneDialogs(); monitor && dialogs)
                            dialogs->EditMonitor(*monitor);
                    },
                .image = "RC_24_MONCAMEDIT"});
}

// ---- Lights ---------------------------------------------------------------------------------------------

void TLights::AfterCreate2() {
    TAnimationItems::AfterCreate2();
    TObjectHandle self = Handle();
    AddCommand({.captionKey = mkOverview,
                .handler =
                    [self](IWorkspace*) {
                        auto* lights = self.As<TLights>();
                        if (ISceneDialogs* dialogs = SceneDialogs(); lights && dialogs)
                            dialogs->ShowLightOverview(*lights);
                    },
                .image = "RC_24_LIGHTOVERVIEW"});
}

// ---- Information counts ---------------------------------------------------------------------------------

std::vector<std::pair<int, int>> SceneInfoLines(const TQVXObject& object) {
    if (const auto* characters = dynamic_cast<const TCharacters*>(&object)) {
        const TCharacterCounts c = characters->CountCharacters();
        return {{mkInfoCharCount, c.characters}, {mkInfoCharJointCount, c.joints}};
    }
    if (const auto* character = dynamic_cast<const TCharacter*>(&object))
        return {{mkInfoCharJointCount, character->Joints().Count()}};
    if (const auto* joints = dynamic_cast<const TCharacterJoints*>(&object))
        return {{mkInfoCharJointCount, joints->Count()}};
    if (const auto* cameras = dynamic_cast<const TCameras*>(&object)) {
        const TCameraCounts c = cameras->CountCameras();
        return {{mkInfoFPCameraCount, c.firstPerson},
                {mkInfoTPCameraCount, c.thirdPerson},
                {mkInfoAdvCameraCount, c.advanced},
                {mkInfoTotalCameraCount, c.total}};
    }
    if (const auto* cameras = dynamic_cast<const TCamerasSubRoot*>(&object))
        return {{mkInfoCameraCount, cameras->Count()}};
    if (const auto* lights = dynamic_cast<const TLights*>(&object)) {
        const TLightCounts c = lights->CountLights();
        return {{mkInfoDirectionalLightsCount, c.directional},
                {mkInfoPointLightsCount, c.point},
                {mkInfoSpotLightsCount, c.spot},
                {mkInfoTotalLightCount, c.total}};
    }
    if (const auto* lights = dynamic_cast<const TLightsSubRoot*>(&object))
        return {{mkInfoLightCount, lights->Count()}};
    if (const auto* monitors = dynamic_cast<const TMonitors*>(&object))
        return {{mkInfoMonitorCount, monitors->Count()}, {mkInfoCameraCount, monitors->CameraSlotCount()}};
    if (const auto* monitor = dynamic_cast<const TMonitor*>(&object))
        return {{mkInfoCameraCount, monitor->Cameras().Count()}};
    if (const auto* slots = dynamic_cast<const TMonitorCameras*>(&object))
        return {{mkInfoCameraCount, slots->Count()}};
    return {};
}

const std::vector<const TQVXClassInfo*>& SceneInfoClasses() {
    static const std::vector<const TQVXClassInfo*> classes{
        &TCharacters::kClass,     &TCharacter::kClass,     &TCharacterJoints::kClass, &TCameras::kClass,
        &TCamerasSubRoot::kClass, &TLights::kClass,        &TLightsSubRoot::kClass,   &TMonitors::kClass,
        &TMonitor::kClass,        &TMonitorCameras::kClass};
    return classes;
}

} // namespace qv
