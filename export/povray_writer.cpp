/*
 * Collects the script's text line by line, along with the notes shown after the run, and supplies
 * the formats every section uses for numbers, names and times. The writer adds its current
 * indentation and comment prefix to lines as they come in. Centred lines and banners are padded
 * against the fixed 140 columns. Text then joins everything in a single pass.
 */
#include "export/povray_writer.h"

#include "foundation/numconv.h"
#include "ldraw/ld_content.h"

#include <cmath>

namespace qv::exporter {

// Also puts the comment prefix back to "//", so a section that switched it cannot affect the next
// run.
void TPovLineWriter::Clear() {
    lines.clear();
    notes.clear();
    indentation.clear();
    commentPrefix = "//";
}

void TPovLineWriter::AddLine(const std::string& text) {
    lines.push_back(indentation + text);
}

void TPovLineWriter::AddCentredLine(const std::string& text) {
    const int pad = (kPovColumns - static_cast<int>(text.size())) / 2;
    lines.push_back(std::string(static_cast<size_t>(std::max(0, pad)), ' ') + text);
}

void TPovLineWriter::AddComment(const std::string& text) {
    lines.push_back(indentation + commentPrefix + text);
}

void TPovLineWriter::AddCentredComment(const std::string& text) {
    // The 2 is the width of the default "//" prefix, so the text centres within what is left of
    // the 140 columns after the indentation.
    const int pad = (kPovColumns - static_cast<int>(indentation.size()) - static_cast<int>(text.size()) - 2) / 2;
    lines.push_back(indentation + commentPrefix + std::string(static_cast<size_t>(std::max(0, pad)), ' ') + text);
}

void TPovLineWriter::AddBanner(char fill, const std::string& text, int emptyLines) {
    if (text.empty()) {
        // 2 prefix characters plus 138 fill characters give 140 columns.
        lines.push_back(commentPrefix + std::string(138, fill));
    } else {
        // With "Header" (6 characters) the line is "//", 4 fill characters, "Header" and 128 fill
        // characters: 2+4+6+128 = 140 columns.
        const int rest = 134 - static_cast<int>(text.size());
        lines.push_back(commentPrefix + std::string(4, fill) + text +
                        std::string(static_cast<size_t>(std::max(0, rest)), fill));
    }
    AddEmpty(emptyLines);
}

void TPovLineWriter::AddEmpty(int count) {
    for (int i = 0; i < count; ++i)
        lines.emplace_back();
}

void TPovLineWriter::AddNote(const std::string& text, bool separator) {
    notes.push_back(text);
    if (!separator) return;
    notes.emplace_back();
    notes.emplace_back(".--=====--.");
    notes.emplace_back();
    notes.emplace_back();
}

std::string TPovLineWriter::Text(const char* lineEnd) const {
    std::string out;
    size_t size = 0;
    for (const std::string& l : lines)
        size += l.size() + 2;
    out.reserve(size);
    for (const std::string& l : lines) {
        out += l;
        out += lineEnd;
    }
    return out;
}

std::string PovReal(double v) {
    return FloatToStrF(v, 4);
}

std::string PovVector(double x, double y, double z) {
    return "<" + PovReal(x) + ", " + PovReal(y) + ", " + PovReal(z) + ">";
}

std::string PovMatrix(const TMatrix4& m) {
    std::string s = "<";
    // This yields 12 numbers in row-major order, taking columns 0-2 of each of the four rows. A
    // comma goes before every number except the first.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            if (r || c) s += ", ";
            s += PovReal(m.m[static_cast<size_t>(r * 4 + c)]);
        }
    return s + ">";
}

std::string PovSwitch(bool on) {
    return on ? "on" : "off";
}

std::string PovTexture(const std::string& prefix, uint32_t colour) {
    return "texture {" + prefix + std::to_string(colour) + "}";
}

std::string ToPovIdentifier(const std::string& folderAndName) {
    std::string s;
    s.reserve(folderAndName.size() + 1);
    for (const char c : folderAndName) {
        const bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const char out = keep ? c : '_';
        // Runs of "_" collapse to one.
        if (out == '_' && !s.empty() && s.back() == '_') continue;
        s += out;
    }
    // A leading digit would not make a valid identifier, so "3001.dat" becomes "3001_dat" and then
    // "_3001_dat".
    if (!s.empty() && s[0] >= '0' && s[0] <= '9') s.insert(0, "_");
    return s;
}

std::string ToPovIdentifier(const TLDContent& content) {
    return ToPovIdentifier(content.FolderText() + content.Name());
}

std::string FrameTimeText(int64_t frames, int32_t fps) {
    const int64_t f = std::max<int32_t>(1, fps);
    // The last field is the frame within the second, not hundredths. For example, 3725 frames at
    // 25 fps gives 0 hours, 3725/1500%60 = 2 minutes, 149%60 = 29 seconds and 3725%25 = 0, so
    // "0:02:29.00".
    auto two = [](int64_t v) { return v < 10 ? "0" + std::to_string(v) : std::to_string(v); };
    return std::to_string(frames / (3600 * f)) + ":" + two((frames / (60 * f)) % 60) + ":" +
           two((frames / f) % 60) + "." + two(frames % f);
}

int DigitCount(int64_t v) {
    int n = 1;
    for (v = v < 0 ? -v : v; v >= 10; v /= 10)
        ++n;
    return n;
}

std::string AlignRight(const std::string& text, int width) {
    if (static_cast<int>(text.size()) >= width) return text;
    return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

std::string TruncText(double v) {
    const double t = std::trunc(v);
    std::string s = std::to_string(static_cast<int64_t>(t));
    // -0.5 truncates to -0, which prints as "0", so the sign of a negative value that lies within
    // one of zero is added back.
    if (v < 0 && t == 0) s = "-0";
    return s;
}

} // namespace qv::exporter
