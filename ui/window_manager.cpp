/*
 * Keeps the studio's workspaces, desktops and object windows. Workspaces are one per used monitor,
 * desktops belong to a workspace, and windows belong to a desktop. All three are owned as
 * unique_ptr lists in the manager and linked by plain pointers. windows_ order is the tab order,
 * while zOrder_ is a separate stacking list with the front at its end. Most changes set current
 * pointers, then call Arrange and Refresh with flags on the affected workspace windows. Exchange
 * writes this layout to the project XML and reads it back. Frame factories registered by class
 * name build the content of each window.
 */
#include "ui/window_manager.h"

#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "model/object_data.h"
#include "model/object_states.h"
#include "model/project_manager.h"
#include "model/qvx_object.h"
#include "ui/qt_platform.h"
#include "ui/workspace_window.h"

#include <QLabel>
#include <QMdiSubWindow>

#include <algorithm>
#include <map>
#include <set>

namespace qv {

TWindowManager* WindowManager = nullptr;

namespace {

std::map<std::string, TFrameFactory>& FrameClasses() {
    // A function-local static is built on first use, so a registration made at any point finds the
    // map ready.
    static std::map<std::string, TFrameFactory> classes;
    return classes;
}

// LogOpen and LogDone bracket each operation, and both do nothing when no log exists.
void LogOpen(const std::string& text) {
    if (Log) Log->Add(llInfo, text, liOpen);
}
void LogDone() {
    if (Log) Log->Done();
}

template <class T> int IndexIn(const std::vector<T>& list, const void* item) {
    // &*list[i] gives the address both for raw pointers and for unique_ptr elements. -1 means
    // absent; callers that erase at the result pass an item of the list.
    for (size_t i = 0; i < list.size(); ++i)
        if (&*list[i] == item) return static_cast<int>(i);
    return -1;
}

// Depth first, parents before children.
void ForEachObject(TQVXObject& object, const std::function<void(TQVXObject&)>& fn) {
    fn(object);
    for (int i = 0; i < object.ChildCount(); ++i)
        ForEachObject(*object.ChildAt(i), fn);
}

TQVXWindowState* StateOf(const TWindow& window) {
    // The window's object must be set. The result is the object's state whose Window() is this
    // window, or null.
    for (int i = 0; i < window.object->WindowStateCount(); ++i)
        if (TQVXWindowState* s = window.object->WindowStateAt(i); s->Window() == &window) return s;
    return nullptr;
}

} // namespace

const char* DesktopModeName(TDesktopMode mode) {
    // Every mode other than Windowed is written as "tabbed", which matches what ExchangeDesktop
    // reads.
    return mode == TDesktopMode::Windowed ? "windowed" : "tabbed";
}

void RegisterWindowFrameClass(const std::string& className, TFrameFactory factory) {
    // Registering an existing class name replaces its factory.
    FrameClasses()[className] = std::move(factory);
}

bool HasWindowFrameClass(const std::string& className) {
    return FrameClasses().count(className) != 0;
}

// ---- TWindow ------------------------------------------------------------------------------------------

std::string TWindow::DesktopName() const {
    return desktop ? desktop->name : std::string();
}

void TWindow::GetPlacement(int& l, int& t, int& w, int& h) const {
    l = left, t = top, w = width, h = height;
}

void TWindow::SetPlacement(int l, int t, int w, int h) {
    left = l, top = t, width = w, height = h;
    // Placement is pushed on screen only when the desktop, its workspace and its window are all
    // present; otherwise it is only stored.
    if (desktop && desktop->workspace && desktop->workspace->window)
        desktop->workspace->window->PlaceWindow(*this);
}

bool TWindow::IsCurrentInDesktop() const {
    return desktop && desktop->current == this;
}

void TWindow::MakeCurrentInDesktop() {
    manager_.MakeCurrentInDesktop(*this);
}

void TWindow::BringToFront() {
    // The manager makes the window current first, and then the workspace's top-level widget is
    // restored, raised and activated.
    manager_.ActivateWindow(*this);
    if (desktop && desktop->workspace && desktop->workspace->window) {
        QWidget* w = desktop->workspace->window;
        if (w->isMinimized()) w->showNormal();
        w->raise();
        w->activateWindow();
    }
}

void TWindow::RefreshContent() {
    // Only frames that implement IWindowFrame take part; the fallback label frame ignores
    // refreshes and notices.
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

// ---- TWindowManager -----------------------------------------------------------------------------------

TWindowManager::TWindowManager() {
    placementTimer_.setInterval(kPlacementIntervalMs);
    // Each tick runs ApplyPlacementRule again.
    connect(&placementTimer_, &QTimer::timeout, this, &TWindowManager::ApplyPlacementRule);
}

TWindowManager::~TWindowManager() {
    placementTimer_.stop();
    // Each call erases the last desktop, and with no target its windows close too, so the loop
    // ends with no desktops and no windows.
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
    const IMonitorList* list = monitors_ ? monitors_ : Platform().monitors;
    std::vector<TMonitorInfo> result = list ? list->Monitors() : std::vector<TMonitorInfo>{};
    // The injected monitor list is used first, then the platform's list; an empty result is
    // replaced by the configured defaults.
    return result.empty() ? TConfig::DefaultMonitors() : result;
}

int TWindowManager::ConfigCount() const {
    // An injected callback takes the place of the configuration; with neither, one workspace is
    // assumed.
    if (configCount_) return configCount_();
    return Config ? Config->WorkspaceCount() : 1;
}

TWorkspaceConfig* TWindowManager::ConfigEntry(int index) const {
    if (configEntry_) return configEntry_(index);
    // An index outside the configuration gives null, and callers then skip that workspace.
    if (Config && index >= 0 && index < Config->WorkspaceCount()) return &Config->Workspace(index);
    return nullptr;
}

// ---- Workspaces ----

void TWindowManager::CreateWorkspaces(bool show) {
    const std::vector<TMonitorInfo> monitors = MonitorInfos();
    // With 3 monitors and 2 configured workspaces the count is 2; with 1 monitor and 4 configured
    // it is 1.
    const int count = std::min(static_cast<int>(monitors.size()), std::max(ConfigCount(), 1));
    std::set<TWorkSpace*> kept;
    for (int i = 0; i < count; ++i) {
        const TWorkspaceConfig* entry = ConfigEntry(i);
        // Monitor 0 is kept whenever the count is at least 1, and other monitors only when their
        // entry asks for creation.
        if (i != 0 && !(entry && entry->create)) continue;
        TWorkSpace* ws = WorkspaceOf(i);
        if (!ws) ws = CreateWorkspace(i);
        kept.insert(ws);
        if (i == 0) main_ = ws;
    }
    std::vector<TWorkSpace*> dropped;
    for (auto& ws : workspaces_)
        if (!kept.count(ws.get())) dropped.push_back(ws.get());
    for (TWorkSpace* ws : dropped) {
        // A dropped workspace's desktops move to the main workspace first, so their windows
        // survive the close.
        if (main_)
            for (TDesktop* d : DesktopsOf(*ws))
                MoveDesktop(*d, *main_);
        CloseWorkspace(*ws);
    }
    RefreshAll(rfAll);
    if (show) ApplyPlacementRule();
}

TWorkSpace* TWindowManager::CreateWorkspace(int monitorIndex) {
    LogOpen("Creating workspace for monitor " + std::to_string(monitorIndex + 1) + ".");
    auto owned = std::make_unique<TWorkSpace>();
    TWorkSpace& ws = *owned;
    // The counter only grows, so names are not reused: after WrkSp1 and WrkSp2, closing WrkSp2 and
    // creating again gives WrkSp3.
    ws.name = "WrkSp" + std::to_string(++workspaceCount_);
    ws.monitorIndex = monitorIndex;
    workspaces_.push_back(std::move(owned));
    // Only a workspace on monitor 0 becomes the main one, and only when no main workspace exists
    // yet.
    if (!main_ && monitorIndex == 0) main_ = &ws;
    ws.window = windowFactory_ ? windowFactory_(ws) : new TFrmWorkSpace(ws, *this);
    ws.window->setObjectName(ToQt(ws.name));
    // The window starts centred on its monitor; the placement rule takes over once it runs.
    const std::vector<TMonitorInfo> monitors = MonitorInfos();
    if (monitorIndex < static_cast<int>(monitors.size())) {
        const TMonitorInfo& m = monitors[monitorIndex];
        // On a 1920x1040 work area at (0,0), an 800x600 window lands at (560,220); a window larger
        // than the area is shrunk to fit it.
        const QSize size = ws.window->size().boundedTo(QSize(m.workWidth, m.workHeight));
        ws.window->setGeometry(m.workX + (m.workWidth - size.width()) / 2,
                               m.workY + (m.workHeight - size.height()) / 2, size.width(), size.height());
    }
    // The workspace is registered before the objects sync, so they can add their states for it.
    if (ProjectManager) ProjectManager->RegisterWorkspace(ws, true);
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
    // The unique_ptr is held until the function ends, so the workspace is still alive during the
    // sync below. The workspace must be in the list, because the iterator is dereferenced.
    std::unique_ptr<TWorkSpace> owned = std::move(*it);
    workspaces_.erase(it);
    // The objects drop their states of this workspace while it still exists.
    if (TQVXObject* root = DefaultRoot()) ForEachObject(*root, [](TQVXObject& o) { o.SyncObjectStates(); });
    if (owned->window) {
        owned->window->DetachWorkspace();
        // The main workspace window is detached but not deleted here.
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
    // A workspace without its own tree root uses the default root.
    if (TQVXObject* root = workspace.treeRoot.Get()) return root;
    return DefaultRoot();
}

// ---- Desktops ----

std::string TWindowManager::UniqueDesktopName(const std::string& base) const {
    auto taken = [this](const std::string& name) {
        // Names are compared with SameText. With base "Desk", if "Desk" and "Desk 2" are taken,
        // the result is "Desk 3".
        return std::any_of(desktops_.begin(), desktops_.end(),
                           [&](const std::unique_ptr<TDesktop>& d) { return SameText(d->name, name); });
    };
    std::string name = base;
    for (int n = 2; taken(name); ++n)
        name = base + " " + std::to_string(n);
    return name;
}

TDesktop* TWindowManager::CreateDesktop(TWorkSpace& workspace, const std::string& name) {
    // An explicit name is used as given, with no uniqueness check.
    const std::string chosen = name.empty() ? UniqueDesktopName(KeyText(mkDesktop)) : name;
    LogOpen("Creating desktop \"" + chosen + "\"");
    auto owned = std::make_unique<TDesktop>();
    TDesktop& d = *owned;
    d.workspace = &workspace;
    d.name = chosen;
    desktops_.push_back(std::move(owned));
    // The new desktop becomes the workspace's current one before the arrange and refresh.
    workspace.currentDesktop = &d;
    if (ProjectManager) ProjectManager->RegisterDesktop(d);
    LogDone();
    Arrange(workspace);
    Refresh(workspace, rfDesktopTabs | rfWindowTabs | rfSelectDesktop | rfSelectWindow);
    return &d;
}

void TWindowManager::CloseDesktop(TDesktop& desktop, TDesktop* target, bool refresh) {
    LogOpen("Closing desktop \"" + desktop.name + "\"");
    TWorkSpace& ws = *desktop.workspace;
    const std::vector<TWindow*> windows = WindowsOf(desktop);
    // With a different target, the windows move together with their current one. States of windows
    // that change workspace are registered again with the project.
    if (target && target != &desktop) {
        for (TWindow* w : windows)
            w->desktop = target;
        if (desktop.current) target->current = desktop.current;
        if (target->workspace != &ws)
            if (IProjectManager* projects = ModelServices().projects)
                for (TWindow* w : windows)
                    if (TQVXWindowState* s = StateOf(*w)) projects->RegisterWindowState(*w->object, *s);
    } else {
        // Without a target, the windows close without refocus, since the desktop is going away.
        for (TWindow* w : windows)
            CloseWindow(*w, false);
    }
    desktop.current = nullptr;
    if (ws.currentDesktop == &desktop) {
        ws.currentDesktop = nullptr;
        const int index = IndexIn(desktops_, &desktop);
        const int n = static_cast<int>(desktops_.size());
        // The search walks backward, wrapping around, for a desktop of the same workspace. With
        // A(ws1), B(ws2) and C(ws1), closing C tries B and then picks A.
        for (int k = 1; k < n; ++k) {
            TDesktop* d = desktops_[(index - k + n) % n].get();
            if (d->workspace == &ws) {
                ws.currentDesktop = d;
                break;
            }
        }
    }
    if (ProjectManager) ProjectManager->RemoveDesktopElement(desktop);
    // The desktop is erased last, after every reference to it has been cleared.
    desktops_.erase(desktops_.begin() + IndexIn(desktops_, &desktop));
    LogDone();
    // Callers that close many desktops pass false and arrange and refresh once at the end.
    if (refresh) {
        Arrange(ws);
        if (target && target->workspace != &ws) Arrange(*target->workspace);
        RefreshAll(rfAll);
    }
}

TDesktop* TWindowManager::FindDesktop(const std::string& name, const TWorkSpace* workspace) const {
    for (const auto& d : desktops_)
        if (d->name == name && (!workspace || d->workspace == workspace)) return d.get();
    return nullptr;
}

void TWindowManager::MoveDesktop(TDesktop& desktop, TWorkSpace& workspace) {
    TWorkSpace* old = desktop.workspace;
    if (old == &workspace) return;
    desktop.workspace = &workspace;
    if (old->currentDesktop == &desktop) {
        old->currentDesktop = nullptr;
        // The moved desktop already points at its new workspace, so the old workspace's current
        // becomes its last remaining desktop in list order, or null.
        for (auto& d : desktops_)
            if (d->workspace == old) old->currentDesktop = d.get();
    }
    workspace.currentDesktop = &desktop;
    if (ProjectManager) ProjectManager->RegisterDesktop(desktop);
    if (IProjectManager* projects = ModelServices().projects)
        for (TWindow* w : WindowsOf(desktop))
            if (TQVXWindowState* s = StateOf(*w)) projects->RegisterWindowState(*w->object, *s);
    Arrange(*old);
    Arrange(workspace);
    RefreshAll(rfAll);
}

bool TWindowManager::RenameDesktop(TDesktop& desktop, const std::string& name) {
    const std::string trimmed = Trim(name);
    // An empty name or one used by another desktop, ignoring case, is refused and leaves the name
    // unchanged.
    if (trimmed.empty()) return false;
    for (const auto& d : desktops_)
        if (d.get() != &desktop && SameText(d->name, trimmed)) return false;
    desktop.name = trimmed;
    RefreshAll(rfDesktopTabs | rfSelectDesktop);
    return true;
}

void TWindowManager::SetDesktopMode(TDesktop& desktop, TDesktopMode mode) {
    desktop.mode = mode;
    Arrange(*desktop.workspace);
    Refresh(*desktop.workspace, rfBackground | rfSelectWindow);
}

void TWindowManager::ActivateDesktop(TDesktop& desktop) {
    desktop.workspace->currentDesktop = &desktop;
    Arrange(*desktop.workspace);
    Refresh(*desktop.workspace, rfSelectDesktop | rfWindowTabs | rfSelectWindow);
}

std::vector<TDesktop*> TWindowManager::DesktopsOf(const TWorkSpace& workspace) const {
    std::vector<TDesktop*> list;
    for (const auto& d : desktops_)
        if (d->workspace == &workspace) list.push_back(d.get());
    return list;
}

TDesktop* TWindowManager::NextDesktop(const TWorkSpace& workspace) const {
    const std::vector<TDesktop*> list = DesktopsOf(workspace);
    if (list.empty()) return nullptr;
    // When the current desktop is not in the list, Next gives the first desktop and Previous the
    // last.
    const auto it = std::find(list.begin(), list.end(), workspace.currentDesktop);
    if (it == list.end()) return list.front();
    // With 3 desktops and the current at index 2, Next gives index 0; from index 0, Previous gives
    // (0+3-1)%3 = 2.
    return list[(it - list.begin() + 1) % list.size()];
}

TDesktop* TWindowManager::PreviousDesktop(const TWorkSpace& workspace) const {
    const std::vector<TDesktop*> list = DesktopsOf(workspace);
    if (list.empty()) return nullptr;
    const auto it = std::find(list.begin(), list.end(), workspace.currentDesktop);
    if (it == list.end()) return list.back();
    return list[(it - list.begin() + list.size() - 1) % list.size()];
}

// ---- Windows ----

TWindow* TWindowManager::OpenWindow(TWorkSpace& workspace, TDesktop* desktop, TQVXObject& object) {
    // Objects without a frame class get no window.
    if (!object.WindowFrameClass()) return nullptr;
    // An object that allows only one window has its existing window activated and returned
    // instead.
    if (!object.SeveralWindows())
        for (const auto& w : windows_)
            if (w->object == &object) {
                ActivateWindow(*w);
                return w.get();
            }
    LogOpen("Opening new \"" + std::string(object.NameRecord() ? object.NameRecord()->typeId : "") +
            "\" window for object \"" + object.GetPath() + "\"");
    // The window goes to the given desktop, else the current one, else a newly created desktop.
    TDesktop* d = desktop                    ? desktop
                  : workspace.currentDesktop ? workspace.currentDesktop
                                             : CreateDesktop(workspace);
    auto owned = std::make_unique<TWindow>(*this, object);
    TWindow& w = *owned;
    w.desktop = d;
    const auto factory = FrameClasses().find(object.WindowFrameClass());
    QWidget* frame = factory != FrameClasses().end() ? factory->second(object, w) : nullptr;
    // A missing factory, or one that returns null, gets a centred label with the object's caption.
    if (!frame) {
        auto* label = new QLabel(ToQt(object.GetCaption()));
        label->setAlignment(Qt::AlignCenter);
        frame = label;
    }
    frame->setObjectName(ToQt(NextFrameName()));
    w.frame = frame;
    windows_.push_back(std::move(owned));
    // Pushing to the end of zOrder_ puts the new window in front.
    zOrder_.push_back(&w);
    d->current = &w;
    TQVXWindowState& state = object.AttachWindow(w);
    // A state without a size gets the default placement before the window copies it.
    if (state.Width() <= 0 || state.Height() <= 0) {
        int l = 0, t = 0, wd = 0, h = 0;
        state.DefaultPlacement(l, t, wd, h);
        state.SetPlacement(l, t, wd, h);
    }
    w.left = state.Left(), w.top = state.Top(), w.width = state.Width(), w.height = state.Height();
    if (auto* f = dynamic_cast<IWindowFrame*>(frame)) f->StateAttached(state);
    LogDone();
    Arrange(*d->workspace);
    Refresh(*d->workspace, rfWindowTabs | rfSelectWindow | rfSelectDesktop);
    return &w;
}

void TWindowManager::CloseWindow(TWindow& window, bool refocus) {
    LogOpen("Closing window for object \"" + window.object->GetPath() + "\"");
    TDesktop* d = window.desktop;
    // The window is detached from its object before it is freed.
    window.object->DetachWindow(window);
    if (d && d->current == &window) {
        d->current = nullptr;
        if (refocus) {
            const int index = IndexIn(windows_, &window);
            const int n = static_cast<int>(windows_.size());
            // Refocus walks backward, wrapping around, to the nearest window on the same desktop.
            // Without refocus the desktop is left with no current window.
            for (int k = 1; k < n; ++k) {
                TWindow* w = windows_[(index - k + n) % n].get();
                if (w->desktop == d) {
                    d->current = w;
                    break;
                }
            }
        }
    }
    std::erase(zOrder_, &window);
    FreeWindow(window);
    LogDone();
    if (d) {
        Arrange(*d->workspace);
        Refresh(*d->workspace, rfWindowTabs | rfSelectWindow);
    }
}

void TWindowManager::FreeWindow(TWindow& window) {
    const auto it = std::find_if(windows_.begin(), windows_.end(),
                                 [&](const std::unique_ptr<TWindow>& w) { return w.get() == &window; });
    // The TWindow itself is destroyed when this function returns. Its widgets go through
    // deleteLater, so a handler still running inside them is not deleted underneath itself.
    std::unique_ptr<TWindow> owned = std::move(*it);
    windows_.erase(it);
    if (owned->panel) {
        owned->panel->hide();
        owned->panel->deleteLater();
    }
    if (owned->frame) {
        owned->frame->hide();
        owned->frame->deleteLater();
    }
}

void TWindowManager::MoveWindow(TWindow& window, TDesktop& desktop) {
    TDesktop* old = window.desktop;
    // The window must have a desktop. Unlike CloseWindow, the new current of the old desktop is
    // searched forward from this window.
    if (old != &desktop && old->current == &window) {
        old->current = nullptr;
        const int index = IndexIn(windows_, &window);
        const int n = static_cast<int>(windows_.size());
        for (int k = 1; k < n; ++k) {
            TWindow* w = windows_[(index + k) % n].get();
            if (w->desktop == old) {
                old->current = w;
                break;
            }
        }
    }
    window.desktop = &desktop;
    desktop.current = &window;
    BringToFrontOfZOrder(window);
    if (old->workspace != desktop.workspace)
        if (IProjectManager* projects = ModelServices().projects)
            if (TQVXWindowState* s = StateOf(window)) projects->RegisterWindowState(*window.object, *s);
    Arrange(*old->workspace);
    if (old->workspace != desktop.workspace) Arrange(*desktop.workspace);
    RefreshAll(rfDesktopTabs | rfWindowTabs | rfSelectDesktop | rfSelectWindow);
}

void TWindowManager::MoveWindowBefore(TWindow& window, TWindow* reference) {
    if (&window == reference) return;
    const auto it = std::find_if(windows_.begin(), windows_.end(),
                                 [&](const std::unique_ptr<TWindow>& w) { return w.get() == &window; });
    std::unique_ptr<TWindow> owned = std::move(*it);
    windows_.erase(it);
    // A null or unknown reference gives end(), so the window goes to the end of the tab order.
    const auto at = std::find_if(windows_.begin(), windows_.end(),
                                 [&](const std::unique_ptr<TWindow>& w) { return w.get() == reference; });
    windows_.insert(at, std::move(owned));
    if (window.desktop) Refresh(*window.desktop->workspace, rfWindowTabs);
}

void TWindowManager::BringToFrontOfZOrder(TWindow& window) {
    std::erase(zOrder_, &window);
    zOrder_.push_back(&window);
}

void TWindowManager::MakeCurrentInDesktop(TWindow& window) {
    if (!window.desktop) return;
    window.desktop->current = &window;
    BringToFrontOfZOrder(window);
    Arrange(*window.desktop->workspace);
    Refresh(*window.desktop->workspace, rfSelectWindow);
}

void TWindowManager::ActivateWindow(TWindow& window) {
    if (!window.desktop) return;
    TWorkSpace& ws = *window.desktop->workspace;
    const bool desktopChanged = ws.currentDesktop != window.desktop;
    ws.currentDesktop = window.desktop;
    window.desktop->current = &window;
    BringToFrontOfZOrder(window);
    Arrange(ws);
    // Window tabs are rebuilt only when the activation changed the desktop.
    Refresh(ws, rfSelectWindow | rfSelectDesktop | (desktopChanged ? unsigned(rfWindowTabs) : 0u));
}

std::vector<TWindow*> TWindowManager::WindowsOf(const TDesktop& desktop) const {
    std::vector<TWindow*> list;
    for (const auto& w : windows_)
        if (w->desktop == &desktop) list.push_back(w.get());
    return list;
}

TWindow* TWindowManager::FindWindow(const IObjectWindow& window) const {
    // The interface pointer is matched by address, so only a window owned by this manager is
    // returned.
    for (const auto& w : windows_)
        if (w.get() == &window) return w.get();
    return nullptr;
}

void TWindowManager::ArrangeByStoredOrder() {
    const size_t n = windows_.size();
    // Windows with a valid, untaken index take that place; the others fill the gaps in creation order.
    auto arrange = [n](const std::vector<TWindow*>& list, auto index) {
        std::vector<TWindow*> places(n, nullptr), others;
        for (TWindow* w : list) {
            const int i = index(*w);
            // Each window lands either in one slot or in others, so the number of empty slots
            // equals others.size(), and the filling below never runs past others.
            if (i >= 0 && static_cast<size_t>(i) < n && !places[i])
                places[i] = w;
            else
                others.push_back(w);
        }
        size_t next = 0;
        for (TWindow*& place : places)
            if (!place) place = others[next++];
        return places;
    };
    std::vector<TWindow*> creation;
    for (auto& w : windows_)
        creation.push_back(w.get());
    // Three windows with stored orders 2, 2 and -1 give: the first takes slot 2, and slots 0 and 1
    // get the second and third, so the result is [second, third, first].
    const std::vector<TWindow*> order = arrange(creation, [](const TWindow& w) {
        const TQVXWindowState* s = StateOf(w);
        return s ? s->Order() : -1;
    });
    zOrder_ = arrange(creation, [](const TWindow& w) {
        const TQVXWindowState* s = StateOf(w);
        return s ? s->ZOrder() : -1;
    });
    std::vector<std::unique_ptr<TWindow>> sorted;
    // Each window is in order exactly once, so each unique_ptr is moved exactly once.
    for (TWindow* w : order)
        for (auto& owned : windows_)
            if (owned.get() == w) sorted.push_back(std::move(owned));
    windows_ = std::move(sorted);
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
    for (auto& w : windows_)
        w->RefreshContent();
}

void TWindowManager::ApplyPlacementRule() {
    const std::vector<TMonitorInfo> monitors = MonitorInfos();
    for (auto& ws : workspaces_) {
        TWorkspaceConfig* entry = ConfigEntry(ws->monitorIndex);
        QWidget* win = ws->window;
        // Workspaces without a config entry, without a window or on a missing monitor are left
        // alone.
        if (!entry || !win || ws->monitorIndex >= static_cast<int>(monitors.size())) continue;
        const TMonitorInfo& m = monitors[ws->monitorIndex];
        if (entry->keepInPlace) {
            // Clearing this flag makes the stored geometry apply once again if keep-in-place is
            // later switched off.
            ws->placementRestored = false;
            const QRect g = win->geometry();
            // Nothing is done while the window is still maximised at the geometry recorded last
            // time, so timer ticks do not disturb it.
            if (win->isVisible() && win->isMaximized() && ws->hasLastPlacement &&
                g == QRect(ws->lastLeft, ws->lastTop, ws->lastWidth, ws->lastHeight))
                continue;
            win->show();
            // The window is made normal, moved to the monitor's origin and then maximised, so it
            // maximises on that monitor. The resulting geometry is recorded for the check above.
            win->showNormal();
            win->move(m.x, m.y);
            win->showMaximized();
            const QRect now = win->geometry();
            ws->lastLeft = now.x(), ws->lastTop = now.y(), ws->lastWidth = now.width(),
            ws->lastHeight = now.height();
            ws->hasLastPlacement = true;
        } else if (!ws->placementRestored) {
            // The stored geometry is applied once, and the user may move the window freely
            // afterwards.
            ws->placementRestored = true;
            win->setGeometry(entry->left, entry->top, entry->width, entry->height);
            if (entry->maximized) win->showMaximized();
        }
    }
}

// ---- Bookmarks ----

TQVXObject* TWindowManager::Bookmark(int n) const {
    // Only slots 0 to 9 exist; the project manager's bookmarks take precedence over the local
    // handles.
    if (n < 0 || n > 9) return nullptr;
    return ProjectManager ? ProjectManager->Bookmark(n) : bookmarks_[n].Get();
}

void TWindowManager::SetBookmark(int n, TQVXObject* object) {
    if (n < 0 || n > 9) return;
    if (ProjectManager) {
        ProjectManager->SetBookmark(n, object); // asks for the refresh itself
        return;
    }
    bookmarks_[n] = TObjectHandle(object);
    RefreshAll(rfBookmarks);
}

// ---- Project data ----

void TWindowManager::Exchange(bool loading) {
    // Workspaces go first, then desktops, then window states and then object states.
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
    // Only loading rearranges and refreshes; saving changes nothing on screen.
    if (loading) {
        ArrangeByStoredOrder();
        for (auto& ws : workspaces_)
            Arrange(*ws);
        RefreshAll(rfAll);
    }
}

namespace {

TQVXObject* FindById(TQVXObject* root, const std::string& id) {
    // An empty id gives null, so an empty "curRoot" clears the tree root and TreeRoot falls back
    // to the default root.
    if (!root || id.empty()) return nullptr;
    TQVXObject* found = nullptr;
    ForEachObject(*root, [&](TQVXObject& o) {
        if (!found && o.GetId() == id) found = &o;
    });
    return found;
}

} // namespace

TKQXMLElement* TWindowManager::ElementOf(const TWorkSpace& workspace) const {
    // Without a project manager, the element stored on the workspace is used.
    if (!ProjectManager) return workspace.element;
    return ProjectManager->WorkspaceElement(workspace);
}

TKQXMLElement* TWindowManager::ElementOf(const TDesktop& desktop) const {
    if (!ProjectManager) return desktop.element;
    TKQXMLElement* ws = desktop.workspace ? ElementOf(*desktop.workspace) : nullptr;
    TKQXMLElement* list = ws ? ws->FindChild("Desktops") : nullptr;
    // The desktop's element is found under the workspace's "Desktops" child by the desktop's
    // address as its tag.
    return list ? list->FindByTag(static_cast<const IDesktop*>(&desktop)) : nullptr;
}

void TWindowManager::ExchangeWorkspace(TWorkSpace& ws, bool loading) {
    TKQXMLElement* e = ElementOf(ws);
    if (!e) return;
    // FindOrAddChild creates the "SearchDialog" child even when loading, so the reads below always
    // have an element.
    TKQXMLElement* search = e->FindOrAddChild("SearchDialog");
    if (!loading) {
        e->SetAttribute("index", std::to_string(ws.monitorIndex));
        e->SetAttribute("curDesktop", ws.currentDesktop ? ws.currentDesktop->name : std::string());
        TQVXObject* root = ws.treeRoot.Get();
        // The default root is written as an empty id, which loads back as the default.
        e->SetAttribute("curRoot", root && root != DefaultRoot() ? root->GetId() : std::string());
        TQVXObject* selected = ws.selected.Get();
        e->SetAttribute("curObject", selected ? selected->GetId() : std::string());
        search->SetAttribute("fromRoot", ws.searchFromRoot ? "true" : "false");
        search->SetAttribute("text", ws.searchText);
    } else {
        // An unknown desktop name keeps the current desktop.
        if (TDesktop* d = FindDesktop(std::string(e->GetAttribute("curDesktop")), &ws)) ws.currentDesktop = d;
        ws.treeRoot = TObjectHandle(FindById(DefaultRoot(), std::string(e->GetAttribute("curRoot"))));
        ws.selected = TObjectHandle(FindById(DefaultRoot(), std::string(e->GetAttribute("curObject"))));
        // A missing attribute reads as searching from the root; only "false" turns it off.
        ws.searchFromRoot = !SameText(search->GetAttribute("fromRoot"), "false");
        ws.searchText = std::string(search->GetAttribute("text"));
    }
    if (ws.window) ws.window->ExchangeLayout(*e, loading);
    if (loading && ws.window) {
        // The tree is rebuilt after the layout is read, and the saved selection is then set in it.
        ws.window->RebuildTree();
        ws.window->SetCurrentObject(ws.selected.Get());
    }
}

void TWindowManager::ExchangeDesktop(TDesktop& desktop, bool loading) {
    TKQXMLElement* e = ElementOf(desktop);
    if (!e) return;
    if (!loading) {
        e->SetAttribute("name", desktop.name);
        e->SetAttribute("mode", DesktopModeName(desktop.mode));
        return;
    }
    const std::string_view mode = e->GetAttribute("mode");
    if (SameText(mode, "windowed")) desktop.mode = TDesktopMode::Windowed;
    // An unrecognised mode leaves the desktop's mode as it was.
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
    // The workspace whose window is active wins, then the main one, then the first in the list,
    // else null.
    for (const auto& ws : workspaces_)
        if (ws->window && ws->window->isActiveWindow()) return ws.get();
    return main_ ? main_ : (workspaces_.empty() ? nullptr : workspaces_.front().get());
}

void TWindowManager::OpenObjectWindow(TQVXObject& object, IWorkspace* workspace) {
    if (TWorkSpace* ws = AsWorkspace(workspace ? workspace : CurrentWorkspace()))
        OpenWindow(*ws, nullptr, object);
}

int TWindowManager::WindowOrderIndex(const IObjectWindow& window) const {
    return IndexIn(windows_, &window);
}

int TWindowManager::ZOrderIndex(const IObjectWindow& window) const {
    for (size_t i = 0; i < zOrder_.size(); ++i)
        if (zOrder_[i] == &window) return static_cast<int>(i);
    return -1;
}

TWorkSpace* TWindowManager::AsWorkspace(IWorkspace* workspace) const {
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
        // The handle counts when its object is the forgotten object or one of its descendants.
        return o && (o == &object || o->IsDescendantOf(&object));
    };
    if (within(ws->treeRoot)) ws->treeRoot.Reset();
    // The selection is cleared through the window, so the workspace window updates with it.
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
        // The mode is read the same way as in ExchangeDesktop, and an unknown value keeps the
        // current mode.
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
    // Edits still open in the workspace windows are committed first, so their values reach the
    // written data.
    CommitEdits();
    Exchange(false);
}

// ---- The global manager ----

void CreateWindowManager() {
    // Any earlier manager is freed first. The frame classes are registered before the new manager
    // is published to the model and workspace links.
    FreeWindowManager();
    RegisterStandardWindowFrames();
    WindowManager = new TWindowManager();
    ModelServices().windows = WindowManager;
    ManagerLinks().workspaces = WindowManager;
}

void FreeWindowManager() {
    if (!WindowManager) return;
    delete WindowManager;
    // The links are cleared only when they still name this manager; the comparison uses only the
    // pointer value.
    if (ModelServices().windows == WindowManager) ModelServices().windows = nullptr;
    if (ManagerLinks().workspaces == WindowManager) ManagerLinks().workspaces = nullptr;
    WindowManager = nullptr;
}

} // namespace qv
