/*
 * Two IFolderWatcher implementations behind factory functions; CreateFolderWatcher falls back to
 * polling when a non-blocking inotify instance cannot be opened. The inotify watcher maps watch
 * descriptors to folder paths and drains the queued events in Poll. The polling watcher keeps a
 * snapshot of each folder's regular files, with size and modification time in nanoseconds, and
 * compares it with a fresh one on every Poll. Both append each changed folder to the caller's
 * vector only once. Both hide changes while inactive: inotify discards the events Poll reads while
 * inactive, and polling takes a fresh snapshot on resume.
 */
#include "ldraw/ld_watcher.h"

#include <algorithm>
#include <dirent.h>
#include <map>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

class TInotifyWatcher : public IFolderWatcher {
public:
    explicit TInotifyWatcher(int fd) : fd_(fd) {}
    ~TInotifyWatcher() override { ::close(fd_); }
    bool AddFolder(const std::string& folder) override {
        // IN_ONLYDIR makes the call fail when the path is not a folder.
        const int wd = ::inotify_add_watch(fd_, folder.c_str(),
                                           IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE |
                                               IN_DELETE | IN_ATTRIB | IN_ONLYDIR);
        if (wd < 0) return false;
        folders_[wd] = folder;
        return true;
    }
    void SetActive(bool active) override { active_ = active; }
    void Poll(std::vector<std::string>& changed) override {
        // The buffer is aligned so that event headers can be read in place; one read can return
        // several events.
        alignas(inotify_event) char buf[8192];
        while (true) {
            // The descriptor is non-blocking, so read fails once the queue is empty, and that ends
            // the loop.
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
                // Events vary in length, a header plus len name bytes, so the offset is moved on
                // before any event is skipped.
                at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
                if (!active_) continue; // changes while suspended are the program's own writes
                auto it = folders_.find(ev->wd);
                if (it == folders_.end()) continue;
                if (std::find(changed.begin(), changed.end(), it->second) == changed.end())
                    changed.push_back(it->second);
            }
        }
    }

private:
    int fd_;
    bool active_ = true;
    std::map<int, std::string> folders_;
};

class TPollingWatcher : public IFolderWatcher {
public:
    bool AddFolder(const std::string& folder) override {
        // Always returns true; a folder that cannot be opened gets an empty snapshot.
        snapshots_[folder] = Snapshot(folder);
        return true;
    }
    void SetActive(bool active) override {
        // Resuming takes a fresh picture, so the program's own writes while suspended are not reported.
        if (active && !active_)
            for (auto& [folder, snap] : snapshots_)
                snap = Snapshot(folder);
        active_ = active;
    }
    void Poll(std::vector<std::string>& changed) override {
        if (!active_) return;
        for (auto& [folder, snap] : snapshots_) {
            std::map<std::string, std::pair<int64_t, int64_t>> now = Snapshot(folder);
            // Only regular files are in a snapshot, so changes that touch only sub-folders are not
            // reported.
            if (now == snap) continue;
            snap = std::move(now);
            if (std::find(changed.begin(), changed.end(), folder) == changed.end()) changed.push_back(folder);
        }
    }

private:
    static std::map<std::string, std::pair<int64_t, int64_t>> Snapshot(const std::string& folder) {
        std::map<std::string, std::pair<int64_t, int64_t>> out;
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (const dirent* e = ::readdir(dir)) {
                struct stat st {};
                // The path is joined by plain concatenation, so the folder must end with "/".
                const std::string full = folder + e->d_name;
                if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
                out[e->d_name] = {static_cast<int64_t>(st.st_size),
                                  static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
            }
            ::closedir(dir);
        }
        return out;
    }
    std::map<std::string, std::map<std::string, std::pair<int64_t, int64_t>>> snapshots_;
    bool active_ = true;
};

} // namespace

std::unique_ptr<IFolderWatcher> CreatePollingFolderWatcher() {
    return std::make_unique<TPollingWatcher>();
}

std::unique_ptr<IFolderWatcher> CreateFolderWatcher() {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return CreatePollingFolderWatcher();
    return std::make_unique<TInotifyWatcher>(fd);
}

} // namespace qv
