#pragma once
// The window state of the log window: its font size besides the placement, and a default placement
// of 90 % of the available width, centred, half the available height, at the top.

#include "model/object_states.h"

namespace qv {

class TLowWindowState : public TQVXWindowState {
public:
    static constexpr int kDefaultFontSize = 8;
    static constexpr int kMinFontSize = 6;
    static constexpr int kMaxFontSize = 24;

    using TQVXWindowState::TQVXWindowState;
    // "fontSize", left out at the default; a stored size outside 6..24 is brought into it.
    void Exchange(bool loading) override;
    // The work area of the primary monitor (the first one when none is primary); without a monitor
    // list the base class's placement.
    void DefaultPlacement(int& left, int& top, int& width, int& height) const override;

    int FontSize() const { return fontSize_; }
    void SetFontSize(int size);

private:
    int fontSize_ = kDefaultFontSize;
};

} // namespace qv
