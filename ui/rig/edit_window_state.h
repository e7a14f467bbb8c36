#pragma once
// The window state of an editing window whose content is shown in an edit panel: it supplies what the
// panel draws and picks, and it keeps the panel's view arrangement and render mode, so they are stored
// with the window in the workspace data and survive the panel. Each kind of editing window derives
// from it and answers the content operations.

#include "model/object_states.h"
#include "render/edit_views.h"

namespace qv {

class TEditPanel;
class TOpenGLContext;

class TEditWindowState : public TQVXWindowState {
public:
    explicit TEditWindowState(IObjectWindow* window = nullptr);
    // A state may go before its panel (its object is freed first): the panel lets go of it.
    ~TEditWindowState() override;

    // The arrangement new windows of this kind start with (usually a record of the configuration).
    virtual TViewArrangement& ViewDefaults();
    // Where the views look and how far they reach; the origin and 250 without content.
    virtual TVec3D ContentCentre() const { return {}; }
    virtual double ContentRadius() const { return 250; }
    virtual bool AllowsSkeleton() const { return false; }
    // Loading: the defaults into the views; saving: the views into the defaults.
    virtual void ApplyViewDefaults(bool loading);
    // With the panel's context current.
    virtual void CreateGLResources(TOpenGLContext& /*gl*/) {}
    virtual void FreeGLResources(TOpenGLContext& /*gl*/) {}
    // A ray in world coordinates from the near to the far plane; true when something was picked.
    virtual bool PickRay(const TVec3& /*start*/, const TVec3& /*end*/) { return false; }
    // Draws the content with the view's model-view matrix loaded and lighting on.
    virtual void RenderContent(TOpenGLContext& /*gl*/) {}
    // An arrow or page key while the window has a selection of its own to move: moves it one step
    // along the world axis (0..2) in the direction of `sign` and returns true. False lets the view pan.
    virtual bool NudgeSelection(int /*axis*/, int /*sign*/, const TKeyMods& /*mods*/) { return false; }

    // The configured arrangement first, then whatever the workspace stored overrides it.
    void InitState() override;
    void Exchange(bool loading) override;

    TEditViews& Views() { return views_; }
    const TEditViews& Views() const { return views_; }
    TRenderMode RenderMode() const { return renderMode_; }
    void SetRenderMode(TRenderMode mode);

    // The panel showing this state (set by the panel). Derived states that hold GL resources call
    // LeavePanel from their destructor, while their FreeGLResources can still run.
    void SetPanel(TEditPanel* panel) { panel_ = panel; }
    void LeavePanel();

private:
    TEditPanel* panel_ = nullptr;
    TEditViews views_;
    TRenderMode renderMode_ = TRenderMode::Full;
    TViewArrangement ownDefaults_;
};

} // namespace qv
