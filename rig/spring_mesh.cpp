/*
 * Builds coil spring meshes, sizes them to a quad budget and exports them as LDraw text. A
 * TSpringShape is first fitted to a budget, either directly through SpringShapeWithin or through a
 * shared TSpringBudget whose grants hand their quads back when released or moved from.
 * BuildSpringMesh makes one template ring of wire cross-sections for a single winding, and builds
 * the quad and cap-triangle indices once. SetSpringLength then places copies of that ring at
 * heights from SpringRingHeight for any length, without rebuilding the indices. SpringLDrawText
 * writes the current vertices as LDraw lines.
 */
#include "rig/spring_mesh.h"

#include "app/log.h"
#include "foundation/numconv.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace qv {

namespace {

std::string Num(double v, int decimals) {
    return FloatToStrF(v, decimals);
}

// Coordinates with four decimals, separated by spaces, as they appear in an LDraw line.
std::string Vertex(const TVec3& v) {
    return Num(v.x, 4) + " " + Num(v.y, 4) + " " + Num(v.z, 4);
}

} // namespace

TSpringShape CappedSpringShape(const TSpringShape& shape, bool* capped) {
    return SpringShapeWithin(shape, kMaxSpringQuads, capped);
}

TSpringShape SpringShapeWithin(const TSpringShape& shape, int64_t maxQuads, bool* capped) {
    TSpringShape s = shape;
    // The quads a shape needs: windings × resolution × wireResolution.
    const auto total = [&] { return static_cast<int64_t>(s.totWindings) * s.resolution * s.wireResolution; };
    if (capped) *capped = false;
    if (total() <= maxQuads) return s;
    if (capped) *capped = true;
    // Both resolutions scale by the square root of the ratio, so their product shrinks by about
    // the ratio. E.g. 100 windings at 32 × 16 need 51200 quads; a budget of 12800 gives factor
    // 0.5, so 16 × 8 and exactly 12800. A budget of 0 is treated as 1.
    const double factor =
        std::sqrt(static_cast<double>(std::max<int64_t>(maxQuads, 1)) / static_cast<double>(total()));
    // The result is never below 3 and never above the wanted value, so a shape is only ever
    // reduced.
    s.resolution = std::max(3, std::min(s.resolution, static_cast<int>(s.resolution * factor)));
    s.wireResolution = std::max(3, std::min(s.wireResolution, static_cast<int>(s.wireResolution * factor)));
    // Truncation can leave the product slightly too high; the larger resolution is lowered one
    // step at a time until the shape fits or both reach 3.
    while (total() > maxQuads && (s.resolution > 3 || s.wireResolution > 3)) {
        if (s.resolution >= s.wireResolution && s.resolution > 3)
            --s.resolution;
        else
            --s.wireResolution;
    }
    // Still too many at the minimum resolutions: the windings go down, but not below
    // kMinBudgetWindings, so the result can still exceed maxQuads.
    if (total() <= maxQuads || s.totWindings <= kMinBudgetWindings) return s;
    // A thinner coil over the same length: fewer windings, the static ones keeping their share.
    const int windings = static_cast<int>(
        std::clamp<int64_t>(maxQuads / (static_cast<int64_t>(s.resolution) * s.wireResolution),
                            kMinBudgetWindings, s.totWindings));
    const double share = static_cast<double>(windings) / s.totWindings;
    // The static counts shrink in proportion and truncate; e.g. a share of 0.5 turns 5 static
    // windings into 2.
    s.fromStatic = static_cast<int>(s.fromStatic * share);
    s.toStatic = static_cast<int>(s.toStatic * share);
    s.totWindings = windings;
    return s;
}

// The moved-from grant keeps no quads, so its own Release gives nothing back a second time.
TSpringGrant::TSpringGrant(TSpringGrant&& other) noexcept
    : budget_(std::move(other.budget_)), quads_(std::exchange(other.quads_, 0)) {}

TSpringGrant& TSpringGrant::operator=(TSpringGrant&& other) noexcept {
    if (this != &other) {
        // The quads this grant held go back first, before it takes over the other grant's quads.
        Release();
        budget_ = std::move(other.budget_);
        quads_ = std::exchange(other.quads_, 0);
    }
    return *this;
}

void TSpringGrant::Release() {
    // A grant with no budget, such as a default or moved-from one, has nothing to give back.
    if (budget_) budget_->used_ -= quads_;
    budget_.reset();
    quads_ = 0;
}

TSpringShape TSpringBudget::Take(const TSpringShape& wanted, TSpringGrant& grant) {
    // The grant's old quads are freed first, so a spring that asks again is fitted to a budget
    // that no longer counts its previous share.
    grant.Release();
    bool reduced = false;
    // used_ can exceed total_ when a shape could not be reduced far enough, hence the floor of 0.
    const TSpringShape shape = SpringShapeWithin(wanted, std::max<int64_t>(total_ - used_, 0), &reduced);
    // The warning appears once per budget, because reduced_ is never reset here.
    if (reduced && !reduced_) {
        reduced_ = true;
        Logger().AddFmt(llWarning,
                        "The springs of this scene ask for more than %1 quads; those beyond are drawn with "
                        "fewer windings and wire segments.",
                        liNone, {std::to_string(total_)});
    }
    // The grant keeps the budget alive; shared_from_this requires the budget to be owned by a
    // shared_ptr.
    grant.budget_ = shared_from_this();
    // The grant records the quads of the shape actually returned, which can be more than were
    // left.
    grant.quads_ = static_cast<int64_t>(shape.totWindings) * shape.resolution * shape.wireResolution;
    used_ += grant.quads_;
    return shape;
}

TSpringMesh BuildSpringMesh(const TSpringShape& shape) {
    TSpringMesh mesh;
    mesh.shape = shape;
    const int n = shape.resolution, m = shape.wireResolution, w = shape.totWindings;
    // r is the wire radius and ri the coil's inner radius; big is the distance from the coil axis
    // (y) to the centre of the wire.
    const double r = shape.thickness / 2, ri = shape.innerDiameter / 2, big = ri + r;
    mesh.ring.reserve(static_cast<size_t>(n * m));
    mesh.ringNormals.reserve(static_cast<size_t>(n * m));
    // One template winding: n angles around the axis, each with m points around the wire's
    // circular cross-section; heights are added later.
    for (int j = 0; j < n; ++j) {
        const double theta = 2 * std::numbers::pi * j / n;
        const TVec3 centre =
            Vec3(static_cast<float>(big * std::sin(theta)), 0, static_cast<float>(big * std::cos(theta)));
        for (int k = 0; k < m; ++k) {
            const double phi = 2 * std::numbers::pi * k / m;
            const double rho = ri + r + r * std::sin(phi);
            const TVec3 p =
                Vec3(static_cast<float>(rho * std::sin(theta)), static_cast<float>(r * std::cos(phi)),
                     static_cast<float>(rho * std::cos(theta)));
            // Normals point outward from the centre of the cross-section.
            TVec3 normal = Vec3Sub(p, centre);
            Vec3Normalize(normal);
            mesh.ring.push_back(p);
            mesh.ringNormals.push_back(normal);
        }
    }
    // One ring more than the steps, so the last winding closes. E.g. 10 windings, n 16 and m 8
    // give 161 rings, 1288 ring vertices and 1280 quads, with the two cap vertices after them.
    const int64_t steps = static_cast<int64_t>(w) * n + 1;
    const auto ringVertices = static_cast<uint32_t>(steps * m);
    mesh.vertices.resize(ringVertices + 2);
    mesh.normals.resize(ringVertices + 2);
    mesh.quads.reserve(static_cast<size_t>(w) * n * m * 4);
    // Each quad joins segments k and k+1 (wrapping to 0) of one ring with the same segments of the
    // next ring.
    for (int64_t s = 0; s + 1 < steps; ++s)
        for (int k = 0; k < m; ++k) {
            const auto a = static_cast<uint32_t>(s * m + k);
            const auto a1 = static_cast<uint32_t>(s * m + (k + 1) % m);
            mesh.quads.insert(mesh.quads.end(),
                              {a, a1, a1 + static_cast<uint32_t>(m), a + static_cast<uint32_t>(m)});
        }
    const uint32_t capA = ringVertices, capB = ringVertices + 1,
                   last = ringVertices - static_cast<uint32_t>(m);
    // Each end is closed by a fan of m triangles around a cap vertex; the first fan lists its
    // corners in the opposite order to the second.
    for (int k = 0; k < m; ++k) {
        const auto k1 = static_cast<uint32_t>((k + 1) % m);
        mesh.triangles.insert(mesh.triangles.end(), {capA, k1, static_cast<uint32_t>(k)});
        mesh.triangles.insert(mesh.triangles.end(), {capB, last + static_cast<uint32_t>(k), last + k1});
    }
    mesh.normals[capA] = Vec3(-1, 0, 0);
    mesh.normals[capB] = Vec3(1, 0, 0);
    // Fills every vertex position once; later lengths only move the vertices.
    SetSpringLength(mesh, 0);
    return mesh;
}

double SpringFreeStep(const TSpringShape& s, double length) {
    const int free = s.totWindings - s.toStatic - s.fromStatic;
    // Zero when the static windings leave none free, or when the resolution is zero.
    if (free <= 0 || s.resolution <= 0) return 0;
    // The free windings share what is left after stacking fromStatic + toStatic + 1 wire
    // thicknesses. E.g. thickness 2, 2 + 2 static of 10 windings, resolution 16 and length 60 give
    // (60 − 10) / (6 × 16) ≈ 0.52 per step.
    return (length - (s.fromStatic + s.toStatic + 1) * s.thickness) /
           (static_cast<double>(free) * s.resolution);
}

double SpringRingHeight(const TSpringShape& s, int w, int j, double length) {
    const double t = s.thickness, r = t / 2, n = s.resolution;
    if (w < s.fromStatic) return r + w * t + j * t / n; // coils touching
    // Free windings rise from the top of the touching ones by the free step for each ring step.
    if (w < s.totWindings - s.toStatic)
        return r + s.fromStatic * t + SpringFreeStep(s, length) * (j + (w - s.fromStatic) * n);
    // The to-static windings hang from the top: at w = totWindings, j = 0 the height is length −
    // r, where the top cap sits.
    return j * t / n + r + length - t - t * (s.totWindings - w);
}

void SetSpringLength(TSpringMesh& mesh, double length) {
    const TSpringShape& s = mesh.shape;
    const int n = s.resolution, m = s.wireResolution;
    const int64_t steps = static_cast<int64_t>(s.totWindings) * n + 1;
    for (int64_t step = 0; step < steps; ++step) {
        // Converts a step into a winding and a position within it; the last step is w =
        // totWindings, j = 0.
        const int w = static_cast<int>(step / n), j = static_cast<int>(step % n);
        const auto y = static_cast<float>(SpringRingHeight(s, w, j, length));
        for (int k = 0; k < m; ++k) {
            // The template index comes from the position within the winding, the target index from
            // the global step.
            const size_t t = static_cast<size_t>(j * m + k), v = static_cast<size_t>(step * m + k);
            mesh.vertices[v] = Vec3(mesh.ring[t].x, mesh.ring[t].y + y, mesh.ring[t].z);
            mesh.normals[v] = mesh.ringNormals[t];
        }
    }
    const auto big = static_cast<float>(s.innerDiameter / 2 + s.thickness / 2);
    const auto r = static_cast<float>(s.thickness / 2);
    // The cap vertices sit at the wire-centre heights of the two ends, 0.25 to either side in x.
    mesh.vertices[static_cast<size_t>(steps * m)] = Vec3(-0.25f, r, big);
    mesh.vertices[static_cast<size_t>(steps * m + 1)] = Vec3(0.25f, static_cast<float>(length) - r, big);
    mesh.length = length;
}

std::string SpringShapeKey(const TSpringShape& s, double length) {
    std::string key = Num(s.innerDiameter, 2) + "-" + std::to_string(s.resolution) + "-" +
                      std::to_string(s.totWindings) + "-" + Num(s.thickness, 2) + "-" +
                      std::to_string(s.wireResolution) + "-" + std::to_string(s.fromStatic) + "-" +
                      std::to_string(s.toStatic);
    // A negative length leaves the length out, which gives a key for the shape alone.
    if (length >= 0) key += "-" + Num(length, 2);
    return key;
}

std::string SpringLDrawText(const std::string& name, const TSpringMesh& mesh) {
    const TSpringShape& s = mesh.shape;
    // Every line ends in CRLF; the first line is an LDraw comment, with the name when one is
    // given.
    std::string out = "0 //" + (name.empty() ? std::string() : " " + name) + "\r\n\r\n";
    const auto info = [&](const std::string& caption, const std::string& value) {
        out += "0 // " + caption + value + "\r\n";
    };
    info("Inner diameter: ", Num(s.innerDiameter, 2));
    info("Inner resolution: ", std::to_string(s.resolution));
    info("Wire thickness: ", Num(s.thickness, 2));
    // A negative length is shown as 0.
    info("Length: ", Num(std::max(0.0, mesh.length), 2));
    info("Wire resolution: ", std::to_string(s.wireResolution));
    info("From number of (static) windings: ", std::to_string(s.fromStatic));
    info("To number of (static) windings: ", std::to_string(s.toStatic));
    info("Total number of windings: ", std::to_string(s.totWindings));
    out += "\r\n\r\n0 // Wire core (" + std::to_string(mesh.QuadCount()) + " quads)\r\n";
    // Quads become type 4 lines and triangles type 3 lines, all in colour 16; an incomplete group
    // at the end is skipped.
    for (size_t q = 0; q + 3 < mesh.quads.size(); q += 4) {
        out += "4 16";
        for (size_t i = 0; i < 4; ++i)
            out += " " + Vertex(mesh.vertices[mesh.quads[q + i]]);
        out += "\r\n";
    }
    out += "\r\n\r\n0 // Wire endings (" + std::to_string(mesh.TriangleCount()) + " triangles)\r\n";
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        out += "3 16";
        for (size_t i = 0; i < 3; ++i)
            out += " " + Vertex(mesh.vertices[mesh.triangles[t + i]]);
        out += "\r\n";
    }
    return out;
}

} // namespace qv
