#pragma once
// The LDraw export: what a monitor shows of an animation written back as LDraw text. One file per frame
// in which every visible part of every character is a type 1 line in colour 16 placing the part's file
// with the frame's transform, and every visible spring a line placing a generated spring file (springs
// of one shape and length share a file); the referenced LDraw files the copy filter keeps (clashing
// names renamed, sub-files of multi-part files split out); optionally one MPD bundling the frames and,
// unless only the frames go in, the other files. Lines end in CR LF. Nothing is ever written outside
// the target folder: a listed name keeps only its plain folder and file components.

#include "export/frame_settings.h"
#include "export/povray_export.h" // IPovExportQuestions

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv {
class TAnimation;
class TCamera;
class TLDContent;
class TLDLibrary;
} // namespace qv

namespace qv::exporter {

struct TLdrExportJob {
    // dir expanded to a full folder path ending with "/", mpdName a plain name (ExpandLdrSettings).
    TLdrExportSettings settings;
    TAnimation* animation = nullptr;
    TLDLibrary* library = nullptr;
    TCamera* currentCamera = nullptr; // the monitor's; the view rotated to for the range environment
    std::optional<std::pair<int32_t, int32_t>> window; // a window of frames instead of the range
};

struct TLdrExportResult {
    bool ok = false, cancelled = false;
    std::string error; // the message to show; empty when none
    int frames = 0;
    std::vector<std::string> files; // full paths written, in order (the MPD last)
};

TLdrExportResult ExportLDraw(const TLdrExportJob& job, IPovExportQuestions& questions);

// The settings with the folder expanded to a full path and the MPD name to a plain name.
void ExpandLdrSettings(TLdrExportSettings& s, const TOutputPathNames& names);

// The listed file names of `contents` in order: each under its own name, a name already taken (without
// case) as base + "_" + k + extension for the first free k; ".." and "." components and a leading
// folder separator are dropped so the name always stays below the export folder.
std::vector<std::string> ListedNames(const std::vector<const TLDContent*>& contents);
std::string SafeListedName(const std::string& name);

} // namespace qv::exporter
