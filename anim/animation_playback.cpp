// The animation's side of playback: the clock, the coalesced evaluation request and the views that
// follow each evaluation.

#include "anim/animation.h"
#include "anim/live_input.h"
#include "app/platform.h"
#include "app/playback_clock.h"
#include "model/managers.h"
#include "model/object_manager.h"

#include <algorithm>

namespace qv {

int64_t TAnimation::MainSequenceLength() const {
    const TSequence* sequence = MainSequence();
    return sequence ? sequence->Length() : -1;
}

void TAnimation::StartTimer(int periodMs) {
    IDispatcher* dispatcher = Platform().dispatcher;
    if (!dispatcher) return; // no main loop (qvx): frames are evaluated on demand
    if (!clock_)
        clock_ = std::make_unique<TPlaybackClock>(
            *dispatcher, [managers = &ManagersOf(*this)] { return managers->ProjectGeneration(); });
    const int generation = ManagersOf(*this).ProjectGeneration();
    clock_->Start(periodMs, generation, [handle = Handle()](const TClockTick&) {
        if (auto* animation = handle.As<TAnimation>(); animation && !ManagersOf(*animation).Closing())
            animation->Playback().Tick();
    });
}

void TAnimation::StopTimer() {
    if (clock_) clock_->Stop();
}

void TAnimation::QueueEvaluation() {
    if (updatePending_) return;
    ++updateRequests_;
    if (onUpdateRequest) {
        updatePending_ = true;
        onUpdateRequest();
        return;
    }
    IDispatcher* dispatcher = Platform().dispatcher;
    if (!dispatcher) return;
    updatePending_ = true;
    dispatcher->Post([handle = Handle()] {
        if (auto* animation = handle.As<TAnimation>()) animation->Evaluate();
    });
}

void TAnimation::PlaybackChanged() {
    TQVXObject::Changed();
    RefreshViews();
}

void TAnimation::Evaluate() {
    if (ManagersOf(*this).Closing()) return;
    const TAnimationPlayback& p = *playback_;
    if (MainSequence() && (p.Running() || p.Simulate() || p.Mode() == pmPause))
        EvaluateFrameBody(p.CurrentTimeMs());
    else
        switchedCamera_.Reset(); // no action applies while stopped: the stored output camera shows
    RefreshViews();
    ManagersOf(*this).RequestUpdate(ufLiveValues);
    updatePending_ = false;
}

void TAnimation::RefreshViews() {
    // A view may remove itself while it is told.
    const std::vector<IAnimationView*> views = views_;
    // Live input first, so the views show what the devices hold.
    for (IAnimationView* view : views)
        if (auto* live = dynamic_cast<ILiveInput*>(view);
            live && std::find(views_.begin(), views_.end(), view) != views_.end())
            live->ApplyLiveInput(*this);
    for (IAnimationView* view : views)
        if (std::find(views_.begin(), views_.end(), view) != views_.end()) view->AnimationEvaluated(*this);
}

void TAnimation::AddView(IAnimationView& view) {
    if (std::find(views_.begin(), views_.end(), &view) == views_.end()) views_.push_back(&view);
}

void TAnimation::RemoveView(IAnimationView& view) {
    std::erase(views_, &view);
}

} // namespace qv
