#pragma once
// A single-file store of named byte streams; the LDraw cache lives in one.
//
// Layout (integers little-endian):
//   0     header, 1024 bytes: version (length byte 0..9 + 9 characters), block size u16, free-table
//         capacity u16, free count u16, block count i32, clean flag u8, zero bytes up to 24,
//         generation u32 (counts the changes of processes sharing the file, so each sees the others'),
//         zero bytes up to 1024
//   1024  free table: capacity x i32 block numbers, the first free-count entries in use
//   then  block count blocks of block size bytes: chain length i32 (first block of a stream only, else 0),
//         next i32 (-1 in the last block), used u16, data area
//   then  name index up to the end of the file: per stream its first block i32, the name, a zero byte
//
// The clean flag is 0 on disk for as long as the file is open and becomes 1 only when a file that was
// clean at opening is closed properly, so a crash in the middle of in-place block updates is noticed at
// the next opening (WasClean() false) and the owner replaces the file.
//
// Everything read from the file is checked against the file itself: counts and offsets against its size,
// block numbers against the block count, chains for loops and stray links, names for their terminator.
// A file that fails is reported as TKQDataFileResult::Corrupt, never followed.
//
// Shared between processes, the owner locks around each use and opens without the mark (markInUse
// false): MarkInUse before the first change and Commit after the last keep the file marked only while
// it is being changed, and ChangedOnDisk tells when another process changed or replaced it meanwhile.

#include "foundation/memory_stream.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

enum class TKQDataFileResult {
    Ok,
    NotOpen,      // the operation needs an open file
    CannotOpen,   // the file could not be opened, created or replaced
    IoError,      // a transfer moved fewer bytes than asked, or the file could not be cut
    Corrupt,      // the file contradicts itself or its size: replace it
    Dirty,        // CheckedOpen: the file was not closed properly: replace it
    WrongVersion, // CheckedOpen: the file is of another version: replace it
    NameAbsent,   // no stream of that name (or index)
    BadArgument,  // block size, table size or stream name out of range
};

const char* DataFileResultText(TKQDataFileResult result);

class TKQDataFile {
public:
    static constexpr int kHeaderSize = 1024;
    static constexpr int kBlockHeaderSize = 10;
    static constexpr int kMaxVersionLength = 9;
    // Longer names are refused when writing and taken as damage when reading.
    static constexpr size_t kMaxNameLength = 4096;

    TKQDataFile() = default;
    ~TKQDataFile();
    TKQDataFile(const TKQDataFile&) = delete;
    TKQDataFile& operator=(const TKQDataFile&) = delete;

    // Opens an existing file for reading and writing, closing any open one first; marks it in use unless
    // told not to.
    bool Open(const std::string& path, bool markInUse = true);
    // Opens and checks in one go what the owner checks before using the file: a file that cannot be used
    // as it is (Corrupt, Dirty, WrongVersion) is left closed and untouched on disk, ready to be replaced.
    TKQDataFileResult CheckedOpen(const std::string& path, std::string_view version, bool markInUse = true);
    // Creates or replaces the file (through a temporary file), closing any open one first. The free table
    // holds freeTableKB * 1024 / 4 entries (1..65535); the version keeps its first three characters, trimmed.
    bool CreateNew(const std::string& path, int blockSize, std::string_view version, int freeTableKB);
    void Close();
    // Closes without writing anything.
    void Detach() { Drop(); }
    // Marks the file in use on disk (before changing a file opened without the mark).
    bool MarkInUse();
    // Writes everything and marks the file clean unless damage was met (after the changes).
    bool Commit();
    // True when the file at the path is another one than the open file, or when its header says that
    // it was changed since this object last wrote or read it.
    bool ChangedOnDisk();
    uint32_t Generation() const { return generation_; }
    // Writes the header, free table and name index and cuts the file after the index.
    bool Flush();
    // Removes every stream.
    bool Clear();

    const std::string& Version() const { return version_; }
    bool IsOpen() const { return file_ != nullptr; }
    bool WasClean() const { return wasClean_; }
    bool Modified() const { return modified_; }
    // What the last operation found; the reason behind a false result.
    TKQDataFileResult LastResult() const { return last_; }

    int NameCount() const { return static_cast<int>(index_.size()); }
    // Empty when out of range.
    const std::string& NameAt(int index) const;
    // -1 when absent; names are compared without regard to (ASCII) case.
    int IndexOfName(std::string_view name) const;

    // The stream's blocks in full: chain length x data area bytes, the last one zero-filled past the
    // stored bytes (the records know their own lengths). The position is left at the end. False, and the
    // stream untouched, when the name is absent.
    bool ReadStream(std::string_view name, TKQMemoryStream& stream);
    bool WriteStream(std::string_view name, TKQMemoryStream& stream);
    bool WriteStream(std::string_view name, std::string_view bytes);
    bool DeleteStream(int index);

    // Non-empty, at most kMaxNameLength bytes, no zero byte.
    static bool ValidStreamName(std::string_view name);

    // Walks every chain and checks that no block belongs to two streams or to a stream and the free
    // table. Open checks only what it reads anyway; this reads every block header in use.
    bool Verify();

    // The layout, for diagnostics and tests.
    int BlockSize() const { return blockSize_; }
    int DataAreaSize() const { return blockSize_ - kBlockHeaderSize; }
    int BlockCount() const { return blockCount_; }
    int FreeCount() const { return static_cast<int>(freeCount_); }
    int FreeCapacity() const { return static_cast<int>(freeTable_.size()); }
    int FreeBlockAt(int index) const;
    // -1 when out of range.
    int FirstBlockAt(int index) const;

private:
    struct Entry {
        std::string name;
        int32_t first;
    };
    struct BlockHeader {
        int32_t chainLength = 0;
        int32_t next = -1;
        uint16_t used = 0;
    };

    bool Fail(TKQDataFileResult result);
    void Drop();
    TKQDataFileResult ReadLayout(int64_t fileSize);
    TKQDataFileResult ReadIndex(int64_t fileSize);
    bool ReplaceWithEmpty(const std::string& path);
    std::string EncodeHeader() const;

    bool ReadAt(int64_t offset, void* dst, size_t count);
    bool WriteAt(int64_t offset, const void* src, size_t count);
    static BlockHeader DecodeBlockHeader(const char* p);
    bool ReadBlockHeader(int32_t block, BlockHeader& header);
    bool ChainStepOk(int32_t step, int32_t length, const BlockHeader& header) const;
    int64_t BlockOffset(int32_t block) const { return blocksStart_ + int64_t(block) * blockSize_; }
    int64_t IndexOffset() const { return BlockOffset(blockCount_); }

    // Reads the block headers from `headers` when given (compaction loads them all at once), else from disk.
    TKQDataFileResult CollectChain(int32_t first, std::vector<int32_t>& chain,
                                   const std::vector<BlockHeader>* headers = nullptr);
    bool LoadBlockHeaders(std::vector<BlockHeader>& headers);
    bool MoveKeptBlocks(const std::vector<BlockHeader>& headers, const std::vector<int32_t>& moveTo);
    bool WriteChain(const std::vector<int32_t>& chain, std::string_view bytes);
    size_t Find(std::string_view name, bool& found) const;
    bool InFreeTable(int32_t block) const;
    void FreeBlocks(const std::vector<int32_t>& blocks, size_t from);
    void Compact();
    bool CutAt(int64_t size);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string version_;
    int blockSize_ = 0;
    int32_t blockCount_ = 0;
    uint16_t freeCount_ = 0;
    uint8_t cleanFlag_ = 0;
    uint32_t generation_ = 0;
    int64_t blocksStart_ = 0;
    std::vector<int32_t> freeTable_;
    std::vector<Entry> index_;
    bool wasClean_ = false;
    bool modified_ = false;
    // Set when damage or a failed transfer was met while open: Close then leaves the file marked.
    bool damaged_ = false;
    std::string blockBuffer_;
    TKQDataFileResult last_ = TKQDataFileResult::Ok;
};

} // namespace qv
