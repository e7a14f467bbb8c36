#include "foundation/safe_write.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

// As many links as the system itself follows before it calls it a loop.
constexpr int kMaxLinks = 40;
// A temporary this old that no writer holds locked was left by a save that was killed. The age only
// covers the moment between a writer creating its temporary and locking it.
constexpr time_t kStaleSeconds = 10;

bool Fail(std::string* error, const std::string& what, int err) {
    if (error) *error = err ? what + ": " + std::strerror(err) : what;
    return false;
}

bool Fail(std::string* error, const std::string& what) {
    return Fail(error, what, errno);
}

std::string FolderOf(const std::string& path) {
    auto pos = path.find_last_of('/');
    if (pos == std::string::npos) return ".";
    return pos == 0 ? "/" : path.substr(0, pos);
}

std::string NameOf(const std::string& path) {
    auto pos = path.find_last_of('/');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

// The name a chain of symbolic links starting at `path` ends in: `path` itself when it is no link, the
// name a missing file would get when the last link dangles. False (with errno set) on a loop or a link
// that cannot be read.
bool FollowLinks(const std::string& path, std::string& target) {
    target = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT;
        if (!S_ISLNK(st.st_mode)) return true;
        std::string link(256, '\0');
        for (;;) {
            const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
            if (n < 0) return false;
            if (static_cast<size_t>(n) < link.size()) {
                link.resize(static_cast<size_t>(n));
                break;
            }
            link.resize(link.size() * 2);
        }
        if (link.empty()) {
            errno = ENOENT;
            return false;
        }
        target = link[0] == '/' ? link : FolderOf(target) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

using TProduce = std::function<bool(const TWriteSink&)>;

// Runs the producer into `fd`. On failure `err` holds the errno of the write that failed (0 when the
// producer gave up by itself).
bool Produce(int fd, const TProduce& produce, int& err) {
    bool written = true;
    err = 0;
    const TWriteSink sink = [&](std::string_view piece) {
        if (written && !WriteAll(fd, piece)) {
            written = false;
            err = errno;
        }
        return written;
    };
    return produce(sink) && written;
}

// A FIFO or a device: there is nothing to replace, the bytes go straight to it.
bool WriteDirectly(const std::string& path, const TProduce& produce, std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Fail(error, "cannot open " + path);
    if (int err = 0; !Produce(fd, produce, err)) {
        const bool r = Fail(error, "cannot write " + path, err);
        ::close(fd);
        return r;
    }
    if (::close(fd) != 0) return Fail(error, "cannot write " + path);
    return true;
}

// `name` is `base` + ".tmp-" + the six letters and digits mkstemp puts in.
bool IsTempOf(std::string_view name, std::string_view base) {
    const size_t prefix = base.size() + kSafeWriteTempInfix.size();
    if (name.size() != prefix + 6 || name.substr(0, base.size()) != base ||
        name.substr(base.size(), kSafeWriteTempInfix.size()) != kSafeWriteTempInfix)
        return false;
    for (char c : name.substr(prefix))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// Removes the temporaries of `target` that saves killed before their rename left behind. A writer holds
// its temporary locked while it lives, so a live one is never touched.
void RemoveStaleTemps(const std::string& target) {
    const std::string folder = FolderOf(target), base = NameOf(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const time_t before = std::time(nullptr) - kStaleSeconds;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTempOf(entry->d_name, base)) continue;
        const std::string file = folder + "/" + entry->d_name;
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_mtime > before) continue;
        const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_ino == st.st_ino &&
            held.st_dev == st.st_dev)
            ::unlink(file.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

bool ReplaceRegularFile(const std::string& target, const TProduce& produce, std::string* error) {
    RemoveStaleTemps(target);
    std::string tmpl = target + std::string(kSafeWriteTempInfix) + "XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return Fail(error, "cannot create a temporary file beside " + target);
    // Held until the file is closed: tells a later save that this temporary is not a leftover.
    ::flock(fd, LOCK_EX);
    // Keep the permissions of the file being replaced (mkstemp creates 0600).
    struct stat st {};
    mode_t mode;
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    if (int err = 0; !Produce(fd, produce, err)) {
        bool r = Fail(error, "cannot write " + tmpl, err);
        ::close(fd);
        ::unlink(tmpl.c_str());
        return r;
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        bool r = Fail(error, "cannot flush " + tmpl);
        ::unlink(tmpl.c_str());
        return r;
    }
    if (::rename(tmpl.c_str(), target.c_str()) != 0) {
        bool r = Fail(error, "cannot replace " + target);
        ::unlink(tmpl.c_str());
        return r;
    }
    // Make the rename itself durable.
    int dfd = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

} // namespace

bool SafeWriteFile(const std::string& path, std::string_view bytes, std::string* error) {
    return SafeWriteFileFrom(
        path, [bytes](const TWriteSink& sink) { return sink(bytes); }, error);
}

bool SafeWriteFileFrom(const std::string& path, const TProduce& produce, std::string* error) {
    if (path.empty()) return Fail(error, "cannot write a file without a name", 0);
    // What the path names in the end, through any links.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
            return WriteDirectly(path, produce, error);
        if (S_ISDIR(st.st_mode)) return Fail(error, "cannot write " + path, EISDIR);
        return Fail(error, "cannot write " + path + ": not a regular file", 0);
    }
    // A link stays a link: the file it leads to is the one replaced.
    std::string target;
    if (!FollowLinks(path, target)) return Fail(error, "cannot write " + path);
    return ReplaceRegularFile(target, produce, error);
}

} // namespace qv
