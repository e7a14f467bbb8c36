#pragma once
// Reading the OpenGL version string and the minimum the drawing code needs.

#include <string>

namespace qv {

inline constexpr float kMinimumGLVersion = 1.1f;

// Major + minor / 10^(digits of the minor), from the leading digits of each component, so a vendor
// suffix does not spoil it: "4.5 (Compatibility Profile) Mesa 22.3.6" gives 4.5, "1.5.0" 1.5,
// "2.10" 2.1. Fewer than two components, or a component without leading digits, give 0.
float ParseGLVersion(const std::string& text);

// The error text for a version below the minimum, or empty when the version is enough.
std::string GLVersionProblem(float version);

} // namespace qv
