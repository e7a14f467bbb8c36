/*
 * Connects an editing window's state to its view, its window callbacks and the stored view
 * arrangement. The destructor first detaches the view and then tells the window through onGone.
 * InitState applies the configured arrangement, Exchange then lets stored workspace data override
 * it, and a load clears the fresh flag. Whenever skeleton display is not allowed, the render mode
 * falls back to Full.
 */
#include "rig/edit_window_state.h"

#include "app/config.h"

namespace qv {

TEditWindowState::TEditWindowState(IObjectWindow* window, TEditStateServices services)
    : TQVXWindowState(window), services_(services) {}

TEditWindowState::~TEditWindowState() {
    LeaveView();
    if (onGone) onGone();
}

void TEditWindowState::LeaveView() {
    if (IEditView* view = view_) {
        // The pointer is cleared before StateGone runs, so a RequestRedraw or another LeaveView
        // reached from the view's callback finds no view and does nothing.
        view_ = nullptr;
        view->StateGone(*this);
    }
}

void TEditWindowState::SelectionMoved() {
    if (onSelectionChanged) onSelectionChanged();
}

void TEditWindowState::RequestRedraw() {
    if (view_) view_->RequestRedraw();
}

const TConfig& TEditWindowState::ConfigOrDefaults() const {
    static const TConfig defaults;
    return services_.config ? *services_.config : defaults;
}

TViewArrangement& TEditWindowState::ViewDefaults() {
    return ownDefaults_;
}

void TEditWindowState::ApplyViewDefaults(bool loading) {
    TViewArrangement& defaults = ViewDefaults();
    if (!loading) {
        defaults = views_.Arrangement(renderMode_);
        return;
    }
    views_.ApplyArrangement(defaults);
    // A stored skeleton mode is only kept when the kind allows skeletons.
    const bool allowed = defaults.renderMode != TRenderMode::Skeleton || AllowsSkeleton();
    renderMode_ = allowed ? defaults.renderMode : TRenderMode::Full;
    views_.SetContent(ContentCentre(), ContentRadius());
}

void TEditWindowState::InitState() {
    TQVXWindowState::InitState();
    ApplyViewDefaults(true);
}

void TEditWindowState::Exchange(bool loading) {
    TQVXWindowState::Exchange(loading);
    if (loading) fresh_ = false;
    if (TKQXMLElement* e = Element()) ExchangeEditViews(*e, loading, views_, renderMode_, AllowsSkeleton());
}

void TEditWindowState::SetRenderMode(TRenderMode mode) {
    if (mode == TRenderMode::Skeleton && !AllowsSkeleton()) return;
    renderMode_ = mode;
    if (views_.onChange) views_.onChange();
}

} // namespace qv
