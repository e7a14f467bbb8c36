#pragma once
// Text helpers with fixed behaviours that file formats and names depend on. Case handling is ASCII
// only throughout the program: bytes above 127 (UTF-8 sequences) are never changed or folded.

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Trimming removes every byte up to and including the blank (control characters and spaces).
std::string Trim(std::string_view text);
// The same without a copy; inline, as number and LDraw line parsing call it for every field.
inline std::string_view TrimView(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
char UpperChar(char c);
char LowerChar(char c);
bool SameText(std::string_view a, std::string_view b);

// Clears `list` and fills it with the pieces of `text` between occurrences of `separator`, trimmed and/or
// upper-cased when asked. Pieces that end up empty are dropped. An empty separator gives the whole text
// as one piece. Returns the number of pieces.
int SplitText(std::string_view text, std::string_view separator, std::vector<std::string>& list,
              bool trim = false, bool upper = false);
std::string JoinText(const std::vector<std::string>& list, std::string_view separator);
// Cuts at the first `separator`. Without it the whole text is `left` and `right` is empty.
// Returns whether the separator was found.
bool SplitOnce(std::string_view text, std::string_view separator, std::string& left, std::string& right,
               bool trim = false);

// Takes the word up to and including the first blank off the front of `text`, which keeps the rest.
// Without a blank the word is empty and `text` is left exactly as it was.
std::string FirstWord(std::string& text, bool trim = false);
// Takes the word after the last blank off the end of `text`, which keeps everything up to and
// including that blank. Without a blank the word is empty and `text` is left exactly as it was.
std::string LastWord(std::string& text, bool trim = false);

// Lower-cases the text, then upper-cases its first character and every character following a blank.
std::string CapitalizeWords(std::string_view text);
std::string LowerFirst(std::string_view text);
std::string UpperFirst(std::string_view text);

// Scanners for hand-written number lists: skip blanks from `pos`, take the longest run of number
// characters before `end` (digits, + - . E e for floats; digits only for integers), convert it
// tolerantly (no number gives 0) and leave `pos` just behind the run.
double ScanFloat(std::string_view text, size_t& pos, size_t end = std::string_view::npos);
int32_t ScanInt(std::string_view text, size_t& pos, size_t end = std::string_view::npos);

// Prepends (left) or appends copies of `pad` until the text is at least `length` bytes long; an empty
// pad leaves the text unchanged.
std::string PadText(std::string_view text, int length, std::string_view pad, bool left);
// Decimal text padded on the left to `length`; with the pad character '0' a minus sign stays in front.
std::string ZeroPadInt(int64_t number, int length, char padChar = '0');
std::string FillText(char c, int count);

// After trimming: digits, a leading "-" when allowed, at most one "." following a digit and not last
// when fractions are allowed. At least one digit is required.
bool IsNumber(std::string_view text, bool allowMinus = true, bool allowFraction = true);

// "1024 B", "1.00 KB", "1.50 MB", "2.00 GB".
std::string ByteSizeText(int64_t size);

// 0 for an empty list.
int64_t MinOf(const std::vector<int64_t>& values);
int64_t MaxOf(const std::vector<int64_t>& values);
int64_t MinOf(std::initializer_list<int64_t> values);
int64_t MaxOf(std::initializer_list<int64_t> values);

// "yyyymmdd" and "hhnnss" (24-hour clock) of the local time.
std::string DateStamp(std::chrono::system_clock::time_point when = std::chrono::system_clock::now());
std::string TimeStamp(std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

// Colours are packed as red + 256 * green + 65536 * blue.
uint32_t RGBFromBytes(uint8_t red, uint8_t green, uint8_t blue);
// Each channel in 0..1 (clamped) times 255, rounded.
uint32_t RGBFromFloats(double red, double green, double blue);
void BytesFromColor(uint32_t color, uint8_t& red, uint8_t& green, uint8_t& blue);

} // namespace qv
