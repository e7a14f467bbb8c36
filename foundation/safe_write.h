#pragma once
// The one way the program writes a file over an existing one: a temporary file in the same folder,
// flushed to disk, then renamed over the target. A failed write never leaves a truncated file.

#include <string>
#include <string_view>

namespace qv {

// Writes `bytes` to `path` safely. Returns false (and a reason in `error` when given) on failure;
// the previous file, if any, is then untouched.
bool SafeWriteFile(const std::string& path, std::string_view bytes, std::string* error = nullptr);

} // namespace qv
