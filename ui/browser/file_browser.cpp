// The browser's entry point and the rules it shares with its callers: LDraw titles and extensions.
#include "ui/browser/file_browser.h"

#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "ui/browser/file_browser_window.h"
#include "ui/workspace/window_manager.h"
#include "ui/workspace/workspace_window.h"

#include <QApplication>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace qv {

namespace {

// The first line of a regular file, at most a few kilobytes of it. Anything else (FIFO, socket, device)
// is never opened, and the file is opened without blocking, so a folder of odd entries cannot hang.
std::string FirstLine(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    std::string line;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buffer[1024];
        while (line.size() < 4096) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            const std::string_view chunk(buffer, static_cast<size_t>(n));
            const size_t end = chunk.find_first_of("\r\n");
            line.append(chunk.substr(0, end));
            if (end != std::string_view::npos) break;
        }
    }
    ::close(fd);
    // Editors on this platform may start a UTF-8 file with a byte order mark; it is not part of the title.
    if (line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    return line;
}

} // namespace

std::string LDrawTitleOf(const std::string& path) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::string> cache;
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(path); it != cache.end()) return it->second;
    }
    const std::string line = FirstLine(path);
    std::string title = line.size() >= 2 && line.starts_with("0 ") ? Trim(line.substr(2)) : std::string();
    std::lock_guard lock(mutex);
    return cache.emplace(path, std::move(title)).first->second;
}

bool HasBrowseExtension(const std::string& name, const std::vector<std::string>& extensions) {
    const std::string ext = FileExtension(name);
    return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

std::string WithDefaultExtension(const std::string& name, const std::vector<std::string>& extensions) {
    if (name.empty() || extensions.empty() || HasBrowseExtension(name, extensions)) return name;
    return name + "." + extensions.front();
}

bool BrowseFiles(TBrowseRequest& request) {
    QWidget* owner = request.owner;
    if (!owner && WindowManager && WindowManager->MainWorkspace())
        owner = WindowManager->MainWorkspace()->window;
    if (!owner) owner = QApplication::activeWindow();
    TFrmFileBrowser dialog(request, owner);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace qv
