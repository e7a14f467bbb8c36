#pragma once
// Recording a take: while an animation plays with live input, the values of the elements a control
// group (or a joystick link) drives are sampled once per frame; when playback stops they become one
// free-hand action per element, each on a new channel of the main sequence, starting where the
// recording started and lasting the recorded span. The take then plays back without the device and is
// edited like any drawn curve.

#include "anim/animation.h"
#include "model/object_handle.h"

#include <functional>
#include <string>
#include <vector>

namespace qv {

class TChannel;
class TFreeHandAniAction;

// What a recording wrote: the new channels and their actions, in the order of the armed elements.
struct TTakeResult {
    std::vector<TChannel*> channels;
    std::vector<TFreeHandAniAction*> actions;
    std::string message; // why nothing was written; empty when the take was written
};

class TTakeRecorder : public IAnimationView {
public:
    // The step a take's samples are rounded to: the finest a drawn curve keeps.
    static constexpr double kRoundTo = 0.01;

    TTakeRecorder() = default;
    ~TTakeRecorder() override;
    TTakeRecorder(const TTakeRecorder&) = delete;
    TTakeRecorder& operator=(const TTakeRecorder&) = delete;

    // Records the analogue elements among `paths` of `animation` from the next frame that plays (binary
    // ones have no free-hand curve and are left out). Arming again starts over.
    void Arm(TAnimation& animation, const std::vector<std::string>& paths);
    // Drops what was recorded; nothing is written.
    void Disarm();
    bool Armed() const { return animation_.Get() != nullptr; }
    int SampleCount() const { return static_cast<int>(frames_.size()); }

    void AnimationEvaluated(TAnimation& animation) override;

    // Told when a take was written (or could not be) as playback stopped; the recorder is disarmed.
    std::function<void(const TTakeResult&)> onTake;

    // The take itself: `values[e]` holds element e's samples, spaced `stepMs` apart from `startMs`.
    static TTakeResult Write(TAnimation& animation, const std::vector<std::string>& paths,
                             const std::vector<std::vector<double>>& values, double startMs, double stepMs);

private:
    void Finish(TAnimation& animation);

    TObjectHandle animation_;
    std::vector<std::string> paths_;
    std::vector<int32_t> frames_;
    std::vector<std::vector<double>> values_;
};

} // namespace qv
