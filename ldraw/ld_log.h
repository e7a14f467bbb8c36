#pragma once
// Logging for the LDraw code: the global log may be absent (tools and tests without start-up).

#include "app/log.h"

#include <string>
#include <vector>

namespace qv {

inline void LDLog(int level, const std::string& message, int indent = liNone) {
    Logger().Add(level, message, indent);
}
inline void LDLogFmt(int level, const std::string& format, int indent,
                     const std::vector<std::string>& values) {
    Logger().AddFmt(level, format, indent, values);
}
inline void LDLogDoneOrFailed(bool ok) {
    Logger().DoneOrFailed(ok);
}

} // namespace qv
