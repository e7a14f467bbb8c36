/*
 * Saves a 3D panel's picture to a file, either straight into a folder under a given name or after
 * asking for a file in the file browser. The folder is made first. Each failing step (making the
 * folder, a panel whose GL is not ready, writing the file) becomes a message that names the path
 * and the reason.
 */
#include "ui/workspace/screenshot_command.h"

#include "app/config.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "foundation/path_utils.h"
#include "model/object_data.h"
#include "ui/browser/file_browser.h"
#include "ui/common/gl_panel.h"

#include <filesystem>

namespace qv {

TScreenshotResult SaveScreenshotTo(TQVXOpenGlPanel& panel, const std::string& folder,
                                   const std::string& name) {
    TScreenshotResult result;
    result.path = WithSeparator(folder) + name;
    // Each failure returns a copy of the result with `ok` still false and the reason wrapped in
    // the save-failed text with the path.
    auto failed = [&result](const std::string& reason) {
        result.message = FormatMsg(KeyText(mkScreenShotSaveFail), {result.path, reason});
        return result;
    };
    // The default folder does not exist on a fresh installation.
    std::error_code ec;
    // `create_directories` reports no error when the folder already exists.
    std::filesystem::create_directories(WithSeparator(folder), ec);
    if (ec) return failed(FormatMsg(KeyText(mkScreenShotFolderFail), {ec.message()}));
    if (!panel.GLReady()) return failed(KeyText(mkScreenShotNoPicture));
    if (!panel.SaveScreenshot(result.path)) return failed(KeyText(mkScreenShotWriteFail));
    result.ok = true;
    result.message = FormatMsg(KeyText(mkScreenShotSavedTo), {result.path});
    return result;
}

void AskAndSaveScreenshot(QWidget* owner, TQVXOpenGlPanel& panel, const std::string& proposedName) {
    TBrowseRequest request{.owner = owner,
                           .title = KeyText(mkSaveScreenShot),
                           .setting = "screenShots",
                           .extensions = {"png", "bmp"},
                           .askOverwrite = true,
                           .mode = TBrowseMode::SaveFile,
                           .lastFolderFirst = true};
    if (!proposedName.empty()) request.fileName = proposedName + ".png";
    if (Config && !Config->defScreenShotDir.empty()) {
        // The default folder may not exist yet on a fresh installation.
        std::error_code ec;
        // A failure here is ignored. `SaveScreenshotTo` makes whichever folder the user ends up
        // choosing and reports the error itself.
        std::filesystem::create_directories(Config->defScreenShotDir, ec);
        request.folder = Config->defScreenShotDir;
    }
    // A cancelled browser or an empty name saves nothing.
    if (!BrowseFiles(request) || request.fileName.empty()) return;
    const TScreenshotResult result =
        SaveScreenshotTo(panel, request.folder, WithDefaultExtension(request.fileName, {"png", "bmp"}));
    // Only failures are shown; on success this path leaves the message unused.
    if (!result.ok) ShowNotice(KeyText(mkMessage), result.message);
}

} // namespace qv
