/*
 * Decides which frames an export covers and evaluates them one after another. ExportFrames takes
 * the range from a window, from environment or from the playback's whole or interval range, and
 * reports an empty range through `error` and the log. TExportStepper remembers the frame shown
 * when it is built; Show evaluates each export index, and the destructor evaluates the remembered
 * frame again for dynamic ranges. NumberedName pads file numbers with zeros.
 */
#include "export/export_frames.h"

#include "anim/animation.h"
#include "anim/playback.h"
#include "app/key_text.h"
#include "app/log.h"

#include <algorithm>

namespace qv::exporter {

TExportFrameRange ExportFrames(const TAnimation& animation, TExportRange range,
                               const std::optional<std::pair<int32_t, int32_t>>& window, std::string& error) {
    TExportFrameRange r;
    const TAnimationPlayback& playback = animation.Playback();
    if (window) {
        r.first = window->first;
        // For example, a window of (10, 500) with 100 frames gives last = 99 and count = 90. A
        // window that starts past the end goes negative and is clamped to 0.
        const int32_t last = std::min(window->second, playback.FrameCount() - 1);
        r.count = std::max(0, last - r.first + 1);
    } else if (range == TExportRange::Environment) {
        r.dynamic = false;
        r.count = 1;
    } else {
        const TFrameRange f = playback.FrameRange(range == TExportRange::Interval);
        r.first = f.first;
        r.count = f.count;
    }
    if (r.count <= 0) {
        r.count = 0;
        error = TextOfKeyOr(
            "ExportZeroRangeError",
            "The export range contains no frames. Choose another range or set an interval first.");
        Logger().Add(llError, "Current export range contains zero frames.");
    }
    return r;
}

TExportStepper::TExportStepper(TAnimation& animation, const TExportFrameRange& range)
    : animation_(animation), range_(range), shown_(animation.Playback().CurrentFrame()) {}

TExportStepper::~TExportStepper() {
    if (range_.dynamic) animation_.EvaluateFrameBody(animation_.Playback().FrameTimeMs(shown_));
}

void TExportStepper::Show(int index) {
    const int32_t frame = range_.dynamic ? range_.first + index : shown_;
    // Environment evaluates only at index 0; later indices reuse that state.
    if (range_.dynamic || index == 0) animation_.EvaluateFrameBody(animation_.Playback().FrameTimeMs(frame));
}

std::string NumberedName(const std::string& prefix, int index, int count) {
    // For example, count 12 gives "11", so 2 digits, and index 3 becomes "03". A count of 0 or 1
    // gives a single digit.
    const size_t digits = std::to_string(std::max(count - 1, 0)).size();
    std::string number = std::to_string(index);
    if (number.size() < digits) number.insert(0, digits - number.size(), '0');
    return prefix + number;
}

} // namespace qv::exporter
