/*
 * Builds the monitor tree: a Monitors container of monitors, each holding one camera list whose
 * slots are bound to a camera by handle and stored by its name, or are the single output slot. A
 * slot's handle is resolved by name in CheckLoaded, from the nearest animation above it. Free
 * functions give layout cells, paging, export sizes and the keyboard and mouse modes each camera
 * kind allows. TMonitorWindowState keeps one settings record per slot in slot order (rebuilt by
 * Synchronise), together with the selection and the first shown slot. It routes keyboard, mouse
 * and wheel input into camera elements and exchanges all of this with XML.
 */
#include "anim/monitors.h"

#include "anim/animation.h"
#include "anim/monitor_zoom.h"
#include "app/language.h"
#include "app/message_keys.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "model/deferred_codes.h"
#include "model/object_manager.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

const TNameRecord kMonitorsName{"monitors", mkMonitors};
const TNameRecord kMonitorName{"monitor", mkMonitor};
const TNameRecord kMonCamsName{"monitorCameras", mkMonCams};
const TNameRecord kMonCamName{"monitorCamera", mkMonCam};

// Starts at the parent and walks up to the nearest TAnimation ancestor. Returns null when there is
// none.
TAnimation* AnimationAbove(const TQVXObject& object) {
    for (TQVXObject* o = object.Parent(); o; o = o->Parent())
        if (auto* a = dynamic_cast<TAnimation*>(o)) return a;
    return nullptr;
}

// Indexed by the TKbCtrlMode and TMouseCtrlMode values; these are the names the window state
// stores for each mode.
const char* const kKbNames[] = {"none", "pos", "lookat", "angles"};
const char* const kMouseNames[] = {"none", "angles"};

} // namespace

const TQVXClassInfo TMonitors::kClass{
    .className = "TMonitors", .base = &TAnimationItems::kClass, .nameRecord = &kMonitorsName};
const TPackageItemClass TMonitors::kItemClass{&TMonitors::kClass, "Monitors", &AddPackageItemOf<TMonitors>};
const TQVXClassInfo TMonitor::kClass{.className = "TMonitor",
                                     .base = &TAnimationItem::kClass,
                                     .nameRecord = &kMonitorName,
                                     .windowFrameClass = "TFrmeMonitorWindow",
                                     .windowState = &MakeMonitorWindowState};
const TPackageItemClass TMonitor::kItemClass{&TMonitor::kClass, "Monitor", &AddPackageItemOf<TMonitor>};
const TQVXClassInfo TMonitorCameras::kClass{
    .className = "TMonitorCameras", .base = &TAnimationItems::kClass, .nameRecord = &kMonCamsName};
const TPackageItemClass TMonitorCameras::kItemClass{&TMonitorCameras::kClass, "MonitorCameras",
                                                    &AddPackageItemOf<TMonitorCameras>};
const TQVXClassInfo TMonitorCamera::kClass{
    .className = "TMonitorCamera", .base = &TPackageItem::kClass, .nameRecord = &kMonCamName};
const TPackageItemClass TMonitorCamera::kItemClass{&TMonitorCamera::kClass, "MonitorCamera",
                                                   &AddPackageItemOf<TMonitorCamera>};

// ---- Slots ----------------------------------------------------------------------------------------------

void TMonitorCamera::InitItemClass() {
    TPackageItem::InitItemClass();
    deleteCode_ = dcDeleteMonitorCamera;
}

TCamera* TMonitorCamera::BoundCamera() const {
    return camera_.As<TCamera>();
}

TCamera* TMonitorCamera::GetCamera() const {
    // The output slot follows whatever the animation outputs now, so its camera can differ between
    // calls. It is null when no animation is above the slot.
    if (!IsOutput()) return BoundCamera();
    TAnimation* animation = AnimationAbove(*this);
    return animation ? animation->CurrentOutputCamera() : nullptr;
}

std::string TMonitorCamera::CameraName() const {
    // A renamed camera is written under its new name, so the slot still finds it at the next load.
    if (const TCamera* c = BoundCamera()) return c->GetName();
    return cameraName_;
}

std::string TMonitorCamera::DisplayName() const {
    // The output slot and a slot whose camera no longer resolves show a bracketed key text instead
    // of a camera name.
    if (IsOutput()) return "[" + KeyText(mkOutput) + "]";
    if (const TCamera* c = BoundCamera()) return c->GetName();
    return "[" + KeyText(mkUnknown) + "]";
}

void TMonitorCamera::SetCamera(TCamera* camera) {
    // A null camera turns the slot into the output slot: the handle is cleared and the stored name
    // becomes kOutputCameraName, which IsOutput tests.
    camera_ = camera ? camera->Handle() : TObjectHandle();
    cameraName_ = camera ? camera->GetName() : std::string(kOutputCameraName);
}

void TMonitorCamera::ExchangeData(bool loading) {
    TPackageItem::ExchangeData(loading);
    TKQXMLElement* e = Element();
    if (!e) return;
    // Saving writes the bound camera's current name. Loading only sets cameraName_; the handle
    // stays unresolved until CheckLoaded looks the name up.
    std::string name = CameraName();
    e->ExchangeStr("cameraName", "", false, loading, name);
    if (loading) {
        cameraName_ = name;
        bool output = false;
        // An isOutput attribute is only read, never written. A true value turns the slot into the
        // output slot, and its mere presence marks the package modified.
        if (e->FindAttribute("isOutput")) {
            e->ExchangeBool("isOutput", false, false, true, output);
            if (output) cameraName_ = kOutputCameraName;
            MarkPackageModified();
        }
    }
}

bool TMonitorCamera::CheckLoaded(bool& modified) {
    // The output slot needs no lookup. Any other slot whose name finds no camera in the animation
    // sets `modified` and reports failure.
    if (IsOutput()) return true;
    TAnimation* animation = AnimationAbove(*this);
    TCamera* camera = animation ? animation->Cameras().FindCamera(cameraName_) : nullptr;
    if (!camera) {
        modified = true;
        return false;
    }
    camera_ = camera->Handle();
    return true;
}

TMonitorCamera& TMonitorCameras::AddCamera(TCamera* camera) {
    // Only one slot per camera, and only one output slot. If a matching slot exists it is returned
    // unchanged, with no modification mark and no update request.
    for (int i = 0; i < Count(); ++i)
        if (camera ? At(i)->BoundCamera() == camera : At(i)->IsOutput()) return *At(i);
    auto& slot = AddChild<TMonitorCamera>();
    slot.SetCamera(camera);
    MarkPackageModified();
    ManagersOf(*this).RequestUpdate(1);
    return slot;
}

void TMonitorCameras::RemoveCamera(TCamera& camera) {
    // Only the first slot bound to the camera is deleted; AddCamera never makes a second one.
    for (int i = 0; i < Count(); ++i)
        if (At(i)->BoundCamera() == &camera) {
            DeleteMonitorCamera(*At(i));
            return;
        }
}

void TMonitorCameras::DeleteMonitorCamera(TMonitorCamera& slot) {
    // The managers forget the slot before DeleteChild removes it from the list.
    ManagersOf(*this).ForgetObject(slot);
    DeleteChild(&slot);
    MarkPackageModified();
    ManagersOf(*this).RequestUpdate(1);
}

TMonitorCamera* TMonitorCameras::FindByCameraName(const std::string& name) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(At(i)->CameraName(), name)) return At(i);
    return nullptr;
}

// ---- Monitors -------------------------------------------------------------------------------------------

void TMonitor::InitItemClass() {
    TAnimationItem::InitItemClass();
    deleteCode_ = dcDeleteMonitor;
}

void TMonitor::CreateData() {
    // Creates the one camera list that Cameras() dereferences without a null check.
    RootData().AddCategory(mkMain).AddValue(mkName, &name_);
    AddChild<TMonitorCameras>();
}

bool TMonitor::RepairName() {
    // An empty name falls back to the localised monitor text. Then " 1", " 2" and so on are
    // appended until the parent accepts the name. Example: with "Monitor" and "Monitor 1" taken,
    // the result is "Monitor 2". Without a TPackageItem parent the wanted name is kept. The return
    // value tells whether name_ changed.
    std::string wanted = name_.empty() ? KeyText(mkMonitor) : name_;
    std::string unique = wanted;
    if (auto* parent = dynamic_cast<TPackageItem*>(Parent()))
        for (int n = 1; !parent->IsNameFree(this, unique); ++n)
            unique = wanted + " " + std::to_string(n);
    const bool changed = unique != name_;
    name_ = unique;
    return changed;
}

void TMonitor::ExchangeData(bool loading) {
    TAnimationItem::ExchangeData(loading);
    if (TKQXMLElement* e = Element()) e->ExchangeStr("name", "", true, loading, name_);
}

TPackageItem* TMonitors::NewItem(IWorkspace*) {
    return &NewMonitor();
}

TMonitor& TMonitors::NewMonitor() {
    auto& monitor = AddChild<TMonitor>();
    // A new monitor gets a unique default name before the package is marked modified.
    monitor.RepairName();
    MarkPackageModified();
    ManagersOf(*this).RequestUpdate(1);
    return monitor;
}

void TMonitors::DeleteMonitor(TMonitor& monitor) {
    ManagersOf(*this).ForgetObject(monitor);
    DeleteChild(&monitor);
    MarkPackageModified();
}

int TMonitors::CameraSlotCount() const {
    int n = 0;
    // Sums the slots of every monitor.
    for (int i = 0; i < Count(); ++i)
        n += At(i)->Cameras().Count();
    return n;
}

void TMonitors::CameraGoing(TCamera& camera) {
    for (int i = 0; i < Count(); ++i)
        At(i)->Cameras().RemoveCamera(camera);
}

// ---- Layout arithmetic ----------------------------------------------------------------------------------

TMonitorLayoutInfo MonitorLayoutInfo(uint8_t layout) {
    // The fields are {cells shown at once, slots a page advances, tail}. A tail above 0 lets
    // MonitorPage step back so the last page stays filled. Unknown layouts count as single.
    switch (layout) {
    case mlDualHor:
        return {2, 2, 0};
    case mlDualVert:
        return {2, 1, 1};
    case mlQuad:
        return {4, 2, 2};
    default:
        return {1, 1, 0};
    }
}

// These are the names ExchangeXml stores. Any unknown value is named single.
const char* MonitorLayoutName(uint8_t layout) {
    switch (layout) {
    case mlDualHor:
        return "dualHor";
    case mlDualVert:
        return "dualVert";
    case mlQuad:
        return "quad";
    default:
        return "single";
    }
}

// Tries each of the four layouts by exact name.
uint8_t MonitorLayoutFromName(const std::string& name) {
    for (uint8_t l : {mlSingle, mlDualHor, mlDualVert, mlQuad})
        if (name == MonitorLayoutName(l)) return l;
    return mlSingle;
}

std::vector<TPixelRect> MonitorCells(uint8_t layout, int w, int h) {
    // The second half of each split takes the remainder, so odd sizes cover every pixel. Example:
    // w = 5 splits into 2 and 3. With the origin at the bottom left, y = hh is the upper half.
    const int hw = w / 2, hh = h / 2;
    switch (layout) {
    case mlDualHor:
        return {{0, hh, w, h - hh}, {0, 0, w, hh}};
    case mlDualVert:
        return {{0, 0, hw, h}, {hw, 0, w - hw, h}};
    case mlQuad:
        return {{0, hh, hw, h - hh}, {0, 0, hw, hh}, {hw, hh, w - hw, h - hh}, {hw, 0, w - hw, hh}};
    default:
        return {{0, 0, w, h}};
    }
}

namespace {

// Rounds down to an even number, and anything at or below 0 gives 0. Example: 7 becomes 6.
int EvenDown(int64_t v) {
    return v <= 0 ? 0 : static_cast<int>(v - v % 2);
}

} // namespace

TExportSize MaxExportSize(int panelW, int panelH, double r) {
    // Six pixels are taken off each way. A panel wider than ratio r is limited by its height,
    // otherwise by its width. Example: 500 x 306 at 4/3 gives 494 x 300; 494 / 300 > 4/3, so the
    // size is 400 x 300. Any non-positive size or ratio gives 0 x 0.
    const int w = panelW - 6, h = panelH - 6;
    if (w <= 0 || h <= 0 || r <= 0) return {};
    if (static_cast<double>(w) / h > r) return {EvenDown(RoundHalfEven(h * r)), EvenDown(h)};
    return {EvenDown(w), EvenDown(RoundHalfEven(w / r))};
}

TExportSize ExportSizeForWidth(int width, int panelW, int panelH, double r) {
    if (r <= 0) return {};
    // The width is clamped before the height is derived. Example: width 360 at ratio 1.5 gives 360
    // x 240. A panel with no room clamps every width to 0.
    const int w = std::clamp(width, 0, MaxExportSize(panelW, panelH, r).w);
    return {EvenDown(w), EvenDown(RoundHalfEven(w / r))};
}

TExportSize ExportSizeForHeight(int height, int panelW, int panelH, double r) {
    // There is no ratio test here, but a ratio of r <= 0 makes the largest height 0, so the result
    // is 0 x 0.
    const int h = std::clamp(height, 0, MaxExportSize(panelW, panelH, r).h);
    return {EvenDown(RoundHalfEven(h * r)), EvenDown(h)};
}

TPixelRect ExportRectInPanel(const TExportSize& size, int panelW, int panelH) {
    // Integer halving; an odd leftover pixel falls on the right or top side.
    return {(panelW - size.w) / 2, (panelH - size.h) / 2, size.w, size.h};
}

TPixelRect ActiveArea(const TPixelRect& c, double r) {
    // An empty cell or a non-positive ratio returns the cell unchanged. Otherwise the kept side is
    // rounded to an even length and centred. Example: a 400 x 200 cell at 1.5 gives w = 300 at x =
    // c.x + 50.
    if (c.h <= 0 || r <= 0) return c;
    if (static_cast<double>(c.w) / c.h >= r) {
        const int w = 2 * static_cast<int>(std::nearbyint(c.h * r / 2));
        return {c.x + c.w / 2 - w / 2, c.y, w, c.h};
    }
    const int h = 2 * static_cast<int>(std::nearbyint(c.w / r / 2));
    return {c.x, c.y + c.h / 2 - h / 2, c.w, h};
}

int MonitorPage(uint8_t layout, int index, int count) {
    const TMonitorLayoutInfo info = MonitorLayoutInfo(layout);
    // Page 0 when every slot fits or the index is negative. When the page would start inside the
    // last `tail` slots it steps back one page, keeping that page filled. Example: dualVert with 3
    // slots and index 2 gives p = 2, then 2 >= 3 - 1, so p = 1 and slots 1 and 2 show. Quad with 5
    // slots and index 4 also gives page 1.
    if (info.cells >= count || index < 0) return 0;
    int p = index / info.step;
    if (info.tail > 0 && info.step * p >= count - info.tail) --p;
    return std::max(p, 0);
}

bool KeyboardModeAllowed(uint8_t kind, uint8_t mode) {
    // Kind 0 (the output slot or no camera) and any unknown kind allow only none.
    switch (kind) {
    case ckFirstPerson:
        return mode == kcNone || mode == kcPos || mode == kcAngles;
    case ckThirdPerson:
        return mode == kcNone || mode == kcLookAt || mode == kcAngles;
    case ckAdvanced:
        return mode == kcNone || mode == kcPos || mode == kcLookAt;
    default:
        return mode == kcNone;
    }
}

bool MouseModeAllowed(uint8_t kind, uint8_t mode) {
    return mode == mcNone || (mode == mcAngles && (kind == ckFirstPerson || kind == ckThirdPerson));
}

uint8_t DefaultKeyboardMode(uint8_t kind) {
    // First-person defaults to position, third-person and advanced to look-at, anything else to
    // none.
    return kind == ckFirstPerson ? kcPos : kind == ckThirdPerson || kind == ckAdvanced ? kcLookAt : kcNone;
}

uint8_t DefaultMouseMode(uint8_t kind) {
    return MouseModeAllowed(kind, mcAngles) ? mcAngles : mcNone;
}

int KeyboardElement(uint8_t kind, uint8_t mode, int axis) {
    // Axis 6 reaches element 6 for the three camera kinds whatever the mode; WheelZoom uses
    // element 6 as the third-person distance. Otherwise the first mode of a kind maps to elements
    // 0..2 and the second to 3..5. Example: third-person in angles mode, axis 1, gives element 4.
    if (axis == 6) return kind >= ckFirstPerson && kind <= ckAdvanced ? 6 : -1;
    int base = -1;
    if (kind == ckFirstPerson) base = mode == kcPos ? 0 : mode == kcAngles ? 3 : -1;
    if (kind == ckThirdPerson) base = mode == kcLookAt ? 0 : mode == kcAngles ? 3 : -1;
    if (kind == ckAdvanced) base = mode == kcPos ? 0 : mode == kcLookAt ? 3 : -1;
    return base < 0 || axis < 0 || axis > 2 ? -1 : base + axis;
}

double ControlStep(bool ctrl, bool alt) {
    // Ctrl and Alt together give the fine step of 0.1.
    return ctrl && alt ? 0.1 : ctrl ? 10 : alt ? 100 : 1;
}

// ---- Window state -----------------------------------------------------------------------------------------

TMonitorWindowState::TMonitorWindowState(TMonitor& monitor, double aspectRatio)
    : aspect(aspectRatio), monitor_(monitor.Handle()) {
    // Synchronise builds a settings record for each current slot.
    Synchronise();
    if (!settings_.empty()) selected_ = 0;
}

uint8_t TMonitorWindowState::KindOf(const TMonitorCamera* slot) const {
    // Gives 0 for the output slot or an unresolved slot, matching the default case of the mode
    // functions.
    const TCamera* c = slot && !slot->IsOutput() ? slot->BoundCamera() : nullptr;
    return c ? c->Kind() : 0;
}

void TMonitorWindowState::Synchronise() {
    TMonitor* monitor = Monitor();
    std::vector<TSettings> next;
    const int count = monitor ? monitor->Cameras().Count() : 0;
    // The selected slot is taken before the records are rebuilt, so the selection follows that
    // slot across reordering. It falls back to the first slot when that slot is gone.
    TMonitorCamera* selected = Selected();
    for (int i = 0; i < count; ++i) {
        TMonitorCamera* slot = monitor->Cameras().At(i);
        // An existing record keeps its modes and look-at flag; a new slot gets the defaults for
        // its camera kind.
        auto it = std::find_if(settings_.begin(), settings_.end(),
                               [&](const TSettings& s) { return s.slot.Get() == slot; });
        if (it != settings_.end()) {
            next.push_back(*it);
        } else {
            const uint8_t kind = KindOf(slot);
            next.push_back({slot->Handle(), DefaultKeyboardMode(kind), DefaultMouseMode(kind), false});
        }
    }
    settings_ = std::move(next);
    selected_ = -1;
    for (size_t i = 0; i < settings_.size(); ++i)
        if (settings_[i].slot.Get() == selected) selected_ = static_cast<int>(i);
    if (selected_ < 0 && !settings_.empty()) selected_ = 0;
    CorrectPage();
}

void TMonitorWindowState::SetLayout(uint8_t layout) {
    // The export rectangle belongs to the single view.
    if (exportFrame.Active()) return;
    // The outgoing layout is kept so that ToggleLayout can go back to it.
    previous_ = layout_;
    layout_ = layout;
    CorrectPage();
}

void TMonitorWindowState::ToggleLayout() {
    if (exportFrame.Active()) return;
    // When there is nothing different to go back to, the current layout toggles between quad and
    // single. Example: from single with previous quad, the toggle goes to quad with previous
    // single, and the next toggle returns to single.
    if (layout_ == previous_) previous_ = layout_ == mlQuad ? mlSingle : mlQuad;
    SetLayout(previous_);
}

bool TMonitorWindowState::CanExportFrames() const {
    const TMonitor* monitor = Monitor();
    return layout_ == mlSingle && monitor && monitor->Cameras().Count() > 0;
}

TMonitorCamera* TMonitorWindowState::Selected() const {
    return selected_ >= 0 && selected_ < static_cast<int>(settings_.size())
               ? settings_[static_cast<size_t>(selected_)].slot.As<TMonitorCamera>()
               : nullptr;
}

TMonitorWindowState::TSettings* TMonitorWindowState::SelectedSettings() {
    return selected_ >= 0 && selected_ < static_cast<int>(settings_.size())
               ? &settings_[static_cast<size_t>(selected_)]
               : nullptr;
}

const TMonitorWindowState::TSettings* TMonitorWindowState::SettingsInCell(int cell) const {
    // Cells count from the first shown slot.
    const int index = first_ + cell;
    return cell >= 0 && index < static_cast<int>(settings_.size()) ? &settings_[static_cast<size_t>(index)]
                                                                   : nullptr;
}

void TMonitorWindowState::Select(int index) {
    if (index < 0 || index >= static_cast<int>(settings_.size())) return;
    selected_ = index;
    CorrectPage();
}

void TMonitorWindowState::SelectPrevious() {
    const int n = static_cast<int>(settings_.size());
    // Wraps around: from slot 0 it goes to the last slot.
    if (n > 0) Select((selected_ - 1 + n) % n);
}

void TMonitorWindowState::SelectNext() {
    const int n = static_cast<int>(settings_.size());
    if (n > 0) Select((selected_ + 1) % n);
}

void TMonitorWindowState::CorrectPage() {
    const int n = static_cast<int>(settings_.size());
    const TMonitorLayoutInfo info = MonitorLayoutInfo(layout_);
    // The page is recomputed when the selection is off screen or the first shown slot lies past
    // the end. (first_ + cells > n + cells - 1 means first_ >= n.) A selection of -1 is never
    // visible and maps to page 0. When everything fits, the view starts at 0.
    const bool visible = selected_ >= first_ && selected_ < first_ + info.cells;
    if (!visible || first_ + info.cells > n + (info.cells - 1))
        first_ = MonitorPage(layout_, selected_, n) * info.step;
    if (info.cells >= n) first_ = 0;
}

TMonitorCamera* TMonitorWindowState::SlotInCell(int cell) const {
    const size_t i = static_cast<size_t>(first_ + cell);
    return cell >= 0 && i < settings_.size() ? settings_[i].slot.As<TMonitorCamera>() : nullptr;
}

bool TMonitorWindowState::KeyboardControl(int axis, double amount) {
    // Only a resolved, non-output camera reacts. The mode and axis pick the element, the amount is
    // added to its value, and the element's CheckChange(true) follows.
    TSettings* s = SelectedSettings();
    TMonitorCamera* slot = Selected();
    TCamera* camera = slot && !slot->IsOutput() ? slot->BoundCamera() : nullptr;
    if (!s || !camera) return false;
    const int index = KeyboardElement(camera->Kind(), s->kbMode, axis);
    if (index < 0) return false;
    TAniElmAna& e = camera->AnaElementAt(index);
    e.SetValue(e.Value() + amount);
    e.CheckChange(true);
    return true;
}

bool TMonitorWindowState::MouseDrag(int dx, int dy) {
    TSettings* s = SelectedSettings();
    TMonitorCamera* slot = Selected();
    TCamera* camera = slot && !slot->IsOutput() ? slot->BoundCamera() : nullptr;
    // Works only in angles mode. One pixel turns one unit: dragging by dy lowers the pitch and
    // dragging by dx raises the yaw.
    if (!s || !camera || s->mouseMode != mcAngles) return false;
    TAniElmAna *pitch = camera->GetPitchElement(), *yaw = camera->GetYawElement();
    if (!pitch || !yaw) return false;
    pitch->SetValue(pitch->Value() - dy);
    pitch->CheckChange(true);
    yaw->SetValue(yaw->Value() + dx);
    yaw->CheckChange(true);
    return true;
}

bool WheelZoom(TMonitorWindowState& state, int cell, double notches) {
    TMonitorCamera* slot = state.SlotInCell(cell);
    TCamera* camera = slot && !slot->IsOutput() ? slot->BoundCamera() : nullptr;
    if (!camera || notches == 0) return false;
    // Example: one notch in (-1) gives 1 / 1.1, about 0.909; two notches out give 1.21.
    const double factor = std::pow(1 + kWheelZoomStep, notches);
    const auto set = [](TAniElmAna& e, double value) {
        e.SetValue(value);
        e.CheckChange(true);
    };
    if (camera->Kind() == ckThirdPerson) {
        TAniElmAna& distance = camera->AnaElementAt(6);
        // A camera sitting on its look-at point can still back away.
        set(distance, std::max(distance.Value(), 1.0) * factor);
        return true;
    }
    if (camera->Kind() != ckFirstPerson && camera->Kind() != ckAdvanced) return false;
    // The eye moves along the line to the target by the same share of their distance; a first-person
    // camera's target goes with it, an advanced camera's look-at point stays.
    const TCameraView view = camera->View();
    // The eye moves by `away` x (factor - 1), so the eye-to-target distance scales by the factor.
    // Example: an eye 10 from its target moves 1 further out at factor 1.1. An eye that sits on
    // its target changes nothing.
    const TVec3D away{view.eye.x - view.target.x, view.eye.y - view.target.y, view.eye.z - view.target.z};
    if (away.x == 0 && away.y == 0 && away.z == 0) return false;
    const double eye[3] = {view.eye.x, view.eye.y, view.eye.z}, step[3] = {away.x, away.y, away.z};
    for (int axis = 0; axis < 3; ++axis)
        set(camera->AnaElementAt(axis), eye[axis] + step[axis] * (factor - 1));
    return true;
}

void TMonitorWindowState::ExchangeXml(TKQXMLElement& e, bool loading) {
    // The same strings are written when saving and read into when loading.
    std::string cur = MonitorLayoutName(layout_), prev = MonitorLayoutName(previous_);
    e.ExchangeStr("curMonOri", "", false, loading, cur);
    e.ExchangeStr("prevMonOri", "", false, loading, prev);
    e.ExchangeFloat("aspectRatio", aspect, false, loading, aspect, 4);
    TMonitorCamera* sel = Selected();
    // Saving also writes the name of the slot in the first cell. On loading, the selection is
    // taken from curMonitor.
    TMonitorCamera* ofs = SlotInCell(0);
    std::string curName = sel ? sel->CameraName() : std::string(),
                ofsName = ofs ? ofs->CameraName() : std::string();
    e.ExchangeStr("curMonitor", "", false, loading, curName);
    e.ExchangeStr("ofsMonitor", "", false, loading, ofsName);
    ExchangeExports(e, loading);
    TKQXMLElement* list = loading ? e.FindChild("MonitorCameras") : e.FindOrAddChild("MonitorCameras");
    if (!loading) {
        // Saving rewrites the whole list from the records whose slot still resolves. The modulo
        // keeps each mode a valid index into the name tables.
        list->Clear();
        for (const TSettings& s : settings_) {
            auto* slot = s.slot.As<TMonitorCamera>();
            if (!slot) continue;
            TKQXMLElement* c = list->AddElement("MonitorCamera");
            std::string name = slot->CameraName(), kb = kKbNames[s.kbMode % 4],
                        mouse = kMouseNames[s.mouseMode % 2];
            bool vis = s.lookAtVisible;
            c->ExchangeStr("name", "", false, false, name);
            c->ExchangeBool("lookAtVis", false, true, false, vis);
            c->ExchangeStr("kbCtrlMode", "", false, false, kb);
            c->ExchangeStr("mouseCtrlMode", "", false, false, mouse);
        }
        return;
    }
    layout_ = MonitorLayoutFromName(cur);
    previous_ = MonitorLayoutFromName(prev);
    // Only the single layout can keep the export mode, so any other layout turns it off.
    if (layout_ != mlSingle) exportFrame.SetActive(false, 0, 0, aspect);
    // The records are matched to the current slots before the stored settings are applied to them
    // by camera name.
    Synchronise();
    std::vector<TKQXMLElement*> records;
    if (list) list->ChildrenNamed("MonitorCamera", records);
    for (TKQXMLElement* c : records) {
        std::string name, kb, mouse;
        bool vis = false;
        c->ExchangeStr("name", "", false, true, name);
        c->ExchangeBool("lookAtVis", false, true, true, vis);
        c->ExchangeStr("kbCtrlMode", "", false, true, kb);
        c->ExchangeStr("mouseCtrlMode", "", false, true, mouse);
        // A record applies to every slot with that camera name; records that match no slot are
        // ignored. A stored mode the camera kind does not allow becomes none, not the kind's
        // default.
        for (TSettings& s : settings_) {
            auto* slot = s.slot.As<TMonitorCamera>();
            if (!slot || !SameText(slot->CameraName(), name)) continue;
            const uint8_t kind = KindOf(slot);
            s.kbMode = kcNone;
            for (uint8_t m = 0; m < 4; ++m)
                if (kb == kKbNames[m] && KeyboardModeAllowed(kind, m)) s.kbMode = m;
            s.mouseMode = mouse == "angles" && MouseModeAllowed(kind, mcAngles) ? mcAngles : mcNone;
            s.lookAtVisible = vis;
        }
    }
    // The selection goes to the last slot named curMonitor, else the first slot, and to -1 when
    // there are no slots.
    selected_ = 0;
    for (size_t i = 0; i < settings_.size(); ++i)
        if (auto* slot = settings_[i].slot.As<TMonitorCamera>();
            slot && !curName.empty() && SameText(slot->CameraName(), curName))
            selected_ = static_cast<int>(i);
    if (settings_.empty()) selected_ = -1;
    CorrectPage();
}

void TMonitorWindowState::ExchangeExports(TKQXMLElement& e, bool loading) {
    // The export settings live beside the width in the same elements; they are kept as they are.
    TKQXMLElement* exports = loading ? e.FindChild("Exports") : e.FindOrAddChild("Exports");
    // Saving creates Exports/FrameBufferExport. On loading, a missing element gives a stored width
    // of 0, which SetActive later turns into 90 % of the largest width.
    TKQXMLElement* frameBuffer = !exports  ? nullptr
                                 : loading ? exports->FindChild("FrameBufferExport")
                                           : exports->FindOrAddChild("FrameBufferExport");
    int width = exportFrame.StoredWidth();
    if (frameBuffer) frameBuffer->ExchangeInt("width", 0, false, loading, width);
    if (loading) exportFrame.SetStoredWidth(frameBuffer ? width : 0);
}

void TMonitorStoredState::Exchange(bool loading) {
    TQVXWindowState::Exchange(loading);
    // Only saving adds the live state, and only while the window is open and its state still
    // exists. Loading reads the base state alone.
    if (TKQXMLElement* e = Element(); e && !loading)
        if (const std::shared_ptr<TMonitorWindowState> state = live.lock()) state->ExchangeXml(*e, false);
}

std::unique_ptr<TQVXWindowState> MakeMonitorWindowState(IObjectWindow* window) {
    // Registered as the window-state factory in TMonitor's class info.
    return std::make_unique<TMonitorStoredState>(window);
}

} // namespace qv
