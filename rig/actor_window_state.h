#pragma once
// The state of an actor's editing window: the edit views' arrangement (from the edit-window base) and
// the actor posed with the window's own test values by a render helper, its geometry from the library
// of the state's services. The views draw and pick
// through the helper; a click selects a joint, a spring or the actor. The test values and the two show
// options are stored with the window.

#include "model/object_handle.h"
#include "rig/actor_pose.h"
#include "rig/edit_window_state.h"

#include <functional>
#include <memory>

namespace qv {

class TActor;
class TJoint;
class TSpring;

class TActorWindowState : public TEditWindowState {
public:
    explicit TActorWindowState(IObjectWindow* window = nullptr, TEditStateServices services = {});
    ~TActorWindowState() override;

    // The actor shown; set by the window once the state is attached.
    void SetActor(TActor* actor);
    TActor* Actor() const;
    // None until an actor is set (or after it went).
    TActorRenderHelper* Helper() const { return helper_.get(); }
    // The selection of the helper: kind 0 none, 1 the actor, 2 a joint, 3 a spring.
    int SelectionKind() const;
    TJoint* SelectedJoint() const;
    TSpring* SelectedSpring() const;
    // The selected joint info (kinds 1 and 2), none otherwise.
    TActorJointInfo* SelectedInfo() const;
    void SelectJoint(const TJoint* joint);
    void SelectSpring(const TSpring* spring);
    void SelectActor();
    void ClearSelection();
    // The previous or next joint, depth first, wrapping around.
    void StepJoint(bool forward);
    // Adds to the selected joint's angles (or moves) and holds them in the joint's ranges; the screen's
    // second axis goes to Z and the depth to Y. With one free axis of that kind, every nudge goes to it.
    bool Nudge(bool move, double dx, double dy, double dz);

    // ---- The edit views' provider ----
    TViewArrangement& ViewDefaults() override;
    TVec3D ContentCentre() const override;
    double ContentRadius() const override;
    bool AllowsSkeleton() const override { return true; }
    // The show options go with the views' arrangement: applied from and stored into the configuration.
    void ApplyViewDefaults(bool loading) override;
    void CreateGLResources(TOpenGLContext& gl) override;
    void FreeGLResources(TOpenGLContext& gl) override;
    bool PickRay(const TVec3& start, const TVec3& end) override;
    void RenderContent(TOpenGLContext& gl) override;
    bool NudgeSelection(int axis, int sign, const TKeyMods& mods) override;

    void InitState() override;
    void Exchange(bool loading) override;

private:
    void EnsureGeometry() const;
    // Selects in the helper; the view draws the new highlight.
    void Select(int kind, int info);
    void ExchangePose(bool loading);

    TObjectHandle actor_;
    std::unique_ptr<TActorRenderHelper> helper_;
    bool gpuBuilt_ = false;
    TOpenGLContext* gl_ = nullptr;
};

// The window state factory of actors' windows.
std::unique_ptr<TQVXWindowState> MakeActorWindowState(IObjectWindow* window, TEditStateServices services);

} // namespace qv
