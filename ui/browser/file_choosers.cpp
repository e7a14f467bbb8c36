/*
 * Wires the file browser's ChooseFiles into the hosts of the project and package managers, and
 * reports which of those hooks are unset. StudioProjectHost and ConnectStudioPackageManager fill
 * the hooks; MissingChoosers reads them back through the global managers, so it reflects only
 * hosts already installed there.
 */
#include "ui/browser/file_choosers.h"

#include "model/model_steps.h"
#include "model/package_manager.h"
#include "ui/common/file_request_qt.h"
#include "ui/common/studio_managers.h"

namespace qv {

TProjectHost StudioProjectHost(IFolderChooser& folderChooser) {
    TProjectHost host;
    host.chooseFile = ChooseFiles;
    host.folderChooser = &folderChooser;
    return host;
}

void ConnectStudioPackageManager(TPackageManager& packages) {
    ConnectPackageManager(packages);
    packages.Host().chooseFiles = ChooseFiles;
}

std::string MissingChoosers() {
    std::string missing;
    // Joins the names with ", ": two missing give "project folder chooser, package file chooser".
    auto add = [&missing](const char* what) { missing += (missing.empty() ? "" : ", ") + std::string(what); };
    if (!ProjectManager || !ProjectManager->Host().chooseFile) add("project file chooser");
    if (!ProjectManager || !ProjectManager->Host().folderChooser) add("project folder chooser");
    if (!PackageManager || !PackageManager->Host().chooseFiles) add("package file chooser");
    return missing;
}

} // namespace qv
