#pragma once
// An in-memory text: a whole script, rule text or LDraw file held as bytes. Scanners ask it for bytes,
// slices and line/column positions; loaders read it line by line. Bytes are not decoded (names in it are
// UTF-8 by convention). CR LF, LF and CR each end one line, so files from any platform, or with mixed line
// ends, count the same lines.

#include "foundation/memory_stream.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

struct TKQLineColumn {
    int line = 1;
    int column = 1;
    bool operator==(const TKQLineColumn&) const = default;
};

class TKQTextStream : public TKQMemoryStream {
public:
    // Writes the text's bytes at the position, without a terminator.
    void WriteText(std::string_view text) { Write(text.data(), text.size()); }
    // The caller keeps the offset below Size().
    unsigned char ByteAt(size_t offset) const { return static_cast<unsigned char>(bytes_[offset]); }
    // Up to `count` bytes from `offset`, cut at the end of the stream.
    std::string CopyText(size_t offset, size_t count) const;
    // 1-based line and column of the byte at `offset` (offsets past the end count up to the end).
    TKQLineColumn LineAndColumn(size_t offset) const;

    // Replaces the content with the file's bytes and rewinds. The buffer's storage is kept between
    // loads, so reading many files in a row reuses it. False when the file cannot be read.
    bool LoadFromFile(const std::string& path);
    // The next line from the position, without its line end; false at the end. The view points into the
    // stream and stays valid until the stream changes. A final line without a line end is still a line;
    // an empty stream has none.
    bool ReadLine(std::string_view& line);
    // Number of the line ReadLine returned last (0 before the first), counted from the last rewind.
    int LineNumber() const { return lineNumber_; }
    void Rewind() {
        pos_ = 0;
        lineNumber_ = 0;
    }

    // The number of lines ReadLine yields for `text`.
    static int CountLines(std::string_view text);

private:
    size_t NextLineEnd();

    int lineNumber_ = 0;
    // Where the next CR and LF are, searched from *From; valid for generation scanGeneration_.
    size_t nextCr_ = 0, crFrom_ = 0, nextLf_ = 0, lfFrom_ = 0;
    uint64_t scanGeneration_ = ~uint64_t(0);
};

} // namespace qv
