#pragma once
// An SDL virtual joystick for tests: no hardware, the real SDL joystick back-end. SDL's joystick
// subsystem is started for the test's life (nothing else of SDL), so devices can be attached before and
// while the input manager runs.

#include <SDL.h>

#include <gtest/gtest.h>

#include <string>

namespace qv::test {

class SdlJoystickSystem {
public:
    SdlJoystickSystem() {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ok = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    }
    ~SdlJoystickSystem() {
        if (ok) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    bool ok = false;
};

class VirtualJoystick {
public:
    explicit VirtualJoystick(const char* name, int axes = 4, int buttons = 8, int hats = 1) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.nhats = static_cast<Uint16>(hats);
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0) return;
        id_ = SDL_JoystickGetDeviceInstanceID(index);
        joystick_ = SDL_JoystickOpen(index);
    }
    ~VirtualJoystick() { Detach(); }
    VirtualJoystick(const VirtualJoystick&) = delete;
    VirtualJoystick& operator=(const VirtualJoystick&) = delete;

    bool Ok() const { return joystick_ != nullptr; }
    SDL_JoystickID Id() const { return id_; }
    // Position -32768..32767 as SDL gives it.
    void SetAxis(int axis, Sint16 value) { SDL_JoystickSetVirtualAxis(joystick_, axis, value); }
    void SetButton(int button, bool pressed) {
        SDL_JoystickSetVirtualButton(joystick_, button, pressed ? 1 : 0);
    }
    void Detach() {
        if (!joystick_) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
    }

private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

} // namespace qv::test
