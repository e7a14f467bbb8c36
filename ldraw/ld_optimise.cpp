/*
 * Flattens a part into one indexed mesh. TOptimiser::Walk recurses through the references and
 * carries down the matrix, the colour, whether the path is certified, and whether the winding is
 * inverted. For each face, AddFace transforms the points into the root's coordinates and computes
 * one flat normal, and AddPair snaps and de-duplicates the vertex/normal pairs; the faces are
 * recorded in walk order. Finish then regroups the faces into one batch per colour and
 * certification, certified batches first, and moves the result into the output. OptimiseInto fixes
 * the rounding mode around the walk, and Optimise adds logging, the optimised flag and the cache
 * write.
 */
#include "ldraw/ld_optimise.h"

#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "ldraw/ld_library.h"
#include "ldraw/ld_log.h"
#include "ldraw/ld_mesh.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace qv {

namespace {

struct TFace {
    int32_t colour;
    bool certified;
    // Offset of the face's first index in triangles_ or quads_; the face's other indices follow
    // it.
    uint32_t first; // into the triangle or quad index list of the walk
};

// p x m for an affine row-vector matrix, in double.
inline void Transform(const TVec3& p, const TMatrix4& m, double out[3]) {
    // Row-vector convention: row 3 of the matrix holds the translation.
    for (int c = 0; c < 3; ++c)
        out[c] = p.x * m(0, c) + p.y * m(1, c) + p.z * m(2, c) + m(3, c);
}

class TOptimiser {
public:
    explicit TOptimiser(int64_t reservePairs, const TLDReferenceFilter* filter = nullptr) : filter_(filter) {
        vertices_.reserve(static_cast<size_t>(reservePairs));
        normals_.reserve(static_cast<size_t>(reservePairs));
        lookup_.reserve(static_cast<size_t>(reservePairs));
    }

    void Walk(const TLDContent& c, const TMatrix4& m, int32_t colour, bool chain, bool invert) {
        // onPath_ holds only the current chain of recursion, so a content reached through two
        // sibling references is walked twice; only a content that reaches itself is skipped.
        if (!onPath_.insert(&c).second) return; // a loop the library did not cut
        // A face counts as certified only when every file on the path from the root is certified.
        const bool certified = chain && c.Certified();
        bool ccw = c.CCW();
        // A mirroring matrix and an inversion each flip the winding, so two flips cancel out.
        if (MatrixDeterminant(m) < 0) ccw = !ccw;
        if (invert) ccw = !ccw;
        // Only certified faces are reversed, so that they end up counter-clockwise; uncertified
        // faces keep their order from the file.
        const bool reverse = certified && !ccw;
        for (const TLDTriangle& t : c.Triangles())
            AddFace(t.p.data(), 3, t.colour == 16 ? colour : t.colour, certified, reverse, m, triangles_,
                    triFaces_);
        for (const TLDQuad& q : c.Quads())
            AddFace(q.p.data(), 4, q.colour == 16 ? colour : q.colour, certified, reverse, m, quads_,
                    quadFaces_);
        for (const LDRefRec& r : c.References()) {
            // A reference with no content is skipped whether or not a filter is set.
            const TLDContent* target = filter_ && r.content ? (*filter_)(r) : r.content;
            if (!target) continue;
            // r.matrix is applied first and then the parent's m, which maps child points into the
            // root's coordinates.
            Walk(*target, MatrixMultiply(r.matrix, m), r.colour == 16 ? colour : r.colour, certified,
                 invert != r.inverted);
        }
        // Taking the content off the path lets later siblings walk it again.
        onPath_.erase(&c);
    }

    // Moves the result into the content's optimised data; returns the batch count.
    void Finish(TLDOptimisedData& out, TLDOptimiseStats& stats);

private:
    void AddFace(const TVec3* src, int n, int32_t colour, bool certified, bool reverse, const TMatrix4& m,
                 std::vector<uint32_t>& indices, std::vector<TFace>& faces) {
        double p[4][3];
        for (int i = 0; i < n; ++i)
            Transform(src[reverse ? n - 1 - i : i], m, p[i]);
        double u[3], v[3];
        // The normal comes from the first three points only, (p1-p0) x (p2-p0); the fourth point
        // of a quad is not used.
        for (int k = 0; k < 3; ++k) {
            u[k] = p[1][k] - p[0][k];
            v[k] = p[2][k] - p[0][k];
        }
        double nrm[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double len = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
        // A degenerate face keeps a zero normal instead of dividing by zero.
        if (len > 0)
            for (double& x : nrm)
                x /= len;
        // first is taken before this face's indices are appended.
        faces.push_back({colour, certified, static_cast<uint32_t>(indices.size())});
        NoteColour(colour, certified);
        for (int i = 0; i < n; ++i)
            indices.push_back(AddPair(p[i], nrm));
    }

    uint32_t AddPair(const double pos[3], const double nrm[3]) {
        int64_t r[6];
        for (int k = 0; k < 3; ++k) {
            // Positions and normals are snapped to 0.0001: 1.23456 becomes 12345.6, which rounds
            // to 12346 and gives 1.2346.
            r[k] = static_cast<int64_t>(std::nearbyint(pos[k] * 10000.0));
            r[3 + k] = static_cast<int64_t>(std::nearbyint(nrm[k] * 10000.0));
        }
        const TVec3 sp{static_cast<float>(r[0] / 10000.0), static_cast<float>(r[1] / 10000.0),
                       static_cast<float>(r[2] / 10000.0)};
        const TVec3 sn{static_cast<float>(r[3] / 10000.0), static_cast<float>(r[4] / 10000.0),
                       static_cast<float>(r[5] / 10000.0)};
        // The sum of the six integers is a cheap key, and different pairs can share it, so the
        // chain below compares the exact values.
        const int64_t key = r[0] + r[1] + r[2] + r[3] + r[4] + r[5];
        auto [it, fresh] = lookup_.try_emplace(key, kNone);
        // it->second is the newest pair with this key, and next_ links each pair to the one before
        // it; kNone ends the chain.
        for (uint32_t i = it->second; i != kNone; i = next_[i])
            if (std::memcmp(&vertices_[i], &sp, sizeof sp) == 0 &&
                std::memcmp(&normals_[i], &sn, sizeof sn) == 0)
                return i;
        const auto index = static_cast<uint32_t>(vertices_.size());
        vertices_.push_back(sp);
        normals_.push_back(sn);
        // The new pair becomes the head of its chain.
        next_.push_back(it->second);
        it->second = index;
        return index;
    }

    void NoteColour(int32_t colour, bool certified) {
        // Colours are kept in the order first seen, which becomes the batch order. They are added
        // only from AddFace, so every batch has at least one face.
        std::vector<int32_t>& list = certified ? certColours_ : plainColours_;
        if (std::find(list.begin(), list.end(), colour) == list.end()) list.push_back(colour);
    }

    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    const TLDReferenceFilter* filter_;
    std::vector<TVec3> vertices_, normals_;
    std::vector<uint32_t> next_; // chains of pairs with equal keys
    std::unordered_map<int64_t, uint32_t> lookup_;
    std::vector<uint32_t> triangles_, quads_;
    std::vector<TFace> triFaces_, quadFaces_;
    std::vector<int32_t> certColours_, plainColours_;
    std::unordered_set<const TLDContent*> onPath_;
};

void TOptimiser::Finish(TLDOptimisedData& out, TLDOptimiseStats& stats) {
    vertices_.shrink_to_fit();
    normals_.shrink_to_fit();
    // Anything already in out is cleared before it is filled.
    out = {};
    out.vertices = std::move(vertices_);
    out.normals = std::move(normals_);
    out.triIndices.reserve(triangles_.size());
    out.quadIndices.reserve(quads_.size());
    // Each call scans every face, so the cost is the number of faces times the number of colours.
    auto batchOf = [&](int32_t colour, bool certified) {
        TLDBatch b;
        b.colour = colour;
        // Only faces whose colour 16 was inherited all the way up to the root stay inheriting.
        b.inherits = colour == 16;
        // Starts and counts are in faces, not in indices.
        b.triStart = static_cast<int32_t>(out.triIndices.size() / 3);
        b.quadStart = static_cast<int32_t>(out.quadIndices.size() / 4);
        for (const TFace& f : triFaces_)
            if (f.colour == colour && f.certified == certified)
                out.triIndices.insert(out.triIndices.end(), triangles_.begin() + f.first,
                                      triangles_.begin() + f.first + 3);
        for (const TFace& f : quadFaces_)
            if (f.colour == colour && f.certified == certified)
                out.quadIndices.insert(out.quadIndices.end(), quads_.begin() + f.first,
                                       quads_.begin() + f.first + 4);
        b.triCount = static_cast<int32_t>(out.triIndices.size() / 3) - b.triStart;
        b.quadCount = static_cast<int32_t>(out.quadIndices.size() / 4) - b.quadStart;
        out.batches.push_back(PackBatch(b));
    };
    // Certified batches go first, so the first certifiedBatches records are exactly the certified
    // ones.
    for (int32_t colour : certColours_)
        batchOf(colour, true);
    for (int32_t colour : plainColours_)
        batchOf(colour, false);
    out.certifiedBatches = static_cast<int32_t>(certColours_.size());
    stats.triangles = static_cast<int64_t>(triFaces_.size());
    stats.quads = static_cast<int64_t>(quadFaces_.size());
    stats.rawPairs = 3 * stats.triangles + 4 * stats.quads;
    stats.pairs = static_cast<int64_t>(out.vertices.size());
    stats.batches = static_cast<int>(out.batches.size());
    stats.certifiedBatches = out.certifiedBatches;
}

void LogCounts(const TLDOptimiseStats& s, const TLDOptimisedData& d) {
    if (s.certifiedBatches == s.batches)
        LDLog(llDetail, "Part has 100% winding info.");
    else if (s.certifiedBatches > 0)
        LDLog(llDetail, "Part has mixed winding info, subparts without info will be rendered with two sided "
                        "lighting (could be slower).");
    else
        LDLog(llDetail,
              "Part has no winding info, it will be rendered with two sided lighting (could be slower).");
    const double percent =
        s.rawPairs > 0 ? 100.0 * static_cast<double>(s.pairs) / static_cast<double>(s.rawPairs) : 0;
    // Counts 24 bytes per pair and 4 per index.
    const auto memory =
        static_cast<int64_t>(24 * d.vertices.size() + 4 * (d.triIndices.size() + d.quadIndices.size()));
    LDLogFmt(llDetail, "Optimized counts: %1 vertex/normal pairs. %2 % of raw data (%3 memory)", liNone,
             {IntToStr(s.pairs), FloatToStrF(percent, 1), ByteSizeText(memory)});
}

} // namespace

TLDOptimiseStats OptimiseInto(const TLDContent& content, TLDOptimisedData& out,
                              const TLDReferenceFilter& filter) {
    TLDOptimiseStats stats;
    int64_t t = 0, q = 0;
    // The counts only size the reservations.
    content.CountTrianglesAndQuads(t, q);
    // A rounding mode left by someone else must not change the snapping: nearbyint rounds half to even.
    const int roundingMode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    // The reservation is capped at 1 << 22 pairs; for example, 1000 triangles and 500 quads
    // reserve 5000.
    TOptimiser o(std::min<int64_t>(3 * t + 4 * q, 1 << 22), filter ? &filter : nullptr);
    // The walk starts at the identity with colour 16, certified when the part itself is, and not
    // inverted.
    o.Walk(content, MatrixIdentity(), 16, content.Certified(), false);
    o.Finish(out, stats);
    // The caller's rounding mode is restored only after Finish.
    std::fesetround(roundingMode);
    return stats;
}

float SnapCoordinate(double v) {
    // Same formula as AddPair, but it uses whatever rounding mode is current.
    return static_cast<float>(static_cast<double>(static_cast<int64_t>(std::nearbyint(v * 10000.0))) /
                              10000.0);
}

TLDOptimiseStats Optimise(TLDContent& content) {
    TLDOptimiseStats stats;
    // An already optimised content gives zeroed stats and no log output.
    if (content.Optimised()) return stats;
    const bool verbose = content.Library().Settings().verbose;
    LDLogFmt(llInfo, "Optimizing rendering data for LDraw file: %1, dir: %2.", liOpen,
             {content.Name(), content.FolderText()});
    if (verbose) {
        int64_t t = 0, q = 0;
        content.CountTrianglesAndQuads(t, q);
        LDLogFmt(llDetail, "Raw counts: %1 triangles, %2 quads, %3 vertex/normal pairs.", liNone,
                 {IntToStr(t), IntToStr(q), IntToStr(3 * t + 4 * q)});
    }
    stats = OptimiseInto(content, content.OptimisedData());
    if (verbose) LogCounts(stats, content.OptimisedData());
    // The flag is set before the cache is written.
    content.SetOptimised(true);
    LDLog(llInfo, "Done.", liClose);
    // The mesh is kept with the part's record, so that the next run reads it instead of building it.
    if (!content.InCache() || !content.CacheHasRenderData()) content.WriteCache();
    return stats;
}

} // namespace qv
