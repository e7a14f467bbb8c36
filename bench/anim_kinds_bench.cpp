// Evaluating an animation made of the generated action kinds: 200 variables (160 analogue, 40 binary)
// driven by 400 actions of all twelve kinds on 20 channels, frame by frame as playback does. "Frame"
// evaluates one point in the middle of the sequence; "Sweep" plays 250 frames of it.
//
//   ninja -C build qv_bench && build/bin/qv_bench --benchmark_filter=AnimKinds

#include "anim/animation.h"
#include "anim/bench_animation.h"
#include "anim/gen_kinds.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace qv {
namespace {

constexpr int kAnalogue = 160, kBinary = 40, kChannels = 20, kPerChannel = 20;
constexpr int32_t kSpacing = 500, kLength = kPerChannel * kSpacing;

std::unique_ptr<TAnimation> KindsAnimation() {
    RegisterGenActionKinds();
    auto animation = std::make_unique<TAnimation>();
    animation->Initialize();
    FillBenchAnimation(*animation, {.analogue = kAnalogue,
                                    .binary = kBinary,
                                    .channels = kChannels,
                                    .actionsPerChannel = kPerChannel,
                                    .spacingMs = kSpacing});
    return animation;
}

void AnimKindsFrame(benchmark::State& state) {
    auto animation = KindsAnimation();
    for (auto _ : state)
        animation->EvaluateFrameBody(kLength / 2 + 20);
    state.counters["actions"] = kChannels * kPerChannel;
}
BENCHMARK(AnimKindsFrame);

void AnimKindsSweep(benchmark::State& state) {
    auto animation = KindsAnimation();
    for (auto _ : state)
        for (int f = 0; f < kLength / 40; ++f)
            animation->EvaluateFrameBody(f * 40.0);
    state.SetItemsProcessed(state.iterations() * (kLength / 40));
}
BENCHMARK(AnimKindsSweep)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qv
