#pragma once
// The tablet: a printed sheet on a graphics tablet as a puppeteering surface. Two taps on the sheet's
// marks calibrate it; pen strokes on its objects then run playback commands, move the playback
// position, change the speed and drive the controls of the linked control groups. The tablet reaches
// playback and the controls through the small interfaces below, so it knows no widgets and no manager.

#include "input/tablet_sheet.h"
#include "input/tablet_source.h"

#include <functional>
#include <string>

namespace qv {

class TKQXMLElement;
class TLog;

// The linked animation's playback, as the sheet's buttons, bar and speed controls use it.
class ITabletPlayback {
public:
    virtual ~ITabletPlayback() = default;
    virtual int32_t FrameCount() const = 0;
    virtual void SetCurrentFrame(int32_t frame) = 0;
    virtual void SetSpeed(int32_t speed, bool slow) = 0;
    // A playback command as a joystick button runs it.
    virtual void RunCommand(int command) = 0;
};

// A control of a linked control group.
class ITabletControl {
public:
    virtual ~ITabletControl() = default;
    virtual bool Analogue() const = 0;
    virtual double Value() const = 0;
    virtual double Min() const = 0;
    virtual double Max() const = 0;
    virtual void SetValue(double value) = 0;
    // 0..1: an analogue control maps it onto its range; a binary one sets 1 above 0.75, 0 below 0.25.
    virtual void SetFraction(double fraction) = 0;
    // Rounds the element to a multiple of `step`.
    virtual void Snap(double step) = 0;
    // Returns the element to its rest value.
    virtual void Rest() = 0;
};

// The control groups linked to the sheet's group numbers.
class ITabletGroups {
public:
    virtual ~ITabletGroups() = default;
    // None when the group slot is empty or the group has no control at `index`.
    virtual ITabletControl* Control(int group, int index) = 0;
};

struct TTabletServices {
    TLog* log = nullptr;
    ITabletPlayback* playback = nullptr; // none: no linked animation
    ITabletGroups* groups = nullptr;
    // The full path of a sheet by its name (the tablet sheet folder); unset: the name itself.
    std::function<std::string(const std::string& name)> sheetPath;
};

enum TTabletState : uint8_t { tsFirstPoint = 0, tsSecondPoint = 1, tsNotCalibrated = 2, tsCalibrated = 3 };

struct TTabletPoint {
    int32_t x = -1, y = -1;
    bool operator==(const TTabletPoint&) const = default;
};

struct TTabletPen {
    int32_t rawX = 0, rawY = 0;
    double sheetX = 0, sheetY = 0;
    int32_t pressure = 0; // above the device minimum
    int cursor = 0;
    int underPen = -1, pressedObject = -1; // indexes into the sheet's objects
    int32_t threshold = 0;                 // above the device minimum, like the pressure
    bool inProximity = false, pressed = false;
};

class TTablet {
public:
    static constexpr int kDefaultThreshold = 25;

    explicit TTablet(TTabletServices services = {});

    // ---- Settings ----
    bool enabled = false;
    std::string sheetName;
    int ThresholdPercent() const { return thresholdPercent_; }
    // Limited to 1..100; recomputes the threshold.
    void SetThresholdPercent(int percent);

    TTabletServices& Services() { return services_; }

    // ---- Lifecycle ----
    // `tabletInput` false: the "/notablet" switch. `source` none: no tablet back-end.
    void Initialise(bool tabletInput, ITabletSource* source);
    void Finalise();
    // Reads ("loading") or writes the configuration's Tablet element; loading loads the sheet quietly
    // and applies the stored calibration.
    void ExchangeConfig(TKQXMLElement& tablet, bool loading);
    // Loads the configured sheet unless it is the loaded one.
    bool LoadSheet(bool quiet = false);

    // ---- Calibration ----
    void StartCalibration();
    void CancelCalibration();
    bool ApplyCalibration();
    TTabletState State() const { return state_; }
    TTabletPoint FirstPoint() const { return first_; }
    TTabletPoint SecondPoint() const { return second_; }
    double ScaleX() const { return scaleX_; }
    double ScaleY() const { return scaleY_; }
    struct TRect {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const TRect&) const = default;
    };
    const TRect& CalibrationRect() const { return rect_; }
    // Sheet millimetres (from the inner corner) of a tablet position.
    void ToSheet(int32_t x, int32_t y, double& sx, double& sy) const;

    // ---- Input ----
    void Packet(const TTabletPacket& packet);
    void Proximity(bool inRange);
    void SetIgnoreInput(bool on) { ignoreInput_ = on; }
    bool IgnoreInput() const { return ignoreInput_; }

    // ---- State ----
    const TTabletSheet& Sheet() const { return sheet_; }
    TTabletSheet& Sheet() { return sheet_; }
    const TTabletPen& Pen() const { return pen_; }
    const TTabletExtents& Extents() const { return extents_; }
    bool LibraryPresent() const { return libraryPresent_; }
    bool DeviceReady() const { return deviceReady_; }
    bool IsReady() const;
    // The message key that describes the tablet's state.
    const char* StatusKey() const;

    // Told after input or a state change that views show.
    std::function<void()> onChanged;

private:
    void Log(int level, const std::string& format, const std::vector<std::string>& values = {},
             int indent = 0);
    void ComputeThreshold();
    void ResetCalibration();
    void Changed();
    int ObjectAt(double sx, double sy) const;
    void Press(TTabletSheetObject& o, int cursor, double sx, double sy);
    void Drag(TTabletSheetObject& o, int cursor, double sx, double sy);
    void Release(TTabletSheetObject& o, int cursor, double sx, double sy);
    void DriveAnalogue(TTabletSheetObject& o, int cursor, double sx, double sy);

    TTabletServices services_;
    TTabletSheet sheet_;
    TTabletExtents extents_;
    TTabletPen pen_;
    TTabletPoint first_, second_;
    TRect rect_;
    double scaleX_ = 0, scaleY_ = 0;
    int thresholdPercent_ = kDefaultThreshold;
    TTabletState state_ = tsNotCalibrated;
    bool libraryPresent_ = false, deviceReady_ = false, ignoreInput_ = true;
};

} // namespace qv
