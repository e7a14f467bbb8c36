/*
 * Parses comma-separated decimal text into this double list, one element for each part.
 */
#include "foundation/kq_lists.h"

#include "foundation/numconv.h"
#include "foundation/text_utils.h"

namespace qv {

int TKQDblList::ParseCommaText(std::string_view text, bool clearFirst) {
    if (clearFirst) Clear();
    if (Trim(text).empty()) return Count();
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        // At the last part comma is npos, so substr takes the rest; "1,,2" gives 1, 0, 2.
        std::string_view part = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        Add(StrToFloatDef(Trim(part), 0.0));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return Count();
}

} // namespace qv
