#pragma once
// What a free-hand action's window keeps between sessions: whether the mouse draws, the two zooms, the
// scroll positions (1 at the start, as stored) and the selection of the samples.

#include "model/object_states.h"

#include <cstdint>
#include <memory>

namespace qv {

class TFreeHandWindowState : public TQVXWindowState {
public:
    using TQVXWindowState::TQVXWindowState;

    // "mouseSampling", "zoomW", "zoomH" (4 decimals), "ofsX", "ofsY", "selStart", "selEnd".
    void Exchange(bool loading) override;

    bool mouseSampling = false;
    double zoomW = 1.0, zoomH = 1.0;
    int32_t ofsX = 1, ofsY = 1;
    int32_t selStart = -1, selEnd = -1;
};

std::unique_ptr<TQVXWindowState> MakeFreeHandWindowState(IObjectWindow* window);

} // namespace qv
