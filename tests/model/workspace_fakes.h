/*
 * Both window-manager interfaces are served by one fake that owns its desktops and windows in
 * vectors of unique_ptr. It answers queries from that state and from the object tree's window
 * states, and it turns every display update into a string in `calls`, every refresh into an entry
 * in `refreshes` and every commit into a count. Writing to the project depends on `managers`:
 * without an object manager nothing is written, and without a project manager desktop modes are
 * skipped. ManagerFixture installs this fake in the model's service slots before it creates the
 * object manager. It frees the project manager, then the object manager, before it clears those
 * slots.
 */
#pragma once
// A window manager stand-in for the object and project managers: workspaces with monitor indices,
// named desktops, windows that attach to their objects, and a record of every display update. It
// keeps what a project stores about workspaces and desktops as it was read, the way the real window
// manager will, and writes the object and window states the tree holds.

#include "app/platform_headless.h"
#include "model/model_services.h"
#include "model/object_manager.h"
#include "model/object_states.h"
#include "model/project_manager.h"
#include "model/qvx_object.h"
#include "model/tree_nodes.h"
#include "model/workspace_link.h"
#include "tests/model/model_fakes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv::test {

// Desktop whose `mode` is filled by RestoreDesktop and written back by WriteToProject only when
// non-empty; the workspace pointer is borrowed, not owned.
class FakeDesktop : public IDesktop {
public:
    FakeDesktop(std::string name, IWorkspace* workspace) : name_(std::move(name)), workspace_(workspace) {}
    std::string DesktopName() const override { return name_; }
    IWorkspace* DesktopWorkspace() const override { return workspace_; }
    std::string mode;

private:
    std::string name_;
    IWorkspace* workspace_;
};

class FakeWorkspaceManager : public IWindowManager, public IWorkspaceManager {
public:
    // Clearing in the body frees the windows while owners_ and desktops_ still exist; member
    // destruction alone would free owners_ (declared last) before windows_.
    ~FakeWorkspaceManager() override { windows_.clear(); }

    // The managers of the test's run (none: the fake works without them).
    TManagers* managers = nullptr;
    // Both return null until a test sets `managers`, and every caller below checks for that.
    TObjectManager* Objects() const { return managers ? managers->objects : nullptr; }
    TProjectManager* Projects() const { return managers ? managers->projects : nullptr; }

    // ---- IWindowManager ----
    std::vector<IWorkspace*> Workspaces() const override { return workspaces; }
    // The first listed workspace counts as current; an empty list gives null.
    IWorkspace* CurrentWorkspace() const override {
        return workspaces.empty() ? nullptr : workspaces.front();
    }
    // Uses the first desktop on the given workspace; with none, no window is opened and nothing is
    // recorded.
    void OpenObjectWindow(TQVXObject& object, IWorkspace* workspace) override {
        for (const auto& d : desktops_)
            if (d->DesktopWorkspace() == workspace) {
                OpenWindowOn(object, *d);
                return;
            }
    }
    // Both indexes come from the owning object's window state for this window, and are -1 when the
    // window was not opened here or the object lists no state for it.
    int WindowOrderIndex(const IObjectWindow& window) const override {
        const TQVXWindowState* s = StateOf(window);
        return s ? s->Order() : -1;
    }
    int ZOrderIndex(const IObjectWindow& window) const override {
        const TQVXWindowState* s = StateOf(window);
        return s ? s->ZOrder() : -1;
    }
    // Flags are kept as given, one entry per call, so tests can check both count and order.
    void RequestRefresh(unsigned flags) override { refreshes.push_back(flags); }

    // ---- Display updates ----
    void EndInspectorEdit(IWorkspace& w) override { Record("end", w); }
    void RebuildTree(IWorkspace& w) override { Record("rebuild", w); }
    void RefreshTreeEntry(IWorkspace& w, TQVXObject& o) override { Record("entry", w, &o); }
    // Only SelectObject fills `current`, so a workspace never selected in gives null.
    TQVXObject* CurrentObject(IWorkspace& w) const override {
        auto it = current.find(&w);
        return it == current.end() ? nullptr : it->second.Get();
    }
    void SelectObject(IWorkspace& w, TQVXObject& o) override {
        // Recorded before being remembered; a later select on the same workspace replaces the
        // earlier one.
        Record("select", w, &o);
        current[&w] = TObjectHandle(&o);
    }
    void ReReadInspector(IWorkspace& w, bool errorLabel) override {
        Record(errorLabel ? "inspector+label" : "inspector", w);
    }
    void ForgetObject(IWorkspace& w, TQVXObject& o) override { Record("forget", w, &o); }
    // Logged without a workspace, then the window closes itself; it stays in windows_ and still
    // counts in WindowCount.
    void CloseObjectWindow(IObjectWindow& window) override {
        calls.push_back("close window");
        window.CloseWindow();
    }

    // ---- Project data ----
    int MonitorIndex(const IWorkspace& w) const override {
        for (size_t i = 0; i < workspaces.size(); ++i)
            if (workspaces[i] == &w) return static_cast<int>(i);
        return -1;
    }
    void CommitEdits() override { ++commits; }
    // Windows are told to close before they and the desktops are freed.
    void CloseAllDesktops() override {
        for (const auto& w : windows_)
            w->CloseWindow();
        windows_.clear();
        desktops_.clear();
    }
    // The desktop is registered only when a project manager exists.
    void CreateDefaultDesktop(IWorkspace& w) override {
        IDesktop* d = CreateDesktop(w, "Desktop 1");
        if (TProjectManager* projects = Projects()) projects->RegisterDesktop(*d);
    }
    std::vector<IDesktop*> Desktops() const override {
        std::vector<IDesktop*> list;
        for (const auto& d : desktops_)
            list.push_back(d.get());
        return list;
    }
    IDesktop* FindDesktop(const std::string& name) const override {
        for (const auto& d : desktops_)
            if (d->DesktopName() == name) return d.get();
        return nullptr;
    }
    // Names are not checked for duplicates; FindDesktop then returns the earliest desktop with
    // that name.
    IDesktop* CreateDesktop(IWorkspace& w, const std::string& name) override {
        desktops_.push_back(std::make_unique<FakeDesktop>(name, &w));
        return desktops_.back().get();
    }
    // The desktop must be one this fake created, because the cast to FakeDesktop is static.
    void RestoreDesktop(IDesktop& desktop, TKQXMLElement& element) override {
        static_cast<FakeDesktop&>(desktop).mode = std::string(element.GetAttribute("mode"));
    }
    // The owner is stored for StateOf before the window is attached, which gives the object a
    // window state for it.
    IObjectWindow* OpenWindowOn(TQVXObject& object, IDesktop& desktop) override {
        windows_.push_back(std::make_unique<FakeWindow>(&object));
        FakeWindow& w = *windows_.back();
        w.desktop = desktop.DesktopName();
        owners_[&w] = TObjectHandle(&object);
        object.AttachWindow(w);
        return &w;
    }
    void RestoreFromProject() override {
        if (TObjectManager* objects = Objects()) objects->ExchangeAllWindowStates(true);
    }
    void RestoreTreeState(IWorkspace&) override {}
    // Order: every object state in the tree, then all window states, then each desktop's mode into
    // its element under the workspace's Desktops list, found by the desktop pointer as tag. An
    // empty mode leaves the element as it was read.
    void WriteToProject() override {
        TObjectManager* objects = Objects();
        if (!objects) return;
        WriteStates(objects->Root());
        objects->ExchangeAllWindowStates(false);
        TProjectManager* projects = Projects();
        if (!projects) return;
        for (const auto& d : desktops_)
            if (TKQXMLElement* ws = projects->WorkspaceElement(*d->DesktopWorkspace()))
                if (TKQXMLElement* list = ws->FindChild("Desktops"))
                    if (TKQXMLElement* e = list->FindByTag(d.get()); e && !d->mode.empty())
                        e->SetAttribute("mode", d->mode);
    }

    size_t WindowCount() const { return windows_.size(); }

    // Workspaces in monitor order; the fixture lists only ws0.
    std::vector<IWorkspace*> workspaces;
    std::map<IWorkspace*, TObjectHandle> current;
    // Entries look like "rebuild:Main" or "select:Main:" followed by the object's id, plus "close
    // window".
    std::vector<std::string> calls;
    std::vector<unsigned> refreshes;
    int commits = 0;

private:
    // Depth first, an object's own states before those of its children.
    static void WriteStates(TQVXObject& o) {
        for (int i = 0; i < o.ObjectStateCount(); ++i)
            o.ObjectStateAt(i)->Exchange(false);
        for (int i = 0; i < o.ChildCount(); ++i)
            WriteStates(*o.ChildAt(i));
    }
    // Finds the owning object, then scans its window states for the one pointing at this window.
    const TQVXWindowState* StateOf(const IObjectWindow& window) const {
        auto it = owners_.find(&window);
        TQVXObject* o = it == owners_.end() ? nullptr : it->second.Get();
        for (int i = 0; o && i < o->WindowStateCount(); ++i)
            if (o->WindowStateAt(i)->Window() == &window) return o->WindowStateAt(i);
        return nullptr;
    }
    void Record(const std::string& what, IWorkspace& w, TQVXObject* o = nullptr) {
        calls.push_back(what + ":" + w.WorkspaceName() + (o ? ":" + o->GetId() : std::string()));
    }

    std::vector<std::unique_ptr<FakeDesktop>> desktops_;
    std::vector<std::unique_ptr<FakeWindow>> windows_;
    std::map<const IObjectWindow*, TObjectHandle> owners_;
};

// Installs the fake window manager and fresh object and project managers; frees them afterwards.
class ManagerFixture : public ::testing::Test {
protected:
    // The fake must be in ModelServices and ManagerLinks and must know `managers` before
    // CreateObjectManager runs; no project manager is created here.
    void SetUp() override {
        wm.workspaces = {&ws0};
        ModelServices() = {&wm, nullptr, nullptr};
        ManagerLinks() = {&wm, nullptr};
        wm.managers = &managers;
        CreateObjectManager(managers);
    }
    void TearDown() override {
        FreeProjectManager(managers);
        FreeObjectManager(managers);
        ModelServices() = {};
        ManagerLinks() = {};
    }

    // Declared first, so the platform exists before the workspaces and the fake are built.
    THeadlessPlatform platform;
    FakeWorkspace ws0{"Main"}, ws1{"Second"};
    FakeWorkspaceManager wm;
    // The test's own managers, under the short names the tests use.
    TManagers managers;
    // References into `managers`, so they see whatever CreateObjectManager and FreeObjectManager
    // store there.
    TObjectManager*& ObjectManager = managers.objects;
    TProjectManager*& ProjectManager = managers.projects;
};

} // namespace qv::test
