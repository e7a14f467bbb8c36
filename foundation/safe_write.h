#pragma once
// The one way the program writes a file over an existing one: a temporary file in the same folder,
// flushed to disk, then renamed over the target. A failed write never leaves a truncated file.
//
// Only regular files are replaced that way. A symbolic link stays: the file it points to is the one
// replaced (or created). A FIFO or a device (`/dev/stdout`, `/dev/null`) is written to directly, and
// nothing that is not a regular file (a folder, a socket) is ever replaced.

#include <functional>
#include <string>
#include <string_view>

namespace qv {

// Writes `bytes` to `path` safely. Returns false (and a reason in `error` when given) on failure;
// the previous file, if any, is then untouched. Temporaries of the same target left behind by a writer
// that was killed are removed on the way.
bool SafeWriteFile(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Takes the next piece of a file being written; false once the write has failed (the producer may stop).
using TWriteSink = std::function<bool(std::string_view piece)>;
// As SafeWriteFile, with the bytes handed to `sink` by `produce` while the file is written, so a large
// file is never held in memory whole. A false from `produce` abandons the write as a failed write does.
bool SafeWriteFileFrom(const std::string& path, const std::function<bool(const TWriteSink& sink)>& produce,
                       std::string* error = nullptr);

// The name pattern of the temporaries SafeWriteFile makes beside `target`: `target` + ".tmp-XXXXXX".
inline constexpr std::string_view kSafeWriteTempInfix = ".tmp-";

} // namespace qv
