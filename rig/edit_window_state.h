#pragma once
// The window state of an editing window whose content is shown in an edit view: it supplies what the
// view draws and picks, and it keeps the view arrangement and render mode, so they are stored with the
// window in the workspace data and survive the view. Each kind of editing window derives from it and
// answers the content operations. No widgets: the view is reached through IEditView, and tests drive a
// state without a display.

#include "model/object_states.h"
#include "render/edit_views.h"
#include "rig/edit_view.h"

#include <functional>

namespace qv {

class TConfig;
class TLDLibrary;
class TOpenGLContext;

// What an editing window's state works with, handed in by whoever makes the state (the studio's window
// registration, a test).
struct TEditStateServices {
    // The kind's default arrangement, the edit steps and defaults, the colours and show options. None:
    // the state keeps an arrangement of its own and uses the configuration's built-in values.
    TConfig* config = nullptr;
    // Where the content's LDraw files come from. None: the state has nothing to show.
    TLDLibrary* library = nullptr;
    // Whether the suggestion database is there to offer points (a part window's suggestion mode). None:
    // it is not.
    std::function<bool()> suggestionsAvailable;
};

// Gives the services a state is made with when its window opens (the library comes after the windows'
// registration).
using TEditStateServicesSource = std::function<TEditStateServices()>;

class TEditWindowState : public TQVXWindowState {
public:
    explicit TEditWindowState(IObjectWindow* window = nullptr, TEditStateServices services = {});
    // A state may go before its view (its object is freed first): the view lets go of it, then the
    // window hears onGone.
    ~TEditWindowState() override;

    // The arrangement new windows of this kind start with (usually a record of the configuration).
    virtual TViewArrangement& ViewDefaults();
    // Where the views look and how far they reach; the origin and 250 without content.
    virtual TVec3D ContentCentre() const { return {}; }
    virtual double ContentRadius() const { return 250; }
    virtual bool AllowsSkeleton() const { return false; }
    // Loading: the defaults into the views; saving: the views into the defaults.
    virtual void ApplyViewDefaults(bool loading);
    // With the view's context current.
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
    // True until a stored window state was read: the window then starts looking at the whole content.
    bool Fresh() const { return fresh_; }
    const TEditStateServices& Services() const { return services_; }

    // The view showing this state (set by the view). Derived states that hold GL resources call
    // LeaveView from their destructor, while their FreeGLResources can still run.
    void SetView(IEditView* view) { view_ = view; }
    IEditView* View() const { return view_; }
    void LeaveView();

    // Called after a click or a step changed the selection (the window follows it in the tree and its
    // tool bar).
    std::function<void()> onSelectionChanged;
    // Called when the state goes (before its window, when the object is freed first).
    std::function<void()> onGone;
    // Asks the window to run one of its commands (a keyboard nudge runs the matching move with its
    // factor); true when it ran.
    std::function<bool(int command, double factor)> onRunCommand;

protected:
    // The selection changed through the state's own operations: the window hears it.
    void SelectionMoved();
    // What the state shows changed: the view draws again.
    void RequestRedraw();
    // The configuration's values, or its built-in ones without a configuration.
    const TConfig& ConfigOrDefaults() const;

private:
    TEditStateServices services_;
    IEditView* view_ = nullptr;
    TEditViews views_;
    TRenderMode renderMode_ = TRenderMode::Full;
    TViewArrangement ownDefaults_;
    bool fresh_ = true;
};

} // namespace qv
