/*
 * Converts joystick profiles to and from the configuration's XML and maps raw axis positions to
 * 0..1 values with a dead zone round the centre. Read and Write key each Axis and Button child by
 * its nr attribute, and commands travel as names through the name table. ComputeDeadZone has to
 * run after min, max or deadzonePerc change and before Map is used; Bind does so for the 0..65535
 * device extent.
 */
#include "input/joystick_profile.h"

#include "foundation/numconv.h"
#include "foundation/xml_document.h"

#include <algorithm>
#include <vector>

namespace qv {

namespace {

// Stored as they always were, spelling included.
constexpr const char* kCommandNames[jcCount] = {"none",
                                                "aniPlay_Stop",
                                                "aniPlay_Pause",
                                                "aniPlay_Play",
                                                "aniPlay_Rev",
                                                "aniPlay_FastPlay",
                                                "aniPlay_FastRev",
                                                "aniPlay_SlowPlay",
                                                "aniPlay_SlowRev",
                                                "aniPlay_First",
                                                "aniPlay_Last",
                                                "aniPlay_NextFrame",
                                                "aniPlay_PrevFrame",
                                                "aniPlay_IntStart",
                                                "aniPlay_IntEnd",
                                                "aniPlay_IntClear",
                                                "aniPlay_IntEnabeld",
                                                "aniPlay_Loop",
                                                "aniPlay_Sim"};

// Only the four letters of true, in any mix of case, read as true; anything else is false.
bool ReadBool(std::string_view s) {
    return s.size() == 4 && (s[0] == 't' || s[0] == 'T') && (s[1] == 'r' || s[1] == 'R') &&
           (s[2] == 'u' || s[2] == 'U') && (s[3] == 'e' || s[3] == 'E');
}

} // namespace

// Numbers outside the enum give the name of jcNone.
const char* JoystickCommandName(int command) {
    return command >= 0 && command < jcCount ? kCommandNames[command] : kCommandNames[jcNone];
}

// Case-sensitive scan; the index found is the command, as the table follows the enum's order.
int JoystickCommandFromName(std::string_view name) {
    for (int c = 0; c < jcCount; ++c)
        if (name == kCommandNames[c]) return c;
    return jcNone;
}

// With min 0, max 65535 and 20%: range 65535, centre 32767, width 13107, low 26214, high 39320 and
// scale 1/52428.
void TJoystickAxis::ComputeDeadZone() {
    range = max - min;
    centre = min + range / 2;
    width = static_cast<int32_t>(RoundHalfEven(deadzonePerc / 100.0 * range));
    low = centre - width / 2;
    high = centre + width / 2;
    // A device axis without extent never leaves its centre; keep the scale finite all the same.
    scale = range - width > 0 ? 1.0 / (range - width) : 0.0;
}

// Above the dead zone the width is subtracted, so both sides meet at 0.5: with the numbers above,
// 26213 maps to about 0.49998, 39321 to 0.5 and 65535 to 1.
double TJoystickAxis::Map(int32_t position) const {
    double v = 0.5;
    if (position < low)
        v = (position - min) * scale;
    else if (position > high)
        v = (position - min - width) * scale;
    v = std::clamp(v, 0.0, 1.0);
    return reversed ? 1.0 - v : v;
}

// Axes and buttons the element does not list keep their earlier settings; missing or unparsable
// counts become 0.
void TJoystickProfile::Read(const TKQXMLElement& element) {
    name = std::string(element.GetAttribute("name"));
    deviceName = std::string(element.GetAttribute("id"));
    axisCount = std::clamp(StrToIntDef(element.GetAttribute("axisCount"), 0), 0, kMaxAxes);
    buttonCount = std::clamp(StrToIntDef(element.GetAttribute("buttonCount"), 0), 0, kMaxButtons);
    std::vector<TKQXMLElement*> list;
    if (const TKQXMLElement* a = element.FindChild("Axes")) {
        a->ChildrenNamed("Axis", list);
        for (const TKQXMLElement* e : list) {
            int32_t nr = -1;
            // A bad nr skips the entry; for a repeated nr the later entry wins.
            if (!TryStrToInt(e->GetAttribute("nr"), nr) || nr < 0 || nr >= kMaxAxes) continue;
            TJoystickAxis& axis = axes[nr];
            axis.reversed = ReadBool(e->GetAttribute("reversed"));
            // A missing or invalid percentage becomes 20; 70 would be stored as 50.
            axis.deadzonePerc =
                std::clamp(StrToIntDef(e->GetAttribute("deadzonePerc"), TJoystickAxis::kDefaultDeadZone),
                           TJoystickAxis::kMinDeadZone, TJoystickAxis::kMaxDeadZone);
            axis.ComputeDeadZone();
        }
    }
    list.clear();
    if (const TKQXMLElement* b = element.FindChild("Buttons")) {
        b->ChildrenNamed("Button", list);
        for (const TKQXMLElement* e : list) {
            int32_t nr = -1;
            if (!TryStrToInt(e->GetAttribute("nr"), nr) || nr < 0 || nr >= kMaxButtons) continue;
            // An unknown name becomes jcNone, clearing the button.
            buttons[nr].command = JoystickCommandFromName(e->GetAttribute("command"));
        }
    }
}

// Updates the element in place: existing children are matched by nr, so other attributes on them
// survive, and the Axes and Buttons elements are created even when left empty.
void TJoystickProfile::Write(TKQXMLElement& element) const {
    element.SetAttribute("name", name);
    element.SetAttribute("id", deviceName);
    element.SetAttribute("axisCount", IntToStr(axisCount));
    element.SetAttribute("buttonCount", IntToStr(buttonCount));
    TKQXMLElement* axesElement = element.FindOrAddChild("Axes");
    for (int i = 0; i < kMaxAxes; ++i) {
        TKQXMLElement* e = axesElement->FindChildByAttribute("Axis", "nr", IntToStr(i));
        if (axes[i].IsDefault()) {
            if (e) axesElement->Remove(e);
            continue;
        }
        if (!e) {
            e = axesElement->AddElement("Axis");
            e->SetAttribute("nr", IntToStr(i));
        }
        e->SetAttribute("reversed", axes[i].reversed ? "true" : "false");
        e->SetAttribute("deadzonePerc", IntToStr(axes[i].deadzonePerc));
    }
    TKQXMLElement* buttonsElement = element.FindOrAddChild("Buttons");
    for (int i = 0; i < kMaxButtons; ++i) {
        TKQXMLElement* e = buttonsElement->FindChildByAttribute("Button", "nr", IntToStr(i));
        if (buttons[i].command == jcNone) {
            if (e) buttonsElement->Remove(e);
            continue;
        }
        if (!e) {
            e = buttonsElement->AddElement("Button");
            e->SetAttribute("nr", IntToStr(i));
        }
        e->SetAttribute("command", JoystickCommandName(buttons[i].command));
    }
}

// Keeps the reversal and dead-zone percentages; every axis, not only the first axisCount, gets the
// full 0..65535 extent and a centred raw position, so value reads 0.5 until a real position
// arrives.
void TJoystickProfile::Bind(int32_t id, int axisCountOfDevice, int buttonCountOfDevice) {
    deviceId = id;
    axisCount = std::clamp(axisCountOfDevice, 0, kMaxAxes);
    buttonCount = std::clamp(buttonCountOfDevice, 0, kMaxButtons);
    for (TJoystickAxis& axis : axes) {
        axis.min = 0;
        axis.max = 65535;
        axis.ComputeDeadZone();
        axis.raw = axis.centre;
        axis.value = axis.Map(axis.raw);
    }
    // Clearing both flags means no button starts out held.
    for (TJoystickButton& button : buttons)
        button.now = button.before = false;
    active = true;
}

void TJoystickProfile::Deactivate() {
    active = false;
    deviceId = -1;
}

// Axis numbers outside the array are ignored; the percentage is clamped to 5..50.
void TJoystickProfile::SetDeadZone(int axis, int percent) {
    if (axis < 0 || axis >= kMaxAxes) return;
    axes[axis].deadzonePerc = std::clamp(percent, TJoystickAxis::kMinDeadZone, TJoystickAxis::kMaxDeadZone);
    axes[axis].ComputeDeadZone();
}

// Map applies reversal last, so the dead zone needs no recomputation; the stored value is not
// refreshed here.
void TJoystickProfile::SetReversed(int axis, bool on) {
    if (axis < 0 || axis >= kMaxAxes) return;
    axes[axis].reversed = on;
}

} // namespace qv
