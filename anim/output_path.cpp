/*
 * Sanitises names before they go into output paths, and expands the path macros in a single
 * left-to-right scan.
 */
#include "anim/output_path.h"

#include "foundation/text_utils.h"

#include <array>
#include <utility>

namespace qv {

std::string SafePathName(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '/' || name[i] == '\\') {
            out += '_';
        } else if (name.compare(i, 2, "..") == 0) {
            out += '_';
            ++i;
        } else {
            out += name[i];
        }
    }
    return out;
}

std::string ExpandOutputPathMacros(const std::string& text, const TOutputPathNames& names) {
    if (text.find(':') == std::string::npos) return text;
    const std::array<std::pair<const char*, std::string>, 6> macros{{
        {":APPDIR:", names.appDir},
        {":PRJDIR:", names.prjDir},
        {":PKDIR:", names.pkDir},
        {":PRJNAME:", SafePathName(names.prjName)},
        {":PKNAME:", SafePathName(names.pkName)},
        {":ANINAME:", SafePathName(names.aniName)},
    }};
    // Macros are matched on the upper-cased copy at the same index, but characters are copied from
    // `text`, so text outside the macros keeps its case.
    const std::string upper = UpperCase(text);
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [macro, value] : macros) {
            const std::string_view m(macro);
            if (upper.compare(i, m.size(), m) == 0) {
                out += value;
                i += m.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

} // namespace qv
