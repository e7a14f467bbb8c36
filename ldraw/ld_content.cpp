/*
 * Loads LDraw file contents, from the library's cache store when it has a record and from disk
 * otherwise. A multi-part file is split into sub-file contents kept under the folder "<full
 * path>?", and the parsed notes are reported in step with reference resolution. The remaining
 * methods walk the reference graph without recursion. Each walk takes a fresh mark from
 * library_.NextVisitMark() and stamps visitMark_ on every content it reaches, so a content is
 * visited once and loops end; two walks must not interleave. Bounds are computed lazily and
 * children come first.
 */
#include "ldraw/ld_content.h"

#include "foundation/path_utils.h"
#include "ldraw/ld_library.h"
#include "ldraw/ld_loader.h"
#include "ldraw/ld_log.h"

#include "foundation/file_read.h"

#include <algorithm>
#include <unordered_map>

namespace qv {

// ---- Point definitions ----

void TPointDef::Rotate(double a, double b, double c) {
    // The rotations are multiplied on the right in the order z, y, x, with c, b and a as the
    // angles; an angle of zero is skipped.
    if (c != 0) orientation_ = MatrixMultiply(orientation_, MatrixAxisAngle(true, c, 0, 0, 1));
    if (b != 0) orientation_ = MatrixMultiply(orientation_, MatrixAxisAngle(true, b, 0, 1, 0));
    if (a != 0) orientation_ = MatrixMultiply(orientation_, MatrixAxisAngle(true, a, 1, 0, 0));
}

void TPointDef::AssignTransformed(const TPointDef& other, const TMatrix4& m) {
    position_ = other.position_;
    MatrixTransformPoint(position_, m);
    // The position takes all of m, but the orientation takes only m's rotation part.
    orientation_ = MatrixMultiply(other.orientation_, MatrixRotationOnly(m));
}

// ---- Content ----

TLDContent::TLDContent(TLDLibrary& library, TLDContent* parent) : library_(library), parent_(parent) {}

TLDContent::~TLDContent() = default;

std::string TLDContent::DiskFolder() const {
    const size_t cut = diskPath_.rfind('/');
    // "a/b/c.dat" gives "a/b/", keeping the trailing slash; a path without '/' gives an empty
    // folder.
    return cut == std::string::npos ? std::string() : diskPath_.substr(0, cut + 1);
}

void TLDContent::ClearData() {
    triangles_.clear();
    quads_.clear();
    refs_.clear();
    unresolved_.clear();
    subFileNames_.clear();
    headerComments_.clear();
    subFiles_.clear();
    optimisedData_ = {};
    optimised_ = boundsValid_ = false;
    certified_ = false;
    ccw_ = true;
    empty_ = true;
    referencesOnly_ = part_ = multiPart_ = false;
    // Name, folder, disk path, cache flags and point definitions survive; only the parsed data and
    // the flags derived from it return to the empty state.
    firstLine_ = lastLine_ = lineCount_ = 0;
}

void TLDContent::DropOptimised() {
    optimisedData_ = {};
    optimised_ = false;
    // Bounds are dropped as well, since ComputeOwnBounds reads the optimised vertices when they
    // exist.
    boundsValid_ = false;
}

bool TLDContent::Load(const std::string& folder, const std::string& name, bool forceDisk) {
    folder_ = folder;
    name_ = name;
    // The content is registered before anything is read, so references met while loading can find
    // it.
    library_.Register(this);
    if (IsSubFile()) {
        if (parent_) diskPath_ = parent_->diskPath_;
    } else if (diskPath_.empty()) {
        diskPath_ = library_.FolderIndex().FindFile(folder_, name_);
        // When the folder index does not know the file, the path is built from the folder and the
        // name.
        if (diskPath_.empty()) diskPath_ = folder_ + NormalizeSeparators(name_);
    }
    const bool verbose = library_.Settings().verbose;
    if (verbose)
        LDLogFmt(llInfo, "Fetching LDraw data; name: \"%1\", dir: \"%2\".", liOpen, {name_, folder_});
    bool ok = false;
    if (!forceDisk && library_.CacheOpen() && library_.CacheStore().Has(CacheKey())) ok = LoadFromCache();
    if (!ok) {
        ClearData();
        // ClearData runs before the disk read, so the read starts from the empty state whatever
        // the cache attempt did.
        ok = LoadFromDisk(forceDisk);
    }
    if (ok) {
        loaded_ = true;
        placeholder_ = false;
        ApplyMaterials();
    }
    if (verbose) LDLogDoneOrFailed(ok);
    if (ok) library_.WatchFolder(DiskFolder());
    // The files this one refers to were only queued; the outermost load reads them.
    library_.LoadPending();
    return ok;
}

bool TLDContent::LoadFromDisk(bool forceReload) {
    if (IsSubFile()) return false; // a sub-file is read with its container
    const bool verbose = library_.Settings().verbose;
    if (verbose) LDLog(llInfo, "Loading from disk.", liOpen);
    std::string text;
    // Only a regular file is read: a FIFO or a device would block or never end.
    if (!ReadRegularFile(diskPath_, text, nullptr, &fileDate_)) {
        library_.ReportDefect(llError, "Could not open or read file.", {}, diskPath_, 0);
        // This undoes the indent that the log line above opened, which "Done." would otherwise
        // close.
        if (verbose) Logger().Unindent();
        return false;
    }
    fileSize_ = static_cast<int64_t>(text.size());
    TakeParsed(TLDLoader().Run(text), forceReload);
    if (verbose) LDLog(llInfo, "Done.", liClose);
    return true;
}

void TLDContent::TakeParsed(TLDParsedFile&& file, bool forceReload) {
    multiPart_ = file.multiPart;
    auto& containers = library_.ContainerStack();
    // While its sections and references are taken, a multi-part file sits on the library's
    // container stack. It is popped below only if it is still the top.
    if (multiPart_) containers.push_back(this);
    std::vector<TLDContent*> targets{this};
    const std::string subFolder = FullPath() + "?";
    for (size_t i = 1; i < file.sections.size(); ++i) {
        const std::string& name = file.sections[i].name;
        TLDContent* sub = library_.FindContent(subFolder, name);
        // A sub-file from an earlier load of this same container is reused and emptied, so
        // pointers to it stay valid; any other name gets a new content.
        if (sub && sub->Parent() == this) {
            if (forceReload) sub->reloaded_ = true;
            sub->ClearData();
            // Its stored record describes the file as it was: it is written again when finished.
            sub->inCache_ = sub->cacheHasRenderData_ = sub->savedInCache_ = sub->savedRenderData_ = false;
        } else {
            sub = library_.NewContent(this);
            sub->folder_ = subFolder;
            sub->name_ = name;
            library_.Register(sub);
        }
        sub->diskPath_ = diskPath_;
        sub->fileDate_ = fileDate_;
        sub->fileSize_ = fileSize_;
        sub->loaded_ = true;
        sub->placeholder_ = false;
        subFileNames_.push_back(name);
        subFiles_.push_back(sub);
        targets.push_back(sub);
    }
    // The notes are reported in the order they were met, each reference resolved after those met before
    // it: the log reads as if the file had been resolved while it was read.
    size_t reported = 0;
    // reportTo(end) sends the notes from `reported` up to `end` and advances it. A reference with
    // notesBefore 3 has notes 0 to 2 reported first.
    const auto reportTo = [&](size_t end) {
        for (; reported < end; ++reported) {
            const TLDLoadNote& n = file.notes[reported];
            if (n.defect)
                library_.ReportDefect(n.level, n.format, n.values, diskPath_, n.line);
            else if (n.values.empty())
                LDLog(n.level, n.format);
            else
                LDLogFmt(n.level, n.format, liNone, n.values);
        }
    };
    for (size_t i = 0; i < targets.size(); ++i) {
        TLDParsedSection& s = file.sections[i];
        TLDContent& c = *targets[i];
        // TakeSection moves only the triangles, quads and header comments, so s.refs is still
        // whole for the loop below.
        c.TakeSection(std::move(s));
        for (TLDParsedRef& r : s.refs) {
            reportTo(r.notesBefore);
            library_.ResolveReference(c, std::move(r.ref), r.line);
        }
    }
    reportTo(file.notes.size());
    const bool inParts = library_.InLibraryParts(FolderText());
    for (TLDContent* c : targets)
        c->FinishSection(inParts && c == this);
    if (multiPart_ && !containers.empty() && containers.back() == this) containers.pop_back();
}

void TLDContent::TakeSection(TLDParsedSection&& s) {
    firstLine_ = s.firstLine;
    lastLine_ = s.lastLine;
    lineCount_ = s.lineCount;
    if (s.part) part_ = true;
    certified_ = s.certified;
    ccw_ = s.ccw;
    triangles_ = std::move(s.triangles);
    quads_ = std::move(s.quads);
    headerComments_ = std::move(s.headerComments);
}

bool TLDContent::EnsureLoaded() {
    // A content that is not a placeholder has already tried to load, and its result stands.
    if (!placeholder_) return loaded_;
    return Load(folder_, name_);
}

bool TLDContent::Reload() {
    reloaded_ = true;
    // The stored record no longer describes the file: it must be written again.
    inCache_ = cacheHasRenderData_ = savedInCache_ = savedRenderData_ = false;
    DropOptimised();
    ClearData();
    return Load(folder_, name_, true);
}

void TLDContent::FinishSection(bool inLibraryParts) {
    empty_ = refs_.empty() && triangles_.empty() && quads_.empty();
    // A file with references but no triangles, quads or lines of its own is references-only.
    referencesOnly_ = !refs_.empty() && triangles_.empty() && quads_.empty() && lineCount_ == 0;
    // part_ set by the parser is kept. Otherwise a non-empty content is a part when it lies in the
    // parts folder or has geometry or lines of its own.
    if (!part_) part_ = !empty_ && (inLibraryParts || !referencesOnly_);
    if (!inCache_) WriteCache();
}

void TLDContent::ApplyMaterials() {
    TLDMaterials& m = library_.Materials();
    for (LDRefRec& r : refs_) {
        // Colour 16 is the LDraw inherited colour, so it gets no colour of its own here.
        if (r.colour == 16) continue;
        if (const TLDMaterial* mat = m.Lookup(static_cast<uint32_t>(r.colour), true))
            r.rgba = {mat->colRGB.r, mat->colRGB.g, mat->colRGB.b, mat->colRGB.a};
    }
}

int TLDContent::NonEmptyReferenceCount() const {
    // Only resolved references to non-empty contents count.
    return static_cast<int>(std::count_if(refs_.begin(), refs_.end(),
                                          [](const LDRefRec& r) { return r.content && !r.content->empty_; }));
}

bool TLDContent::HasNoParts() const {
    if (part_) return false;
    // The walk follows references depth first, stops at the first part found, and returns true
    // only when no part is reachable.
    const uint32_t mark = library_.NextVisitMark();
    std::vector<const TLDContent*> stack{this};
    const_cast<TLDContent*>(this)->visitMark_ = mark;
    while (!stack.empty()) {
        const TLDContent* c = stack.back();
        stack.pop_back();
        for (const LDRefRec& r : c->refs_) {
            if (!r.content || r.content->visitMark_ == mark) continue;
            if (r.content->part_) return false;
            r.content->visitMark_ = mark;
            stack.push_back(r.content);
        }
    }
    return true;
}

std::vector<TLDContent*> TLDContent::TreeInPostOrder() {
    // Depth first without recursion; a reference to a content on the current path closes a loop and is
    // not followed. When a content is listed, each of its references points to a content listed before
    // it or to one on its path: a walk over the list can tell the loops by what it has not seen yet.
    std::vector<TLDContent*> order;
    const uint32_t mark = library_.NextVisitMark();
    struct TFrame {
        TLDContent* c;
        size_t next;
    };
    std::vector<TFrame> stack{{this, 0}};
    visitMark_ = mark;
    while (!stack.empty()) {
        TFrame& f = stack.back();
        if (f.next < f.c->refs_.size()) {
            TLDContent* child = f.c->refs_[f.next++].content;
            if (child && child->visitMark_ != mark) {
                child->visitMark_ = mark;
                // f is not used after the push, because the loop goes back to stack.back().
                stack.push_back({child, 0}); // invalidates f
            }
            continue;
        }
        order.push_back(f.c);
        // A content is listed only after all of its references have been handled.
        stack.pop_back();
    }
    return order;
}

void TLDContent::CountTrianglesAndQuads(int64_t& triangles, int64_t& quads) const {
    // Each content's total is computed once, from the totals of what it refers to; a reference that
    // closes a loop counts nothing.
    std::unordered_map<const TLDContent*, std::pair<int64_t, int64_t>> memo;
    for (const TLDContent* c : const_cast<TLDContent*>(this)->TreeInPostOrder()) {
        int64_t t = static_cast<int64_t>(c->triangles_.size()), q = static_cast<int64_t>(c->quads_.size());
        // A child is counted once for each reference to it: with A holding 2 triangles and
        // referring twice to B, which holds 3, A totals 8.
        for (const LDRefRec& r : c->refs_) {
            auto it = r.content ? memo.find(r.content) : memo.end();
            // A child missing from memo is on the current path, that is, in a loop, and adds
            // nothing.
            if (it == memo.end()) continue;
            t += it->second.first;
            q += it->second.second;
        }
        memo[c] = {t, q};
    }
    // The totals are added to what the caller passed in.
    triangles += memo[this].first;
    quads += memo[this].second;
}

void TLDContent::CollectContents(std::vector<TLDContent*>& list, bool recursive) {
    const uint32_t mark = library_.NextVisitMark();
    // Entries already in the list are marked, so neither this content nor its children are added
    // twice.
    for (TLDContent* c : list)
        c->visitMark_ = mark;
    if (visitMark_ == mark) return;
    visitMark_ = mark;
    list.push_back(this);
    if (!recursive) return;
    // The walk is breadth first from this content's index. Indexing rather than iterators keeps
    // the walk correct while push_back grows the list.
    for (size_t i = list.size() - 1; i < list.size(); ++i) {
        for (const LDRefRec& r : list[i]->refs_) {
            if (!r.content || r.content->visitMark_ == mark) continue;
            r.content->visitMark_ = mark;
            list.push_back(r.content);
        }
    }
}

void TLDContent::CollectColours(std::vector<int32_t>& list, int32_t inherited) const {
    auto add = [&](int32_t colour) {
        // Colours 16 and 24 are LDraw's main and edge colours and take the inherited value. Each
        // colour appears once in the list.
        if (colour == 16 || colour == 24) colour = inherited;
        if (std::find(list.begin(), list.end(), colour) == list.end()) list.push_back(colour);
    };
    if (optimised_ && !optimisedData_.batches.empty()) {
        // The batch colour follows the inherits flag word (see ld_mesh.h).
        for (const auto& b : optimisedData_.batches) {
            int32_t colour;
            // Bytes 4 to 7 of each batch are copied byte by byte, which needs no alignment.
            std::copy_n(b.data() + 4, sizeof colour, reinterpret_cast<uint8_t*>(&colour));
            add(colour);
        }
        return;
    }
    for (const LDRefRec& r : refs_)
        add(r.colour);
}

bool TLDContent::SplitOutText(std::vector<std::string>& lines) const {
    std::string text;
    if (!ReadRegularFile(diskPath_, text)) return false;
    std::vector<std::string> all;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        all.push_back(text.substr(pos, end - pos));
        // A "\r\n" pair is one line break, and a lone '\r' or '\n' is also one. "a\r\nb\n" gives
        // "a" and "b", with no empty last line.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        pos = end + 1;
    }
    if (!IsSubFile()) {
        lines.insert(lines.end(), all.begin(), all.end());
        return true;
    }
    // A sub-file gets two comment lines and a blank line, then its own lines from firstLine_ to
    // lastLine_, held within the file's line count.
    lines.push_back("0 //This file was origionally part of \"" + (parent_ ? parent_->name_ : std::string()) +
                    "\"");
    lines.push_back("0 //Split by Quarvenith 1.2 to ensure dependencies can find it.");
    lines.emplace_back();
    for (int32_t i = std::max(firstLine_, 0); i <= lastLine_ && i < static_cast<int32_t>(all.size()); ++i)
        lines.push_back(all[static_cast<size_t>(i)]);
    return true;
}

void TLDContent::RemovePointDef(TPointDef* p) {
    pointDefs_.erase(std::remove(pointDefs_.begin(), pointDefs_.end(), p), pointDefs_.end());
}

TPointDef* TLDContent::NextPointDef(TPointDef* p, bool forward) const {
    auto it = std::find(pointDefs_.begin(), pointDefs_.end(), p);
    if (it == pointDefs_.end()) return nullptr;
    const size_t n = pointDefs_.size(), i = static_cast<size_t>(it - pointDefs_.begin());
    // The search wraps around: with 3 definitions, going back from index 0 gives index 2, and
    // going forward from index 2 gives index 0. A pointer not in the list gives nullptr.
    return pointDefs_[forward ? (i + 1) % n : (i + n - 1) % n];
}

TPointDef* TLDContent::FirstPointDef() const {
    if (!pointDefs_.empty()) return pointDefs_.front();
    const uint32_t mark = library_.NextVisitMark();
    std::vector<const TLDContent*> stack{this};
    const_cast<TLDContent*>(this)->visitMark_ = mark;
    while (!stack.empty()) {
        const TLDContent* c = stack.back();
        stack.pop_back();
        if (!c->pointDefs_.empty()) return c->pointDefs_.front();
        // References are pushed in reverse, so the first reference is searched first.
        for (auto r = c->refs_.rbegin(); r != c->refs_.rend(); ++r) {
            if (!r->content || r->content->visitMark_ == mark) continue;
            r->content->visitMark_ = mark;
            stack.push_back(r->content);
        }
    }
    return nullptr;
}

void TLDContent::ComputeBounds() {
    // Children first, from a list rather than by recursion (reference chains can be very deep); a
    // reference that closes a loop adds nothing.
    std::vector<TLDContent*> order;
    // When optimised vertices exist, they give this content's whole bounds, so no children are
    // visited.
    if (optimised_ && !optimisedData_.vertices.empty())
        order.push_back(this);
    else
        order = TreeInPostOrder();
    for (TLDContent* c : order)
        if (!c->boundsValid_) c->ComputeOwnBounds();
}

void TLDContent::ComputeOwnBounds() {
    boundsValid_ = true;
    bool any = false;
    TVec3 lo{}, hi{};
    auto add = [&](const TVec3& p) {
        if (!any) {
            lo = hi = p;
            any = true;
            return;
        }
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    };
    if (optimised_ && !optimisedData_.vertices.empty()) {
        for (const TVec3& v : optimisedData_.vertices)
            add(v);
    } else {
        for (const TLDTriangle& t : triangles_)
            for (const TVec3& p : t.p)
                add(p);
        for (const TLDQuad& q : quads_)
            for (const TVec3& p : q.p)
                add(p);
        for (const LDRefRec& r : refs_) {
            // Children come first in the order, so one without bounds yet is on the path: a loop.
            if (!r.content || r.content == this || !r.content->boundsValid_ || r.content->IsEmpty()) continue;
            const TVec3 a = r.content->boundsMin_, b = r.content->boundsMax_;
            // Each of the child's 8 box corners is transformed, and the new box encloses them. For
            // example, k = 5 picks b.x, a.y, b.z.
            for (int k = 0; k < 8; ++k) {
                TVec3 p{k & 1 ? b.x : a.x, k & 2 ? b.y : a.y, k & 4 ? b.z : a.z};
                MatrixTransformPoint(p, r.matrix);
                add(p);
            }
        }
    }
    // A content with nothing to add gets zero bounds.
    boundsMin_ = lo;
    boundsMax_ = hi;
    boundsCentre_ = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
}

const TVec3& TLDContent::BoundsMin() {
    // Bounds are computed on first use and kept until DropOptimised clears boundsValid_.
    if (!boundsValid_) ComputeBounds();
    return boundsMin_;
}
const TVec3& TLDContent::BoundsMax() {
    if (!boundsValid_) ComputeBounds();
    return boundsMax_;
}
const TVec3& TLDContent::BoundsCentre() {
    if (!boundsValid_) ComputeBounds();
    return boundsCentre_;
}

} // namespace qv
