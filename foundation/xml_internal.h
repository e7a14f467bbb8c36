#pragma once
// Pieces shared by the XML model, parser and writer; not part of the public interface.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::xml_detail {

// The tag bits of a TKQXMLStr pointer: the block lives in a parser slab, or inside its attribute's block.
constexpr uintptr_t kStrSlab = 1;
constexpr uintptr_t kStrEmbedded = 2;
constexpr uintptr_t kStrTagBits = kStrSlab | kStrEmbedded;

// A heap block [length][bytes] for TKQXMLStr; 0 for an empty string.
uintptr_t MakeHeapString(std::string_view s);
// Reads the block a TKQXMLStr points to (tag bit already removed).
std::string_view BlockView(const char* block);

// ASCII case-insensitive equality (names and keywords are ASCII).
bool SameTextIgnoreCase(std::string_view a, std::string_view b);

// Splits at CR LF, LF or CR; a break at the very end starts no further line, so "a\r\n" is one line
// and "" is none.
void SplitLines(std::string_view s, std::vector<std::string_view>& lines);

} // namespace qv::xml_detail
