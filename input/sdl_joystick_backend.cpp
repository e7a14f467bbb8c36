#include "input/joystick_backend.h"

#include <SDL.h>

#include <algorithm>
#include <map>

namespace qv {

namespace {

class TSdlJoystickBackend : public IJoystickBackend {
public:
    ~TSdlJoystickBackend() override {
        for (auto& [id, joystick] : open_)
            SDL_JoystickClose(joystick);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    bool Start(std::string* error) {
        // The studio's window has the focus, not SDL's (it has none): read the sticks all the same.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // Ctrl+C and kill stay the program's: SDL would turn them into quit events nobody reads.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
            if (error) *error = SDL_GetError();
            return false;
        }
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            Open(i);
        // The devices present at start come as "added" events too; they are open already.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_JOYDEVICEREMOVED);
        return true;
    }

    TJoystickHotPlug Update() override {
        TJoystickHotPlug plug;
        SDL_PumpEvents();
        SDL_Event events[16];
        int n;
        while ((n = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_JOYDEVICEADDED, SDL_JOYDEVICEREMOVED)) > 0)
            for (int i = 0; i < n; ++i) {
                if (events[i].type == SDL_JOYDEVICEADDED) {
                    if (const int32_t id = Open(events[i].jdevice.which); id >= 0) plug.added.push_back(id);
                } else if (auto it = open_.find(events[i].jdevice.which); it != open_.end()) {
                    SDL_JoystickClose(it->second);
                    open_.erase(it);
                    plug.removed.push_back(events[i].jdevice.which);
                }
            }
        // Positions are read from the joysticks' state; the motion events are not needed.
        SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_JOYBUTTONUP);
        SDL_JoystickUpdate();
        return plug;
    }

    std::vector<TJoystickDeviceInfo> Devices() const override {
        std::vector<TJoystickDeviceInfo> list;
        for (const auto& [id, joystick] : open_) {
            const char* name = SDL_JoystickName(joystick);
            list.push_back({.name = name ? name : "",
                            .id = id,
                            .axes = SDL_JoystickNumAxes(joystick),
                            .buttons = SDL_JoystickNumButtons(joystick),
                            .hats = SDL_JoystickNumHats(joystick)});
        }
        return list;
    }

    bool Position(int32_t id, TJoystickPosition& position) const override {
        const auto it = open_.find(id);
        if (it == open_.end() || !SDL_JoystickGetAttached(it->second)) return false;
        SDL_Joystick* joystick = it->second;
        const int axes = std::min(SDL_JoystickNumAxes(joystick), TJoystickPosition::kMaxAxes);
        for (int a = 0; a < TJoystickPosition::kMaxAxes; ++a)
            position.axes[a] = a < axes ? SDL_JoystickGetAxis(joystick, a) + 32768 : 32767;
        const int buttons = std::min(SDL_JoystickNumButtons(joystick), 32);
        position.buttons = 0;
        for (int b = 0; b < buttons; ++b)
            if (SDL_JoystickGetButton(joystick, b)) position.buttons |= 1u << b;
        return true;
    }

private:
    // Opens the device at system index `index`; its id, or -1.
    int32_t Open(int index) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        if (id < 0) return -1;
        if (open_.count(id)) return -1;
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        if (!joystick) return -1;
        open_[id] = joystick;
        return id;
    }

    // Ordered by id, which SDL hands out in the order devices appear.
    std::map<int32_t, SDL_Joystick*> open_;
};

} // namespace

std::unique_ptr<IJoystickBackend> MakeSdlJoystickBackend(std::string* error) {
    auto backend = std::make_unique<TSdlJoystickBackend>();
    if (!backend->Start(error)) return nullptr;
    return backend;
}

} // namespace qv
