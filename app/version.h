/*
 * The program's name and version, and the two joined as one text.
 */
#pragma once

namespace qv {

inline constexpr const char* kProductName = "Quarvenith";
inline constexpr const char* kVersion = "1.2";
inline constexpr const char* kProductText = "Quarvenith 1.2";

} // namespace qv
