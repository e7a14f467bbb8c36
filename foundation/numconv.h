#pragma once
// Locale-free number <-> text conversions and the one rounding helper of the program.
// Every file format reads and writes numbers with "." whatever the user's locale,
// so nothing here touches printf/strtod or the process locale.

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// Strict parses: the whole text (surrounding blanks allowed) must be the number.
bool TryStrToInt(std::string_view text, int32_t& out);
bool TryStrToInt64(std::string_view text, int64_t& out);
// Accepts sign, digits, optional fraction, optional exponent, in every form real files use:
// ".25", "5.", "-1e-005", "1E+2". Rejects "," decimals, "inf", "nan" and hex.
bool TryStrToFloat(std::string_view text, double& out);
// As TryStrToFloat, but a value beyond the range of a double ("1e309") is refused instead of read as
// the largest one. Underflow still reads as zero.
bool TryStrToFiniteFloat(std::string_view text, double& out);
// For a decimal number text (no sign) that std::from_chars reported out of range: true when it is too
// large for a double, false when it is too small.
bool DecimalTextOverflows(std::string_view text);
// Hexadecimal digits only (no "0x" prefix), at most 8 of them.
bool TryHexToUInt(std::string_view text, uint32_t& out);

// Tolerant forms: an unparsable text gives the default.
int32_t StrToIntDef(std::string_view text, int32_t def = 0);
int64_t StrToInt64Def(std::string_view text, int64_t def = 0);
double StrToFloatDef(std::string_view text, double def = 0.0);

std::string IntToStr(int64_t value);
// Fixed-point with exactly `decimals` decimals, the value first rounded to 15 significant digits.
// Minus zero is written without its sign.
std::string FloatToStrF(double value, int decimals);
// Upper-case hexadecimal, zero-padded to `digits`.
std::string IntToHex(uint32_t value, int digits = 8);

// "round" everywhere in the program: half to even (2.5 -> 2, 3.5 -> 4).
int64_t RoundHalfEven(double value);

} // namespace qv
