#pragma once
// An animation: everything needed to animate a scene (characters, variables, lights, cameras, monitors,
// control panels and sequences) and the evaluation that gives every element its value for a point in
// time. It hosts the element registry its items publish into. Playback (modes, frame counter, timer)
// sits on top of it.

#include "anim/cameras.h"
#include "anim/characters.h"
#include "anim/element_registry.h"
#include "anim/lights.h"
#include "anim/monitors.h"
#include "anim/playback.h"
#include "anim/schedule.h"
#include "anim/sequences.h"
#include "anim/variables.h"
#include "app/core_settings.h"
#include "app/playback_clock.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class TAnimation;

// A window that shows an animation: told after every evaluation and playback change.
class IAnimationView {
public:
    virtual ~IAnimationView() = default;
    virtual void AnimationEvaluated(TAnimation& animation) = 0;
};

// Name and DefAspect.
class TAnimationData : public TQVXObjectData {
public:
    TAnimationData(TAnimation* animation, TQVXObjectData* parent);
    void CreateChildren() override;
    void ChildEdited(int index, std::string& text, bool& accept) override;
    void ChildValueSet(int index, bool byUser) override;

private:
    TAnimation* animation_;
};

// The container of an animation's control panels: it keeps its place and its XML element (the panels
// themselves live in the input layer), opens the control board, and its "New" lays a panel out there.
class TControlPanels : public TAnimationItems {
    QV_PACKAGE_ITEM_CLASS
public:
    void InitItemClass() override;
    int Count() const { return ChildCount(); }
};

struct TAnimationCounts {
    int characters = 0, variables = 0, lights = 0, cameras = 0, monitors = 0, monitorCameras = 0,
        controlPanels = 0, sequences = 0;
    // The object information lines: message key and count, in display order. The container's lines start
    // with the animation count and list the monitors' cameras.
    std::vector<std::pair<int, int>> InfoLines(int animationCount = -1) const;
};

class TAnimation : public TPackageItem, public IAniElmHost, private IPlaybackHost {
    QV_PACKAGE_ITEM_CLASS
public:
    // The items leave the registry while it still exists.
    ~TAnimation() override;
    void InitItemClass() override;
    // The playback commands of the context menu.
    void AfterCreate2() override;
    void CreateData() override;
    std::string GetName() const override { return name_; }
    bool RepairName() override;
    void ExchangeData(bool loading) override;
    void AfterLoad() override;
    void BindReferences() override;
    int ChildClassCount() const override { return 7; }
    const TPackageItemClass* ChildClass(int index) const override;
    bool ReuseExisting(int) const override { return true; }
    TObjectStatus GetStatus() const override;

    // ---- The element host ----
    TElementRegistry& Elements() override { return registry_; }
    void RequestUpdate() override;
    bool IsRunning() const override { return playback_ && playback_->Running(); }
    void ElementEnabledChanged(TAniElm& element) override;
    void MarkScheduleDirty() override { schedule_.MarkDirty(); }
    void ElementRemoved(TAniElm& element) override;
    void ElementsRenamed() override;

    // ---- Children ----
    TCharacters& Characters() const { return *FindChildOfClass<TCharacters>(); }
    TVariables& Variables() const { return *FindChildOfClass<TVariables>(); }
    TLights& Lights() const { return *FindChildOfClass<TLights>(); }
    TCameras& Cameras() const { return *FindChildOfClass<TCameras>(); }
    TMonitors& Monitors() const { return *FindChildOfClass<TMonitors>(); }
    TControlPanels& ControlPanels() const { return *FindChildOfClass<TControlPanels>(); }
    TSequences& Sequences() const { return *FindChildOfClass<TSequences>(); }
    TAnimationCounts Counts() const;

    // ---- Main sequence and output camera, stored by name ----
    TSequence* MainSequence() const { return mainSequence_.As<TSequence>(); }
    const std::string& MainSequenceName() const { return playbackData_->sequence; }
    void SetMainSequenceName(const std::string& name);
    // Playback stops while the sequence changes and resumes in the same mode afterwards.
    void SetMainSequence(TSequence* sequence);
    const std::string& OutputCameraName() const { return playbackData_->outputCam; }
    void SetOutputCameraName(const std::string& name) { playbackData_->outputCam = name; }
    // The stored output camera (the animation's setting).
    TCamera* OutputCamera() const { return outputCamera_.As<TCamera>(); }
    void SetOutputCamera(TCamera* camera);
    // The output camera of the time last evaluated: the camera of the last camera switch due then, else
    // the stored one. Monitors and exports show this one.
    TCamera* CurrentOutputCamera() const;
    // A camera switch being applied; lasts until the next evaluation and changes nothing stored.
    void SwitchOutputCamera(TCamera* camera);
    // A camera is about to be deleted: the output camera moves on to the default camera.
    void CameraGoing(TCamera& camera);
    // Finds both by name; a name that does not resolve is cleared (and remembered as missing).
    void ResolveNames();

    // ---- Evaluation ----
    // The gated part of an evaluation: driven flags, item preparation, EvaluateAt, timing.
    void EvaluateFrameBody(double ms);
    void EvaluateAt(double ms, bool literal = false) {
        switchedCamera_.Reset();
        schedule_.EvaluateAt(ms, MainSequence(), registry_, literal, this);
    }
    TAniSchedule& Schedule() { return schedule_; }
    double LastEvaluationMs() const { return lastEvaluationMs_; }
    double TimeBetweenEvaluationsMs() const { return timeBetweenMs_; }
    // The handler of the evaluation request: applies the actions due at the current frame when there is
    // a main sequence and the animation plays, simulates or is paused, then refreshes every view.
    void Evaluate();
    bool UpdatePending() const { return updatePending_; }
    // Told after a circular sequence reference stopped the evaluation and the playback (the message).
    std::function<void(const std::string& message)> onCircularReference;
    // Asked for an evaluation; when unset the request is posted to the main loop (coalesced).
    std::function<void()> onUpdateRequest;
    int UpdateRequests() const { return updateRequests_; }

    // ---- Playback ----
    TAnimationPlayback& Playback() const { return *playback_; }
    TAnimationPlaybackData& PlaybackData() const { return *playbackData_; }
    TAnimationIntervalData& IntervalData() const { return *intervalData_; }
    void AddView(IAnimationView& view);
    void RemoveView(IAnimationView& view);

    double DefAspectRatio() const { return defAspectRatio_; }
    std::string& NameField() { return name_; }
    std::string& AspectText() { return aspectText_; }
    void SetAspectFromText();

private:
    void ReportCircular(const std::string& sequenceName);
    // IPlaybackHost
    int64_t MainSequenceLength() const override;
    void StartTimer(int periodMs) override;
    void StopTimer() override;
    void QueueEvaluation() override;
    void PlaybackChanged() override;
    void RefreshViews();

    TElementRegistry registry_;
    TAniSchedule schedule_;
    std::string name_, aspectText_;
    double defAspectRatio_ = 1.78;
    // Those of the package the animation was made in (headless outside one).
    TCoreSettings settings_;
    TObjectHandle mainSequence_, outputCamera_;
    // Set by the camera switches of the last evaluation (none: the stored output camera holds).
    TObjectHandle switchedCamera_;
    bool mainSequenceMissing_ = false, updatePending_ = false;
    double lastEvaluationMs_ = 0.0, timeBetweenMs_ = 0.0;
    int64_t lastEvaluationStart_ = 0;
    int updateRequests_ = 0;
    // The records own the stored main sequence and output camera names and the frame counter.
    TAnimationPlaybackData* playbackData_ = nullptr;
    TAnimationIntervalData* intervalData_ = nullptr;
    std::unique_ptr<TAnimationPlayback> playback_;
    std::unique_ptr<TPlaybackClock> clock_;
    std::vector<IAnimationView*> views_;
};

class TAnimations : public TPackageItems {
    QV_PACKAGE_ITEM_CLASS
public:
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int) const override { return &TAnimation::kItemClass; }
    TPackageItem* NewItem(IWorkspace* workspace) override;
    TAnimation& AddAnimation();
    int Count() const { return ChildCount(); }
    TAnimation* At(int i) const { return static_cast<TAnimation*>(ChildAt(i)); }
    // The sums over all animations.
    TAnimationCounts Counts() const;
};

// Registers the animations container with packages and the object-information counts.
void RegisterAnimClasses();

} // namespace qv
