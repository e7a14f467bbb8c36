#pragma once
// The program's own small geometry library: single-precision vectors, double-precision 4x4 matrices,
// quaternions and colours.
//
// Conventions shared by everything that stores or renders a position or orientation:
// - Points are row vectors, p' = p x M; the translation sits in row 3 (indices 12, 13, 14) and
//   index 15 is the homogeneous scale. Element (row r, column c) is at index 4r + c.
// - Angles are degrees at every interface unless a flag says otherwise.
// - Vector results are rounded to 32-bit floats; intermediate sums and products are taken in double,
//   so lengths of very small or very large vectors neither underflow nor overflow.
//
// Operations that would divide by zero (normalising a zero vector, a homogeneous w of 0, a singular
// matrix) say so through their bool result and leave a well-defined value behind.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace qv {

// Radians to degrees, with the digits every stored angle was computed with.
inline constexpr double kRadToDeg = 57.295779513082320877;
inline constexpr double kDegToRad = 0.017453292519943295769; // pi / 180

struct TVec3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const TVec3&) const = default;
};

// 64-bit coordinates: points transformed without loss, and Euler angles extracted from a matrix.
struct TVec3D {
    double x = 0, y = 0, z = 0;
    bool operator==(const TVec3D&) const = default;
};

struct TMatrix4 {
    std::array<double, 16> m{}; // row-major; a default matrix is all zeros, not the identity

    double& operator[](int i) { return m[static_cast<size_t>(i)]; }
    double operator[](int i) const { return m[static_cast<size_t>(i)]; }
    double& operator()(int row, int col) { return m[static_cast<size_t>(4 * row + col)]; }
    double operator()(int row, int col) const { return m[static_cast<size_t>(4 * row + col)]; }
    bool operator==(const TMatrix4&) const = default;
};

// Vector part x, y, z; scalar part w.
struct TQuaternion {
    float x = 0, y = 0, z = 0, w = 1;
    bool operator==(const TQuaternion&) const = default;
};

struct TColorRGBA {
    float red = 0, green = 0, blue = 0, alpha = 1; // each 0..1
    bool operator==(const TColorRGBA&) const = default;
};

// ---- Vectors ----

inline TVec3 Vec3(float x, float y, float z) {
    return TVec3{x, y, z};
}
inline TVec3 Vec3Zero() {
    return TVec3{};
}
TVec3 Vec3Add(const TVec3& a, const TVec3& b);
TVec3 Vec3Sub(const TVec3& a, const TVec3& b);
float Vec3Length(const TVec3& v);
float Vec3Distance(const TVec3& a, const TVec3& b); // length of b - a
float Vec3Dot(const TVec3& a, const TVec3& b);
TVec3 Vec3Cross(const TVec3& a, const TVec3& b);
void Vec3Scale(TVec3& v, float s);
// False for a vector of length 0, which stays as it is (zero).
bool Vec3Normalize(TVec3& v);
// Unit vector from a towards b into `out`; false, with `out` untouched, when a and b coincide.
bool Vec3Direction(const TVec3& a, const TVec3& b, TVec3& out);
// (p1 - p0) x (p2 - p0), normalised; the zero vector for a degenerate triangle.
TVec3 TriangleNormal(const TVec3& p0, const TVec3& p1, const TVec3& p2);
// Every component differs by strictly less than eps.
bool Vec3SameWithin(const TVec3& a, const TVec3& b, double eps);
// Angle between the directions of a and b, in degrees or radians. The cosine is clamped to -1..1, so
// (anti)parallel vectors give exactly 0 or 180 instead of NaN. A zero vector counts as perpendicular.
double Vec3AngleBetween(const TVec3& a, const TVec3& b, bool degrees);
void Vec3Swap(TVec3& a, TVec3& b);
// Shifts every value one place towards the start; the first one moves to the end.
void RotateVec3List(std::span<TVec3> list);

struct TNearDuplicates {
    int pairs = 0;       // pairs i < j that are the same within 0.00001
    int firstIndex = -1; // i of the first such pair, -1 when there is none
};
TNearDuplicates CountNearDuplicates(std::span<const TVec3> list);

// "x y z" with 4 decimals.
std::string Vec3ToText(const TVec3& v);
// "x, y, z; x, y, z; ..."
std::string Vec3ListToText(std::span<const TVec3> list, int decimals);

// ---- Matrices ----

TMatrix4 MatrixIdentity();
TMatrix4 MatrixTranslation(double x, double y, double z);
// out = a x b. Computed into a temporary, so out may be a or b.
void MatrixMultiply(const TMatrix4& a, const TMatrix4& b, TMatrix4& out);
inline TMatrix4 MatrixMultiply(const TMatrix4& a, const TMatrix4& b) {
    TMatrix4 out;
    MatrixMultiply(a, b, out);
    return out;
}
// p = (p, 1) x m with x, y, z divided by the resulting w. False, with p untouched, when w is 0
// (a point that the projection sends to infinity).
bool MatrixTransformPoint(TVec3& p, const TMatrix4& m);
bool MatrixTransformPoint(TVec3D& p, const TMatrix4& m);

// Determinant of nine values given row by row, in single precision.
float Det3(const std::array<float, 9>& v);
// Expansion along row 0 with single-precision 3x3 minors of rows 1..3.
double MatrixDeterminant(const TMatrix4& m);
// m becomes its inverse. A singular matrix (|determinant| < 1e-100) becomes the identity and the
// result is false.
bool MatrixInvert(TMatrix4& m);
void MatrixScale(TMatrix4& m, double s); // every element
void MatrixTranspose(TMatrix4& m);
// Copy without translation and projection: row 3 = (0, 0, 0, 1), column 3 of rows 0..2 = 0.
TMatrix4 MatrixRotationOnly(const TMatrix4& m);
TVec3 MatrixGetTranslation(const TMatrix4& m);
void MatrixSetTranslation(TMatrix4& m, const TVec3& v);
// Equal once every element is scaled by 10^decimals and rounded half to even.
bool MatrixSameWithin(const TMatrix4& a, const TMatrix4& b, int decimals);
bool MatrixIsIdentity(const TMatrix4& m, int decimals);

// Rotation by `angle` about the unit axis (ax, ay, az); counter-clockwise seen from the axis tip, so 90
// degrees about Z takes (1, 0, 0) to (0, 1, 0).
TMatrix4 MatrixAxisAngle(bool degrees, double angle, double ax, double ay, double az);
// Rotation about X, then Y, then Z as applied to a matrix (Rz x Ry x Rx); a point is turned about Z
// first. Degrees.
TMatrix4 MatrixFromEuler(double ax, double ay, double az);
inline TMatrix4 MatrixFromEuler(const TVec3& angles) {
    return MatrixFromEuler(angles.x, angles.y, angles.z);
}
// The Euler angles (degrees) that MatrixFromEuler turns into m: y in -90..90, x and z in -180..180.
// At y = +-90 only x + z (or x - z) is defined; z is then 0.
TVec3D MatrixToEuler(const TMatrix4& m);

// The 16 elements row by row, or with `ldrawOrder` the 12 values of an LDraw type-1 line
// (x y z a b c d e f g h i), joined by ", ".
std::string MatrixToText(const TMatrix4& m, int decimals, bool ldrawOrder);

// ---- Quaternions ----
// These follow the column-vector convention, unlike the matrices above: QuatToMatrix(MatrixToQuat(m))
// gives back m, but a quaternion built from an axis and angle turns the other way.

TMatrix4 QuatToMatrix(const TQuaternion& q);
// Vector part q1.v q2.w + q2.v q1.w + q2.v x q1.v; scalar part q1.w q2.w - q1.v . q2.v.
TQuaternion QuatMultiply(const TQuaternion& q1, const TQuaternion& q2);
// False, with q untouched, for the zero quaternion.
bool QuatNormalize(TQuaternion& q);
TQuaternion MatrixToQuat(const TMatrix4& m);

// ---- Colours ----

// From a resolved 0xRRGGBB value (the layout of a Qt QRgb; the top byte is ignored); alpha 1.
TColorRGBA ColorFromRGB(uint32_t rgb);
TColorRGBA ColorScale(const TColorRGBA& c, float f); // red, green, blue x f; alpha kept
TColorRGBA ColorClamp(const TColorRGBA& c);          // red, green, blue into 0..1; alpha kept
// Equal once each component is multiplied by `factor` and rounded half to even; alpha only on request.
bool ColorSameWithin(const TColorRGBA& a, const TColorRGBA& b, bool withAlpha, double factor);

// ---- Aligned columns ----
// Width in characters of the widest value when every component is written with `decimals` decimals,
// judged from the smallest and the largest component. An empty list counts as a single 0.
int ColumnWidth(std::span<const double> values, int decimals);
int ColumnWidth(std::span<const TVec3> list, int decimals);
int ColumnWidth(std::span<const TColorRGBA> list, int decimals);
int ColumnWidth(std::span<const TMatrix4> list, int decimals);

} // namespace qv
