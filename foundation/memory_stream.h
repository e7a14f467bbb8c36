#pragma once
// A growable in-memory byte stream: a size, a position and direct access to the bytes. The data file
// reads and writes its named streams through it; the text stream adds text and line questions on top.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qv {

class TKQMemoryStream {
public:
    size_t Size() const { return bytes_.size(); }
    size_t Position() const { return pos_; }
    // A position past the end is allowed; the next write fills the gap with zero bytes.
    void Seek(size_t pos) { pos_ = pos; }

    // Growing fills with zero bytes; the position is kept, but never left past a shrunk end.
    void SetSize(size_t size) {
        bytes_.resize(size);
        pos_ = std::min(pos_, size);
        ++generation_;
    }
    void Clear() {
        bytes_.clear();
        pos_ = 0;
        ++generation_;
    }
    // Replaces the whole content and rewinds.
    void Assign(std::string_view bytes) {
        bytes_.assign(bytes.data(), bytes.size());
        pos_ = 0;
        ++generation_;
    }

    const char* Data() const { return bytes_.data(); }
    // Writable access counts as a change.
    char* Data() {
        ++generation_;
        return bytes_.data();
    }
    std::string_view View() const { return bytes_; }

    // Reads up to `count` bytes at the position; returns how many were read.
    size_t Read(void* dst, size_t count) {
        if (pos_ >= bytes_.size()) return 0;
        count = std::min(count, bytes_.size() - pos_);
        std::memcpy(dst, bytes_.data() + pos_, count);
        pos_ += count;
        return count;
    }
    // Writes at the position, growing the stream as needed, and moves the position past the bytes.
    void Write(const void* src, size_t count) {
        if (count == 0) return;
        if (pos_ + count > bytes_.size()) bytes_.resize(pos_ + count);
        std::memcpy(bytes_.data() + pos_, src, count);
        pos_ += count;
        ++generation_;
    }

protected:
    std::string bytes_;
    size_t pos_ = 0;
    // Bumped by every change, so derived classes can tell when what they derived from the bytes is stale.
    uint64_t generation_ = 0;
};

} // namespace qv
