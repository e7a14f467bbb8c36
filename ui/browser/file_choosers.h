#pragma once
// The studio's choosers of the project and package managers: file requests open the program's file
// browser (ui/common/file_request_qt.h). The studio does not start without them (see MissingChoosers),
// so a command can never fall back to silently doing nothing because no chooser was there.

#include "model/project_manager.h"

#include <string>

namespace qv {

class TPackageManager;

// The project manager's dialogs in the studio.
TProjectHost StudioProjectHost(IFolderChooser& folderChooser);
// The package manager's hooks of ConnectPackageManager plus the browser for its file requests.
void ConnectStudioPackageManager(TPackageManager& packages);

// Empty when the project and package managers have their choosers; otherwise what is missing.
std::string MissingChoosers();

} // namespace qv
