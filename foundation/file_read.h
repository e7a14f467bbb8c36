#pragma once
// Reading a whole file safely: only regular files are read. A FIFO, a device or a folder is refused
// before anything could block on it, so a hostile path never hangs the program.

#include <cstdint>
#include <string>

namespace qv {

// Reads the whole regular file at `path` into `out`. On failure returns false with the reason (the
// system's text, or "not a regular file") in `error` when given. `mtimeNs` receives the modification
// time in nanoseconds when given.
bool ReadRegularFile(const std::string& path, std::string& out, std::string* error = nullptr,
                     int64_t* mtimeNs = nullptr);

} // namespace qv
