/*
 * Decides whether export files may be written under the chosen overwrite mode. It asks through q_
 * and keeps the answers as state for later calls: a declined clear, yes to all, cancel and the
 * refused path. In Clear mode PrepareFolder has to run before MayWrite, because only a declined
 * clear makes MayWrite ask file by file.
 */
#include "export/export_policy.h"

#include "app/key_text.h"
#include "app/log.h"

#include <filesystem>

namespace qv::exporter {

namespace fs = std::filesystem;

// Only the first occurrence of each %n is replaced, in order of n. For example, "%1 of %2" with
// {"3", "9"} gives "3 of 9".
std::string FillText(const std::string& text, const std::vector<std::string>& values) {
    std::string s = text;
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string mark = "%" + std::to_string(i + 1);
        if (const size_t p = s.find(mark); p != std::string::npos) s.replace(p, mark.size(), values[i]);
    }
    return s;
}

std::string KeyTextFilled(const char* key, const char* english, const std::vector<std::string>& values) {
    return FillText(TextOfKeyOr(key, english), values);
}

bool FolderHasEntries(const std::string& folder) {
    std::error_code ec;
    // The error_code overloads turn a missing or unreadable folder into false instead of an
    // exception.
    return fs::is_directory(folder, ec) && fs::directory_iterator(folder, ec) != fs::directory_iterator();
}

bool TExportPolicy::PrepareFolder(const std::string& folder) {
    if (mode_ != TOverwriteMode::Clear || !FolderHasEntries(folder)) return true;
    switch (q_.AskClearFolder(folder)) {
    case TPovAnswer::Yes: {
        std::string error;
        // A failed clear is only logged, and the export goes on.
        if (!ClearFolder(folder, error))
            Logger().AddFmt(llWarning, "Could not clear the folder \"%1\": %2", liNone, {folder, error});
        return true;
    }
    case TPovAnswer::No:
        clearDeclined_ = true;
        return true;
    // Any other answer cancels the export.
    default:
        cancelled_ = true;
        return false;
    }
}

bool TExportPolicy::MayWrite(const std::string& path, bool noCancels, int deniedLevel) {
    std::error_code ec;
    // symlink_status counts a dangling link as an existing entry.
    if (!fs::exists(fs::symlink_status(path, ec))) return true;
    // After a declined clear, Clear mode falls back to asking about each file.
    const bool ask = mode_ == TOverwriteMode::Ask || (mode_ == TOverwriteMode::Clear && clearDeclined_);
    if (!ask || yesToAll_) return true;
    switch (q_.AskOverwrite(path)) {
    case TPovAnswer::Yes:
        return true;
    case TPovAnswer::All:
        yesToAll_ = true;
        return true;
    // `noCancels` matters only for an explicit No; any other answer always cancels.
    case TPovAnswer::No:
        Logger().AddFmt(deniedLevel, "User denied overwriting of file \"%1\".", liNone, {path});
        refused_ = path;
        if (noCancels) cancelled_ = true;
        return false;
    default:
        refused_ = path;
        cancelled_ = true;
        return false;
    }
}

} // namespace qv::exporter
