/*
 * Works out the program's folders on Linux. The executable folder comes from /proc/self/exe.
 * Assets are either beside it or in the shared folder one level up. The data root comes from an
 * override, the program folder, or the XDG and HOME fallbacks. Every result passes through
 * AsFolder, so callers append names directly, as LogFolder does.
 */
#include "app/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace qv {

namespace fs = std::filesystem;

namespace {

// Normalises the path and ends it with '/', so "/opt/q/bin" becomes "/opt/q/bin/"; an empty path
// becomes "/".
std::string AsFolder(const fs::path& p) {
    std::string s = p.lexically_normal().string();
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

} // namespace

std::string ExecutableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, the working directory is used instead.
    if (ec) return AsFolder(fs::current_path(ec));
    return AsFolder(exe.parent_path());
}

std::string ProgramFolder() {
    // exeDir keeps the trailing '/', so the first parent_path below only drops the empty last
    // element: "/usr/bin/" gives "/usr/bin", then "/usr".
    fs::path exeDir = ExecutableFolder();
    // An installed program keeps its assets in ../share/quarvenith beside bin/.
    fs::path shared = exeDir.parent_path().parent_path() / "share" / "quarvenith";
    std::error_code ec;
    if (!fs::exists(exeDir / "languages", ec) && fs::is_directory(shared, ec)) return AsFolder(shared);
    return AsFolder(exeDir);
}

std::string DataRoot() {
    if (const char* home = std::getenv("QUARVENITH_HOME"); home && *home)
        return AsFolder(fs::absolute(fs::path(home)));
    std::string program = ProgramFolder();
    if (::access(program.c_str(), W_OK) == 0) return program;
    fs::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = fs::path(h) / ".local" / "share";
    else
        base = fs::temp_directory_path();
    return AsFolder(base / "quarvenith");
}

bool FolderWritable(const std::string& root, std::string* why) {
    std::error_code ec;
    fs::create_directories(root, ec);
    // Permission bits do not tell a read-only mount (and mean nothing to root): try to create a file.
    std::string probe = AsFolder(fs::path(root)) + ".write-test-XXXXXX";
    // mkstemp fills in the XXXXXX in place; an ignored create_directories error shows up here as
    // the errno reason.
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        if (why) *why = std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

std::string LogFolder() {
    return DataRoot() + "logs/";
}

} // namespace qv
