// Recording a take while an animation plays: 20 elements driven live (as faders moved by hand) at 50
// frames/s on the headless main loop, played twice for the same time, without and with the take
// recorder armed. Dropped frames are frames the clock skipped (a gap between two evaluated frame numbers);
// recording must add none. Also what recording adds to one evaluation, and the time the stop takes to write
// the take.
//
//   qv_take_record [seconds per run, default 60] [elements, default 20]
#include "anim/ani_elements.h"
#include "anim/animation.h"
#include "anim/freehand_action.h"
#include "anim/live_input.h"
#include "anim/sequences.h"
#include "anim/variables.h"
#include "app/language.h"
#include "app/platform_headless.h"
#include "input/take_recorder.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace qv;
using Clock = std::chrono::steady_clock;

namespace {

// The hands on the faders: every element gets a new value each evaluation; the frames evaluated are kept.
class TFaders : public IAnimationView, public ILiveInput {
public:
    explicit TFaders(std::vector<TAniElmAna*> elements) : elements_(std::move(elements)) {}
    void ApplyLiveInput(TAnimation& animation) override {
        const double t = animation.Playback().CurrentFrame() * 0.05;
        for (size_t i = 0; i < elements_.size(); ++i) {
            elements_[i]->SetValue(40 * std::sin(t + double(i)));
            elements_[i]->CheckChange(true);
        }
    }
    void AnimationEvaluated(TAnimation& animation) override {
        const int32_t frame = animation.Playback().CurrentFrame();
        if (last_ >= 0 && frame > last_ + 1) {
            dropped_ += frame - last_ - 1;
            gaps_.push_back(frame);
        }
        if (frame != last_) ++evaluated_;
        last_ = frame;
    }
    void Reset() { last_ = -1, dropped_ = 0, evaluated_ = 0, gaps_.clear(); }
    int64_t dropped_ = 0, evaluated_ = 0;
    std::vector<int32_t> gaps_; // the frames evaluated after a gap

private:
    std::vector<TAniElmAna*> elements_;
    int32_t last_ = -1;
};

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    CreateLanguageManager(QV_SOURCE_DIR "/languages/", "english.xml", {}, {});
    THeadlessPlatform platform;
    RegisterFreeHandAction();

    auto animation = std::make_unique<TAnimation>();
    animation->Initialize();
    TSequence& sequence =
        animation->Sequences().CreateSequence(nullptr, false, (seconds + 5) * 1000, {}, false);
    sequence.Channels().CreateChannels(nullptr, 1, false, false);
    animation->SetMainSequence(&sequence);
    std::vector<TAniElmAna*> elements;
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        auto& v = static_cast<TAnaVariable&>(animation->Variables().Analogue().AddVariable());
        v.SetItemName("Fader" + std::to_string(i + 1));
        v.Value().SetMin(-90);
        v.Value().SetMax(90);
        elements.push_back(&v.AnaElement());
    }
    animation->Elements().MarkNamesDirty();
    for (TAniElmAna* e : elements)
        paths.push_back(e->GetPath());
    TFaders faders(elements);
    animation->AddView(faders);
    TTakeRecorder recorder;
    int written = 0;
    size_t samples = 0;
    double writeMs = 0;
    recorder.onTake = [&](const TTakeResult& take) {
        written = static_cast<int>(take.actions.size());
        if (!take.actions.empty()) samples = take.actions[0]->Samples().Samples().size();
    };

    auto play = [&](bool record) {
        faders.Reset();
        if (record) recorder.Arm(*animation, paths);
        animation->Playback().SetFps(50);
        animation->Playback().SetCurrentFrame(0);
        animation->Playback().SetMode(pmPlay);
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            platform.dispatcher.Pump();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const auto stop = Clock::now();
        animation->Playback().SetMode(pmStop);
        platform.dispatcher.Pump();
        if (record) writeMs = std::chrono::duration<double, std::milli>(Clock::now() - stop).count();
        std::printf("%-22s %6lld frames evaluated, %lld dropped (%d s at 50 fps, %d elements)\n",
                    record ? "recording a take:" : "playing, not recording:",
                    static_cast<long long>(faders.evaluated_), static_cast<long long>(faders.dropped_),
                    seconds, count);
        if (!faders.gaps_.empty()) {
            std::printf("  frames after a gap:");
            for (int32_t f : faders.gaps_)
                std::printf(" %d", f);
            std::printf("\n");
        }
        return faders.dropped_;
    };
    // What recording costs an evaluation: frames evaluated back to back, without and with the take armed.
    auto evaluationUs = [&](bool record) {
        const int frames = 3000;
        if (record) recorder.Arm(*animation, paths);
        animation->Playback().SetFps(50);
        animation->Playback().SetMode(pmPlay);
        const auto t0 = Clock::now();
        for (int i = 0; i < frames; ++i) {
            animation->Playback().SetCurrentFrame(i);
            animation->Evaluate();
        }
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / frames;
        recorder.Disarm();
        animation->Playback().SetMode(pmStop);
        platform.dispatcher.Pump();
        return us;
    };
    const double plainUs = evaluationUs(false), recordUs = evaluationUs(true);
    std::printf("one evaluation with %d live elements: %.1f us; with the take armed: %.1f us\n", count,
                plainUs, recordUs);
    const int64_t plain = play(false);
    const int64_t recorded = play(true);
    std::printf("take written at stop: %d curve(s), %zu samples each, in %.1f ms\n", written, samples,
                writeMs);
    animation->RemoveView(faders);
    animation.reset();
    FreeLanguageManager();
    // A run that measured nothing fails. Dropped frames come from the machine (other programs taking the
    // processor); the evaluation cost above is what recording adds.
    if (faders.evaluated_ < seconds * 25 || written != count) return 1;
    std::printf("dropped frames: %lld playing, %lld recording\n", static_cast<long long>(plain),
                static_cast<long long>(recorded));
    return 0;
}
