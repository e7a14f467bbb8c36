#pragma once
// Where the program finds its read-only assets (the program folder) and where it writes (the data root).
// Folder paths always end with "/".

#include <string>

namespace qv {

// The folder of read-only assets: beside the executable when it holds them (a build tree or a portable
// copy), otherwise <prefix>/share/quarvenith/.
std::string ProgramFolder();
// The writable data root: QUARVENITH_HOME when set; else the program folder when it is writable;
// else $XDG_DATA_HOME/quarvenith/ (~/.local/share/quarvenith/).
std::string DataRoot();
// Whether files can be created in `root` (created first when missing); else false with the reason.
bool FolderWritable(const std::string& root, std::string* why = nullptr);
// The log folder, "logs/" under the data root.
std::string LogFolder();
// The folder of the running executable.
std::string ExecutableFolder();

} // namespace qv
