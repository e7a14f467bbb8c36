/*
 * Turns a GL_VERSION string into a float and checks it against kMinimumGLVersion. ParseGLVersion
 * reads the digits at the start and after the first dot through LeadingDigits.
 */
#include "render/gl_version.h"

#include "foundation/numconv.h"

#include <cmath>

namespace qv {

namespace {

// The value and the number of leading decimal digits of `s` from `pos`.
int LeadingDigits(const std::string& s, size_t pos, int64_t& value) {
    int n = 0;
    value = 0;
    // At most 9 digits are read, so value stays below 10^9 and the power of ten that divides the
    // minor is exact.
    while (pos + static_cast<size_t>(n) < s.size() && s[pos + static_cast<size_t>(n)] >= '0' &&
           s[pos + static_cast<size_t>(n)] <= '9' && n < 9) {
        value = value * 10 + (s[pos + static_cast<size_t>(n)] - '0');
        ++n;
    }
    return n;
}

} // namespace

float ParseGLVersion(const std::string& text) {
    const size_t dot = text.find('.');
    if (dot == std::string::npos) return 0;
    int64_t major = 0, minor = 0;
    if (LeadingDigits(text, 0, major) == 0) return 0;
    const int digits = LeadingDigits(text, dot + 1, minor);
    if (digits == 0) return 0;
    return static_cast<float>(static_cast<double>(major) +
                              static_cast<double>(minor) / std::pow(10.0, digits));
}

std::string GLVersionProblem(float version) {
    // The small margin absorbs float rounding, so a version equal to the minimum passes.
    if (version >= kMinimumGLVersion - 1e-6f) return {};
    return "OpenGL Version to old (version " + FloatToStrF(version, 2) +
           "). This application needs at least version " + FloatToStrF(kMinimumGLVersion, 2) +
           ". Please update you're drivers.";
}

} // namespace qv
