/*
 * Finds the demo project shipped in the program's "demo" folder and copies that whole folder into
 * the data root the first time it is needed, returning the copy's file path. An existing copy is
 * returned untouched. Failures come back as an empty path plus a reason, not as exceptions.
 */
#include "app/demo_project.h"

#include <filesystem>

namespace qv {

namespace fs = std::filesystem;

std::string ShippedDemoProject(const std::string& programFolder) {
    const fs::path file = fs::path(programFolder) / "demo" / kDemoProjectFile;
    std::error_code ec;
    return fs::is_regular_file(file, ec) ? file.string() : std::string();
}

std::string PrepareDemoProject(const std::string& programFolder, const std::string& dataRoot,
                               std::string* error) {
    const std::string shipped = ShippedDemoProject(programFolder);
    if (shipped.empty()) {
        if (error) *error = "the program has no demo project";
        return {};
    }
    const fs::path copy = fs::path(dataRoot) / "demo";
    const fs::path file = copy / kDemoProjectFile;
    std::error_code ec;
    // An existing copy is returned at once, so nothing is copied over it.
    if (fs::is_regular_file(file, ec)) return file.string();
    fs::create_directories(copy, ec);
    if (!ec)
        fs::copy(fs::path(shipped).parent_path(), copy,
                 fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
    if (ec) {
        if (error) *error = "could not copy the demo project to \"" + copy.string() + "\": " + ec.message();
        return {};
    }
    return file.string();
}

} // namespace qv
