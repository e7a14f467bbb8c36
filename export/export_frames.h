#pragma once
// The frames of an export: the whole animation, its interval, an explicit window of frames, or
// "environment" (one picture of the state shown now; the animation is not moved). The frames are
// evaluated directly, without the playback timer, and the frame shown before is evaluated again at the
// end so the monitors show what they showed.

#include "app/config.h" // TExportRange

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace qv {
class TAnimation;
}

namespace qv::exporter {

struct TExportFrameRange {
    int32_t first = 0, count = 0;
    bool dynamic = true; // false for environment
};

// The frames of `range` (a window overrides all and interval; its end is cut at the last frame).
// count 0: log "Current export range contains zero frames." and set `error` (ExportZeroRangeError).
TExportFrameRange ExportFrames(const TAnimation& animation, TExportRange range,
                               const std::optional<std::pair<int32_t, int32_t>>& window, std::string& error);

class TExportStepper {
public:
    TExportStepper(TAnimation& animation, const TExportFrameRange& range);
    ~TExportStepper();
    TExportStepper(const TExportStepper&) = delete;
    TExportStepper& operator=(const TExportStepper&) = delete;
    // Evaluates picture or file `index` (frame first + index); environment keeps the current state.
    void Show(int index);

private:
    TAnimation& animation_;
    TExportFrameRange range_;
    int32_t shown_ = 0;
};

// Prefix + index with leading zeros to the digits of count - 1 (frame00 .. frame11 for 12).
std::string NumberedName(const std::string& prefix, int index, int count);

} // namespace qv::exporter
