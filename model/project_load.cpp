// Opening a project: parsing the file and binding its elements to the live objects, repairing what
// no longer fits (missing packages, monitors, desktops and objects) with a log line for each repair.

#include "app/config.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "model/object_data.h"
#include "model/object_manager.h"
#include "model/object_states.h"
#include "model/project_manager.h"
#include "model/project_questions.h"
#include "model/qvx_object.h"
#include "model/workspace_link.h"

#include <filesystem>
#include <set>

namespace qv {

namespace {

// Collects the children of parent with the given name into a separate vector; a null parent gives
// an empty list, so the result of FindChild can be passed straight in. The loops below remove the
// current element from the parent while walking this list.
std::vector<TKQXMLElement*> Children(const TKQXMLBase* parent, std::string_view name) {
    std::vector<TKQXMLElement*> list;
    if (parent) parent->ChildrenNamed(name, list);
    return list;
}

} // namespace

// The text is formatted once and goes both to the load report of the current open and to the log
// at the given indent.
void TProjectManager::Problem(int level, const std::string& format, const std::vector<std::string>& values,
                              int indent) {
    const std::string text = FormatMsg(format, values);
    loadReport_.problems.push_back({level, text});
    log_.Add(level, text, indent);
}

// A warning without indent.
void TProjectManager::Warn(const std::string& format, const std::vector<std::string>& values) {
    Problem(llWarning, format, values, liNone);
}

// Returns false when the user declines the confirmation, when saving the current project is
// declined or fails, or when the file is not valid XML. The current project is reset only after
// both questions have passed.
bool TProjectManager::OpenProject(IWorkspace* workspace, const std::string& fileName, bool confirm,
                                  bool askSave) {
    if (confirm && !AskYesNo(FormatMsg(KeyText(mkPrjLoadConfirm), {fileName}))) return false;
    if (askSave) {
        TConfirmInfo series;
        if (!SaveIfNeeded(&series, true)) return false;
    }
    RefreshItems();
    // No confirmation, no log line, no default desktop and no baseline: the loaded file supplies
    // the desktops, and the baseline is taken at the end.
    NewProject(true, false, false, false);

    fileName_ = fileName;
    // The report then holds only the problems of this file.
    loadReport_ = {};
    log_.AddFmt(llInfo, "Loading project \"%1\".", liOpen, {fileName});
    // States are detached and the package pairs dropped before the document is cleared, because
    // both refer to elements of the old document.
    DetachStates();
    packageElements_.clear();
    doc_.Clear();
    const int error = doc_.LoadFromFile(fileName);
    if (error != kXmlOk) {
        Problem(llError, "XML Error \"%1\".", {XmlErrorText(error)}, liClose);
        // The broken file keeps its name out of the new project, so nothing ever saves over it.
        NewProject(true, false, true, true);
        // With a null workspace the error is not shown; it is still in the report and the log.
        if (workspace) ShowMessage(FormatMsg(KeyText(mkPrjLoadError), {fileName}));
        return false;
    }
    LoadProjectContent();
    if (IInputLinks* input = ManagerLinks().input) input->ReadLinks();
    if (IWorkspaceManager* wm = ManagerLinks().workspaces) wm->RestoreFromProject();
    // The live state is written back before the baseline is taken, so right after loading the
    // project compares equal to its saved form. Repairs that only removed elements are in both
    // documents; only OpenObjectWindows marks the project modified.
    PrepareSave();
    savedDoc_.Assign(doc_);
    settings_.AddRecentProject(fileName);
    // The last load folder changes only when the path has a folder part.
    if (const std::string folder = FolderOfPath(fileName); !folder.empty())
        settings_.SetPrjLastLoadDir(folder);
    NameChanged();
    log_.Done();
    return true;
}

// The order matters: LocateElements makes sure the fixed elements exist before they are read, and
// LoadWorkspaces tags the Workspace elements that LoadDesktops and OpenObjectWindows skip when
// untagged. Desktops are created before windows, which find their desktop by name, and object
// states are synced before OpenObjectWindows reads each Object element's state tag.
void TProjectManager::LoadProjectContent() {
    LocateElements();
    // A missing or unreadable structure version reads as 0.0.
    strucVer_ = StrToFloatDef(root_->GetAttribute("strucVer"), 0.0);
    LoadPackages();
    LoadWorkspaces();
    LoadDesktops();
    LoadJoystickLinks();
    if (managers_.objects) managers_.objects->SyncAllObjectStates();
    OpenObjectWindows();
    LoadBookmarks();
    managers_.RequestUpdate(ufRebuildTree);
}

void TProjectManager::LoadPackages() {
    // Without a package side the entries stay as they are, for a later save to write back.
    if (!packages_) return;
    log_.Add(llInfo, "Loading project packages.", liOpen);
    // With open_ false, RegisterPackage adds no elements for the packages loaded here; each loaded
    // package is paired with its existing element below instead.
    open_ = false;
    const std::vector<TKQXMLElement*> entries = Children(packagesElement_, "Package");
    int loaded = 0;
    for (TKQXMLElement* e : entries) {
        // The stored name is relative to the project folder; its separators are normalized first.
        std::string path = MakeAbsolute(ProjectFolder(), NormalizeSeparators(e->GetAttribute("Name")));
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            Problem(llError, "Package \"%1\" not found.", {path}, liNone);
            std::string located;
            // The user's answer is only acted on when a file host exists; otherwise the package is
            // skipped.
            if (AskYesNo(FormatMsg(KeyText(mkPrjPackNotFoundLocate), {path})) && host_.chooseFile) {
                TFileRequest request;
                request.title =
                    FormatMsg(KeyText(mkPrjLocatePackage), {std::filesystem::path(path).filename().string()});
                request.startFolder = WithSeparator(std::filesystem::path(path).parent_path().string());
                request.browserSetting = "prjPack";
                request.extensions = {"qpk"};
                if (host_.chooseFile(request) && !request.files.empty()) located = request.files.front();
            }
            // A skipped entry is removed from the document, so the next save no longer lists it.
            if (located.empty()) {
                log_.AddFmt(llInfo, "Project package \"%1\" skipped.", liNone, {path});
                packagesElement_->Remove(e);
                continue;
            }
            log_.AddFmt(llInfo, "User located package at \"%1\".", liNone, {located});
            path = located;
        }
        // An entry that cannot be loaded is removed here without a message.
        if (!packages_->CheckCanLoad(path)) {
            packagesElement_->Remove(e);
            continue;
        }
        if (TQVXObject* package = packages_->Load(path)) {
            packageElements_.emplace_back(e, TObjectHandle(package));
            ++loaded;
        } else {
            packagesElement_->Remove(e);
            ShowMessage(FormatMsg(KeyText(mkPrjPackLoadFailRemoved), {path}));
        }
    }
    packages_->Bind();
    open_ = true;
    // The second count includes entries removed above, e.g. "2 of 3" when one package was skipped.
    log_.AddFmt(llDetail, "%1 of %2 packages loaded.", liNone,
                {std::to_string(loaded), std::to_string(entries.size())});
    log_.Done();
}

// Desktop elements are appended to the primary's Desktops list. An object the primary does not
// have is appended whole; for one with the same id only its Window elements are appended to the
// primary's object. The caller removes the source workspace afterwards.
void TProjectManager::MergeIntoPrimary(TKQXMLElement& from, TKQXMLElement& primary) {
    if (TKQXMLElement* desktops = from.FindChild("Desktops")) {
        TKQXMLElement* into = primary.FindOrAddChild("Desktops");
        for (TKQXMLElement* d : Children(desktops, "Desktop"))
            into->AppendChild(d);
    }
    TKQXMLElement* objects = from.FindChild("Objects");
    if (!objects) return;
    TKQXMLElement* into = primary.FindOrAddChild("Objects");
    for (TKQXMLElement* o : Children(objects, "Object")) {
        TKQXMLElement* same = into->FindChildByAttribute("Object", "id", o->GetAttribute("id"));
        if (!same) {
            into->AppendChild(o);
            continue;
        }
        TKQXMLElement* windows = same->FindOrAddChild("Windows");
        for (TKQXMLElement* w : Children(o->FindChild("Windows"), "Window"))
            windows->AppendChild(w);
    }
}

void TProjectManager::LoadWorkspaces() {
    IWorkspaceManager* wm = ManagerLinks().workspaces;
    IWindowManager* windows = ModelServices().windows;
    // Without a window manager there is nothing to bind to, and nothing is dropped.
    if (!wm || !windows) return;
    std::vector<TKQXMLElement*> list = Children(workspaces_, "Workspace");
    // Tags from any earlier binding are cleared, so only workspaces matched below count as bound.
    for (TKQXMLElement* w : list)
        w->SetTag(nullptr);
    TKQXMLElement* primary = nullptr;
    // The first element whose index attribute is exactly "0" is the primary.
    for (TKQXMLElement* w : list)
        if (!primary && w->GetAttribute("index") == "0") primary = w;
    // With no primary, everything is dropped; the registration at the end then adds a fresh
    // element for each live workspace.
    if (!primary) {
        for (TKQXMLElement* w : list)
            workspaces_->Remove(w);
        Warn("Can't find primary workspace, all workspaces removed from project.");
    } else {
        // The primary is moved to the front so it claims index 0 first; any later element with the
        // same index counts as a duplicate.
        std::erase(list, primary);
        list.insert(list.begin(), primary);
        std::set<int32_t> seen;
        for (TKQXMLElement* w : list) {
            int32_t index = 0;
            if (!TryStrToInt(w->GetAttribute("index"), index)) {
                Warn("Invalid workspace index, workspace removed.");
                workspaces_->Remove(w);
                continue;
            }
            if (!seen.insert(index).second) {
                Warn("Duplicate workspace index, workspace removed.");
                workspaces_->Remove(w);
                continue;
            }
            IWorkspace* workspace = nullptr;
            // The last live workspace with the matching monitor index wins.
            for (IWorkspace* candidate : windows->Workspaces())
                if (candidate && wm->MonitorIndex(*candidate) == index) workspace = candidate;
            if (workspace) {
                w->SetTag(workspace);
                continue;
            }
            Warn("Project contains workspace for non- used / available monitor \"%1\".",
                 {std::to_string(index)});
            Warn("All desktops and open windows for this workspace will be moved to the primary workspace.");
            MergeIntoPrimary(*w, *primary);
            workspaces_->Remove(w);
        }
    }
    // Any live workspace still without an element gets a fresh one.
    for (IWorkspace* workspace : windows->Workspaces())
        if (workspace && !WorkspaceElement(*workspace)) RegisterWorkspace(*workspace, true);
}

void TProjectManager::LoadDesktops() {
    IWorkspaceManager* wm = ManagerLinks().workspaces;
    if (!wm) return;
    // With open_ false, RegisterDesktop adds no second element for the desktops created here; each
    // is tagged with its existing element instead.
    open_ = false;
    for (TKQXMLElement* w : Children(workspaces_, "Workspace")) {
        auto* workspace = w->TagAs<IWorkspace>();
        if (!workspace) continue;
        for (TKQXMLElement* d : Children(w->FindChild("Desktops"), "Desktop")) {
            const std::string name(d->GetAttribute("name"));
            // An empty name is removed.
            if (name.empty()) {
                Warn("Invalid desktop name \"%1\", desktop removed.", {name});
                d->Owner()->Remove(d);
            } else if (wm->FindDesktop(name)) {
                Warn("Desktop name \"%1\" not unique, desktop removed.", {name});
                d->Owner()->Remove(d);
            } else if (IDesktop* desktop = wm->CreateDesktop(*workspace, name)) {
                d->SetTag(desktop);
                wm->RestoreDesktop(*desktop, *d);
            }
        }
    }
    open_ = true;
}

void TProjectManager::LoadJoystickLinks() {
    IInputLinks* input = ManagerLinks().input;
    if (!input) return;
    // Links are reset before each Joystick element is handed over; an unknown profile keeps its
    // element and only causes a warning.
    input->ResetLinks();
    for (TKQXMLElement* j : Children(joysticks_, "Joystick"))
        if (!input->TakeJoystickElement(std::string(j->GetAttribute("name")), *j))
            Warn("Unknown joystick profile reference in project, will be recycled if new one with same name "
                 "is "
                 "created.");
}

void TProjectManager::OpenObjectWindows() {
    IWorkspaceManager* wm = ManagerLinks().workspaces;
    if (!wm) return;
    open_ = false;
    for (TKQXMLElement* w : Children(workspaces_, "Workspace")) {
        // Workspaces that were not bound are skipped, with their contents left in the document.
        if (!w->Tag()) continue;
        TKQXMLElement* objects = w->FindChild("Objects");
        for (TKQXMLElement* o : Children(objects, "Object")) {
            auto* state = o->TagAs<TQVXObjectState>();
            // An Object element without a state tag belongs to no known object and is removed;
            // modified_ is set so the project reads as changed even though the baseline taken
            // after loading has no such element either.
            if (!state) {
                o->RemoveAttribute("current");
                Warn("Object with ID \"%1\" unknown, skipped.", {std::string(o->GetAttribute("id"))});
                objects->Remove(o);
                modified_ = true;
                continue;
            }
            TKQXMLElement* list = o->FindChild("Windows");
            for (TKQXMLElement* e : Children(list, "Window")) {
                const std::string name(e->GetAttribute("desktop"));
                IDesktop* desktop = wm->FindDesktop(name);
                // A window is opened only when its desktop is found by name.
                IObjectWindow* window = desktop ? wm->OpenWindowOn(state->Object(), *desktop) : nullptr;
                TQVXWindowState* ws = nullptr;
                // The window state is the one whose window is the window just opened.
                for (int i = 0; window && i < state->Object().WindowStateCount(); ++i)
                    if (state->Object().WindowStateAt(i)->Window() == window)
                        ws = state->Object().WindowStateAt(i);
                // An unknown desktop, a failed open or a missing window state all lead to the
                // element's removal.
                if (!ws) {
                    Warn("Can not open window, unknown desktop \"%1\", widow removed.", {name});
                    list->Remove(e);
                    continue;
                }
                // Element and window state are bound both ways.
                ws->SetElement(e);
                e->SetTag(ws);
            }
        }
    }
    open_ = true;
}

} // namespace qv
