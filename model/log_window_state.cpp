/*
 * Adds a clamped font size to the log window's saved state and works out a default placement from
 * the work area of the primary monitor.
 */
#include "model/log_window_state.h"

#include "app/platform.h"
#include "foundation/numconv.h"
#include "foundation/xml_document.h"
#include "model/xml_omit.h"

#include <algorithm>

namespace qv {

void TLowWindowState::SetFontSize(int size) {
    fontSize_ = std::clamp(size, kMinFontSize, kMaxFontSize);
}

void TLowWindowState::Exchange(bool loading) {
    TQVXWindowState::Exchange(loading);
    TKQXMLElement* e = Element();
    if (!e) return;
    // The size goes through a copy so that a loaded value passes SetFontSize's clamp; for example,
    // a stored 40 becomes 24 and a stored 2 becomes 6.
    int32_t size = fontSize_;
    e->ExchangeInt("fontSize", kDefaultFontSize, true, loading, size);
    if (loading)
        SetFontSize(size);
    else
        OmitIfEmpty(*e, "fontSize");
}

void TLowWindowState::DefaultPlacement(int& left, int& top, int& width, int& height) const {
    const IMonitorList* monitors = Platform().monitors;
    const std::vector<TMonitorInfo> list = monitors ? monitors->Monitors() : std::vector<TMonitorInfo>{};
    if (list.empty()) {
        TQVXWindowState::DefaultPlacement(left, top, width, height);
        return;
    }
    auto primary = std::find_if(list.begin(), list.end(), [](const TMonitorInfo& m) { return m.primary; });
    const TMonitorInfo& m = primary != list.end() ? *primary : list.front();
    // For example, a work area 1920 wide at x 0 gives a width of 1728 and a left edge of 96; the
    // height is half the work height, and the top is the work area's top edge.
    width = static_cast<int>(RoundHalfEven(m.workWidth * 0.9));
    height = m.workHeight / 2;
    left = m.workX + (m.workWidth - width) / 2;
    top = m.workY;
}

} // namespace qv
