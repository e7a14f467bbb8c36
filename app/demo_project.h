#pragma once
// The demo project shipped with the program (beside it, in "demo/"). Users open a copy of it in their
// data folder, so the shipped files are never changed and a changed demo survives the next start.

#include <string>

namespace qv {

inline constexpr const char* kDemoProjectFile = "demo.qpj";

// The shipped demo project file, or empty when the program has none.
std::string ShippedDemoProject(const std::string& programFolder);
// The user's copy of the demo project, copied from the shipped one when it is not there yet (a copy
// already there is kept as the user left it). Empty when there is no demo or it cannot be copied; the
// reason goes to `error`.
std::string PrepareDemoProject(const std::string& programFolder, const std::string& dataRoot,
                               std::string* error = nullptr);

} // namespace qv
