#include "ui/common/file_request_qt.h"

#include "app/config.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "ui/browser/file_browser.h"

#include <filesystem>

namespace qv {

namespace {

// The default folders for projects and packages live in the data root; made on first use, the browser
// opens in them rather than in the data root above.
void MakeDefaultFolder(const std::string& folder) {
    if (folder.empty() || !Config || folder.rfind(Config->DataRoot(), 0) != 0) return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
}

TBrowseMode ModeOf(const TFileRequest& request) {
    if (request.save) return TBrowseMode::SaveFile;
    return request.multiple ? TBrowseMode::Files : TBrowseMode::File;
}

} // namespace

bool ChooseFiles(TFileRequest& request) {
    TBrowseRequest browse{.title = request.title,
                          .setting = request.browserSetting,
                          .extensions = request.extensions,
                          .folder = request.startFolder,
                          .askOverwrite = request.askOverwrite,
                          .mode = ModeOf(request),
                          .lastFolderFirst = !request.save && request.lastFolderFirst};
    // A suggestion with a folder part starts the browser there.
    const std::string suggestedFolder = FolderOfPath(request.suggestedName);
    if (!suggestedFolder.empty()) browse.folder = suggestedFolder;
    browse.fileName = request.suggestedName.substr(suggestedFolder.size());
    MakeDefaultFolder(browse.folder);
    if (!BrowseFiles(browse)) return false;
    // Several files come ";" joined; one file is taken as it is.
    std::vector<std::string> names;
    if (request.multiple && !request.save)
        SplitText(browse.fileName, ";", names, false);
    else
        names.push_back(browse.fileName);
    request.files.clear();
    for (const std::string& name : names)
        if (!name.empty()) request.files.push_back(WithSeparator(browse.folder) + name);
    return !request.files.empty();
}

} // namespace qv
