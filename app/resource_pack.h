#pragma once
// The resource pack "resources.qrp": every picture of the program in one file in the program folder,
// read with nothing but the standard library.
//
// Layout, all integers little-endian:
//   magic    8 bytes   "QVRPACK" followed by 0x1A
//   version  uint32    1
//   count    uint32    number of entries that follow
//   entries, one after another, count times:
//     name length  uint16, 1..255
//     name         that many bytes (ASCII resource name, e.g. "RC_24_GENADD")
//     width        uint32, 1..4096
//     height       uint32, 1..4096
//     pixels       width x height x 3 bytes: red, green, blue; rows from the top, no padding
// There is no alpha: like the bitmaps it stands in for, a masked image marks its transparent pixels with
// the colour of its bottom-left pixel.
//
// Damage is contained: a file that cannot be read or lacks the magic or version does not open; an entry
// that does not fit in the file ends the scan, so it and all entries after it are simply absent.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qv {

constexpr char kResourcePackMagic[8] = {'Q', 'V', 'R', 'P', 'A', 'C', 'K', 0x1A};
constexpr uint32_t kResourcePackVersion = 1;
constexpr uint32_t kResourcePackMaxSide = 4096;
extern const char* const kResourcePackFileName; // "resources.qrp"

struct TPackBitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // width * height * 3 bytes, rows from the top
};

class TResourcePack {
public:
    // Reads the file. False when it cannot be read, is not a pack or has another version.
    bool Open(const std::string& path);
    // Parses a pack already in memory (same rules as Open).
    bool OpenBytes(std::vector<uint8_t> bytes);
    void Close();
    bool IsOpen() const { return open_; }
    // The bitmap of that name; false when the pack lacks it.
    bool Find(const std::string& name, TPackBitmap& out) const;
    // The names of the intact entries, sorted.
    std::vector<std::string> Names() const;

private:
    struct TEntry {
        size_t offset; // of the first pixel byte
        int width, height;
    };
    std::vector<uint8_t> data_;
    std::map<std::string, TEntry> index_;
    bool open_ = false;
};

// Builds a pack in memory; the generator and the tests write packs with it.
class TResourcePackWriter {
public:
    void Add(const std::string& name, int width, int height, const std::vector<uint8_t>& rgb);
    std::string Bytes() const;
    size_t Count() const { return count_; }

private:
    std::string entries_;
    uint32_t count_ = 0;
};

} // namespace qv
