/*
 * Keeps the project as an XML document whose elements are bound both ways to live model objects:
 * elements carry tags pointing at workspaces, desktops, object states and window states, and each
 * state holds its element. The rest of the model calls the Register and Unregister methods to add,
 * move or detach elements, and these do nothing while open_ is false, which loading and closing
 * use to stop registrations into a document they are rebuilding. PrepareSave pushes the live state
 * into the document, and savedDoc_ is the snapshot that IsProjectModified compares against. Saving
 * writes a packed copy of the document; a new project closes desktops and packages and starts an
 * empty document. The manager puts itself in the managers' projects slot and clears that slot and
 * the service slot when it is destroyed.
 */
#include "model/project_manager.h"

#include "app/config.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "foundation/safe_write.h"
#include "foundation/text_utils.h"
#include "model/object_data.h"
#include "model/object_manager.h"
#include "model/object_states.h"
#include "model/project_questions.h"
#include "model/qvx_object.h"
#include "model/tree_nodes.h"
#include "model/workspace_link.h"

#include <algorithm>
#include <filesystem>

namespace qv {

namespace {

// Visits the object first and then its children recursively, depth first, so the root passed in is
// included.
template <class F> void ForEachObject(TQVXObject& object, const F& f) {
    f(object);
    for (int i = 0; i < object.ChildCount(); ++i)
        ForEachObject(*object.ChildAt(i), f);
}

// Collects the children of parent with the given name into a separate vector; a null parent gives
// an empty list, so the result of FindChild can be passed straight in. Callers remove elements
// from the parent while walking this list.
std::vector<TKQXMLElement*> Children(const TKQXMLBase* parent, std::string_view name) {
    std::vector<TKQXMLElement*> list;
    if (parent) parent->ChildrenNamed(name, list);
    return list;
}

} // namespace

// A manager made without outside managers works on its own own_ set.
TProjectManager::TProjectManager(IProjectPackages* packages, TLog& log, TCoreSettings settings)
    : TProjectManager(own_, packages, log, settings) {}

// The constructor registers itself in the projects slot and starts an empty document, so root_ and
// the fixed child pointers are set before any other call.
TProjectManager::TProjectManager(TManagers& managers, IProjectPackages* packages, TLog& log,
                                 TCoreSettings settings)
    : managers_(managers), packages_(packages), log_(log), settings_(settings) {
    managers_.projects = this;
    StartDocument();
}

TProjectManager::~TProjectManager() {
    // Live states must not keep pointers into the document that goes with this manager.
    DetachStates();
    // Each slot is cleared only if it still points at this manager, so a manager created since
    // then is not unset.
    if (ModelServices().projects == this) ModelServices().projects = nullptr;
    if (managers_.projects == this) managers_.projects = nullptr;
}

// Any previous manager is destroyed first; the constructor fills managers.projects, and the
// service slot is set here.
void CreateProjectManager(TManagers& managers, IProjectPackages* packages, TCoreSettings settings) {
    FreeProjectManager(managers);
    ModelServices().projects = new TProjectManager(managers, packages, Logger(), settings);
}

void FreeProjectManager(TManagers& managers) {
    delete managers.projects; // clears its slot and the service slot itself
}

// ---- State ----------------------------------------------------------------------------------------------

std::string TProjectManager::ProjectName() const {
    // An unsaved project shows the new-project caption; otherwise the file name without its
    // extension is used, e.g. "/data/demo.ext" gives "demo".
    return fileName_.empty() ? KeyText(mkAppCapNewProject) : FileNameNoExt(fileName_);
}

// For example "/data/demo.ext" gives "/data/" with its trailing separator; an unsaved project has
// no folder and gives an empty string.
std::string TProjectManager::ProjectFolder() const {
    if (fileName_.empty()) return {};
    return WithSeparator(std::filesystem::path(fileName_).parent_path().string());
}

// Clears the element pointer of every object state and window state in the tree. Element tags are
// left as they are, because the callers clear or replace the document right after.
void TProjectManager::DetachStates() {
    // Without the object tree no state points into the document.
    if (!managers_.objects) return;
    ForEachObject(managers_.objects->Root(), [](TQVXObject& o) {
        for (int i = 0; i < o.ObjectStateCount(); ++i)
            o.ObjectStateAt(i)->SetElement(nullptr);
        for (int i = 0; i < o.WindowStateCount(); ++i)
            o.WindowStateAt(i)->SetElement(nullptr);
    });
}

// States are detached before the document is cleared, so none keeps pointing at a freed element.
void TProjectManager::StartDocument() {
    DetachStates();
    packageElements_.clear();
    doc_.Clear();
    doc_.AddDeclaration();
    LocateElements();
}

// Finds or creates the root and the fixed children. A file that lacks some of them gets them added
// here, so the pointers are not null after a load.
void TProjectManager::LocateElements() {
    root_ = doc_.FindChild(kProjectRootName);
    if (!root_) root_ = doc_.AddElement(kProjectRootName);
    workspaces_ = root_->FindOrAddChild("Workspaces");
    packagesElement_ = root_->FindOrAddChild("Packages");
    inputLinks_ = root_->FindOrAddChild("InputDeviceLinks");
    joysticks_ = inputLinks_->FindOrAddChild("Joysticks");
    closedWindows_ = root_->FindOrAddChild("ClosedWindows");
}

// Pending edits are committed and PrepareSave writes the live state into doc_ before the
// comparison, so the result reflects the current layout. modified_ covers changes the comparison
// cannot see, such as unknown objects dropped during loading.
bool TProjectManager::IsProjectModified() {
    if (IWorkspaceManager* wm = ManagerLinks().workspaces) wm->CommitEdits();
    PrepareSave();
    return modified_ || !doc_.Equals(savedDoc_);
}

// ---- Registration ---------------------------------------------------------------------------------------

TKQXMLElement* TProjectManager::WorkspaceElement(const IWorkspace& workspace) const {
    return workspaces_->FindByTag(&workspace);
}

// Without fresh, an existing element is kept and nothing happens. With fresh, a new element is
// always added and the old one is untagged, so FindByTag from then on finds only the new one. The
// index attribute is the monitor index and is written only when a workspace manager exists.
void TProjectManager::RegisterWorkspace(IWorkspace& workspace, bool fresh) {
    if (!open_) return;
    TKQXMLElement* e = fresh ? nullptr : WorkspaceElement(workspace);
    if (e) return;
    // A fresh registration takes over nothing an earlier element of the workspace held.
    if (TKQXMLElement* old = WorkspaceElement(workspace)) old->SetTag(nullptr);
    e = workspaces_->AddElement("Workspace");
    e->SetTag(&workspace);
    if (IWorkspaceManager* wm = ManagerLinks().workspaces)
        e->SetAttribute("index", std::to_string(wm->MonitorIndex(workspace)));
}

// A desktop that already has an element under some workspace keeps it; if that element is under
// another workspace, it is moved into this workspace's Desktops, which follows a desktop moved
// between workspaces. Only when no element exists is a new one added with the desktop's name.
void TProjectManager::RegisterDesktop(IDesktop& desktop) {
    if (!open_ || !desktop.DesktopWorkspace()) return;
    TKQXMLElement* ws = WorkspaceElement(*desktop.DesktopWorkspace());
    if (!ws) return;
    TKQXMLElement* desktops = ws->FindOrAddChild("Desktops");
    for (TKQXMLElement* w : Children(workspaces_, "Workspace"))
        if (TKQXMLElement* list = w->FindChild("Desktops"))
            if (TKQXMLElement* e = list->FindByTag(&desktop)) {
                if (list != desktops) desktops->AppendChild(e);
                return;
            }
    TKQXMLElement* e = desktops->AddElement("Desktop");
    e->SetTag(&desktop);
    e->SetAttribute("name", desktop.DesktopName());
}

// Searches the Desktops list of every workspace, since the desktop's workspace may already be
// gone.
void TProjectManager::RemoveDesktopElement(IDesktop& desktop) {
    for (TKQXMLElement* w : Children(workspaces_, "Workspace"))
        if (TKQXMLElement* list = w->FindChild("Desktops"))
            if (TKQXMLElement* e = list->FindByTag(&desktop)) list->Remove(e);
}

// Object states on this workspace lose their element before the element and its Objects children
// are removed, so none points into the removed subtree.
void TProjectManager::RemoveWorkspaceElement(IWorkspace& workspace) {
    if (TKQXMLElement* e = WorkspaceElement(workspace)) {
        // The states of the workspace's objects lose their elements with it.
        if (managers_.objects)
            ForEachObject(managers_.objects->Root(), [&](TQVXObject& o) {
                for (int i = 0; i < o.ObjectStateCount(); ++i)
                    if (o.ObjectStateAt(i)->Workspace() == &workspace)
                        o.ObjectStateAt(i)->SetElement(nullptr);
            });
        workspaces_->Remove(e);
    }
}

// Null when the workspace is null or has no element; create adds the Objects child when it is
// missing.
TKQXMLElement* TProjectManager::ObjectsElementOf(IWorkspace* workspace, bool create) {
    TKQXMLElement* ws = workspace ? WorkspaceElement(*workspace) : nullptr;
    if (!ws) return nullptr;
    return create ? ws->FindOrAddChild("Objects") : ws->FindChild("Objects");
}

// Reuses the element already tagged with this state. Failing that, an untagged Object element with
// the same id, one read from the file and not yet bound, is adopted; an empty id never adopts.
// Only an adopted element holds stored data, so only then is it exchanged into the state, the
// opposite direction to PrepareSave's Exchange(false).
void TProjectManager::RegisterObjectState(TQVXObjectState& state) {
    if (!open_) return;
    TKQXMLElement* objects = ObjectsElementOf(state.Workspace(), true);
    if (!objects) return;
    TKQXMLElement* e = objects->FindByTag(&state);
    bool loaded = false;
    if (!e) {
        const std::string id = state.Object().GetId();
        if (!id.empty())
            for (TKQXMLElement* o : Children(objects, "Object"))
                if (!o->Tag() && o->GetAttribute("id") == id) {
                    e = o;
                    loaded = true;
                    break;
                }
    }
    if (!e) e = objects->AddElement("Object");
    e->SetTag(&state);
    state.SetElement(e);
    if (loaded) state.Exchange(true);
}

void TProjectManager::UnregisterObjectState(TQVXObjectState& state) {
    // Runs whether open or not: no element may keep pointing at a state that is going away.
    for (TKQXMLElement* w : Children(workspaces_, "Workspace"))
        if (TKQXMLElement* objects = w->FindChild("Objects"))
            if (TKQXMLElement* e = objects->FindByTag(&state)) e->SetTag(nullptr);
    // The state itself loses its element even when no tagged element was found.
    state.SetElement(nullptr);
}

// The state's element is created lazily on first use; it can still be null when open_ is false or
// the workspace has no element.
TKQXMLElement* TProjectManager::ObjectElementOf(TQVXObject& object, IWorkspace* workspace) {
    if (!workspace) return nullptr;
    TQVXObjectState& state = object.ObjectState(workspace);
    if (!state.Element()) RegisterObjectState(state);
    return state.Element();
}

namespace {

// The workspace a window lives in: that of its desktop, else the current one.
IWorkspace* WorkspaceOfWindow(const TQVXWindowState& state) {
    if (IWorkspaceManager* wm = ManagerLinks().workspaces)
        if (state.Window())
            if (IDesktop* d = wm->FindDesktop(state.Window()->DesktopName())) return d->DesktopWorkspace();
    // A window whose desktop is not found counts as being in the current workspace.
    IWindowManager* windows = ModelServices().windows;
    return windows ? windows->CurrentWorkspace() : nullptr;
}

// Walks up the parents to the nearest Workspace element and returns its tag; an element outside
// any workspace, such as one in ClosedWindows, gives null.
IWorkspace* WorkspaceOfElement(const TKQXMLElement* e) {
    for (; e; e = e->Parent())
        if (e->Name() == "Workspace") return e->TagAs<IWorkspace>();
    return nullptr;
}

} // namespace

// Registers a window state without closing it.
void TProjectManager::RegisterWindowState(TQVXObject& object, TQVXWindowState& state) {
    RegisterWindowState(state, object, false);
}

// Stores a closing window's state for later reuse.
void TProjectManager::StoreWindowState(TQVXObject& object, TQVXWindowState& state) {
    RegisterWindowState(state, object, true);
}

// An element under a Windows list either moves to ClosedWindows when closing, or follows the
// window to another workspace's Object element. An element found anywhere else, or a closing
// window without an element, is left alone. A window without an element gets one, reusing a closed
// entry of the same object if there is one.
void TProjectManager::RegisterWindowState(TQVXWindowState& state, TQVXObject& object, bool closing) {
    if (!open_) return;
    TKQXMLElement* e = state.Element();
    if (e && e->Parent() && e->Parent()->Name() == "Windows") {
        if (closing) {
            // Closing keeps the element: it is untagged and marked with the object's id so a later
            // window of that object can take it back, and its desktop is dropped.
            closedWindows_->AppendChild(e);
            e->SetTag(nullptr);
            e->SetAttribute("objID", object.GetId());
            e->RemoveAttribute("desktop");
            state.SetElement(nullptr);
            return;
        }
        IWorkspace* now = WorkspaceOfWindow(state);
        // Nothing moves when the window's workspace is unknown or already the element's own.
        if (now && now != WorkspaceOfElement(e))
            if (TKQXMLElement* o = ObjectElementOf(object, now)) o->FindOrAddChild("Windows")->AppendChild(e);
        return;
    }
    if (e || closing) return;
    TKQXMLElement* o = ObjectElementOf(object, WorkspaceOfWindow(state));
    if (!o) return;
    TKQXMLElement* windows = o->FindOrAddChild("Windows");
    // A window closed earlier comes back at its last place.
    TKQXMLElement* closed = closedWindows_->FindChildByAttribute("Window", "objID", object.GetId());
    if (closed) {
        windows->AppendChild(closed);
        closed->RemoveAttribute("objID");
        e = closed;
    } else {
        e = windows->AddElement("Window");
    }
    e->SetTag(&state);
    state.SetElement(e);
    // Only a reused closed element holds stored data to read into the state; a fresh element has
    // none.
    if (closed) state.Exchange(true);
}

// Unlike closing, the element is removed outright and nothing is kept for later.
void TProjectManager::UnregisterWindowState(TQVXWindowState& state) {
    if (TKQXMLElement* e = state.Element()) {
        if (TKQXMLBase* owner = e->Owner()) owner->Remove(e);
        state.SetElement(nullptr);
    }
}

// When a package group exists, only its direct children are registered. A package is never paired
// twice; the Name attribute is written later by SyncPackageElements.
void TProjectManager::RegisterPackage(TQVXObject& package) {
    if (!open_) return;
    TQVXObject* group = managers_.objects ? managers_.objects->PackageGroup(false) : nullptr;
    if (group && package.Parent() != group) return;
    for (const auto& [e, h] : packageElements_)
        if (h.Get() == &package) return;
    packageElements_.emplace_back(packagesElement_->AddElement("Package"), TObjectHandle(&package));
}

// Both the pair and its Package element go.
void TProjectManager::UnregisterPackage(TQVXObject& package) {
    std::erase_if(packageElements_, [&](const std::pair<TKQXMLElement*, TObjectHandle>& p) {
        if (p.second.Get() != &package) return false;
        packagesElement_->Remove(p.first);
        return true;
    });
}

// First drops pairs whose handle no longer resolves, removing their elements, then registers live
// packages that lack one, then writes each Name relative to the project. Without a package side
// nothing changes, so entries read from the file stay as they were.
void TProjectManager::SyncPackageElements() {
    if (!packages_) return;
    std::erase_if(packageElements_, [&](const std::pair<TKQXMLElement*, TObjectHandle>& p) {
        if (p.second.Get()) return false;
        packagesElement_->Remove(p.first);
        return true;
    });
    for (TQVXObject* p : packages_->Packages())
        RegisterPackage(*p);
    for (const auto& [e, h] : packageElements_)
        if (TQVXObject* p = h.Get()) e->SetAttribute("Name", packages_->RelativeFileName(*p));
}

// Drops every remembered closed window of this object, matched by its id.
void TProjectManager::ForgetObjectWindows(TQVXObject& object) {
    const std::string id = object.GetId();
    for (TKQXMLElement* w : Children(closedWindows_, "Window"))
        if (w->GetAttribute("objID") == id) closedWindows_->Remove(w);
}

// Forgets every remembered closed window; windows opened later get fresh elements.
void TProjectManager::CleanUpClosedWindows() {
    closedWindows_->Clear();
}

// Matches with SameText; an unknown name gets a new Joystick element, so the result is never null.
TKQXMLElement* TProjectManager::JoystickLinkElement(const std::string& name) {
    for (TKQXMLElement* j : Children(joysticks_, "Joystick"))
        if (SameText(j->GetAttribute("name"), name)) return j;
    TKQXMLElement* j = joysticks_->AddElement("Joystick");
    j->SetAttribute("name", name);
    return j;
}

TKQXMLElement* TProjectManager::TabletLinkElement() {
    return inputLinks_->FindOrAddChild("Tablet");
}

// ---- Bookmarks ------------------------------------------------------------------------------------------

TQVXObject* TProjectManager::Bookmark(int n) const {
    // Indexes outside the slots give null rather than failing.
    return n >= 0 && n < kBookmarkCount ? bookmarks_[static_cast<size_t>(n)].Get() : nullptr;
}

// Out-of-range slots are ignored; a valid change triggers a bookmarks refresh.
void TProjectManager::SetBookmark(int n, TQVXObject* object) {
    if (n < 0 || n >= kBookmarkCount) return;
    bookmarks_[static_cast<size_t>(n)] = TObjectHandle(object);
    if (IWindowManager* windows = ModelServices().windows) windows->RequestRefresh(rfBookmarks);
}

void TProjectManager::ClearBookmarks() {
    bookmarks_.fill({});
}

// Only the slots holding this object are reset; others stay.
void TProjectManager::ClearBookmarksOf(const TQVXObject& object) {
    for (TObjectHandle& h : bookmarks_)
        if (h.Get() == &object) h.Reset();
}

// A file without ObjBookMarks leaves every slot clear. Without an object manager, ids cannot be
// resolved, and a report is made only when there were bookmarks to restore.
void TProjectManager::LoadBookmarks() {
    ClearBookmarks();
    const std::vector<TKQXMLElement*> stored = Children(root_->FindChild("ObjBookMarks"), "ObjBookMark");
    if (!managers_.objects) {
        if (!stored.empty()) ReportMissingManager("object manager", "Restoring the project's bookmarks");
        return;
    }
    for (TKQXMLElement* b : stored) {
        int32_t n = -1;
        // Only the ten slots exist; anything else in the file is ignored.
        if (!TryStrToInt(b->GetAttribute("nr"), n) || n < 0 || n >= kBookmarkCount) continue;
        // An empty id leaves the slot clear.
        const std::string id(b->GetAttribute("object"));
        if (!id.empty())
            bookmarks_[static_cast<size_t>(n)] = TObjectHandle(managers_.objects->FindObjectById(id));
    }
}

void TProjectManager::WriteBookmarks() {
    TKQXMLElement* list = root_->FindChild("ObjBookMarks");
    const bool any =
        std::any_of(bookmarks_.begin(), bookmarks_.end(), [](const TObjectHandle& h) { return h.Alive(); });
    // A project that never had bookmarks gets no ObjBookMarks element, so its document still
    // compares equal to a saved one without it.
    if (!list && !any) return;
    if (!list) list = root_->AddElement("ObjBookMarks");
    // The list is rebuilt from the slots each time, e.g. objects in slots 2 and 5 give two entries
    // with nr "2" and "5"; with no live bookmarks it ends up empty.
    list->Clear();
    for (int n = 0; n < kBookmarkCount; ++n)
        if (TQVXObject* o = bookmarks_[static_cast<size_t>(n)].Get()) {
            TKQXMLElement* b = list->AddElement("ObjBookMark");
            b->SetAttribute("nr", std::to_string(n));
            b->SetAttribute("object", o->GetId());
        }
}

// ---- Saving ---------------------------------------------------------------------------------------------

void TProjectManager::PrepareSave() {
    // Called before every comparison and every save. The structure version is stamped, then the
    // workspace side writes its part, or, without one, the states held in the tree are written
    // directly; packages, input links and bookmarks follow.
    root_->SetAttribute("strucVer", kProjectStrucVer);
    if (IWorkspaceManager* wm = ManagerLinks().workspaces) {
        wm->WriteToProject();
    } else if (managers_.objects) {
        // Without a window manager the states the tree holds are still written.
        ForEachObject(managers_.objects->Root(), [](TQVXObject& o) {
            for (int i = 0; i < o.ObjectStateCount(); ++i)
                o.ObjectStateAt(i)->Exchange(false);
        });
        managers_.objects->ExchangeAllWindowStates(false);
    }
    SyncPackageElements();
    if (IInputLinks* input = ManagerLinks().input) input->WriteLinks();
    WriteBookmarks();
}

void TProjectManager::RefreshItems() {
    if (packages_) packages_->NotifyProjectChanged();
    if (IWindowManager* windows = ModelServices().windows) windows->RequestRefresh(rfInspector);
}

// False without a file host or when the dialog is cancelled. The dialog starts in the project's
// folder, or in the default folder for an unsaved project, and suggests the current base name; the
// chosen name gets the project extension if it lacks it.
bool TProjectManager::ChooseProjectFile(bool saveAs, std::string& fileName) {
    if (!host_.chooseFile) return false;
    TFileRequest request;
    request.save = true;
    request.askOverwrite = settings_.PrjAskOverwrite();
    request.title = KeyText(saveAs ? mkPrjSaveAs : mkPrjSave);
    request.startFolder = ProjectFolder();
    if (request.startFolder.empty()) request.startFolder = settings_.PrjDefDir();
    request.browserSetting = "project";
    request.extensions = {kProjectExtension};
    request.suggestedName =
        fileName_.empty() ? std::string() : FileNameNoExt(fileName_) + "." + kProjectExtension;
    if (!host_.chooseFile(request) || request.files.empty()) return false;
    fileName = EnsureExtension(request.files.front(), kProjectExtension);
    return true;
}

// The target is the given name if any, else a chosen one when saving as or when the project has no
// name, else the current name. Only a given or chosen name goes into the recent list. A failed
// write restores the old name.
bool TProjectManager::SaveProject(bool saveAs, const std::string& fileName) {
    const std::string oldFileName = fileName_;
    bool remember = false;
    if (!fileName.empty()) {
        fileName_ = fileName;
        remember = true;
    } else if (saveAs || fileName_.empty()) {
        std::string chosen;
        if (!ChooseProjectFile(saveAs, chosen)) return false;
        fileName_ = chosen;
        remember = true;
    }
    TLogBlock block(log_, llInfo, FormatMsg("Saving project \"%1\".", {fileName_}));
    PrepareSave();
    // A packed copy is written, so doc_ itself keeps its tags and bindings. savedDoc_ is then
    // assigned from doc_, not from the copy, so later comparisons are between documents of the
    // same form.
    TKQXMLDoc copy;
    copy.Assign(doc_);
    copy.Pack();
    std::error_code ec;
    // The backup is made only when it is enabled and the file already exists; a failed backup is
    // logged and the save goes on.
    if (settings_.PrjAutoBackup() && std::filesystem::is_regular_file(fileName_, ec)) {
        log_.Add(llInfo, "Backuping old version.");
        if (!BackupFile(fileName_)) log_.Add(llInfo, "Failed.", liOnce);
    }
    std::string error;
    std::string bytes;
    copy.WriteTo(bytes);
    const bool ok = SafeWriteFile(fileName_, bytes, &error);
    if (ok) {
        savedDoc_.Assign(doc_);
        if (remember) settings_.AddRecentProject(fileName_);
        // Open Project starts where the user last saved or opened a project.
        if (const std::string folder = FolderOfPath(fileName_); !folder.empty())
            settings_.SetPrjLastLoadDir(folder);
        // Only a written file makes the project unmodified; a failed save leaves it as it was.
        modified_ = false;
        // NameChanged fires only when the file name actually changed.
        if (fileName_ != oldFileName) NameChanged();
    } else {
        // The attempted name is kept for the message after fileName_ has been restored.
        const std::string attempted = fileName_;
        fileName_ = oldFileName;
        log_.AddFmt(llError, "Could not write the file: %1.", liNone, {error});
        block.Fail();
        // The block ends before the user is told.
        block.Close();
        ShowMessage(FormatMsg(KeyText(mkCouldNotWriteFile), {attempted}) + "\n" + error);
    }
    return ok;
}

// Packages are saved first; a failed or cancelled package save stops everything and returns false.
// saveAs forces a save even of an unmodified project. The question is asked only when the project
// is modified and a confirm series is given, ask is set and the setting allows it; if the user
// answers no and saveAs is false, the result is true and the caller goes on without saving.
bool TProjectManager::SaveIfNeeded(TConfirmInfo* confirm, bool ask, bool saveAs) {
    if (packages_ && (!packages_->SaveModified(confirm) || (confirm && confirm->cancelled))) return false;
    const bool modified = IsProjectModified();
    if (!modified && !saveAs) return true;
    bool save = true;
    if (modified && confirm && ask && settings_.PrjAskSave())
        save = AskSeries(confirm, FormatMsg(KeyText(mkSaveConfirmProject), {ProjectName()}));
    if (confirm && confirm->cancelled) return false;
    if (!save && !saveAs) return true;
    // A save the user broke off (or that failed) keeps the project: the caller must not go on to
    // discard it.
    return SaveProject(saveAs);
}

// True means the caller may go on and discard the current project.
bool TProjectManager::CloseProject() {
    TConfirmInfo confirm;
    return SaveIfNeeded(&confirm, true);
}

// The current layout becomes the baseline, so changes made so far no longer count in the document
// comparison; modified_ is not touched.
void TProjectManager::TakeLayoutAsSaved() {
    PrepareSave();
    savedDoc_.Assign(doc_);
}

// An unnamed project goes through the file dialog.
bool TProjectManager::SaveAll() {
    // The user asked for the saves: no "do you want to save" for any of them.
    return SaveIfNeeded(nullptr, false, fileName_.empty());
}

// Asks the window side to refresh the shown project name.
void TProjectManager::NameChanged() {
    if (IWindowManager* windows = ModelServices().windows) windows->RequestRefresh(rfProjectName);
}

// ---- New project ----------------------------------------------------------------------------------------

bool TProjectManager::NewProject(bool noConfirm, bool log, bool createDesktop, bool finish) {
    // open_ is set before the save check, so that check can register elements even if an earlier
    // step left registration off.
    open_ = true;
    if (!noConfirm) {
        TConfirmInfo confirm;
        if (!SaveIfNeeded(&confirm, true)) return false;
    }
    RefreshItems();
    ClearBookmarks();
    // Only a new project started with confirmation is recorded as the last project type.
    if (!noConfirm) settings_.SetLastPrjWasNew();
    if (log) log_.Add(llInfo, "Creating new project.", liOpen);

    // Closing windows and packages must not register anything in the document about to go.
    open_ = false;
    IWorkspaceManager* wm = ManagerLinks().workspaces;
    if (wm) wm->CloseAllDesktops();
    if (packages_) packages_->CloseAll();
    open_ = true;

    // Every reset to a new project gets a new generation number.
    ++generation_;
    modified_ = false;
    fileName_.clear();
    // The document is restarted only after desktops and packages are closed, so their closing does
    // not touch the new document.
    StartDocument();

    IWindowManager* windows = ModelServices().windows;
    const std::vector<IWorkspace*> workspaces = windows ? windows->Workspaces() : std::vector<IWorkspace*>{};
    // Every live workspace gets a fresh element in the new document.
    for (IWorkspace* w : workspaces)
        if (w) RegisterWorkspace(*w, true);
    if (IInputLinks* input = ManagerLinks().input) input->ResetLinks();
    if (managers_.objects) managers_.objects->RebuildTree();
    if (createDesktop && wm) {
        // The default desktop goes on the workspace of monitor index 0, else on the first listed,
        // e.g. with workspaces for monitors 1 and 0 listed in that order, the second one.
        IWorkspace* main = nullptr;
        for (IWorkspace* w : workspaces)
            if (w && !main && wm->MonitorIndex(*w) == 0) main = w;
        if (!main && !workspaces.empty()) main = workspaces.front();
        if (main) wm->CreateDefaultDesktop(*main);
    }
    // Without finish, neither the tree state is restored nor the saved baseline taken; OpenProject
    // passes false because it takes its own baseline once loading is done.
    if (finish) {
        if (wm)
            for (IWorkspace* w : workspaces)
                if (w) wm->RestoreTreeState(*w);
        PrepareSave();
        savedDoc_.Assign(doc_);
    }
    NameChanged();
    // Done is called only when the log line above was written.
    if (log) log_.Done();
    return true;
}

} // namespace qv
