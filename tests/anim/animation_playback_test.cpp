// The animation driven by its playback: the evaluation gate, the coalesced request on the main loop, the
// clock's ticks, a main-sequence change while playing, the stored records and a circular reference.

#include "anim_bench.h"

#include "anim/anim_deletions.h"
#include "app/platform_headless.h"
#include "model/object_manager.h"
#include "foundation/xml_document.h"

#include <chrono>
#include <thread>

namespace qv::test {
namespace {

class AnimationPlayback : public AnimBench {
protected:
    // Builds one 4000 ms sequence in which a ramp drives variable "V", makes it the main sequence,
    // then pumps the main loop once so work queued by the setup has run before a test begins.
    AnimationPlayback() {
        sequence = &NewSequence(1, 4000);
        v = &NewVariable("V");
        // A ramp from 0 to 100 over the whole sequence: the value tells the frame it was evaluated at.
        AddOn<TRampTestAction>(*sequence, 0, 0, *v, 100, 4000);
        animation->SetMainSequence(sequence);
        platform.dispatcher.Pump();
    }
    TAnimationPlayback& P() { return animation->Playback(); }
    // Runs the main loop until `done` or about two seconds passed.
    template <class F> bool PumpUntil(F done) {
        // At most 2000 rounds of one pump and a 1 ms sleep; the final call to `done` counts a
        // condition that became true on the last round.
        for (int i = 0; i < 2000 && !done(); ++i) {
            platform.dispatcher.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // Its dispatcher stands in for the main loop: Pump runs the queued calls and returns how many
    // it ran.
    THeadlessPlatform platform;
    TSequence* sequence = nullptr;
    TAnaVariable* v = nullptr;
};

TEST_F(AnimationPlayback, AStoppedAnimationEvaluatesOnlyWhenSimulatingOrPaused) {
    // Frames are seconds times fps, as the 8000 ms sequence at 99 fps giving 8 × 99 frames shows,
    // so 100 frames for 4000 ms means a default of 25 fps, which is 40 ms per frame.
    EXPECT_EQ(P().FrameCount(), 100);
    v->AnaElement().SetValue(-1);
    P().SetCurrentFrame(50);
    platform.dispatcher.Pump();
    EXPECT_DOUBLE_EQ(Value(*v), -1) << "stopped, not simulating: scrubbing changes nothing";

    P().SetSimulate(true);
    platform.dispatcher.Pump();
    // Frame 50 is 50 × 40 = 2000 ms, where the ramp has reached 2000 / 4000 × 100 = 50.
    EXPECT_DOUBLE_EQ(Value(*v), 50);
    // Requests made while one is queued run once.
    P().SetCurrentFrame(10);
    P().SetCurrentFrame(20);
    EXPECT_TRUE(animation->UpdatePending());
    // The two frame changes queued a single call, and it evaluates at the latest frame: 20 × 40 ms
    // = 800 ms gives 20.
    EXPECT_EQ(platform.dispatcher.Pump(), 1);
    EXPECT_DOUBLE_EQ(Value(*v), 20);
    EXPECT_FALSE(animation->UpdatePending());
}

TEST_F(AnimationPlayback, PlayingTicksTheFrameOnAndEvaluatesEachTickAndAChangedSequenceKeepsPlaying) {
    P().SetFps(99); // a 10 ms clock
    P().SetMode(pmPlay);
    EXPECT_TRUE(animation->IsRunning());
    ASSERT_TRUE(PumpUntil([&] { return P().CurrentFrame() >= 5; }));
    platform.dispatcher.Pump();
    // The ramp value is the evaluated time divided by 40; the tolerance of 2.6 units allows about
    // 104 ms between the frame read and the one evaluated.
    EXPECT_NEAR(Value(*v), P().CurrentTimeMs() / 40.0, 2.6) << "the ramp follows the frame";
    EXPECT_GT(Value(*v), 0);

    TSequence& other = NewSequence(1, 8000);
    animation->SetMainSequence(&other);
    EXPECT_EQ(P().Mode(), pmPlay);
    EXPECT_TRUE(P().Running());
    const int32_t before = P().CurrentFrame();
    ASSERT_TRUE(PumpUntil([&] { return P().CurrentFrame() >= before + 3; })) << "the clock came back";
    // 8000 ms at 99 fps is 8 × 99 = 792 frames, so the frame count follows the newly chosen main
    // sequence.
    EXPECT_EQ(P().FrameCount(), 8 * 99);

    P().SetMode(pmStop);
    EXPECT_FALSE(animation->IsRunning());
    const int32_t stoppedAt = P().CurrentFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    platform.dispatcher.Pump();
    EXPECT_EQ(P().CurrentFrame(), stoppedAt) << "no tick of a stopped clock arrives";
    P().SetMode(pmPause);
    // Pausing and then going to the first frame leaves the frame at 0, so the wait below checks
    // that a fresh clock ticks.
    P().SetMode(pmFirstFrame);
    P().SetMode(pmPlay);
    ASSERT_TRUE(PumpUntil([&] { return P().CurrentFrame() >= 3; })) << "the clock starts again";
    P().SetMode(pmPause);
    P().SetInterval(20, 29);
    P().SetIntervalEnabled(true);
    P().SetLoop(true);
    P().SetMode(pmFirstFrame);
    P().SetMode(pmPlay);
    std::vector<int32_t> seen;
    bool wrapped = false;
    // Samples the frame on every round and stops once a sample is lower than the one before it,
    // which can only happen when playback jumps back from frame 29 to 20.
    ASSERT_TRUE(PumpUntil([&] {
        seen.push_back(P().CurrentFrame());
        wrapped = wrapped || (seen.size() > 2 && seen.back() < seen[seen.size() - 2]);
        return wrapped;
    })) << "wraps from the interval's end to its start";
}

TEST_F(AnimationPlayback, TheContextMenuPlaysPausesAndStops) {
    // Runs the first command with the given caption key that has a handler, passing no argument,
    // and reports false if there is none.
    auto run = [&](int key) {
        for (int i = 0; i < animation->CommandCount(); ++i)
            if (const TQVXCommand& c = *animation->CommandAt(i); c.captionKey == key && c.handler) {
                c.handler(nullptr);
                return true;
            }
        return false;
    };
    ASSERT_TRUE(run(mkAniCtrlPlay));
    EXPECT_EQ(P().Mode(), pmPlay);
    ASSERT_TRUE(run(mkAniCtrlPause));
    EXPECT_EQ(P().Mode(), pmPause);
    ASSERT_TRUE(run(mkAniCtrlStop));
    EXPECT_EQ(P().Mode(), pmStop);
    P().SetCurrentFrame(40);
    ASSERT_TRUE(run(mkAniCtrlFirstFrame));
    EXPECT_EQ(P().CurrentFrame(), 0);
}

TEST_F(AnimationPlayback, TheRecordsRoundTripAndAFrameRateOutsideItsRangeIsHeld) {
    P().SetLoop(true);
    P().SetInterval(10, 19);
    P().SetIntervalEnabled(true);
    P().SetCurrentFrame(12);
    TKQXMLDoc doc;
    TKQXMLElement* e = doc.AddElement("animation");
    // The animation is pointed at a fresh element and then writes its records into it;
    // ExchangeData(true) later reads them back from the same element.
    animation->SetElement(e);
    animation->ExchangeData(false);
    EXPECT_EQ(e->FindChild("Playback")->GetAttribute("sequence"), sequence->GetName());
    EXPECT_EQ(e->FindChild("Playback")->GetAttribute("loop"), "true");
    EXPECT_EQ(e->FindChild("Playback")->GetAttribute("currentFrame"), "12");
    EXPECT_EQ(e->FindChild("Interval")->GetAttribute("startFrame"), "10");

    // Both values lie outside their ranges: the frame rate is held at 99, and with 99 fps the 4000
    // ms sequence has 396 frames, so the interval end is held at 395.
    e->FindChild("Playback")->SetAttribute("fps", "150");
    e->FindChild("Interval")->SetAttribute("endFrame", "400");
    animation->ExchangeData(true);
    // The main sequence is stored by name, so it is only found again once references are bound.
    animation->BindReferences();
    EXPECT_EQ(P().Fps(), 99);
    EXPECT_EQ(P().IntervalEnd(), P().FrameCount() - 1);
    EXPECT_EQ(animation->MainSequence(), sequence);
}

TEST_F(AnimationPlayback, ACircularReferenceStopsPlayback) {
    auto& ref = Add<TSeqRefTestAction>(*sequence, 0, 0);
    ref.sequenceName = sequence->GetName();
    // The reference names the sequence that contains it, so evaluating it runs into itself.
    ref.Changed(true, true);
    std::vector<std::string> messages;
    animation->onCircularReference = [&](const std::string& m) { messages.push_back(m); };
    P().SetMode(pmPlay);
    // Playing evaluates the sequence, which reaches the circular reference and reports it through
    // the handler.
    ASSERT_TRUE(PumpUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(P().Mode(), pmStop);
    EXPECT_FALSE(animation->IsRunning());
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

TEST_F(AnimationPlayback, DeletingFromTheTreeGoesThroughTheContainers) {
    TManagers managers;
    CreateObjectManager(managers);
    // Registers the animation deletion handlers, so delete codes posted to the object manager
    // reach the owning containers.
    RegisterAnimDeletions(*managers.objects);
    auto& second = AddOn<TSetTestAction>(*sequence, 0, 3000, *v, 7);
    P().SetSimulate(true);
    P().SetCurrentFrame(90);
    platform.dispatcher.Pump();
    // At frame 90, which is 3600 ms, the set action's 7 replaces the ramp's 90.
    EXPECT_DOUBLE_EQ(Value(*v), 7);

    // The action goes through its channel: the evaluation order forgets it.
    managers.objects->PostCode(second.DeleteCode(), &second);
    platform.dispatcher.Pump();
    EXPECT_EQ(sequence->Channels().At(0)->Actions().Count(), 1);
    animation->EvaluateAt(3600);
    // With the set action gone, 3600 ms gives 3600 / 40 = 90 from the ramp alone.
    EXPECT_NEAR(Value(*v), 90, 1e-9) << "the ramp alone";

    // The main sequence goes: playback stops and nothing is played.
    P().SetMode(pmPlay);
    managers.objects->PostCode(sequence->DeleteCode(), sequence);
    platform.dispatcher.Pump();
    EXPECT_EQ(animation->MainSequence(), nullptr);
    EXPECT_EQ(animation->Sequences().Count(), 0);
    EXPECT_EQ(P().Mode(), pmStop);
    // With no main sequence left there are no frames to play.
    EXPECT_EQ(P().FrameCount(), 0);

    managers.objects->PostCode(v->DeleteCode(), v);
    platform.dispatcher.Pump();
    EXPECT_EQ(animation->Variables().Counts().total, 0);
    // Deleting the variable also removes its element from the registry.
    EXPECT_EQ(animation->Elements().FindElement("V.value"), nullptr);
    // Releases the manager that was created for this test alone.
    FreeObjectManager(managers);
}

} // namespace
} // namespace qv::test
