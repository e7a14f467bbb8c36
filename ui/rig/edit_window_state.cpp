/*
 * Keeps an edit panel's view arrangement and render mode in the window state and swaps them with
 * the kind's defaults and with the workspace data. InitState first loads the defaults, then
 * Exchange lets stored workspace data override them. The destructor detaches from the panel so
 * that a panel outliving its state stops using it.
 */
#include "ui/rig/edit_window_state.h"

#include "ui/rig/edit_panel.h"

namespace qv {

TEditWindowState::TEditWindowState(IObjectWindow* window) : TQVXWindowState(window) {}

TEditWindowState::~TEditWindowState() {
    LeavePanel();
}

void TEditWindowState::LeavePanel() {
    // panel_ is cleared first, so a second call does nothing. The provider is reset only while the
    // panel still points here, so a panel that has taken another state keeps it.
    if (TEditPanel* panel = panel_) {
        panel_ = nullptr;
        if (panel->Provider() == this) panel->SetProvider(nullptr);
    }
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
    // Skeleton mode from the defaults falls back to Full when this window kind doesn't allow it.
    const bool allowed = defaults.renderMode != TRenderMode::Skeleton || AllowsSkeleton();
    renderMode_ = allowed ? defaults.renderMode : TRenderMode::Full;
    // After a new arrangement the views are given the content's centre and radius again.
    views_.SetContent(ContentCentre(), ContentRadius());
}

void TEditWindowState::InitState() {
    TQVXWindowState::InitState();
    ApplyViewDefaults(true);
}

void TEditWindowState::Exchange(bool loading) {
    TQVXWindowState::Exchange(loading);
    if (TKQXMLElement* e = Element()) ExchangeEditViews(*e, loading, views_, renderMode_, AllowsSkeleton());
}

void TEditWindowState::SetRenderMode(TRenderMode mode) {
    // A disallowed Skeleton request is ignored; any other change notifies the views' onChange
    // listener if one is set.
    if (mode == TRenderMode::Skeleton && !AllowsSkeleton()) return;
    renderMode_ = mode;
    if (views_.onChange) views_.onChange();
}

} // namespace qv
