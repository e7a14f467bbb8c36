#pragma once
// The POV-Ray export's options: one record, stored twice (the configuration's Export/POV element holds the
// defaults, each monitor window keeps its own copy under Exports/POV), with its clamps, its checks and the
// expansion of the output-path macros. The dialog, qvx and the export run all read this one record.

#include "app/config.h" // TExportRange, TOverwriteMode

#include <cstdint>
#include <string>
#include <vector>

namespace qv {
class TKQXMLElement;
struct TOutputPathNames;
} // namespace qv

namespace qv::exporter {

enum class TPovConversion : uint8_t { HighLevel, OneOnOne };
enum class TPovIncludeKind : uint8_t { Free, Copy, Rel, Abs };
// The script section after which an include file's line is written.
enum class TPovIncludeLocation : uint8_t {
    AfterHead,
    AfterConsts,
    AfterEnv,
    AfterMat,
    AfterLDraw,
    AfterData,
    AfterChars,
    AfterLights,
    AfterCams,
    AfterGlobal
};
// "sysDef" is POV-Ray's own default; on Linux it is written as PNG.
enum class TPovPicFormat : uint8_t { SysDef, Png, Tga, CTga };
enum class TPovColDepth : uint8_t { Bit8, Bit16, Bit24 };

struct TPovIncludeFile {
    std::string name;
    TPovIncludeKind kind = TPovIncludeKind::Rel;
    TPovIncludeLocation location = TPovIncludeLocation::AfterHead;
    bool operator==(const TPovIncludeFile&) const = default;
};

// The stored names of the enumerations, in value order.
extern const char* const kPovIncludeKindNames[4];
extern const char* const kPovIncludeLocationNames[10];
extern const char* const kPovPicFormatNames[4];
extern const char* const kPovColDepthNames[3];

// Where the options are exchanged: the per-monitor copy (paths named defDir, defFileName, defIniName,
// defBatName; defaults from the configuration) or the configuration's own element.
enum class TPovExchangeMode : uint8_t { Plain = 0, Monitor = 1, Config = 2 };

struct TPovrayOptions {
    // Conversion
    TExportRange exportRange = TExportRange::Environment;
    std::string dir = ":prjDir:/exports/pov/"; // target folder, with macros; ends with "/" once expanded
    std::string fileName = ":prjName:.pov";    // script file name, with macros
    TOverwriteMode overwriteMode = TOverwriteMode::Ask;
    TPovConversion conversionType = TPovConversion::HighLevel;
    bool forceRatio = false;
    uint32_t bgColor = 0; // 0x00BBGGRR
    double lightMul = 1.0;
    std::string colorPrefix = "color";
    int32_t springRes = 250;
    // ScriptOptions
    int32_t maxTrace = 5, maxInter = 64;
    double assumedGamma = 2.2;
    bool disAreaLights = false;
    // Radiosity
    bool radiosity = false, radMedia = true, radAlwaysSample = true, radLimitSample = false;
    double radMaxSample = 10.0, radBrightness = 1.0;
    int32_t radRecLimit = 3;
    // Includes
    std::vector<TPovIncludeFile> includes;
    // Rendering
    int32_t qLevel = 11; // 0..11
    bool forceDims = true;
    int32_t dimW = 800, dimH = 450;
    TPovPicFormat picFormat = TPovPicFormat::SysDef;
    TPovColDepth colDepth = TPovColDepth::Bit24;
    bool antialias = true, recSamp = false;
    double aaThreshold = 0.3;
    int32_t aaDepth = 3;
    // Execute
    bool genINI = true, genBAT = false, launch = true, launchExit = true;
    std::string iniName = ":prjName:.ini";
    std::string iniUsrTxt; // several lines
    std::string batName = ":prjName:.sh"; // a POSIX sh script on this platform
    std::string cmdParams;

    bool operator==(const TPovrayOptions&) const = default;
};

// Every text empty, every number and flag 0/false, spring resolution 250, no includes.
void ClearOptions(TPovrayOptions& o);
// ClearOptions, then the built-in defaults (the default-constructed record).
void SetDefaults(TPovrayOptions& o);
// Clamps the numbers to what the exporter accepts (lightMul 0..5, springRes 100..5000, ...).
void ClampOptions(TPovrayOptions& o);

// Reads or writes the record under `element` (children Conversion, ScriptOptions, Radiosity, Includes,
// Rendering with Antialias, Execute). Loading starts from the defaults: in Monitor mode `configOptions`
// (the configuration's record; built-in defaults when null), else the built-in ones; then clamps.
// Include names that are not "free" are stored relative to `programFolder` and expanded against it.
void ExchangePovrayOptions(TKQXMLElement& element, bool loading, TPovExchangeMode mode, TPovrayOptions& o,
                           const TPovrayOptions* configOptions = nullptr,
                           const std::string& programFolder = {});

// The validation of an expanded copy: empty when the options can be exported, else the message (the
// key's text in the loaded language, English otherwise). Rules in order: target folder, script name,
// colour prefix, batch name (when generated), INI name (when generated).
std::string CheckOptions(const TPovrayOptions& o);

// Replaces the output-path macros: the target folder becomes a full folder path ending with "/", the
// three file names plain names (a name from a file never adds a folder level).
void ExpandPaths(TPovrayOptions& o, const TOutputPathNames& names);

// The quality level, format and depth as the INI and the command line write them.
char PictureFormatLetter(TPovPicFormat f); // Linux: sysDef and png 'N', tga 'T', ctga 'C'
int ColourDepthBits(TPovColDepth d);       // 8, 16, 24

} // namespace qv::exporter
