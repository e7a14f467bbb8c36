/*
 * Checks, takes apart, repairs and builds mapped names. SanitizeMapName is the one syntax check:
 * it rewrites bad base-name characters and returns empty for any other error. ParseMapName splits
 * base and indexes only for text the sanitiser leaves unchanged. Both read indexes with
 * TIndexReader, which moves a cursor over the text and hands each finished index to a sink, so
 * checking and collecting share one grammar.
 */
#include "anim/script_map_name.h"

#include <array>
#include <charconv>

namespace qv {

namespace {

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Reads the index syntax from `i`; a sink receives each index with its range.
class TIndexReader {
public:
    explicit TIndexReader(std::string_view s) : s_(s) {}

    // "[" at `i` up to and including "]", which must end the text.
    template <class Sink> bool Read(size_t i, Sink sink) {
        i_ = i;
        if (!Take('[')) return false;
        for (;;) {
            TScriptMapIndex x;
            Blanks();
            if (!Int(x.index)) return false;
            x.low = x.high = x.index;
            Blanks();
            if (Take('{')) {
                Blanks();
                if (!Int(x.low)) return false;
                Blanks();
                // The two dots must touch, so "0. .9" fails.
                if (!Take('.') || !Take('.')) return false;
                Blanks();
                if (!Int(x.high)) return false;
                Blanks();
                if (!Take('}')) return false;
                Blanks();
            }
            sink(x);
            if (Take(',')) continue;
            if (Take(']')) break;
            return false;
        }
        // Nothing may follow "]", not even blanks.
        return i_ == s_.size();
    }

private:
    void Blanks() {
        while (i_ < s_.size() && IsBlank(s_[i_]))
            ++i_;
    }
    bool Take(char c) {
        if (i_ >= s_.size() || s_[i_] != c) return false;
        ++i_;
        return true;
    }
    // An integer with an optional "-" directly before its digits, within 32 bits.
    bool Int(int32_t& value) {
        const size_t start = i_;
        if (i_ < s_.size() && s_[i_] == '-') ++i_;
        const size_t digits = i_;
        while (i_ < s_.size() && IsDigit(s_[i_]))
            ++i_;
        if (i_ == digits) return false;
        const auto r = std::from_chars(s_.data() + start, s_.data() + i_, value);
        return r.ec == std::errc() && r.ptr == s_.data() + i_;
    }

    std::string_view s_;
    size_t i_ = 0;
};

// The end of the base name (the first blank or "[").
size_t BaseEnd(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] != '[' && !IsBlank(s[i]))
        ++i;
    return i;
}

} // namespace

std::string SanitizeMapName(std::string_view s) {
    const size_t end = BaseEnd(s);
    // Empty text, or text starting with a blank or "[", has no base name.
    if (end == 0) return {};
    std::string out(s);
    for (size_t i = 0; i < end; ++i) {
        const char c = s[i];
        // Only base-name characters are replaced, so "3d[1]" becomes "_d[1]".
        if (!(IsLetter(c) || c == '_' || (i > 0 && IsDigit(c)))) out[i] = '_';
    }
    // Blanks may follow the base name only before "[" (a second word would be a name with a blank).
    size_t i = end;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    // Text that ends after the base is valid only without trailing blanks: "abc" stays, "abc "
    // yields empty.
    if (i == s.size()) return i == end ? out : std::string();
    TIndexReader reader(s);
    // Blanks between the base and "[" are allowed and kept, as in "abc [1]".
    return reader.Read(i, [](const TScriptMapIndex&) {}) ? out : std::string();
}

bool ParseMapName(std::string_view text, TScriptMapName& out) {
    // Comparing with the sanitised text rejects bad characters and broken syntax in one test.
    if (text.empty() || SanitizeMapName(text) != text) return false;
    const size_t end = BaseEnd(text);
    out.base = std::string(text.substr(0, end));
    out.indexes.clear();
    const size_t bracket = text.find('[');
    if (bracket == std::string_view::npos) return true;
    TIndexReader reader(text);
    return reader.Read(bracket, [&out](const TScriptMapIndex& x) { out.indexes.push_back(x); });
}

bool IsScriptKeyword(std::string_view word) {
    static constexpr std::array<std::string_view, 23> kKeywords{
        "begin", "end", "var", "array",  "of",      "if",     "then",  "else",
        "for",   "do",  "to",  "downto", "while",   "repeat", "until", "not",
        "and",   "or",  "xor", "double", "boolean", "true",   "false"};
    std::string lower(word);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (std::string_view k : kKeywords)
        if (k == lower) return true;
    return false;
}

bool IsUnreachableScriptName(std::string_view base) {
    // An empty base counts as unreachable.
    return base.empty() || base.front() == '_' || IsScriptKeyword(base);
}

bool IsUsableMapName(std::string_view text) {
    TScriptMapName parsed;
    return ParseMapName(text, parsed) && !IsUnreachableScriptName(parsed.base);
}

std::string RepairedMapName(std::string_view text) {
    std::string name = SanitizeMapName(text);
    if (name.empty()) {
        // Salvage when the whole text is unusable: "3 apples" sanitises to empty, then the leading
        // digit and blank are skipped and "apples" is collected.
        for (char c : text) {
            if (IsLetter(c) || c == '_' || (!name.empty() && IsDigit(c)))
                name += c;
            else if (!name.empty())
                break;
        }
    }
    if (name.empty()) name = "avar";
    TScriptMapName parsed;
    // "begin" becomes "vbegin" and "_x" becomes "v_x".
    if (ParseMapName(name, parsed) && IsUnreachableScriptName(parsed.base)) name = "v" + name;
    return name;
}

std::vector<std::string> ArrayMapNames(const std::string& base, int32_t start, int32_t min, int32_t max,
                                       int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        // start + i is formed in 64 bits, so it cannot overflow. Base "w", start 0, range 0..9 and
        // count 3 give "w[0 {0..9}]", "w[1]" and "w[2]".
        std::string name = base + "[" + std::to_string(static_cast<int64_t>(start) + i);
        if (i == 0 && !(min == start && max == start))
            name += " {" + std::to_string(min) + ".." + std::to_string(max) + "}";
        names.push_back(name + "]");
    }
    return names;
}

} // namespace qv
