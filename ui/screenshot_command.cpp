/*
 * Asks the user for a screenshot file and writes the panel's picture to it. The browser is limited
 * to PNG and BMP, asks before overwriting and starts in the last folder used; a configured default
 * folder is created and offered instead. Cancelling or giving no name writes nothing, and a failed
 * write shows a notice with the path.
 */
#include "ui/screenshot_command.h"

#include "app/config.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "foundation/path_utils.h"
#include "model/object_data.h"
#include "ui/file_browser.h"
#include "ui/gl_panel.h"

#include <filesystem>

namespace qv {

void AskAndSaveScreenshot(QWidget* owner, TQVXOpenGlPanel& panel, const std::string& proposedName) {
    TBrowseRequest request{.owner = owner,
                           .title = KeyText(mkSaveScreenShot),
                           .setting = "screenShots",
                           .extensions = {"png", "bmp"},
                           .askOverwrite = true,
                           .mode = TBrowseMode::SaveFile,
                           .lastFolderFirst = true};
    // A proposed name "frame" is offered as "frame.png".
    if (!proposedName.empty()) request.fileName = proposedName + ".png";
    if (Config && !Config->defScreenShotDir.empty()) {
        // The default folder may not exist yet on a fresh installation.
        std::error_code ec;
        // The error-code overload keeps a failed creation from throwing; the folder is offered
        // either way.
        std::filesystem::create_directories(Config->defScreenShotDir, ec);
        request.folder = Config->defScreenShotDir;
    }
    if (!BrowseFiles(request) || request.fileName.empty()) return;
    // WithDefaultExtension is given the same two extensions the browser allowed.
    const std::string path =
        WithSeparator(request.folder) + WithDefaultExtension(request.fileName, {"png", "bmp"});
    if (!panel.SaveScreenshot(path)) ShowNotice(KeyText(mkMessage), KeyText(mkFileSaveFail) + "\n" + path);
}

} // namespace qv
