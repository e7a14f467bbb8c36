// The cache record of a content: writing, reading (bounded by the record's size, so a damaged record
// cannot cause a huge allocation) and re-resolving the references of a record read back.

#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "ldraw/ld_content.h"
#include "ldraw/ld_library.h"
#include "ldraw/ld_log.h"
#include "ldraw/ld_mesh.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <type_traits>

namespace qv {

namespace {

// Vertices and normals are stored as three packed float32 each.
static_assert(sizeof(TVec3) == 12);

constexpr size_t kMaxRefName = 128;
// Each reference takes a fixed 262 bytes: a length byte, the name zero-padded to 128 bytes, 16
// doubles of the matrix, the colour and the inverted flag.
constexpr size_t kRefRecordSize = 1 + kMaxRefName + 16 * 8 + 4 + 1;

// Every record starts with a mark, the length of its body and the body's CRC-32: the store hands back
// whole blocks (zero-filled past the record), and bytes overwritten in place must not read as data.
constexpr uint32_t kRecordMark = 0x31435651; // "QVC1"
// The header holds three uint32 values: the mark, the body length and the CRC, at offsets 0, 4 and
// 8.
constexpr size_t kRecordHeaderSize = 12;

// Four table lookups per 4 bytes (slicing by four): the records hold whole meshes, and every one read
// back is checked.
uint32_t Crc32(std::string_view bytes) {
    // The four 256-entry tables are built once, on the first call; t[k][i] is the CRC state of
    // byte i followed by k zero bytes, which lets one step take four bytes.
    static const auto tables = [] {
        std::array<std::array<uint32_t, 256>, 4> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (size_t k = 1; k < 4; ++k)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        return t;
    }();
    // The state starts all ones and is inverted at the end, as CRC-32 does, so leading zero bytes
    // still change the result.
    uint32_t c = 0xFFFFFFFFu;
    const char* p = bytes.data();
    size_t n = bytes.size();
    // The bulk loop takes four bytes per step; memcpy reads the word without needing the data to
    // be aligned.
    for (; n >= 4; n -= 4, p += 4) {
        uint32_t w;
        std::memcpy(&w, p, 4); // little-endian
        c ^= w;
        c = tables[3][c & 0xFF] ^ tables[2][(c >> 8) & 0xFF] ^ tables[1][(c >> 16) & 0xFF] ^
            tables[0][c >> 24];
    }
    // The last zero to three bytes go through the single-byte table.
    for (; n > 0; --n, ++p)
        c = tables[0][(c ^ static_cast<uint8_t>(*p)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Returns -1 when the size cannot be read, for example when the file is missing, so that case
// never matches a stored size taken from a real file.
int64_t DiskFileSize(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

// Both helpers copy in host byte order and need at + 4 <= size; the callers check the size first
// or write into the reserved header.
void PutU32(std::string& out, size_t at, uint32_t v) {
    std::memcpy(out.data() + at, &v, sizeof v);
}

uint32_t GetU32(const std::string& in, size_t at) {
    uint32_t v;
    std::memcpy(&v, in.data() + at, sizeof v);
    return v;
}

// The body of a record whose header and checksum hold; false for a damaged or foreign record.
bool RecordBody(const std::string& bytes, std::string& body) {
    if (bytes.size() < kRecordHeaderSize || GetU32(bytes, 0) != kRecordMark) return false;
    const uint32_t length = GetU32(bytes, 4);
    // The subtraction cannot wrap because the size was checked against the header size above; a
    // length past the end is refused before anything is copied.
    if (length > bytes.size() - kRecordHeaderSize) return false;
    body.assign(bytes, kRecordHeaderSize, length);
    return Crc32(body) == GetU32(bytes, 8);
}

// Appends each value to the referenced string, so field order alone defines the layout;
// BuildCacheRecord and ReadCacheRecord must list the fields in the same order.
class TWriter {
public:
    explicit TWriter(std::string& out) : out_(out) {}
    template <class T> void Raw(const T& v) {
        // Little-endian on every platform the program runs on.
        out_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void I32(int32_t v) { Raw(v); }
    // Booleans take one byte, 0 or 1.
    void U8(bool v) { out_.push_back(v ? 1 : 0); }
    // Text is an int32 byte count followed by the bytes, with no terminator.
    void Text(const std::string& s) {
        I32(static_cast<int32_t>(s.size()));
        out_ += s;
    }
    void Vec(const TVec3& v) {
        Raw(v.x);
        Raw(v.y);
        Raw(v.z);
    }
    // A count, then the items as they lie in memory (vertices, normals and indices of a mesh).
    template <class T> void Array(const std::vector<T>& list) {
        static_assert(std::is_trivially_copyable_v<T>);
        I32(static_cast<int32_t>(list.size()));
        out_.append(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(T));
    }

private:
    std::string& out_;
};

// Every read checks what is left before it copies; a false result ends the whole read, so the
// callers stop at the first failure.
class TReader {
public:
    explicit TReader(const std::string& in) : in_(in) {}
    template <class T> bool Raw(T& v) {
        if (pos_ + sizeof v > in_.size()) return false;
        std::memcpy(&v, in_.data() + pos_, sizeof v);
        pos_ += sizeof v;
        return true;
    }
    // Any non-zero byte reads as true.
    bool U8(bool& v) {
        uint8_t b;
        if (!Raw(b)) return false;
        v = b != 0;
        return true;
    }
    // A count of items of `itemSize` bytes that must fit in what is left.
    bool Count(size_t itemSize, size_t& n) {
        int32_t c;
        if (!Raw(c) || c < 0) return false;
        n = static_cast<size_t>(c);
        return n <= (in_.size() - pos_) / (itemSize ? itemSize : 1);
    }
    bool Bytes(size_t n, std::string& s) {
        if (pos_ + n > in_.size()) return false;
        s.assign(in_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    bool Text(std::string& s) {
        size_t n;
        return Count(1, n) && Bytes(n, s);
    }
    bool Vec(TVec3& v) { return Raw(v.x) && Raw(v.y) && Raw(v.z); }
    // The resize comes only after Count has proved that n * sizeof(T) bytes remain, so a damaged
    // count cannot trigger a huge allocation.
    template <class T> bool Array(std::vector<T>& list) {
        static_assert(std::is_trivially_copyable_v<T>);
        size_t n;
        if (!Count(sizeof(T), n)) return false;
        list.resize(n);
        std::memcpy(list.data(), in_.data() + pos_, n * sizeof(T));
        pos_ += n * sizeof(T);
        return true;
    }

private:
    const std::string& in_;
    size_t pos_ = 0;
};

// Only the name, matrix, colour and inverted flag are written. The content pointer and rgba are
// not stored, and the pointer is set again by ResolveCachedReferences.
void WriteRefs(TWriter& w, const std::vector<LDRefRec>& refs) {
    w.I32(static_cast<int32_t>(refs.size()));
    for (const LDRefRec& r : refs) {
        char name[1 + kMaxRefName] = {};
        // Longer names are cut to 128 bytes here; BuildCacheRecord reports them through `fits` so
        // that WriteCache never stores a cut name.
        const size_t n = std::min(r.name.size(), kMaxRefName);
        name[0] = static_cast<char>(n);
        std::memcpy(name + 1, r.name.data(), n);
        w.Raw(name);
        for (double v : r.matrix.m)
            w.Raw(v);
        w.I32(r.colour);
        w.U8(r.inverted);
    }
}

// The count is bounded by the 262-byte size of each reference.
bool ReadRefs(TReader& rd, std::vector<LDRefRec>& refs) {
    size_t n;
    if (!rd.Count(kRefRecordSize, n)) return false;
    refs.resize(n);
    for (LDRefRec& r : refs) {
        char name[1 + kMaxRefName];
        if (!rd.Raw(name)) return false;
        // The length byte can hold up to 255, so it is clamped to the name buffer in case the
        // record is damaged.
        r.name.assign(name + 1, std::min<size_t>(static_cast<uint8_t>(name[0]), kMaxRefName));
        for (double& v : r.matrix.m)
            if (!rd.Raw(v)) return false;
        if (!rd.Raw(r.colour) || !rd.U8(r.inverted)) return false;
    }
    return true;
}

std::string JoinLines(const std::vector<std::string>& list) {
    return JoinText(list, "\n");
}

// This is the inverse of JoinLines: "a\nb" gives {"a", "b"}, "a\n" gives {"a", ""}, and empty text
// gives an empty list.
void SplitLinesTo(const std::string& text, std::vector<std::string>& list) {
    list.clear();
    if (text.empty()) return;
    size_t pos = 0;
    while (true) {
        const size_t end = text.find('\n', pos);
        list.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
}

} // namespace

// The record is the header followed by the body. `fits` turns false when any resolved or
// unresolved reference name is longer than 128 bytes.
std::string TLDContent::BuildCacheRecord(bool& fits) const {
    fits = true;
    for (const auto* list : {&refs_, &unresolved_})
        for (const LDRefRec& r : *list)
            if (r.name.size() > kMaxRefName) fits = false;
    // The header starts as zeros and is filled in once the body is complete.
    std::string out(kRecordHeaderSize, '\0');
    // The reserve is only an estimate: 40 bytes per triangle (colour and three vertices), 52 per
    // quad and 262 per reference.
    out.reserve(64 + triangles_.size() * 40 + quads_.size() * 52 + (refs_.size() + unresolved_.size()) * 262);
    TWriter w(out);
    // What the record belongs to: the file's time and size (a file replaced with its time kept still
    // differs in size, mostly) and the record's own key (a record found under another key is not ours).
    w.Raw(fileDate_);
    w.Raw(fileSize_);
    w.Text(CacheKey());
    w.U8(empty_);
    w.U8(part_);
    w.U8(certified_);
    w.U8(ccw_);
    w.U8(multiPart_);
    w.I32(firstLine_);
    w.I32(lastLine_);
    w.I32(lineCount_);
    w.I32(static_cast<int32_t>(triangles_.size()));
    for (const TLDTriangle& t : triangles_) {
        w.I32(t.colour);
        for (const TVec3& p : t.p)
            w.Vec(p);
    }
    w.I32(static_cast<int32_t>(quads_.size()));
    for (const TLDQuad& q : quads_) {
        w.I32(q.colour);
        for (const TVec3& p : q.p)
            w.Vec(p);
    }
    WriteRefs(w, refs_);
    WriteRefs(w, unresolved_);
    w.Text(JoinLines(subFileNames_));
    const TLDOptimisedData& o = optimisedData_;
    // Without optimised data, zero counts and empty arrays are written, so the layout stays the
    // same and the reader sees no render data.
    const bool withData = optimised_;
    w.I32(withData ? static_cast<int32_t>(o.batches.size()) : 0);
    w.I32(withData ? o.certifiedBatches : 0);
    if (withData)
        for (const auto& b : o.batches)
            w.Raw(b);
    const TLDOptimisedData none;
    const TLDOptimisedData& mesh = withData ? o : none;
    w.Array(mesh.vertices);
    w.Array(mesh.normals);
    w.Array(mesh.triIndices);
    w.Array(mesh.quadIndices);
    w.Text(JoinLines(headerComments_));
    // The view stays valid because PutU32 overwrites bytes in place and never changes the string's
    // size.
    const std::string_view body = std::string_view(out).substr(kRecordHeaderSize);
    PutU32(out, 0, kRecordMark);
    PutU32(out, 4, static_cast<uint32_t>(body.size()));
    PutU32(out, 8, Crc32(body));
    return out;
}

// `current` is false only when the record is sound and ours but the file on disk has changed,
// which is how LoadFromCache tells a stale record from a damaged one. A failed read can leave
// members partly overwritten.
bool TLDContent::ReadCacheRecord(const std::string& record, bool& current) {
    std::string bytes;
    if (!RecordBody(record, bytes)) {
        // Not a question of age: the record is damaged and is read again from the file.
        current = true;
        LDLogFmt(llWarning, "The cache record of \"%1\" is damaged, it will be rebuilt from disk.", liNone,
                 {FullPath()});
        return false;
    }
    TReader rd(bytes);
    int64_t date = -1, size = -1;
    std::string key;
    // This is set before the fields are read, so a body too short for them counts as damaged, not
    // as stale.
    current = true;
    if (!rd.Raw(date) || !rd.Raw(size) || !rd.Text(key)) return false;
    if (!SameText(key, CacheKey())) {
        // Sound, but another file's: as if there were none.
        LDLogFmt(llDetail, "The cache record of \"%1\" belongs to \"%2\"; it is not used.", liNone,
                 {CacheKey(), key});
        return false;
    }
    // A sub-file skips the date and size check, and its record is accepted once the key matches.
    // Date and size must both match the file on disk.
    current = IsSubFile() || (date == FileTime(diskPath_) && size == DiskFileSize(diskPath_));
    if (!current) return false;
    fileDate_ = date;
    fileSize_ = size;
    size_t n;
    // Each triangle needs 40 bytes, so its count is bounded the same way as the batches.
    bool ok = rd.U8(empty_) && rd.U8(part_) && rd.U8(certified_) && rd.U8(ccw_) && rd.U8(multiPart_) &&
              rd.Raw(firstLine_) && rd.Raw(lastLine_) && rd.Raw(lineCount_) && rd.Count(40, n);
    if (!ok) return false;
    triangles_.resize(n);
    for (TLDTriangle& t : triangles_)
        if (!rd.Raw(t.colour) || !rd.Vec(t.p[0]) || !rd.Vec(t.p[1]) || !rd.Vec(t.p[2])) return false;
    // Each quad needs 52 bytes: a colour and four vertices.
    if (!rd.Count(52, n)) return false;
    quads_.resize(n);
    for (TLDQuad& q : quads_)
        if (!rd.Raw(q.colour) || !rd.Vec(q.p[0]) || !rd.Vec(q.p[1]) || !rd.Vec(q.p[2]) || !rd.Vec(q.p[3]))
            return false;
    std::string text;
    if (!ReadRefs(rd, refs_) || !ReadRefs(rd, unresolved_) || !rd.Text(text)) return false;
    SplitLinesTo(text, subFileNames_);
    TLDOptimisedData& o = optimisedData_;
    if (!rd.Count(40, n) || !rd.Raw(o.certifiedBatches)) return false;
    o.batches.resize(n);
    for (auto& b : o.batches)
        if (!rd.Raw(b)) return false;
    if (!rd.Array(o.vertices) || !rd.Array(o.normals) || !rd.Array(o.triIndices) || !rd.Array(o.quadIndices))
        return false;
    if (!rd.Text(text)) return false;
    SplitLinesTo(text, headerComments_);
    // The data counts as optimised only when batches, vertices and normals are all present;
    // otherwise whatever was read is discarded.
    optimised_ = !o.batches.empty() && !o.vertices.empty() && !o.normals.empty();
    if (!optimised_) {
        o = {};
    } else if (!OptimisedDataConsistent(o)) {
        // The rest of the record is sound; only the mesh is built again (and the record rewritten).
        LDLogFmt(llWarning, "The stored rendering data of \"%1\" is damaged, it will be rebuilt.", liNone,
                 {FullPath()});
        o = {};
        optimised_ = false;
    }
    return true;
}

// Returns false without writing when the cache is not open or a reference name is too long.
bool TLDContent::WriteCache() {
    if (!library_.CacheOpen()) return false;
    bool fits;
    const std::string record = BuildCacheRecord(fits);
    if (!fits) {
        // A truncated name would resolve to another file on the next start: keep this content uncached.
        LDLogFmt(llWarning, "A reference name of \"%1\" is too long for the cache; the file is not cached.",
                 liNone, {FullPath()});
        return false;
    }
    const bool verbose = library_.Settings().verbose;
    if (verbose)
        LDLogFmt(llInfo, "Caching data for LDraw part \"%1\" in dir \"%2\".", liOpen, {name_, folder_});
    const bool ok = library_.CacheStore().Write(CacheKey(), record);
    // Both flags reflect this write only; a failed write clears them.
    inCache_ = ok;
    cacheHasRenderData_ = ok && optimised_;
    if (ok) {
        if (verbose)
            LDLogFmt(llInfo, "Done, stored %1.", liClose,
                     {ByteSizeText(static_cast<int64_t>(record.size()))});
    } else {
        // When not verbose, the opening line is logged only on failure, so the error message has
        // its context.
        if (!verbose)
            LDLogFmt(llInfo, "Caching data for LDraw part \"%1\" in dir \"%2\".", liOpen, {name_, folder_});
        LDLog(llError, "Failed.", liClose);
    }
    return ok;
}

// On any failure, the record and every record under FullPath() + "?" (its sub-files) are removed
// and the data is cleared, so nothing stale or partial remains.
bool TLDContent::LoadFromCache() {
    const bool verbose = library_.Settings().verbose;
    if (verbose) LDLog(llInfo, "Loading from cache.", liOpen);
    ILDCacheStore& store = library_.CacheStore();
    std::string bytes;
    bool current = false;
    const bool ok = store.Read(CacheKey(), bytes) && ReadCacheRecord(bytes, current);
    if (!ok) {
        // A stale record, one that was read but no longer matches the file, sets reloaded_; an
        // empty or damaged record only logs a failure.
        if (!current && !bytes.empty()) {
            if (verbose) LDLog(llInfo, "File on disk is newer.");
            reloaded_ = true;
            if (verbose) LDLog(llInfo, "Cache version discarded.", liClose);
        } else if (verbose) {
            LDLog(llError, "Failed.", liClose);
        }
        store.Remove(CacheKey());
        store.RemovePrefix(FullPath() + "?");
        ClearData();
        return false;
    }
    inCache_ = true;
    cacheHasRenderData_ = optimised_;
    if (verbose)
        LDLogFmt(llInfo, "Done, processed %1. of data.", liClose,
                 {ByteSizeText(static_cast<int64_t>(bytes.size()))});
    // Success also requires the sub-files and references of the record to resolve.
    return ResolveCachedReferences();
}

// The container stays on the library's container stack while its sub-files and references load,
// and comes off on both exits.
bool TLDContent::ResolveCachedReferences() {
    auto& stack = library_.ContainerStack();
    if (multiPart_) {
        stack.push_back(this);
        const std::string subFolder = FullPath() + "?";
        bool missing = false;
        for (const std::string& name : subFileNames_) {
            // A sub-file already known to the library is reused, so references to it stay valid.
            TLDContent* sub = library_.FindContent(subFolder, name);
            if (!sub) {
                sub = library_.NewContent(this);
                // A new sub-file has no file of its own and takes the container's disk path before
                // it loads.
                sub->diskPath_ = diskPath_;
                if (!sub->Load(subFolder, name)) {
                    library_.FreeContent(sub);
                    LDLogFmt(llError, "Could not locate / load orphan sub model \"%1\".", liNone, {name});
                    missing = true;
                    break;
                }
            }
            sub->parent_ = this;
            subFiles_.push_back(sub);
        }
        if (missing) {
            // The container's record is no use without its sub-files: read the file again.
            stack.pop_back();
            library_.CacheStore().Remove(CacheKey());
            inCache_ = false;
            ClearData();
            return false;
        }
    }
    bool changed = false;
    // Both lists are rebuilt: each reference is resolved again and lands in refs_ or unresolved_.
    // Moving between the lists sets `changed`; for example, a part that was missing when the
    // record was written and is found now.
    std::vector<LDRefRec> refs = std::move(refs_), unresolved = std::move(unresolved_);
    refs_.clear();
    unresolved_.clear();
    auto resolve = [&](LDRefRec& r, bool wasResolved) {
        const std::string folder = library_.ResolveFile(folder_, r.name, FullPath());
        // An empty folder means the file was not found; LoadReference can still fail for a file
        // that was found, and that is not logged here.
        r.content = folder.empty() ? nullptr : library_.LoadReference(folder, r.name);
        if (r.content) {
            refs_.push_back(std::move(r));
            if (!wasResolved) changed = true;
        } else {
            if (wasResolved) changed = true;
            if (folder.empty())
                LDLogFmt(llError, "Could not locate referenced part \"%1\".", liNone, {r.name});
            unresolved_.push_back(std::move(r));
        }
    };
    for (LDRefRec& r : refs)
        resolve(r, true);
    for (LDRefRec& r : unresolved)
        resolve(r, false);
    // The stack is popped only when this container is still on top.
    if (multiPart_ && !stack.empty() && stack.back() == this) stack.pop_back();
    // The record is rewritten without the mesh, so the next start reads the new references.
    if (changed) {
        // The stored mesh was built from the references as they were.
        DropOptimised();
        inCache_ = cacheHasRenderData_ = false;
        WriteCache();
    }
    return true;
}

} // namespace qv
