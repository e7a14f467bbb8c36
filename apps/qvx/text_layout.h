#pragma once
// Laying out qvx's text for a terminal: the width to fill, and lines wrapped to it.

#include <iosfwd>
#include <string>
#include <vector>

namespace qvx {

// The width of the terminal `out` writes to (std::cout or std::cerr on a terminal), else 80; never
// below 40, so wrapped text stays readable in a tiny window.
int OutputWidth(const std::ostream& out);

// `text` wrapped into lines of at most `width` characters, the first indented by `firstIndent`, the
// others by `restIndent`. With `keepGroups` a bracketed group ("[--size WxH]") stays on one line when
// it fits on a line of its own. A single word longer than a line is cut.
std::vector<std::string> WrapText(const std::string& text, int width, int firstIndent, int restIndent,
                                  bool keepGroups = false);

// How wide `line` shows on a terminal, its tabs stopping at every eighth column.
size_t ShownWidth(const std::string& line);

} // namespace qvx
