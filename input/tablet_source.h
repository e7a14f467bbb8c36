#pragma once
// Where tablet input comes from: packets in the tablet's own units (x to the right, y upwards, the
// pressure in the device's range, the cursor: 1 pen, 2 eraser, 0 puck) and the device's extents. The
// studio's back-end turns the window system's tablet events into these; tests feed them directly.

#include <cstdint>
#include <string>

namespace qv {

struct TTabletPacket {
    int32_t x = 0, y = 0;
    int32_t pressure = 0;
    int cursor = 1;
    bool proximity = true; // false: the pen left the tablet's range
};

struct TTabletExtents {
    int32_t width = 0, height = 0; // tablet units
    int32_t pressureMin = 0, pressureMax = 0;
    std::string deviceName, deviceId;
    bool Valid() const { return width > 0 && height > 0 && pressureMax > pressureMin; }
};

class ITabletSource {
public:
    virtual ~ITabletSource() = default;
    // The device that answered; not valid while none did.
    virtual TTabletExtents Extents() const = 0;
};

} // namespace qv
