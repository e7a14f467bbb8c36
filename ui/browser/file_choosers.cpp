#include "ui/browser/file_choosers.h"

#include "app/config.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "model/model_steps.h"
#include "model/package_manager.h"
#include "ui/browser/file_browser.h"
#include "ui/common/studio_managers.h"

#include <filesystem>

namespace qv {

namespace {

// The default folders for projects and packages live in the data root; made on first use, the browser
// opens in them rather than in the data root above.
void MakeDefaultFolder(const std::string& folder) {
    if (folder.empty() || !Config || folder.rfind(Config->DataRoot(), 0) != 0) return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
}

} // namespace

bool ChoosePackageFiles(TPackageFileRequest& request) {
    TBrowseRequest browse{.title = request.title,
                          .setting = request.browserSetting.empty() ? "prjPack" : request.browserSetting,
                          .extensions = {request.extension},
                          .folder = request.startFolder,
                          .askOverwrite = request.askOverwrite};
    MakeDefaultFolder(browse.folder);
    if (request.save) {
        browse.mode = TBrowseMode::SaveFile;
        if (!request.suggestedName.empty()) browse.fileName = request.suggestedName + "." + request.extension;
    } else {
        browse.mode = request.multiple ? TBrowseMode::Files : TBrowseMode::File;
        browse.lastFolderFirst = true; // packages to add: where the user took the last ones
    }
    if (!BrowseFiles(browse)) return false;
    request.files.clear();
    std::vector<std::string> names;
    SplitText(browse.fileName, ";", names, false);
    for (const std::string& name : names)
        if (!name.empty()) request.files.push_back(WithSeparator(browse.folder) + name);
    return !request.files.empty();
}

bool ChooseProjectFile(TProjectFileRequest& request) {
    TBrowseRequest browse{.title = request.title,
                          .setting = request.browserSetting.empty() ? "project" : request.browserSetting,
                          .extensions = {request.extension},
                          .folder = request.startFolder,
                          .askOverwrite = request.askOverwrite,
                          .mode = request.save ? TBrowseMode::SaveFile : TBrowseMode::File};
    // A suggestion with a folder part starts the browser there.
    const std::string suggestedFolder = FolderOfPath(request.fileName);
    if (!suggestedFolder.empty()) browse.folder = suggestedFolder;
    browse.fileName = request.fileName.substr(suggestedFolder.size());
    MakeDefaultFolder(browse.folder);
    if (!BrowseFiles(browse) || browse.fileName.empty()) return false;
    request.fileName = WithSeparator(browse.folder) + browse.fileName;
    return true;
}

TProjectHost StudioProjectHost(IFolderChooser& folderChooser) {
    TProjectHost host;
    host.chooseFile = ChooseProjectFile;
    host.folderChooser = &folderChooser;
    return host;
}

void ConnectStudioPackageManager(TPackageManager& packages) {
    ConnectPackageManager(packages);
    packages.Host().chooseFiles = ChoosePackageFiles;
}

std::string MissingChoosers() {
    std::string missing;
    auto add = [&missing](const char* what) { missing += (missing.empty() ? "" : ", ") + std::string(what); };
    if (!ProjectManager || !ProjectManager->Host().chooseFile) add("project file chooser");
    if (!ProjectManager || !ProjectManager->Host().folderChooser) add("project folder chooser");
    if (!PackageManager || !PackageManager->Host().chooseFiles) add("package file chooser");
    return missing;
}

} // namespace qv
