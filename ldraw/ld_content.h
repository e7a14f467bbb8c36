#pragma once
// One LDraw file, or one sub-file of a multi-part file, as the program keeps it: own triangles and
// quads, references to other contents with their transforms and colours, the BFC state, the header
// comments and the point definitions. Contents are created and owned by TLDLibrary and shared: every
// reference to the same file points to the same content. The references are kept as the file has them,
// so they may form loops: every walk over the tree skips a reference to a content on its current path.

#include "foundation/vector_math.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TLDLibrary;
class TLDContent;
struct TLDParsedFile;
struct TLDParsedSection;

struct TLDTriangle {
    int32_t colour = 16;
    std::array<TVec3, 3> p;
};

struct TLDQuad {
    int32_t colour = 16;
    std::array<TVec3, 4> p;
};

// One type 1 line. The matrix is the line's transform in the row-vector layout of TMatrix4 (first row
// a d g 0, second b e h 0, third c f i 0, fourth x y z 1), which is the column-major layout of the file.
struct LDRefRec {
    std::string name;              // as written, trimmed
    TLDContent* content = nullptr; // not owned
    TMatrix4 matrix;
    int32_t colour = 16; // 24 is stored as 16
    std::array<float, 4> rgba{0, 0, 0, 1};
    bool inverted = false;
};

// Whatever a point belongs to (a rigging object); a picker asks it back with a checked cast.
class IPointDefOwner {
public:
    virtual ~IPointDefOwner() = default;
    // The name a point taken over from this definition starts with; empty: the taker's default.
    virtual std::string PointDefName() const { return {}; }
};

// A point attached to a content by the rigging objects (drawn and picked with the content).
class TPointDef {
public:
    explicit TPointDef(IPointDefOwner* owner = nullptr) : owner_(owner), orientation_(MatrixIdentity()) {}
    void Set(const TVec3& position, const TMatrix4* orientation = nullptr) {
        position_ = position;
        orientation_ = orientation ? *orientation : MatrixIdentity();
    }
    void SetPosition(const TVec3& position) { position_ = position; }
    void Translate(const TVec3& v) { position_ = Vec3Add(position_, v); }
    // Rotates the orientation about Z by c, then Y by b, then X by a (degrees); zero angles are skipped.
    void Rotate(double a, double b, double c);
    // Takes `other` transformed by `m`.
    void AssignTransformed(const TPointDef& other, const TMatrix4& m);
    const TVec3& Position() const { return position_; }
    const TMatrix4& Orientation() const { return orientation_; }
    IPointDefOwner* Owner() const { return owner_; }

private:
    IPointDefOwner* owner_;
    TVec3 position_{};
    TMatrix4 orientation_;
};

// The optimised rendering data of a part, built by the mesh optimiser and kept in the cache record.
// The batch layout belongs to the optimiser; the loader only carries the 40-byte records along.
struct TLDOptimisedData {
    std::vector<std::array<uint8_t, 40>> batches;
    int32_t certifiedBatches = 0;
    std::vector<TVec3> vertices, normals;
    std::vector<uint32_t> triIndices, quadIndices;
    bool Empty() const { return batches.empty() && vertices.empty() && normals.empty(); }
};

class TLDContent {
public:
    // Registers with the library; `parent` is the multi-part container of a sub-file.
    TLDContent(TLDLibrary& library, TLDContent* parent);
    ~TLDContent();
    TLDContent(const TLDContent&) = delete;
    TLDContent& operator=(const TLDContent&) = delete;

    // Loads from the cache or the file; returns success. `folder` ends with "/" (or "?" for a sub-file).
    bool Load(const std::string& folder, const std::string& name, bool forceDisk = false);
    // Reloads from disk in place, keeping identity (references to it stay valid).
    bool Reload();
    // Loads a placeholder the first time it is needed; true when loaded.
    bool EnsureLoaded();
    bool WriteCache();
    void ApplyMaterials();

    const std::string& Name() const { return name_; }
    const std::string& FolderText() const { return folder_; }
    std::string FullPath() const { return folder_ + name_; }
    // The real file on disk (for a sub-file: the container's file).
    const std::string& DiskPath() const { return diskPath_; }
    // The folder of the real file, with "/".
    std::string DiskFolder() const;
    TLDLibrary& Library() const { return library_; }
    TLDContent* Parent() const { return parent_; }
    bool IsSubFile() const { return !folder_.empty() && folder_.back() == '?'; }
    bool MultiPart() const { return multiPart_; }
    bool Placeholder() const { return placeholder_; }
    bool Certified() const { return certified_; }
    bool CCW() const { return ccw_; }
    bool IsEmpty() const { return empty_; }
    bool ReferencesOnly() const { return referencesOnly_; }
    bool IsPart() const { return part_; }
    bool InCache() const { return inCache_; }
    bool CacheHasRenderData() const { return cacheHasRenderData_; }
    bool Reloaded() const { return reloaded_; }
    bool Optimised() const { return optimised_; }
    int64_t FileDate() const { return fileDate_; }
    int64_t FileSize() const { return fileSize_; }
    int32_t FirstLine() const { return firstLine_; }
    int32_t LastLine() const { return lastLine_; }
    int32_t LineCount() const { return lineCount_; }

    const std::vector<TLDTriangle>& Triangles() const { return triangles_; }
    const std::vector<TLDQuad>& Quads() const { return quads_; }
    const std::vector<LDRefRec>& References() const { return refs_; }
    const std::vector<LDRefRec>& Unresolved() const { return unresolved_; }
    const std::vector<std::string>& SubFileNames() const { return subFileNames_; }
    const std::vector<std::string>& HeaderComments() const { return headerComments_; }
    int ReferenceCount() const { return static_cast<int>(refs_.size()); }
    const LDRefRec& Reference(int i) const { return refs_.at(static_cast<size_t>(i)); }
    int NonEmptyReferenceCount() const;
    bool HasNoParts() const;

    // Own counts plus those of every referenced content, once per reference; a reference that closes a
    // loop counts nothing.
    void CountTrianglesAndQuads(int64_t& triangles, int64_t& quads) const;
    // This content and every content below it, each once, each after the contents it refers to except
    // those on its own path (the references that close a loop). Without recursion: chains can be deep.
    std::vector<TLDContent*> TreeInPostOrder();
    // Adds this content (and with `recursive` every referenced content) to `list`, each once.
    void CollectContents(std::vector<TLDContent*>& list, bool recursive);
    // Every colour used, each once; 16 and 24 are replaced by `inherited`.
    void CollectColours(std::vector<int32_t>& list, int32_t inherited) const;
    // The lines of this content's section (a sub-file with a note on its origin), or the whole file.
    bool SplitOutText(std::vector<std::string>& lines) const;

    // Optimised rendering data (built by the mesh optimiser).
    TLDOptimisedData& OptimisedData() { return optimisedData_; }
    void SetOptimised(bool on) { optimised_ = on; }
    void DropOptimised();

    // Point definitions (not owned).
    void AddPointDef(TPointDef* p) { pointDefs_.push_back(p); }
    void RemovePointDef(TPointDef* p);
    int PointDefCount() const { return static_cast<int>(pointDefs_.size()); }
    TPointDef* PointDef(int i) const { return pointDefs_.at(static_cast<size_t>(i)); }
    TPointDef* NextPointDef(TPointDef* p, bool forward) const;
    TPointDef* FirstPointDef() const;
    void ClearPointDefs() { pointDefs_.clear(); }

    // Bounds in own coordinates (computed once).
    const TVec3& BoundsMin();
    const TVec3& BoundsMax();
    const TVec3& BoundsCentre();

    // The cache record (exposed for the library and tests).
    std::string CacheKey() const { return folder_ + name_; }
    std::string BuildCacheRecord(bool& fits) const;
    bool ReadCacheRecord(const std::string& bytes, bool& current);

private:
    friend class TLDLibrary;

    bool LoadFromCache();
    bool LoadFromDisk(bool forceReload);
    // Takes what the loader read: registers the sub-files (reusing those of an earlier read, so
    // references to them stay valid), takes each section's data, then has the library resolve the
    // references, all sub-files being known by then.
    void TakeParsed(TLDParsedFile&& file, bool forceReload);
    // The section's own data (its references are resolved by TakeParsed).
    void TakeSection(TLDParsedSection&& section);
    void ClearData();
    bool ResolveCachedReferences();
    void FinishSection(bool inLibraryParts);
    void ComputeBounds();
    void ComputeOwnBounds(); // from the bounds of the children that already have them

    TLDLibrary& library_;
    TLDContent* parent_;
    std::string name_, folder_, diskPath_;
    int64_t fileDate_ = -1, fileSize_ = -1; // of the file on disk when it was read
    bool multiPart_ = false, placeholder_ = false, certified_ = false, ccw_ = true;
    bool empty_ = true, referencesOnly_ = false, part_ = false;
    bool inCache_ = false, cacheHasRenderData_ = false, savedInCache_ = false, savedRenderData_ = false;
    bool reloaded_ = false, optimised_ = false, boundsValid_ = false, loaded_ = false;
    int32_t firstLine_ = 0, lastLine_ = 0, lineCount_ = 0;
    std::vector<TLDTriangle> triangles_;
    std::vector<TLDQuad> quads_;
    std::vector<LDRefRec> refs_, unresolved_;
    std::vector<TPointDef*> pointDefs_;
    std::vector<std::string> subFileNames_, headerComments_;
    std::vector<TLDContent*> subFiles_; // of a container, in file order
    TLDOptimisedData optimisedData_;
    TVec3 boundsMin_{}, boundsMax_{}, boundsCentre_{};
    uint32_t visitMark_ = 0; // for walks over the reference graph
};

} // namespace qv
