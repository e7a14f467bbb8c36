#pragma once
// The names under which a script action maps animation elements to script variables: a base name,
// optionally followed by indexes with an optional declared range, as in "wave[0 {0..9}]" or
// "grid[1, -2 {-5..5}]". A name is valid exactly when SanitizeMapName leaves it unchanged.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// One index of a mapped array element: the index itself and the range it declares (a plain index
// declares only itself).
struct TScriptMapIndex {
    int32_t index = 0, low = 0, high = 0;
};

// A mapped name taken apart.
struct TScriptMapName {
    std::string base;
    std::vector<TScriptMapIndex> indexes; // empty: a plain variable
    bool IsArray() const { return !indexes.empty(); }
};

// The name with every character that cannot start or continue the base name replaced by "_" (so a
// leading digit becomes "_"); empty when the rest breaks the syntax: blanks inside the base name, a
// malformed index or range, a number outside 32 bits, anything after "]". Blanks may stand around
// numbers, braces and commas. The text is taken as it is: callers trim it first.
std::string SanitizeMapName(std::string_view text);
// Takes a valid name apart; false for one SanitizeMapName would change.
bool ParseMapName(std::string_view text, TScriptMapName& out);
// A keyword of the script language (any case).
bool IsScriptKeyword(std::string_view word);
// A base name no script can refer to: it starts with "_" (scripts cannot write such a name) or is a
// keyword.
bool IsUnreachableScriptName(std::string_view base);
// A valid name whose base a script can refer to.
bool IsUsableMapName(std::string_view text);
// A name made from `text` that RepairName can use: the sanitised text, else its letters and "_" (digits
// too after the first character) up to the first other character once something was collected, else
// "avar"; a base no script could refer to gets a leading "v".
std::string RepairedMapName(std::string_view text);

// The names of `count` elements mapped as one array: base[start], base[start + 1], ...; the first also
// declares the range " {min..max}" unless min and max both equal start.
std::vector<std::string> ArrayMapNames(const std::string& base, int32_t start, int32_t min, int32_t max,
                                       int count);

} // namespace qv
