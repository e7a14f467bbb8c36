#pragma once
// Monitors: the windows through which an animation is watched. A monitor holds an ordered list of view
// slots; each shows one of the animation's cameras or the output camera (whatever camera the animation
// currently outputs). The layout and paging arithmetic of a monitor window lives here too, so that it can
// be used and tested without a window.

#include "anim/animation_items.h"
#include "model/object_handle.h"
#include "model/object_states.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TCamera;
class TMonitor;

// The stored camera name of the output slot.
inline constexpr const char* kOutputCameraName = ":output:";

class TMonitorCamera : public TPackageItem {
    QV_PACKAGE_ITEM_CLASS
public:
    void InitItemClass() override;
    std::string GetName() const override { return DisplayName(); }
    bool ValidateName(const std::string&, IErrorReceiver*) override { return true; }
    void ExchangeData(bool loading) override;
    bool CheckLoaded(bool& modified) override;

    bool IsOutput() const { return cameraName_ == kOutputCameraName; }
    TCamera* BoundCamera() const;
    // The animation's output camera for the output slot, else the bound camera.
    TCamera* GetCamera() const;
    // The stored reference; a bound camera's current name wins.
    std::string CameraName() const;
    std::string DisplayName() const;
    void SetCamera(TCamera* camera);

private:
    std::string cameraName_ = kOutputCameraName;
    TObjectHandle camera_;
};

class TMonitorCameras : public TAnimationItems {
    QV_PACKAGE_ITEM_CLASS
public:
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int) const override { return &TMonitorCamera::kItemClass; }
    bool KeepDocumentOrder() const override { return true; }
    void AfterCreate2() override;
    // New asks for cameras (several at once) among those the monitor does not show yet.
    TPackageItem* NewItem(IWorkspace* workspace) override;
    int Count() const { return ChildCount(); }
    TMonitorCamera* At(int i) const { return static_cast<TMonitorCamera*>(ChildAt(i)); }
    // With `camera` or `noDialog`: one slot (the output slot without a camera). Otherwise the camera
    // dialog offers the animation's cameras the monitor does not show; one slot per chosen camera.
    std::vector<TMonitorCamera*> AddCameras(TCamera* camera, bool multiSelect, bool noDialog);
    // A slot for `camera`, or the output slot when none. A monitor has at most one output slot: asking
    // for a second returns the first.
    TMonitorCamera& AddCamera(TCamera* camera);
    void RemoveCamera(TCamera& camera);
    void DeleteMonitorCamera(TMonitorCamera& slot);
    TMonitorCamera* FindByCameraName(const std::string& name) const;
};

class TMonitor : public TAnimationItem {
    QV_PACKAGE_ITEM_CLASS
public:
    void InitItemClass() override;
    void CreateData() override;
    void AfterCreate2() override;
    std::string GetName() const override { return name_; }
    bool RepairName() override;
    void ExchangeData(bool loading) override;
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int) const override { return &TMonitorCameras::kItemClass; }
    bool ReuseExisting(int) const override { return true; }
    TMonitorCameras& Cameras() const { return *FindChildOfClass<TMonitorCameras>(); }
    std::string& NameField() { return name_; }

private:
    std::string name_;
};

class TMonitors : public TAnimationItems {
    QV_PACKAGE_ITEM_CLASS
public:
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int) const override { return &TMonitor::kItemClass; }
    TPackageItem* NewItem(IWorkspace* workspace) override;
    int Count() const { return ChildCount(); }
    TMonitor* At(int i) const { return static_cast<TMonitor*>(ChildAt(i)); }
    int CameraSlotCount() const;
    TMonitor& NewMonitor();
    void DeleteMonitor(TMonitor& monitor);
    // Every monitor drops its slot of a camera that goes.
    void CameraGoing(TCamera& camera);
};

// ---- Window layout ----------------------------------------------------------------------------------------

// The layouts a monitor window offers (numbers of the view-layout vocabulary).
enum TMonitorLayout : uint8_t { mlSingle = 0, mlDualHor = 1, mlDualVert = 2, mlQuad = 7 };
struct TMonitorLayoutInfo {
    int cells, step, tail;
};
TMonitorLayoutInfo MonitorLayoutInfo(uint8_t layout);
const char* MonitorLayoutName(uint8_t layout);
// A three-cell or unknown name reads as single.
uint8_t MonitorLayoutFromName(const std::string& name);

struct TPixelRect {
    int x = 0, y = 0, w = 0, h = 0; // origin at the bottom left
    bool operator==(const TPixelRect&) const = default;
};
// The cells of a layout in a panel of w x h: top before bottom, left before right (quad: top left,
// bottom left, top right, bottom right).
std::vector<TPixelRect> MonitorCells(uint8_t layout, int w, int h);
// The part of a cell that keeps the aspect ratio, centred.
TPixelRect ActiveArea(const TPixelRect& cell, double aspect);
// The page (index of the first shown slot ÷ step) that shows slot `index` of `count`.
int MonitorPage(uint8_t layout, int index, int count);

// Keyboard and mouse control of the selected camera.
enum TKbCtrlMode : uint8_t { kcNone = 0, kcPos = 1, kcLookAt = 2, kcAngles = 3 };
enum TMouseCtrlMode : uint8_t { mcNone = 0, mcAngles = 1 };
// Whether a mode suits a camera kind (0 for the output slot or no camera).
bool KeyboardModeAllowed(uint8_t cameraKind, uint8_t mode);
bool MouseModeAllowed(uint8_t cameraKind, uint8_t mode);
uint8_t DefaultKeyboardMode(uint8_t cameraKind);
uint8_t DefaultMouseMode(uint8_t cameraKind);
// The element a keyboard axis (0 x, 1 y, 2 z) changes for that kind and mode; -1 for none.
int KeyboardElement(uint8_t cameraKind, uint8_t mode, int axis);
// Step by modifiers: none 1, Ctrl 10, Alt 100, both 0.1.
double ControlStep(bool ctrl, bool alt);

// One open monitor window's state: layout, selection, first shown slot and a settings record per slot.
class TMonitorWindowState {
public:
    struct TSettings {
        TObjectHandle slot;
        uint8_t kbMode = kcNone, mouseMode = mcNone;
        bool lookAtVisible = false;
    };

    explicit TMonitorWindowState(TMonitor& monitor, double aspect);
    TMonitor* Monitor() const { return monitor_.As<TMonitor>(); }
    // Adds records for new slots (with their defaults) and drops those of vanished ones.
    void Synchronise();
    uint8_t Layout() const { return layout_; }
    void SetLayout(uint8_t layout);
    void ToggleLayout();
    double aspect;
    int SelectedIndex() const { return selected_; }
    TMonitorCamera* Selected() const;
    void Select(int index);
    void SelectPrevious();
    void SelectNext();
    int FirstShown() const { return first_; }
    // The slot shown in cell i (none past the end).
    TMonitorCamera* SlotInCell(int cell) const;
    TSettings* SelectedSettings();
    const std::vector<TSettings>& Settings() const { return settings_; }
    // The keyboard step on axis 0..2, or on the seventh element with axis 6; true when a value changed.
    bool KeyboardControl(int axis, double amount);
    // A mouse drag by (dx, dy) pixels turns the selected camera's pitch and yaw.
    bool MouseDrag(int dx, int dy);
    void ExchangeXml(TKQXMLElement& element, bool loading);

private:
    void CorrectPage();
    uint8_t KindOf(const TMonitorCamera* slot) const;

    TObjectHandle monitor_;
    uint8_t layout_ = mlSingle, previous_ = mlQuad;
    int selected_ = -1, first_ = 0;
    std::vector<TSettings> settings_;
};

// What a monitor window stores with the workspace: its placement and, while the window is open, the live
// state (layout, aspect ratio, selection, per-slot settings). A loaded element is read by the window when
// the state is attached.
class TMonitorStoredState : public TQVXWindowState {
public:
    using TQVXWindowState::TQVXWindowState;
    void Exchange(bool loading) override;
    std::weak_ptr<TMonitorWindowState> live;
};
std::unique_ptr<TQVXWindowState> MakeMonitorWindowState(IObjectWindow* window);

} // namespace qv
