#pragma once
// The wheel in a monitor window: it zooms the camera of the cell under the mouse, selected or not.

#include "anim/monitors.h"

namespace qv {

// The share of a camera's distance one wheel notch moves it.
constexpr double kWheelZoomStep = 0.1;

// The camera of cell `cell` comes nearer to what it looks at (notches < 0) or goes away from it
// (notches > 0) by kWheelZoomStep of the distance per notch; a first-person camera moves along its line
// of sight. The output slot is left to the playback. True when a value changed.
bool WheelZoom(TMonitorWindowState& state, int cell, double notches);

} // namespace qv
