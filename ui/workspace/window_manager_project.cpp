// The window manager's part of the project (workspaces, desktops and window states in the workspace
// data) and the services the model reaches it through (IWindowManager, IWorkspaceManager).
#include "ui/common/studio_managers.h"
#include "ui/workspace/window_manager.h"

#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "model/project_manager.h"
#include "ui/workspace/window_manager_internal.h"
#include "ui/workspace/workspace_window.h"

namespace qv {

using namespace wm;

// ---- Project data ----

void TWindowManager::Exchange(bool loading) {
    // Workspaces are exchanged before desktops, so on loading the current desktop is looked up by
    // the name already held by the existing desktops. Window and object states are exchanged
    // before ArrangeByStoredOrder reads their Order and ZOrder.
    for (auto& ws : workspaces_)
        ExchangeWorkspace(*ws, loading);
    for (auto& d : desktops_)
        ExchangeDesktop(*d, loading);
    for (auto& w : windows_)
        if (TQVXWindowState* s = StateOf(*w)) s->Exchange(loading);
    if (TQVXObject* root = DefaultRoot())
        ForEachObject(*root, [loading](TQVXObject& o) {
            for (int i = 0; i < o.ObjectStateCount(); ++i)
                o.ObjectStateAt(i)->Exchange(loading);
        });
    // Only loading reorders windows, arranges every workspace and refreshes. Saving just writes.
    if (loading) {
        ArrangeByStoredOrder();
        for (auto& ws : workspaces_)
            Arrange(*ws);
        RefreshAll(rfAll);
    }
}

namespace {

TQVXObject* FindById(TQVXObject* root, const std::string& id) {
    // A null root or empty id yields null. The walk visits the whole tree, but the first match
    // depth-first, parents before children, is kept.
    if (!root || id.empty()) return nullptr;
    TQVXObject* found = nullptr;
    ForEachObject(*root, [&](TQVXObject& o) {
        if (!found && o.GetId() == id) found = &o;
    });
    return found;
}

} // namespace

TKQXMLElement* TWindowManager::ElementOf(const TWorkSpace& workspace) const {
    // Without a ProjectManager, the element stored on the workspace itself is used.
    if (!ProjectManager) return workspace.element;
    return ProjectManager->WorkspaceElement(workspace);
}

TKQXMLElement* TWindowManager::ElementOf(const TDesktop& desktop) const {
    if (!ProjectManager) return desktop.element;
    TKQXMLElement* ws = desktop.workspace ? ElementOf(*desktop.workspace) : nullptr;
    TKQXMLElement* list = ws ? ws->FindChild("Desktops") : nullptr;
    // The desktop's element is the child of the workspace's "Desktops" element tagged with the
    // desktop's IDesktop pointer. It is null when any step is missing.
    return list ? list->FindByTag(static_cast<const IDesktop*>(&desktop)) : nullptr;
}

void TWindowManager::ExchangeWorkspace(TWorkSpace& ws, bool loading) {
    TKQXMLElement* e = ElementOf(ws);
    if (!e) return;
    // FindOrAddChild makes sure the SearchDialog child exists even when loading, so search is
    // never null below.
    TKQXMLElement* search = e->FindOrAddChild("SearchDialog");
    if (!loading) {
        e->SetAttribute("index", std::to_string(ws.monitorIndex));
        e->SetAttribute("curDesktop", ws.currentDesktop ? ws.currentDesktop->name : std::string());
        TQVXObject* root = ws.treeRoot.Get();
        // The root is saved as empty when it is the default root. Loading then finds nothing for
        // the empty id, so the tree root becomes a null handle.
        e->SetAttribute("curRoot", root && root != DefaultRoot() ? root->GetId() : std::string());
        TQVXObject* selected = ws.selected.Get();
        e->SetAttribute("curObject", selected ? selected->GetId() : std::string());
        search->SetAttribute("fromRoot", ws.searchFromRoot ? "true" : "false");
        search->SetAttribute("text", ws.searchText);
    } else {
        // An unknown or empty desktop name leaves the current desktop unchanged.
        if (TDesktop* d = FindDesktop(std::string(e->GetAttribute("curDesktop")), &ws)) ws.currentDesktop = d;
        ws.treeRoot = TObjectHandle(FindById(DefaultRoot(), std::string(e->GetAttribute("curRoot"))));
        ws.selected = TObjectHandle(FindById(DefaultRoot(), std::string(e->GetAttribute("curObject"))));
        // Any value other than "false" under SameText, including an empty one, turns searching
        // from the root on.
        ws.searchFromRoot = !SameText(search->GetAttribute("fromRoot"), "false");
        ws.searchText = std::string(search->GetAttribute("text"));
    }
    // The layout is exchanged in both directions. On loading, the tree is rebuilt before the saved
    // selection is applied to it.
    if (ws.window) ws.window->ExchangeLayout(*e, loading);
    if (loading && ws.window) {
        ws.window->RebuildTree();
        ws.window->SetCurrentObject(ws.selected.Get());
    }
}

void TWindowManager::ExchangeDesktop(TDesktop& desktop, bool loading) {
    TKQXMLElement* e = ElementOf(desktop);
    if (!e) return;
    if (!loading) {
        // Saving writes name and mode, but loading reads back only the mode.
        e->SetAttribute("name", desktop.name);
        e->SetAttribute("mode", DesktopModeName(desktop.mode));
        return;
    }
    const std::string_view mode = e->GetAttribute("mode");
    // A mode other than windowed or tabbed leaves desktop.mode as it was.
    if (SameText(mode, "windowed")) desktop.mode = TDesktopMode::Windowed;
    if (SameText(mode, "tabbed")) desktop.mode = TDesktopMode::Tabbed;
}

// ---- IWindowManager ----

std::vector<IWorkspace*> TWindowManager::Workspaces() const {
    std::vector<IWorkspace*> list;
    for (const auto& ws : workspaces_)
        list.push_back(ws.get());
    return list;
}

IWorkspace* TWindowManager::CurrentWorkspace() const {
    // A workspace whose window is active wins. Otherwise main_, then the first workspace, is used,
    // and null only when there are no workspaces.
    for (const auto& ws : workspaces_)
        if (ws->window && ws->window->isActiveWindow()) return ws.get();
    return main_ ? main_ : (workspaces_.empty() ? nullptr : workspaces_.front().get());
}

void TWindowManager::OpenObjectWindow(TQVXObject& object, IWorkspace* workspace) {
    // A null workspace means the current one. A workspace this manager does not own opens nothing.
    if (TWorkSpace* ws = AsWorkspace(workspace ? workspace : CurrentWorkspace()))
        OpenWindow(*ws, nullptr, object);
}

int TWindowManager::WindowOrderIndex(const IObjectWindow& window) const {
    // The returned indexes are positions in windows_ (tab order) and zOrder_ (back to front), or
    // -1 for an unknown window.
    return IndexIn(windows_, &window);
}

int TWindowManager::ZOrderIndex(const IObjectWindow& window) const {
    for (size_t i = 0; i < zOrder_.size(); ++i)
        if (zOrder_[i] == &window) return static_cast<int>(i);
    return -1;
}

TWorkSpace* TWindowManager::AsWorkspace(IWorkspace* workspace) const {
    // Identity lookup, so a foreign IWorkspace maps to null and the callers below do nothing.
    for (const auto& ws : workspaces_)
        if (ws.get() == workspace) return ws.get();
    return nullptr;
}

TDesktop* TWindowManager::AsDesktop(IDesktop* desktop) const {
    for (const auto& d : desktops_)
        if (d.get() == desktop) return d.get();
    return nullptr;
}

// ---- IWorkspaceManager ----

void TWindowManager::EndInspectorEdit(IWorkspace& workspace) {
    if (TWorkSpace* ws = AsWorkspace(&workspace); ws && ws->window) ws->window->EndInspectorEdit();
}

void TWindowManager::RebuildTree(IWorkspace& workspace) {
    if (TWorkSpace* ws = AsWorkspace(&workspace); ws && ws->window) ws->window->RebuildTree();
}

void TWindowManager::RefreshTreeEntry(IWorkspace& workspace, TQVXObject& object) {
    if (TWorkSpace* ws = AsWorkspace(&workspace); ws && ws->window) ws->window->RefreshTreeEntry(object);
}

TQVXObject* TWindowManager::CurrentObject(IWorkspace& workspace) const {
    TWorkSpace* ws = AsWorkspace(&workspace);
    return ws ? ws->selected.Get() : nullptr;
}

void TWindowManager::SelectObject(IWorkspace& workspace, TQVXObject& object) {
    if (TWorkSpace* ws = AsWorkspace(&workspace); ws && ws->window) ws->window->SelectObject(&object);
}

void TWindowManager::ReReadInspector(IWorkspace& workspace, bool errorLabel) {
    if (TWorkSpace* ws = AsWorkspace(&workspace); ws && ws->window) ws->window->ReReadInspector(errorLabel);
}

void TWindowManager::ForgetObject(IWorkspace& workspace, TQVXObject& object) {
    TWorkSpace* ws = AsWorkspace(&workspace);
    if (!ws) return;
    auto within = [&](const TObjectHandle& h) {
        TQVXObject* o = h.Get();
        // The handle is affected when it points at the object itself or at any of its descendants.
        return o && (o == &object || o->IsDescendantOf(&object));
    };
    if (within(ws->treeRoot)) ws->treeRoot.Reset();
    // The selection is cleared through the workspace window, so it stays unchanged when the
    // workspace has no window.
    if (within(ws->selected) && ws->window) ws->window->SetCurrentObject(nullptr);
    if (ws->window) ws->window->ForgetObject(object);
}

void TWindowManager::CloseObjectWindow(IObjectWindow& window) {
    if (TWindow* w = FindWindow(window)) CloseWindow(*w, true);
}

int TWindowManager::MonitorIndex(const IWorkspace& workspace) const {
    for (const auto& ws : workspaces_)
        if (ws.get() == &workspace) return ws->monitorIndex;
    return -1;
}

void TWindowManager::CommitEdits() {
    for (auto& ws : workspaces_)
        if (ws->window) ws->window->CommitEdits();
}

void TWindowManager::CloseAllDesktops() {
    // Closing from the back with no target closes every window, and refresh is deferred to one
    // pass over all workspaces below.
    while (!desktops_.empty())
        CloseDesktop(*desktops_.back(), nullptr, false);
    for (auto& ws : workspaces_)
        Arrange(*ws);
    RefreshAll(rfAll);
}

void TWindowManager::CreateDefaultDesktop(IWorkspace& workspace) {
    if (TWorkSpace* ws = AsWorkspace(&workspace)) CreateDesktop(*ws);
}

std::vector<IDesktop*> TWindowManager::Desktops() const {
    std::vector<IDesktop*> list;
    for (const auto& d : desktops_)
        list.push_back(d.get());
    return list;
}

IDesktop* TWindowManager::CreateDesktop(IWorkspace& workspace, const std::string& name) {
    TWorkSpace* ws = AsWorkspace(&workspace);
    return ws ? CreateDesktop(*ws, name) : nullptr;
}

void TWindowManager::RestoreDesktop(IDesktop& desktop, TKQXMLElement& element) {
    if (TDesktop* d = AsDesktop(&desktop)) {
        d->element = &element;
        // The mode is read exactly as ExchangeDesktop reads it when loading.
        const std::string_view mode = element.GetAttribute("mode");
        if (SameText(mode, "windowed")) d->mode = TDesktopMode::Windowed;
        if (SameText(mode, "tabbed")) d->mode = TDesktopMode::Tabbed;
        Arrange(*d->workspace);
    }
}

IObjectWindow* TWindowManager::OpenWindowOn(TQVXObject& object, IDesktop& desktop) {
    TDesktop* d = AsDesktop(&desktop);
    return d ? OpenWindow(*d->workspace, d, object) : nullptr;
}

void TWindowManager::RestoreFromProject() {
    Exchange(true);
}

void TWindowManager::RestoreTreeState(IWorkspace& workspace) {
    RebuildTree(workspace);
}

void TWindowManager::WriteToProject() {
    // Pending edits in the workspace windows are committed first so that the exchange writes them
    // out.
    CommitEdits();
    Exchange(false);
}

} // namespace qv
