// The two material file loaders: the LDraw colour file and the program's XML material files.
#include "ldraw/ld_materials.h"

#include "app/log.h"
#include "foundation/file_read.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace qv {

namespace {

void LogFmt(int level, const std::string& format, int indent, const std::vector<std::string>& values = {}) {
    Logger().AddFmt(level, format, indent, values);
}

// The file's lines, split at CR LF, LF or CR.
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines) {
    std::string bytes;
    // A file that cannot be read gives false and leaves `lines` as it was. An empty file gives
    // true and no lines.
    if (!ReadRegularFile(path, bytes)) return false;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') continue;
        lines.push_back(bytes.substr(start, i - start));
        // A CR directly followed by LF is one break, so "a\r\nb" gives "a" and "b" with no empty
        // line between them.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Text after the last break is the final line, and a file ending in a break adds no empty
    // line.
    if (start < bytes.size()) lines.push_back(bytes.substr(start));
    return true;
}

// The lower-cased words of a line. Real colour files pad their columns with runs of blanks (and
// some editors with tabs), so every run separates exactly two words.
std::vector<std::string> LowerWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        // CR and LF are not separators here, because ReadTextLines already split the lines at
        // them.
        if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += LowerChar(c);
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// An integer written in any number form a tool may produce ("4", "4.", "1e2"); fractions are refused.
bool ReadWholeNumber(const std::string& text, int64_t& out) {
    if (TryStrToInt64(text, out)) return true;
    double d = 0;
    // Examples: "4." and "1e2" give 4 and 100, while "4.5" is refused. NaN fails the floor test
    // and infinities fail the 9e15 bound, which also keeps the value where a double holds whole
    // numbers exactly.
    if (!TryStrToFloat(text, d) || d != std::floor(d) || std::fabs(d) > 9.0e15) return false;
    out = static_cast<int64_t>(d);
    return true;
}

// "#RRGGBB" or "0xRRGGBB".
bool ReadHexColor(const std::string& text, TLDColorF& color) {
    std::string_view digits = text;
    if (digits.starts_with("#"))
        digits.remove_prefix(1);
    else if (digits.starts_with("0x"))
        digits.remove_prefix(2);
    else
        return false;
    uint32_t rgb = 0;
    // Exactly six hex digits are needed, and alpha is left as it was. Example: "#ff8000" gives r
    // 1, g 128/255 and b 0.
    if (digits.size() != 6 || !TryHexToUInt(digits, rgb)) return false;
    color.r = static_cast<float>((rgb >> 16) & 0xFF) / 255.0f;
    color.g = static_cast<float>((rgb >> 8) & 0xFF) / 255.0f;
    color.b = static_cast<float>(rgb & 0xFF) / 255.0f;
    return true;
}

struct TColourLine {
    uint32_t nr = 0;
    std::string descr;
    TLDColorF color;
};

// One "0 !COLOUR name CODE n VALUE #RRGGBB EDGE x [ALPHA a] ..." line. False for lines that are not
// colour definitions (silently) and for broken ones (with a warning).
bool ParseColourLine(const std::string& line, int lineNr, TColourLine& out) {
    const std::vector<std::string> w = LowerWords(line);
    // The words are lower-cased, so "!COLOUR" and "!colour" both match; every other line is not a
    // colour definition.
    if (w.size() < 2 || w[0] != "0" || w[1] != "!colour") return false;
    const std::string nrText = IntToStr(lineNr);
    auto broken = [&] {
        LogFmt(llWarning, "Could not parse line %1, whole line skipped.", liNone, {nrText});
        return false;
    };
    // The reading is positional: name at w[2], code at w[4], value at w[6]. A short line, or
    // keywords in other places, is rejected as broken.
    if (w.size() < 5 || w[3] != "code") return broken();
    int64_t code = 0;
    // The code must be a whole number that fits uint32_t; negative or fractional codes are
    // refused.
    if (!ReadWholeNumber(w[4], code) || code < 0 || code > 0xFFFFFFFFLL) {
        LogFmt(llWarning, "Code value \"%2\" is not a number on line %1, whole line skipped.", liNone,
               {nrText, w[4]});
        return false;
    }
    if (code == 16 || code == 24) {
        // Every library's colour file defines them, for other programs: a detail, not a problem.
        LogFmt(llDetail, "Code value \"%2\" is a reserved number on line %1, whole line skipped.", liNone,
               {nrText, w[4]});
        return false;
    }
    if (w.size() < 7 || w[5] != "value") return broken();
    if (!ReadHexColor(w[6], out.color)) {
        LogFmt(llWarning, "Invalid color value \"%2\" on line %1, whole line skipped.", liNone,
               {nrText, w[6]});
        return false;
    }
    if (w.size() < 9 || w[7] != "edge") return broken();
    // w[8] is the edge colour, which the program derives itself. After it only ALPHA counts; the
    // finish keywords (CHROME, MATERIAL ..., LUMINANCE, ...) end the reading.
    int64_t alpha = 255;
    if (w.size() > 9 && w[9] == "alpha") {
        double a = 0;
        if (w.size() < 11 || !TryStrToFiniteFloat(w[10], a)) return broken();
        // Example: ALPHA 128 gives 128/255 ≈ 0.502 and ALPHA 300 gives 255, while a fractional
        // 127.5 rounds to the even 128.
        alpha = RoundHalfEven(std::clamp(a, 0.0, 255.0)); // clamped first: a huge value cannot convert
    }
    // Without ALPHA the colour is opaque: 255/255 = 1.
    out.color.a = static_cast<float>(alpha) / 255.0f;
    out.nr = static_cast<uint32_t>(code);
    std::string name = w[2];
    // The name comes lower-cased from LowerWords, and its underscores become blanks in the
    // description.
    std::replace(name.begin(), name.end(), '_', ' ');
    out.descr = UpperFirst(name);
    return true;
}

// ---- XML material files ----

// "r, g, b[, a]": a single number is a grey with alpha 1; missing or unreadable components keep
// their values.
void ReadColor(TKQXMLElement& e, std::string_view attr, TLDColorF& color, size_t components) {
    const std::string_view text = e.GetAttribute(attr);
    // An absent or blank attribute leaves the colour as it was.
    if (Trim(text).empty()) return;
    std::vector<std::string> items;
    SplitText(text, ",", items, true);
    double v = 0;
    // A single number also resets alpha to 1, even where only three components are read.
    if (items.size() == 1 && TryStrToFloat(items[0], v)) {
        color = {static_cast<float>(v), static_cast<float>(v), static_cast<float>(v), 1.0f};
        return;
    }
    float* channels[4] = {&color.r, &color.g, &color.b, &color.a};
    // `components` limits the channels read: colRGB and the reflection colours take three, so a
    // fourth item is ignored, while finAmb also takes alpha. Values are not clamped here; the
    // loader normalises after merging.
    for (size_t i = 0; i < items.size() && i < components; ++i)
        if (TryStrToFloat(items[i], v)) *channels[i] = static_cast<float>(v);
}

void ReadPigment(TKQXMLElement& e, TLDPigmentFT& pig) {
    std::vector<std::string> items;
    SplitText(e.GetAttribute("pigFT"), ",", items, true);
    double v = 0;
    // pigFT is "filter, transmit", and a missing or unreadable item keeps its value.
    if (items.size() > 0 && TryStrToFloat(items[0], v)) pig.filter = static_cast<float>(v);
    if (items.size() > 1 && TryStrToFloat(items[1], v)) pig.transmit = static_cast<float>(v);
}

// One of the enumeration's words (case-insensitive); other text keeps the value.
template <typename E, size_t N>
void ReadEnum(TKQXMLElement& e, std::string_view attr, const char* const (&words)[N], E& value) {
    const std::string text = Trim(e.GetAttribute(attr));
    for (size_t i = 0; i < N; ++i)
        if (SameText(text, words[i])) value = static_cast<E>(i);
}

// Every material attribute present on the element replaces the value in `m`.
void ReadMaterialAttributes(TKQXMLElement& e, TLDMaterial& m) {
    // The current description is passed as the default, so it can keep what the macro or template
    // gave.
    const std::string descrDefault = m.descr;
    e.ExchangeStr("descr", descrDefault, false, true, m.descr);
    ReadColor(e, "colRGB", m.colRGB, 3);
    ReadPigment(e, m.pigFT);
    static const char* const kPatterns[] = {"none", "bumps", "dents", "wood"};
    static const char* const kHighlights[] = {"none", "both", "phong", "specular"};
    ReadEnum(e, "norPat", kPatterns, m.norPat);
    ReadEnum(e, "finHLKind", kHighlights, m.finHLKind);
    ReadColor(e, "finAmb", m.finAmb, 4);
    ReadColor(e, "finReflMin", m.finReflMin, 3);
    ReadColor(e, "finRefl", m.finRefl, 3);
    e.ExchangeBool("finConsEng", m.finConsEng, false, true, m.finConsEng);
    struct TField {
        const char* name;
        double TLDMaterial::*field;
    };
    static const TField kFloats[] = {
        {"norPatVal", &TLDMaterial::norPatVal},     {"norScale", &TLDMaterial::norScale},
        {"norTurb", &TLDMaterial::norTurb},         {"finDiff", &TLDMaterial::finDiff},
        {"finBril", &TLDMaterial::finBril},         {"finIOR", &TLDMaterial::finIOR},
        {"finHLPhong", &TLDMaterial::finHLPhong},   {"finHLPhongSize", &TLDMaterial::finHLPhongSize},
        {"finHLSpec", &TLDMaterial::finHLSpec},     {"finHLSpecRough", &TLDMaterial::finHLSpecRough},
        {"finHLMetal", &TLDMaterial::finHLMetal},   {"finReflFallOff", &TLDMaterial::finReflFallOff},
        {"finReflExp", &TLDMaterial::finReflExp},   {"finReflMetal", &TLDMaterial::finReflMetal},
        {"finIrid", &TLDMaterial::finIrid},         {"finIridThick", &TLDMaterial::finIridThick},
        {"finIridTurb", &TLDMaterial::finIridTurb},
    };
    // The member-pointer table lets one loop read all seventeen double fields, each with its
    // current value as the default.
    for (const TField& f : kFloats)
        e.ExchangeFloat(f.name, m.*f.field, false, true, m.*f.field, 6);
}

using TMacros = std::map<std::string, TLDMaterial>; // by lower-cased name

void ReadMacros(TKQXMLElement* root, TMacros& macros) {
    TKQXMLElement* section = root->FindChild("Macros");
    // A file without a Macros section simply has no macros.
    if (!section) return;
    std::vector<TKQXMLElement*> list;
    section->ChildrenNamed("Macro", list);
    for (TKQXMLElement* e : list) {
        const std::string name = Trim(e->GetAttribute("name"));
        if (name.empty()) {
            LogFmt(llWarning, "Macro without a name, macro will be ignored.", liNone);
            continue;
        }
        // Names compare case-insensitively, and the first macro of a name wins.
        if (macros.contains(LowerCase(name))) {
            LogFmt(llWarning, "Duplicate macro name \"%1\", macro will be ignored.", liNone, {name});
            continue;
        }
        TLDMaterial m = TLDMaterials::Template();
        // copyFrom sees only macros read before this one, in document order, and an unknown target
        // leaves the template as the base. So macro B copying from A works only when A comes
        // first.
        if (const std::string from = Trim(e->GetAttribute("copyFrom")); !from.empty()) {
            if (auto it = macros.find(LowerCase(from)); it != macros.end())
                m = it->second;
            else
                LogFmt(llWarning, "Macro copyFrom target \"%1\" unknown.", liNone, {from});
        }
        // The macro's own attributes then replace values taken from its base.
        ReadMaterialAttributes(*e, m);
        macros.emplace(LowerCase(name), std::move(m));
    }
}

} // namespace

bool TLDMaterials::LoadLDrawConfig(const std::string& path) {
    LogFmt(llInfo, "Loading LDraw configuration file \"%1\" for material import.", liOpen, {path});
    std::vector<std::string> lines;
    // The table is not changed when the file cannot be read.
    if (!ReadTextLines(path, lines)) {
        LogFmt(llError, "Could not open or read file.", liClose);
        return false;
    }
    int added = 0, modified = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        TColourLine line;
        // Line numbers count from 1 for the warnings.
        if (!ParseColourLine(lines[i], static_cast<int>(i + 1), line)) continue;
        // The colour file gives the alpha itself, so it is kept rather than derived from the filter.
        if (TLDMaterial* existing = FindMutable(line.nr)) {
            // A description already present, for example from an earlier XML file, is kept. The
            // colour and its alpha always come from this file.
            if (existing->descr.empty()) existing->descr = line.descr;
            existing->colRGB = line.color;
            NormalizeMaterial(*existing, false);
            ++modified;
        } else {
            TLDMaterial m = Template();
            m.nr = line.nr;
            m.descr = line.descr;
            m.colRGB = line.color;
            NormalizeMaterial(m, false);
            Append(std::move(m));
            ++added;
        }
    }
    LogFmt(llInfo, "Loaded %1 new material(s), modified %2 material(s).", liClose,
           {IntToStr(added), IntToStr(modified)});
    // True means the file was read, even when it held no colour lines.
    return true;
}

bool TLDMaterials::LoadXMLFile(const std::string& path) {
    LogFmt(llInfo, "Loading XML material file \"%1\".", liOpen, {path});
    TKQXMLDoc doc;
    if (const int rc = doc.LoadFromFile(path); rc != kXmlOk) {
        LogFmt(llError, "XML Error \"%1\".", liClose, {XmlErrorText(rc)});
        return false;
    }
    // Only this root element is accepted; any other XML file is refused before the table changes.
    TKQXMLElement* root = doc.FindChild("QuarvenithMaterialFile");
    if (!root) {
        LogFmt(llWarning, "Root element not found.", liClose);
        return false;
    }
    TMacros macros;
    // Macros are read before any material, so a material can use a macro defined anywhere in the
    // file.
    ReadMacros(root, macros);

    std::vector<TKQXMLElement*> list;
    if (TKQXMLElement* section = root->FindChild("Materials")) section->ChildrenNamed("Material", list);
    int added = 0, modified = 0;
    for (TKQXMLElement* e : list) {
        // Each material starts from its macro's values or the template, and its own attributes
        // replace them.
        TLDMaterial read = Template();
        if (const std::string macro = Trim(e->GetAttribute("macro")); !macro.empty()) {
            if (auto it = macros.find(LowerCase(macro)); it != macros.end())
                read = it->second;
            else
                LogFmt(llWarning, "Unknown macro \"%1\", defaults will be used.", liNone, {macro});
        }
        ReadMaterialAttributes(*e, read);
        const std::string nrText = Trim(e->GetAttribute("nr"));
        int64_t nr = 0;
        // The number is checked only after the attributes are read. A non-number, an out-of-range
        // value, or the reserved 16 and 24 that the built-in records answer drops the material.
        if (!TryStrToInt64(nrText, nr) || nr < 0 || nr > 0xFFFFFFFFLL || nr == 16 || nr == 24) {
            LogFmt(llWarning, "Invalid LDraw color number %1, material will be ignored.", liNone, {nrText});
            continue;
        }
        read.nr = static_cast<uint32_t>(nr);
        const uint32_t parts = ParseMaterialOverrides(std::string(e->GetAttribute("overrides")));
        if (TLDMaterial* existing = FindMutable(read.nr)) {
            // An existing record takes only the parts named in overrides; with only unknown words,
            // nothing changes but the normalising.
            CopyMaterialParts(read, *existing, parts);
            // Alpha becomes 1 - filter of the merged record, so a filter of 0.25 gives 0.75.
            NormalizeMaterial(*existing);
            ++modified;
        } else {
            TLDMaterial m = Template();
            m.nr = read.nr;
            // A new record always gets the number and descr, even when overrides leave out the
            // description; values outside the chosen parts stay the template's.
            m.descr = read.descr;
            CopyMaterialParts(read, m, parts);
            NormalizeMaterial(m);
            Append(std::move(m));
            ++added;
        }
    }
    LogFmt(llInfo, "Loaded %1 new material(s), modified %2 material(s).", liClose,
           {IntToStr(added), IntToStr(modified)});
    return true;
}

} // namespace qv
