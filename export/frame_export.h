#pragma once
// The frame-buffer exports of a monitor: for every frame of the range the monitor's export rectangle is
// drawn into a picture (the caller's grab: the studio's monitor, or qvx's off-screen scene), and the
// pictures become one animated GIF (written at the end, so a cancelled export leaves nothing), a
// numbered BMP series (written frame by frame), or an MP4 or WebM video through ffmpeg.

#include "app/config.h"
#include "export/picture_writers.h"
#include "export/povray_export.h" // IPovExportQuestions

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv {
class TAnimation;
}

namespace qv::exporter {

enum class TFrameFormat : uint8_t { Gif, Bmp, Video };

struct TFrameExportJob {
    TFrameFormat format = TFrameFormat::Gif;
    TAnimation* animation = nullptr;
    TExportRange range = TExportRange::All;
    std::optional<std::pair<int32_t, int32_t>> window; // a window of frames instead of the range
    std::string path;   // GIF or video: the full file path; BMP: the full folder path ending with "/"
    std::string prefix; // BMP: empty gives the lower-cased text of "Frame"
    // BMP: the folder's policy; GIF and video: Ask (ask before overwriting) or Overwrite.
    TOverwriteMode overwriteMode = TOverwriteMode::Ask;
    bool loop = true, optimise = true; // GIF
    std::string ffmpeg;                // video: the program, empty for "ffmpeg" from PATH
    // The picture of the state the animation is in now. False with `error` when it cannot be drawn.
    std::function<bool(TRgbImage& picture, std::string& error)> grab;
};

struct TFrameExportResult {
    bool ok = false, cancelled = false;
    std::string error; // the message to show; empty when none
    int frames = 0;
    std::vector<std::string> files; // written, in order
};

TFrameExportResult ExportFrameBuffer(const TFrameExportJob& job, IPovExportQuestions& questions);

// "GIF file", "BMP file(s)", "video file".
const char* FrameFormatKindText(TFrameFormat format);

} // namespace qv::exporter
