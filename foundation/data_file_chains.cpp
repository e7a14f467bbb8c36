// The streams of a data file: reading, writing and deleting chains of blocks, the free table and
// compaction. Every chain walk is bounded by the chain length of its first block, which is bounded by the
// block count, which Open bounded by the file size.

#include "foundation/data_file.h"

#include "foundation/little_endian.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace qv {

// One step of a walk: block number `step` (from 0) of a chain of `length` blocks. Besides keeping the
// walk inside the file, this rules out loops: a chain must end on its length-th block and only there, so
// no block can repeat within it.
bool TKQDataFile::ChainStepOk(int32_t step, int32_t length, const BlockHeader& header) const {
    const int area = DataAreaSize();
    if (step == 0 ? (header.chainLength < 1 || header.chainLength > blockCount_) : header.chainLength != 0)
        return false;
    if (header.used > area) return false;
    if (step == length - 1) return header.next == -1;
    return header.next >= 0 && header.next < blockCount_ && header.used == area;
}

TKQDataFileResult TKQDataFile::CollectChain(int32_t first, std::vector<int32_t>& chain,
                                            const std::vector<BlockHeader>* headers) {
    chain.clear();
    int32_t block = first;
    int32_t length = 1;
    for (int32_t step = 0; step < length; ++step) {
        if (block < 0 || block >= blockCount_) return TKQDataFileResult::Corrupt;
        BlockHeader header;
        if (headers)
            header = (*headers)[size_t(block)];
        else if (!ReadBlockHeader(block, header))
            return TKQDataFileResult::IoError;
        if (step == 0) length = std::clamp(header.chainLength, 1, std::max(blockCount_, 1));
        if (!ChainStepOk(step, length, header)) return TKQDataFileResult::Corrupt;
        if (step == 0) chain.reserve(size_t(length));
        chain.push_back(block);
        block = header.next;
    }
    return TKQDataFileResult::Ok;
}

bool TKQDataFile::ReadStream(std::string_view name, TKQMemoryStream& stream) {
    if (!file_) return Fail(TKQDataFileResult::NotOpen);
    last_ = TKQDataFileResult::Ok;
    bool found = false;
    const size_t at = Find(name, found);
    if (!found) return Fail(TKQDataFileResult::NameAbsent);
    const size_t area = size_t(DataAreaSize());
    blockBuffer_.resize(size_t(blockSize_));
    int32_t block = index_[at].first;
    int32_t length = 1;
    for (int32_t step = 0; step < length; ++step) {
        if (block < 0 || block >= blockCount_) return Fail(TKQDataFileResult::Corrupt);
        if (!ReadAt(BlockOffset(block), blockBuffer_.data(), blockBuffer_.size()))
            return Fail(TKQDataFileResult::IoError);
        const BlockHeader header = DecodeBlockHeader(blockBuffer_.data());
        if (step == 0) length = std::clamp(header.chainLength, 1, std::max(blockCount_, 1));
        if (!ChainStepOk(step, length, header)) return Fail(TKQDataFileResult::Corrupt);
        if (step == 0) {
            stream.SetSize(size_t(length) * area);
            stream.Seek(0);
        }
        stream.Write(blockBuffer_.data() + kBlockHeaderSize, area);
        block = header.next;
    }
    return true;
}

bool TKQDataFile::WriteStream(std::string_view name, TKQMemoryStream& stream) {
    stream.Seek(0);
    const bool ok = WriteStream(name, stream.View());
    stream.Seek(stream.Size());
    return ok;
}

// Writes the bytes into the blocks of `chain`, in chain order, and raises the block count over blocks
// written past it.
bool TKQDataFile::WriteChain(const std::vector<int32_t>& chain, std::string_view bytes) {
    const size_t area = size_t(DataAreaSize());
    blockBuffer_.resize(size_t(blockSize_));
    char* buffer = blockBuffer_.data();
    for (size_t k = 0; k < chain.size(); ++k) {
        const size_t from = std::min(k * area, bytes.size());
        const size_t used = std::min(area, bytes.size() - from);
        PutLE32(buffer, k == 0 ? int32_t(chain.size()) : 0);
        PutLE32(buffer + 4, k + 1 < chain.size() ? chain[k + 1] : -1);
        PutLE16(buffer + 8, static_cast<uint16_t>(used));
        std::memcpy(buffer + kBlockHeaderSize, bytes.data() + from, used);
        std::memset(buffer + kBlockHeaderSize + used, 0, area - used);
        if (!WriteAt(BlockOffset(chain[k]), buffer, blockBuffer_.size())) return false;
        blockCount_ = std::max(blockCount_, chain[k] + 1);
    }
    return true;
}

bool TKQDataFile::WriteStream(std::string_view name, std::string_view bytes) {
    if (!file_) return Fail(TKQDataFileResult::NotOpen);
    last_ = TKQDataFileResult::Ok;
    if (!ValidStreamName(name)) return Fail(TKQDataFileResult::BadArgument);
    const int64_t area = DataAreaSize();
    const int64_t needed = std::max<int64_t>(1, (int64_t(bytes.size()) + area - 1) / area);
    if (needed > INT32_MAX - int64_t(blockCount_)) return Fail(TKQDataFileResult::BadArgument);
    modified_ = true;

    bool found = false;
    const size_t at = Find(name, found);
    std::vector<int32_t> old;
    if (found) {
        const TKQDataFileResult result = CollectChain(index_[at].first, old);
        if (result != TKQDataFileResult::Ok) return Fail(result);
    }
    // The old chain first, then free blocks in table order, then new blocks at the end.
    std::vector<int32_t> chain(old.begin(), old.begin() + std::min<int64_t>(int64_t(old.size()), needed));
    chain.reserve(size_t(needed));
    const int32_t oldCount = blockCount_;
    size_t taken = 0;
    for (int64_t i = 0; int64_t(chain.size()) < needed; ++i) {
        if (i < freeCount_) {
            chain.push_back(freeTable_[size_t(i)]);
            ++taken;
        } else {
            chain.push_back(int32_t(oldCount + (i - freeCount_)));
        }
    }

    if (!WriteChain(chain, bytes)) {
        // Some of the old blocks may hold new bytes now: drop the stream rather than keep a mixture.
        // Free blocks that were written stay free; blocks written past the old end are cut off again.
        blockCount_ = oldCount;
        if (found) {
            index_.erase(index_.begin() + std::ptrdiff_t(at));
            FreeBlocks(old, 0);
        }
        return Fail(TKQDataFileResult::IoError);
    }
    std::copy(freeTable_.begin() + std::ptrdiff_t(taken), freeTable_.begin() + freeCount_,
              freeTable_.begin());
    std::fill(freeTable_.begin() + (freeCount_ - std::ptrdiff_t(taken)), freeTable_.begin() + freeCount_, 0);
    freeCount_ = static_cast<uint16_t>(freeCount_ - taken);

    // The name is in place before any surplus is freed: freeing can compact, which moves first blocks.
    if (found)
        index_[at].first = chain.front();
    else
        index_.insert(index_.begin() + std::ptrdiff_t(at), Entry{std::string(name), chain.front()});
    if (old.size() > chain.size()) FreeBlocks(old, chain.size());
    return last_ == TKQDataFileResult::Ok;
}

bool TKQDataFile::DeleteStream(int index) {
    if (!file_) return Fail(TKQDataFileResult::NotOpen);
    last_ = TKQDataFileResult::Ok;
    if (index < 0 || index >= NameCount()) return Fail(TKQDataFileResult::NameAbsent);
    modified_ = true;
    std::vector<int32_t> chain;
    const TKQDataFileResult result = CollectChain(index_[size_t(index)].first, chain);
    // The name goes first, so that a compaction while freeing does not look for its blocks.
    index_.erase(index_.begin() + index);
    // A damaged chain frees nothing: its blocks may belong to other streams.
    if (result != TKQDataFileResult::Ok) return Fail(result);
    FreeBlocks(chain, 0);
    return last_ == TKQDataFileResult::Ok;
}

bool TKQDataFile::InFreeTable(int32_t block) const {
    return std::find(freeTable_.begin(), freeTable_.begin() + freeCount_, block) !=
           freeTable_.begin() + freeCount_;
}

// Adds blocks[from..] to the free table. When it fills up, the file is compacted instead: compaction
// keeps only the blocks of the streams in the index, so the blocks still to be freed go with it, and no
// block numbers have to be carried across the move.
void TKQDataFile::FreeBlocks(const std::vector<int32_t>& blocks, size_t from) {
    for (size_t i = from; i < blocks.size(); ++i) {
        const int32_t block = blocks[i];
        if (InFreeTable(block)) continue;
        if (freeCount_ == freeTable_.size()) {
            Compact();
            return;
        }
        freeTable_[freeCount_++] = block;
    }
}

// Blocks per transfer while compacting: large sequential reads and writes instead of one per block.
constexpr int kCompactionChunkBytes = 1 << 20;

bool TKQDataFile::LoadBlockHeaders(std::vector<BlockHeader>& headers) {
    const int32_t count = blockCount_;
    const int32_t run = std::clamp(kCompactionChunkBytes / blockSize_, 1, std::max(count, 1));
    headers.assign(size_t(count), BlockHeader{});
    blockBuffer_.resize(size_t(run) * size_t(blockSize_));
    for (int32_t block = 0; block < count; block += run) {
        const int32_t n = std::min(run, count - block);
        if (!ReadAt(BlockOffset(block), blockBuffer_.data(), size_t(n) * size_t(blockSize_))) return false;
        for (int32_t i = 0; i < n; ++i)
            headers[size_t(block + i)] =
                DecodeBlockHeader(blockBuffer_.data() + size_t(i) * size_t(blockSize_));
    }
    return true;
}

// Copies each run of kept blocks down to its new place in one transfer, with the next links rewritten.
// Blocks only move down and a run is read whole before it is written, so nothing is overwritten unread.
bool TKQDataFile::MoveKeptBlocks(const std::vector<BlockHeader>& headers,
                                 const std::vector<int32_t>& moveTo) {
    const int32_t count = blockCount_;
    const int32_t run = std::clamp(kCompactionChunkBytes / blockSize_, 1, std::max(count, 1));
    const size_t size = size_t(blockSize_);
    blockBuffer_.resize(size_t(run) * size);
    for (int32_t block = 0; block < count;) {
        if (moveTo[size_t(block)] < 0) {
            ++block;
            continue;
        }
        int32_t n = 1;
        while (n < run && block + n < count && moveTo[size_t(block + n)] >= 0)
            ++n;
        // Walked chains link only kept blocks: a next link is -1 or has a new place.
        auto newNext = [&](int32_t i) {
            const int32_t next = headers[size_t(block + i)].next;
            return next < 0 ? -1 : moveTo[size_t(next)];
        };
        bool changed = moveTo[size_t(block)] != block;
        for (int32_t i = 0; i < n && !changed; ++i)
            changed = newNext(i) != headers[size_t(block + i)].next;
        if (changed) {
            char* buffer = blockBuffer_.data();
            if (!ReadAt(BlockOffset(block), buffer, size_t(n) * size)) return false;
            for (int32_t i = 0; i < n; ++i)
                PutLE32(buffer + size_t(i) * size + 4, newNext(i));
            if (!WriteAt(BlockOffset(moveTo[size_t(block)]), buffer, size_t(n) * size)) return false;
        }
        block += n;
    }
    return true;
}

// Moves the blocks of every stream down over all the others (free, about to be freed, or lost to an
// earlier failed write), rewrites next links and first blocks, and cuts the file after the last block.
// A stream whose chain is damaged leaves the index; the others keep their bytes.
void TKQDataFile::Compact() {
    modified_ = true;
    std::vector<BlockHeader> headers;
    std::vector<int32_t> moveTo(size_t(blockCount_), -1);
    bool ioFailed = !LoadBlockHeaders(headers);
    bool damaged = false;
    std::vector<int32_t> chain;
    for (size_t i = 0; i < index_.size() && !ioFailed;) {
        if (CollectChain(index_[i].first, chain, &headers) != TKQDataFileResult::Ok) {
            index_.erase(index_.begin() + std::ptrdiff_t(i));
            damaged = true;
            continue;
        }
        for (int32_t block : chain)
            moveTo[size_t(block)] = 0;
        ++i;
    }
    int32_t kept = 0;
    for (int32_t& to : moveTo)
        if (to == 0) to = kept++;
    if (!ioFailed) ioFailed = !MoveKeptBlocks(headers, moveTo);
    if (ioFailed) {
        // Half moved: nothing can be trusted any more.
        index_.clear();
        kept = 0;
    }
    for (Entry& e : index_)
        e.first = moveTo[size_t(e.first)];
    blockCount_ = kept;
    freeCount_ = 0;
    std::fill(freeTable_.begin(), freeTable_.end(), 0);
    if (!CutAt(IndexOffset())) ioFailed = true;
    if (ioFailed)
        Fail(TKQDataFileResult::IoError);
    else if (damaged)
        Fail(TKQDataFileResult::Corrupt);
}

bool TKQDataFile::Verify() {
    if (!file_) return Fail(TKQDataFileResult::NotOpen);
    last_ = TKQDataFileResult::Ok;
    std::vector<bool> owned(size_t(blockCount_), false);
    for (size_t i = 0; i < freeCount_; ++i) {
        const int32_t block = freeTable_[i];
        if (block < 0 || block >= blockCount_ || owned[size_t(block)])
            return Fail(TKQDataFileResult::Corrupt);
        owned[size_t(block)] = true;
    }
    std::vector<int32_t> chain;
    for (const Entry& e : index_) {
        const TKQDataFileResult result = CollectChain(e.first, chain);
        if (result != TKQDataFileResult::Ok) return Fail(result);
        for (int32_t block : chain) {
            if (owned[size_t(block)]) return Fail(TKQDataFileResult::Corrupt);
            owned[size_t(block)] = true;
        }
    }
    return true;
}

} // namespace qv
