/*
 * Reads and writes the per-workspace state of a tree object and the placement of an object's
 * window to an XML element, with one Exchange method per class serving both directions through its
 * loading flag. An object state registers with the project manager in Initialize and unregisters
 * on destruction only if that registration happened. Both Exchange methods return at once until an
 * element is attached. A window state reads live values from its window before saving and pushes
 * loaded values into the window after reading, so a present window is the source on save and the
 * target on load.
 */
#include "model/object_states.h"

#include "foundation/text_utils.h"
#include "model/model_services.h"
#include "model/qvx_object.h"
#include "model/xml_omit.h"

namespace qv {

// ---- TQVXObjectState ----------------------------------------------------------------------------------

TQVXObjectState::TQVXObjectState(TQVXObject& object, IWorkspace* workspace)
    : object_(object), workspace_(workspace) {}

TQVXObjectState::~TQVXObjectState() {
    // registered_ is set only when a project manager existed at Initialize, so a state that was
    // never initialized never asks a manager to unregister it.
    if (registered_)
        if (IProjectManager* projects = ModelServices().projects) projects->UnregisterObjectState(*this);
}

void TQVXObjectState::Initialize() {
    if (IProjectManager* projects = ModelServices().projects) {
        registered_ = true;
        projects->RegisterObjectState(*this);
    }
}

void TQVXObjectState::Exchange(bool loading) {
    if (!element_) return;
    if (!loading) {
        const std::string id = object_.GetId();
        if (id.empty())
            element_->RemoveAttribute("id");
        else
            element_->SetAttribute("id", id);
    }
    ExchangeFields(loading);
    // Loading ends here; saving goes on only for an element with no child elements, to see whether
    // the id is all that is left.
    if (loading || element_->FirstChild()) return;
    // Any attribute other than id with a nonempty value keeps the id; an element whose other
    // attributes are all empty, or that has none, loses its id too.
    for (const TKQXMLAttribute* a = element_->FirstAttribute(); a; a = a->Next())
        if (a->Name() != "id" && !a->Value().empty()) return;
    element_->RemoveAttribute("id");
}

void TQVXObjectState::ExchangeFields(bool loading) {
    element_->ExchangeBool("expanded", false, true, loading, expanded_);
    if (!loading) OmitIfEmpty(*element_, "expanded");
}

// ---- TQVXWindowState ----------------------------------------------------------------------------------

void TQVXWindowState::DefaultPlacement(int& left, int& top, int& width, int& height) const {
    left = 1;
    top = 1;
    width = 800;
    height = 600;
}

void TQVXWindowState::Notify(int code) {
    if (window_) window_->Notify(code);
}

void TQVXWindowState::SetPlacement(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

void TQVXWindowState::ExchangePos(bool loading) {
    int dl = 0, dt = 0, dw = 0, dh = 0;
    DefaultPlacement(dl, dt, dw, dh);
    // When saving, the live window's placement overwrites the stored fields before they are
    // checked and written.
    if (!loading && window_) window_->GetPlacement(left_, top_, width_, height_);
    if (loading) {
        std::vector<int32_t> pos(4);
        const int32_t defaults[4] = {dl, dt, dw, dh};
        element_->ExchangeIntArray("pos", defaults, false, true, pos);
        SetPlacement(pos[0], pos[1], pos[2], pos[3]);
    }
    // A size of 0 or less is no size: the class's default takes its place. Left and top keep what
    // was stored, because on a desktop of several monitors 0 and negative coordinates are real places.
    if (loading || defaultsApplied_) {
        if (width_ <= 0) width_ = dw;
        if (height_ <= 0) height_ = dh;
    }
    if (loading) {
        if (window_) window_->SetPlacement(left_, top_, width_, height_);
        return;
    }
    std::vector<int32_t> pos{left_, top_, width_, height_};
    element_->ExchangeIntArray("pos", {}, false, false, pos);
}

void TQVXWindowState::Exchange(bool loading) {
    if (!element_) return;
    if (!loading) {
        if (window_)
            element_->SetAttribute("desktop", window_->DesktopName());
        else
            element_->RemoveAttribute("desktop");
    }
    ExchangePos(loading);
    IWindowManager* windows = ModelServices().windows;
    if (!loading && window_ && windows) {
        // Order and z-order come from the window manager only when saving; without a window or a
        // manager the values read at the last load are written back.
        order_ = windows->WindowOrderIndex(*window_);
        zOrder_ = windows->ZOrderIndex(*window_);
    }
    element_->ExchangeInt("order", -1, true, loading, order_);
    element_->ExchangeInt("zOrder", -1, true, loading, zOrder_);
    if (loading) {
        current_ = SameText(element_->GetAttribute("current"), "true");
        if (current_ && window_) window_->MakeCurrentInDesktop();
        return;
    }
    OmitIfEmpty(*element_, "order");
    OmitIfEmpty(*element_, "zOrder");
    // Without a window, the flag read at the last load is written back unchanged.
    if (window_) current_ = window_->IsCurrentInDesktop();
    element_->SetAttribute("current", current_ ? "true" : "false");
}

} // namespace qv
