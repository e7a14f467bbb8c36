#pragma once
// Folder change watching for the LDraw library: reports folders whose files were written, created,
// renamed or deleted, non-recursively. inotify where the kernel offers it, else polling of folder
// listings. Poll() runs on the main thread; nothing here calls back asynchronously.

#include <memory>
#include <string>
#include <vector>

namespace qv {

class IFolderWatcher {
public:
    virtual ~IFolderWatcher() = default;
    // Starts watching one folder (ending with "/"); false when it cannot be watched.
    virtual bool AddFolder(const std::string& folder) = 0;
    virtual void SetActive(bool active) = 0;
    // Appends the folders changed since the last call (while active), each once.
    virtual void Poll(std::vector<std::string>& changed) = 0;
};

// inotify, or a polling watcher when inotify is not available.
std::unique_ptr<IFolderWatcher> CreateFolderWatcher();
// Compares folder listings (names, sizes, modification times) on every Poll.
std::unique_ptr<IFolderWatcher> CreatePollingFolderWatcher();

} // namespace qv
