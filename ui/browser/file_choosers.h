#pragma once
// The studio's answers to the file requests of the project and package commands: every one opens the
// program's file browser. The studio does not start without them (see CheckChoosersInstalled), so a
// command can never fall back to silently doing nothing because no chooser was there.

#include "model/project_manager.h"

#include <string>

namespace qv {

class TPackageManager;
struct TPackageFileRequest;

// Answers a package file request through the browser (open one or several, or save one).
bool ChoosePackageFiles(TPackageFileRequest& request);
// Answers a project file request through the browser.
bool ChooseProjectFile(TProjectFileRequest& request);

// The project manager's dialogs in the studio.
TProjectHost StudioProjectHost(IFolderChooser& folderChooser);
// The package manager's hooks of ConnectPackageManager plus the browser for its file requests.
void ConnectStudioPackageManager(TPackageManager& packages);

// Empty when the project and package managers have their choosers; otherwise what is missing.
std::string MissingChoosers();

} // namespace qv
