// Vectors, colours and the text forms of vectors and matrices. The matrix and quaternion arithmetic is in
// matrix_math.cpp.

#include "foundation/vector_math.h"

#include "foundation/numconv.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace qv {

namespace {

// Squares and sums in double, so float components near 1e20 or 1e-20 neither overflow nor
// underflow before the root. Vec3Length, Vec3Normalize and Vec3AngleBetween all rely on it.
double LengthD(const TVec3& v) {
    const double x = v.x, y = v.y, z = v.z;
    return std::sqrt(x * x + y * y + z * z);
}

} // namespace

TVec3 Vec3Add(const TVec3& a, const TVec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
TVec3 Vec3Sub(const TVec3& a, const TVec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Vec3Length(const TVec3& v) {
    return static_cast<float>(LengthD(v));
}
float Vec3Distance(const TVec3& a, const TVec3& b) {
    return Vec3Length(Vec3Sub(b, a));
}

float Vec3Dot(const TVec3& a, const TVec3& b) {
    // Each product is widened to double before summing, and the sum is rounded to float only once.
    return static_cast<float>(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}

TVec3 Vec3Cross(const TVec3& a, const TVec3& b) {
    return {static_cast<float>(double(a.y) * b.z - double(a.z) * b.y),
            static_cast<float>(double(a.z) * b.x - double(a.x) * b.z),
            static_cast<float>(double(a.x) * b.y - double(a.y) * b.x)};
}

void Vec3Scale(TVec3& v, float s) {
    v.x *= s;
    v.y *= s;
    v.z *= s;
}

bool Vec3Normalize(TVec3& v) {
    const double len = LengthD(v);
    // The negated comparison also rejects a NaN length, and an infinite length is refused as well.
    // On false, v is left exactly as it was.
    if (!(len > 0) || !std::isfinite(len)) return false;
    v = {static_cast<float>(v.x / len), static_cast<float>(v.y / len), static_cast<float>(v.z / len)};
    return true;
}

bool Vec3Direction(const TVec3& a, const TVec3& b, TVec3& out) {
    TVec3 d = Vec3Sub(b, a);
    // Normalises a local copy, so `out` is written only when a and b differ.
    if (!Vec3Normalize(d)) return false;
    out = d;
    return true;
}

TVec3 TriangleNormal(const TVec3& p0, const TVec3& p1, const TVec3& p2) {
    TVec3 n = Vec3Cross(Vec3Sub(p1, p0), Vec3Sub(p2, p0));
    Vec3Normalize(n); // a degenerate triangle keeps its zero normal
    return n;
}

bool Vec3SameWithin(const TVec3& a, const TVec3& b, double eps) {
    return std::fabs(double(a.x) - b.x) < eps && std::fabs(double(a.y) - b.y) < eps &&
           std::fabs(double(a.z) - b.z) < eps;
}

double Vec3AngleBetween(const TVec3& a, const TVec3& b, bool degrees) {
    // In double throughout: a float cosine cannot tell angles below about 0.02 degrees from 0.
    const double la = LengthD(a), lb = LengthD(b);
    double cosine = 0; // a zero vector has no direction: perpendicular to everything
    if (la > 0 && lb > 0) {
        cosine = (double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z) / (la * lb);
        // Rounding can put the cosine of (anti)parallel vectors just beyond 1, where acos has no value.
        cosine = std::clamp(cosine, -1.0, 1.0);
    }
    const double angle = std::acos(cosine);
    // Example: (1, 0, 0) and (0, 1, 0) give cosine 0, acos 1.5708, and 90 in degrees.
    return degrees ? angle * kRadToDeg : angle;
}

void Vec3Swap(TVec3& a, TVec3& b) {
    std::swap(a, b);
}

void RotateVec3List(std::span<TVec3> list) {
    // Lists of zero or one element are left alone; {a, b, c} becomes {b, c, a}.
    if (list.size() > 1) std::rotate(list.begin(), list.begin() + 1, list.end());
}

TNearDuplicates CountNearDuplicates(std::span<const TVec3> list) {
    TNearDuplicates result;
    for (size_t i = 0; i < list.size(); ++i) {
        for (size_t j = i + 1; j < list.size(); ++j) {
            // Every pair is compared, which is quadratic in the list size. Three mutually close
            // points count as 3 pairs, and firstIndex is the smallest i that has a close partner
            // later in the list.
            if (!Vec3SameWithin(list[i], list[j], 0.00001)) continue;
            if (result.pairs == 0) result.firstIndex = static_cast<int>(i);
            ++result.pairs;
        }
    }
    return result;
}

namespace {

void AppendVec3(std::string& out, const TVec3& v, int decimals, const char* sep) {
    out += FloatToStrF(v.x, decimals);
    out += sep;
    out += FloatToStrF(v.y, decimals);
    out += sep;
    out += FloatToStrF(v.z, decimals);
}

} // namespace

std::string Vec3ToText(const TVec3& v) {
    std::string out;
    AppendVec3(out, v, 4, " ");
    return out;
}

std::string Vec3ListToText(std::span<const TVec3> list, int decimals) {
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += "; ";
        AppendVec3(out, list[i], decimals, ", ");
    }
    return out;
}

std::string MatrixToText(const TMatrix4& m, int decimals, bool ldrawOrder) {
    static constexpr int kRowByRow[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // LDraw order puts the translation x y z (row 3) first. The 3x3 part follows column by column
    // (0, 4, 8 is column 0), which transposes it from this row-vector layout.
    static constexpr int kLDraw[] = {12, 13, 14, 0, 4, 8, 1, 5, 9, 2, 6, 10};
    const std::span<const int> order =
        ldrawOrder ? std::span<const int>(kLDraw) : std::span<const int>(kRowByRow);
    std::string out;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0) out += ", ";
        out += FloatToStrF(m[order[i]], decimals);
    }
    return out;
}

// ---- Colours ----

TColorRGBA ColorFromRGB(uint32_t rgb) {
    // Red is read from bits 16 to 23 and blue from the low byte. Example: 0xFF8000 gives red 1,
    // green 128/255 (about 0.502) and blue 0.
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, 1.0f};
}

TColorRGBA ColorScale(const TColorRGBA& c, float f) {
    return {c.red * f, c.green * f, c.blue * f, c.alpha};
}

TColorRGBA ColorClamp(const TColorRGBA& c) {
    return {std::clamp(c.red, 0.0f, 1.0f), std::clamp(c.green, 0.0f, 1.0f), std::clamp(c.blue, 0.0f, 1.0f),
            c.alpha};
}

bool ColorSameWithin(const TColorRGBA& a, const TColorRGBA& b, bool withAlpha, double factor) {
    // Example with factor 255: 0.5 and 0.501 scale to 127.5 and 127.755, which both round to 128,
    // so they count as equal.
    auto same = [factor](float u, float v) { return RoundHalfEven(factor * u) == RoundHalfEven(factor * v); };
    return same(a.red, b.red) && same(a.green, b.green) && same(a.blue, b.blue) &&
           (!withAlpha || same(a.alpha, b.alpha));
}

// ---- Aligned columns ----

int ColumnWidth(std::span<const double> values, int decimals) {
    // Only the smallest and largest values are inspected, as the longest integer part belongs to
    // one of them. Starting both at 0 makes an empty list measure like a single 0.
    double lo = 0, hi = 0;
    if (!values.empty()) {
        const auto [mn, mx] = std::minmax_element(values.begin(), values.end());
        lo = *mn;
        hi = *mx;
    }
    // The integer part as a whole number; FloatToStrF writes -0 (from -0.5) as "0".
    auto intLength = [](double v) { return static_cast<int>(FloatToStrF(std::trunc(v), 0).size()); };
    const int a = intLength(lo);
    // Example: -3.2 and 12.7 with 2 decimals give a = 2 (for "-3") and b = 2 + 1 = 3, so the width
    // is 3 + 2 + 1 = 6.
    const int b = intLength(hi) + (lo < 0 ? 1 : 0);
    return std::max(a, b) + std::max(decimals, 0) + 1;
}

int ColumnWidth(std::span<const TVec3> list, int decimals) {
    std::vector<double> values;
    values.reserve(list.size() * 3);
    // Components are widened to double, as in the colour and matrix overloads, so one width covers
    // every column of the list.
    for (const TVec3& v : list)
        values.insert(values.end(), {v.x, v.y, v.z});
    return ColumnWidth(values, decimals);
}

int ColumnWidth(std::span<const TColorRGBA> list, int decimals) {
    std::vector<double> values;
    values.reserve(list.size() * 4);
    for (const TColorRGBA& c : list)
        values.insert(values.end(), {c.red, c.green, c.blue, c.alpha});
    return ColumnWidth(values, decimals);
}

int ColumnWidth(std::span<const TMatrix4> list, int decimals) {
    std::vector<double> values;
    values.reserve(list.size() * 16);
    for (const TMatrix4& m : list)
        values.insert(values.end(), m.m.begin(), m.m.end());
    return ColumnWidth(values, decimals);
}

} // namespace qv
