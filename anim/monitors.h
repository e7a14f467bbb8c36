#pragma once
// Monitors: the windows through which an animation is watched. A monitor holds an ordered list of view
// slots; each shows one of the animation's cameras or the output camera (whatever camera the animation
// currently outputs). The layout and paging arithmetic of a monitor window lives here too, so that it can
// be used and tested without a window.

#include "anim/animation_items.h"
#include "model/object_handle.h"
#include "model/object_states.h"

#include <algorithm>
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
    // The slot shows its camera's name; loading checks the camera instead.
    bool NeedsName() const override { return false; }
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

// The frame-buffer export's rectangle: the size of the pictures an export takes from a monitor, kept to
// the aspect ratio and centred in the panel. Dimensions are even (an odd one loses a pixel).
struct TExportSize {
    int w = 0, h = 0;
    bool operator==(const TExportSize&) const = default;
};
// The largest one in a panel of w x h: the panel less 6 pixels each way, at ratio r.
TExportSize MaxExportSize(int panelW, int panelH, double r);
// A width clamped to 0..the largest width, the height following (round(w / r)).
TExportSize ExportSizeForWidth(int width, int panelW, int panelH, double r);
// A height clamped to 0..the largest height, the width following (round(h x r)).
TExportSize ExportSizeForHeight(int height, int panelW, int panelH, double r);
// The rectangle centred in the panel (origin bottom left).
TPixelRect ExportRectInPanel(const TExportSize& size, int panelW, int panelH);
// Which edge of the export rectangle a point is near.
enum class TExportEdge : uint8_t { None, Left, Right, Bottom, Top };

// The frame-buffer export mode of a monitor window: while it is on, the single view shows the export
// rectangle, whose pixels become the exported pictures. The rectangle follows the panel and the ratio;
// positions are panel pixels with the origin at the bottom left.
class TExportFrame {
public:
    // The width a drag or a new mode keeps at least.
    static constexpr int kMinDragSize = 10;
    // How close to an edge a point must be to grab it.
    static constexpr int kEdgeGrip = 3;

    bool Active() const { return active_; }
    const TExportSize& Size() const { return size_; }
    // Turning it on with a width below 10 starts at 90 % of the largest width; otherwise the kept width
    // is clamped to the panel.
    void SetActive(bool on, int panelW, int panelH, double r);
    void SetWidth(int width, int panelW, int panelH, double r);
    void SetHeight(int height, int panelW, int panelH, double r);
    void Maximise(int panelW, int panelH, double r);
    // Before each use: after a change of the ratio the height follows the width; after a change of the
    // panel a rectangle that no longer fits becomes 0 x 0.
    void Fit(int panelW, int panelH, double r);
    TPixelRect Rect(int panelW, int panelH) const { return ExportRectInPanel(size_, panelW, panelH); }
    TExportEdge EdgeAt(int x, int y, int panelW, int panelH) const;
    // Dragging an edge to (x, y) sizes the rectangle symmetrically about the panel's centre.
    void DragEdge(TExportEdge edge, int x, int y, int panelW, int panelH, double r);
    // The stored width (the window state keeps it with the project); the height follows when the mode
    // is turned on.
    int StoredWidth() const { return size_.w; }
    void SetStoredWidth(int width) { size_ = {std::max(width, 0), 0}; }

private:
    void Remember(int panelW, int panelH, double r);

    bool active_ = false;
    TExportSize size_;
    int panelW_ = 0, panelH_ = 0;
    double ratio_ = 0;
};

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
    TExportFrame exportFrame;
    // The frame-buffer export mode needs the single layout and a camera to show.
    bool CanExportFrames() const;
    int SelectedIndex() const { return selected_; }
    TMonitorCamera* Selected() const;
    void Select(int index);
    void SelectPrevious();
    void SelectNext();
    int FirstShown() const { return first_; }
    // The slot shown in cell i (none past the end).
    TMonitorCamera* SlotInCell(int cell) const;
    TSettings* SelectedSettings();
    // The settings of the slot shown in cell i (none past the end).
    const TSettings* SettingsInCell(int cell) const;
    const std::vector<TSettings>& Settings() const { return settings_; }
    // The keyboard step on axis 0..2, or on the seventh element with axis 6; true when a value changed.
    bool KeyboardControl(int axis, double amount);
    // A mouse drag by (dx, dy) pixels turns the selected camera's pitch and yaw.
    bool MouseDrag(int dx, int dy);
    void ExchangeXml(TKQXMLElement& element, bool loading);

private:
    void CorrectPage();
    void ExchangeExports(TKQXMLElement& element, bool loading);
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
