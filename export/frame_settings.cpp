/*
 * Builds the per-monitor LDraw, GIF and BMP export settings from configuration defaults and moves
 * them to and from XML elements. A single Exchange function per record serves both loading and
 * saving, so both directions share the same attribute names. Enums are stored as text through name
 * tables indexed by the enumerator value. The element helpers walk or create the Exports subtree,
 * and the Expand helpers turn macro-bearing path settings into absolute paths.
 */
#include "export/frame_settings.h"

#include "anim/output_path.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"

#include <iterator>

namespace qv::exporter {

namespace {

// ExchangeEnum maps an enumerator to names[value] and an index back to the enumerator, so each
// table's order must match its enum's declaration order.
constexpr const char* kRanges[] = {"all", "interval", "environment"};
constexpr const char* kModes[] = {"ask", "overwrite", "clear"};
constexpr const char* kFilters[] = {"all", "nonOffLib", "nonLib", "nonSrc"};

// When saving, the current value's name is written. When loading, the attribute's text, defaulting
// to that same name, is matched without case against the table; for example "Overwrite" in kModes
// gives index 1. Text that matches no name keeps the value unchanged.
template <class E, size_t N>
void ExchangeEnum(TKQXMLElement& e, const char* attr, bool loading, E& value, const char* const (&names)[N]) {
    std::string text = names[static_cast<size_t>(value)];
    e.ExchangeStr(attr, text, false, loading, text);
    if (!loading) return;
    for (size_t i = 0; i < N; ++i)
        if (SameText(text, names[i])) value = static_cast<E>(i);
}

// The value is passed as its own default, so loading a missing attribute leaves the current value
// in place.
void ExchangeString(TKQXMLElement& e, const char* attr, bool loading, std::string& value) {
    e.ExchangeStr(attr, value, false, loading, value);
}

void ExchangeFlag(TKQXMLElement& e, const char* attr, bool loading, bool& value) {
    e.ExchangeBool(attr, value, false, loading, value);
}

} // namespace

// Empty strings in the configuration keep the struct's own defaults, while flags and enums are
// copied as they are. The export range is not taken from the configuration, so it stays at All.
TLdrExportSettings LdrSettingsOf(const TConfig& c) {
    TLdrExportSettings s;
    s.doMPD = c.ldrDoMPD;
    s.onlyFramesInMPD = c.ldrOnlyFramesInMPD;
    s.rotateToCam = c.ldrRotateToCam;
    if (!c.ldrDir.empty()) s.dir = c.ldrDir;
    if (!c.ldrPrefix.empty()) s.prefix = c.ldrPrefix;
    if (!c.ldrMPDName.empty()) s.mpdName = c.ldrMPDName;
    s.filter = c.ldrLocationFilter;
    s.overwriteMode = c.ldrOverwriteMode;
    return s;
}

TGifExportSettings GifSettingsOf(const TConfig& c) {
    TGifExportSettings s;
    s.exportRange = c.gifExportRange;
    if (!c.gifFileName.empty()) s.fileName = c.gifFileName;
    s.loop = c.gifLoop;
    s.askOverwrite = c.gifAskOverwrite;
    return s;
}

TBmpExportSettings BmpSettingsOf(const TConfig& c) {
    TBmpExportSettings s;
    s.exportRange = c.bmpExportRange;
    if (!c.bmpDir.empty()) s.dir = c.bmpDir;
    // Unlike dir, the prefix is copied even when empty.
    s.prefix = c.bmpPrefix;
    s.overwriteMode = c.bmpOverwriteMode;
    return s;
}

void ExchangeLdrSettings(TKQXMLElement& e, bool loading, TLdrExportSettings& s) {
    ExchangeFlag(e, "doMPD", loading, s.doMPD);
    ExchangeFlag(e, "onlyFramesInMPD", loading, s.onlyFramesInMPD);
    ExchangeFlag(e, "rotateToCam", loading, s.rotateToCam);
    ExchangeEnum(e, "exportRange", loading, s.exportRange, kRanges);
    ExchangeString(e, "dir", loading, s.dir);
    ExchangeString(e, "prefix", loading, s.prefix);
    ExchangeString(e, "MPDName", loading, s.mpdName);
    ExchangeEnum(e, "LDrawLocationFilter", loading, s.filter, kFilters);
    ExchangeEnum(e, "overwriteMode", loading, s.overwriteMode, kModes);
}

void ExchangeGifSettings(TKQXMLElement& e, bool loading, TGifExportSettings& s) {
    ExchangeEnum(e, "exportRange", loading, s.exportRange, kRanges);
    ExchangeString(e, "fileName", loading, s.fileName);
    ExchangeFlag(e, "loop", loading, s.loop);
    ExchangeFlag(e, "askOverwrite", loading, s.askOverwrite);
}

void ExchangeBmpSettings(TKQXMLElement& e, bool loading, TBmpExportSettings& s) {
    ExchangeEnum(e, "exportRange", loading, s.exportRange, kRanges);
    ExchangeString(e, "dir", loading, s.dir);
    // These attribute names are the keys already stored in window state, so "preFix" here and
    // "prefix" in the LDraw record must keep their exact spelling, or existing values will no
    // longer load.
    ExchangeString(e, "preFix", loading, s.prefix);
    ExchangeEnum(e, "overwriteMode", loading, s.overwriteMode, kModes);
}

namespace {

// Passes a null element through unchanged. Without create, any missing level makes the whole chain
// return null.
TKQXMLElement* Child(TKQXMLElement* e, const char* name, bool create) {
    if (!e) return nullptr;
    return create ? e->FindOrAddChild(name) : e->FindChild(name);
}

} // namespace

TKQXMLElement* MonitorLdrElement(TKQXMLElement& window, bool create) {
    return Child(Child(&window, "Exports", create), "LDR", create);
}

TKQXMLElement* MonitorGifElement(TKQXMLElement& window, bool create) {
    return Child(Child(Child(&window, "Exports", create), "FrameBufferExport", create), "GIF", create);
}

TKQXMLElement* MonitorBmpElement(TKQXMLElement& window, bool create) {
    return Child(Child(Child(&window, "Exports", create), "FrameBufferExport", create), "BMP", create);
}

// Macros are expanded and separators normalised first; a non-empty result is then made absolute
// against the project folder and given a trailing separator. An empty result stays empty so
// callers can detect it.
std::string ExpandFolder(const std::string& text, const TOutputPathNames& names) {
    const std::string dir = NormalizeSeparators(ExpandOutputPathMacros(text, names));
    return dir.empty() ? dir : WithSeparator(MakeAbsolute(names.prjDir, dir));
}

std::string ExpandFile(const std::string& text, const TOutputPathNames& names) {
    const std::string file = NormalizeSeparators(ExpandOutputPathMacros(text, names));
    return file.empty() ? file : MakeAbsolute(names.prjDir, file);
}

} // namespace qv::exporter
