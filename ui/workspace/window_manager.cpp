// The window manager: the window registry, windows' own operations, the manager's set-up, workspaces,
// display requests, the placement rule and bookmarks. Desktops and windows are in
// window_manager_desktops.cpp, project data and the model's services in window_manager_project.cpp.
#include "ui/workspace/window_manager.h"

#include "app/message_keys.h"
#include "app/platform.h"
#include "model/project_manager.h"
#include "ui/common/qt_platform.h"
#include "ui/workspace/window_manager_internal.h"
#include "ui/common/studio_managers.h"
#include "ui/workspace/workspace_window.h"

#include <algorithm>
#include <set>
#include <typeindex>

namespace qv {

using namespace wm;

TWindowManager* WindowManager = nullptr;

// The frame factories keyed by window class name; a function-local static, so registration works
// whenever it first happens.
std::map<std::string, TFrameFactory>& wm::FrameClasses() {
    static std::map<std::string, TFrameFactory> classes;
    return classes;
}

const char* DesktopModeName(TDesktopMode mode) {
    return mode == TDesktopMode::Windowed ? "windowed" : "tabbed";
}

void RegisterWindowFrameClass(const std::string& className, TFrameFactory factory) {
    // Registering a name again replaces its factory rather than adding a second one.
    FrameClasses()[className] = std::move(factory);
}

bool HasWindowFrameClass(const std::string& className) {
    return FrameClasses().count(className) != 0;
}

namespace {

std::set<std::type_index>& FixedSizeStates() {
    static std::set<std::type_index> classes;
    return classes;
}

} // namespace

void RegisterFixedSizeWindowState(const std::type_info& stateClass) {
    FixedSizeStates().insert(std::type_index(stateClass));
}

// typeid of a polymorphic reference gives the most-derived class, so a subclass of a registered
// fixed-size state still allows resizing unless it is registered itself.
bool WindowStateAllowsResize(const TQVXWindowState& state) {
    return FixedSizeStates().count(std::type_index(typeid(state))) == 0;
}

// ---- TWindow ------------------------------------------------------------------------------------------

std::string TWindow::DesktopName() const {
    return desktop ? desktop->name : std::string();
}

void TWindow::GetPlacement(int& l, int& t, int& w, int& h) const {
    l = left, t = top, w = width, h = height;
}

// The placement is always remembered; it reaches the screen only when the window sits on a desktop
// whose workspace has a window.
void TWindow::SetPlacement(int l, int t, int w, int h) {
    left = l, top = t, width = w, height = h;
    if (desktop && desktop->workspace && desktop->workspace->window)
        desktop->workspace->window->PlaceWindow(*this);
}

bool TWindow::IsCurrentInDesktop() const {
    return desktop && desktop->current == this;
}

void TWindow::MakeCurrentInDesktop() {
    manager_.MakeCurrentInDesktop(*this);
}

// The manager updates the current desktop and window first; then the workspace window is restored
// if minimized, raised and activated.
void TWindow::BringToFront() {
    manager_.ActivateWindow(*this);
    if (desktop && desktop->workspace && desktop->workspace->window) {
        QWidget* w = desktop->workspace->window;
        if (w->isMinimized()) w->showNormal();
        w->raise();
        w->activateWindow();
    }
}

void TWindow::RefreshContent() {
    // Content widgets that do not implement IWindowFrame ignore refreshes and notifications.
    if (auto* f = dynamic_cast<IWindowFrame*>(frame.data())) f->RefreshContent();
}

void TWindow::Notify(int code) {
    if (auto* f = dynamic_cast<IWindowFrame*>(frame.data())) f->Notify(code);
}

void TWindow::CloseWindow() {
    manager_.CloseWindow(*this, true);
}

std::string TWindow::Caption() const {
    return object ? object->GetCaption() : std::string();
}

bool TWindow::AllowsResize() const {
    // A window without an object or without a state counts as resizable.
    const TQVXWindowState* state = object ? StateOf(*this) : nullptr;
    return !state || WindowStateAllowsResize(*state);
}

// ---- TWindowManager -----------------------------------------------------------------------------------

TWindowManager::TWindowManager() {
    // The timer repeats the placement rule every kPlacementIntervalMs once StartPlacementTimer
    // starts it; creation alone does not start it.
    placementTimer_.setInterval(kPlacementIntervalMs);
    connect(&placementTimer_, &QTimer::timeout, this, &TWindowManager::ApplyPlacementRule);
}

TWindowManager::~TWindowManager() {
    placementTimer_.stop();
    // The loop relies on CloseDesktop removing the desktop from desktops_, otherwise back() would
    // never change.
    while (!desktops_.empty())
        CloseDesktop(*desktops_.back(), nullptr, false);
    // The main window may be inside its own close: every window goes once control is back in the loop.
    std::vector<std::unique_ptr<TWorkSpace>> gone = std::move(workspaces_);
    workspaces_.clear();
    main_ = nullptr;
    for (auto& ws : gone)
        if (ws->window) {
            ws->window->DetachWorkspace();
            ws->window->hide();
            ws->window->deleteLater();
        }
    // The objects drop their states of the workspaces that are gone.
    if (TQVXObject* root = DefaultRoot()) ForEachObject(*root, [](TQVXObject& o) { o.SyncObjectStates(); });
}

void TWindowManager::SetWorkspaceConfig(std::function<int()> count,
                                        std::function<TWorkspaceConfig*(int)> entry) {
    configCount_ = std::move(count);
    configEntry_ = std::move(entry);
}

std::vector<TMonitorInfo> TWindowManager::MonitorInfos() const {
    // Monitors come from the injected list, then the platform's; an empty result becomes the
    // configuration's default monitors.
    const IMonitorList* list = monitors_ ? monitors_ : Platform().monitors;
    std::vector<TMonitorInfo> result = list ? list->Monitors() : std::vector<TMonitorInfo>{};
    return result.empty() ? TConfig::DefaultMonitors() : result;
}

int TWindowManager::ConfigCount() const {
    if (configCount_) return configCount_();
    // With neither a count function nor a configuration there is one workspace.
    return Config ? Config->WorkspaceCount() : 1;
}

TWorkspaceConfig* TWindowManager::ConfigEntry(int index) const {
    if (configEntry_) return configEntry_(index);
    if (Config && index >= 0 && index < Config->WorkspaceCount()) return &Config->Workspace(index);
    return nullptr;
}

// ---- Workspaces ----

void TWindowManager::CreateWorkspaces(bool show) {
    const std::vector<TMonitorInfo> monitors = MonitorInfos();
    // At most one workspace per monitor and at least one configured: with 2 monitors and 3 entries
    // count is 2; with 2 monitors and 0 entries it is 1.
    const int count = std::min(static_cast<int>(monitors.size()), std::max(ConfigCount(), 1));
    std::set<TWorkSpace*> kept;
    for (int i = 0; i < count; ++i) {
        const TWorkspaceConfig* entry = ConfigEntry(i);
        // Monitor 0 always gets a workspace; the others only when their configuration entry exists
        // and asks for one.
        if (i != 0 && !(entry && entry->create)) continue;
        TWorkSpace* ws = WorkspaceOf(i);
        if (!ws) ws = CreateWorkspace(i);
        kept.insert(ws);
        if (i == 0) main_ = ws;
    }
    std::vector<TWorkSpace*> dropped;
    for (auto& ws : workspaces_)
        if (!kept.count(ws.get())) dropped.push_back(ws.get());
    // A dropped workspace hands its desktops to the main workspace before it closes; without a
    // main workspace they close along with it.
    for (TWorkSpace* ws : dropped) {
        if (main_)
            for (TDesktop* d : DesktopsOf(*ws))
                MoveDesktop(*d, *main_);
        CloseWorkspace(*ws);
    }
    RefreshAll(rfAll);
    // Without show the windows keep their centred start position until the placement rule runs
    // later.
    if (show) ApplyPlacementRule();
}

TWorkSpace* TWindowManager::CreateWorkspace(int monitorIndex) {
    LogOpen("Creating workspace for monitor " + std::to_string(monitorIndex + 1) + ".");
    auto owned = std::make_unique<TWorkSpace>();
    TWorkSpace& ws = *owned;
    // The running number is never reused: after WrkSp2 closes, the next workspace is WrkSp3.
    ws.name = "WrkSp" + std::to_string(++workspaceCount_);
    ws.monitorIndex = monitorIndex;
    workspaces_.push_back(std::move(owned));
    // The first workspace on monitor 0 becomes the main one when none is set.
    if (!main_ && monitorIndex == 0) main_ = &ws;
    ws.window = windowFactory_ ? windowFactory_(ws) : new TFrmWorkSpace(ws, *this);
    ws.window->setObjectName(ToQt(ws.name));
    // The window starts centred on its monitor; the placement rule takes over once it runs.
    const std::vector<TMonitorInfo> monitors = MonitorInfos();
    if (monitorIndex < static_cast<int>(monitors.size())) {
        const TMonitorInfo& m = monitors[monitorIndex];
        // Centred within the work area and no larger than it: an 800x600 window on a 1920x1040
        // work area at 0,0 lands at 560,220.
        const QSize size = ws.window->size().boundedTo(QSize(m.workWidth, m.workHeight));
        ws.window->setGeometry(m.workX + (m.workWidth - size.width()) / 2,
                               m.workY + (m.workHeight - size.height()) / 2, size.width(), size.height());
    }
    if (ProjectManager) ProjectManager->RegisterWorkspace(ws, true);
    // Runs after the workspace joins workspaces_, so each object's sync already sees it before the
    // tree is built.
    if (TQVXObject* root = DefaultRoot()) ForEachObject(*root, [](TQVXObject& o) { o.SyncObjectStates(); });
    ws.window->RebuildTree();
    Refresh(ws, rfAll);
    LogDone();
    return &ws;
}

void TWindowManager::CloseWorkspace(TWorkSpace& workspace) {
    LogOpen("Closing workspace for monitor " + std::to_string(workspace.monitorIndex + 1) + ".");
    for (TDesktop* d : DesktopsOf(workspace))
        CloseDesktop(*d, nullptr, false);
    if (ProjectManager) ProjectManager->RemoveWorkspaceElement(workspace);
    const auto it = std::find_if(workspaces_.begin(), workspaces_.end(),
                                 [&](const std::unique_ptr<TWorkSpace>& w) { return w.get() == &workspace; });
    // Ownership moves into a local so the workspace stays alive through the state sync below and
    // is destroyed only when the method returns.
    std::unique_ptr<TWorkSpace> owned = std::move(*it);
    workspaces_.erase(it);
    // The objects drop their states of this workspace while it still exists.
    if (TQVXObject* root = DefaultRoot()) ForEachObject(*root, [](TQVXObject& o) { o.SyncObjectStates(); });
    if (owned->window) {
        owned->window->DetachWorkspace();
        // The main workspace's window is only detached, not deleted; main_ is cleared afterwards.
        if (owned.get() != main_) owned->window->deleteLater();
    }
    if (main_ == owned.get()) main_ = nullptr;
    LogDone();
}

TWorkSpace* TWindowManager::WorkspaceOf(int monitorIndex) const {
    for (const auto& ws : workspaces_)
        if (ws->monitorIndex == monitorIndex) return ws.get();
    return nullptr;
}

TQVXObject* TWindowManager::TreeRoot(const TWorkSpace& workspace) const {
    // A workspace without its own root, or whose root object is gone, shows the default root.
    if (TQVXObject* root = workspace.treeRoot.Get()) return root;
    return DefaultRoot();
}

// ---- Display ----

void TWindowManager::RefreshAll(unsigned flags) {
    for (auto& ws : workspaces_)
        Refresh(*ws, flags);
}

void TWindowManager::Refresh(TWorkSpace& workspace, unsigned flags) {
    if (workspace.window) workspace.window->Refresh(flags);
}

void TWindowManager::Arrange(TWorkSpace& workspace) {
    if (workspace.window) workspace.window->ArrangeWindows();
}

void TWindowManager::ApplyLanguage() {
    for (auto& ws : workspaces_)
        if (ws->window) ws->window->ApplyLanguage();
    // After the workspace windows, each object window's content is refreshed so its texts follow
    // the new language.
    for (auto& w : windows_)
        w->RefreshContent();
}

void TWindowManager::ApplyPlacementRule() {
    const std::vector<TMonitorInfo> monitors = MonitorInfos();
    for (auto& ws : workspaces_) {
        TWorkspaceConfig* entry = ConfigEntry(ws->monitorIndex);
        QWidget* win = ws->window;
        if (!entry || !win || ws->monitorIndex >= static_cast<int>(monitors.size())) continue;
        const TMonitorInfo& m = monitors[ws->monitorIndex];
        // Kept in place: the window is maximized on its monitor; a visible, maximized window still
        // at the geometry last recorded is left alone, so the timer does not redo it every tick.
        if (entry->keepInPlace) {
            // Cleared so that switching keepInPlace off later applies the configured placement
            // once more.
            ws->placementRestored = false;
            const QRect g = win->geometry();
            if (win->isVisible() && win->isMaximized() && ws->hasLastPlacement &&
                g == QRect(ws->lastLeft, ws->lastTop, ws->lastWidth, ws->lastHeight))
                continue;
            win->show();
            win->showNormal();
            // Moving to the monitor's origin before maximizing makes the window maximize on that
            // monitor.
            win->move(m.x, m.y);
            win->showMaximized();
            const QRect now = win->geometry();
            ws->lastLeft = now.x(), ws->lastTop = now.y(), ws->lastWidth = now.width(),
            ws->lastHeight = now.height();
            ws->hasLastPlacement = true;
        } else if (!ws->placementRestored) {
            // The configured geometry and maximized state are applied only once per workspace, so
            // the user's later moves are not undone by the timer.
            ws->placementRestored = true;
            win->setGeometry(entry->left, entry->top, entry->width, entry->height);
            if (entry->maximized) win->showMaximized();
        }
    }
}

// ---- Bookmarks ----

TQVXObject* TWindowManager::Bookmark(int n) const {
    // Only bookmarks 0 to 9 exist; other numbers read as none. A project manager's bookmarks take
    // precedence over the local ones.
    if (n < 0 || n > 9) return nullptr;
    return ProjectManager ? ProjectManager->Bookmark(n) : bookmarks_[n].Get();
}

void TWindowManager::SetBookmark(int n, TQVXObject* object) {
    if (n < 0 || n > 9) return;
    if (ProjectManager) {
        ProjectManager->SetBookmark(n, object); // asks for the refresh itself
        return;
    }
    // Kept locally only while there is no project manager; the handle reads as none once the
    // object is gone.
    bookmarks_[n] = TObjectHandle(object);
    RefreshAll(rfBookmarks);
}

// ---- The global manager ----

void CreateWindowManager() {
    // Any existing manager is freed first, so calling this twice replaces the manager instead of
    // leaking one.
    FreeWindowManager();
    RegisterStandardWindowFrames();
    WindowManager = new TWindowManager();
    ModelServices().windows = WindowManager;
    ManagerLinks().workspaces = WindowManager;
}

void FreeWindowManager() {
    if (!WindowManager) return;
    delete WindowManager;
    // Links are cleared only when they still point at this manager, leaving any other manager
    // installed there untouched.
    if (ModelServices().windows == WindowManager) ModelServices().windows = nullptr;
    if (ManagerLinks().workspaces == WindowManager) ManagerLinks().workspaces = nullptr;
    WindowManager = nullptr;
}

} // namespace qv
