#pragma once
// A joystick profile: the settings of one joystick model as the configuration keeps them (axes reversed,
// dead zones, commands on buttons) and the state of the device it is bound to while one is connected.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

class TKQXMLElement;

// The playback commands a button can run on the linked animation; the names are the stored ones.
enum TJoystickCommand : uint8_t {
    jcNone,
    jcStop,
    jcPause,
    jcPlay,
    jcRev,
    jcFastPlay,
    jcFastRev,
    jcSlowPlay,
    jcSlowRev,
    jcFirst,
    jcLast,
    jcNextFrame,
    jcPrevFrame,
    jcIntStart,
    jcIntEnd,
    jcIntClear,
    jcIntEnabled,
    jcLoop,
    jcSim,
    jcCount
};

const char* JoystickCommandName(int command);
// The command of a stored name (exact); none for an unknown one.
int JoystickCommandFromName(std::string_view name);

struct TJoystickAxis {
    static constexpr int kDefaultDeadZone = 20, kMinDeadZone = 5, kMaxDeadZone = 50;
    int32_t raw = 32767, min = 0, max = 65535;
    int32_t range = 65535, centre = 32767, width = 0, low = 32767, high = 32767;
    double scale = 1.0, value = 0.5;
    int deadzonePerc = kDefaultDeadZone;
    bool reversed = false;

    // After the device's extent or a setting changed.
    void ComputeDeadZone();
    // The value for a raw position: 0..1, 0.5 inside the dead zone, flipped when reversed.
    double Map(int32_t position) const;
    bool IsDefault() const { return !reversed && deadzonePerc == kDefaultDeadZone; }
};

struct TJoystickButton {
    bool now = false, before = false;
    int command = jcNone;
};

class TJoystickProfile {
public:
    static constexpr int kMaxAxes = 6, kMaxButtons = 16;

    std::string name;       // the profile's name
    std::string deviceName; // the product name of the model it belongs to
    bool active = false;
    int32_t deviceId = -1;
    int axisCount = 0, buttonCount = 0;
    std::array<TJoystickAxis, kMaxAxes> axes;
    std::array<TJoystickButton, kMaxButtons> buttons;

    // Settings from a "Joystick" element; numbers outside the arrays are ignored, dead zones limited.
    void Read(const TKQXMLElement& element);
    // Writes the settings; axes with default settings and buttons without a command are left out.
    void Write(TKQXMLElement& element) const;
    // Binds the profile to a device with these counts (limited to the arrays).
    void Bind(int32_t id, int axisCountOfDevice, int buttonCountOfDevice);
    void Deactivate();
    void SetDeadZone(int axis, int percent);
    void SetReversed(int axis, bool on);
};

} // namespace qv
