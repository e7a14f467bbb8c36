/*
 * Sorts command-line arguments into switches and a file argument and maps file extensions to the
 * kinds the program opens. The existence test is passed in, so callers choose between the disk and
 * a substitute.
 */
#include "app/command_line.h"

#include "foundation/text_utils.h"

#include <algorithm>
#include <filesystem>

namespace qv {

bool IsSwitchArgument(const std::string& argument, const TPathExists& exists) {
    std::string a = Trim(argument);
    if (a.empty()) return false;
    // Any argument starting with "-" is a switch, known or not.
    if (a[0] == '-') return true;
    if (a[0] != '/') return false;
    const std::string lower = LowerCase(a);
    if (std::find(kKnownSwitches.begin(), kKnownSwitches.end(), lower) == kKnownSwitches.end()) return false;
    // A known "/" switch that is also an existing path is taken as a file; with no test given it
    // stays a switch.
    return !(exists && exists(a));
}

std::vector<std::string> CollectSwitches(const std::vector<std::string>& arguments,
                                         const TPathExists& exists) {
    std::vector<std::string> switches;
    for (const std::string& raw : arguments) {
        if (!IsSwitchArgument(raw, exists)) continue;
        std::string a = Trim(raw);
        a[0] = '/';
        switches.push_back(LowerCase(a));
    }
    return switches;
}

bool HasSwitch(const std::vector<std::string>& switches, const std::string& name) {
    return std::find(switches.begin(), switches.end(), name) != switches.end();
}

std::string FirstFileArgument(const std::vector<std::string>& arguments, const TPathExists& exists) {
    for (const std::string& raw : arguments) {
        std::string a = Trim(raw);
        // The argument is trimmed before the switch test and returned trimmed.
        if (!a.empty() && !IsSwitchArgument(a, exists)) return a;
    }
    return {};
}

TFileKind ClassifyFileKind(const std::string& extension) {
    const std::string e = LowerCase(extension);
    if (e == "qpj") return fkProject;
    if (e == "qpk") return fkPackage;
    if (e == "qsp") return fkSuggestionPackage;
    if (e == "dat" || e == "ldr" || e == "mpd") return fkLDraw;
    return fkNone;
}

std::string ExtensionOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    size_t dot = path.find_last_of('.');
    // A dot before the last separator belongs to a folder: "dir.v1/file" and "dir/file" both give
    // "", and "file." gives "" too.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot + 1);
}

bool PathExistsOnDisk(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    // On failure the input comes back unchanged rather than empty.
    return ec ? path : p.lexically_normal().string();
}

} // namespace qv
