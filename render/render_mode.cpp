/*
 * Maps each TRenderMode to its stored word by using the enum's value as an index into kWords, and
 * maps a word back to its mode by linear search.
 */
#include "render/render_mode.h"

namespace qv {

namespace {
constexpr const char* kWords[] = {"full", "boxed", "recBoxed", "skeleton"};
}

const char* RenderModeWord(TRenderMode mode) {
    return kWords[static_cast<int>(mode)];
}

std::optional<TRenderMode> RenderModeFromWord(const std::string& word) {
    for (int i = 0; i < 4; ++i)
        if (word == kWords[i]) return static_cast<TRenderMode>(i);
    return std::nullopt;
}

} // namespace qv
