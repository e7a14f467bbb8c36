/*
 * Implements the locale-free conversions on std::from_chars and std::to_chars. Strict parsers must
 * consume the whole trimmed text, the *Def wrappers fall back to a default, and the writers
 * produce decimal, fixed-point and hex text. DecimalTextOverflows tells ParseFloat on which side
 * an out-of-range float fell.
 */
#include "foundation/numconv.h"

#include "foundation/text_utils.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// from_chars takes a '-' but no '+', so one '+' is removed by hand; a value outside T fails with
// result_out_of_range, and out is written only on success.
template <typename T> bool ParseInteger(std::string_view text, T& out) {
    std::string_view s = TrimView(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    T value{};
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 10);
    // Trailing junk such as "12ab" fails because ptr stops short of the end.
    if (ec != std::errc() || ptr != s.data() + s.size()) return false;
    out = value;
    return true;
}

} // namespace

bool TryStrToInt(std::string_view text, int32_t& out) {
    return ParseInteger(text, out);
}
bool TryStrToInt64(std::string_view text, int64_t& out) {
    return ParseInteger(text, out);
}

namespace {

bool ParseFloat(std::string_view text, double& out, bool refuseOverflow) {
    std::string_view s = TrimView(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // from_chars would also take "inf", "nan" and a second sign; allow only the decimal grammar.
    bool digits = false;
    // Only digits, '.', 'e', 'E' and signs pass this scan; their order is left to from_chars,
    // which must then consume everything.
    for (char c : s) {
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-')
            return false;
    }
    // A second leading sign ("--1") is refused here; s is non-empty because digits was set.
    if (!digits || s.front() == '+' || s.front() == '-') return false;
    double value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (ptr != s.data() + s.size()) return false;
    // "1e400" overflows and becomes the largest double, unless refused; "1e-400" does not and
    // becomes 0.0, with the sign reapplied below.
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero, overflow as the largest finite value (or not at all when refused).
        const bool overflow = DecimalTextOverflows(s);
        if (overflow && refuseOverflow) return false;
        value = overflow ? std::numeric_limits<double>::max() : 0.0;
    } else if (ec != std::errc()) {
        return false;
    }
    out = negative ? -value : value;
    return true;
}

} // namespace

bool TryStrToFloat(std::string_view text, double& out) {
    return ParseFloat(text, out, false);
}

bool TryStrToFiniteFloat(std::string_view text, double& out) {
    return ParseFloat(text, out, true);
}

// lead ends one above the power of ten of the first nonzero digit: "123.4e2" gives 3 + 2 = 5,
// overflow; "0.001e-5" gives -2 - 5 = -7, underflow.
bool DecimalTextOverflows(std::string_view text) {
    // The power of ten of the first non-zero digit, plus the exponent: out of range and above zero can
    // only be too large, out of range and below zero only too small.
    int64_t lead = 0;
    bool seenPoint = false, seenDigit = false;
    size_t i = 0;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        const char c = text[i];
        if (c == '.') {
            seenPoint = true;
        } else if (c >= '0' && c <= '9') {
            if (c != '0') seenDigit = true;
            if (seenDigit && !seenPoint) ++lead;
            if (!seenDigit && seenPoint) --lead;
        }
    }
    if (!seenDigit) return false;
    int64_t exponent = 0;
    if (i + 1 < text.size()) {
        std::string_view e = text.substr(i + 1);
        const bool negative = !e.empty() && e.front() == '-';
        if (!e.empty() && (e.front() == '+' || e.front() == '-')) e.remove_prefix(1);
        auto [ptr, ec] = std::from_chars(e.data(), e.data() + e.size(), exponent);
        // An exponent beyond int64 is clamped to a value that outweighs any lead; a '-' then makes
        // it underflow.
        if (ec == std::errc::result_out_of_range) exponent = std::numeric_limits<int32_t>::max();
        if (negative) exponent = -exponent;
    }
    return lead + exponent > 0;
}

// Eight hex digits fill 32 bits; "0x1F" fails at the 'x' because ptr stops there.
bool TryHexToUInt(std::string_view text, uint32_t& out) {
    std::string_view s = TrimView(text);
    if (s.empty() || s.size() > 8) return false;
    uint32_t value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 16);
    if (ec != std::errc() || ptr != s.data() + s.size()) return false;
    out = value;
    return true;
}

int32_t StrToIntDef(std::string_view text, int32_t def) {
    int32_t v;
    return TryStrToInt(text, v) ? v : def;
}

int64_t StrToInt64Def(std::string_view text, int64_t def) {
    int64_t v;
    return TryStrToInt64(text, v) ? v : def;
}

double StrToFloatDef(std::string_view text, double def) {
    double v;
    return TryStrToFloat(text, v) ? v : def;
}

// 24 bytes hold the 20 characters of the most negative int64.
std::string IntToStr(int64_t value) {
    char buf[24];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, ptr);
}

std::string FloatToStrF(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    if (!std::isfinite(value)) value = 0;
    // Round to 15 significant digits first, so 0.1 + 0.2 prints as 0.3000... and not 0.30000000000000004.
    char sci[40];
    auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 14);
    double rounded = value;
    std::from_chars(sci, r.ptr, rounded);
    // The largest double prints with 309 integer digits; when sign, point and decimals no longer
    // fit in 400 bytes, to_chars fails and the result is empty.
    std::string out(400, '\0');
    auto [ptr, ec] =
        std::to_chars(out.data(), out.data() + out.size(), rounded, std::chars_format::fixed, decimals);
    out.resize(ec == std::errc() ? static_cast<size_t>(ptr - out.data()) : 0);
    // Text made only of '-', '0' and '.' is a negative zero after rounding: -0.0001 with 2
    // decimals gives "-0.00", written as "0.00".
    if (!out.empty() && out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos)
        out.erase(0, 1);
    return out;
}

// The do-while writes "0" for zero; padding only lengthens, so IntToHex(0x1234, 2) gives "1234".
std::string IntToHex(uint32_t value, int digits) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    do {
        out.insert(out.begin(), kHex[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (static_cast<int>(out.size()) < digits) out.insert(0, static_cast<size_t>(digits) - out.size(), '0');
    return out;
}

int64_t RoundHalfEven(double value) {
    // nearbyint honours the current rounding mode, which is round-to-nearest-even unless someone changed it.
    return static_cast<int64_t>(std::nearbyint(value));
}

} // namespace qv
