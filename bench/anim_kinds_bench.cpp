// Evaluating an animation made of the generated action kinds: 200 variables (160 analogue, 40 binary)
// driven by 400 actions of all twelve kinds on 20 channels, frame by frame as playback does. "Frame"
// evaluates one point in the middle of the sequence; "Sweep" plays 250 frames of it.
//
//   ninja -C build qv_bench && build/bin/qv_bench --benchmark_filter=AnimKinds

#include "anim/animation.h"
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
    std::vector<std::string> ana, bin;
    for (int i = 0; i < kAnalogue; ++i) {
        TVariable& v = animation->Variables().Analogue().AddVariable();
        v.SetItemName("A" + std::to_string(i));
        static_cast<TAnaVariable&>(v).SetInitToRest(i % 2 == 0);
        ana.push_back(v.ValueElement().GetPath());
    }
    for (int i = 0; i < kBinary; ++i) {
        TVariable& v = animation->Variables().Binary().AddVariable();
        v.SetItemName("B" + std::to_string(i));
        static_cast<TBinVariable&>(v).SetInitToRest(true);
        bin.push_back(v.ValueElement().GetPath());
    }
    animation->Elements().MarkNamesDirty();
    TSequence& s = animation->Sequences().CreateSequence(nullptr, false, kLength, {}, false);
    s.Channels().CreateChannels(nullptr, kChannels, false, false);
    const std::vector<const TPackageItemClass*> kinds{
        &TMutateAniAction::kItemClass,     &TMoveToAniAction::kItemClass,    &TIncAniAction::kItemClass,
        &TAccelAniAction::kItemClass,      &TCalcAniAction::kItemClass,      &TCalcIncAniAction::kItemClass,
        &TFreqGenAniAction::kItemClass,    &TBinMutateAniAction::kItemClass, &TBinCalcAniAction::kItemClass,
        &TBinFreqGenAniAction::kItemClass, &TCompareAniAction::kItemClass,   &TRegionAniAction::kItemClass};
    int n = 0;
    for (int c = 0; c < kChannels; ++c) {
        TAniActions& actions = s.Channels().At(c)->Actions();
        for (int k = 0; k < kPerChannel; ++k, ++n) {
            const size_t kind = static_cast<size_t>(n) % kinds.size();
            auto& a = static_cast<TGenImpAniAction&>(
                actions.CreateAction(nullptr, *kinds[kind], 0, nullptr, k * kSpacing));
            TGenImpAniActionMainData& g = a.Gen();
            const bool binaryTarget = kind >= 7;
            // Targets spread over the variables; sources read other variables, so the calculating kinds
            // depend on what the actions before them wrote.
            g.targetPath = binaryTarget ? bin[static_cast<size_t>(n) % bin.size()]
                                        : ana[static_cast<size_t>(n) % ana.size()];
            const bool binarySources = kind == 8;
            g.sourceAPath = binarySources ? bin[static_cast<size_t>(n + 7) % bin.size()]
                                          : ana[static_cast<size_t>(n + 13) % ana.size()];
            g.sourceBPath = binarySources ? bin[static_cast<size_t>(n + 3) % bin.size()]
                                          : ana[static_cast<size_t>(n + 29) % ana.size()];
            g.value = 1.0 + n % 5;
            if (g.Fields().duration) g.duration = kSpacing - 100;
            a.Changed(true, true);
        }
    }
    animation->SetMainSequence(&s);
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
