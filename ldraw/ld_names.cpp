/*
 * Normalises LDraw names to one spelling and finds them on disk without regard to case.
 * NormalizeLDrawName trims the name, turns separators into "/" and lower-cases it, and calls
 * CollapseDots only when a dot or double-slash segment may be present. TLDFolderIndex::Walk
 * normalises the name and steps through its segments. At each named segment it takes the folder's
 * listing from Listing, which reads a folder once and caches it in listings_ under its real path.
 * FindFile and FindFolder just call Walk, FilesOf returns a cached listing, and Invalidate drops
 * one listing so that the next lookup reads that folder again.
 */
#include "ldraw/ld_names.h"

#include "foundation/path_utils.h"

#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace qv {

namespace {

bool IsBlankByte(char c) {
    // Every control byte and the space count as blank; the unsigned cast keeps bytes of 0x80 and
    // above from counting as blank.
    return static_cast<unsigned char>(c) <= ' ';
}

std::string FoldName(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The folder above `folder` (both ending with "/"); the root stays the root.
std::string ParentOf(const std::string& folder) {
    if (folder.size() <= 1) return folder;
    // The search starts before the trailing "/": "a/b/" cuts at index 1 and gives "a/", while "b/"
    // has no other slash and gives "./".
    const size_t cut = folder.find_last_of('/', folder.size() - 2);
    return cut == std::string::npos ? std::string("./") : folder.substr(0, cut + 1);
}

// Drops "." segments and "name/.." pairs, so "./a.ldr" and "s/../a.ldr" are the same name as "a.ldr".
// A ".." with nothing left to climb out of stays: whether it may climb is the resolver's decision.
std::string CollapseDots(const std::string& path) {
    std::vector<std::string_view> parts;
    size_t pos = 0;
    const bool absolute = !path.empty() && path[0] == '/';
    // The loop runs up to and including the end of the string, so the part after the last slash is
    // also handled; a trailing slash gives an empty part, which is skipped.
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos) slash = path.size();
        const std::string_view part = std::string_view(path).substr(pos, slash - pos);
        if (part == "..") {
            // "a/../../b" pops "a", then keeps the second ".." and gives "../b". In an absolute
            // path a ".." at the root is dropped, so "/../a" gives "/a".
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = slash + 1;
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i)
        out.append(i ? "/" : "").append(parts[i]);
    // A folder keeps its trailing "/".
    if (!parts.empty() && !path.empty() && path.back() == '/') out += '/';
    return out;
}

} // namespace

std::string NormalizeLDrawName(std::string_view name) {
    size_t b = 0, e = name.size();
    while (b < e && IsBlankByte(name[b]))
        ++b;
    while (e > b && IsBlankByte(name[e - 1]))
        --e;
    // Example: "  S\Foo.DAT " becomes "s/foo.dat".
    std::string out(name.substr(b, e - b));
    for (char& c : out) {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    // Without "./", "//" or a trailing "/." or "/.." there is no segment for CollapseDots to
    // remove.
    if (out.find("./") == std::string::npos && out.find("//") == std::string::npos && !out.ends_with("/.") &&
        !out.ends_with("/.."))
        return out;
    return CollapseDots(out);
}

// A folder that cannot be opened still gets an empty listing cached, so it is not opened again
// until Invalidate or Clear removes it.
TLDFolderIndex::TListing& TLDFolderIndex::Listing(const std::string& folder) {
    auto it = listings_.find(folder);
    if (it != listings_.end()) return *it->second;
    auto listing = std::make_unique<TListing>();
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string_view n = e->d_name;
            if (n == "." || n == "..") continue;
            bool isDir = e->d_type == DT_DIR;
            // stat follows the link, so a link that points to a folder is listed as a folder.
            if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
                struct stat st {};
                const std::string full = folder + std::string(n);
                isDir = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            }
            // The first spelling wins when two names differ only in case.
            (isDir ? listing->folders : listing->files).emplace(FoldName(n), std::string(n));
        }
        ::closedir(dir);
    }
    // The returned reference stays valid until Invalidate or Clear erases this entry.
    return *listings_.emplace(folder, std::move(listing)).first->second;
}

std::string TLDFolderIndex::Walk(std::string_view folderIn, std::string_view nameIn, bool wantFolder) {
    std::string folder = WithSeparator(folderIn);
    const std::string name = NormalizeLDrawName(nameIn);
    if (folder.empty() || name.empty()) return {};
    size_t pos = 0;
    while (true) {
        const size_t slash = name.find('/', pos);
        const bool last = slash == std::string::npos;
        const std::string_view part =
            std::string_view(name).substr(pos, last ? std::string::npos : slash - pos);
        // Empty segments, such as the one after a trailing "/", and "." segments leave the folder
        // as it is.
        if (part.empty() || part == ".") {
            if (last) return wantFolder ? folder : std::string();
        } else if (part == "..") {
            // ".." climbs the path as text through ParentOf and reads nothing on disk.
            folder = ParentOf(folder);
            if (last) return wantFolder ? folder : std::string();
        } else {
            TListing& l = Listing(folder);
            // Only the last segment of a file lookup is looked for among files; every earlier
            // segment must be a listed folder. The segment is already lower-case, so it matches
            // the folded keys.
            if (last && !wantFolder) {
                auto f = l.files.find(std::string(part));
                return f == l.files.end() ? std::string() : folder + f->second;
            }
            auto d = l.folders.find(std::string(part));
            if (d == l.folders.end()) return {};
            // The spelling found on disk is appended, so the result and the next listing key use
            // the real case. Example: "S/x.dat" under "/lib/" with a folder named "s" gives
            // "/lib/s/x.dat".
            folder += d->second + "/";
            if (last) return folder;
        }
        pos = slash + 1;
    }
}

std::string TLDFolderIndex::FindFile(std::string_view folder, std::string_view name) {
    return Walk(folder, name, false);
}

std::string TLDFolderIndex::FindFolder(std::string_view folder, std::string_view name) {
    return Walk(folder, name, true);
}

void TLDFolderIndex::Invalidate(std::string_view folder) {
    // Only the listing of that exact folder path is erased; the listings of its sub-folders stay
    // cached.
    listings_.erase(WithSeparator(folder));
}

const std::unordered_map<std::string, std::string>& TLDFolderIndex::FilesOf(std::string_view folder) {
    return Listing(WithSeparator(folder)).files;
}

} // namespace qv
