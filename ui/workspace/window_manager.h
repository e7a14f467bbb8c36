#pragma once
// The screen's three levels, independent of the object tree: workspaces (one main window per monitor),
// their named desktops, and the object windows on a desktop. The window manager owns the lists and
// applies the rules (names, current desktop and window, z-order, visibility, placement); the workspace
// window draws what the lists say.

#include "app/config.h"
#include "model/model_services.h"
#include "model/object_handle.h"
#include "model/project_manager.h"
#include "model/workspace_link.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

class QWidget;
class QMdiSubWindow;

namespace qv {

class IMonitorList;
class TDesktop;
class TFrmWorkSpace;
class TKQXMLElement;
class TQVXObject;
class TQVXWindowState;
class TWindow;
class TWindowManager;

enum class TDesktopMode : int { Windowed = 0, Tabbed = 1 };

const char* DesktopModeName(TDesktopMode mode);

// Refresh bits of the workspace windows, handled in the order of TFrmWorkSpace::Refresh.
enum : unsigned {
    rfDesktopTabs = 2,
    rfSelectDesktop = 4,
    rfBackground = 8,
    rfWindowTabs = 16,
    rfSelectWindow = 32,
    rfStatus = 64,
    rfWallpaper = 128,
    // rfInspector = 256 (model_services.h): the current object's error label
    // rfBookmarks = 512 (project_manager.h): the go-to-bookmark commands
    // rfProjectName = 1024 (project_manager.h): the window title
    rfAll = 2 | 4 | 8 | 16 | 32 | 64 | 128 | 256 | 512 | 1024,
};

class TWorkSpace : public IWorkspace {
public:
    std::string WorkspaceName() const override { return name; }

    std::string name; // "WrkSp" and a running number
    int monitorIndex = 0;
    TFrmWorkSpace* window = nullptr;
    TDesktop* currentDesktop = nullptr;
    TObjectHandle treeRoot; // none: the object manager's root
    TObjectHandle selected; // the current object of this workspace
    bool searchFromRoot = true;
    std::string searchText;
    TKQXMLElement* element = nullptr; // the Workspace element while no project manager keeps it
    bool placementRestored = false;   // the configured placement was applied once
    int lastLeft = 0, lastTop = 0, lastWidth = 0, lastHeight = 0;
    bool hasLastPlacement = false;
};

class TDesktop : public IDesktop {
public:
    std::string DesktopName() const override { return name; }
    IWorkspace* DesktopWorkspace() const override { return workspace; }

    TWorkSpace* workspace = nullptr;
    std::string name;
    TDesktopMode mode = TDesktopMode::Tabbed;
    TWindow* current = nullptr;
    TKQXMLElement* element = nullptr; // the Desktop element while no project manager keeps it
};

class TWindow : public IObjectWindow {
public:
    TWindow(TWindowManager& manager, TQVXObject& shown) : object(&shown), manager_(manager) {}

    std::string DesktopName() const override;
    void GetPlacement(int& left, int& top, int& width, int& height) const override;
    void SetPlacement(int left, int top, int width, int height) override;
    bool IsCurrentInDesktop() const override;
    void MakeCurrentInDesktop() override;
    void BringToFront() override;
    void RefreshContent() override;
    void Notify(int code) override;
    void CloseWindow() override;

    std::string Caption() const;
    // Whether the user may resize the window's caption panel: as its window state allows.
    bool AllowsResize() const;

    TDesktop* desktop = nullptr;
    TQVXObject* object;
    QPointer<QWidget> frame;       // the object's content, "win" and a running number
    QPointer<QMdiSubWindow> panel; // the caption panel of windowed mode, "pan" and a running number
    int left = 1, top = 1, width = 800, height = 600; // remembered placement of the content

private:
    TWindowManager& manager_;
};

// What a window's content may want to hear besides being shown (optional for a frame widget).
class IWindowFrame {
public:
    virtual ~IWindowFrame() = default;
    virtual void RefreshContent() {}
    virtual void Notify(int /*code*/) {}
    // The window state is attached (and, for a loaded project, read): the content takes what it stores.
    virtual void StateAttached(TQVXWindowState& /*state*/) {}
};

// Creates the content widget of an object's window from the window class the object names.
using TFrameFactory = std::function<QWidget*(TQVXObject& object, TWindow& window)>;
void RegisterWindowFrameClass(const std::string& className, TFrameFactory factory);
bool HasWindowFrameClass(const std::string& className);
// The window classes of the program's own objects (the log window).
void RegisterStandardWindowFrames();

// A window state class whose windows keep the size they are given (their content is laid out for it):
// their caption panels cannot be resized by the user. Every other state allows resizing.
void RegisterFixedSizeWindowState(const std::type_info& stateClass);
bool WindowStateAllowsResize(const TQVXWindowState& state);

class TWindowManager : public QObject, public IWindowManager, public IWorkspaceManager {
    Q_OBJECT
public:
    static constexpr int kPlacementIntervalMs = 5000;

    TWindowManager();
    ~TWindowManager() override;

    // ---- Set-up ----
    // The object shown at the top of every tree unless a workspace sets another (the object manager's root).
    void SetDefaultRoot(std::function<TQVXObject*()> root) { defaultRoot_ = std::move(root); }
    TQVXObject* DefaultRoot() const { return defaultRoot_ ? defaultRoot_() : nullptr; }
    // The monitors (the platform's list when none) and the workspace settings (the configuration's).
    void SetMonitorList(IMonitorList* monitors) { monitors_ = monitors; }
    void SetWorkspaceConfig(std::function<int()> count, std::function<TWorkspaceConfig*(int)> entry);
    // Creates the workspace window of a workspace (tests may build lighter ones).
    using TWindowFactory = std::function<TFrmWorkSpace*(TWorkSpace& workspace)>;
    void SetWindowFactory(TWindowFactory factory) { windowFactory_ = std::move(factory); }

    // ---- Workspaces ----
    void CreateWorkspaces(bool show);
    TWorkSpace* CreateWorkspace(int monitorIndex);
    void CloseWorkspace(TWorkSpace& workspace);
    TWorkSpace* MainWorkspace() const { return main_; }
    TWorkSpace* WorkspaceOf(int monitorIndex) const;
    const std::vector<std::unique_ptr<TWorkSpace>>& WorkspaceList() const { return workspaces_; }
    // The object at the top of the workspace's tree.
    TQVXObject* TreeRoot(const TWorkSpace& workspace) const;
    TQVXObject* SelectedObject(const TWorkSpace& workspace) const { return workspace.selected.Get(); }

    // ---- Desktops ----
    TDesktop* CreateDesktop(TWorkSpace& workspace, const std::string& name = {});
    std::string UniqueDesktopName(const std::string& base) const;
    void CloseDesktop(TDesktop& desktop, TDesktop* target, bool refresh = true);
    TDesktop* FindDesktop(const std::string& name, const TWorkSpace* workspace) const;
    void MoveDesktop(TDesktop& desktop, TWorkSpace& workspace);
    // Refused (false) for an empty name or one another desktop has (letter case ignored).
    bool RenameDesktop(TDesktop& desktop, const std::string& name);
    void SetDesktopMode(TDesktop& desktop, TDesktopMode mode);
    void ActivateDesktop(TDesktop& desktop);
    TDesktop* NextDesktop(const TWorkSpace& workspace) const;
    TDesktop* PreviousDesktop(const TWorkSpace& workspace) const;
    std::vector<TDesktop*> DesktopsOf(const TWorkSpace& workspace) const;
    const std::vector<std::unique_ptr<TDesktop>>& DesktopList() const { return desktops_; }

    // ---- Windows ----
    TWindow* OpenWindow(TWorkSpace& workspace, TDesktop* desktop, TQVXObject& object);
    void CloseWindow(TWindow& window, bool refocus);
    void MoveWindow(TWindow& window, TDesktop& desktop);
    // Moves the window before `reference` in the list of all windows (to the end when none).
    void MoveWindowBefore(TWindow& window, TWindow* reference);
    // Makes the window its desktop's current one, its desktop the workspace's current, and brings it forward.
    void ActivateWindow(TWindow& window);
    // The window current in its desktop and at the front (the desktop need not be current).
    void MakeCurrentInDesktop(TWindow& window);
    std::vector<TWindow*> WindowsOf(const TDesktop& desktop) const;
    const std::vector<std::unique_ptr<TWindow>>& WindowList() const { return windows_; }
    const std::vector<TWindow*>& ZOrder() const { return zOrder_; }
    TWindow* FindWindow(const IObjectWindow& window) const;
    // Re-orders the windows by the "order" values their states loaded.
    void ArrangeByStoredOrder();
    std::string NextFrameName() { return "win" + std::to_string(++frameCount_); }
    std::string NextPanelName() { return "pan" + std::to_string(++panelCount_); }

    // ---- Display ----
    void RefreshAll(unsigned flags);
    void Refresh(TWorkSpace& workspace, unsigned flags);
    // Visibility and arrangement of the workspace's windows.
    void Arrange(TWorkSpace& workspace);
    void ApplyLanguage();
    void StartPlacementTimer() { placementTimer_.start(); }
    bool PlacementTimerActive() const { return placementTimer_.isActive(); }
    void ApplyPlacementRule();

    // ---- Bookmarks of the project (kept here while there is no project manager) ----
    TQVXObject* Bookmark(int n) const;
    void SetBookmark(int n, TQVXObject* object);

    // ---- Project data ----
    // Workspaces, desktops, window states, then the object manager's part.
    void Exchange(bool loading);
    void ExchangeWorkspace(TWorkSpace& workspace, bool loading);
    void ExchangeDesktop(TDesktop& desktop, bool loading);
    // The project's elements of a workspace and a desktop (the project manager's when there is one).
    TKQXMLElement* ElementOf(const TWorkSpace& workspace) const;
    TKQXMLElement* ElementOf(const TDesktop& desktop) const;

    // IWindowManager
    std::vector<IWorkspace*> Workspaces() const override;
    IWorkspace* CurrentWorkspace() const override;
    void OpenObjectWindow(TQVXObject& object, IWorkspace* workspace) override;
    int WindowOrderIndex(const IObjectWindow& window) const override;
    int ZOrderIndex(const IObjectWindow& window) const override;
    void RequestRefresh(unsigned flags) override { RefreshAll(flags); }

    // IWorkspaceManager
    void EndInspectorEdit(IWorkspace& workspace) override;
    void RebuildTree(IWorkspace& workspace) override;
    void RefreshTreeEntry(IWorkspace& workspace, TQVXObject& object) override;
    TQVXObject* CurrentObject(IWorkspace& workspace) const override;
    void SelectObject(IWorkspace& workspace, TQVXObject& object) override;
    void ReReadInspector(IWorkspace& workspace, bool errorLabel) override;
    void ForgetObject(IWorkspace& workspace, TQVXObject& object) override;
    void CloseObjectWindow(IObjectWindow& window) override;
    int MonitorIndex(const IWorkspace& workspace) const override;
    void CommitEdits() override;
    void CloseAllDesktops() override;
    void CreateDefaultDesktop(IWorkspace& workspace) override;
    std::vector<IDesktop*> Desktops() const override;
    IDesktop* FindDesktop(const std::string& name) const override { return FindDesktop(name, nullptr); }
    IDesktop* CreateDesktop(IWorkspace& workspace, const std::string& name) override;
    void RestoreDesktop(IDesktop& desktop, TKQXMLElement& element) override;
    IObjectWindow* OpenWindowOn(TQVXObject& object, IDesktop& desktop) override;
    void RestoreFromProject() override;
    void RestoreTreeState(IWorkspace& workspace) override;
    void WriteToProject() override;

    TWorkSpace* AsWorkspace(IWorkspace* workspace) const;
    TDesktop* AsDesktop(IDesktop* desktop) const;

    // The monitors in use (the assumed one when the platform reports none) and the workspace settings.
    std::vector<TMonitorInfo> MonitorInfos() const;
    int ConfigCount() const;
    TWorkspaceConfig* ConfigEntry(int index) const;

private:
    void BringToFrontOfZOrder(TWindow& window);
    void FreeWindow(TWindow& window);

    std::vector<std::unique_ptr<TWorkSpace>> workspaces_;
    std::vector<std::unique_ptr<TDesktop>> desktops_;
    std::vector<std::unique_ptr<TWindow>> windows_;
    std::vector<TWindow*> zOrder_; // back to front
    TWorkSpace* main_ = nullptr;
    std::function<TQVXObject*()> defaultRoot_;
    IMonitorList* monitors_ = nullptr;
    std::function<int()> configCount_;
    std::function<TWorkspaceConfig*(int)> configEntry_;
    TWindowFactory windowFactory_;
    QTimer placementTimer_;
    int workspaceCount_ = 0, frameCount_ = 0, panelCount_ = 0;
    TObjectHandle bookmarks_[10];
};

// The window manager of this process; empty before start-up creates it and after shut-down frees it.
extern TWindowManager* WindowManager;

// Creates the global manager and installs it into the model services and manager links; frees it.
void CreateWindowManager();
void FreeWindowManager();

} // namespace qv
