/*
 * Splits, normalises and checks path strings, and carries out the few file operations the program
 * needs: backups, modification times, and checking or emptying folders. When finding a file name,
 * the string helpers treat "/" and "\" alike, but the paths they build use "/". MakeAbsolute and
 * MakeRelative fall back to the process's current folder when the base is empty. BackupFile reads
 * the whole file into memory and hands it to SafeWriteFile under the name BackupFileName derives.
 * The filesystem calls take an error_code, so failures come back as return values.
 */
#include "foundation/path_utils.h"

#include "foundation/safe_write.h"
#include "foundation/text_utils.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace qv {

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Index where the file name starts (behind the last separator of either kind).
size_t NameStart(std::string_view path) {
    size_t sep = path.find_last_of("/\\");
    // For "a\\b/c.txt" the last separator is the "/" at index 3, so the name starts at 4; with no
    // separator the whole string is the name.
    return sep == std::string_view::npos ? 0 : sep + 1;
}

// The base is normalised and stripped of trailing separators before the empty test, so "" counts
// as "no base" but "/" does not. If current_path fails it yields an empty path, and joining onto
// that leaves the caller's path as it was.
fs::path BaseOrCurrent(std::string_view baseFolder) {
    std::string base = WithoutSeparator(NormalizeSeparators(baseFolder));
    if (!base.empty()) return fs::path(base);
    std::error_code ec;
    return fs::current_path(ec);
}

bool IsRejectedInName(char c) {
    // The cast keeps bytes of 128 and above, such as UTF-8 parts, from reading as negative and
    // being rejected.
    if (static_cast<unsigned char>(c) < 32) return true;
    switch (c) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
        return true;
    default:
        return false;
    }
}

} // namespace

std::string NormalizeSeparators(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

std::string FileExtension(std::string_view name) {
    // Searching only behind NameStart keeps a dot in a folder ("v1.2/readme") from counting.
    // "a.tar.gz" gives "gz", and ".bashrc" gives "bashrc".
    std::string_view file = name.substr(NameStart(name));
    size_t dot = file.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(file.substr(dot + 1));
}

std::string FileNameNoExt(std::string_view path) {
    std::string_view file = path.substr(NameStart(path));
    // With no dot, rfind gives npos, which substr reads as "to the end", so the whole name comes
    // back. "x/b.c.d" gives "b.c".
    return std::string(file.substr(0, file.rfind('.')));
}

std::string EnsureExtension(std::string_view name, std::string_view extension) {
    if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    // An empty extension leaves the name alone. "Map" with ".qpk" becomes "Map.qpk".
    if (extension.empty() || SameText(FileExtension(name), extension)) return std::string(name);
    return std::string(name) + "." + std::string(extension);
}

std::string FolderOfPath(std::string_view path) {
    // Only "/" is looked for, so a path with "\" must go through NormalizeSeparators first.
    // "a/b/c" gives "a/b/".
    const size_t cut = path.rfind('/');
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

std::string WithSeparator(std::string_view folder) {
    std::string out(folder);
    if (out.empty()) return out;
    // A trailing "\" is turned into "/" rather than followed by a second separator.
    if (out.back() == '\\')
        out.back() = '/';
    else if (out.back() != '/')
        out += '/';
    return out;
}

std::string WithoutSeparator(std::string_view folder) {
    size_t end = folder.size();
    while (end > 0 && IsSeparator(folder[end - 1]))
        --end;
    // Stripping the root would turn it into "", which means "the current folder".
    if (end == 0 && !folder.empty()) return "/";
    return std::string(folder.substr(0, end));
}

std::string MakeAbsolute(std::string_view baseFolder, std::string_view path) {
    std::string p = NormalizeSeparators(path);
    // A leading "/" makes the path absolute and the base is ignored. lexically_normal works on the
    // text alone, without touching the disk, so "/a/b/../c" becomes "/a/c".
    if (!p.empty() && p.front() == '/') return fs::path(p).lexically_normal().string();
    return (BaseOrCurrent(baseFolder) / p).lexically_normal().string();
}

std::string MakeRelative(std::string_view baseFolder, std::string_view path) {
    fs::path p = fs::path(NormalizeSeparators(path)).lexically_normal();
    if (!p.is_absolute()) return p.string();
    fs::path base = BaseOrCurrent(baseFolder).lexically_normal();
    fs::path rel = p.lexically_relative(base);
    // With base "/home/u", "/home/u/x" gives "x" and "/etc/f" gives "../../etc/f".
    // lexically_relative returns empty only when the paths cannot be related, and then the
    // absolute path is kept.
    return rel.empty() ? p.string() : rel.string();
}

bool IsValidFileName(std::string_view name) {
    // "." and ".." name folders, never a file.
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (IsRejectedInName(c)) return false;
    return true;
}

std::string MakeValidFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return "_";
    std::string out(name);
    for (char& c : out)
        if (IsRejectedInName(c)) c = '_';
    return out;
}

std::string BackupFileName(std::string_view path) {
    size_t nameStart = NameStart(path);
    // The dot is searched in the whole path, so a dot before nameStart belongs to a folder.
    // "dir.v2/Notes" gives "dir.v2/Notes~", and "a.b.c" gives "a.b.~c".
    size_t dot = path.rfind('.');
    std::string out(path);
    if (dot == std::string_view::npos || dot < nameStart)
        out += '~';
    else
        out.insert(dot + 1, "~");
    return out;
}

bool BackupFile(const std::string& path) {
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st)) return true;
    // A folder or any other non-regular entry is not copied.
    if (!fs::is_regular_file(st)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only bad() marks a read error; reaching the end of the file is expected here.
    if (in.bad()) return false;
    return SafeWriteFile(BackupFileName(path), bytes);
}

int64_t FileTime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    // Seconds are scaled to nanoseconds before tv_nsec is added: 1 s and 500 ns give 1000000500.
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool IsFolderEmpty(const std::string& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // An unreadable folder is reported as not empty, so nobody treats it as disposable.
    if (ec) return !fs::exists(folder, ec);
    return it == fs::directory_iterator();
}

bool DeleteFilesIn(const std::string& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // As in IsFolderEmpty, a missing folder counts as success and an unreadable one as failure.
    if (ec) return !fs::exists(folder, ec);
    // Collect first: deleting while reading the folder is allowed but gives no useful order guarantees.
    std::vector<fs::path> files;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return false;
        // symlink_status: a link to a folder is a file here, and removing it leaves the target alone.
        if (!fs::is_directory(it->symlink_status(ec))) files.push_back(it->path());
    }
    // An error from the last increment ends the loop before the check in its body runs, so it is
    // tested here.
    if (ec) return false;
    for (const fs::path& file : files) {
        fs::remove(file, ec); // a file someone else removed meanwhile is not a failure
        if (ec) return false;
    }
    return true;
}

std::vector<std::string> ProgramArguments(int argc, const char* const* argv) {
    std::vector<std::string> out;
    // Index 0, the program name, is skipped, and so are null entries. Arguments that are empty
    // after Trim are dropped.
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        std::string arg = Trim(argv[i]);
        if (!arg.empty()) out.push_back(std::move(arg));
    }
    return out;
}

} // namespace qv
