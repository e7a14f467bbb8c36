#pragma once
// Reading one LDraw file from its text: line classification (multi-part sections, meta commands),
// then the lines of each section (BFC, references, triangles, quads, header comments), with the
// repairs and rejections of bad lines. The result is plain data: the content registers its sub-files
// and has the library resolve the references afterwards. No state survives a file.

#include "foundation/vector_math.h"
#include "ldraw/ld_content.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The colour given to a line whose colour number is out of range: no table holds it and it is no direct
// colour, so the materials show it in the fallback ("unknown") colour.
constexpr int32_t kLDFallbackColour = -1;

// Fields are separated by blanks or tabs. Numbers take every form real files use (".25", "5.",
// "-1e-005"); whatever else ends a number, and a missing or malformed number reads as 0.
class TLDFieldScanner {
public:
    explicit TLDFieldScanner(std::string_view text) : s_(text) {}
    // "nan", "inf" and values beyond the range of a double read as 0 and clear AllFinite().
    double Float();
    // Float for a point coordinate: a value beyond the range of a float counts as not finite.
    float Float32();
    // Decimal, or hexadecimal with "0x" (the direct colours 0x2RRGGBB). A number outside the 32-bit
    // range reads as kLDFallbackColour and clears `inRange`.
    int32_t Colour(bool& inRange);
    int32_t Colour() {
        bool inRange;
        return Colour(inRange);
    }
    // False once a number read by Float was not finite.
    bool AllFinite() const { return finite_; }
    // Everything after the next blanks, trimmed.
    std::string_view Rest();
    // The next blank-separated word; empty at the end.
    std::string_view Word();

private:
    std::string_view Token();
    std::string_view s_;
    size_t pos_ = 0;
    bool finite_ = true;
};

// The BFC keywords of one meta line, matched as whole words ignoring case.
struct TBFCWords {
    bool certify = false, noCertify = false, cw = false, ccw = false, invertNext = false, clip = false,
         noClip = false;
};
TBFCWords ParseBFCWords(std::string_view argument);

// The 3 x 3 part of a reference matrix (a..i of the line), repaired in place when its determinant is 0.
// Returns false when it could not be repaired.
bool RepairSingularMatrix(std::array<double, 9>& abc);
double Det3x3(const std::array<double, 9>& v);

enum class TQuadCheck { Ok, Dropped, Triangle, Reordered, Split };
// Applies the duplicate-point and twisted-quad rules. `p` is reordered for Reordered; for Triangle the
// first three points are the triangle; for Split the triangles are (0, 1, 2) and (2, 3, 0) of the input.
TQuadCheck CheckQuad(std::array<TVec3, 4>& p);
bool QuadIsFlatAndConvex(const std::array<TVec3, 4>& p);

// A message about the file met while reading it, kept in order and reported when the content takes
// the file, so the log reads as if the references had been resolved line by line.
struct TLDLoadNote {
    int level = 0;
    std::string format;
    std::vector<std::string> values;
    int line = 0;        // 1-based; 0 when no line applies
    bool defect = false; // a defect of the file (the library keeps a list), or only a log line
};

// A type 1 line as read, not yet resolved (its content is null), with its 1-based line number.
struct TLDParsedRef {
    LDRefRec ref;
    int line = 0;
    size_t notesBefore = 0; // the notes met before this line
};

// One section of a file: the whole file, or one sub-file of a multi-part file.
struct TLDParsedSection {
    std::string name;                    // the sub-file's name; empty for the file itself
    int32_t firstLine = 0, lastLine = 0; // the section's 0-based line range in the file
    int32_t lineCount = 0;               // type 2 and 5 lines: counted, not kept
    bool part = false;                   // a part header was met
    bool certified = false, ccw = true;  // the BFC state
    std::vector<TLDTriangle> triangles;
    std::vector<TLDQuad> quads;
    std::vector<TLDParsedRef> refs; // in file order
    std::vector<std::string> headerComments;
};

struct TLDParsedFile {
    bool multiPart = false;
    // [0] is the file itself, then its sub-files in file order (a later sub-file of a name already
    // taken is left out).
    std::vector<TLDParsedSection> sections;
    std::vector<TLDLoadNote> notes; // in the order they were met
};

class TLDLoader {
public:
    // Parses the whole file text (and the sub-files of a multi-part file).
    TLDParsedFile Run(std::string_view text);

private:
    struct TLine {
        uint32_t begin, end; // the trimmed line in the text
        int32_t number;      // 0-based line number in the file
    };
    struct TSection {
        int parsed;                // index into file_.sections; -1 for a skipped duplicate sub-file
        size_t first, last;        // indices into lines_, inclusive; first > last for an empty section
        int32_t rawFirst, rawLast; // the section's 0-based line range in the file
    };
    void SplitLines(std::string_view text);
    void Classify();
    bool HasSubFileNamed(const std::string& name) const;
    void ParseSection(const TSection& s);
    void ParseReference(TLDParsedSection& c, std::string_view line, int number, bool inverted);
    void ParseTriangle(TLDParsedSection& c, std::string_view line, int number);
    bool ParseQuad(TLDParsedSection& c, std::string_view line, int number);
    // The colour of a type 1, 3 or 4 line, with a warning when it is out of range.
    int32_t LineColour(TLDFieldScanner& f, std::string_view line, int number);
    // False (with a warning) when a number of the line was not finite: the line is then dropped.
    bool NumbersFinite(const TLDFieldScanner& f, std::string_view line, int number);
    void Defect(int level, const std::string& format, const std::vector<std::string>& values, int line) {
        file_.notes.push_back({level, format, values, line, true});
    }
    // A log line without a defect.
    void Note(int level, const std::string& format, const std::vector<std::string>& values = {}) {
        file_.notes.push_back({level, format, values, 0, false});
    }
    std::string_view LineText(const TLine& l) const { return text_.substr(l.begin, l.end - l.begin); }

    TLDParsedFile file_;
    std::string_view text_;
    std::vector<TLine> lines_;
    std::vector<TSection> sections_;
    int32_t totalLines_ = 0;
};

} // namespace qv
