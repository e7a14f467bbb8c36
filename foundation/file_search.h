#pragma once
// Enumerates the entries of one folder that match a wildcard pattern, one at a time, in the order the
// file system delivers them. Never throws: an unreadable or missing folder is simply an empty search.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Wildcard match of a file name: "*" any run of characters, "?" exactly one (UTF-8) character, ASCII
// letters compared case-insensitively. A trailing ".*" also matches names without an extension, so
// "*.*" matches every name, as users of the pattern expect.
bool MatchesWildcard(std::string_view name, std::string_view pattern);

class TKQFileSearch {
public:
    // `folder` gets a trailing "/" (backslashes accepted); an empty pattern means "*".
    explicit TKQFileSearch(std::string_view folder, bool start = false, std::string_view pattern = "*");

    void SetIncludeFolders(bool on) { includeFolders_ = on; }
    void SetIncludeFiles(bool on) { includeFiles_ = on; }
    // Off: "." and ".." are delivered too (first, when the pattern matches them).
    void SetSkipDotEntries(bool on) { skipDotEntries_ = on; }
    bool IncludeFolders() const { return includeFolders_; }
    bool IncludeFiles() const { return includeFiles_; }
    bool SkipDotEntries() const { return skipDotEntries_; }

    const std::string& Folder() const { return folder_; }
    const std::string& Pattern() const { return pattern_; }

    // Restarts at the first acceptable entry; false when there is none.
    bool Start();
    // Moves to the next acceptable entry; false when the search is over.
    bool Next();
    // True before Start and after the last entry.
    bool Finished() const { return state_ != State::Running; }
    void Close();

    // The current entry (empty / false / -1 / 0 when finished).
    const std::string& CurrentName() const { return name_; }
    std::string CurrentPath() const { return Finished() ? std::string() : folder_ + name_; }
    bool CurrentIsFolder() const { return isFolder_; }
    // Modification time as FileTime gives it, and the size in bytes (0 for folders).
    int64_t CurrentTime() const;
    uint64_t CurrentSize() const;

    // Appends folder + name of the current and every remaining entry (both upper-cased when asked),
    // starting the search first when it was never started. Returns the number added.
    int CollectAll(std::vector<std::string>& list, bool upper = false);

private:
    enum class State { NotStarted, Running, Done };

    bool Advance();
    bool Accept(const std::string& name, bool isFolder);
    void SetCurrent(std::string name, bool isFolder);

    std::string folder_;
    std::string pattern_;
    bool includeFolders_ = true;
    bool includeFiles_ = true;
    bool skipDotEntries_ = true;

    State state_ = State::NotStarted;
    int dotsLeft_ = 0;          // "." and ".." still to deliver before the real entries
    bool fromIterator_ = false; // the current entry is it_'s, so Next must step past it
    std::filesystem::directory_iterator it_;
    std::string name_;
    bool isFolder_ = false;
};

} // namespace qv
