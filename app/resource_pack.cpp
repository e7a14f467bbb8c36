/*
 * Reads and writes the resource pack format: magic, version, count, then named RGB entries.
 * OpenBytes scans the whole file once into an index from name to pixel offset and size, keeping
 * the bytes in memory, and Find later copies an entry's pixels out of that buffer; Close drops
 * both. TResourcePackWriter produces the same layout, appending each entry as it is added and
 * putting the header in front only when Bytes is called.
 */
#include "app/resource_pack.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace qv {

const char* const kResourcePackFileName = "resources.qrp";

namespace {

// 8 bytes of magic plus version and count, 16 bytes in all: the smallest a pack can be.
constexpr size_t kHeaderSize = sizeof(kResourcePackMagic) + 4 + 4;
// The upper end of the accepted name length 1..255; the writer checks the same bound.
constexpr size_t kMaxNameLength = 255;

// A cursor over the file that never reads past its end.
class TReader {
public:
    explicit TReader(const std::vector<uint8_t>& data) : data_(data) {}
    size_t Pos() const { return pos_; }
    size_t Left() const { return data_.size() - pos_; }
    bool U16(uint32_t& v) { return Uint(2, v); }
    bool U32(uint32_t& v) { return Uint(4, v); }
    bool Skip(size_t n) {
        if (n > Left()) return false;
        pos_ += n;
        return true;
    }

private:
    // Little-endian: the bytes 0x34 0x12 give 0x1234. On a short read the position does not move
    // and v keeps its old value.
    bool Uint(int bytes, uint32_t& v) {
        if (Left() < static_cast<size_t>(bytes)) return false;
        v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
        pos_ += bytes;
        return true;
    }
    const std::vector<uint8_t>& data_;
    size_t pos_ = 0;
};

// Writes the low bytes of v, least significant first, the inverse of TReader::Uint.
void PutUint(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

bool TResourcePack::Open(const std::string& path) {
    Close();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // The whole file is read into memory; a read error fails the open, reaching the end of the
    // file does not.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    return OpenBytes(std::move(bytes));
}

bool TResourcePack::OpenBytes(std::vector<uint8_t> bytes) {
    Close();
    data_ = std::move(bytes);
    if (data_.size() < kHeaderSize ||
        std::memcmp(data_.data(), kResourcePackMagic, sizeof(kResourcePackMagic)) != 0) {
        // Closing again means the rejected bytes are not kept.
        Close();
        return false;
    }
    TReader r(data_);
    // These three reads cannot fail: the size check above guarantees the 16 header bytes.
    r.Skip(sizeof(kResourcePackMagic));
    uint32_t version = 0, count = 0;
    r.U32(version);
    r.U32(count);
    if (version != kResourcePackVersion) {
        Close();
        return false;
    }
    // count is not relied on: every entry is bounds-checked, and the first one that does not fit
    // stops the scan while the entries before it stay usable.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameLength = 0, width = 0, height = 0;
        if (!r.U16(nameLength) || nameLength == 0 || nameLength > kMaxNameLength || r.Left() < nameLength)
            break;
        std::string name(reinterpret_cast<const char*>(data_.data() + r.Pos()), nameLength);
        r.Skip(nameLength);
        if (!r.U32(width) || !r.U32(height)) break;
        if (width == 0 || height == 0 || width > kResourcePackMaxSide || height > kResourcePackMaxSide) break;
        const size_t pixelBytes = size_t{width} * height * 3; // at most 4096 * 4096 * 3: no overflow
        const size_t offset = r.Pos();
        if (!r.Skip(pixelBytes)) break;
        // emplace leaves an existing key alone, so with a duplicate name the first entry wins.
        index_.emplace(std::move(name), TEntry{offset, static_cast<int>(width), static_cast<int>(height)});
    }
    // A pack opens even when its scan stopped early or found no entries at all.
    open_ = true;
    return true;
}

void TResourcePack::Close() {
    data_.clear();
    // shrink_to_fit gives back the buffer's memory, not just its contents.
    data_.shrink_to_fit();
    index_.clear();
    open_ = false;
}

bool TResourcePack::Find(const std::string& name, TPackBitmap& out) const {
    auto it = index_.find(name);
    if (it == index_.end()) return false;
    const TEntry& e = it->second;
    out.width = e.width;
    out.height = e.height;
    // The copy stays in range because OpenBytes only indexed entries whose pixels lay within
    // data_; after Close the index is empty and Find returns false first.
    const auto first = data_.begin() + static_cast<std::ptrdiff_t>(e.offset);
    out.rgb.assign(first, first + static_cast<std::ptrdiff_t>(size_t{3} * e.width * e.height));
    return true;
}

std::vector<std::string> TResourcePack::Names() const {
    std::vector<std::string> names;
    // The map keeps names sorted, so the list comes out sorted.
    for (const auto& [name, entry] : index_)
        names.push_back(name);
    return names;
}

void TResourcePackWriter::Add(const std::string& name, int width, int height,
                              const std::vector<uint8_t>& rgb) {
    // Malformed input throws here rather than produce an entry that OpenBytes would refuse or cut
    // off.
    if (name.empty() || name.size() > kMaxNameLength || width <= 0 || height <= 0 ||
        static_cast<uint32_t>(width) > kResourcePackMaxSide ||
        static_cast<uint32_t>(height) > kResourcePackMaxSide || rgb.size() != size_t{3} * width * height)
        throw std::invalid_argument("resource pack entry \"" + name + "\" is malformed");
    PutUint(entries_, static_cast<uint32_t>(name.size()), 2);
    entries_ += name;
    PutUint(entries_, static_cast<uint32_t>(width), 4);
    PutUint(entries_, static_cast<uint32_t>(height), 4);
    entries_.append(reinterpret_cast<const char*>(rgb.data()), rgb.size());
    ++count_;
}

std::string TResourcePackWriter::Bytes() const {
    // Header first, then the entries in the order they were added; count_ goes into the header.
    std::string out(kResourcePackMagic, sizeof(kResourcePackMagic));
    PutUint(out, kResourcePackVersion, 4);
    PutUint(out, count_, 4);
    return out + entries_;
}

} // namespace qv
