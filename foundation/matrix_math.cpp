// 4x4 matrices (row vectors, translation in row 3), Euler angles and quaternions.

#include "foundation/vector_math.h"

#include "foundation/numconv.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Cofactor expansion along the first row of the 3x3 with rows (a b c), (d e f), (g h i); shared by
// the float and double paths.
template <typename T> T Det3Of(T a, T b, T c, T d, T e, T f, T g, T h, T i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Determinant of the 3x3 matrix left when row `skipRow` and column `skipCol` are removed.
double MinorD(const TMatrix4& m, int skipRow, int skipCol) {
    // The nine remaining entries are gathered row by row, so the minor keeps the orientation of m.
    double v[9];
    int k = 0;
    for (int r = 0; r < 4; ++r) {
        if (r == skipRow) continue;
        for (int c = 0; c < 4; ++c) {
            if (c != skipCol) v[k++] = m(r, c);
        }
    }
    return Det3Of(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}

} // namespace

// The flat index is 4 * row + column, so 0, 5, 10 and 15 are the diagonal and 12..14 the
// translation row.
TMatrix4 MatrixIdentity() {
    TMatrix4 m;
    m[0] = m[5] = m[10] = m[15] = 1.0;
    return m;
}

TMatrix4 MatrixTranslation(double x, double y, double z) {
    TMatrix4 m = MatrixIdentity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// The product goes to a temporary first, so out may be a or b itself, as MatrixFromEuler passes
// it.
void MatrixMultiply(const TMatrix4& a, const TMatrix4& b, TMatrix4& out) {
    TMatrix4 t;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            t(r, c) = a(r, 0) * b(0, c) + a(r, 1) * b(1, c) + a(r, 2) * b(2, c) + a(r, 3) * b(3, c);
    }
    out = t;
}

// p is the row vector (x, y, z, 1) times m; column 3 gives w, which divides the result. When w is
// exactly zero, p is left unchanged.
bool MatrixTransformPoint(TVec3D& p, const TMatrix4& m) {
    const double w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
    if (w == 0.0) return false;
    const double x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    const double y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
    const double z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
    p = {x / w, y / w, z / w};
    return true;
}

bool MatrixTransformPoint(TVec3& p, const TMatrix4& m) {
    TVec3D d{p.x, p.y, p.z};
    if (!MatrixTransformPoint(d, m)) return false;
    p = {static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z)};
    return true;
}

float Det3(const std::array<float, 9>& v) {
    return Det3Of(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}

// Expands along row 0 with signs + - + -, each minor rounded to float; MatrixInvert uses it only
// as a singularity test.
double MatrixDeterminant(const TMatrix4& m) {
    double d = 0;
    for (int col = 0; col < 4; ++col) {
        std::array<float, 9> minor{};
        size_t k = 0;
        for (int r = 1; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                if (c != col) minor[k++] = static_cast<float>(m(r, c));
            }
        }
        const double term = m(0, col) * static_cast<double>(Det3(minor));
        d += (col % 2 == 0) ? term : -term;
    }
    return d;
}

bool MatrixInvert(TMatrix4& m) {
    // cof(r, c) is the signed minor of entry (r, c); the inverse is its transpose divided by the
    // determinant, so the loop below reads cof(c, r).
    TMatrix4 cof;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            cof(r, c) = ((r + c) % 2 == 0 ? 1.0 : -1.0) * MinorD(m, r, c);
    }
    // The singular test is the one of MatrixDeterminant; the division uses the double-precision
    // determinant, since single-precision minors would leave errors of 1e-7 relative in the inverse,
    // more than the four decimals of LDraw positions far from the origin allow.
    const double exact = m[0] * cof[0] + m[1] * cof[1] + m[2] * cof[2] + m[3] * cof[3];
    // Either determinant under 1e-100 counts as singular, and m is then replaced by the identity,
    // not left as it was.
    if (std::fabs(MatrixDeterminant(m)) < 1e-100 || std::fabs(exact) < 1e-100) {
        m = MatrixIdentity();
        return false;
    }
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            m(r, c) = cof(c, r) / exact;
    }
    return true;
}

// Scales all 16 entries, column 3 included; in MatrixTransformPoint a nonzero s cancels in the
// division by w.
void MatrixScale(TMatrix4& m, double s) {
    for (double& v : m.m)
        v *= s;
}

void MatrixTranspose(TMatrix4& m) {
    // Only pairs above the diagonal are visited, each once; visiting both halves would swap every
    // pair back.
    for (int r = 0; r < 4; ++r) {
        for (int c = r + 1; c < 4; ++c)
            std::swap(m(r, c), m(c, r));
    }
}

// The upper 3x3 is kept with any scale in it; column 3 and the translation row are cleared.
TMatrix4 MatrixRotationOnly(const TMatrix4& m) {
    TMatrix4 out = m;
    out[3] = out[7] = out[11] = 0;
    out[12] = out[13] = out[14] = 0;
    out[15] = 1;
    return out;
}

TVec3 MatrixGetTranslation(const TMatrix4& m) {
    return {static_cast<float>(m[12]), static_cast<float>(m[13]), static_cast<float>(m[14])};
}

void MatrixSetTranslation(TMatrix4& m, const TVec3& v) {
    m[12] = v.x;
    m[13] = v.y;
    m[14] = v.z;
}

// A grid test, not a distance: with 4 decimals, 0.00004 and 0.00006 scale to 0.4 and 0.6, round to
// 0 and 1, and differ though only 0.00002 apart.
bool MatrixSameWithin(const TMatrix4& a, const TMatrix4& b, int decimals) {
    const double f = std::pow(10.0, decimals);
    for (int i = 0; i < 16; ++i) {
        if (RoundHalfEven(f * a[i]) != RoundHalfEven(f * b[i])) return false;
    }
    return true;
}

bool MatrixIsIdentity(const TMatrix4& m, int decimals) {
    return MatrixSameWithin(m, MatrixIdentity(), decimals);
}

// Laid out for row vectors p * m; the axis needs unit length for the result to be a pure rotation.
TMatrix4 MatrixAxisAngle(bool degrees, double angle, double ax, double ay, double az) {
    if (degrees) angle *= kDegToRad;
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    TMatrix4 m;
    m(0, 0) = ax * ax + c * (1 - ax * ax);
    m(0, 1) = ax * ay * t + az * s;
    m(0, 2) = ax * az * t - ay * s;
    m(1, 0) = ax * ay * t - az * s;
    m(1, 1) = ay * ay + c * (1 - ay * ay);
    m(1, 2) = ay * az * t + ax * s;
    m(2, 0) = ax * az * t + ay * s;
    m(2, 1) = ay * az * t - ax * s;
    m(2, 2) = az * az + c * (1 - az * az);
    m(3, 3) = 1;
    return m;
}

TMatrix4 MatrixFromEuler(double ax, double ay, double az) {
    // The product is Rz * Ry * Rx in degrees, so p * m turns about Z first, then Y, then X; a zero
    // angle's factor would be the identity and is skipped.
    TMatrix4 m = ax != 0 ? MatrixAxisAngle(true, ax, 1, 0, 0) : MatrixIdentity();
    if (ay != 0) MatrixMultiply(MatrixAxisAngle(true, ay, 0, 1, 0), m, m);
    if (az != 0) MatrixMultiply(MatrixAxisAngle(true, az, 0, 0, 1), m, m);
    return m;
}

// Reads y from M[2][0], x from row 2 and z from column 0, and returns all three negated and in
// degrees.
TVec3D MatrixToEuler(const TMatrix4& m) {
    // Rounding can push |M[2][0]| of a pure rotation just past 1.
    const double y = std::asin(std::clamp(-m(2, 0), -1.0, 1.0));
    double x = 0, z = 0;
    if (std::fabs(std::cos(y)) <= 1e-6) {
        // Gimbal lock: M[0][1], M[1][1] are the sine and cosine of -(x + z) at y = +90 but of z - x at
        // y = -90. Weighting the sine with sin y = -M[2][0] gives -x' in both cases, with z' = 0.
        x = std::atan2(-m(2, 0) * m(0, 1), m(1, 1));
    } else {
        x = std::atan2(m(2, 1), m(2, 2));
        z = std::atan2(m(1, 0), m(0, 0));
    }
    // Adding 0.0 turns a negated zero into a plain one.
    return {-x * kRadToDeg + 0.0, -y * kRadToDeg + 0.0, -z * kRadToDeg + 0.0};
}

// ---- Quaternions ----

TMatrix4 QuatToMatrix(const TQuaternion& q) {
    // The diagonal forms 1 - 2(...) only hold for a unit quaternion, as QuatNormalize produces.
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    TMatrix4 m;
    m(0, 0) = 1 - 2 * (y * y + z * z);
    m(0, 1) = 2 * (x * y - z * w);
    m(0, 2) = 2 * (x * z + y * w);
    m(1, 0) = 2 * (x * y + z * w);
    m(1, 1) = 1 - 2 * (z * z + x * x);
    m(1, 2) = 2 * (y * z - x * w);
    m(2, 0) = 2 * (z * x - y * w);
    m(2, 1) = 2 * (y * z + x * w);
    m(2, 2) = 1 - 2 * (y * y + x * x);
    m(3, 3) = 1;
    return m;
}

// The vector part is w2 * v1 + w1 * v2 plus the cross term, the scalar w1 * w2 minus the dot; sums
// run in double, then narrow to float.
TQuaternion QuatMultiply(const TQuaternion& q1, const TQuaternion& q2) {
    const TVec3 v1{q1.x, q1.y, q1.z}, v2{q2.x, q2.y, q2.z};
    const TVec3 cross = Vec3Cross(v2, v1);
    TQuaternion out;
    out.x = static_cast<float>(double(v1.x) * q2.w + double(v2.x) * q1.w + cross.x);
    out.y = static_cast<float>(double(v1.y) * q2.w + double(v2.y) * q1.w + cross.y);
    out.z = static_cast<float>(double(v1.z) * q2.w + double(v2.z) * q1.w + cross.z);
    out.w = static_cast<float>(double(q1.w) * q2.w - Vec3Dot(v1, v2));
    return out;
}

bool QuatNormalize(TQuaternion& q) {
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    const double len = std::sqrt(x * x + y * y + z * z + w * w);
    // !(len > 0) rejects zero and NaN, isfinite rejects infinity; q is left unchanged in both
    // cases.
    if (!(len > 0) || !std::isfinite(len)) return false;
    q = {static_cast<float>(x / len), static_cast<float>(y / len), static_cast<float>(z / len),
         static_cast<float>(w / len)};
    return true;
}

TQuaternion MatrixToQuat(const TMatrix4& m) {
    auto f = [](double v) { return static_cast<float>(v); };
    const double m00 = m(0, 0), m11 = m(1, 1), m22 = m(2, 2);
    // For a unit rotation s = trace + 1 = 4w², so r = 4w; the identity gives r = 4, w = 1, x = y =
    // z = 0. The differences match QuatToMatrix's layout, so q is read back up to sign.
    const double s = m00 + m11 + m22 + 1;
    if (s > 1e-8) {
        const double r = 2 * std::sqrt(s);
        return {f((m(2, 1) - m(1, 2)) / r), f((m(0, 2) - m(2, 0)) / r), f((m(1, 0) - m(0, 1)) / r), f(r / 4)};
    }
    // Near a half turn w vanishes; divide by the largest of x, y, z instead.
    if (m00 > m11 && m00 > m22) {
        // Here r = 4|x|: a half turn about X (m00 = 1, m11 = m22 = -1) has s = 0 and gives r = 4,
        // x = 1, w = 0.
        const double r = 2 * std::sqrt(1 + m00 - m11 - m22);
        return {f(r / 4), f((m(1, 0) + m(0, 1)) / r), f((m(0, 2) + m(2, 0)) / r), f((m(2, 1) - m(1, 2)) / r)};
    }
    if (m11 > m22) {
        const double r = 2 * std::sqrt(1 + m11 - m00 - m22);
        return {f((m(1, 0) + m(0, 1)) / r), f(r / 4), f((m(2, 1) + m(1, 2)) / r), f((m(0, 2) - m(2, 0)) / r)};
    }
    const double r = 2 * std::sqrt(1 + m22 - m00 - m11);
    return {f((m(0, 2) + m(2, 0)) / r), f((m(2, 1) + m(1, 2)) / r), f(r / 4), f((m(1, 0) - m(0, 1)) / r)};
}

} // namespace qv
