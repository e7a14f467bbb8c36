/*
 * Turns the text of one LDraw file into plain parsed data in three passes that Run calls in order.
 * SplitLines records each trimmed line starting with a digit 0 to 5 as offsets into the text, with
 * its 0-based line number. Classify walks those lines, cuts a multi-part document into sections at
 * FILE and NOFILE meta lines, registers the sub-files, counts type 2 and 5 lines and marks part
 * headers. ParseSection then reads each section's BFC state, header comments, references,
 * triangles and quads, repairing or dropping bad lines. Every message goes to file_.notes in the
 * order it is met, and each reference records how many notes came before it.
 */
#include "ldraw/ld_loader.h"

#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "ldraw/ld_content.h"
#include "ldraw/ld_log.h"
#include "ldraw/ld_names.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>

namespace qv {

namespace {

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
// Every byte up to the space counts, so stray control characters are trimmed along with blanks;
// the unsigned cast keeps bytes above 127 out.
inline bool IsSpaceOrControl(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// ASCII only: any byte outside a to z is returned unchanged, so non-ASCII letters must match
// exactly.
inline char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// `text` starts with `prefix`, ignoring case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Upper(text[i]) != Upper(prefix[i])) return false;
    return true;
}

// The length check turns the prefix test into whole-word equality, so "CW" does not match "CCW" or
// "CWX".
bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

// None covers plain comments and every meta command not in the prefix table.
enum class TMeta { None, PartHeader, BFC, File, NoFile };

// The meta command of a type 0 line (whose text after "0" is `rest`) and its argument.
TMeta MatchMeta(std::string_view rest, std::string_view& argument) {
    // The command follows the "0" after one blank; a line "0" alone is an empty comment.
    if (rest.empty() || !IsBlank(rest[0])) return TMeta::None;
    // Only one blank is skipped: "0  FILE x" with two spaces starts with a blank, matches no
    // prefix and reads as a comment.
    rest.remove_prefix(1);
    struct TPrefix {
        std::string_view text;
        TMeta meta;
    };
    // The trailing space of each entry is cut off below and only marks where the word ends. The
    // word match ignores case, so "part" works as well as "Part".
    static constexpr TPrefix kPrefixes[] = {
        {"LDRAW_ORG Part ", TMeta::PartHeader},
        {"!LDRAW_ORG Part ", TMeta::PartHeader},
        {"UNOFFICIAL PART ", TMeta::PartHeader},
        {"BFC ", TMeta::BFC},
        {"FILE ", TMeta::File},
        {"NOFILE ", TMeta::NoFile},
    };
    for (const TPrefix& p : kPrefixes) {
        // The blank ending a prefix may be a tab; NOFILE and BFC usually end the line.
        const std::string_view word = p.text.substr(0, p.text.size() - 1);
        if (!StartsWithNoCase(rest, word)) continue;
        // The word fills the rest of the line. A bare "0 FILE" has no name and falls through to
        // None, because no other prefix matches it.
        if (rest.size() == word.size()) {
            // "0 LDRAW_ORG Part" with nothing after the type still marks a part.
            if (p.meta == TMeta::NoFile || p.meta == TMeta::BFC || p.meta == TMeta::PartHeader) {
                argument = {};
                return p.meta;
            }
            continue;
        }
        // The word must end at a blank or tab, so "0 BFCX" or "0 FILEname" is no meta line. "0
        // BFC\tCERTIFY CCW" gives BFC with the argument "CERTIFY CCW".
        if (!IsBlank(rest[word.size()])) continue;
        argument = TrimView(rest.substr(word.size()));
        return p.meta;
    }
    return TMeta::None;
}

std::string PointsText(const TVec3* p, size_t n) {
    return Vec3ListToText(std::span<const TVec3>(p, n), 4);
}

} // namespace

// ---- Fields ----

std::string_view TLDFieldScanner::Token() {
    // Skips blanks, then takes everything up to the next blank. pos_ advances, so successive calls
    // read the fields in order, and a call past the end returns an empty view.
    while (pos_ < s_.size() && IsBlank(s_[pos_]))
        ++pos_;
    const size_t b = pos_;
    while (pos_ < s_.size() && !IsBlank(s_[pos_]))
        ++pos_;
    return s_.substr(b, pos_ - b);
}

std::string_view TLDFieldScanner::Word() {
    return Token();
}

double TLDFieldScanner::Float() {
    std::string_view t = Token();
    if (t.empty()) return 0;
    bool negative = false;
    // The sign is taken off by hand because from_chars rejects a leading '+'. It is put back at
    // the end, so "-" alone or "-abc" gives -0.
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    double v = 0;
    // The general format accepts both fixed and scientific forms. Reading stops at the first
    // character that cannot continue the number, so "1.5x" reads as 1.5.
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    // from_chars reports both overflow and underflow as out of range. Only the matched text tells
    // them apart: "1e-400" reads as a finite 0, while "1e400" also clears finite_.
    if (r.ec == std::errc::result_out_of_range) {
        v = 0; // underflow reads as zero; overflow is no number at all
        if (DecimalTextOverflows(std::string_view(t.data(), static_cast<size_t>(r.ptr - t.data()))))
            finite_ = false;
    } else if (r.ec != std::errc()) {
        // A malformed or missing number reads as 0 but leaves finite_ set, so the line is kept.
        v = 0; // malformed
    } else if (!std::isfinite(v)) {
        v = 0; // "nan", "inf"
        finite_ = false;
    }
    return negative ? -v : v;
}

float TLDFieldScanner::Float32() {
    const double v = Float();
    // A value such as 1e39 is a finite double but exceeds FLT_MAX, so it is flagged here instead
    // of casting to infinity.
    if (std::fabs(v) <= FLT_MAX) return static_cast<float>(v);
    finite_ = false; // beyond the range of the points' type
    return 0;
}

int32_t TLDFieldScanner::Colour(bool& inRange) {
    std::string_view t = Token();
    inRange = true;
    // "0x" alone has too few characters and goes to the decimal branch, where it reads as 0.
    // Malformed hex digits after "0x" also give 0 with inRange still true.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        uint32_t v = 0;
        const auto r = std::from_chars(t.data() + 2, t.data() + t.size(), v, 16);
        if (r.ec == std::errc::result_out_of_range) {
            inRange = false;
            return kLDFallbackColour;
        }
        return static_cast<int32_t>(v);
    }
    // The value is read as 64-bit so that the 32-bit bounds can be tested. "4294967296" fits an
    // int64 but exceeds INT32_MAX, so it gives kLDFallbackColour with inRange false.
    int64_t v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v, 10);
    if (r.ec == std::errc::result_out_of_range || v < INT32_MIN || v > INT32_MAX) {
        inRange = false;
        return kLDFallbackColour;
    }
    // An empty or non-numeric field reads as 0 and is not reported as out of range.
    return r.ec == std::errc() ? static_cast<int32_t>(v) : 0;
}

// The rest of the line is kept whole, so a reference name with inner spaces such as "my part.dat"
// survives.
std::string_view TLDFieldScanner::Rest() {
    return TrimView(s_.substr(pos_));
}

TBFCWords ParseBFCWords(std::string_view argument) {
    TBFCWords w;
    TLDFieldScanner s(argument);
    // Unknown words are skipped and repeats just set the flag again. Both CW and CCW may end up
    // set; ParseSection decides between them.
    for (std::string_view word = s.Word(); !word.empty(); word = s.Word()) {
        if (SameWord(word, "CERTIFY"))
            w.certify = true;
        else if (SameWord(word, "NOCERTIFY"))
            w.noCertify = true;
        else if (SameWord(word, "CW"))
            w.cw = true;
        else if (SameWord(word, "CCW"))
            w.ccw = true;
        else if (SameWord(word, "INVERTNEXT"))
            w.invertNext = true;
        else if (SameWord(word, "CLIP"))
            w.clip = true;
        else if (SameWord(word, "NOCLIP"))
            w.noClip = true;
    }
    return w;
}

// ---- Geometry checks ----

double Det3x3(const std::array<double, 9>& v) {
    // Cofactor expansion along the first row of the row-major a..i values.
    return v[0] * (v[4] * v[8] - v[5] * v[7]) - v[1] * (v[3] * v[8] - v[5] * v[6]) +
           v[2] * (v[3] * v[7] - v[4] * v[6]);
}

bool RepairSingularMatrix(std::array<double, 9>& m) {
    // Rows are (a b c), (d e f), (g h i); the second column is b, e, h.
    for (int r = 0; r < 3 && Det3x3(m) == 0; ++r)
        if (m[3 * r] + m[3 * r + 1] + m[3 * r + 2] == 0) m[3 * r + 1] = 1;
    if (Det3x3(m) != 0) return true;
    // The second pass only runs when the second column sums to zero. Entries changed by the first
    // pass stay in m even when false is returned.
    if (m[1] + m[4] + m[7] != 0) return false;
    // Tries a 1 in the middle of each row in turn and undoes it if the determinant stays zero.
    // Rows (1 0 0), (1 0 0), (0 0 1) become (1 1 0), (1 0 0), (0 0 1) with determinant -1. An
    // all-zero matrix ends with a second column of 1s and cannot be repaired.
    for (int r = 0; r < 3; ++r) {
        m[3 * r + 1] = 1;
        if (Det3x3(m) != 0) return true;
        m[3 * r + 1] = 0;
    }
    return false;
}

// Splits the quad along the 1 to 3 diagonal into triangles (0,1,3) and (1,2,3). Both must have a
// nonzero normal, and the two normals must agree within 0.25.
bool QuadIsFlatAndConvex(const std::array<TVec3, 4>& p) {
    const TVec3 n1 = TriangleNormal(p[0], p[1], p[3]);
    const TVec3 n2 = TriangleNormal(p[1], p[2], p[3]);
    const TVec3 zero{};
    if (n1 == zero || n2 == zero) return false;
    return Vec3SameWithin(n1, n2, 0.25);
}

TQuadCheck CheckQuad(std::array<TVec3, 4>& p) {
    const TNearDuplicates d = CountNearDuplicates(p);
    // Two or more near-duplicate pairs leave too few distinct points for any face.
    if (d.pairs >= 2) return TQuadCheck::Dropped;
    if (d.pairs == 1) {
        // p[firstIndex] takes p[3]'s place; the caller then uses p[0], p[1] and p[2] as the
        // triangle.
        p[static_cast<size_t>(d.firstIndex)] = p[3];
        return TQuadCheck::Triangle;
    }
    if (QuadIsFlatAndConvex(p)) return TQuadCheck::Ok;
    // With p[0] fixed, these are the five orders of the other three points besides the one already
    // tested. The first order that passes replaces p.
    static constexpr int kOrders[5][4] = {
        {0, 2, 1, 3}, {0, 3, 2, 1}, {0, 1, 3, 2}, {0, 2, 3, 1}, {0, 3, 1, 2}};
    for (const auto& o : kOrders) {
        const std::array<TVec3, 4> q{p[o[0]], p[o[1]], p[o[2]], p[o[3]]};
        if (QuadIsFlatAndConvex(q)) {
            p = q;
            return TQuadCheck::Reordered;
        }
    }
    return TQuadCheck::Split;
}

// ---- The loader ----

bool TLDLoader::HasSubFileNamed(const std::string& name) const {
    // Starts at 1 because section 0 is the file itself and carries no name. Names are compared
    // after normalising both sides, one linear scan per call.
    const std::string wanted = NormalizeLDrawName(name);
    for (size_t i = 1; i < file_.sections.size(); ++i)
        if (NormalizeLDrawName(file_.sections[i].name) == wanted) return true;
    return false;
}

// Lines that do not start with a digit 0 to 5 after trimming, blank lines included, are not kept
// but still advance the line number.
void TLDLoader::SplitLines(std::string_view text) {
    lines_.clear();
    const char* const base = text.data();
    const size_t n = text.size();
    int32_t number = 0;
    size_t pos = 0;
    while (pos < n) {
        size_t end = pos;
        while (end < n && base[end] != '\n' && base[end] != '\r')
            ++end;
        size_t b = pos, e = end;
        while (b < e && IsSpaceOrControl(base[b]))
            ++b;
        while (e > b && IsSpaceOrControl(base[e - 1]))
            --e;
        // Offsets are stored as uint32_t, so positions in the text must fit 32 bits.
        if (b < e && base[b] >= '0' && base[b] <= '5')
            lines_.push_back({static_cast<uint32_t>(b), static_cast<uint32_t>(e), number});
        // CR LF, LF and CR each end one line.
        if (end < n && base[end] == '\r' && end + 1 < n && base[end + 1] == '\n') ++end;
        pos = end + 1;
        ++number;
    }
    // A final line break adds no empty line: "0 a\n" counts 1 line and "0 a\n1 b" counts 2.
    totalLines_ = number;
}

void TLDLoader::Classify() {
    sections_.clear();
    file_.sections.assign(1, TLDParsedSection{});
    // Section 0 first spans every kept line and every raw line of the file.
    sections_.push_back({0, 0, lines_.empty() ? 0 : lines_.size() - 1, 0, totalLines_ - 1});
    if (lines_.empty()) sections_.back().first = 1; // empty range
    // inSection is false only after a NOFILE. beforeContent stays true until a type 1, 3 or 4
    // line, and only while it is true can a first FILE open a multi-part file. container is set by
    // that first FILE.
    bool inSection = true, beforeContent = true, container = false;
    int current = 0; // the parsed section that lines count to; -1 in a skipped sub-file
    for (size_t i = 0; i < lines_.size(); ++i) {
        const std::string_view line = LineText(lines_[i]);
        const int number = lines_[i].number + 1;
        const char type = line[0];
        // A one-character line such as "0" still goes on.
        if (line.size() > 1 && !IsBlank(line[1])) continue; // "0FILE" or "12 ..." is no line of a known type
        if (type == '0') {
            std::string_view arg;
            const TMeta meta = MatchMeta(line.substr(1), arg);
            if (meta == TMeta::File) {
                // A FILE after geometry in a file that is not multi-part is ignored, and the line
                // counts as nothing.
                if (!container && !beforeContent) {
                    Defect(llWarning, "Invalid MPD tag location detected, ignored (line number: %1).",
                           {IntToStr(number)}, number);
                    continue;
                }
                if (!container) {
                    container = true;
                    file_.multiPart = true;
                    Note(llInfo, "File is a multi part document.");
                    // The first FILE does not register a named sub-file: section 0 is moved to
                    // start after it, so the first sub-file's lines become the file itself.
                    sections_.back().first = i + 1;
                    // number is 1-based, so it equals the 0-based number of the line after FILE.
                    sections_.back().rawFirst = number;
                    inSection = true;
                    continue;
                }
                if (inSection) {
                    // Closes the open section just before this FILE; number - 2 is the 0-based
                    // number of the previous raw line. A section already closed by NOFILE is left
                    // alone.
                    sections_.back().last = i - 1;
                    sections_.back().rawLast = number - 2;
                }
                std::string name(arg);
                if (!IsValidFileName(name)) {
                    Defect(llWarning,
                           "Invalid submodel filename found \"%1\" found in mpd, this is most likly not even "
                           "a 'real' 0 FILE line.",
                           {name}, number);
                    name = MakeValidFileName(name);
                    Note(llWarning, "Name changed into \"%1\", note: references to the old name will fail.",
                         {name});
                }
                // The name is compared after any renaming above.
                if (HasSubFileNamed(name)) {
                    // References find the first of two sub-files of one name: the later one is skipped.
                    Defect(llWarning,
                           "Duplicate submodel name \"%1\" found in mpd, the later one is ignored.", {name},
                           number);
                    // Like every new section, it reaches the end of the file until the next FILE
                    // or NOFILE cuts it. With current at -1, its part headers and type 2 and 5
                    // lines are not counted.
                    sections_.push_back({-1, i + 1, lines_.size() - 1, number, totalLines_ - 1});
                    current = -1;
                    inSection = true;
                    continue;
                }
                current = static_cast<int>(file_.sections.size());
                file_.sections.emplace_back().name = name;
                sections_.push_back({current, i + 1, lines_.size() - 1, number, totalLines_ - 1});
                inSection = true;
                continue;
            }
            if (meta == TMeta::NoFile) {
                // A NOFILE outside a multi-part file or right after another NOFILE is ignored.
                if (!container || !inSection) {
                    Defect(llWarning, "Invalid MPD tag location detected, ignored (line number: %1).",
                           {IntToStr(number)}, number);
                    continue;
                }
                sections_.back().last = i - 1; // may be first - 1: an empty section
                sections_.back().rawLast = number - 2;
                inSection = false;
                continue;
            }
            // In a file that is not multi-part, current stays 0, so a header marks the file
            // itself.
            if (meta == TMeta::PartHeader && inSection && current >= 0) file_.sections[current].part = true;
            continue;
        }
        if (type == '1' || type == '3' || type == '4') {
            // Only lines in sections end beforeContent; 0, 2 and 5 lines never do.
            if (inSection) {
                beforeContent = false;
            } else {
                Defect(llWarning,
                       std::string("Invalid location of Type ") + type +
                           " Line detected (Between mpd subparts), ignored (line number: %1).",
                       {IntToStr(number)}, number);
            }
            continue;
        }
        if (inSection && current >= 0)
            ++file_.sections[current].lineCount; // types 2 and 5: counted, not kept
    }
}

void TLDLoader::ParseSection(const TSection& s) {
    // The section's lines are never read, so its notes, triangles and references are lost.
    if (s.parsed < 0) return; // a skipped duplicate sub-file
    TLDParsedSection& c = file_.sections[static_cast<size_t>(s.parsed)];
    // The raw range is stored even for an empty section.
    c.firstLine = s.rawFirst;
    c.lastLine = s.rawLast;
    // first equals lines_.size() when a FILE is the last kept line.
    if (s.first > s.last || s.first >= lines_.size()) return;
    // pendingInvert lasts only until the next line: a type 1 line takes it, and any other type 0
    // to 5 line clears it. seenContent ends the header: only plain comments before the first BFC,
    // type 1, 3 or 4 line become header comments.
    bool pendingInvert = false, seenContent = false, bfcSeen = false, windingSeen = false, corrected = false;
    bool windingCCW = true;
    for (size_t i = s.first; i <= s.last; ++i) {
        const std::string_view line = LineText(lines_[i]);
        const int number = lines_[i].number + 1;
        if (line.size() > 1 && !IsBlank(line[1])) continue;
        const char type = line[0];
        if (type == '0') {
            std::string_view arg;
            const TMeta meta = MatchMeta(line.substr(1), arg);
            if (meta == TMeta::BFC) {
                seenContent = true;
                const TBFCWords w = ParseBFCWords(arg);
                // The other words of an INVERTNEXT line are ignored, and the line does not count
                // as the first BFC line.
                if (w.invertNext) {
                    pendingInvert = true;
                    continue;
                }
                // Only the first BFC line decides certification. A first "0 BFC NOCERTIFY" or "0
                // BFC CLIP" leaves the section uncertified whatever follows.
                if (!bfcSeen) {
                    bfcSeen = true;
                    c.certified = w.certify && !w.noCertify;
                }
                // A line naming neither CW nor CCW (CLIP, NOCLIP) states no winding, except the line
                // that certifies, which sets the default counter-clockwise winding.
                if (c.certified && (w.cw || w.ccw || w.certify)) {
                    // "CERTIFY" alone gives counter-clockwise and "CERTIFY CW" clockwise; a line
                    // naming both CW and CCW counts as counter-clockwise.
                    const bool ccw = w.ccw || !w.cw;
                    if (!windingSeen) {
                        windingSeen = true;
                        windingCCW = ccw;
                        c.ccw = ccw;
                    } else if (ccw != windingCCW) {
                        Defect(
                            llWarning,
                            "Part has multiple winding state definitions. This is not allowed by design for "
                            "this renderer.",
                            {}, number);
                        Note(llWarning,
                             "Winding information for this part will be ignored in it's entirety.");
                        // c.ccw keeps the first winding, and later BFC lines are skipped because
                        // the section is no longer certified.
                        c.certified = false;
                    }
                }
                continue;
            }
            // A line "0" alone stores an empty comment. Meta lines such as part headers are never
            // stored.
            if (meta == TMeta::None && !seenContent) {
                const std::string_view comment = TrimView(line.substr(1));
                c.headerComments.emplace_back(comment);
            }
            pendingInvert = false;
            continue;
        }
        if (type == '1') {
            seenContent = true;
            ParseReference(c, line, number, pendingInvert);
        } else if (type == '3') {
            seenContent = true;
            ParseTriangle(c, line, number);
        } else if (type == '4') {
            seenContent = true;
            // True means a quad's points were changed, converted or split, which can alter its
            // winding.
            corrected |= ParseQuad(c, line, number);
        }
        pendingInvert = false;
    }
    if (corrected && c.certified) {
        Defect(llWarning, "BFC information will be ignored, because of quad corrections.", {}, 0);
        c.certified = false;
    }
}

int32_t TLDLoader::LineColour(TLDFieldScanner& f, std::string_view line, int number) {
    bool inRange = true;
    const int32_t colour = f.Colour(inRange);
    if (!inRange)
        Defect(llWarning,
               "Invalid colour number detected, it is out of range, the fallback colour is used. Line number "
               "%1: \"%2\".",
               {IntToStr(number), std::string(line)}, number);
    // An out-of-range colour is returned as kLDFallbackColour, so the line is kept.
    return colour;
}

bool TLDLoader::NumbersFinite(const TLDFieldScanner& f, std::string_view line, int number) {
    // The flag is sticky, so one check after all of a line's numbers covers every field.
    if (f.AllFinite()) return true;
    Defect(llError, "Invalid number detected, it is not finite, ignored line number %1: \"%2\".",
           {IntToStr(number), std::string(line)}, number);
    return false;
}

void TLDLoader::ParseReference(TLDParsedSection& c, std::string_view line, int number, bool inverted) {
    TLDFieldScanner f(line.substr(1));
    LDRefRec r;
    r.colour = LineColour(f, line, number);
    // A reference in colour 24 is stored with colour 16.
    if (r.colour == 24) r.colour = 16;
    // Missing fields read as 0, so a short line gives a zero matrix and is dropped below as one
    // that cannot be repaired.
    const double x = f.Float(), y = f.Float(), z = f.Float();
    std::array<double, 9> m;
    for (double& v : m)
        v = f.Float();
    if (!NumbersFinite(f, line, number)) return;
    // The name is whatever follows the twelve numbers; it is empty when nothing does.
    r.name = std::string(f.Rest());
    const bool singular = Det3x3(m) == 0;
    if (singular) {
        Defect(llWarning,
               "Invalid rotation matrix detected, It has a determinant of zero. Line number %1: \"%2\".",
               {IntToStr(number), std::string(line)}, number);
        if (!RepairSingularMatrix(m)) {
            Note(llError, "Matrix could not be corrected it will be ignored.");
            return;
        }
    }
    TMatrix4& t = r.matrix;
    // t holds the transpose of a..i with x y z in the fourth row, so a row vector (px py pz 1)
    // times t gives a px + b py + c pz + x, and so on.
    t(0, 0) = m[0], t(0, 1) = m[3], t(0, 2) = m[6];
    t(1, 0) = m[1], t(1, 1) = m[4], t(1, 2) = m[7];
    t(2, 0) = m[2], t(2, 1) = m[5], t(2, 2) = m[8];
    t(3, 0) = x, t(3, 1) = y, t(3, 2) = z, t(3, 3) = 1;
    if (singular) Note(llInfo, "Matrix has been corrected to \"%1\".", {MatrixToText(t, 4, true)});
    r.inverted = inverted;
    // notesBefore also counts the notes this line just produced.
    c.refs.push_back({std::move(r), number, file_.notes.size()});
}

void TLDLoader::ParseTriangle(TLDParsedSection& c, std::string_view line, int number) {
    TLDFieldScanner f(line.substr(1));
    TLDTriangle t;
    t.colour = LineColour(f, line, number);
    for (TVec3& p : t.p) {
        p.x = f.Float32();
        p.y = f.Float32();
        p.z = f.Float32();
    }
    if (!NumbersFinite(f, line, number)) return;
    // Any two corners within 0.001 of each other drop the triangle.
    if (Vec3SameWithin(t.p[0], t.p[1], 0.001) || Vec3SameWithin(t.p[1], t.p[2], 0.001) ||
        Vec3SameWithin(t.p[0], t.p[2], 0.001)) {
        Defect(llError, "Invalid triangle detected, ignored line number %1: \"%2\".",
               {IntToStr(number), std::string(line)}, number);
        return;
    }
    c.triangles.push_back(t);
}

bool TLDLoader::ParseQuad(TLDParsedSection& c, std::string_view line, int number) {
    TLDFieldScanner f(line.substr(1));
    TLDQuad q;
    q.colour = LineColour(f, line, number);
    for (TVec3& p : q.p) {
        p.x = f.Float32();
        p.y = f.Float32();
        p.z = f.Float32();
    }
    // Returning false here keeps certification, because the quad was dropped, not changed.
    if (!NumbersFinite(f, line, number)) return false;
    // CheckQuad may overwrite or reorder q.p, while Split needs the points in their order on the
    // line.
    const std::array<TVec3, 4> original = q.p;
    switch (CheckQuad(q.p)) {
    case TQuadCheck::Ok:
        c.quads.push_back(q);
        return false;
    case TQuadCheck::Dropped:
        Defect(
            llError,
            "Invalid quad detected, this quad has too few unique points, it will be ignored. Line number %1: "
            "\"%2\"",
            {IntToStr(number), std::string(line)}, number);
        return false;
    case TQuadCheck::Triangle:
        Defect(llWarning,
               "Invalid quad detected, This quad has two duplicate points. Line number %1: \"%2\".",
               {IntToStr(number), std::string(line)}, number);
        // The first three points after CheckQuad hold the triangle.
        c.triangles.push_back({q.colour, {q.p[0], q.p[1], q.p[2]}});
        Note(llDetail, "Quad has been converted to the triangle \"%1\".", {PointsText(q.p.data(), 3)});
        return true;
    case TQuadCheck::Reordered:
        Defect(llWarning, "Invalid quad detected, this quad is twisted. Line number %1: \"%2\".",
               {IntToStr(number), std::string(line)}, number);
        c.quads.push_back(q);
        Note(llInfo, "Quad has been corrected to \"%1\".", {PointsText(q.p.data(), 4)});
        return true;
    case TQuadCheck::Split: {
        Defect(llWarning, "Invalid quad detected, this quad is twisted. Line number %1: \"%2\".",
               {IntToStr(number), std::string(line)}, number);
        // The split uses the diagonal from point 2 to point 0 of the line's order.
        const TLDTriangle t1{q.colour, {original[0], original[1], original[2]}};
        const TLDTriangle t2{q.colour, {original[2], original[3], original[0]}};
        c.triangles.push_back(t1);
        c.triangles.push_back(t2);
        Note(llInfo, "Quad could not be corrected and wil be split into triangles \"%1\" and \"%2\".",
             {PointsText(t1.p.data(), 3), PointsText(t2.p.data(), 3)});
        return true;
    }
    }
    return false;
}

TLDParsedFile TLDLoader::Run(std::string_view text) {
    // Lines are kept as offsets into text_, so the text must stay valid until Run returns.
    text_ = text;
    file_ = {};
    // The passes depend on each other in this order: Classify needs lines_, and ParseSection needs
    // sections_ and the sub-files Classify registered.
    SplitLines(text);
    Classify();
    for (const TSection& s : sections_)
        ParseSection(s);
    // The result is moved out; the next Run resets file_.
    return std::move(file_);
}

} // namespace qv
