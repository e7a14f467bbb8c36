/*
 * Implements "input list". It loads the configuration, starts an input manager with the
 * configuration's stored joystick profiles, and prints the connected joysticks and those profiles,
 * as JSON when ctx.json is set and as text otherwise.
 */
#include "apps/qvx/qvx_commands.h"

#include "app/config.h"
#include "app/log.h"
#include "foundation/xml_document.h"
#include "input/input_manager.h"

#include <ostream>

namespace qvx {

// The joysticks the system has now and the profiles the configuration keeps, bound as the studio binds
// them at start. Nothing is written.
int CmdInputList(TContext& ctx) {
    if (!ctx.args.empty()) return ctx.Usage("input list takes no arguments");
    qv::TConfig config;
    config.LoadConfig();
    // The input manager's log lines are thrown away.
    qv::TLog log{qv::TLog::TDiscarding{}};
    // FindOrAddChild yields an element even when the configuration has none, so an empty section
    // simply lists no profiles; the configuration is never saved.
    qv::TKQXMLElement* stored = config.Root()->FindOrAddChild("Joysticks");
    // Only the configured profiles are listed, not those made for hardware met for the first time.
    int configured = 0;
    for (qv::TKQXMLElement* e = stored->FirstChild(); e; e = e->Next())
        if (e->Name() == "Joystick") ++configured;
    qv::TInputManager input(
        {.log = &log, .profiles = stored, .managers = nullptr, .joysticksEnabled = true, .makeBackend = {}});
    input.Start();
    const std::vector<qv::TJoystickDeviceInfo> devices = input.Devices();
    if (ctx.json) {
        ctx.out << "{\"joysticks\": [";
        for (size_t i = 0; i < devices.size(); ++i) {
            const qv::TJoystickDeviceInfo& d = devices[i];
            ctx.out << (i ? ", " : "") << "{\"name\": " << JsonText(d.name) << ", \"id\": " << d.id
                    << ", \"axes\": " << d.axes << ", \"buttons\": " << d.buttons << ", \"hats\": " << d.hats
                    << "}";
        }
        ctx.out << "], \"profiles\": [";
        // Reading At(i) for i below configured takes the manager's first entries as the configured
        // profiles.
        for (int i = 0; i < configured; ++i) {
            const qv::TJoystickProfile& p = input.At(i).profile;
            ctx.out << (i ? ", " : "") << "{\"name\": " << JsonText(p.name) << ", \"axes\": " << p.axisCount
                    << ", \"buttons\": " << p.buttonCount << "}";
        }
        ctx.out << "]}\n";
        return kOk;
    }
    // The JSON branch has already returned, so the start-up error appears only in the text output.
    // It appears only when joysticks were enabled but the backend is not live.
    if (!input.Live() && input.JoysticksEnabled())
        ctx.out << "The joystick system could not start: " << input.BackendError() << "\n";
    if (devices.empty()) ctx.out << "No joysticks connected.\n";
    for (const qv::TJoystickDeviceInfo& d : devices)
        ctx.out << "joystick " << d.id << ": " << d.name << " (" << d.axes << " axes, " << d.buttons
                << " buttons, " << d.hats << " hats)\n";
    if (configured == 0) ctx.out << "No joystick profiles configured.\n";
    for (int i = 0; i < configured; ++i) {
        const qv::TJoystickProfile& p = input.At(i).profile;
        ctx.out << "profile \"" << p.name << "\": " << p.deviceName << ", " << p.axisCount << " axes, "
                << p.buttonCount << " buttons" << (p.active ? ", connected" : ", not connected") << "\n";
    }
    return kOk;
}

} // namespace qvx
