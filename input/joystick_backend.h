#pragma once
// What the input manager needs of the system's joysticks: the connected devices with their numbered
// axes, buttons and hats, their positions, and word of devices plugged in or pulled out. The studio and
// qvx use the SDL2 back-end; tests may use it with SDL's virtual joysticks or a fake of their own.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

struct TJoystickDeviceInfo {
    std::string name; // the product name; identifies the model
    int32_t id = -1;  // stable while the device stays connected
    int axes = 0, buttons = 0, hats = 0;
};

// Axis positions run from 0 to 65535 (centre 32767); bit b of `buttons` is button b.
struct TJoystickPosition {
    static constexpr int kMaxAxes = 6;
    std::array<int32_t, kMaxAxes> axes{};
    uint32_t buttons = 0;
};

struct TJoystickHotPlug {
    std::vector<int32_t> added, removed; // device ids
    bool Any() const { return !added.empty() || !removed.empty(); }
};

class IJoystickBackend {
public:
    static constexpr int32_t kAxisMin = 0, kAxisMax = 65535;
    virtual ~IJoystickBackend() = default;
    // Reads the devices' state and the plug events since the last call.
    virtual TJoystickHotPlug Update() = 0;
    // The connected devices in system order.
    virtual std::vector<TJoystickDeviceInfo> Devices() const = 0;
    // False when the device is gone.
    virtual bool Position(int32_t id, TJoystickPosition& position) const = 0;
};

// The SDL2 joystick subsystem (not the game-controller mapping, so every axis and button keeps its
// number). Null, with the reason in `error`, when SDL cannot start it.
std::unique_ptr<IJoystickBackend> MakeSdlJoystickBackend(std::string* error = nullptr);

} // namespace qv
