#pragma once
// LDraw names are case-insensitive and written with either separator. Every comparison of a reference
// goes through NormalizeLDrawName, and every lookup on disk goes through TLDFolderIndex: one listing per
// folder, read once with a single directory walk, that maps folded names to the names on disk. Nothing
// ever tries spellings on disk.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qv {

// The one normal form of an LDraw name or path: trimmed, "\" turned into "/", ASCII lower-case, "."
// segments and "name/.." pairs removed (a leading ".." stays).
std::string NormalizeLDrawName(std::string_view name);

class TLDFolderIndex {
public:
    // The real path of `folder` + `name` (name may hold sub-folders such as "s\" or "48/", and "." or
    // ".."), found case-insensitively; empty when there is no such file. `folder` ends with "/".
    std::string FindFile(std::string_view folder, std::string_view name);
    // The real path of a sub-folder, with "/", or empty.
    std::string FindFolder(std::string_view folder, std::string_view name);
    // Forgets the listing of one folder (after a change was reported there) or of all folders.
    void Invalidate(std::string_view folder);
    void Clear() { listings_.clear(); }
    size_t ListedFolders() const { return listings_.size(); }
    // The files directly in a folder: folded name -> real name.
    const std::unordered_map<std::string, std::string>& FilesOf(std::string_view folder);

private:
    struct TListing {
        std::unordered_map<std::string, std::string> files, folders; // folded -> real
    };
    TListing& Listing(const std::string& folder);
    // Walks `name` below `folder`; the real path of the last component or empty.
    std::string Walk(std::string_view folder, std::string_view name, bool wantFolder);

    std::unordered_map<std::string, std::unique_ptr<TListing>> listings_; // keyed by the real folder path
};

} // namespace qv
