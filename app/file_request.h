#pragma once
// Choosing files to open or a file to save: every file the core asks the user for (projects, packages,
// LDraw files) is one request of this form. The studio answers it with the program's file browser
// (ui/common/file_request_qt.h); tests and qvx answer with a function of their own, and without one
// the command that asked is cancelled.

#include <functional>
#include <string>
#include <vector>

namespace qv {

struct TFileRequest {
    bool save = false;            // a save dialog (one file), else an open dialog
    bool multiple = false;        // open: several files may be chosen
    bool askOverwrite = false;    // save: ask before an existing file is replaced
    bool lastFolderFirst = false; // open: start where the user took the last files of this kind
    std::string title{};
    std::string startFolder{}; // with "/"; a folder part of `suggestedName` takes its place
    // The browser that remembers its size and last folder: "LDraw", "libPack", "prjPack", "project", ...
    std::string browserSetting = "genFile";
    std::vector<std::string> extensions{}; // without dots, the first is the default; exact case
    std::string suggestedName{};           // the proposed file name, with its extension
    std::vector<std::string> files{};      // on return: the chosen files (absolute)
};

// Shows the request; false when the user cancelled (or chose nothing).
using TFileChooser = std::function<bool(TFileRequest& request)>;

} // namespace qv
