/*
 * Turns pen packets from a tablet source into actions on a printed sheet: two calibration marks
 * fix a rectangle mapping tablet coordinates to sheet coordinates, after which presses, drags and
 * releases over the sheet's objects drive playback and the linked controls through the services.
 * Initialise takes the device extents and pressure threshold; ExchangeConfig loads the sheet
 * before restoring the stored marks, since loading a sheet resets calibration. Packet updates pen_
 * and the calibration state and routes pen edges to Press, Drag and Release; most state changes
 * end with onChanged.
 */
#include "input/tablet.h"

#include "app/log.h"
#include "foundation/numconv.h"
#include "foundation/xml_document.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// The active band of bars and speed controls: 5% to 95% of the length.
constexpr double kBandStart = 0.05, kBandLength = 0.9;
// Element controls: jog zone, then the step/rest strip, then the slider zone.
constexpr double kJogEnd = 0.45, kSliderStart = 0.55, kZoneLength = 0.45;

std::string PointText(TTabletPoint p) {
    return IntToStr(p.x) + ", " + IntToStr(p.y);
}

// Spaces after the comma are skipped; on failure p is left untouched.
bool ReadPoint(std::string_view text, TTabletPoint& p) {
    const size_t comma = text.find(',');
    int32_t x = 0, y = 0;
    if (comma == std::string_view::npos || !TryStrToInt(text.substr(0, comma), x)) return false;
    std::string_view rest = text.substr(comma + 1);
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    if (!TryStrToInt(rest, y)) return false;
    p = {x, y};
    return true;
}

} // namespace

TTablet::TTablet(TTabletServices services) : services_(std::move(services)) {}

void TTablet::Log(int level, const std::string& format, const std::vector<std::string>& values, int indent) {
    if (services_.log) services_.log->AddFmt(level, format, indent, values);
}

void TTablet::Changed() {
    if (onChanged) onChanged();
}

void TTablet::SetThresholdPercent(int percent) {
    thresholdPercent_ = std::clamp(percent, 1, 100);
    ComputeThreshold();
}

void TTablet::ComputeThreshold() {
    // Relative to the device minimum, like the pressure it is compared with; at least 1, so a pen
    // resting without pressure never presses.
    const int32_t range = std::max<int32_t>(0, extents_.pressureMax - extents_.pressureMin);
    // pressureMin 0, pressureMax 1023 and 10% give RoundHalfEven(102.3) = 102; an empty range
    // gives 0, raised to 1.
    const auto t =
        static_cast<int32_t>(RoundHalfEven(static_cast<double>(range) * thresholdPercent_ / 100.0));
    pen_.threshold = std::max<int32_t>(1, std::min(t, range));
}

// Packets arriving during setup are ignored. With tabletInput off the source is dropped and the
// tablet counts as not found.
void TTablet::Initialise(bool tabletInput, ITabletSource* source) {
    ignoreInput_ = true;
    Log(llInfo, "Initializing tablet management.", {}, liOpen);
    if (!tabletInput) {
        Log(llDetail, "Tablet support is currently disabled.");
        source = nullptr;
    }
    libraryPresent_ = source != nullptr;
    deviceReady_ = false;
    if (libraryPresent_) {
        Log(llInfo, "Initializing tablet.", {}, liOpen);
        extents_ = source->Extents();
        ComputeThreshold();
        deviceReady_ = extents_.Valid();
        if (deviceReady_) {
            Log(llDetail, "Tablet device name: \"%1\", winTabID: \"%2\".",
                {extents_.deviceName, extents_.deviceId});
            Log(llInfo, "Done.", {}, liClose);
        } else {
            Log(llInfo, "Failed.", {}, liClose);
        }
    } else if (tabletInput) {
        Log(llInfo, "No tablet found or not supported.");
    }
    ignoreInput_ = false;
    Log(llInfo, "Done.", {}, liClose);
    Changed();
}

void TTablet::Finalise() {
    Log(llInfo, "Deinitializing tablet.", {}, liOpen);
    libraryPresent_ = deviceReady_ = false;
    Log(llInfo, "Done.", {}, liClose);
}

// An empty name, or one resolving to the file already loaded, returns the current state and keeps
// the calibration; any real load resets it, since the calibration rectangle depends on the sheet's
// size and margin.
bool TTablet::LoadSheet(bool quiet) {
    if (sheetName.empty()) return sheet_.loaded;
    const std::string path = services_.sheetPath ? services_.sheetPath(sheetName) : sheetName;
    if (path == sheet_.fileName) return sheet_.loaded;
    if (!quiet) Log(llInfo, "Loading tablet sheet \"%1\".", {path}, liOpen);
    const bool ok = sheet_.Load(path, services_.log);
    if (!quiet) Log(llInfo, ok ? "Done." : "Failed.", {}, liClose);
    ResetCalibration();
    Changed();
    return ok;
}

void TTablet::ExchangeConfig(TKQXMLElement& e, bool loading) {
    if (!loading) {
        e.SetAttribute("enabled", enabled ? "true" : "false");
        e.SetAttribute("sheet", sheetName);
        e.SetAttribute("tabPressureThreshold", IntToStr(thresholdPercent_));
        e.SetAttribute("calLeftTop", PointText(first_));
        e.SetAttribute("calBottomRight", PointText(second_));
        return;
    }
    Log(llInfo, "Loading settings.", {}, liOpen);
    enabled = e.GetAttribute("enabled") == "true";
    sheetName = std::string(e.GetAttribute("sheet"));
    int32_t percent = kDefaultThreshold;
    // A missing or unparsable value falls back to the default before clamping.
    if (!TryStrToInt(e.GetAttribute("tabPressureThreshold"), percent)) percent = kDefaultThreshold;
    SetThresholdPercent(percent);
    if (sheetName.empty()) {
        Log(llInfo, "There is no sheet assigned, will use the default.");
        sheetName = TTabletSheet::kDefaultName;
    }
    LoadSheet(true);
    TTabletPoint a, b;
    // A mark that fails to parse stays at TTabletPoint{} for ApplyCalibration to judge.
    ReadPoint(e.GetAttribute("calLeftTop"), a);
    ReadPoint(e.GetAttribute("calBottomRight"), b);
    // Without a sheet the marks cannot be used, as the calibration needs its size.
    if (sheet_.loaded) {
        first_ = a;
        second_ = b;
        ApplyCalibration();
    } else {
        ResetCalibration();
    }
    if (state_ != tsCalibrated) Log(llWarning, "Tablet needs calibration.");
    Log(llInfo, "Done.", {}, liClose);
}

// ---- Calibration ----

void TTablet::ResetCalibration() {
    state_ = tsNotCalibrated;
    first_ = second_ = TTabletPoint{};
}

void TTablet::StartCalibration() {
    if (!deviceReady_ || !sheet_.loaded) return;
    Log(llInfo, "Tablet calibration started.");
    first_ = second_ = TTabletPoint{};
    state_ = tsFirstPoint;
    Changed();
}

// Also discards a completed calibration.
void TTablet::CancelCalibration() {
    ResetCalibration();
    Changed();
    Log(llInfo, "Tablet calibration canceled.", {}, liOnce);
}

// Sheet 200 by 170 with margin 10 and marks (1000, 9000), (20000, 1000): scaleX 19000/190 = 100,
// scaleY 8000/160 = 50, rect left 500, top 9250, right 20500, bottom 750.
bool TTablet::ApplyCalibration() {
    TTabletPoint a = first_, b = second_;
    auto fail = [this] {
        ResetCalibration();
        return false;
    };
    // Any failure leaves the tablet uncalibrated with both marks cleared.
    if (a.x < 0 || a.y < 0 || b.x < 0 || b.y < 0) return fail();
    // Ordering by x accepts the two marks in either order; a top-right and bottom-left pair still
    // fails the y test.
    if (a.x > b.x) std::swap(a, b);
    // Tablet y grows upwards: the bottom-right mark lies below the top-left one and to its right, so
    // neither scale is ever 0.
    if (a.x == b.x || b.y >= a.y) return fail();
    const double M = sheet_.margin;
    if (sheet_.width - M <= 0 || sheet_.height - M <= 0) return fail();
    first_ = a;
    second_ = b;
    scaleX_ = (b.x - a.x) / (sheet_.width - M);
    scaleY_ = (a.y - b.y) / (sheet_.height - M);
    rect_.left = a.x - static_cast<int32_t>(RoundHalfEven(M * scaleX_ / 2));
    rect_.top = a.y + static_cast<int32_t>(RoundHalfEven(M * scaleY_ / 2));
    rect_.right = rect_.left + (b.x - a.x) + static_cast<int32_t>(RoundHalfEven(M * scaleX_));
    rect_.bottom = rect_.top + (b.y - a.y) - static_cast<int32_t>(RoundHalfEven(M * scaleY_));
    state_ = tsCalibrated;
    Log(llInfo, "Tablet calibration completed.", {}, liOnce);
    return true;
}

// With the example rect, tablet (11500, 4250) gives sheet (100, 90). Without a positive scale both
// come out -1, which ObjectAt rejects.
void TTablet::ToSheet(int32_t x, int32_t y, double& sx, double& sy) const {
    const double M = sheet_.margin;
    sx = scaleX_ > 0 ? (x - rect_.left) / scaleX_ - M : -1;
    sy = scaleY_ > 0 ? (rect_.top - y) / scaleY_ - M : -1;
}

// ---- State ----

bool TTablet::IsReady() const {
    return libraryPresent_ && deviceReady_ && sheet_.loaded && state_ == tsCalibrated;
}

// The first unmet condition decides, so a missing library hides every later state.
const char* TTablet::StatusKey() const {
    if (!libraryPresent_) return "TabletNotFound";
    if (!deviceReady_) return "TabletNotReady";
    if (!sheet_.loaded) return "InvalidSheet";
    if (state_ == tsFirstPoint || state_ == tsSecondPoint) return "TabCalibrationCircles";
    if (state_ == tsNotCalibrated) return "TabletNeedsCalibration";
    return enabled ? "TabletEnabled" : "TabletDisabled";
}

// ---- Input ----

int TTablet::ObjectAt(double sx, double sy) const {
    const double M = sheet_.margin;
    if (sx < 0 || sy < 0 || sx >= sheet_.width - M - 2 || sy >= sheet_.height - 2 * M) return -1;
    // The first object in list order that passes its hit test wins where objects overlap.
    for (size_t i = 0; i < sheet_.objects.size(); ++i)
        if (sheet_.objects[i].HitTest(sx, sy)) return static_cast<int>(i);
    return -1;
}

// Entering or leaving range drops the pressed object without a Release.
void TTablet::Proximity(bool inRange) {
    if (ignoreInput_ || !enabled) return;
    pen_.inProximity = inRange;
    pen_.underPen = pen_.pressedObject = -1;
    Changed();
}

void TTablet::Packet(const TTabletPacket& packet) {
    if (ignoreInput_ || !enabled) return;
    if (packet.proximity != pen_.inProximity) Proximity(packet.proximity);
    if (!packet.proximity) return;
    pen_.rawX = packet.x;
    pen_.rawY = packet.y;
    double sx = 0, sy = 0;
    ToSheet(packet.x, packet.y, sx, sy);
    const bool moved = sx != pen_.sheetX || sy != pen_.sheetY;
    pen_.sheetX = sx;
    pen_.sheetY = sy;
    const bool wasPressed = pen_.pressed;
    pen_.pressure = packet.pressure - extents_.pressureMin;
    pen_.cursor = packet.cursor;
    pen_.pressed = pen_.pressure >= pen_.threshold;
    if (state_ == tsCalibrated) {
        pen_.underPen = ObjectAt(sx, sy);
        auto pressed = [this]() -> TTabletSheetObject* {
            return pen_.pressedObject >= 0 ? &sheet_.objects[pen_.pressedObject] : nullptr;
        };
        // The object under the pen at the press edge is latched; drags and the release go to it
        // even after the pen leaves it.
        if (pen_.pressed && !wasPressed) {
            pen_.pressedObject = pen_.underPen;
            if (TTabletSheetObject* o = pressed()) Press(*o, pen_.cursor, sx, sy);
        } else if (pen_.pressed && moved) {
            if (TTabletSheetObject* o = pressed()) Drag(*o, pen_.cursor, sx, sy);
        } else if (!pen_.pressed && wasPressed) {
            if (TTabletSheetObject* o = pressed()) Release(*o, pen_.cursor, sx, sy);
            pen_.pressedObject = -1;
        }
    } else {
        pen_.pressedObject = -1;
    }
    // Marks are taken from the raw coordinates when the pen lifts. The state was checked above
    // before it advances here, so the lift that completes calibration does not also act on an
    // object; a failed ApplyCalibration means starting calibration again.
    if (!pen_.pressed && wasPressed) {
        const TTabletPoint p{packet.x, packet.y};
        if (state_ == tsFirstPoint) {
            first_ = p;
            Log(llInfo, "First calibration point detected at (%1, %2)", {IntToStr(p.x), IntToStr(p.y)});
            state_ = tsSecondPoint;
        } else if (state_ == tsSecondPoint) {
            second_ = p;
            Log(llInfo, "Second calibration point detected at (%1, %2)", {IntToStr(p.x), IntToStr(p.y)});
            ApplyCalibration();
        }
    }
    Changed();
}

// ---- The sheet's controls ----

void TTablet::Press(TTabletSheetObject& o, int cursor, double sx, double sy) {
    // Element controls choose a zone from where the press lands along their long side: for a
    // horizontal one at x 0 with w 100, sx under 45 is jog, 55 and up the slider, and between them
    // the upper half steps and the lower half rests.
    o.pressX = o.lastX = sx;
    o.pressY = o.lastY = sy;
    o.zone = TAnaZone::None;
    if (o.kind == TSheetObjectKind::AnaElm) {
        const double t = o.Horizontal() ? (sx - o.x) / o.w : (sy - o.y) / o.h;
        if (t < kJogEnd)
            o.zone = TAnaZone::Jog;
        else if (t >= kSliderStart)
            o.zone = TAnaZone::Slider;
        else if (o.Horizontal())
            o.zone = sy < o.y + o.h / 2 ? TAnaZone::Step : TAnaZone::Rest;
        else
            o.zone = sx < o.x + o.w / 2 ? TAnaZone::Step : TAnaZone::Rest;
        ITabletControl* c = services_.groups ? services_.groups->Control(o.group, o.index) : nullptr;
        // The value at the press is the base for jog moves; 0 without a control.
        o.pressValue = c ? c->Value() : 0;
        return;
    }
    // Other kinds act on the press point at once, as a drag there.
    Drag(o, cursor, sx, sy);
}

void TTablet::Drag(TTabletSheetObject& o, int cursor, double sx, double sy) {
    o.lastX = sx;
    o.lastY = sy;
    const bool horizontal = o.Horizontal();
    // Bars and speed controls use the middle 90% of the long side: for w 200 at x 0, sx 10 is
    // offset 0 and sx 190 the full length 180.
    const double length = (horizontal ? o.w : o.h) * kBandLength;
    const double offset = (horizontal ? sx - o.x - o.w * kBandStart : sy - o.y - o.h * kBandStart);
    ITabletPlayback* playback = services_.playback;
    switch (o.kind) {
    case TSheetObjectKind::PlaybackBar: {
        if (!playback) return;
        const double f = std::clamp(offset, 0.0, length) / length;
        const int32_t count = playback->FrameCount();
        // On that bar with 100 frames, sx 100 gives f 0.5 and frame 50; vertical bars are flipped
        // so the top gives the highest frame.
        playback->SetCurrentFrame(static_cast<int32_t>(RoundHalfEven(count * (horizontal ? f : 1 - f))));
        return;
    }
    case TSheetObjectKind::SpeedCtrl:
    case TSheetObjectKind::SlomoCtrl: {
        if (!playback) return;
        const double d = std::clamp(offset, 0.0, length);
        const double f = horizontal ? d / length : (length - d) / length;
        const bool slow = o.kind == TSheetObjectKind::SpeedCtrl ? cursor == 2 : cursor == 1;
        // Speed runs from -16 to 16 with 0 at the middle; vertical controls are flipped so the top
        // end gives 16. The two kinds take the slow flag from different cursor numbers.
        playback->SetSpeed(static_cast<int32_t>(RoundHalfEven(f * 32 - 16)), slow);
        return;
    }
    case TSheetObjectKind::BinElm: {
        ITabletControl* c = services_.groups ? services_.groups->Control(o.group, o.index) : nullptr;
        if (!c) return;
        // The diagonal from the top-right to the bottom-left corner; y grows downwards on the sheet.
        const double diagonalY = o.y + o.h * (1 - (sx - o.x) / o.w);
        // For a 10 by 10 element at the origin, sx 2 puts the diagonal at y 8: sy 9 sets 1, sy 5
        // sets 0.
        c->SetFraction(sy > diagonalY ? 1.0 : 0.0);
        return;
    }
    case TSheetObjectKind::AnaElm:
        DriveAnalogue(o, cursor, sx, sy);
        return;
    default:
        return;
    }
}

void TTablet::DriveAnalogue(TTabletSheetObject& o, int cursor, double sx, double sy) {
    ITabletControl* c = services_.groups ? services_.groups->Control(o.group, o.index) : nullptr;
    if (!c) return;
    const bool horizontal = o.Horizontal();
    const double full = horizontal ? o.w : o.h;
    const double zone = full * kZoneLength;
    const double along = horizontal ? sx - o.x : sy - o.y;
    // Step and rest zones act only on release.
    if (o.zone == TAnaZone::Slider || (o.zone == TAnaZone::Jog && !c->Analogue())) {
        // Measured from the inner edge of the slider zone, or from the control's start for a jog
        // zone driving a switch.
        const double d = o.zone == TAnaZone::Slider ? along - full * kSliderStart : along;
        // For w 100 at x 0 the slider gives 1 at sx 55, 0.5 at 77.5 and 0 at 100.
        c->SetFraction(1 - std::clamp(d, 0.0, zone) / zone);
    } else if (o.zone == TAnaZone::Jog) {
        const double moved = horizontal ? sx - o.pressX : o.pressY - sy;
        const double step = cursor == 1 ? 1.0 : 0.1;
        // A move of one zone length shifts the value by the control's full range with cursor 1, a
        // tenth of it otherwise: over a range of 10 with zone 45, a move of 9 adds 2 or 0.2.
        // Vertical moves count upwards.
        c->SetValue(o.pressValue + step * (moved / zone) * std::abs(c->Max() - c->Min()));
    }
}

// Buttons fire only a nonzero command; of the other kinds only element controls act, by the zone
// chosen at the press, which is then cleared.
void TTablet::Release(TTabletSheetObject& o, int cursor, double, double) {
    if (o.kind == TSheetObjectKind::Button) {
        if (services_.playback && o.command != 0) services_.playback->RunCommand(o.command);
        return;
    }
    if (o.kind != TSheetObjectKind::AnaElm) return;
    ITabletControl* c = services_.groups ? services_.groups->Control(o.group, o.index) : nullptr;
    if (c && o.zone == TAnaZone::Step) c->Snap(cursor == 1 ? 1.0 : 0.1);
    if (c && o.zone == TAnaZone::Rest) c->Rest();
    o.zone = TAnaZone::None;
}

} // namespace qv
