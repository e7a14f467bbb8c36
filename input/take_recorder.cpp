/*
 * Records a take by registering the recorder as a view of an animation. While playback runs, each
 * evaluated frame appends its frame number and one value per armed analogue element. The first
 * evaluation after playback stops turns those frames into a start and a step and hands the samples
 * to Write. Write puts one free-hand action per element on a new channel of the main sequence, cut
 * to the sequence's length and thinned to what a drawn curve holds. Arm must come before playback
 * starts; Disarm, Finish and the destructor all unregister the view.
 */
#include "input/take_recorder.h"

#include "anim/ani_elements.h"
#include "anim/channel_wizard.h"
#include "anim/element_registry.h"
#include "anim/freehand_action.h"
#include "anim/sequences.h"

#include <algorithm>
#include <cmath>

namespace qv {

// Unregisters the view so the animation cannot call a recorder that no longer exists.
TTakeRecorder::~TTakeRecorder() {
    Disarm();
}

void TTakeRecorder::Arm(TAnimation& animation, const std::vector<std::string>& paths) {
    // Disarming first drops an earlier registration and its samples, so arming twice never adds
    // the view twice.
    Disarm();
    paths_.clear();
    for (const std::string& path : paths) {
        TAniElm* e = animation.Elements().FindElement(path);
        // A path is kept only if its element exists now, is analogue and is not listed yet; a path
        // given twice is recorded once.
        if (e && e->IsAnalogue() && std::find(paths_.begin(), paths_.end(), path) == paths_.end())
            paths_.push_back(path);
    }
    // One empty sample list per kept path, index for index with paths_.
    values_.assign(paths_.size(), {});
    animation_ = TObjectHandle(&animation);
    animation.AddView(*this);
}

void TTakeRecorder::Disarm() {
    if (auto* a = animation_.As<TAnimation>()) a->RemoveView(*this);
    animation_.Reset();
    frames_.clear();
    values_.clear();
}

void TTakeRecorder::AnimationEvaluated(TAnimation& animation) {
    if (&animation != animation_.Get()) return;
    const TAnimationPlayback& p = animation.Playback();
    // When playback stops with samples, the take is finished. With none, the recorder stays armed
    // and waits for playback to start.
    if (!p.Running()) {
        if (!frames_.empty()) Finish(animation);
        return;
    }
    // A frame shown twice (a view asking again) is one sample.
    const int32_t frame = p.CurrentFrame();
    if (!frames_.empty() && frames_.back() == frame) return;
    frames_.push_back(frame);
    for (size_t i = 0; i < paths_.size(); ++i) {
        auto* e = dynamic_cast<TAniElmAna*>(animation.Elements().FindElement(paths_[i]));
        // An element gone meanwhile holds its last value.
        values_[i].push_back(e ? e->Value() : (values_[i].empty() ? 0.0 : values_[i].back()));
    }
}

void TTakeRecorder::Finish(TAnimation& animation) {
    const TAnimationPlayback& p = animation.Playback();
    const double frameMs = 1000.0 / p.Fps();
    // Frames played forward at any speed are spread evenly over the span they cover; a take that wrapped
    // (a loop) keeps one frame per sample.
    const bool forward = std::is_sorted(frames_.begin(), frames_.end()) && frames_.back() > frames_.front();
    const double step = forward && frames_.size() > 1
                            ? (frames_.back() - frames_.front()) * frameMs / double(frames_.size() - 1)
                            : frameMs;
    const double start = frames_.front() * frameMs;
    // Copies are taken because Disarm below clears paths_ and values_.
    const std::vector<std::string> paths = paths_;
    const std::vector<std::vector<double>> values = values_;
    Disarm();
    const TTakeResult result = Write(animation, paths, values, start, step);
    // onTake is called even when the result only carries a message.
    if (onTake) onTake(result);
}

namespace {

// At most the samples a drawn curve holds: longer takes are read again at even steps.
std::vector<double> Fitted(const std::vector<double>& v) {
    const size_t limit = static_cast<size_t>(kFreeHandMaxSegments) + 1;
    if (v.size() <= limit) return v;
    std::vector<double> out(limit);
    for (size_t i = 0; i < limit; ++i) {
        const double at = double(i) * double(v.size() - 1) / double(limit - 1);
        // Reading 5 samples into 3: i=1 gives at 2.0, so out[1] = v[2]. i=2 gives at 4.0 with k
        // held to 3, so out[2] = v[3] + (v[4]-v[3])*1 = v[4]; the cap keeps v[k+1] in range.
        const size_t k = std::min(static_cast<size_t>(at), v.size() - 2);
        out[i] = v[k] + (v[k + 1] - v[k]) * (at - double(k));
    }
    return out;
}

} // namespace

TTakeResult TTakeRecorder::Write(TAnimation& animation, const std::vector<std::string>& paths,
                                 const std::vector<std::vector<double>>& values, double startMs,
                                 double stepMs) {
    TTakeResult result;
    TSequence* sequence = animation.MainSequence();
    if (!sequence) {
        result.message = "The animation has no main sequence to take the recording.";
        return result;
    }
    // A negative start counts from 0, rounded to whole milliseconds.
    const int32_t offset = static_cast<int32_t>(std::lround(std::max(0.0, startMs)));
    for (size_t i = 0; i < paths.size() && i < values.size(); ++i) {
        auto* element = dynamic_cast<TAniElmAna*>(animation.Elements().FindElement(paths[i]));
        // A vanished element, an empty sample list or an offset at or past the sequence's end
        // skips that element without a message.
        if (!element || values[i].empty() || offset >= sequence->Length()) continue;
        // What fits into the sequence from the offset on.
        std::vector<double> samples = values[i];
        const double room = double(sequence->Length() - offset);
        // Length 10000, offset 9000 and step 40 give room 1000 and fits 26. The 1e-9 floor keeps a
        // zero step from dividing by zero.
        const size_t fits = static_cast<size_t>(std::floor(room / std::max(stepMs, 1e-9))) + 1;
        if (samples.size() > fits) samples.resize(std::max<size_t>(fits, 1));
        // A single sample is doubled so the curve has at least one segment.
        if (samples.size() == 1) samples.push_back(samples.front());
        // The span is taken before thinning, so the duration keeps the recorded timing; Fitted
        // changes only how many samples describe it.
        const double span = stepMs * double(samples.size() - 1);
        samples = Fitted(samples);

        TChannel* channel = sequence->Channels().CreateChannels(
            nullptr, 1, true, false, {ChannelNameOfElement(*element) + "Take"});
        if (!channel) continue;
        channel->SetDefaultTarget(*element);
        auto& action = static_cast<TFreeHandAniAction&>(
            channel->Actions().CreateAction(nullptr, TFreeHandAniAction::kItemClass, 0, nullptr, offset));
        TFreeHandAniActionMainData& d = action.Data();
        d.targetPath = paths[i];
        d.relative = false;
        d.duration = std::max<int32_t>(1, static_cast<int32_t>(std::lround(span)));
        const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
        TFreeHandLimits limits;
        limits.segments = static_cast<int32_t>(samples.size()) - 1;
        limits.roundTo = kRoundTo;
        // The element's range holds the curve; an element without one takes the recorded range.
        const bool ranged = element->Max() > element->Min();
        limits.min = std::clamp(ranged ? std::min(element->Min(), *low) : *low, -kFreeHandValueLimit,
                                kFreeHandValueLimit);
        limits.max = std::clamp(ranged ? std::max(element->Max(), *high) : *high, -kFreeHandValueLimit,
                                kFreeHandValueLimit);
        limits.rest = std::clamp(element->Rest(), limits.min, limits.max);
        d.Samples().BeginUpdate();
        d.Samples().SetLimits(limits);
        for (size_t k = 0; k < samples.size(); ++k)
            d.Samples().SetSample(static_cast<int32_t>(k), samples[k]);
        d.Samples().EndUpdate();
        action.Changed(true, true);
        result.channels.push_back(channel);
        result.actions.push_back(&action);
    }
    // The message is set only when nothing was written and no earlier message explains why.
    if (!result.actions.empty())
        animation.MarkPackageModified();
    else if (result.message.empty())
        result.message = "Nothing was recorded: the armed controls drive no fader the animation could keep.";
    return result;
}

} // namespace qv
