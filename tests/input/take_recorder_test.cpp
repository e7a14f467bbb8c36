// Recording a take: the values live input drives while the animation plays become one drawn curve per
// element on a new channel of the main sequence, and the curve plays them back without the device.
#include "tests/anim/anim_bench.h"

#include "anim/ani_elements.h"
#include "anim/freehand_action.h"
#include "anim/live_input.h"
#include "anim/sequences.h"
#include "anim/variables.h"
#include "input/take_recorder.h"

#include <cmath>
#include <map>

namespace qv::test {
namespace {

// A device that puts a value per frame into one element, as a fader held by the user does.
class ScriptedInput : public IAnimationView, public ILiveInput {
public:
    ScriptedInput(TAniElmAna& element, std::map<int32_t, double> values)
        : element_(element), values_(std::move(values)) {}
    void ApplyLiveInput(TAnimation& animation) override {
        const auto it = values_.find(animation.Playback().CurrentFrame());
        if (it == values_.end()) return;
        element_.SetValue(it->second);
        element_.CheckChange(true);
    }
    void AnimationEvaluated(TAnimation&) override {}

private:
    TAniElmAna& element_;
    std::map<int32_t, double> values_;
};

class TakeRecorder : public AnimBench {
protected:
    TakeRecorder() {
        RegisterFreeHandAction();
        sequence = &NewSequence(1, 4000);
        animation->SetMainSequence(sequence);
        neck = &NewVariable("Neck");
        neck->SetInitToRest(false);
        lamp = &static_cast<TBinVariable&>(animation->Variables().Binary().AddVariable());
        lamp->SetItemName("Lamp");
        animation->Elements().MarkNamesDirty();
    }
    // Plays frames first..last (evaluating each as the clock would), then stops (and evaluates once, as
    // the main loop does after a stop).
    void Play(int32_t first, int32_t last) {
        TAnimationPlayback& p = animation->Playback();
        p.SetCurrentFrame(first);
        p.SetMode(pmPlay);
        for (int32_t f = first; f <= last; ++f) {
            ASSERT_EQ(p.CurrentFrame(), f);
            animation->Evaluate();
            if (f < last) p.Tick();
        }
        p.SetMode(pmStop);
        animation->Evaluate();
    }
    TAniElmAna& Neck() { return neck->AnaElement(); }

    TSequence* sequence = nullptr;
    TAnaVariable* neck = nullptr;
    TBinVariable* lamp = nullptr;
};

TEST_F(TakeRecorder, TheSamplesAreTheValuesDrivenAndPlayBackWithoutTheDevice) {
    std::map<int32_t, double> driven;
    for (int32_t f = 10; f <= 30; ++f)
        driven[f] = std::round(60.0 * std::sin(f * 0.3) * 1000.0) / 1000.0;
    ScriptedInput device(Neck(), driven);
    animation->AddView(device);
    TTakeRecorder recorder;
    TTakeResult take;
    int takes = 0;
    recorder.onTake = [&](const TTakeResult& r) {
        take = r;
        ++takes;
    };
    recorder.Arm(*animation, {Neck().GetPath(), lamp->ValueElement().GetPath()});
    ASSERT_TRUE(recorder.Armed());
    Play(10, 30);
    EXPECT_EQ(takes, 1) << "stopping playback writes the take";
    EXPECT_FALSE(recorder.Armed());
    ASSERT_TRUE(take.message.empty()) << take.message;
    ASSERT_EQ(take.actions.size(), 1u) << "the switch has no drawn curve";
    ASSERT_EQ(sequence->Channels().Count(), 2) << "a new channel";
    EXPECT_EQ(take.channels[0], sequence->Channels().At(1));
    EXPECT_EQ(take.channels[0]->DefAnaTarget(), &Neck());
    TFreeHandAniAction& curve = *take.actions[0];
    const double frameMs = 1000.0 / animation->Playback().Fps();
    EXPECT_EQ(curve.Offset(), std::lround(10 * frameMs));
    EXPECT_EQ(curve.Gen().duration, std::lround(20 * frameMs)) << "the recorded span";
    EXPECT_EQ(curve.Gen().target, &Neck());
    ASSERT_EQ(curve.Samples().SegmentCount(), 20);
    for (int32_t f = 10; f <= 30; ++f)
        EXPECT_NEAR(curve.Samples().Sample(f - 10), driven[f], TTakeRecorder::kRoundTo / 2 + 1e-9) << f;

    // Without the device the curve drives the element.
    animation->RemoveView(device);
    Neck().SetValue(0);
    animation->Playback().SetMode(pmPlay);
    for (int32_t f : {10, 17, 30}) {
        animation->Playback().SetCurrentFrame(f);
        animation->Evaluate();
        EXPECT_NEAR(Neck().Value(), driven[f], 0.006) << "frame " << f;
    }
    animation->Playback().SetMode(pmStop);
}

TEST_F(TakeRecorder, DisarmingOrRecordingNothingWritesNothing) {
    TTakeRecorder recorder;
    int takes = 0;
    TTakeResult take;
    recorder.onTake = [&](const TTakeResult& r) {
        take = r;
        ++takes;
    };
    recorder.Arm(*animation, {Neck().GetPath()});
    animation->Playback().SetMode(pmPlay);
    animation->Evaluate();
    EXPECT_EQ(recorder.SampleCount(), 1);
    recorder.Disarm();
    animation->Playback().SetMode(pmStop);
    animation->Evaluate();
    EXPECT_EQ(takes, 0);
    EXPECT_EQ(sequence->Channels().Count(), 1);
    // Only a switch armed: nothing to write, and the recorder says why.
    recorder.Arm(*animation, {lamp->ValueElement().GetPath()});
    Play(0, 3);
    EXPECT_EQ(takes, 1);
    EXPECT_TRUE(take.actions.empty());
    EXPECT_FALSE(take.message.empty());
    EXPECT_EQ(sequence->Channels().Count(), 1);
}

} // namespace
} // namespace qv::test
