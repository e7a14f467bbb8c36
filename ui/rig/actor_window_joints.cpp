// The actor window's commands that change the actor: joints appended, inserted, repeated and edited
// through the joint dialog, and springs added.
#include "ui/rig/actor_window.h"

#include "model/object_manager.h"
#include "rig/actors.h"
#include "rig/joint_choice.h"
#include "rig/parts.h"
#include "rig/springs.h"
#include "ui/common/studio_managers.h"
#include "ui/rig/edit_panel.h"
#include "ui/rig/spring_dialog.h"

namespace qv {

namespace {

// The first point of `part` the joint dialog offers that no joint below `host` hangs from yet (and
// that is not the actor's centre): the likely place for a new joint.
TPartPoint* FreeFromPoint(const TJointAware& host, TPart* part, const TActor& actor) {
    // Candidates are tried in the order JointChoicePoints returns them.
    const std::vector<TPartPoint*> points = JointChoicePoints(part, false);
    for (TPartPoint* p : points) {
        // The actor's centre counts as used only on the actor's main part.
        bool used = p == actor.CenterPoint() && part == actor.MainPart();
        // Checks only host's direct joints, not joints further down.
        for (int i = 0; i < host.JointCount() && !used; ++i)
            used = host.JointAt(i)->FromPoint() == p;
        if (!used) return p;
    }
    // When every point is taken, falls back to the first one; returns null when the part offers no
    // points.
    return points.empty() ? nullptr : points.front();
}

} // namespace

void TfrmeActorWindow::AppendJoint() {
    TActor* actor = Actor();
    TJoint* selected = State()->SelectedJoint();
    // The new joint hangs under the selected joint, or under the actor's joint list when no joint
    // is selected.
    TJointAware& host = selected ? static_cast<TJointAware&>(*selected) : actor->Joints();
    TJointRequest request{.mode = TJointDialogMode::AppendJoint, .actor = actor};
    request.fromPart = host.HostPart();
    request.fromPoint = FreeFromPoint(host, request.fromPart, *actor);
    PreselectAll(request);
    IRigDialogs* dialogs = RigDialogs();
    // Without the dialog service, or when the dialog is cancelled, nothing changes.
    if (!dialogs || !dialogs->ChooseJoint(request)) return;
    // Uses the dialog's choices, which can replace the preselected from point.
    TJoint& joint = host.AddJoint(request.fromPoint, request.toPart, request.toPoint, {}, request.freedom);
    // Selects the new joint before the tree rebuild and FollowInTree, so the tree follows it.
    State()->SelectJoint(&joint);
    if (ObjectManager) ObjectManager->RequestUpdate(ufRebuildTree);
    FollowInTree();
}

void TfrmeActorWindow::AppendSameJoint() {
    // Relies on CanRun's RepeatsParentLink check for a selected leaf joint.
    TJoint& joint = State()->SelectedJoint()->Duplicate();
    State()->SelectJoint(&joint);
    if (ObjectManager) ObjectManager->RequestUpdate(ufRebuildTree);
    FollowInTree();
}

// In front of the selected joint; without one, a new main part in front of the old one.
void TfrmeActorWindow::InsertJoint() {
    TActor* actor = Actor();
    TJoint* joint = State()->SelectedJoint();
    if (!joint) {
        TJointRequest request{.mode = TJointDialogMode::InsertMainPart, .actor = actor};
        request.toPart = actor->MainPart();
        PreselectAll(request);
        IRigDialogs* dialogs = RigDialogs();
        if (!dialogs || !dialogs->ChooseJoint(request)) return;
        TJoint* added =
            actor->InsertMainPart(request.mainPart, request.centre, request.fromPoint, request.toPoint);
        // A null result leaves the selection as it was.
        if (!added) return;
        added->SetFreedom(request.freedom);
        State()->SelectJoint(added);
        FollowInTree();
        return;
    }
    // The dialog starts from the selected joint's current links and freedom.
    TJointRequest request{.mode = TJointDialogMode::InsertJoint,
                          .actor = actor,
                          .fromPart = joint->ParentPart(),
                          .fromPoint = joint->FromPoint(),
                          .toPart = joint->ToPart(),
                          .toPoint = joint->ToPoint(),
                          .freedom = joint->Freedom()};
    PreselectAll(request);
    IRigDialogs* dialogs = RigDialogs();
    if (!dialogs || !dialogs->ChooseJoint(request)) return;
    // The new joint is placed in front of the selected joint, using the dialog's insert fields.
    TJoint* inserted = joint->InsertJointBefore(request.insertPart, request.insertFrom, request.insertTo);
    if (!inserted) return;
    inserted->SetFreedom(request.freedom);
    // The dialog can change the selected joint's to point. Only then are its links rewritten,
    // keeping its from point and to part.
    if (request.toPoint != joint->ToPoint())
        joint->SetLinks(joint->FromPoint(), joint->ToPart(), request.toPoint);
    State()->SelectJoint(inserted);
    if (ObjectManager) ObjectManager->RequestUpdate(ufRebuildTree);
    FollowInTree();
}

// The selected spring's ends, the selected joint's links and freedom, else the main part's centre.
void TfrmeActorWindow::Edit() {
    TActor* actor = Actor();
    if (TSpring* spring = State()->SelectedSpring()) {
        // Repaints only when EditSpring returns a spring.
        if (EditSpring(*actor, spring, this)) Panel()->update();
        return;
    }
    IRigDialogs* dialogs = RigDialogs();
    if (!dialogs) return;
    if (TJoint* joint = State()->SelectedJoint()) {
        // keepToPart is set when the joint carries sub-joints.
        TJointRequest request{.mode = TJointDialogMode::EditJoint,
                              .actor = actor,
                              .fromPart = joint->ParentPart(),
                              .fromPoint = joint->FromPoint(),
                              .toPart = joint->ToPart(),
                              .toPoint = joint->ToPoint(),
                              .freedom = joint->Freedom(),
                              .keepToPart = joint->JointCount() > 0};
        if (!dialogs->ChooseJoint(request)) return;
        joint->SetLinks(request.fromPoint, request.toPart, request.toPoint);
        joint->SetFreedom(request.freedom);
    } else {
        TJointRequest request{.mode = TJointDialogMode::EditMainPart,
                              .actor = actor,
                              .mainPart = actor->MainPart(),
                              .centre = actor->CenterPoint()};
        if (!dialogs->ChooseJoint(request)) return;
        // With no joint selected, the dialog edits the main part and its centre.
        actor->SetMainPart(request.mainPart, request.centre);
    }
    if (ObjectManager) ObjectManager->RequestUpdate(ufRebuildTree);
}

void TfrmeActorWindow::AddSpring() {
    TActor* actor = Actor();
    // The two ends are chosen first; cancelling adds nothing.
    TSpring* spring = EditSpring(*actor, nullptr, this);
    // A null result means the dialog was cancelled, so nothing is selected or rebuilt.
    if (!spring) return;
    State()->SelectSpring(spring);
    if (ObjectManager) ObjectManager->RequestUpdate(ufRebuildTree);
    FollowInTree();
}

} // namespace qv
