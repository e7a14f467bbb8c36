#pragma once
// Logging for the LDraw code: the global log may be absent (tools and tests without start-up).

#include "app/log.h"

#include <string>
#include <vector>

namespace qv {

inline void LDLog(int level, const std::string& message, int indent = liNone) {
    if (Log) Log->Add(level, message, indent);
}
inline void LDLogFmt(int level, const std::string& format, int indent,
                     const std::vector<std::string>& values) {
    if (Log) Log->AddFmt(level, format, indent, values);
}
inline void LDLogDoneOrFailed(bool ok) {
    if (Log) Log->DoneOrFailed(ok);
}

} // namespace qv
