/*
 * Binds the joystick profiles stored in the configuration to the devices a joystick back-end
 * reports, and turns each poll of those devices into button commands and element writes on a
 * linked animation. Start reads the profiles and then runs Detect, which matches profiles to
 * devices by model name; HotPlug keeps that binding current as devices come and go. Poll reads the
 * axes and buttons, and Drive writes their values through control-group controls and per-axis or
 * per-button element links. Links persist in the project's per-profile elements through ReadLink
 * and WriteLink. Panels holds one shared control-panel set per animation, and ArmTake hands the
 * driven paths to a take recorder.
 */
#include "input/input_manager.h"

#include "anim/ani_elements.h"
#include "app/log.h"
#include "foundation/numconv.h"
#include "input/take_recorder.h"
#include "foundation/xml_document.h"
#include "input/tablet.h"
#include "input/tablet_links.h"
#include "model/managers.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "model/project_manager.h"

#include <algorithm>

namespace qv {

// Forgets every link, including the live animation handle, so that ReadLink starts from an empty
// state.
void TJoystickLinks::Clear() {
    animationPath.clear();
    animation.Reset();
    controlGroup.clear();
    axes.clear();
    buttons.clear();
}

TInputManager::TInputManager(TInputServices services) : services_(std::move(services)) {}

// The recorder goes first, then the manager removes itself as a view from each driven animation
// that its handle still yields.
TInputManager::~TInputManager() {
    recorder_.reset();
    for (const TObjectHandle& h : driven_)
        if (auto* a = h.As<TAnimation>()) a->RemoveView(*this);
}

void TInputManager::Log(int level, const std::string& format, const std::vector<std::string>& values,
                        int indent) {
    // Without a log service, messages are dropped.
    if (services_.log) services_.log->AddFmt(level, format, indent, values);
}

TJoystick& TInputManager::AddJoystick() {
    joysticks_.push_back(std::make_unique<TJoystick>());
    return *joysticks_.back();
}

// Returns the first profile with that exact name.
TJoystick* TInputManager::Find(const std::string& profileName) {
    for (auto& j : joysticks_)
        if (j->profile.name == profileName) return j.get();
    return nullptr;
}

int TInputManager::ActiveCount() const {
    return static_cast<int>(
        std::count_if(joysticks_.begin(), joysticks_.end(), [](const auto& j) { return j->profile.active; }));
}

std::vector<TJoystickDeviceInfo> TInputManager::Devices() const {
    // With no back-end (joysticks disabled or failed to start) there are no devices.
    return backend_ ? backend_->Devices() : std::vector<TJoystickDeviceInfo>{};
}

void TInputManager::Start() {
    Log(llInfo, "Detecting joysticks.", {}, liOpen);
    if (!services_.joysticksEnabled) Log(llDetail, "Joystick support is currently disabled.");
    std::vector<TKQXMLElement*> stored;
    // Profiles are read before the back-end exists, so that Detect can bind them to devices.
    if (services_.profiles) services_.profiles->ChildrenNamed("Joystick", stored);
    for (const TKQXMLElement* e : stored) {
        TJoystick& j = AddJoystick();
        j.profile.Read(*e);
        // Each axis derives its dead zone from the settings it just read.
        for (TJoystickAxis& axis : j.profile.axes)
            axis.ComputeDeadZone();
    }
    if (services_.joysticksEnabled) {
        // An unset factory falls back to SDL; a failed start leaves backend_ empty, which makes
        // Live() false and Poll a no-op.
        backend_ = services_.makeBackend ? services_.makeBackend(&backendError_)
                                         : MakeSdlJoystickBackend(&backendError_);
        if (!backend_)
            Log(llError, "The joystick system could not start: %1", {backendError_});
        else
            Detect();
    }
    Log(llInfo, "Done.", {}, liClose);
}

// Always succeeds. It stores the device's model name, which Detect and HotPlug match profiles
// against later, and binds the profile to the device id and its axis and button counts.
bool TInputManager::Initialise(TJoystick& joystick, const TJoystickDeviceInfo& device) {
    Log(llInfo, "Initializing joystick with id %1.", {IntToStr(device.id)}, liOpen);
    joystick.profile.deviceName = device.name;
    joystick.profile.Bind(device.id, device.axes, device.buttons);
    Log(llInfo, "Bound joystick to profile \"%1\".", {joystick.profile.name});
    Log(llInfo, "Done.", {}, liClose);
    return true;
}

void TInputManager::Detect() {
    std::vector<TJoystickDeviceInfo> devices = backend_->Devices();
    if (devices.empty()) {
        Log(llDetail, "No (connected) joysticks detected.");
        return;
    }
    Log(llDetail, "Detected %1 joystick(s).", {IntToStr(static_cast<int64_t>(devices.size()))});
    // Each profile takes the first remaining device with its model name, and that device is then
    // removed from the list. Two devices named "Pad" and two profiles with deviceName "Pad"
    // therefore bind one each; a third profile finds none and is deactivated.
    if (!joysticks_.empty()) {
        Log(llInfo, "Trying to bind hardware to loaded profiles.", {}, liOpen);
        int bound = 0;
        for (auto& j : joysticks_) {
            auto it = std::find_if(devices.begin(), devices.end(), [&](const TJoystickDeviceInfo& d) {
                return d.name == j->profile.deviceName;
            });
            if (it == devices.end()) {
                Log(llWarning,
                    "Could not find the suitable hardware for joystick profile \"%1\", it will be inactive.",
                    {j->profile.name});
                j->profile.Deactivate();
                continue;
            }
            if (Initialise(*j, *it)) ++bound;
            devices.erase(it);
        }
        Log(llDetail, "Done, bound %1 joystick(s) to an existing profile.", {IntToStr(bound)}, liClose);
    }
    // Devices no profile claimed get new profiles; the configuration is written only when some
    // were created.
    if (!devices.empty()) {
        Log(llInfo, "Creating new profiles for newly detected joystick hardware.", {}, liOpen);
        int created = 0;
        for (const TJoystickDeviceInfo& d : devices) {
            TJoystick& j = AddJoystick();
            // A name of its own: the model's name, numbered when that is taken.
            std::string name = d.name.empty() ? std::string("Joystick") : d.name;
            // The new profile's name is still empty, so Find can't return it. With "Pad" taken the
            // loop tries "Pad 2", then "Pad 3", and keeps the first name that is free.
            for (int n = 2; Find(name) && Find(name) != &j; ++n)
                name = (d.name.empty() ? std::string("Joystick") : d.name) + " " + IntToStr(n);
            j.profile.name = name;
            if (Initialise(j, d)) ++created;
        }
        Log(llDetail, "Done, created and bounded %1 new joystick profile(s).", {IntToStr(created)}, liClose);
        SaveProfiles();
    }
}

void TInputManager::HotPlug(const TJoystickHotPlug& plug) {
    // A removed device deactivates every active profile bound to its id.
    for (int32_t id : plug.removed)
        for (auto& j : joysticks_)
            if (j->profile.active && j->profile.deviceId == id) {
                Log(llWarning,
                    "Joystick of profile \"%1\" disconnected, the profile is inactive until it returns.",
                    {j->profile.name});
                j->profile.Deactivate();
            }
    if (plug.added.empty()) return;
    // Added ids are looked up in the back-end's current list for their names; an id that is no
    // longer listed is skipped.
    const std::vector<TJoystickDeviceInfo> devices = backend_->Devices();
    for (int32_t id : plug.added) {
        auto d = std::find_if(devices.begin(), devices.end(), [&](const auto& x) { return x.id == id; });
        if (d == devices.end()) continue;
        Log(llInfo, "Joystick \"%1\" connected.", {d->name});
        // The first inactive profile of the model takes it, else a new profile.
        auto it = std::find_if(joysticks_.begin(), joysticks_.end(), [&](const auto& j) {
            return !j->profile.active && j->profile.deviceName == d->name;
        });
        // A profile reused this way keeps its name and links, and the configuration is not
        // rewritten.
        if (it != joysticks_.end()) {
            Initialise(**it, *d);
            continue;
        }
        TJoystick& j = AddJoystick();
        std::string name = d->name.empty() ? std::string("Joystick") : d->name;
        for (int n = 2; Find(name) != &j && Find(name); ++n)
            name = (d->name.empty() ? std::string("Joystick") : d->name) + " " + IntToStr(n);
        j.profile.name = name;
        Initialise(j, *d);
        Log(llDetail, "Done, created and bounded %1 new joystick profile(s).", {"1"});
        SaveProfiles();
    }
}

void TInputManager::Stop() {
    // Profiles are written before the back-end goes. The tablet writes its settings back (false
    // here, true when StartTablet reads them) and is finalised before the attachment is cleared.
    SaveProfiles();
    backend_.reset();
    if (TTablet* t = tablet_.tablet) {
        if (tablet_.settings) t->ExchangeConfig(*tablet_.settings, false);
        t->Finalise();
    }
    tablet_ = {};
}

void TInputManager::StartTablet(const TTabletAttachment& tablet) {
    tablet_ = tablet;
    if (!tablet_.tablet) return;
    tablet_.tablet->Initialise(services_.tabletEnabled, tablet_.source);
    if (tablet_.settings) tablet_.tablet->ExchangeConfig(*tablet_.settings, true);
    // A tablet started while an export runs starts out ignoring its pen.
    tablet_.tablet->SetIgnoreInput(!inputEnabled_);
}

// Reuses the stored "Joystick" elements in order, adds any that are missing and removes the
// surplus. With three stored elements and two profiles, the third element is removed.
void TInputManager::SaveProfiles() {
    if (!services_.profiles) return;
    std::vector<TKQXMLElement*> stored;
    services_.profiles->ChildrenNamed("Joystick", stored);
    for (size_t i = 0; i < joysticks_.size(); ++i) {
        TKQXMLElement* e = i < stored.size() ? stored[i] : services_.profiles->AddElement("Joystick");
        joysticks_[i]->profile.Write(*e);
    }
    for (size_t i = joysticks_.size(); i < stored.size(); ++i)
        services_.profiles->Remove(stored[i]);
}

void TInputManager::SetInputEnabled(bool on) {
    inputEnabled_ = on;
    if (tablet_.tablet) tablet_.tablet->SetIgnoreInput(!on);
}

bool TInputManager::Poll() {
    // A command a button runs may refresh the views, which ask for live input again: read once.
    if (!backend_ || !inputEnabled_ || polling_) return false;
    // The TDone guard resets polling_ on every way out of Poll, so a later poll isn't blocked.
    polling_ = true;
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done{polling_};
    const TJoystickHotPlug plug = backend_->Update();
    // A hot-plug counts as a change even when no axis moved.
    bool changed = plug.Any();
    if (changed) HotPlug(plug);
    for (auto& jp : joysticks_) {
        TJoystick& j = *jp;
        TJoystickProfile& p = j.profile;
        if (!p.active) continue;
        TJoystickPosition pos;
        if (!backend_->Position(p.deviceId, pos)) continue;
        TAnimation* animation = j.links.animation.As<TAnimation>();
        bool moved = false;
        for (int a = 0; a < p.axisCount; ++a) {
            TJoystickAxis& axis = p.axes[a];
            // Only a mapped value that differs from the last one counts as movement; raw jitter
            // that maps to the same value does not.
            axis.raw = pos.axes[a];
            const double v = axis.Map(axis.raw);
            if (v != axis.value) {
                axis.value = v;
                moved = true;
            }
        }
        for (int b = 0; b < p.buttonCount; ++b) {
            TJoystickButton& button = p.buttons[b];
            button.before = button.now;
            // Bit b of the device's button mask gives the state: a mask of 0b101 means buttons 0
            // and 2 are down.
            button.now = (pos.buttons >> b) & 1u;
            if (button.now != button.before) moved = true;
            // A held button runs its command once.
            if (button.now && !button.before && animation) RunCommand(j, button.command);
        }
        // Elements are written only on movement; between polls they keep what Drive last gave
        // them.
        if (moved) {
            changed = true;
            if (animation) Drive(j, *animation);
        }
    }
    // onChanged fires once per poll, however many joysticks changed.
    if (changed && onChanged) onChanged();
    return changed;
}

void TInputManager::RunCommand(TJoystick& joystick, int command) {
    TAnimation* animation = joystick.links.animation.As<TAnimation>();
    // Commands run only with a linked animation; jcNone does nothing.
    if (!animation || command == jcNone) return;
    TAnimationPlayback& p = animation->Playback();
    switch (command) {
    case jcNextFrame:
        p.StepFrames(1);
        break;
    case jcPrevFrame:
        p.StepFrames(-1);
        break;
    case jcIntStart:
        p.SetIntervalStart(p.CurrentFrame());
        break;
    case jcIntEnd:
        p.SetIntervalEnd(p.CurrentFrame());
        break;
    case jcIntClear:
        // -1 for both ends clears the interval.
        p.SetInterval(-1, -1);
        break;
    case jcIntEnabled:
        p.SetIntervalEnabled(!p.IntervalEnabled());
        break;
    case jcLoop:
        p.SetLoop(!p.Loop());
        break;
    case jcSim:
        p.SetSimulate(!p.Simulate());
        break;
    default:
        // Commands from jcStop to jcLast select a playback mode by offset, so jcStop selects mode
        // 0; any other value is ignored.
        if (command >= jcStop && command <= jcLast) p.SetMode(command - jcStop);
    }
}

namespace {

// Writes a live value the way a user's edit would, so ranges hold and the animation updates.
void DriveElement(TAniElm& element, double x) {
    if (auto* ana = dynamic_cast<TAniElmAna*>(&element)) {
        // x runs from the minimum to the maximum: with a range of -1..1, an x of 0.25 gives -0.5.
        const double v = ana->Min() + (ana->Max() - ana->Min()) * x;
        // An unchanged value returns before CheckChange and NotifyChanged, so a still axis raises
        // no change.
        if (ana->Value() == v) return;
        ana->SetValue(v);
    } else if (auto* bin = dynamic_cast<TAniElmBin*>(&element)) {
        // Between a quarter and three quarters a switch keeps its state.
        if (x >= 0.25 && x <= 0.75) return;
        // A button maps to 1.0 or 0.0, which always sets a switch to on or off.
        if (bin->Value() == (x > 0.75)) return;
        bin->SetValue(x > 0.75);
    }
    // CheckChange(true) and NotifyChanged make the write count as a user's edit.
    element.CheckChange(true);
    element.NotifyChanged();
}

} // namespace

void TInputManager::Drive(TJoystick& joystick, TAnimation& animation) {
    const TJoystickProfile& p = joystick.profile;
    if (!p.active || !inputEnabled_) return;
    TElementRegistry& registry = animation.Elements();
    // Axis i drives control i only up to the smaller of the axis count and the control count.
    // Extra axes drive nothing and extra controls are left as they are.
    if (TControlGroup* group = LinkedGroup(joystick))
        for (int a = 0; a < p.axisCount && a < static_cast<int>(group->controls.size()); ++a)
            group->controls[static_cast<size_t>(a)].SetFromInput(registry, p.axes[a].value);
    // Element links run after the group, so where both reach one element, the link's value is the
    // one that stays. Link numbers outside the device's counts and paths that no longer resolve
    // are skipped.
    for (const TJoystickElementLink& link : joystick.links.axes)
        if (link.nr >= 0 && link.nr < p.axisCount)
            if (TAniElm* e = registry.FindElement(link.element)) DriveElement(*e, p.axes[link.nr].value);
    for (const TJoystickElementLink& link : joystick.links.buttons)
        if (link.nr >= 0 && link.nr < p.buttonCount)
            if (TAniElm* e = registry.FindElement(link.element))
                DriveElement(*e, p.buttons[link.nr].now ? 1.0 : 0.0);
}

void TInputManager::ApplyLiveInput(TAnimation& animation) {
    if (!inputEnabled_) return;
    Poll();
    // Each joystick linked to this animation is driven even if it did not move, so every
    // evaluation ends with live values over what the actions wrote.
    for (auto& j : joysticks_)
        if (j->links.animation.Get() == &animation) Drive(*j, animation);
}

// ---- Links ----

std::string TInputManager::AnimationPath(TAnimation& animation) {
    const TQVXPackage* package = animation.OwningPackage();
    // Without a package the path starts with the colon: an animation "A" gives ":A".
    return (package ? package->GetName() : std::string()) + ":" + animation.GetName();
}

void TInputManager::Attach(TAnimation* animation) {
    if (!animation) return;
    animation->AddView(*this);
    const TObjectHandle h(animation);
    // An animation is recorded once in driven_, however often it is attached; the destructor uses
    // that list.
    if (std::find(driven_.begin(), driven_.end(), h) == driven_.end()) driven_.push_back(h);
}

void TInputManager::LinkAnimation(TJoystick& joystick, TAnimation* animation) {
    joystick.links.animation = TObjectHandle(animation);
    // Linking an animation leaves the axis, button and group links as they are.
    joystick.links.animationPath = animation ? AnimationPath(*animation) : std::string();
    Attach(animation);
    if (onChanged) onChanged();
}

namespace {

// A project without tablet links keeps no tablet element.
void DropIfEmpty(TKQXMLElement* e) {
    // Only an element with no attributes and no children is removed, and only when it has an
    // owner.
    if (e->AttributeCount() == 0 && e->ChildCount() == 0 && e->Owner()) e->Owner()->Remove(e);
}

void SetLink(std::vector<TJoystickElementLink>& links, int nr, const std::string& element) {
    // One link per number: the new one replaces any old one, an empty path only removes, and the
    // list stays sorted by number.
    std::erase_if(links, [nr](const TJoystickElementLink& l) { return l.nr == nr; });
    if (!element.empty()) links.push_back({nr, element});
    std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) { return a.nr < b.nr; });
}

} // namespace

void TInputManager::LinkAxis(TJoystick& joystick, int nr, const std::string& element) {
    SetLink(joystick.links.axes, nr, element);
    if (TAnimation* a = joystick.links.animation.As<TAnimation>()) {
        // The newly linked element takes the axis's current value at once, and the animation
        // redraws.
        Drive(joystick, *a);
        a->RequestUpdate();
    }
    if (onChanged) onChanged();
}

void TInputManager::LinkButton(TJoystick& joystick, int nr, const std::string& element) {
    SetLink(joystick.links.buttons, nr, element);
    if (onChanged) onChanged();
}

bool TInputManager::LinkControlGroup(TJoystick& joystick, const std::string& panelAndGroup) {
    auto* animation = joystick.links.animation.As<TAnimation>();
    if (panelAndGroup.empty() || !animation) {
        joystick.links.controlGroup.clear();
        if (onChanged) onChanged();
        // Returns true when unlinking with an empty string; a non-empty path without a linked
        // animation clears the link and returns false.
        return panelAndGroup.empty();
    }
    if (!Panels(*animation)->FindGroup(panelAndGroup)) return false;
    // The stored path carries the animation's own path: "P:A" with "Main:Face" is stored as
    // "P:A:Main:Face".
    joystick.links.controlGroup = AnimationPath(*animation) + ":" + panelAndGroup;
    Drive(joystick, *animation);
    animation->RequestUpdate();
    if (onChanged) onChanged();
    return true;
}

TControlGroup* TInputManager::LinkedGroup(TJoystick& joystick) {
    auto* animation = joystick.links.animation.As<TAnimation>();
    const std::string& path = joystick.links.controlGroup;
    if (!animation || path.empty()) return nullptr;
    // "package:animation:" is the linked animation's own path; the rest names the panel and the group.
    const std::string prefix = AnimationPath(*animation) + ":";
    // A stored path that starts with another animation's path, for instance one whose names
    // changed, yields no group.
    if (path.compare(0, prefix.size(), prefix) != 0) return nullptr;
    return Panels(*animation)->FindGroup(path.substr(prefix.size()));
}

bool TInputManager::ArmTake(TJoystick& joystick) {
    // Arming always disarms first, so at most one take is armed.
    DisarmTake();
    auto* animation = joystick.links.animation.As<TAnimation>();
    if (!animation) return false;
    std::vector<std::string> paths;
    for (const auto* list : {&joystick.links.axes, &joystick.links.buttons})
        for (const TJoystickElementLink& link : *list)
            paths.push_back(link.element);
    if (TControlGroup* group = LinkedGroup(joystick))
        for (const TControl& c : group->controls)
            if (!c.IsPlaceholder()) paths.push_back(c.path);
    // A joystick that drives nothing arms no take, and recording_ stays cleared.
    if (paths.empty()) return false;
    if (!recorder_) recorder_ = std::make_unique<TTakeRecorder>();
    recorder_->onTake = [this](const TTakeResult& take) {
        // Runs when the recorder delivers a take. With three actions the message reads "Take
        // written: 3 curve(s) …"; with none it carries the recorder's own message, logged as a
        // warning.
        recording_ = nullptr;
        takeMessage_ = take.actions.empty() ? take.message
                                            : "Take written: " + IntToStr(int64_t(take.actions.size())) +
                                                  " curve(s) on new channels of the main sequence.";
        Log(take.actions.empty() ? llWarning : llInfo, "%1", {takeMessage_});
        if (onChanged) onChanged();
    };
    recorder_->Arm(*animation, paths);
    recording_ = &joystick;
    takeMessage_.clear();
    if (onChanged) onChanged();
    return true;
}

void TInputManager::DisarmTake() {
    if (recorder_) recorder_->Disarm();
    recording_ = nullptr;
}

TJoystick* TInputManager::TakeArmedOn() const {
    // recording_ counts only while the recorder reports itself armed.
    return recorder_ && recorder_->Armed() ? recording_ : nullptr;
}

std::shared_ptr<TControlPanelSet> TInputManager::Panels(TAnimation& animation) {
    // Animations that went (a project closed) take their panels with them.
    std::erase_if(panels_, [](const TPanelsOf& p) { return !p.animation; });
    for (const TPanelsOf& p : panels_)
        if (p.animation.Get() == &animation) return p.panels;
    auto set = std::make_shared<TControlPanelSet>();
    // The first request loads the set from the animation's package; later requests share that same
    // object.
    set->Load(animation);
    panels_.push_back({TObjectHandle(&animation), set});
    return set;
}

void TInputManager::ResetLinks() {
    for (auto& j : joysticks_) {
        j->links.Clear();
        // The project's link elements are forgotten along with the links, so WriteLink asks the
        // project again.
        j->linkElement = nullptr;
    }
    if (tablet_.links) tablet_.links->Reset();
}

bool TInputManager::TakeJoystickElement(const std::string& name, TKQXMLElement& element) {
    TJoystick* j = Find(name);
    // False when no profile has that name; the element is then not kept.
    if (!j) return false;
    j->linkElement = &element;
    return true;
}

void TInputManager::ReadLink(TJoystick& j) {
    j.links.Clear();
    if (!j.linkElement) return;
    const TKQXMLElement& e = *j.linkElement;
    j.links.animationPath = std::string(e.GetAttribute("animation"));
    j.links.controlGroup = std::string(e.GetAttribute("controlGroup"));
    for (auto [tag, list] :
         {std::pair{"AxisLink", &j.links.axes}, std::pair{"ButtonLink", &j.links.buttons}}) {
        std::vector<TKQXMLElement*> items;
        e.ChildrenNamed(tag, items);
        const int limit = list == &j.links.axes ? TJoystickProfile::kMaxAxes : TJoystickProfile::kMaxButtons;
        for (const TKQXMLElement* item : items) {
            int32_t nr = -1;
            // Numbers that are not integers or fall outside the profile's axis or button maximum
            // are skipped, as are empty paths; through SetLink a later duplicate number replaces
            // an earlier one.
            if (!TryStrToInt(item->GetAttribute("nr"), nr) || nr < 0 || nr >= limit) continue;
            if (const std::string_view path = item->GetAttribute("element"); !path.empty())
                SetLink(*list, nr, std::string(path));
        }
    }
    if (j.links.animationPath.empty()) return;
    TPackageManager* packages = services_.managers ? services_.managers->packages : nullptr;
    auto* animation =
        packages ? dynamic_cast<TAnimation*>(packages->FindAnimation(j.links.animationPath)) : nullptr;
    // An animation path that doesn't resolve is dropped, along with its group, which is never
    // checked; the element links read above stay.
    if (!animation) {
        Log(llWarning, "Joystick animation link \"%1\" not found, removing reference.",
            {j.links.animationPath});
        j.links.animationPath.clear();
        return;
    }
    j.links.animation = TObjectHandle(animation);
    Attach(animation);
    // The stored group is found again in the panels the project brought along.
    if (!j.links.controlGroup.empty() && !LinkedGroup(j)) {
        Log(llWarning, "Joystick control group link \"%1\" not found, removing reference.",
            {j.links.controlGroup});
        j.links.controlGroup.clear();
    }
}

void TInputManager::ReadLinks() {
    for (auto& j : joysticks_)
        ReadLink(*j);
    TProjectManager* projects = services_.managers ? services_.managers->projects : nullptr;
    if (tablet_.links && tablet_.tablet && projects)
        if (TKQXMLElement* e = projects->TabletLinkElement()) {
            tablet_.links->Read(*e, tablet_.tablet->Sheet().loaded, tablet_.tablet->Sheet().GroupCount());
            DropIfEmpty(e);
        }
    if (onChanged) onChanged();
}

void TInputManager::WriteLink(TJoystick& j) {
    TProjectManager* projects = services_.managers ? services_.managers->projects : nullptr;
    // A profile that drives nothing adds nothing to a project.
    const bool linked = j.links.animation || !j.links.animationPath.empty() ||
                        !j.links.controlGroup.empty() || !j.links.axes.empty() || !j.links.buttons.empty();
    // A profile with no element and no links writes nothing. Once it has an element, that element
    // is rewritten even after every link is removed.
    if (!j.linkElement && !linked) return;
    if (!j.linkElement && projects) j.linkElement = projects->JoystickLinkElement(j.profile.name);
    if (!j.linkElement) return;
    TKQXMLElement& e = *j.linkElement;
    e.SetAttribute("name", j.profile.name);
    // The path is taken from the live animation, so a rename is stored under the new names.
    if (TAnimation* a = j.links.animation.As<TAnimation>()) j.links.animationPath = AnimationPath(*a);
    if (j.links.animationPath.empty())
        e.RemoveAttribute("animation");
    else
        e.SetAttribute("animation", j.links.animationPath);
    if (j.links.controlGroup.empty())
        e.RemoveAttribute("controlGroup");
    else
        e.SetAttribute("controlGroup", j.links.controlGroup);
    // All old link children are removed before the current links are written, so the element
    // mirrors the lists exactly.
    for (const char* tag : {"AxisLink", "ButtonLink"})
        while (TKQXMLElement* old = e.FindChild(tag))
            e.Remove(old);
    for (auto [tag, list] : {std::pair{"AxisLink", &j.links.axes}, std::pair{"ButtonLink", &j.links.buttons}})
        for (const TJoystickElementLink& link : *list) {
            TKQXMLElement* item = e.AddElement(tag);
            item->SetAttribute("nr", IntToStr(link.nr));
            item->SetAttribute("element", link.element);
        }
}

void TInputManager::WriteLinks() {
    for (auto& j : joysticks_)
        WriteLink(*j);
    TProjectManager* projects = services_.managers ? services_.managers->projects : nullptr;
    // Tablet links are written whenever there is a project manager, and an element left empty is
    // removed.
    if (tablet_.links && projects)
        if (TKQXMLElement* e = projects->TabletLinkElement()) {
            tablet_.links->Write(*e);
            DropIfEmpty(e);
        }
}

} // namespace qv
