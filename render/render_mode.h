#pragma once
// How an object is shown in a view.

#include <optional>
#include <string>

namespace qv {

enum class TRenderMode { Full = 0, Boxed = 1, RecBoxed = 2, Skeleton = 3 };

// "full", "boxed", "recBoxed", "skeleton" (the stored words).
const char* RenderModeWord(TRenderMode mode);
std::optional<TRenderMode> RenderModeFromWord(const std::string& word);

} // namespace qv
