#pragma once
// The colour table behind every LDraw colour number. Each material carries the colour shown on screen
// and the POV-Ray surface properties (pigment, normal, finish) of the scene export. The table is filled
// from an ordered list of material files: the LDraw colour file (LDConfig.ldr) and the program's own
// XML material files. It adds computed transparent and dithered colours on request, decodes LDraw
// direct colours on demand and falls back to built-in materials for 16, 24 and unknown numbers.

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

struct TLDColorF {
    float r = 0, g = 0, b = 0, a = 1;
    bool operator==(const TLDColorF&) const = default;
};

struct TLDPigmentFT {
    float filter = 0, transmit = 0;
    bool operator==(const TLDPigmentFT&) const = default;
};

// POV-Ray normal pattern; the numbers are the stored values.
enum class TLDNormalPattern : uint8_t { None = 0, Bumps = 1, Dents = 2, Wood = 3 };
// POV-Ray highlight kind; the numbers are the stored values.
enum class TLDHighlightKind : uint8_t { None = 0, Both = 1, Phong = 2, Specular = 3 };

// One colour number. Plain record, copied by value; the defaults are the built-in template.
struct TLDMaterial {
    uint32_t nr = 16;
    std::string descr;
    bool isAuto = false; // made by the transparent or dithered computation
    TLDColorF colRGB;    // screen colour; alpha is derived from the filter when normalised
    // Pigment
    TLDPigmentFT pigFT;
    // Normal
    TLDNormalPattern norPat = TLDNormalPattern::None;
    double norPatVal = 1.0, norScale = 1.0, norTurb = 0.0;
    // Finish base
    TLDColorF finAmb{1, 1, 1, 1};
    double finDiff = 1.0, finBril = 1.0;
    bool finConsEng = false;
    double finIOR = 1.0;
    // Highlight
    TLDHighlightKind finHLKind = TLDHighlightKind::None;
    double finHLPhong = 0.0, finHLPhongSize = 40.0, finHLSpec = 0.0, finHLSpecRough = 0.05, finHLMetal = 0.0;
    // Reflection
    TLDColorF finReflMin{0.08f, 0.08f, 0.08f, 0.08f};
    TLDColorF finRefl{0.08f, 0.08f, 0.08f, 0.08f};
    double finReflFallOff = 1.0, finReflExp = 1.0, finReflMetal = 0.0;
    // Iridescence
    double finIrid = 0.0, finIridThick = 0.0, finIridTurb = 0.001;

    bool operator==(const TLDMaterial&) const = default;
};

// The parts of a material an XML material may take over (the "overrides" attribute).
enum TLDMaterialPart : uint32_t {
    mpColor = 1,
    mpPigment = 2,
    mpNormal = 4,
    mpFinBase = 8,
    mpFinHighlight = 16,
    mpFinReflection = 32,
    mpFinIrid = 64,
    mpDescr = 128,
    mpFinish = mpFinBase | mpFinHighlight | mpFinReflection | mpFinIrid,
    mpPovray = mpPigment | mpNormal | mpFinish,
    mpAll = mpColor | mpPovray | mpDescr,
};

// The overrides list as part flags: comma-separated words, case-insensitive, unknown ones ignored,
// an empty list meaning "all".
uint32_t ParseMaterialOverrides(const std::string& text);
// Copies the selected parts of `from` into `to` (never the number; descr only when `from` has one).
void CopyMaterialParts(const TLDMaterial& from, TLDMaterial& to, uint32_t parts);
// Trims descr and clamps every value to its range. With `deriveAlpha` the alpha becomes 1 - filter
// (after the filter is clamped); the LDraw colour file keeps the alpha it gives instead.
void NormalizeMaterial(TLDMaterial& m, bool deriveAlpha = true);
// A stored configuration colour (0x00BBGGRR) as floats, alpha 1.
TLDColorF ColorFromConfig(uint32_t bgr);

class TLDMaterials {
public:
    // The configuration's default for both special colours: 68, 68, 68.
    static constexpr uint32_t kDefaultSpecialColor = 4473924;
    static const TLDMaterial& Template();

    TLDMaterials() { ResetSpecials(kDefaultSpecialColor, kDefaultSpecialColor); }
    TLDMaterials(const TLDMaterials&) = delete;
    TLDMaterials& operator=(const TLDMaterials&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    const TLDMaterial& Items(int i) const { return items_.at(static_cast<size_t>(i)); }
    // Frees the table; the built-in records stay. Records handed out before become invalid.
    void Clear();
    // Rebuilds the inherit (16), edge (24) and fallback records from the two configuration colours.
    void ResetSpecials(uint32_t nr16Color, uint32_t nrUnknownColor);
    const TLDMaterial& InheritMaterial() const { return inherit_; }
    const TLDMaterial& EdgeMaterial() const { return edge_; }
    const TLDMaterial& FallbackMaterial() const { return fallback_; }

    // The material of a colour number, or none. Direct colours are decoded and added to the table.
    // `fallbackUsed` is set when a built-in record is returned. The record stays valid until Clear.
    const TLDMaterial* Lookup(uint32_t nr, bool allowFallback = true, bool* fallbackUsed = nullptr);
    // The material of a number in the table only (no built-ins, no decoding); none when absent.
    const TLDMaterial* Find(uint32_t nr) const;

    // Loads one material file by its extension: ".ldr" LDraw colour file, ".xml" material file.
    bool LoadFile(const std::string& path);
    bool LoadLDrawConfig(const std::string& path);
    bool LoadXMLFile(const std::string& path);

    // The computed colours; the donor (may be none) gives the POV-Ray properties. Return the count added.
    int AddTransparent(const TLDMaterial* donor);
    int AddDithered(const TLDMaterial* donor);

    // The table's records, sorted by colour number (unsigned, ascending) when asked, else in table order.
    std::vector<const TLDMaterial*> SortedCopy(bool byNumber) const;

    // An LDraw direct colour: 0x2RRGGBB (0x3RRGGBB with alpha 0.75) or dithered 0x4..0x7 R1G1B1R2G2B2.
    static bool DecodeDirect(uint32_t nr, TLDColorF& color);

private:
    TLDMaterial* FindMutable(uint32_t nr);
    TLDMaterial& Append(TLDMaterial m);

    // A deque never moves its elements when appending, so records handed out stay where they are.
    std::deque<TLDMaterial> items_;
    std::unordered_map<uint32_t, TLDMaterial*> byNumber_;
    TLDMaterial inherit_, edge_, fallback_;
};

} // namespace qv
