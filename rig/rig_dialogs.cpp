/*
 * Holds the single installed IRigDialogs pointer, which is not owned here and stays null until
 * SetRigDialogs. LDrawOpenRequest lists each extension in lower and upper case.
 */
#include "rig/rig_dialogs.h"

namespace qv {

namespace {
IRigDialogs* installed = nullptr;
} // namespace

TFileRequest LDrawOpenRequest(const std::string& title, const std::string& startFolder, bool multiple) {
    return {.multiple = multiple,
            .lastFolderFirst = true,
            .title = title,
            .startFolder = startFolder,
            .browserSetting = "LDraw",
            .extensions = {"dat", "ldr", "mpd", "DAT", "LDR", "MPD"}};
}

IRigDialogs* RigDialogs() {
    return installed;
}

void SetRigDialogs(IRigDialogs* dialogs) {
    installed = dialogs;
}

} // namespace qv
