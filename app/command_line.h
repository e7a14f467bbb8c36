#pragma once
// The command line: switches ("-NoTablet", "/notablet") and the file argument, and the file kinds
// the program opens by extension.

#include <functional>
#include <string>
#include <vector>

namespace qv {

// Switches the program knows; "/" + one of these is a switch even though "/" also starts absolute paths.
inline const std::vector<std::string> kKnownSwitches = {"/nojoysticks", "/notablet"};

// True when an argument is a switch: it starts with "-", or it starts with "/", names a known switch
// (in any case) and is not an existing file or folder.
using TPathExists = std::function<bool(const std::string&)>;
bool IsSwitchArgument(const std::string& argument, const TPathExists& exists);

// The switches, each with its first character replaced by "/" and lower-cased ("-NoTablet" -> "/notablet").
std::vector<std::string> CollectSwitches(const std::vector<std::string>& arguments,
                                         const TPathExists& exists);
bool HasSwitch(const std::vector<std::string>& switches, const std::string& name);
// The first trimmed, non-empty argument that is not a switch; empty when there is none.
std::string FirstFileArgument(const std::vector<std::string>& arguments, const TPathExists& exists);

enum TFileKind : int { fkNone = 0, fkProject = 1, fkPackage = 2, fkSuggestionPackage = 3, fkLDraw = 4 };
// Kind of a file by its extension (without the dot, any case).
TFileKind ClassifyFileKind(const std::string& extension);
// The text after the last dot of the file name (not of a folder), empty when there is none.
std::string ExtensionOf(const std::string& path);

// The real file system's test, used outside tests.
bool PathExistsOnDisk(const std::string& path);
// An absolute, lexically normal form of `path` against the current folder.
std::string AbsolutePath(const std::string& path);

} // namespace qv
