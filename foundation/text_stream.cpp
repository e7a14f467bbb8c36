#include "foundation/text_stream.h"

#include "foundation/file_read.h"

#include <cstring>

namespace qv {

namespace {

// Offset of the first `c` at or after `from`, or `size` when there is none.
size_t FindByte(const char* data, size_t from, size_t size, char c) {
    if (from >= size) return size;
    const void* hit = std::memchr(data + from, c, size - from);
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - data) : size;
}

} // namespace

std::string TKQTextStream::CopyText(size_t offset, size_t count) const {
    if (offset >= bytes_.size()) return {};
    return bytes_.substr(offset, count);
}

TKQLineColumn TKQTextStream::LineAndColumn(size_t offset) const {
    TKQLineColumn at;
    const size_t end = std::min(offset, bytes_.size());
    const char* data = bytes_.data();
    size_t lineStart = 0;
    for (size_t i = 0; i < end; ++i) {
        const char c = data[i];
        if (c == '\r' || (c == '\n' && (i == 0 || data[i - 1] != '\r'))) {
            ++at.line;
            lineStart = i + 1;
        } else if (c == '\n') {
            lineStart = i + 1; // the LF of a CR LF pair: the line was counted at the CR
        }
    }
    at.column = static_cast<int>(end - lineStart) + 1;
    return at;
}

bool TKQTextStream::LoadFromFile(const std::string& path) {
    pos_ = 0;
    lineNumber_ = 0;
    ++generation_;
    return ReadRegularFile(path, bytes_);
}

size_t TKQTextStream::NextLineEnd() {
    const size_t size = bytes_.size();
    const char* data = bytes_.data();
    if (scanGeneration_ != generation_) {
        scanGeneration_ = generation_;
        crFrom_ = lfFrom_ = size + 1; // forces both searches below
    }
    // A remembered hit stays right while nothing was searched past the position: nothing lies between the
    // search start and the hit.
    if (crFrom_ > pos_ || nextCr_ < pos_) {
        crFrom_ = pos_;
        nextCr_ = FindByte(data, pos_, size, '\r');
    }
    if (lfFrom_ > pos_ || nextLf_ < pos_) {
        lfFrom_ = pos_;
        nextLf_ = FindByte(data, pos_, size, '\n');
    }
    return std::min(nextCr_, nextLf_);
}

bool TKQTextStream::ReadLine(std::string_view& line) {
    const size_t size = bytes_.size();
    if (pos_ >= size) return false;
    const size_t end = NextLineEnd();
    const char* data = bytes_.data();
    line = std::string_view(data + pos_, end - pos_);
    size_t next = end;
    if (end < size) {
        next = end + 1;
        if (data[end] == '\r' && next < size && data[next] == '\n') ++next;
    }
    pos_ = next;
    ++lineNumber_;
    return true;
}

int TKQTextStream::CountLines(std::string_view text) {
    int lines = 0;
    const size_t size = text.size();
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '\r') {
            ++lines;
            if (i + 1 < size && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            ++lines;
        }
    }
    // A last line without a line end.
    if (size > 0 && text[size - 1] != '\r' && text[size - 1] != '\n') ++lines;
    return lines;
}

} // namespace qv
