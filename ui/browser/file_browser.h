#pragma once
// The program's own file browser: every file or folder the user chooses (projects, packages, LDraw
// files, scripts, export targets, screenshots, configuration folders) is chosen here. A folder tree
// (root, home, data root, LDraw library, mounted volumes, bookmarks) beside a sortable grid of the
// current folder's files, filtered by extension and search text; LDraw files show their titles.

#include <string>
#include <vector>

class QWidget;

namespace qv {

enum class TBrowseMode : int {
    Folder = 0,     // a folder; no files grid
    File = 1,       // one file
    Files = 2,      // several files
    SaveFile = 3,   // a file to write (file name field)
    LDrawFile = 4,  // one LDraw file (description column)
    LDrawFiles = 5, // several LDraw files
};

struct TBrowseRequest {
    QWidget* owner = nullptr; // none: the main window
    std::string title;
    // The settings object that remembers size, tree width and sort order: "genDir", "genFile",
    // "screenShots", "LDraw", "libPack", "prjPack", "project", "sugDB", "script", "freeHand".
    std::string setting = "genFile";
    bool filterByExtension = true;
    std::vector<std::string> extensions; // without the dot, the first is the default; exact case
    std::string fileName;                // in: suggested/current; out: the chosen name(s), ";" joined
    std::string folder;                  // in: the start folder; out: the chosen folder, ending in "/"
    bool askOverwrite = false;
    TBrowseMode mode = TBrowseMode::File;
    // Start in the folder last chosen in this kind of browser (its setting) rather than in `folder`,
    // when there is one. Without it the last folder is used only when `folder` is empty.
    bool lastFolderFirst = false;
};

// Shows the browser modally; true on Select. On cancel the request's outputs are left unchanged.
bool BrowseFiles(TBrowseRequest& request);

// The title of an LDraw file: its first line without "0 " when it starts so, trimmed; else empty.
// Cached per full path for the life of the program.
std::string LDrawTitleOf(const std::string& path);

// True when the name's extension (after the last ".", without it) is one of `extensions`, letter case
// included.
bool HasBrowseExtension(const std::string& name, const std::vector<std::string>& extensions);
// The name with "." and the first extension appended unless its extension is already one of them; an
// empty name or an empty list leaves the name as it is.
std::string WithDefaultExtension(const std::string& name, const std::vector<std::string>& extensions);

} // namespace qv
