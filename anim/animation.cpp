/*
 * Defines the animation package item with its control panels container and the collection of
 * animations, and registers them. CreateData builds the inspector records, the playback object
 * over its playback and interval records, and the seven child containers. The same order is listed
 * by ChildClass. The playback record keeps the main sequence and output camera by name, and
 * ResolveNames keeps those names and the object handles in step after loads, edits, renames and
 * deletions. EvaluateFrameBody times each frame and prepares the items before evaluating.
 * RegisterAnimClasses installs the action kinds, the container class and the reference hooks that
 * let other code find sequences and element-publishing items by name.
 */
#include "anim/animation.h"
#include "app/playback_clock.h"

#include "anim/camera_action.h"
#include "anim/channel_wizard.h"
#include "anim/freehand_action.h"
#include "anim/gen_kinds.h"
#include "anim/live_input.h"
#include "anim/object_actions.h"
#include "anim/scene_choices.h"
#include "anim/seqref_action.h"
#include "anim/script_action.h"
#include "app/core_settings.h"
#include "app/language.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "app/resource_catalogue.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "model/deferred_codes.h"
#include "model/object_states.h"
#include "model/package.h"
#include "model/package_manager.h"

#include <chrono>

namespace qv {

namespace {

// Name records that pair each class's stored name with its message key, used by the class infos
// below.
const TNameRecord kAnimationName{"animation", mkAnimation};
const TNameRecord kAnimationsName{"animations", mkAnimations};
const TNameRecord kControlPanelsName{"controlPanels", mkCtrlPanels};

// Steady clock, so the frame timings below cannot jump with changes to wall-clock time; only
// differences of these values are used.
int64_t NowMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A function-local static gives one shower for the process, created on first use and empty until
// SetControlPanelsShower fills it.
TControlPanelsShower& ControlPanelsShowerSlot() {
    static TControlPanelsShower shower;
    return shower;
}

} // namespace

// Opening the container opens the control board of the animation's panels.
const TQVXClassInfo TControlPanels::kClass{.className = "TControlPanels",
                                           .base = &TAnimationItems::kClass,
                                           .nameRecord = &kControlPanelsName,
                                           .windowFrameClass = "TFrmeControlPanelWindow"};
const TPackageItemClass TControlPanels::kItemClass{&TControlPanels::kClass, "controlPanels",
                                                   &AddPackageItemOf<TControlPanels>};

void TControlPanels::InitItemClass() {
    TAnimationItems::InitItemClass();
    // Panels are laid out in the control panel window: "New" opens it and lays a new panel out in the
    // panel editor there. The command is made here, with the class settings, as the container has no
    // creation step of its own.
    canCreateNew_ = false;
    // The command holds a handle, not the object, and does nothing when the handle no longer gives
    // a control panels container.
    TObjectHandle self = Handle();
    AddCommand({.captionKey = mkObjActNew,
                .handler =
                    [self](IWorkspace* workspace) {
                        auto* panels = self.As<TControlPanels>();
                        if (!panels) return;
                        panels->ShowWindow(workspace);
                        if (TQVXWindowState* window = panels->CurrentWindowState())
                            window->Notify(kNewControlPanelNotice);
                    },
                .image = "RC_24_GENNEW"});
    // An installed shower gets each container while its class settings are made; with none
    // installed this step is skipped.
    if (const TControlPanelsShower& shower = ControlPanelsShowerSlot()) shower(*this);
}

void SetControlPanelsShower(TControlPanelsShower shower) {
    ControlPanelsShowerSlot() = std::move(shower);
}

namespace {

TJoystickLinkRunner& JoystickLinkRunnerSlot() {
    static TJoystickLinkRunner runner;
    return runner;
}

} // namespace

// Empty until SetJoystickLinkRunner is called; the joystick link command below is disabled while
// it is empty.
const TJoystickLinkRunner& JoystickLinkRunner() {
    return JoystickLinkRunnerSlot();
}

void SetJoystickLinkRunner(TJoystickLinkRunner runner) {
    JoystickLinkRunnerSlot() = std::move(runner);
}

const TQVXClassInfo TAnimation::kClass{.className = "TAnimation",
                                       .base = &TPackageItem::kClass,
                                       .nameRecord = &kAnimationName,
                                       .windowFrameClass = "TFrmeAnimationWindow"};
const TPackageItemClass TAnimation::kItemClass{&TAnimation::kClass, "animation",
                                               &AddPackageItemOf<TAnimation>};
const TQVXClassInfo TAnimations::kClass{
    .className = "TAnimations", .base = &TPackageItems::kClass, .nameRecord = &kAnimationsName};
// The package stores its three standard containers with capitalised names.
const TPackageItemClass TAnimations::kItemClass{&TAnimations::kClass, "Animations",
                                                &AddPackageItemOf<TAnimations>};

// ---- Main record ----------------------------------------------------------------------------------------

TAnimationData::TAnimationData(TAnimation* animation, TQVXObjectData* parent)
    : TQVXObjectData(animation, dkCategory, {}, 0, mkMain, parent), animation_(animation) {}

// The order of the values is their child index: the name is 0 and the aspect text is 1, which
// ChildEdited and ChildValueSet rely on.
void TAnimationData::CreateChildren() {
    AddValue(mkName, &animation_->NameField());
    // Typed, or chosen among the presets with the button.
    TAnimation* animation = animation_;
    AddValue(mkDefAspect, &animation_->AspectText(), dfEditButton)
        .SetEditAction([animation](TQVXObjectData&) {
            ISceneDialogs* dialogs = SceneDialogs();
            double ratio = animation->DefAspectRatio();
            // The dialog starts from the current ratio. With no dialogs, or a cancelled choice,
            // nothing changes; otherwise the 4-decimal text is written and parsed back into the
            // ratio.
            if (!dialogs || !dialogs->ChooseAspectRatio(ratio)) return;
            animation->AspectText() = FloatToStrF(ratio, 4);
            animation->SetAspectFromText();
            animation->MarkPackageModified();
        });
}

// Text is trimmed before it is checked. The name must pass ValidateName and the aspect must parse
// as a number, so " 1.5 " becomes "1.5" and is accepted, while "wide" is rejected. Otherwise
// accept is left as the caller set it.
void TAnimationData::ChildEdited(int index, std::string& text, bool& accept) {
    text = Trim(text);
    if (index == 0 && !animation_->ValidateName(text, nullptr)) accept = false;
    double v = 0;
    if (index == 1 && !TryStrToFloat(text, v)) accept = false;
}

// Only an aspect edit is re-parsed into the ratio. Every edit marks the package modified, and the
// qualified call runs the base class's change notice.
void TAnimationData::ChildValueSet(int index, bool) {
    if (index == 1) animation_->SetAspectFromText();
    animation_->MarkPackageModified();
    animation_->TQVXObject::Changed();
}

// ---- Animation ------------------------------------------------------------------------------------------

TAnimation::~TAnimation() {
    // The clock and playback are released before the schedule, registry and children they work
    // with.
    clock_.reset();
    playback_.reset();
    schedule_.Clear();
    // Everything goes: the items need not take their elements out one by one.
    registry_ = TElementRegistry();
    DeleteAllChildren();
}

void TAnimation::InitItemClass() {
    TPackageItem::InitItemClass();
    // The delete code selects the deferred handler that removes an animation: it stops playback
    // and deletes through the animations container.
    deleteCode_ = dcDeleteAnimation;
}

void TAnimation::AfterCreate2() {
    TPackageItem::AfterCreate2();
    AddSeparator();
    // Group command: the four playback modes below become its children through parentCommand.
    const int group = AddCommand({.captionKey = mkPlaybackControl});
    TObjectHandle self = Handle();
    for (const auto& [key, mode] :
         {std::pair{mkAniCtrlFirstFrame, pmFirstFrame}, std::pair{mkAniCtrlPlay, pmPlay},
          std::pair{mkAniCtrlPause, pmPause}, std::pair{mkAniCtrlStop, pmStop}})
        AddCommand({.captionKey = key,
                    .handler =
                        [self, mode](IWorkspace*) {
                            if (auto* animation = self.As<TAnimation>()) animation->Playback().SetMode(mode);
                        },
                    .parentCommand = group});
    AddCommand({.captionKey = mkObjActLinkToJoystick,
                .enabled = [](TQVXObject*) { return bool(JoystickLinkRunner()); },
                .handler =
                    [self](IWorkspace* workspace) {
                        auto* animation = self.As<TAnimation>();
                        if (animation && JoystickLinkRunner()) JoystickLinkRunner()(*animation, workspace);
                    }});
}

void TAnimation::CreateData() {
    // Set before any evaluation can run, so a circular sequence reference found by the schedule is
    // always reported by name.
    schedule_.onCircular = [this](const std::string& name) { ReportCircular(name); };
    settings_ = SettingsOf(*this);
    defAspectRatio_ = settings_.DefAspectRatio();
    aspectText_ = FloatToStrF(defAspectRatio_, 4);
    RootData().AddTyped<TAnimationData>(this);
    // The playback and interval records are owned by the root record; only pointers are kept, and
    // the playback object reads and writes the same records.
    playbackData_ = &RootData().AddTyped<TAnimationPlaybackData>(this, settings_.DefFPS());
    intervalData_ = &RootData().AddTyped<TAnimationIntervalData>(this);
    playback_ = std::make_unique<TAnimationPlayback>(static_cast<IPlaybackHost&>(*this), *playbackData_,
                                                     *intervalData_);
    // Inspector edits: a typed main sequence name takes effect through SetMainSequence, the rest is
    // normalised (and a new frame rate restarts the clock).
    playbackData_->SetOnChange([this](TQVXObjectData&, int) {
        // A typed name takes effect only when it finds a different sequence than the current one;
        // a name that finds nothing gives null here.
        TSequence* wanted = Sequences().Find(playbackData_->sequence);
        if (wanted != MainSequence()) SetMainSequence(wanted);
        playback_->RecordsEdited();
        MarkPackageModified();
    });
    intervalData_->SetOnChange([this](TQVXObjectData&, int) {
        playback_->RecordsEdited();
        MarkPackageModified();
    });
    // The name is repaired before the children are added. Sequences come last and get the sequence
    // wizard command, matching the order ChildClass returns.
    RepairName();
    AddChild<TCharacters>();
    AddChild<TVariables>();
    AddChild<TLights>();
    AddChild<TCameras>();
    AddChild<TMonitors>();
    AddChild<TControlPanels>();
    AddSequenceWizardCommand(AddChild<TSequences>());
}

// A blank name takes the localised "animation" text as its base. Without a parent the base is used
// as it is; otherwise the parent makes it unique, and the last argument says whether a non-blank
// name was given.
bool TAnimation::RepairName() {
    const TPackageItem* parent = ParentItem();
    std::string base = Trim(name_);
    if (base.empty()) base = KeyText(mkAnimation);
    if (!parent) {
        name_ = base;
        return true;
    }
    return parent->MakeUniqueName(this, &base, name_, true, !Trim(name_).empty());
}

const TPackageItemClass* TAnimation::ChildClass(int index) const {
    static const TPackageItemClass* const kChildren[] = {
        &TCharacters::kItemClass, &TVariables::kItemClass,     &TLights::kItemClass,   &TCameras::kItemClass,
        &TMonitors::kItemClass,   &TControlPanels::kItemClass, &TSequences::kItemClass};
    // Seven child classes; any index outside 0..6 gives null.
    return index >= 0 && index < 7 ? kChildren[index] : nullptr;
}

void TAnimation::ExchangeData(bool loading) {
    TPackageItem::ExchangeData(loading);
    TKQXMLElement* e = Element();
    if (!e) return;
    e->ExchangeStr("name", "", false, loading, name_);
    // A missing attribute falls back to the settings' default ratio. On load the display text is
    // rebuilt with 4 decimals, so it matches the loaded number.
    e->ExchangeFloat("defAspectRatio", settings_.DefAspectRatio(), false, loading, defAspectRatio_, 4);
    if (loading) aspectText_ = FloatToStrF(defAspectRatio_, 4);
    intervalData_->Exchange(*e, loading);
    playbackData_->Exchange(*e, loading);
}

// Text that does not parse keeps the previous ratio, and the text is rewritten from the ratio in
// every case, so "abc" turns back into the old value's text.
void TAnimation::SetAspectFromText() {
    double v = 0;
    if (TryStrToFloat(aspectText_, v)) defAspectRatio_ = v;
    aspectText_ = FloatToStrF(defAspectRatio_, 4);
}

void TAnimation::AfterLoad() {
    // After a load, element names and the evaluation schedule are only marked dirty; they are
    // rebuilt when next needed.
    registry_.MarkNamesDirty();
    schedule_.MarkDirty();
}

void TAnimation::BindReferences() {
    // Names are resolved before the interval and playback are normalised. With no main sequence,
    // playback is set to the first frame.
    ResolveNames();
    playback_->NormaliseInterval();
    playback_->NormalisePlayback();
    if (!MainSequence()) playback_->SetMode(pmFirstFrame);
}

TObjectStatus TAnimation::GetStatus() const {
    TObjectStatus status = TPackageItem::GetStatus();
    // A stored main sequence name that found no sequence turns the status into an alert.
    if (mainSequenceMissing_) {
        status.ok = false;
        status.stateImage = kStateAlertName;
        status.messageKey = mkObjErrMainSeqNotFound;
    }
    return status;
}

void TAnimation::RequestUpdate() {
    // Element and action changes: while playing, the next tick evaluates anyway.
    playback_->RequestUpdate(false);
}

void TAnimation::ElementEnabledChanged(TAniElm&) {
    TQVXObject::Changed();
}

void TAnimation::ElementRemoved(TAniElm& element) {
    // The sequences are told about the removal, and the schedule is rebuilt later.
    BroadcastElementRemoved(Sequences(), element);
    schedule_.MarkDirty();
}

void TAnimation::ElementsRenamed() {
    registry_.MarkNamesDirty();
    BroadcastElementsRenamed(Sequences());
}

TAnimationCounts TAnimation::Counts() const {
    return {.characters = Characters().Count(),
            .variables = Variables().Counts().total,
            .lights = Lights().Count(),
            .cameras = Cameras().Count(),
            .monitors = Monitors().Count(),
            .monitorCameras = Monitors().CameraSlotCount(),
            .controlPanels = ControlPanels().Count(),
            .sequences = Sequences().Count()};
}

void TAnimation::SetMainSequenceName(const std::string& name) {
    // The handle is cleared so ResolveNames looks the sequence up by the new name rather than
    // keeping the old object.
    playbackData_->sequence = name;
    mainSequence_ = TObjectHandle();
    ResolveNames();
}

void TAnimation::SetMainSequence(TSequence* sequence) {
    // The call returns early when nothing would change: same non-null sequence, or null with no
    // stored name. A null call while a stale name is stored still runs, and clears the name.
    if (sequence == MainSequence() && (sequence || playbackData_->sequence.empty())) return;
    // The handle, stored name, missing flag and interval are updated inside the playback's
    // main-sequence change, by reference to this call's locals.
    playback_->ChangeMainSequence([&] {
        mainSequence_ = sequence ? sequence->Handle() : TObjectHandle();
        playbackData_->sequence = sequence ? sequence->GetName() : std::string();
        mainSequenceMissing_ = false;
        ResolveNames();
        playback_->NormaliseInterval();
    });
    MarkPackageModified();
    TQVXObject::Changed();
}

void TAnimation::ResolveNames() {
    // A sequence still held and still in this animation's sequences refreshes the stored name, so
    // renames are followed. Otherwise the lookup is by name; the missing flag is raised only for a
    // non-empty name that finds nothing, and the name is then cleared.
    if (TSequence* s = MainSequence(); s && s->Parent() == &Sequences()) {
        playbackData_->sequence = s->GetName();
        mainSequenceMissing_ = false;
    } else {
        TSequence* found = Sequences().Find(playbackData_->sequence);
        mainSequenceMissing_ = !found && !playbackData_->sequence.empty();
        mainSequence_ = found ? found->Handle() : TObjectHandle();
        if (!found) playbackData_->sequence.clear();
    }
    // The output camera follows the same rule without a missing flag: an empty or unknown name
    // leaves no output camera.
    if (TCamera* c = OutputCamera(); c && c->Container() == &Cameras()) {
        playbackData_->outputCam = c->GetName();
    } else {
        TCamera* found =
            playbackData_->outputCam.empty() ? nullptr : Cameras().FindCamera(playbackData_->outputCam);
        outputCamera_ = found ? found->Handle() : TObjectHandle();
        if (!found) playbackData_->outputCam.clear();
    }
    schedule_.MarkDirty();
}

void TAnimation::SetOutputCamera(TCamera* camera) {
    outputCamera_ = camera ? camera->Handle() : TObjectHandle();
    playbackData_->outputCam = camera ? camera->GetName() : std::string();
    MarkPackageModified();
    RefreshViews();
}

TCamera* TAnimation::CurrentOutputCamera() const {
    // A switched camera overrides the output camera only while it is still in this animation's
    // cameras.
    if (TCamera* c = switchedCamera_.As<TCamera>(); c && c->Container() == &Cameras()) return c;
    return OutputCamera();
}

void TAnimation::SwitchOutputCamera(TCamera* camera) {
    switchedCamera_ = camera ? camera->Handle() : TObjectHandle();
}

void TAnimation::CameraGoing(TCamera& camera) {
    // Monitors drop the camera first. If it is the output camera, the first other camera in
    // collection order becomes the output, or none when it was the only one.
    Monitors().CameraGoing(camera);
    if (OutputCamera() != &camera) return;
    TCamera* next = nullptr;
    for (TCamera* c : Cameras().CollectCameras())
        if (c != &camera) {
            next = c;
            break;
        }
    SetOutputCamera(next);
}

void TAnimation::ReportCircular(const std::string& sequenceName) {
    // A circular reference is logged and playback stops; the message goes on to the handler when
    // one is installed.
    Logger().AddFmt(llWarning, "Circular sequence reference to sequence \"%1\", animation playback stopped.",
                    liNone, {sequenceName});
    playback_->SetMode(pmStop);
    if (onCircularReference)
        onCircularReference(FormatMsg(KeyText(mkCircularSequenceReference), {sequenceName}));
}

void TAnimation::EvaluateFrameBody(double ms) {
    // The time between frames is measured from start to start; the first call only records its
    // start, since lastEvaluationStart_ is still 0.
    const int64_t start = NowMicroseconds();
    if (lastEvaluationStart_ != 0)
        timeBetweenMs_ = static_cast<double>(start - lastEvaluationStart_) / 1000.0;
    lastEvaluationStart_ = start;
    // With calculation disabled, every registered element loses its driven mark before the frame,
    // so none stays locked.
    if (settings_.CalcDisabled())
        for (const auto* list : {&registry_.Analogue(), &registry_.Binary()})
            for (const TElementRegistry::TEntry& entry : *list)
                entry.element->ClearDriven();
    // Variables, lights, cameras and characters are prepared in that order before the frame is
    // evaluated at ms; the last duration is kept in milliseconds.
    for (TQVXObject* items :
         std::initializer_list<TQVXObject*>{&Variables(), &Lights(), &Cameras(), &Characters()})
        BroadcastBeforeEvaluate(*items);
    EvaluateAt(ms);
    lastEvaluationMs_ = static_cast<double>(NowMicroseconds() - start) / 1000.0;
}

// ---- Animations -----------------------------------------------------------------------------------------

TPackageItem* TAnimations::NewItem(IWorkspace* workspace) {
    TAnimation& animation = AddAnimation();
    // As configured, a new animation starts with a sequence to play, a light, a camera as its output
    // camera and a monitor showing that camera, so it can be watched at once.
    const TCoreSettings settings = SettingsOf(*this);
    if (settings.SeqAutoCreate())
        animation.SetMainSequence(&animation.Sequences().CreateSequence(workspace, false));
    if (settings.LightAutoCreate())
        animation.Lights().NewLight(static_cast<uint8_t>(settings.LightAutoCreateKind()));
    const TCameraKind kind = settings.CameraAutoCreateKind();
    // A camera is made only with a kind other than None, and a monitor only together with that
    // camera.
    if (settings.CameraAutoCreate() && kind != TCameraKind::None) {
        TCamera& camera = animation.Cameras().NewCamera(static_cast<uint8_t>(kind));
        animation.SetOutputCamera(&camera);
        if (settings.CamMonAutoCreate()) animation.Monitors().NewMonitor().Cameras().AddCamera(&camera);
    }
    return &animation;
}

TAnimation& TAnimations::AddAnimation() {
    auto& animation = AddChild<TAnimation>();
    MarkPackageModified();
    return animation;
}

// A negative animationCount is the single-animation form: it leaves out both the animation count
// and the monitor camera count. Count 2 gives all nine lines, with the animation count first.
std::vector<std::pair<int, int>> TAnimationCounts::InfoLines(int animationCount) const {
    std::vector<std::pair<int, int>> lines;
    if (animationCount >= 0) lines.emplace_back(mkInfoAnimationCount, animationCount);
    lines.insert(lines.end(), {{mkInfoCharCount, characters},
                               {mkInfoVarCount, variables},
                               {mkInfoLightCount, lights},
                               {mkInfoCameraCount, cameras},
                               {mkInfoMonCount, monitors}});
    if (animationCount >= 0) lines.emplace_back(mkInfoCamMonCount, monitorCameras);
    lines.insert(lines.end(), {{mkInfoCtrlPanelCount, controlPanels}, {mkInfoSeqCount, sequences}});
    return lines;
}

TAnimationCounts TAnimations::Counts() const {
    // Sums each animation's counts field by field; with no animations all fields stay at their
    // initial values.
    TAnimationCounts sum;
    for (int i = 0; i < Count(); ++i) {
        const TAnimationCounts c = At(i)->Counts();
        sum.characters += c.characters;
        sum.variables += c.variables;
        sum.lights += c.lights;
        sum.cameras += c.cameras;
        sum.monitors += c.monitors;
        sum.monitorCameras += c.monitorCameras;
        sum.controlPanels += c.controlPanels;
        sum.sequences += c.sequences;
    }
    return sum;
}

namespace {

// The item below `node` (depth first) that publishes its elements under `prefix`.
TPackageItem* FindElementItem(const TQVXObject& node, const std::string& prefix) {
    // Depth first in child order, and the first match wins. A matching item is returned without
    // searching below it; any other child is searched in turn.
    for (int i = 0; i < node.ChildCount(); ++i) {
        TQVXObject* child = node.ChildAt(i);
        if (auto* aware = dynamic_cast<TAnimationElmAwareItem*>(child); aware && aware->GetElementPrefix() == prefix)
            return aware;
        if (TPackageItem* found = FindElementItem(*child, prefix)) return found;
    }
    return nullptr;
}

} // namespace

void RegisterAnimClasses() {
    RegisterGenActionKinds();
    RegisterFreeHandAction();
    RegisterSeqRefAction();
    RegisterObjectActions();
    RegisterScriptAction();
    RegisterCameraAction();
    SetStdContainerClass(TStdContainer::Animations, &TAnimations::kItemClass);
    // The hooks answer only for animations; any other item gives null or an empty name.
    ReferenceHooks().sequences = [](TPackageItem& animation) -> TPackageItem* {
        auto* a = dynamic_cast<TAnimation*>(&animation);
        return a ? &a->Sequences() : nullptr;
    };
    // Object targets name an item that publishes elements by its element prefix ("Bob", "Camera 1").
    ReferenceHooks().findElement = [](TPackageItem& animation, const std::string& name) -> TPackageItem* {
        return dynamic_cast<TAnimation*>(&animation) ? FindElementItem(animation, name) : nullptr;
    };
    ReferenceHooks().elementName = [](TPackageItem& item) -> std::string {
        auto* aware = dynamic_cast<TAnimationElmAwareItem*>(&item);
        return aware ? aware->GetElementPrefix() : std::string();
    };
    // The static's initializer runs once per process, so the info counts are registered once even
    // if this function is called again.
    static const bool counted = [] {
        RegisterInfoCount(mkInfoAnimationCount, &TAnimation::kClass);
        RegisterInfoCount(mkInfoSeqCount, &TSequence::kClass);
        RegisterInfoCount(mkInfoAniActionCount, &TAniAction::kClass);
        return true;
    }();
    (void)counted;
}

} // namespace qv
