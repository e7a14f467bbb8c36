/*
 * Converts POV-Ray export options to and from XML elements. Enumerations are stored by name, paths
 * are normalised to "/", and include files are stored relative to the program folder. Loading
 * first clears the options, then reads each value or its default, which is the configuration's
 * options for a monitor's copy, and finally clamps them into range. CheckOptions validates the
 * names before an export, ExpandPaths resolves output path macros, and two helpers map picture
 * format and colour depth to their command-line values.
 */
#include "export/povray_options.h"

#include "anim/output_path.h"
#include "app/key_text.h"
#include "foundation/path_utils.h"
#include "foundation/xml_document.h"

#include <algorithm>
#include <span>

namespace qv::exporter {

// Name tables are indexed by enum value, so their order must match the enums' order; ExchangeEnum
// maps a matched position back to the value.
const char* const kPovIncludeKindNames[4] = {"free", "copy", "rel", "abs"};
const char* const kPovIncludeLocationNames[10] = {"afterHead",  "afterConsts", "afterEnv",    "afterMat",
                                                  "afterLDraw", "afterData",   "afterChars",  "afterLights",
                                                  "afterCams",  "afterGlobal"};
const char* const kPovPicFormatNames[4] = {"sysDef", "png", "tga", "ctga"};
const char* const kPovColDepthNames[3] = {"8bit", "16bit", "24bit"};

namespace {

constexpr const char* kRangeNames[] = {"all", "interval", "environment"};
constexpr const char* kOverwriteNames[] = {"ask", "overwrite", "clear"};
constexpr const char* kConversionNames[] = {"highLevel", "oneOnOne"};
constexpr const char* kQualityNames[] = {"lev00", "lev01", "lev02", "lev03", "lev04", "lev05",
                                         "lev06", "lev07", "lev08", "lev09", "lev10", "lev11"};

// Enumerations are stored by name; an unknown or missing name reads as the default.
template <class T>
void ExchangeEnum(TKQXMLElement& e, std::string_view attr, T def, bool loading, T& value,
                  std::span<const char* const> names) {
    // When saving, the text is the current value's name; when loading, it starts as the default's
    // name. The modulo keeps an out-of-range value inside the table.
    std::string text = names[static_cast<size_t>(loading ? def : value) % names.size()];
    e.ExchangeStr(attr, names[static_cast<size_t>(def)], true, loading, text);
    if (!loading) return;
    value = def;
    // An unmatched or missing name leaves the default. If a name occurred twice, the last match
    // would win.
    for (size_t i = 0; i < names.size(); ++i)
        if (text == names[i]) value = static_cast<T>(i);
}

template <class T> void Clamp(T& v, T lo, T hi) { v = std::clamp(v, lo, hi); }

// Paths are stored with "/"; older files may hold "\".
void ExchangePath(TKQXMLElement& e, std::string_view attr, const std::string& def, bool loading,
                  std::string& value) {
    e.ExchangeStr(attr, def, true, loading, value);
    if (loading) value = NormalizeSeparators(value);
}

void ExchangeIncludes(TKQXMLElement& e, bool loading, TPovrayOptions& o, const TPovrayOptions& defaults,
                      const std::string& programFolder) {
    // When loading, a missing Includes element leaves the list null and no items. When saving, the
    // element is created, so `list` is usable below.
    TKQXMLElement* list = loading ? e.FindChild("Includes") : e.FindOrAddChild("Includes");
    std::vector<TKQXMLElement*> items;
    if (list) list->ChildrenNamed("Include", items);
    if (loading) {
        // No children of its own: the element inherits the defaults' list.
        if (items.empty() && !defaults.includes.empty()) {
            o.includes = defaults.includes;
            return;
        }
        o.includes.clear();
        for (TKQXMLElement* item : items) {
            TPovIncludeFile f;
            item->ExchangeStr("name", "", false, true, f.name);
            ExchangeEnum(*item, "kind", TPovIncludeKind::Rel, true, f.kind, kPovIncludeKindNames);
            ExchangeEnum(*item, "location", TPovIncludeLocation::AfterHead, true, f.location,
                         kPovIncludeLocationNames);
            f.name = NormalizeSeparators(f.name);
            // Free includes keep their name exactly as written. Other kinds with a name are
            // resolved against the program folder, and saving turns them back into relative names.
            if (f.kind != TPovIncludeKind::Free && !f.name.empty() && !programFolder.empty())
                f.name = MakeAbsolute(programFolder, f.name);
            o.includes.push_back(std::move(f));
        }
        return;
    }
    for (size_t i = 0; i < o.includes.size(); ++i) {
        // Existing Include children are reused in order and new ones appended. Surplus children
        // beyond the current list are removed afterwards, so the file mirrors the list exactly.
        TKQXMLElement* item = i < items.size() ? items[i] : list->AddElement("Include");
        TPovIncludeFile f = o.includes[i];
        if (f.kind != TPovIncludeKind::Free && !programFolder.empty())
            f.name = MakeRelative(programFolder, f.name);
        // Every attribute is written, so an include never loses a field to the omit-default rule.
        std::string kind = kPovIncludeKindNames[static_cast<size_t>(f.kind) % 4],
                    location = kPovIncludeLocationNames[static_cast<size_t>(f.location) % 10];
        item->ExchangeStr("name", "", false, false, f.name);
        item->ExchangeStr("kind", "", false, false, kind);
        item->ExchangeStr("location", "", false, false, location);
    }
    for (size_t i = o.includes.size(); i < items.size(); ++i) list->Remove(items[i]);
}

} // namespace

// Resets to a blank state rather than the defaults: most fields become zero, false or empty, while
// springRes is set to 250. Several zeros lie outside ClampOptions' ranges, for example maxTrace,
// and loading clamps them afterwards.
void ClearOptions(TPovrayOptions& o) {
    o = TPovrayOptions{};
    o.exportRange = TExportRange::All;
    o.dir.clear();
    o.fileName.clear();
    o.overwriteMode = TOverwriteMode::Ask;
    o.conversionType = TPovConversion::HighLevel;
    o.forceRatio = false;
    o.bgColor = 0;
    o.lightMul = 0;
    o.colorPrefix.clear();
    o.springRes = 250;
    o.maxTrace = o.maxInter = 0;
    o.assumedGamma = 0;
    o.disAreaLights = o.radiosity = o.radMedia = o.radAlwaysSample = o.radLimitSample = false;
    o.radMaxSample = o.radBrightness = 0;
    o.radRecLimit = 0;
    o.includes.clear();
    o.qLevel = 0;
    o.forceDims = false;
    o.dimW = o.dimH = 0;
    o.picFormat = TPovPicFormat::SysDef;
    o.colDepth = TPovColDepth::Bit8;
    o.antialias = o.recSamp = false;
    o.aaThreshold = 0;
    o.aaDepth = 0;
    o.genINI = o.genBAT = o.launch = o.launchExit = false;
    o.iniName.clear();
    o.iniUsrTxt.clear();
    o.batName.clear();
    o.cmdParams.clear();
}

// The assignment after ClearOptions replaces everything, so the result is the default-constructed
// options.
void SetDefaults(TPovrayOptions& o) {
    ClearOptions(o);
    o = TPovrayOptions{};
}

// Values outside a range move to its nearest bound: springRes 50 becomes 100 and qLevel 12 becomes
// 11.
void ClampOptions(TPovrayOptions& o) {
    Clamp(o.lightMul, 0.0, 5.0);
    Clamp(o.springRes, 100, 5000);
    Clamp(o.maxTrace, 1, 256);
    Clamp(o.maxInter, 1, 512);
    Clamp(o.assumedGamma, 1.0, 10.0);
    Clamp(o.radMaxSample, 0.0, 10.0);
    Clamp(o.radBrightness, 0.0, 10.0);
    Clamp(o.radRecLimit, 0, 256);
    Clamp(o.qLevel, 0, 11);
    Clamp(o.dimW, 1, 5000);
    Clamp(o.dimH, 1, 5000);
    Clamp(o.aaThreshold, 0.0, 3.0);
    Clamp(o.aaDepth, 1, 9);
}

void ExchangePovrayOptions(TKQXMLElement& element, bool loading, TPovExchangeMode mode, TPovrayOptions& o,
                           const TPovrayOptions* configOptions, const std::string& programFolder) {
    // Saving omits what equals the built-in defaults; loading fills what is missing from the defaults,
    // which for a monitor's copy are the configuration's options.
    const TPovrayOptions builtIn;
    // Only loading in Monitor mode with a configuration takes the configuration's options as
    // defaults. Saving always compares against the built-in defaults.
    const TPovrayOptions& d = loading && mode == TPovExchangeMode::Monitor && configOptions ? *configOptions : builtIn;
    if (loading) ClearOptions(o);
    const bool monitor = mode == TPovExchangeMode::Monitor;
    // A monitor's copy stores its paths under the def-prefixed attribute names, so its values and
    // the configuration's use separate attributes.
    auto pathName = [monitor](const char* name, const char* monitorName) { return monitor ? monitorName : name; };
    auto child = [&](TKQXMLElement& parent, std::string_view name) -> TKQXMLElement* {
        return loading ? parent.FindChild(name) : parent.FindOrAddChild(name);
    };
    // A missing element reads as an empty one, so every value takes its default.
    TKQXMLElement empty("empty");
    auto at = [&](TKQXMLElement& parent, std::string_view name) -> TKQXMLElement& {
        TKQXMLElement* e = child(parent, name);
        return e ? *e : empty;
    };

    TKQXMLElement& conv = at(element, "Conversion");
    ExchangeEnum(conv, "exportRange", d.exportRange, loading, o.exportRange, kRangeNames);
    ExchangePath(conv, pathName("dir", "defDir"), d.dir, loading, o.dir);
    ExchangePath(conv, pathName("fileName", "defFileName"), d.fileName, loading, o.fileName);
    ExchangeEnum(conv, "overwriteMode", d.overwriteMode, loading, o.overwriteMode, kOverwriteNames);
    ExchangeEnum(conv, "conversionType", d.conversionType, loading, o.conversionType, kConversionNames);
    conv.ExchangeBool("forceRatio", d.forceRatio, true, loading, o.forceRatio);
    conv.ExchangeHex("bgColor", d.bgColor, true, loading, o.bgColor);
    conv.ExchangeFloat("lightMul", d.lightMul, true, loading, o.lightMul, 4);
    conv.ExchangeStr("colorPrefix", d.colorPrefix, true, loading, o.colorPrefix);
    conv.ExchangeInt("springRes", d.springRes, true, loading, o.springRes);

    TKQXMLElement& script = at(element, "ScriptOptions");
    script.ExchangeInt("maxTrace", d.maxTrace, true, loading, o.maxTrace);
    script.ExchangeInt("maxInter", d.maxInter, true, loading, o.maxInter);
    script.ExchangeFloat("assumedGamma", d.assumedGamma, true, loading, o.assumedGamma, 4);
    script.ExchangeBool("disAreaLights", d.disAreaLights, true, loading, o.disAreaLights);

    TKQXMLElement& rad = at(element, "Radiosity");
    rad.ExchangeBool("enabled", d.radiosity, true, loading, o.radiosity);
    rad.ExchangeBool("media", d.radMedia, true, loading, o.radMedia);
    rad.ExchangeBool("sample", d.radAlwaysSample, true, loading, o.radAlwaysSample);
    rad.ExchangeBool("limitSample", d.radLimitSample, true, loading, o.radLimitSample);
    rad.ExchangeFloat("maxSample", d.radMaxSample, true, loading, o.radMaxSample, 4);
    rad.ExchangeFloat("brightness", d.radBrightness, true, loading, o.radBrightness, 4);
    rad.ExchangeInt("recLimit", d.radRecLimit, true, loading, o.radRecLimit);

    // Includes live directly under the options element, not inside one of the named groups.
    ExchangeIncludes(element, loading, o, d, programFolder);

    TKQXMLElement& render = at(element, "Rendering");
    // The quality level is an int stored as lev00 to lev11, the name's position being the level.
    ExchangeEnum(render, "qLevel", d.qLevel, loading, o.qLevel, kQualityNames);
    render.ExchangeBool("forceDims", d.forceDims, true, loading, o.forceDims);
    render.ExchangeInt("dimW", d.dimW, true, loading, o.dimW);
    render.ExchangeInt("dimH", d.dimH, true, loading, o.dimH);
    ExchangeEnum(render, "picFormat", d.picFormat, loading, o.picFormat, kPovPicFormatNames);
    ExchangeEnum(render, "colDepth", d.colDepth, loading, o.colDepth, kPovColDepthNames);
    TKQXMLElement& aa = at(render, "Antialias");
    aa.ExchangeBool("enabled", d.antialias, true, loading, o.antialias);
    aa.ExchangeBool("recSamp", d.recSamp, true, loading, o.recSamp);
    // The attribute name is spelled as the stored files have it, so changing it would stop
    // existing values from loading.
    aa.ExchangeFloat("thresshold", d.aaThreshold, true, loading, o.aaThreshold, 4);
    aa.ExchangeInt("depth", d.aaDepth, true, loading, o.aaDepth);

    TKQXMLElement& exec = at(element, "Execute");
    exec.ExchangeBool("genINI", d.genINI, true, loading, o.genINI);
    exec.ExchangeBool("genBAT", d.genBAT, true, loading, o.genBAT);
    exec.ExchangeBool("launch", d.launch, true, loading, o.launch);
    exec.ExchangeBool("launchExit", d.launchExit, true, loading, o.launchExit);
    ExchangePath(exec, pathName("iniName", "defIniName"), d.iniName, loading, o.iniName);
    exec.ExchangeStr("iniUsrTxt", d.iniUsrTxt, true, loading, o.iniUsrTxt);
    ExchangePath(exec, pathName("batName", "defBatName"), d.batName, loading, o.batName);
    exec.ExchangeStr("cmdParams", d.cmdParams, true, loading, o.cmdParams);

    if (loading) ClampOptions(o);
}

std::string CheckOptions(const TPovrayOptions& o) {
    // Only the first %1 in the looked-up text is replaced by the value.
    auto text = [](const char* key, const char* english, const std::string& value = {}) {
        std::string t = TextOfKeyOr(key, english);
        if (const size_t p = t.find("%1"); p != std::string::npos) t.replace(p, 2, value);
        return t;
    };
    auto invalid = [&](const std::string& name) {
        return text("InvalidFileName",
                    "\"%1\" is not a valid file name. A name may not be empty and may not contain any of the "
                    "characters * / : < > ? \\ | or quotes.",
                    name);
    };
    // Checks run in a fixed order and the first failure is returned. An empty result means every
    // check passed. The folder is only checked for being non-empty.
    if (o.dir.empty())
        return text("NoTargetDirectorySpecified", "No target folder has been given. Choose the folder to export to.");
    if (o.fileName.empty()) return text("NoFileNameSpecified", "No file name has been given for the POV-Ray script. Enter a file name.");
    if (!IsValidFileName(o.fileName)) return invalid(o.fileName);
    if (o.colorPrefix.empty()) return text("NoColorPrefixSpecified", "No color prefix has been given. Enter a prefix for the color names.");
    if (o.genBAT) {
        if (o.batName.empty()) return text("NoBatFileNameSpecified", "No batch file name has been given. Enter a name for the batch file.");
        if (!IsValidFileName(o.batName)) return invalid(o.batName);
    }
    if (o.genINI) {
        if (o.iniName.empty()) return text("NoIniFileNameSpecified", "No INI file name has been given. Enter a name for the INI file.");
        if (!IsValidFileName(o.iniName)) return invalid(o.iniName);
    }
    return {};
}

void ExpandPaths(TPovrayOptions& o, const TOutputPathNames& names) {
    const std::string dir = ExpandOutputPathMacros(o.dir, names);
    // An empty folder stays empty, so CheckOptions still reports it. Otherwise a relative folder
    // is resolved against the project folder and given a trailing separator.
    o.dir = dir.empty() ? dir : WithSeparator(MakeAbsolute(names.prjDir, dir));
    o.fileName = ExpandOutputPathMacros(o.fileName, names);
    o.iniName = ExpandOutputPathMacros(o.iniName, names);
    o.batName = ExpandOutputPathMacros(o.batName, names);
}

char PictureFormatLetter(TPovPicFormat f) {
    switch (f) {
    case TPovPicFormat::Tga: return 'T';
    case TPovPicFormat::CTga: return 'C';
    // PNG and any other format besides the two TGA kinds map to N as well.
    default: return 'N'; // POV-Ray on Unix has no system format: PNG stands in for it
    }
}

int ColourDepthBits(TPovColDepth d) {
    switch (d) {
    case TPovColDepth::Bit8: return 8;
    case TPovColDepth::Bit16: return 16;
    // Bit24 and any other depth give 24 bits.
    default: return 24;
    }
}

} // namespace qv::exporter
