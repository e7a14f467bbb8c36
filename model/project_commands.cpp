// The commands of the project's tree entry and the dialogs around them: new project (plain or with a
// folder of its own), load (recent list or file dialog), save and save as.

#include "app/config.h"
#include "app/folder_chooser.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "model/object_data.h"
#include "model/project_manager.h"
#include "model/project_questions.h"
#include "model/tree_nodes.h"

#include <filesystem>

namespace qv {

namespace fs = std::filesystem;

namespace {

// The choice form: the chosen index, or -1 unless OK was pressed.
int AskChoice(const std::string& caption, const std::string& text, const std::vector<std::string>& choices) {
    IMessageDialog* dialog = Platform().dialog;
    if (!dialog) return -1;
    TDialogRequest request;
    request.caption = caption;
    request.text = text;
    request.choice = 0; // OK without touching the choices takes the first
    request.buttons = Buttons({TMsgButton::Ok, TMsgButton::Cancel});
    request.choices = choices;
    return dialog->Run(request) == TMsgButton::Ok ? request.choice : -1;
}

// The input form: false unless OK was pressed.
bool AskText(const std::string& caption, const std::string& label, std::string& text) {
    IMessageDialog* dialog = Platform().dialog;
    if (!dialog) return false;
    TDialogRequest request;
    request.caption = caption;
    request.text = label;
    request.buttons = Buttons({TMsgButton::Ok, TMsgButton::Cancel});
    request.hasInput = true;
    request.input = text;
    if (dialog->Run(request) != TMsgButton::Ok) return false;
    text = request.input;
    return true;
}

bool FolderExists(const std::string& folder) {
    std::error_code ec;
    return !folder.empty() && fs::is_directory(folder, ec);
}

} // namespace

void TProjectObj::AfterCreate() {
    // The commands work on the project manager of the tree's run; a run without one says so.
    const auto projects = [this]() -> TProjectManager* {
        TProjectManager* projects = ManagersOf(*this).projects;
        if (!projects) ReportMissingManager("project manager", "The project command");
        return projects;
    };
    auto run = [projects](void (TProjectManager::*command)()) {
        return [projects, command](IWorkspace*) {
            if (TProjectManager* manager = projects()) (manager->*command)();
        };
    };
    AddCommand({.captionKey = mkObjActNew, .handler = run(&TProjectManager::CmdNew)});
    AddCommand({.captionKey = mkObjActLoad, .handler = [projects](IWorkspace* workspace) {
                    if (TProjectManager* manager = projects()) manager->CmdLoad(workspace);
                }});
    AddCommand({.captionKey = mkObjActSave, .handler = run(&TProjectManager::CmdSave)});
    AddCommand({.captionKey = mkObjActSaveAs, .handler = run(&TProjectManager::CmdSaveAs)});
    AddSeparator();
    AddCommand({.captionKey = mkObjActCleanUp, .handler = run(&TProjectManager::CleanUpClosedWindows)});
}

void TProjectManager::CmdNew() {
    const int choice = AskChoice(KeyText(mkNewProject), KeyText(mkNewProjectQuestion),
                                 {KeyText(mkStartNewProjectOnly), KeyText(mkCreateDirAndFiles)});
    if (choice == 0)
        NewProject(false, true, true, true);
    else if (choice == 1)
        NewProjectWithFolder();
}

std::vector<std::string> TProjectManager::OtherRecentProjects() const {
    std::vector<std::string> list;
    for (const std::string& f : settings_.RecentProjects())
        if (!SameText(f, fileName_)) list.push_back(f);
    return list;
}

void TProjectManager::CmdLoad(IWorkspace* workspace) {
    const std::vector<std::string> recent = OtherRecentProjects();
    if (recent.empty()) {
        OpenProjectDialog(workspace);
        return;
    }
    // The menu: Browse, Clear history, then the recent projects.
    std::vector<std::string> entries{KeyText(mkBrowse), KeyText(mkClearHistory)};
    entries.insert(entries.end(), recent.begin(), recent.end());
    const int choice = AskChoice(KeyText(mkObjActLoad), KeyText(mkOpenProjectQuestion), entries);
    if (choice == 0) {
        OpenProjectDialog(workspace);
    } else if (choice == 1) {
        settings_.ClearRecentProjects();
        if (!fileName_.empty()) settings_.AddRecentProject(fileName_);
    } else if (choice >= 2 && choice < static_cast<int>(entries.size())) {
        OpenProject(workspace, recent[static_cast<size_t>(choice - 2)], false, true);
    }
}

void TProjectManager::OpenProjectDialog(IWorkspace* workspace) {
    if (!host_.chooseFile) return;
    TFileRequest request;
    request.title = KeyText(mkPrjLoad);
    request.browserSetting = "project";
    request.extensions = {kProjectExtension};
    // Headless both folders are empty, and so is the start folder.
    const std::string lastLoadDir = settings_.PrjLastLoadDir();
    request.startFolder = FolderExists(lastLoadDir) ? lastLoadDir : settings_.PrjDefDir();
    if (!host_.chooseFile(request) || request.files.empty()) return;
    const std::string& chosen = request.files.front();
    settings_.SetPrjLastLoadDir(WithSeparator(fs::path(chosen).parent_path().string()));
    OpenProject(workspace, chosen, false, true);
}

void TProjectManager::CmdSave() {
    TConfirmInfo confirm;
    // A project that was never saved is saved even when untouched: the user asked for a file.
    SaveIfNeeded(&confirm, true, fileName_.empty());
}

void TProjectManager::CmdSaveAs() {
    const bool packagesToo = AskYesNo(KeyText(mkDoAlsoPackagesSaveAs));
    TConfirmInfo confirm;
    if (!SaveIfNeeded(&confirm, true, true) || confirm.cancelled || !packagesToo || !packages_) return;
    for (TQVXObject* package : packages_->Packages())
        if (!packages_->SavePackageAs(*package)) return;
    // The project now refers to the packages' new files.
    SaveProject(false);
}

void TProjectManager::NewProjectWithFolder() {
    TConfirmInfo confirm;
    if (!SaveIfNeeded(&confirm, true)) return;
    std::string parent;
    const std::string start = settings_.PrjDefDir();
    if (!host_.folderChooser || !host_.folderChooser->Choose(KeyText(mkNewProjectDirLocation), start, parent))
        return;
    std::string name;
    for (;;) {
        if (!AskText(KeyText(mkNewProject), KeyText(mkName), name)) return;
        if (IsValidFileName(name)) break;
        ShowMessage(FormatMsg(KeyText(mkInvalidFileName), {name}));
    }
    const std::string folder = WithSeparator(parent) + name + "/";
    const std::string projectFile = folder + name + "." + kProjectExtension;
    const std::string packageFile = folder + name + ".qpk";
    const bool existed = FolderExists(folder);
    if (existed && !AskYesNo(FormatMsg(KeyText(mkDirExistsUseExisting), {folder}))) return;
    // Files are only ever replaced after a question, whether or not the folder was there before.
    for (const std::string& f : {projectFile, packageFile}) {
        std::error_code ec;
        if (fs::exists(f, ec) && !AskYesNo(FormatMsg(KeyText(mkFileExistsOverwrite), {f}))) return;
    }
    if (!existed) {
        std::error_code ec;
        if (!fs::create_directories(folder, ec) && !FolderExists(folder)) {
            ShowMessage(FormatMsg(KeyText(mkCouldNotCreateDir), {folder}));
            return;
        }
    }
    NewProject(true, true, true, true);
    if (packages_ && !packages_->CreatePackageFile(packageFile))
        ShowMessage(FormatMsg(KeyText(mkCouldNotCreatePackageFile), {packageFile}));
    if (!SaveProject(false, projectFile))
        ShowMessage(FormatMsg(KeyText(mkCouldNotCreateProejctFile), {projectFile}));
    else
        ShowMessage(FormatMsg(KeyText(mkNewProjectCreatedIn), {name, folder}));
}

} // namespace qv
