/*
 * Implements the ASCII-only text helpers declared in the header: trimming, case changes, splitting
 * and word extraction, number scanning and checking, padding, size and date/time stamps, and RGB
 * packing. Small helpers in the anonymous namespace are shared between them. ScanRun feeds
 * ScanFloat and ScanInt, ZeroPadInt (through TwoDigits) builds both stamps, and ChannelByte feeds
 * RGBFromFloats. Conversions between text and numbers go through numconv's IntToStr,
 * StrToFloatDef, StrToIntDef, FloatToStrF and RoundHalfEven. None of the functions keeps state
 * between calls.
 */
#include "foundation/text_utils.h"

#include "foundation/numconv.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace qv {

namespace {

// Every byte from 0 to 32 counts as blank, so tabs, CR, LF and other control bytes are trimmed
// too. The unsigned cast keeps UTF-8 bytes above 127, which are negative as a signed char, from
// being trimmed.
bool IsTrimmed(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

void UpperInPlace(std::string& s) {
    for (char& c : s)
        c = UpperChar(c);
}

// Trims before upper-casing, so a piece made only of blanks comes out empty and SplitText then
// drops it.
std::string FinishPiece(std::string_view piece, bool trim, bool upper) {
    std::string out(trim ? TrimView(piece) : piece);
    if (upper) UpperInPlace(out);
    return out;
}

// Skips blanks from pos, then returns the run of characters accepted by `accept` before `end`.
template <typename Accept>
std::string_view ScanRun(std::string_view text, size_t& pos, size_t end, Accept accept) {
    // Clamping lets callers pass npos, the default, to mean the end of the text.
    end = std::min(end, text.size());
    while (pos < end && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    size_t start = pos;
    while (pos < end && accept(text[pos]))
        ++pos;
    // When the blanks reach `end`, an empty view is returned, but pos stays behind the skipped
    // blanks. Example: " 12.5x" from pos 0 gives "12.5" for ScanFloat and leaves pos at 5, on the
    // 'x'.
    return start < end ? text.substr(start, pos - start) : std::string_view();
}

std::tm LocalTime(std::chrono::system_clock::time_point when) {
    std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    // localtime_r writes into this local tm rather than a shared static buffer, so concurrent
    // stamps do not overwrite each other.
    localtime_r(&t, &tm);
    return tm;
}

std::string TwoDigits(int v) {
    return ZeroPadInt(v, 2);
}

template <typename Range> int64_t Extreme(const Range& values, bool wantMax) {
    // An empty range has no element to dereference, so 0 stands in as the result.
    if (values.size() == 0) return 0;
    return wantMax ? *std::max_element(values.begin(), values.end())
                   : *std::min_element(values.begin(), values.end());
}

uint8_t ChannelByte(double v) {
    // Example: 0.5 gives 0.5 * 255 = 127.5, which rounds half to even to 128. Values of 1 and
    // above give 255; negatives and NaN give 0.
    if (!(v > 0)) return 0; // also catches NaN
    if (v >= 1) return 255;
    return static_cast<uint8_t>(RoundHalfEven(v * 255.0));
}

} // namespace

std::string Trim(std::string_view text) {
    return std::string(TrimView(text));
}

std::string TrimLeft(std::string_view text) {
    while (!text.empty() && IsTrimmed(text.front()))
        text.remove_prefix(1);
    return std::string(text);
}

std::string TrimRight(std::string_view text) {
    while (!text.empty() && IsTrimmed(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

char UpperChar(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char LowerChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string UpperCase(std::string_view text) {
    std::string out(text);
    UpperInPlace(out);
    return out;
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = LowerChar(c);
    return out;
}

bool SameText(std::string_view a, std::string_view b) {
    // Sizes are compared first, so std::equal never reads past the end of b. Only ASCII letters
    // are folded, so bytes above 127 must match exactly.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return UpperChar(x) == UpperChar(y); });
}

int SplitText(std::string_view text, std::string_view separator, std::vector<std::string>& list, bool trim,
              bool upper) {
    list.clear();
    auto addPiece = [&](std::string_view piece) {
        std::string out = FinishPiece(piece, trim, upper);
        if (!out.empty()) list.push_back(std::move(out));
    };
    // With an empty separator, find would match at `start` every time and the loop would never
    // advance, so the whole text becomes the one piece instead.
    if (separator.empty()) {
        addPiece(text);
        return static_cast<int>(list.size());
    }
    size_t start = 0;
    // Example: "a,,b" split on "," adds "a", drops the empty middle piece, and the loop's final
    // call adds the tail "b", giving 2 pieces.
    for (size_t hit; (hit = text.find(separator, start)) != std::string_view::npos;
         start = hit + separator.size())
        addPiece(text.substr(start, hit - start));
    addPiece(text.substr(start));
    return static_cast<int>(list.size());
}

std::string JoinText(const std::vector<std::string>& list, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += separator;
        out += list[i];
    }
    return out;
}

bool SplitOnce(std::string_view text, std::string_view separator, std::string& left, std::string& right,
               bool trim) {
    // An empty separator counts as not found, so `left` gets the whole text and the result is
    // false.
    size_t hit = separator.empty() ? std::string_view::npos : text.find(separator);
    std::string_view l = hit == std::string_view::npos ? text : text.substr(0, hit);
    std::string_view r =
        hit == std::string_view::npos ? std::string_view() : text.substr(hit + separator.size());
    left = trim ? TrimView(l) : l;
    right = trim ? TrimView(r) : r;
    return hit != std::string_view::npos;
}

std::string FirstWord(std::string& text, bool trim) {
    // Only the space character counts as a blank here, not tabs. Example: "ab cd" gives the word
    // "ab " (trailing space kept unless trim is set) and leaves "cd" in text.
    size_t blank = text.find(' ');
    if (blank == std::string::npos) return {};
    std::string word = text.substr(0, blank + 1);
    text.erase(0, blank + 1);
    if (trim) {
        word = Trim(word);
        text = Trim(text);
    }
    return word;
}

std::string LastWord(std::string& text, bool trim) {
    // Example: "ab cd" gives the word "cd" and leaves "ab " in text; with trim, text becomes "ab".
    size_t blank = text.rfind(' ');
    if (blank == std::string::npos) return {};
    std::string word = text.substr(blank + 1);
    text.erase(blank + 1);
    if (trim) {
        word = Trim(word);
        text = Trim(text);
    }
    return word;
}

std::string CapitalizeWords(std::string_view text) {
    // Only a preceding space starts a word. So "hELLO wORLD" becomes "Hello World", but "x-ray"
    // becomes "X-ray".
    std::string out = LowerCase(text);
    for (size_t i = 0; i < out.size(); ++i)
        if (i == 0 || out[i - 1] == ' ') out[i] = UpperChar(out[i]);
    return out;
}

std::string LowerFirst(std::string_view text) {
    std::string out(text);
    if (!out.empty()) out[0] = LowerChar(out[0]);
    return out;
}

std::string UpperFirst(std::string_view text) {
    std::string out(text);
    if (!out.empty()) out[0] = UpperChar(out[0]);
    return out;
}

double ScanFloat(std::string_view text, size_t& pos, size_t end) {
    // Signs and exponent letters are accepted anywhere in the run, so a run like "1-2" is taken
    // whole and handed to StrToFloatDef, with a default of 0.0.
    std::string_view run = ScanRun(text, pos, end, [](char c) {
        return IsDigit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
    });
    return StrToFloatDef(run, 0.0);
}

int32_t ScanInt(std::string_view text, size_t& pos, size_t end) {
    // Digits only, so a minus is never taken. For "-5" the run is empty, the result is 0, and pos
    // is left on the '-'.
    return StrToIntDef(ScanRun(text, pos, end, IsDigit), 0);
}

std::string PadText(std::string_view text, int length, std::string_view pad, bool left) {
    std::string out(text);
    // Whole copies of pad are added, so a multi-byte pad can overshoot. Example: "7" padded to
    // length 4 with "ab" on the left gives "abab7".
    if (pad.empty() || length <= static_cast<int>(out.size())) return out;
    std::string padding;
    while (static_cast<int>(out.size() + padding.size()) < length)
        padding += pad;
    return left ? padding + out : out + padding;
}

std::string ZeroPadInt(int64_t number, int length, char padChar) {
    std::string digits = IntToStr(number);
    std::string sign;
    // With '0' the sign is taken off first and counts toward the length, so -5 at length 3 gives
    // "-05". With any other pad character the sign stays in the digits, so -5 at length 3 with ' '
    // gives " -5".
    if (padChar == '0' && number < 0) {
        sign = "-";
        digits.erase(0, 1);
        --length;
    }
    if (static_cast<int>(digits.size()) < length)
        digits.insert(0, static_cast<size_t>(length) - digits.size(), padChar);
    return sign + digits;
}

std::string FillText(char c, int count) {
    return count > 0 ? std::string(static_cast<size_t>(count), c) : std::string();
}

bool IsNumber(std::string_view text, bool allowMinus, bool allowFraction) {
    std::string_view s = TrimView(text);
    if (allowMinus && !s.empty() && s.front() == '-') s.remove_prefix(1);
    // Requiring a digit at both ends rejects ".5", "5." and a lone "-". The minus is removed
    // before this check, so "-.5" is rejected too.
    if (s.empty() || !IsDigit(s.front()) || !IsDigit(s.back())) return false;
    bool seenDot = false;
    for (char c : s) {
        if (c == '.' && allowFraction && !seenDot) {
            seenDot = true;
        } else if (!IsDigit(c)) {
            return false;
        }
    }
    return true;
}

std::string ByteSizeText(int64_t size) {
    constexpr int64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
    // Each bound is inclusive, so exactly 1024 stays "1024 B", while 1536 gives "1.50 KB".
    if (size <= kKB) return IntToStr(size) + " B";
    if (size <= kMB) return FloatToStrF(static_cast<double>(size) / kKB, 2) + " KB";
    if (size <= kGB) return FloatToStrF(static_cast<double>(size) / kMB, 2) + " MB";
    return FloatToStrF(static_cast<double>(size) / kGB, 2) + " GB";
}

int64_t MinOf(const std::vector<int64_t>& values) {
    return Extreme(values, false);
}
int64_t MaxOf(const std::vector<int64_t>& values) {
    return Extreme(values, true);
}
int64_t MinOf(std::initializer_list<int64_t> values) {
    return Extreme(values, false);
}
int64_t MaxOf(std::initializer_list<int64_t> values) {
    return Extreme(values, true);
}

std::string DateStamp(std::chrono::system_clock::time_point when) {
    std::tm tm = LocalTime(when);
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
    return ZeroPadInt(tm.tm_year + 1900, 4) + TwoDigits(tm.tm_mon + 1) + TwoDigits(tm.tm_mday);
}

std::string TimeStamp(std::chrono::system_clock::time_point when) {
    std::tm tm = LocalTime(when);
    return TwoDigits(tm.tm_hour) + TwoDigits(tm.tm_min) + TwoDigits(tm.tm_sec);
}

uint32_t RGBFromBytes(uint8_t red, uint8_t green, uint8_t blue) {
    // Red is the low byte. (255, 0, 0) packs to 255 and (0, 0, 255) packs to 16711680.
    return uint32_t{red} + 256u * green + 65536u * blue;
}

uint32_t RGBFromFloats(double red, double green, double blue) {
    return RGBFromBytes(ChannelByte(red), ChannelByte(green), ChannelByte(blue));
}

void BytesFromColor(uint32_t color, uint8_t& red, uint8_t& green, uint8_t& blue) {
    // The inverse of RGBFromBytes: red comes from the low byte and blue from bits 16 to 23.
    red = static_cast<uint8_t>(color & 0xFF);
    green = static_cast<uint8_t>((color >> 8) & 0xFF);
    blue = static_cast<uint8_t>((color >> 16) & 0xFF);
}

} // namespace qv
