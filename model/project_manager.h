#pragma once
// The project manager owns the project document (.qpj): the list of project packages and how the work
// is laid out on screen (workspaces, desktops, object and window placement, closed windows, input
// links, bookmarks). Live objects register their elements with it as they are created, so saving is
// writing what they hold into the document and comparing it with the copy taken at the last save.
//
// The project's content lives in its packages (IProjectPackages), the screen layout with the window
// manager (IWorkspaceManager, workspace_link.h). Every element a window manager or input manager of
// this version does not read is kept as it was loaded, so a project survives a round trip unchanged.

#include "app/core_settings.h"
#include "app/file_request.h"
#include "app/log.h"
#include "foundation/xml_document.h"
#include "model/confirm_info.h"
#include "model/managers.h"
#include "model/model_services.h"
#include "model/object_handle.h"

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class IDesktop;
class IFolderChooser;
class TApplicationSpine;

inline constexpr const char* kProjectRootName = "QuarvenithProject";
inline constexpr const char* kProjectStrucVer = "1.1";
inline constexpr const char* kProjectExtension = "qpj";
inline constexpr int kBookmarkCount = 10;

// Refresh requests of the window manager (bits, besides rfInspector): after a bookmark changed, and after
// the project got another name (the window titles name it).
enum : unsigned { rfBookmarks = 512, rfProjectName = 1024 };

// What the project manager needs of the package side.
class IProjectPackages {
public:
    virtual ~IProjectPackages() = default;
    // Saves modified suggestion, library and project packages with the series; false when cancelled.
    virtual bool SaveModified(TConfirmInfo* confirm) = 0;
    // Closes every project package without saving.
    virtual void CloseAll() = 0;
    // The project packages in order.
    virtual std::vector<TQVXObject*> Packages() const = 0;
    // False (and reported) when the file would duplicate a loaded package.
    virtual bool CheckCanLoad(const std::string& fileName) = 0;
    // Loads a project package without binding; none on failure.
    virtual TQVXObject* Load(const std::string& fileName) = 0;
    virtual void Bind() = 0;
    // The package's file relative to the project folder (its name when it has no file yet).
    virtual std::string RelativeFileName(TQVXObject& package) const = 0;
    virtual void NotifyProjectChanged() = 0;
    // A new project package saved as `fileName`; false when it could not be written.
    virtual bool CreatePackageFile(const std::string& fileName) = 0;
    // Saves the package through the save-as dialog; false on failure or cancel.
    virtual bool SavePackageAs(TQVXObject& package) = 0;
};

// Dialogs and outside services of the project manager. Empty members cancel what needs them.
struct TProjectHost {
    TFileChooser chooseFile;
    IFolderChooser* folderChooser = nullptr;
};

// What the last open of a project found worth telling: the warnings and errors its log block got, in
// the order it got them (the log lines are written from these records).
struct TProjectLoadReport {
    std::vector<TLoadProblem> problems;
};

class TProjectManager : public IProjectManager {
public:
    // The manager reports to `log`, which must outlive it.
    // The manager also follows `settings` (headless unless given). It enters itself in the run's
    // `managers` (which must outlive it); made without them it keeps a record of its own, where it is
    // the only manager.
    explicit TProjectManager(IProjectPackages* packages = nullptr, TLog& log = Logger(),
                             TCoreSettings settings = {});
    explicit TProjectManager(TManagers& managers, IProjectPackages* packages = nullptr, TLog& log = Logger(),
                             TCoreSettings settings = {});
    ~TProjectManager() override;
    TProjectManager(const TProjectManager&) = delete;
    TProjectManager& operator=(const TProjectManager&) = delete;

    TProjectHost& Host() { return host_; }
    TManagers& Managers() const { return managers_; }
    TCoreSettings& Settings() { return settings_; }
    // Replaces the settings (tests that build a configuration late).
    void UseSettings(TCoreSettings settings) { settings_ = settings; }
    IProjectPackages* Packages() const { return packages_; }
    void SetPackages(IProjectPackages* packages) { packages_ = packages; }

    // ---- State ----
    bool IsOpen() const { return open_; }
    int Generation() const { return generation_; }
    const std::string& FileName() const { return fileName_; }
    double StrucVer() const { return strucVer_; }
    // The file name without folder and extension, or the text of AppCapNewProject.
    std::string ProjectName() const;
    // The folder of the file (with "/"); empty for a new project.
    std::string ProjectFolder() const;
    TKQXMLDoc& Document() { return doc_; }
    const TKQXMLDoc& SavedDocument() const { return savedDoc_; }
    TKQXMLElement* RootElement() const { return root_; }
    TKQXMLElement* WorkspacesElement() const { return workspaces_; }
    TKQXMLElement* PackagesElement() const { return packagesElement_; }
    TKQXMLElement* ClosedWindowsElement() const { return closedWindows_; }
    bool ModifiedFlag() const { return modified_; }
    void SetModified(bool on = true) { modified_ = on; }
    // Lets the window manager commit edits, prepares the document, and compares it with the saved one.
    bool IsProjectModified();

    // ---- Registration (each does nothing while the manager is not open) ----
    void RegisterWorkspace(IWorkspace& workspace, bool fresh);
    void RegisterDesktop(IDesktop& desktop);
    void RemoveDesktopElement(IDesktop& desktop);
    void RemoveWorkspaceElement(IWorkspace& workspace);
    // IProjectManager
    void RegisterObjectState(TQVXObjectState& state) override;
    void UnregisterObjectState(TQVXObjectState& state) override;
    void RegisterWindowState(TQVXObject& object, TQVXWindowState& state) override;
    void StoreWindowState(TQVXObject& object, TQVXWindowState& state) override;
    void ForgetObject(TQVXObject& object) override { ForgetObjectWindows(object); }

    void RegisterWindowState(TQVXWindowState& state, TQVXObject& object, bool closing);
    void UnregisterWindowState(TQVXWindowState& state);
    void RegisterPackage(TQVXObject& package);
    void UnregisterPackage(TQVXObject& package);
    void ForgetObjectWindows(TQVXObject& object);
    void CleanUpClosedWindows();
    TKQXMLElement* JoystickLinkElement(const std::string& name);
    TKQXMLElement* TabletLinkElement();
    // The workspace element bound to a workspace, or none.
    TKQXMLElement* WorkspaceElement(const IWorkspace& workspace) const;

    // ---- Projects ----
    bool NewProject(bool noConfirm, bool log, bool createDesktop, bool finish);
    void NewProjectWithFolder();
    bool OpenProject(IWorkspace* workspace, const std::string& fileName, bool confirm, bool askSave);
    const TProjectLoadReport& LoadReport() const { return loadReport_; }
    void OpenProjectDialog(IWorkspace* workspace);
    // Saves to `fileName`, or (empty) to the project's file, asking for one when saving as or when there
    // is none yet. A failed save keeps the project modified.
    bool SaveProject(bool saveAs, const std::string& fileName = {});
    // Saves packages and the project when needed, asking as configured; false when the user cancelled.
    bool SaveIfNeeded(TConfirmInfo* confirm, bool ask, bool saveAs = false);
    // Before the program closes: the save questions of SaveIfNeeded; false when the user cancelled.
    bool CloseProject();
    // Save All: every modified package and the project, without questions (a project that has no file
    // yet asks where to go); false when a save failed or was broken off.
    bool SaveAll();
    void PrepareSave();
    // The layout as it stands counts as saved: a window the program opened on its own right after an open
    // (the demo's monitor) is no change of the user's.
    void TakeLayoutAsSaved();
    void RefreshItems();

    // ---- Bookmarks (0 to 9; other numbers are ignored) ----
    TQVXObject* Bookmark(int n) const;
    void SetBookmark(int n, TQVXObject* object);
    void ClearBookmarks();
    void ClearBookmarksOf(const TQVXObject& object);

    // ---- Commands of the project's tree entry ----
    void CmdNew();
    void CmdLoad(IWorkspace* workspace);
    void CmdSave();
    void CmdSaveAs();
    // The recent projects offered by the load command: all but the current one.
    std::vector<std::string> OtherRecentProjects() const;

private:
    void StartDocument();
    void LocateElements();
    void DetachStates();
    void LoadProjectContent();
    void LoadPackages();
    void LoadWorkspaces();
    void MergeIntoPrimary(TKQXMLElement& from, TKQXMLElement& primary);
    void LoadDesktops();
    void LoadJoystickLinks();
    void OpenObjectWindows();
    void LoadBookmarks();
    void WriteBookmarks();
    void SyncPackageElements();
    TKQXMLElement* ObjectsElementOf(IWorkspace* workspace, bool create);
    TKQXMLElement* ObjectElementOf(TQVXObject& object, IWorkspace* workspace);
    bool ChooseProjectFile(bool saveAs, std::string& fileName);
    // Records a problem of the open in progress and logs it.
    void Problem(int level, const std::string& format, const std::vector<std::string>& values, int indent);
    void Warn(const std::string& format, const std::vector<std::string>& values = {});
    // Lets the windows show the project's name again.
    void NameChanged();

    TManagers own_;
    TManagers& managers_;
    IProjectPackages* packages_;
    TLog& log_;
    TCoreSettings settings_;
    TProjectHost host_;
    bool open_ = false;
    bool modified_ = false;
    int generation_ = 0;
    std::string fileName_;
    double strucVer_ = 0;
    TKQXMLDoc doc_, savedDoc_;
    TKQXMLElement* root_ = nullptr;
    TKQXMLElement* workspaces_ = nullptr;
    TKQXMLElement* packagesElement_ = nullptr;
    TKQXMLElement* inputLinks_ = nullptr;
    TKQXMLElement* joysticks_ = nullptr;
    TKQXMLElement* closedWindows_ = nullptr;
    std::vector<std::pair<TKQXMLElement*, TObjectHandle>> packageElements_;
    std::array<TObjectHandle, kBookmarkCount> bookmarks_;
    TProjectLoadReport loadReport_;
};

// Creates the run's manager in `managers` and installs it into the model services; frees and removes it.
void CreateProjectManager(TManagers& managers, IProjectPackages* packages = nullptr,
                          TCoreSettings settings = {});
void FreeProjectManager(TManagers& managers);

} // namespace qv
