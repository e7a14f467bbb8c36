#pragma once
// Output file names may contain macros for the program, project and package folders and the project,
// package and item names. Names come from files others wrote, so a substituted name never adds a folder
// level: its path separators and ".." become "_".

#include <string>

namespace qv {

struct TOutputPathNames {
    std::string appDir, prjDir, pkDir; // folders, inserted as they are
    std::string prjName, pkName, aniName;
};

// ":appDir:", ":prjDir:", ":pkDir:", ":prjName:", ":pkName:" and ":aniName:", case-insensitively and in
// one pass (an inserted text is not expanded again). A text without ":" stays as it is.
std::string ExpandOutputPathMacros(const std::string& text, const TOutputPathNames& names);
// The name with "/", "\\" and ".." replaced by "_".
std::string SafePathName(const std::string& name);

} // namespace qv
