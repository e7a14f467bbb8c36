// From a joystick axis change to the new value in the element the axis drives, with an SDL virtual
// joystick (no hardware): an animation plays at 99 fps on the headless main loop, the stick jumps at
// random moments, and the time until the element holds the new value is measured. Also the cost of one
// live-input pass (device read and element write) per evaluation.
//
//   qv_joystick_latency [samples]
#include "anim/ani_elements.h"
#include "anim/animation.h"
#include "anim/variables.h"
#include "app/language.h"
#include "app/log.h"
#include "app/platform_headless.h"
#include "input/input_manager.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

using namespace qv;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    const int samples = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    CreateLanguageManager(QV_SOURCE_DIR "/languages/", "english.xml", {}, {});
    THeadlessPlatform platform;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        std::fprintf(stderr, "SDL joystick subsystem: %s\n", SDL_GetError());
        return 1;
    }
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 2;
    desc.nbuttons = 2;
    desc.name = "Latency Stick";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    SDL_Joystick* stick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (!stick) {
        std::fprintf(stderr, "virtual joystick: %s\n", SDL_GetError());
        return 1;
    }

    auto animation = std::make_unique<TAnimation>();
    animation->Initialize();
    TSequence& sequence = animation->Sequences().CreateSequence(nullptr, false, 600000, {}, false);
    sequence.Channels().CreateChannels(nullptr, 1, false, false);
    animation->SetMainSequence(&sequence);
    auto& v = static_cast<TAnaVariable&>(animation->Variables().Analogue().AddVariable());
    v.SetItemName("Neck");
    animation->Elements().MarkNamesDirty();
    TAniElmAna& element = v.AnaElement();

    TLog log{TLog::TDiscarding{}};
    TKQXMLDoc doc;
    TInputManager input({.log = &log, .profiles = doc.AddElement("Joysticks")});
    input.Start();
    if (input.ActiveCount() != 1) {
        std::fprintf(stderr, "the virtual joystick was not found\n");
        return 1;
    }
    input.LinkAnimation(input.At(0), animation.get());
    input.LinkAxis(input.At(0), 0, element.GetPath());

    // The cost of one live-input pass, in an evaluation of its own.
    const int passes = 2000;
    const auto t0 = Clock::now();
    for (int i = 0; i < passes; ++i) {
        SDL_JoystickSetVirtualAxis(stick, 0, static_cast<Sint16>(i % 2 ? 30000 : -30000));
        animation->Evaluate();
    }
    const double evalUs = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / passes;
    // The first evaluation after a change holds the new value.
    int late = 0;
    for (int i = 0; i < 200; ++i) {
        const Sint16 position = static_cast<Sint16>(i % 2 ? 32767 : -32768);
        SDL_JoystickSetVirtualAxis(stick, 0, position);
        animation->Evaluate();
        if (element.Value() != (position > 0 ? element.Max() : element.Min())) ++late;
    }

    // Playing at 99 fps: random moments, time until the element holds the new value.
    animation->Playback().SetFps(99);
    animation->Playback().SetMode(pmPlay);
    const double frameMs = 1000.0 / 99.0;
    std::mt19937 random(42);
    std::uniform_int_distribution<int> pause(0, 20000);
    std::vector<double> latency;
    for (int i = 0; i < samples; ++i) {
        const auto until = Clock::now() + std::chrono::microseconds(pause(random));
        while (Clock::now() < until) {
            platform.dispatcher.Pump();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        const bool high = i % 2 == 0;
        const double target = high ? element.Max() : element.Min();
        SDL_JoystickSetVirtualAxis(stick, 0, high ? Sint16(32767) : Sint16(-32768));
        const auto changed = Clock::now();
        while (element.Value() != target && Clock::now() - changed < std::chrono::seconds(1)) {
            platform.dispatcher.Pump();
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        latency.push_back(std::chrono::duration<double, std::milli>(Clock::now() - changed).count());
    }
    animation->Playback().SetMode(pmStop);
    std::sort(latency.begin(), latency.end());
    const auto within =
        std::count_if(latency.begin(), latency.end(), [&](double ms) { return ms <= frameMs; });
    std::printf("live-input pass per evaluation: %.1f us (%d passes)\n", evalUs, passes);
    std::printf("evaluations needed after a change: 1 (late in %d of 200)\n", late);
    std::printf("playing at 99 fps (frame %.2f ms), %d changes: median %.2f ms, p95 %.2f ms, max %.2f ms; "
                "within one frame: %lld of %d\n",
                frameMs, samples, latency[latency.size() / 2], latency[latency.size() * 95 / 100],
                latency.back(), static_cast<long long>(within), samples);
    animation.reset();
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    input.Stop();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    FreeLanguageManager();
    return within == samples && late == 0 ? 0 : 1;
}
