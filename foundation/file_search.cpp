/*
 * Wildcard matching with one backtrack point, and a folder search that first delivers "." and ".."
 * when asked and then walks a std::filesystem directory iterator. Advance settles on the next
 * entry that matches the pattern and the folder and file filters, from either source.
 * fromIterator_ tells Next whether the iterator must be stepped past the current entry first.
 * Errors from the iterator end the search instead of throwing.
 */
#include "foundation/file_search.h"

#include "foundation/path_utils.h"
#include "foundation/text_utils.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// Length of the UTF-8 sequence starting at s[i] (1 for stray continuation bytes), clipped to the text.
size_t CharLength(std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Lead bytes below 0xC0 count 1, up to 0xDF 2, up to 0xEF 3, else 4; e.g. 0xE2 gives 3, fewer
    // when continuation bytes are missing.
    size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    size_t len = 1;
    while (len < n && i + len < s.size() && (static_cast<unsigned char>(s[i + len]) & 0xC0) == 0x80)
        ++len;
    return len;
}

// Iterative matcher with single backtracking to the last "*": linear in practice, no recursion blow-up.
bool MatchPlain(std::string_view name, std::string_view pattern) {
    size_t n = 0, p = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += CharLength(name, n);
        } else if (p < pattern.size() && UpperChar(pattern[p]) == UpperChar(name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            starN += CharLength(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
    // E.g. "readme" fails "*.*" plainly, then matches "*".
    if (MatchPlain(name, pattern)) return true;
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string::npos)
        return MatchPlain(name, pattern.substr(0, pattern.size() - 2));
    return false;
}

TKQFileSearch::TKQFileSearch(std::string_view folder, bool start, std::string_view pattern)
    : folder_(WithSeparator(NormalizeSeparators(folder))), pattern_(pattern.empty() ? "*" : pattern) {
    if (start) Start();
}

bool TKQFileSearch::Start() {
    Close();
    std::error_code ec;
    it_ = fs::directory_iterator(folder_.empty() ? fs::path(".") : fs::path(folder_), ec);
    if (ec) {
        state_ = State::Done;
        return false;
    }
    state_ = State::Running;
    // Two dot entries only when skipping is off; 2 yields "." then "..".
    dotsLeft_ = skipDotEntries_ ? 0 : 2;
    return Advance();
}

bool TKQFileSearch::Next() {
    if (state_ != State::Running) return false;
    // A dot entry did not come from the iterator, so stepping it would skip a real entry.
    if (fromIterator_) {
        std::error_code ec;
        it_.increment(ec);
        if (ec) it_ = fs::directory_iterator();
    }
    return Advance();
}

void TKQFileSearch::Close() {
    it_ = fs::directory_iterator();
    dotsLeft_ = 0;
    fromIterator_ = false;
    name_.clear();
    isFolder_ = false;
    state_ = State::Done;
}

bool TKQFileSearch::Accept(const std::string& name, bool isFolder) {
    if (!MatchesWildcard(name, pattern_)) return false;
    return isFolder ? includeFolders_ : includeFiles_;
}

void TKQFileSearch::SetCurrent(std::string name, bool isFolder) {
    name_ = std::move(name);
    isFolder_ = isFolder;
}

// Settles on the first acceptable entry at or after the current position.
bool TKQFileSearch::Advance() {
    // The directory iterator never yields "." and "..", so they are made up here.
    while (dotsLeft_ > 0) {
        // Dot entries pass the pattern check only, not the include filters, and count as folders.
        std::string dots = dotsLeft_ == 2 ? "." : "..";
        --dotsLeft_;
        if (MatchesWildcard(dots, pattern_)) {
            SetCurrent(std::move(dots), true);
            fromIterator_ = false;
            return true;
        }
    }
    std::error_code ec;
    for (; it_ != fs::directory_iterator(); it_.increment(ec)) {
        std::string name = it_->path().filename().string();
        // is_directory follows links, so a link to a folder is searched as a folder.
        bool isFolder = it_->is_directory(ec);
        if (Accept(name, isFolder)) {
            SetCurrent(std::move(name), isFolder);
            fromIterator_ = true;
            return true;
        }
    }
    name_.clear();
    isFolder_ = false;
    fromIterator_ = false;
    state_ = State::Done;
    return false;
}

int64_t TKQFileSearch::CurrentTime() const {
    return Finished() ? -1 : FileTime(folder_ + name_);
}

uint64_t TKQFileSearch::CurrentSize() const {
    if (Finished() || isFolder_) return 0;
    std::error_code ec;
    uintmax_t size = fs::file_size(fs::path(folder_ + name_), ec);
    return ec ? 0 : static_cast<uint64_t>(size);
}

int TKQFileSearch::CollectAll(std::vector<std::string>& list, bool upper) {
    // Only a never-started search is started here; a finished one adds nothing.
    if (state_ == State::NotStarted) Start();
    int added = 0;
    for (; !Finished(); Next()) {
        list.push_back(upper ? UpperCase(CurrentPath()) : CurrentPath());
        ++added;
    }
    return added;
}

} // namespace qv
