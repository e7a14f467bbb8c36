/*
 * Implements a container file of named streams. It holds a fixed header, a table of free block
 * numbers, fixed-size blocks, and an index of names with their first blocks, read from IndexOffset
 * to the end of the file. Open checks the header and free table (ReadLayout), then the index
 * (ReadIndex), and may clear the clean flag on disk at once. Flush writes the free table and the
 * index, cuts the file after the index, and writes the header last. Close and Commit restore the
 * clean flag only when the file was clean at opening and no damage was found since. Names stay
 * sorted, ignoring ASCII case, for binary search.
 */
#include "foundation/data_file.h"

#include "foundation/little_endian.h"
#include "foundation/safe_write.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace qv {

namespace {

// Byte offsets in the header. The version is a length byte followed by its characters. The other
// fields are little-endian: 16-bit block size, capacity and free count, a 32-bit block count, the
// clean byte, and a 32-bit generation.
constexpr int kVersionOffset = 0;
constexpr int kBlockSizeOffset = 10;
constexpr int kCapacityOffset = 12;
constexpr int kFreeCountOffset = 14;
constexpr int kBlockCountOffset = 16;
constexpr int kCleanOffset = 20;
constexpr int kGenerationOffset = 24;

// Only ASCII A to Z is folded; bytes of 128 and above compare as they stand.
unsigned char Fold(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

int CompareNoCase(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = Fold(a[i]), y = Fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // A prefix sorts first, so "ab" comes before "ABC", while "Abc" and "aBC" compare equal.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string TrimmedVersion(std::string_view text) {
    // Only the first three characters are kept before trimming, so "2.15" is stored as "2.1".
    return Trim(text.substr(0, 3));
}

// Every transfer seeks first, which throws a stdio buffer away anyway: each read or write is then one
// system call of exactly the bytes asked for, and nothing waits in a buffer when the process dies.
std::FILE* OpenUnbuffered(const std::string& path) {
    // "r+b" opens an existing file for reading and writing and never creates one.
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (file) std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

} // namespace

const char* DataFileResultText(TKQDataFileResult result) {
    switch (result) {
    case TKQDataFileResult::Ok:
        return "ok";
    case TKQDataFileResult::NotOpen:
        return "the data file is not open";
    case TKQDataFileResult::CannotOpen:
        return "the data file cannot be opened or created";
    case TKQDataFileResult::IoError:
        return "the data file cannot be read or written";
    case TKQDataFileResult::Corrupt:
        return "the data file is damaged";
    case TKQDataFileResult::Dirty:
        return "the data file was not closed properly";
    case TKQDataFileResult::WrongVersion:
        return "the data file is of another version";
    case TKQDataFileResult::NameAbsent:
        return "no such stream";
    case TKQDataFileResult::BadArgument:
        return "argument out of range";
    }
    return "unknown";
}

TKQDataFile::~TKQDataFile() {
    Close();
}

bool TKQDataFile::ValidStreamName(std::string_view name) {
    // A name is ended by a zero byte in the index, so it cannot contain one and must fit the
    // terminator search in ReadIndex.
    return !name.empty() && name.size() <= kMaxNameLength && name.find('\0') == std::string_view::npos;
}

bool TKQDataFile::Fail(TKQDataFileResult result) {
    last_ = result;
    // Damage found while the file is open keeps it marked, so it is replaced at the next opening.
    if (result == TKQDataFileResult::Corrupt || result == TKQDataFileResult::IoError) damaged_ = true;
    // Always false, so a caller can write return Fail(...).
    return false;
}

// Closes without flushing and resets the in-memory layout. last_, version_, cleanFlag_ and
// generation_ are left as they are, so the cause of a failure survives.
void TKQDataFile::Drop() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    path_.clear();
    index_.clear();
    freeTable_.clear();
    freeCount_ = 0;
    blockCount_ = 0;
    modified_ = false;
    damaged_ = false;
}

// ---- Transfers ----

bool TKQDataFile::ReadAt(int64_t offset, void* dst, size_t count) {
    if (count == 0) return true;
    return std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fread(dst, 1, count, file_) == count;
}

bool TKQDataFile::WriteAt(int64_t offset, const void* src, size_t count) {
    if (count == 0) return true;
    return std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fwrite(src, 1, count, file_) == count;
}

bool TKQDataFile::CutAt(int64_t size) {
    // resize_file works on the path rather than on this stream, so the stream is flushed first.
    if (std::fflush(file_) != 0) return false;
    std::error_code ec;
    std::filesystem::resize_file(path_, static_cast<std::uintmax_t>(size), ec);
    return !ec;
}

TKQDataFile::BlockHeader TKQDataFile::DecodeBlockHeader(const char* p) {
    // Two 32-bit fields then one 16-bit field, ten bytes in all.
    return BlockHeader{GetLE32(p), GetLE32(p + 4), GetLE16(p + 8)};
}

bool TKQDataFile::ReadBlockHeader(int32_t block, BlockHeader& header) {
    char raw[kBlockHeaderSize];
    if (!ReadAt(BlockOffset(block), raw, sizeof raw)) return false;
    header = DecodeBlockHeader(raw);
    return true;
}

// ---- Opening, creating, closing ----

std::string TKQDataFile::EncodeHeader() const {
    // The header starts zero-filled, so unused bytes are written as zero. An over-long version is
    // cut to kMaxVersionLength.
    std::string h(kHeaderSize, '\0');
    const size_t length = std::min<size_t>(version_.size(), kMaxVersionLength);
    h[kVersionOffset] = static_cast<char>(length);
    std::memcpy(h.data() + kVersionOffset + 1, version_.data(), length);
    PutLE16(h.data() + kBlockSizeOffset, static_cast<uint16_t>(blockSize_));
    // The capacity comes from the table size and has to fit 16 bits; CreateNew keeps it at or
    // below 0xffff.
    PutLE16(h.data() + kCapacityOffset, static_cast<uint16_t>(freeTable_.size()));
    PutLE16(h.data() + kFreeCountOffset, freeCount_);
    PutLE32(h.data() + kBlockCountOffset, blockCount_);
    h[kCleanOffset] = static_cast<char>(cleanFlag_);
    PutLE32(h.data() + kGenerationOffset, static_cast<int32_t>(generation_));
    return h;
}

TKQDataFileResult TKQDataFile::ReadLayout(int64_t fileSize) {
    if (fileSize < kHeaderSize) return TKQDataFileResult::Corrupt;
    char h[kHeaderSize];
    if (!ReadAt(0, h, sizeof h)) return TKQDataFileResult::IoError;
    const int versionLength = static_cast<unsigned char>(h[kVersionOffset]);
    if (versionLength > kMaxVersionLength) return TKQDataFileResult::Corrupt;
    version_.assign(h + kVersionOffset + 1, static_cast<size_t>(versionLength));
    blockSize_ = GetLE16(h + kBlockSizeOffset);
    const int capacity = GetLE16(h + kCapacityOffset);
    freeCount_ = GetLE16(h + kFreeCountOffset);
    blockCount_ = GetLE32(h + kBlockCountOffset);
    cleanFlag_ = static_cast<uint8_t>(h[kCleanOffset]);
    generation_ = static_cast<uint32_t>(GetLE32(h + kGenerationOffset));
    // Each block must have room beyond its own header, the table must have at least one entry, and
    // the free count cannot exceed the capacity.
    if (blockSize_ <= kBlockHeaderSize || capacity == 0 || freeCount_ > capacity || blockCount_ < 0)
        return TKQDataFileResult::Corrupt;
    // With a capacity of 256, for example, the blocks start 1024 bytes after the header.
    blocksStart_ = kHeaderSize + 4 * int64_t(capacity);
    // Dividing rather than multiplying keeps the check from overflowing. 10000 bytes after
    // blocksStart_ with 4096-byte blocks allow at most 2 blocks.
    if (blocksStart_ > fileSize || blockCount_ > (fileSize - blocksStart_) / blockSize_)
        return TKQDataFileResult::Corrupt;

    std::string table(4 * size_t(capacity), '\0');
    if (!ReadAt(kHeaderSize, table.data(), table.size())) return TKQDataFileResult::IoError;
    // Entries past the count are not looked at; the next flush writes them as zero.
    freeTable_.assign(size_t(capacity), 0);
    std::vector<bool> seen(size_t(blockCount_), false);
    for (int i = 0; i < freeCount_; ++i) {
        const int32_t block = GetLE32(table.data() + 4 * i);
        // Each free entry must name an existing block, and no block may be listed twice.
        if (block < 0 || block >= blockCount_ || seen[size_t(block)]) return TKQDataFileResult::Corrupt;
        seen[size_t(block)] = true;
        freeTable_[size_t(i)] = block;
    }
    return TKQDataFileResult::Ok;
}

TKQDataFileResult TKQDataFile::ReadIndex(int64_t fileSize) {
    const int64_t start = IndexOffset();
    std::string raw(size_t(fileSize - start), '\0');
    if (!ReadAt(start, raw.data(), raw.size())) return TKQDataFileResult::IoError;

    // A first block may start one stream only, and never a free one.
    std::vector<bool> taken(size_t(blockCount_), false);
    // Free blocks are marked first, so an index entry that starts at a free block is rejected.
    for (int i = 0; i < freeCount_; ++i)
        taken[size_t(freeTable_[size_t(i)])] = true;
    const char* p = raw.data();
    const char* end = p + raw.size();
    while (p < end) {
        if (end - p < 4) return TKQDataFileResult::Corrupt;
        const int32_t first = GetLE32(p);
        p += 4;
        // The search for the terminator is limited to kMaxNameLength + 1 bytes. Finding no zero in
        // that window, or an empty name, means the index is damaged.
        const size_t window = std::min<size_t>(size_t(end - p), kMaxNameLength + 1);
        const auto* zero = static_cast<const char*>(std::memchr(p, 0, window));
        if (!zero || zero == p) return TKQDataFileResult::Corrupt;
        if (first < 0 || first >= blockCount_ || taken[size_t(first)]) return TKQDataFileResult::Corrupt;
        taken[size_t(first)] = true;
        index_.push_back(Entry{std::string(p, zero), first});
        p = zero + 1;
    }
    auto less = [](const Entry& a, const Entry& b) { return CompareNoCase(a.name, b.name) < 0; };
    // Sorting happens only when the stored order is off. Neighbours equal ignoring case, such as
    // "Data" and "DATA", are then rejected.
    if (!std::is_sorted(index_.begin(), index_.end(), less)) std::sort(index_.begin(), index_.end(), less);
    for (size_t i = 1; i < index_.size(); ++i)
        if (CompareNoCase(index_[i - 1].name, index_[i].name) == 0) return TKQDataFileResult::Corrupt;
    return TKQDataFileResult::Ok;
}

bool TKQDataFile::Open(const std::string& path, bool markInUse) {
    // Closing first flushes and marks any file already open.
    Close();
    last_ = TKQDataFileResult::Ok;
    version_.clear();
    wasClean_ = false;
    file_ = OpenUnbuffered(path);
    if (!file_) return Fail(TKQDataFileResult::CannotOpen);
    path_ = path;
    TKQDataFileResult result = TKQDataFileResult::IoError;
    if (std::fseek(file_, 0, SEEK_END) == 0) {
        const long size = std::ftell(file_);
        if (size >= 0) result = ReadLayout(size);
        if (result == TKQDataFileResult::Ok) result = ReadIndex(size);
    }
    // This records whether the file was closed properly before this opening, apart from the mark
    // written next.
    if (result == TKQDataFileResult::Ok) wasClean_ = cleanFlag_ == 1;
    if (result == TKQDataFileResult::Ok && markInUse) {
        // Marked at once: a crash from here on leaves the mark for the next opening to find.
        cleanFlag_ = 0;
        const std::string header = EncodeHeader();
        if (!WriteAt(0, header.data(), header.size()) || std::fflush(file_) != 0)
            result = TKQDataFileResult::IoError;
    }
    // On any failure the file is closed without writing anything back. last_ is set after Drop so
    // the failure's cause is what stays.
    if (result != TKQDataFileResult::Ok) {
        Drop();
        last_ = result;
        return false;
    }
    return true;
}

TKQDataFileResult TKQDataFile::CheckedOpen(const std::string& path, std::string_view version,
                                           bool markInUse) {
    if (!Open(path, markInUse)) return last_;
    // A dirty file is reported as Dirty even when its version also differs.
    if (!wasClean_)
        last_ = TKQDataFileResult::Dirty;
    else if (version_ != version)
        last_ = TKQDataFileResult::WrongVersion;
    // Closed without a flush or a clean mark: the file is about to be replaced.
    if (last_ != TKQDataFileResult::Ok) Drop();
    return last_;
}

bool TKQDataFile::ReplaceWithEmpty(const std::string& path) {
    // The header and a zeroed free table are written with the clean flag at 0, from the current
    // block and free counts. Callers zero those counts first, so the file holds no blocks and no
    // index.
    cleanFlag_ = 0;
    std::string bytes = EncodeHeader();
    bytes.append(4 * freeTable_.size(), '\0');
    if (!SafeWriteFile(path, bytes)) return false;
    std::FILE* file = OpenUnbuffered(path);
    if (!file) return false;
    // file_ is swapped only once the new file is open. wasClean_ is set so that Close marks it
    // clean.
    if (file_) std::fclose(file_);
    file_ = file;
    path_ = path;
    index_.clear();
    wasClean_ = true;
    damaged_ = false;
    modified_ = false;
    return true;
}

bool TKQDataFile::CreateNew(const std::string& path, int blockSize, std::string_view version,
                            int freeTableKB) {
    Close();
    last_ = TKQDataFileResult::Ok;
    // Each table entry takes 4 bytes, so 4 KB gives 1024 entries. 256 KB would give 65536 entries,
    // which exceeds the 16-bit field and is rejected.
    const int64_t capacity = int64_t(freeTableKB) * 1024 / 4;
    if (blockSize <= kBlockHeaderSize || blockSize > 0xffff || capacity < 1 || capacity > 0xffff)
        return Fail(TKQDataFileResult::BadArgument);
    blockSize_ = blockSize;
    blockCount_ = 0;
    freeCount_ = 0;
    freeTable_.assign(size_t(capacity), 0);
    blocksStart_ = kHeaderSize + 4 * capacity;
    version_ = TrimmedVersion(version);
    // When the file cannot be written, the state is dropped and CannotOpen is recorded.
    if (ReplaceWithEmpty(path)) return true;
    Drop();
    return Fail(TKQDataFileResult::CannotOpen);
}

void TKQDataFile::Close() {
    if (!file_) return;
    // A file found marked, or damaged meanwhile, stays marked.
    if (wasClean_ && !damaged_) cleanFlag_ = 1;
    // Flush writes the header last, so the clean flag lands after the table and the index.
    Flush();
    Drop();
}

bool TKQDataFile::MarkInUse() {
    if (!file_) return Fail(TKQDataFileResult::NotOpen);
    cleanFlag_ = 0;
    // Raising the generation makes ChangedOnDisk report a change to anything holding the earlier
    // header values.
    ++generation_;
    const std::string header = EncodeHeader();
    if (!WriteAt(0, header.data(), header.size()) || std::fflush(file_) != 0)
        return Fail(TKQDataFileResult::IoError);
    return true;
}

bool TKQDataFile::Commit() {
    if (!file_) return Fail(TKQDataFileResult::NotOpen);
    // Uses the same rule as Close but leaves the file open.
    if (wasClean_ && !damaged_) cleanFlag_ = 1;
    ++generation_;
    return Flush();
}

bool TKQDataFile::ChangedOnDisk() {
    // This answers true whenever it cannot tell: the file is not open, stat fails, or the header
    // cannot be read.
    if (!file_) return true;
    struct stat onDisk {
    }, open{};
    if (::stat(path_.c_str(), &onDisk) != 0 || ::fstat(::fileno(file_), &open) != 0) return true;
    // A different device or inode means the path now names another file than the one held open.
    if (onDisk.st_dev != open.st_dev || onDisk.st_ino != open.st_ino) return true;
    char h[kGenerationOffset + 4];
    if (!ReadAt(0, h, sizeof h)) return true;
    // Only the generation and the clean byte are compared with this object's own values.
    return static_cast<uint32_t>(GetLE32(h + kGenerationOffset)) != generation_ ||
           static_cast<uint8_t>(h[kCleanOffset]) != cleanFlag_;
}

bool TKQDataFile::Flush() {
    if (!file_) return Fail(TKQDataFileResult::NotOpen);
    // The table is written at full capacity, with entries past the free count as zero.
    std::string table(4 * freeTable_.size(), '\0');
    for (size_t i = 0; i < freeCount_; ++i)
        PutLE32(table.data() + 4 * i, freeTable_[i]);
    std::string index;
    for (const Entry& e : index_) {
        char first[4];
        PutLE32(first, e.first);
        // This is the same layout ReadIndex parses: a 4-byte first block, then the name and a zero
        // byte.
        index.append(first, 4).append(e.name).push_back('\0');
    }
    const int64_t indexAt = IndexOffset();
    // Cutting the file after the index keeps a shorter index from leaving old bytes that ReadIndex
    // would parse as entries.
    if (!WriteAt(kHeaderSize, table.data(), table.size()) || !WriteAt(indexAt, index.data(), index.size()) ||
        !CutAt(indexAt + int64_t(index.size())))
        return Fail(TKQDataFileResult::IoError);
    // The header goes last, so a clean mark never lands before the rest.
    const std::string header = EncodeHeader();
    if (!WriteAt(0, header.data(), header.size()) || std::fflush(file_) != 0)
        return Fail(TKQDataFileResult::IoError);
    modified_ = false;
    last_ = TKQDataFileResult::Ok;
    return true;
}

bool TKQDataFile::Clear() {
    if (!file_) return Fail(TKQDataFileResult::NotOpen);
    last_ = TKQDataFileResult::Ok;
    index_.clear();
    freeCount_ = 0;
    blockCount_ = 0;
    std::fill(freeTable_.begin(), freeTable_.end(), 0);
    modified_ = true;
    // Setting wasClean_ here lets a later Close or Commit mark the emptied file clean.
    wasClean_ = true;
    damaged_ = false;
    // A copy is passed because ReplaceWithEmpty assigns path_ from its argument.
    const std::string path = path_;
    if (ReplaceWithEmpty(path)) return true;
    // Not replaceable (a read-only folder, say): empty the open file in place; its mark stays 0 meanwhile.
    return Flush();
}

// ---- Names ----

size_t TKQDataFile::Find(std::string_view name, bool& found) const {
    // The search uses the same case-insensitive order that ReadIndex established. When the name is
    // absent, the result is the position where it would be inserted.
    auto it = std::lower_bound(index_.begin(), index_.end(), name, [](const Entry& e, std::string_view n) {
        return CompareNoCase(e.name, n) < 0;
    });
    found = it != index_.end() && CompareNoCase(it->name, name) == 0;
    return size_t(it - index_.begin());
}

const std::string& TKQDataFile::NameAt(int index) const {
    // An out-of-range index returns a static empty string, whose reference stays valid for the
    // whole run.
    static const std::string empty;
    if (index < 0 || index >= NameCount()) return empty;
    return index_[size_t(index)].name;
}

int TKQDataFile::IndexOfName(std::string_view name) const {
    bool found = false;
    const size_t at = Find(name, found);
    return found ? int(at) : -1;
}

int TKQDataFile::FirstBlockAt(int index) const {
    if (index < 0 || index >= NameCount()) return -1;
    return index_[size_t(index)].first;
}

int TKQDataFile::FreeBlockAt(int index) const {
    // Only the first freeCount_ table entries hold block numbers.
    if (index < 0 || index >= freeCount_) return -1;
    return freeTable_[size_t(index)];
}

} // namespace qv
