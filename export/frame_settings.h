#pragma once
// The settings of the LDraw, GIF and BMP exports of one monitor: kept in the monitor window's state under
// Exports/LDR and Exports/FrameBufferExport/GIF and /BMP, every attribute always written, defaults from
// the configuration's Export/LDR, Export/GIF and Export/BMP elements (the LDraw export range excepted:
// "all"). The studio's dialogs and qvx read and write the same records.

#include "app/config.h"

#include <string>

namespace qv {
class TKQXMLElement;
struct TOutputPathNames;
} // namespace qv

namespace qv::exporter {

struct TLdrExportSettings {
    bool doMPD = false, onlyFramesInMPD = false, rotateToCam = false;
    TExportRange exportRange = TExportRange::All;
    std::string dir = ":prjDir:/exports/ldr/";
    std::string prefix = "frame";
    std::string mpdName = ":prjName:.mpd";
    TLDrawLocationFilter filter = TLDrawLocationFilter::NonOffLib;
    TOverwriteMode overwriteMode = TOverwriteMode::Ask;
    bool operator==(const TLdrExportSettings&) const = default;
};

struct TGifExportSettings {
    TExportRange exportRange = TExportRange::All;
    std::string fileName = ":prjDir:/exports/gif/:prjName:.gif";
    bool loop = true, askOverwrite = true;
    bool operator==(const TGifExportSettings&) const = default;
};

struct TBmpExportSettings {
    TExportRange exportRange = TExportRange::Environment;
    std::string dir = ":prjDir:/exports/bmp/";
    std::string prefix = "frame";
    TOverwriteMode overwriteMode = TOverwriteMode::Ask;
    bool operator==(const TBmpExportSettings&) const = default;
};

TLdrExportSettings LdrSettingsOf(const TConfig& config);
TGifExportSettings GifSettingsOf(const TConfig& config);
TBmpExportSettings BmpSettingsOf(const TConfig& config);

// Reads (a missing attribute keeps the value `s` holds, which the caller set to the defaults) or writes
// every attribute of the element.
void ExchangeLdrSettings(TKQXMLElement& ldr, bool loading, TLdrExportSettings& s);
void ExchangeGifSettings(TKQXMLElement& gif, bool loading, TGifExportSettings& s);
void ExchangeBmpSettings(TKQXMLElement& bmp, bool loading, TBmpExportSettings& s);

// The monitor window element's export elements (created when `create`).
TKQXMLElement* MonitorLdrElement(TKQXMLElement& window, bool create);
TKQXMLElement* MonitorGifElement(TKQXMLElement& window, bool create);
TKQXMLElement* MonitorBmpElement(TKQXMLElement& window, bool create);

// A folder setting with its macros expanded to a full folder path ending with "/" (relative to the
// project folder), or a file setting to a full file path. Empty stays empty.
std::string ExpandFolder(const std::string& text, const TOutputPathNames& names);
std::string ExpandFile(const std::string& text, const TOutputPathNames& names);

} // namespace qv::exporter
