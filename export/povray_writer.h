#pragma once
// The line writer of the POV-Ray files and the number and name formats every section uses. The layout is
// fixed at 140 columns; reals have 4 decimals and "." whatever the locale.

#include "foundation/vector_math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {
class TLDContent;
}

namespace qv::exporter {

inline constexpr int kPovColumns = 140;

class TPovLineWriter {
public:
    std::vector<std::string> lines;
    std::vector<std::string> notes; // texts shown to the user after a successful run
    std::string indentation;
    std::string commentPrefix = "//";

    void Clear();
    void AddLine(const std::string& text);
    void AddCentredLine(const std::string& text);
    void AddComment(const std::string& text);
    void AddCentredComment(const std::string& text);
    // With text: prefix + 4 fill characters + text + (134 - length) fill characters; without: prefix +
    // 138 fill characters; then `emptyLines` empty lines.
    void AddBanner(char fill, const std::string& text, int emptyLines);
    void AddEmpty(int count = 1);
    void Indent() { indentation += ' '; }
    void Unindent() {
        if (!indentation.empty()) indentation.pop_back();
    }
    // The text to the notes; with a separator also an empty line, ".--=====--." and two empty lines.
    void AddNote(const std::string& text, bool separator = false);
    // The lines joined with `lineEnd` after each.
    std::string Text(const char* lineEnd = "\r\n") const;
};

// Fixed point with 4 decimals and "."; minus zero is written without its sign.
std::string PovReal(double v);
// "<x, y, z>".
std::string PovVector(double x, double y, double z);
inline std::string PovVector(const TVec3& v) { return PovVector(v.x, v.y, v.z); }
// "<" + the first three elements of each row, row after row + ">".
std::string PovMatrix(const TMatrix4& m);
std::string PovSwitch(bool on);
std::string PovTexture(const std::string& prefix, uint32_t colour);
// Folder + name with every character but 0-9, A-Z, a-z made "_", a leading "_" before a digit, and
// runs of "_" collapsed.
std::string ToPovIdentifier(const std::string& folderAndName);
std::string ToPovIdentifier(const TLDContent& content);
// "h:mm:ss.ff" of a frame count at `fps` frames per second.
std::string FrameTimeText(int64_t frames, int32_t fps);
// Digits of the decimal text of a non-negative number (1 for 0).
int DigitCount(int64_t v);
// `text` right-aligned in `width` columns.
std::string AlignRight(const std::string& text, int width);
// The decimal text of v truncated toward zero ("-0" for -0.5).
std::string TruncText(double v);

} // namespace qv::exporter
