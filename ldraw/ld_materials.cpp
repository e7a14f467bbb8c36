/*
 * Implements the material table and the helpers that merge, clamp and decode materials. Records
 * live in a deque and are indexed by number in a map of pointers. Append is the only place either
 * grows, and every caller shown checks the number first, so each number is stored once. Lookup
 * answers 16 and 24 from built-in records, decodes direct colours into new table records on first
 * use, and otherwise returns the table entry or the fallback. The loaders and the computed colours
 * start new records from Template and merge into existing ones with CopyMaterialParts and
 * NormalizeMaterial.
 */
#include "ldraw/ld_materials.h"

#include "app/log.h"
#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"

#include <algorithm>

namespace qv {

namespace {

void LogFmt(int level, const std::string& format, int indent, const std::vector<std::string>& values = {}) {
    Logger().AddFmt(level, format, indent, values);
}

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

void ClampRGB(TLDColorF& c) {
    c.r = Clamp01(c.r);
    c.g = Clamp01(c.g);
    c.b = Clamp01(c.b);
}

// Copies the POV-Ray properties of the donor, or the template's when there is none.
void TakePovray(TLDMaterial& m, const TLDMaterial* donor) {
    CopyMaterialParts(donor ? *donor : TLDMaterials::Template(), m, mpPovray);
}

} // namespace

uint32_t ParseMaterialOverrides(const std::string& text) {
    struct TWord {
        const char* word;
        uint32_t parts;
    };
    static const TWord kWords[] = {
        {"all", mpAll},
        {"color", mpColor},
        {"povray", mpPovray},
        {"prPigment", mpPigment},
        {"prNormal", mpNormal},
        {"prFinish", mpFinish},
        {"prFinBase", mpFinBase},
        {"prFinHighlight", mpFinHighlight},
        {"prFinReflection", mpFinReflection},
        {"prFinIrid", mpFinIrid},
    };
    std::vector<std::string> words;
    // A list that splits into no words means every part, the description included. A list of only
    // unknown words gives 0, so nothing is copied. Example: "color, prFinish" gives mpColor |
    // mpFinish = 1 | 120 = 121.
    if (SplitText(text, ",", words, true) == 0) return mpAll;
    uint32_t parts = 0;
    for (const std::string& w : words)
        for (const TWord& k : kWords)
            if (SameText(w, k.word)) parts |= k.parts;
    return parts;
}

void CopyMaterialParts(const TLDMaterial& from, TLDMaterial& to, uint32_t parts) {
    // Only the word "all" or an empty overrides list selects mpDescr.
    if ((parts & mpDescr) && !from.descr.empty()) to.descr = from.descr;
    if (parts & mpColor) {
        // Alpha is not copied; NormalizeMaterial sets it afterwards.
        to.colRGB.r = from.colRGB.r;
        to.colRGB.g = from.colRGB.g;
        to.colRGB.b = from.colRGB.b;
    }
    if (parts & mpPigment) to.pigFT = from.pigFT;
    if (parts & mpNormal) {
        to.norPat = from.norPat;
        to.norPatVal = from.norPatVal;
        to.norScale = from.norScale;
        to.norTurb = from.norTurb;
    }
    if (parts & mpFinBase) {
        to.finAmb = from.finAmb;
        to.finDiff = from.finDiff;
        to.finBril = from.finBril;
        to.finConsEng = from.finConsEng;
        to.finIOR = from.finIOR;
    }
    if (parts & mpFinHighlight) {
        to.finHLKind = from.finHLKind;
        to.finHLPhong = from.finHLPhong;
        to.finHLPhongSize = from.finHLPhongSize;
        to.finHLSpec = from.finHLSpec;
        to.finHLSpecRough = from.finHLSpecRough;
        to.finHLMetal = from.finHLMetal;
    }
    if (parts & mpFinReflection) {
        to.finReflMin = from.finReflMin;
        to.finRefl = from.finRefl;
        to.finReflFallOff = from.finReflFallOff;
        to.finReflExp = from.finReflExp;
        to.finReflMetal = from.finReflMetal;
    }
    if (parts & mpFinIrid) {
        to.finIrid = from.finIrid;
        to.finIridThick = from.finIridThick;
        to.finIridTurb = from.finIridTurb;
    }
}

void NormalizeMaterial(TLDMaterial& m, bool deriveAlpha) {
    m.descr = Trim(m.descr);
    ClampRGB(m.colRGB);
    // The filter is clamped first: a filter of 1.5 must not give a negative alpha.
    m.pigFT.filter = Clamp01(m.pigFT.filter);
    m.pigFT.transmit = Clamp01(m.pigFT.transmit);
    // Example: a filter of 0.3 gives alpha 0.7. Without deriveAlpha the given alpha is only
    // clamped, so 1.2 becomes 1.
    m.colRGB.a = deriveAlpha ? 1.0f - m.pigFT.filter : Clamp01(m.colRGB.a);
    ClampRGB(m.finAmb);
    ClampRGB(m.finReflMin);
    ClampRGB(m.finRefl);
    // The POV-Ray numbers get wide ±9999 bounds or 0 to 9999. Diffuse and iridescence turbulence
    // are fractions from 0 to 1.
    auto clamp = [](double& v, double lo, double hi) { v = std::clamp(v, lo, hi); };
    clamp(m.norPatVal, -9999, 9999);
    clamp(m.norScale, -9999, 9999);
    clamp(m.norTurb, -9999, 9999);
    clamp(m.finDiff, 0, 1);
    clamp(m.finBril, 0, 9999);
    clamp(m.finIOR, 0, 9999);
    clamp(m.finHLPhong, 0, 9999);
    clamp(m.finHLPhongSize, 0, 9999);
    clamp(m.finHLSpec, 0, 9999);
    clamp(m.finHLSpecRough, 0, 9999);
    clamp(m.finHLMetal, 0, 9999);
    clamp(m.finReflFallOff, 0, 9999);
    clamp(m.finReflExp, 0, 9999);
    clamp(m.finReflMetal, 0, 9999);
    clamp(m.finIrid, -9999, 9999);
    clamp(m.finIridThick, 0, 9999);
    clamp(m.finIridTurb, 0, 1);
}

TLDColorF ColorFromConfig(uint32_t bgr) {
    // Example: 0x000080FF gives r 1, g 128/255 ≈ 0.502 and b 0; the top byte is ignored.
    return {static_cast<float>(bgr & 0xFF) / 255.0f, static_cast<float>((bgr >> 8) & 0xFF) / 255.0f,
            static_cast<float>((bgr >> 16) & 0xFF) / 255.0f, 1.0f};
}

const TLDMaterial& TLDMaterials::Template() {
    // A default-constructed record, built once on first call and shared; its number is 16 and its
    // descr is empty.
    static const TLDMaterial kTemplate;
    return kTemplate;
}

void TLDMaterials::Clear() {
    // The map holds pointers into the deque, so both are cleared together; the built-in records
    // keep their values.
    byNumber_.clear();
    items_.clear();
}

void TLDMaterials::ResetSpecials(uint32_t nr16Color, uint32_t nrUnknownColor) {
    // Both special records start from the template, so they carry its POV-Ray properties. Edge
    // (24) copies the inherit record and with it the 16 colour, and the fallback also carries
    // number 16.
    inherit_ = Template();
    inherit_.nr = 16;
    inherit_.descr = "Special color, inherit from parent";
    inherit_.colRGB = ColorFromConfig(nr16Color);
    edge_ = inherit_;
    edge_.nr = 24;
    fallback_ = Template();
    fallback_.nr = 16;
    fallback_.descr = "Unknown color";
    fallback_.colRGB = ColorFromConfig(nrUnknownColor);
}

TLDMaterial* TLDMaterials::FindMutable(uint32_t nr) {
    auto it = byNumber_.find(nr);
    return it == byNumber_.end() ? nullptr : it->second;
}

const TLDMaterial* TLDMaterials::Find(uint32_t nr) const {
    auto it = byNumber_.find(nr);
    return it == byNumber_.end() ? nullptr : it->second;
}

TLDMaterial& TLDMaterials::Append(TLDMaterial m) {
    TLDMaterial& added = items_.emplace_back(std::move(m));
    byNumber_[added.nr] = &added;
    return added;
}

const TLDMaterial* TLDMaterials::Lookup(uint32_t nr, bool allowFallback, bool* fallbackUsed) {
    if (fallbackUsed) *fallbackUsed = false;
    auto builtIn = [&](const TLDMaterial& m) {
        if (fallbackUsed) *fallbackUsed = true;
        return &m;
    };
    // 16 and 24 are never in the table, because both loaders refuse them. They are answered from
    // the built-ins, and not at all without fallback.
    if (nr == 16 || nr == 24) {
        if (!allowFallback) return nullptr;
        return builtIn(nr == 16 ? inherit_ : edge_);
    }
    if (const TLDMaterial* m = Find(nr)) return m;
    // Numbers above 0x1FFFFFF are direct colours. A decoded one is appended, so the next Lookup
    // finds it in the table. Example: 0x2FF8000 becomes a record with r 1, g 128/255, b 0 and
    // alpha 1.
    if (nr > 0x1FFFFFF) {
        TLDMaterial m = Template();
        if (!DecodeDirect(nr, m.colRGB)) return builtIn(fallback_);
        m.nr = nr;
        m.descr = "Auto decoded color";
        return &Append(std::move(m));
    }
    return allowFallback ? builtIn(fallback_) : nullptr;
}

bool TLDMaterials::DecodeDirect(uint32_t nr, TLDColorF& color) {
    if (nr >= 0x2000000 && nr <= 0x3FFFFFF) {
        color = {static_cast<float>((nr >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((nr >> 8) & 0xFF) / 255.0f, static_cast<float>(nr & 0xFF) / 255.0f,
                 nr >= 0x3000000 ? 0.75f : 1.0f};
        return true;
    }
    if (nr >= 0x4000000 && nr <= 0x7FFFFFF) {
        // Two 12-bit colours, 4 bits a channel: the sum of two channels is at most 30, so 30 keeps
        // white dithered with white white.
        auto nibble = [nr](int shift) { return static_cast<float>((nr >> shift) & 0xF); };
        // Example: 0x4FFF000 gives (15 + 0) / 30 = 0.5 for each channel, so white dithered with
        // black is mid grey.
        color = {(nibble(20) + nibble(8)) / 30.0f, (nibble(16) + nibble(4)) / 30.0f,
                 (nibble(12) + nibble(0)) / 30.0f, 1.0f};
        return true;
    }
    return false;
}

int TLDMaterials::AddTransparent(const TLDMaterial* donor) {
    LogFmt(llInfo, "Calculating additional transparent material.", liOpen);
    // The donor may live in the table; take a copy before the table grows.
    const TLDMaterial povray = donor ? *donor : Template();
    int added = 0;
    // Colour n is the transparent form of n - 32, for example 36 from 4, with alpha 0.75. Numbers
    // the files already define and bases the table lacks are skipped.
    for (uint32_t n = 32; n <= 63; ++n) {
        const TLDMaterial* base = Find(n - 32);
        if (Find(n) || !base) continue;
        TLDMaterial m = Template();
        TakePovray(m, &povray);
        m.nr = n;
        m.descr = "Auto calculated transparent color";
        m.isAuto = true;
        m.colRGB = {base->colRGB.r, base->colRGB.g, base->colRGB.b, 0.75f};
        Append(std::move(m));
        ++added;
    }
    LogFmt(llInfo, "Added %1 transparent material(s).", liClose, {IntToStr(added)});
    return added;
}

int TLDMaterials::AddDithered(const TLDMaterial* donor) {
    LogFmt(llInfo, "Calculating additional dithered material.", liOpen);
    const TLDMaterial povray = donor ? *donor : Template();
    int added = 0;
    // (n / 16) % 16 and n % 16 pick the two base colours 0..15 from the low hex digits, so 260 =
    // 0x104 mixes 0 and 4. Each channel is their average.
    for (uint32_t n = 256; n <= 511; ++n) {
        const TLDMaterial* a = Find((n / 16) % 16);
        const TLDMaterial* b = Find(n % 16);
        if (Find(n) || !a || !b) continue;
        TLDMaterial m = Template();
        TakePovray(m, &povray);
        m.nr = n;
        m.descr = "Auto calculated dithered color";
        m.isAuto = true;
        m.colRGB = {(a->colRGB.r + b->colRGB.r) / 2, (a->colRGB.g + b->colRGB.g) / 2,
                    (a->colRGB.b + b->colRGB.b) / 2, 1.0f};
        Append(std::move(m));
        ++added;
    }
    LogFmt(llInfo, "Added %1 dithered material(s).", liClose, {IntToStr(added)});
    return added;
}

std::vector<const TLDMaterial*> TLDMaterials::SortedCopy(bool byNumber) const {
    std::vector<const TLDMaterial*> list;
    list.reserve(items_.size());
    for (const TLDMaterial& m : items_)
        list.push_back(&m);
    // stable_sort keeps table order among equal numbers; unsorted, the list is in insertion order.
    if (byNumber)
        std::stable_sort(list.begin(), list.end(),
                         [](const TLDMaterial* a, const TLDMaterial* b) { return a->nr < b->nr; });
    return list;
}

bool TLDMaterials::LoadFile(const std::string& path) {
    // The extension is compared lower-cased, so "LDConfig.LDR" is read as an LDraw colour file;
    // the error shows the extension as written.
    const std::string ext = LowerCase(FileExtension(path));
    if (ext == "ldr") return LoadLDrawConfig(path);
    if (ext == "xml") return LoadXMLFile(path);
    LogFmt(llError, "Unsupported filetype \"%1\", skipping.", liNone, {FileExtension(path)});
    return false;
}

} // namespace qv
