#pragma once
// What every export run shares: the clear of the target folder in overwrite mode "clear" (asked first,
// never following a symbolic link), the overwrite question of an existing file in a confirm series with
// All and Cancel, the run's cancel state, and the key texts with their %1 values.

#include "app/config.h" // TOverwriteMode
#include "app/log.h"
#include "export/povray_export.h"

#include <string>
#include <vector>

namespace qv::exporter {

// `text` with %1, %2, ... replaced by `values`.
std::string FillText(const std::string& text, const std::vector<std::string>& values);
// The key's text in the loaded language (`english` otherwise) with its values.
std::string KeyTextFilled(const char* key, const char* english, const std::vector<std::string>& values = {});
// Whether `folder` exists and holds any entry.
bool FolderHasEntries(const std::string& folder);

class TExportPolicy {
public:
    TExportPolicy(TOverwriteMode mode, IPovExportQuestions& questions) : mode_(mode), q_(questions) {}

    // Only the clear mode empties the folder, and only after the user agreed (Yes). No makes every
    // existing file ask; Cancel cancels the run (false).
    bool PrepareFolder(const std::string& folder);
    // Whether an existing file may be replaced. A No logs "User denied overwriting of file" at
    // `deniedLevel` and, with `noCancels`, cancels the run; a Cancel always cancels it.
    bool MayWrite(const std::string& path, bool noCancels = true, int deniedLevel = llError);
    // Polls the progress window's cancel.
    bool Cancelled() {
        if (!cancelled_ && !q_.ShouldContinue()) cancelled_ = true;
        return cancelled_;
    }
    void Cancel() { cancelled_ = true; }
    IPovExportQuestions& Questions() { return q_; }
    // The last file whose overwrite was refused or cancelled (empty when none).
    const std::string& RefusedFile() const { return refused_; }

private:
    TOverwriteMode mode_;
    IPovExportQuestions& q_;
    bool cancelled_ = false, clearDeclined_ = false, yesToAll_ = false;
    std::string refused_;
};

} // namespace qv::exporter
