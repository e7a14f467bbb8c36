/*
 * Builds a benchmark animation in place. FillBenchAnimation adds analogue variables A0, A1, … and
 * binary ones B0, B1, …, and keeps the value element path of each. It then creates one sequence
 * and fills every channel with generated actions that cycle through twelve kinds, and
 * AddBenchScripts adds the optional script channels. Last, the sequence becomes the main one.
 * Actions name their targets and sources only by path, so the two path lists built first are what
 * every later step indexes, always wrapped by the list's size.
 */
#include "anim/bench_animation.h"

#include "anim/animation.h"
#include "anim/gen_kinds.h"
#include "anim/script_action.h"

#include <string>
#include <vector>

namespace qv {

namespace {

// A damped wave into one variable, a running sum into another, and a blinking switch.
const std::vector<std::string> kBenchScript{
    "var k: double;",
    "begin",
    "  wave := 10 * sin(@absFrameTime * 0.36) * 2.718281828 ^ (-@relFrameTime / 4000);",
    "  for k := 1 to 4 do sum += k * 0.001;",
    "  if sum > 100 then sum := 0;",
    "  blink := odd(@frameNr / 5);",
    "end."};

// Appends shape.scripts channels after those already there: first is the channel count before
// creating. Each new channel gets one script action at offset 0. Script i maps "wave" and "sum"
// onto analogue paths 2i and 2i+1 and "blink" onto binary path i, each wrapped by its list's size.
// With 160 analogue paths, script 80 maps onto A0 and A1 again.
void AddBenchScripts(TSequence& s, const TBenchAnimationShape& shape, const std::vector<std::string>& ana,
                     const std::vector<std::string>& bin) {
    if (shape.scripts <= 0) return;
    const int first = s.Channels().Count();
    s.Channels().CreateChannels(nullptr, shape.scripts, false, false);
    TElementRegistry& elements = static_cast<TAnimation*>(AnimationOf(s))->Elements();
    for (int i = 0; i < shape.scripts; ++i) {
        TAniActions& actions = s.Channels().At(first + i)->Actions();
        auto& a = static_cast<TScriptAniAction&>(
            actions.CreateAction(nullptr, TScriptAniAction::kItemClass, 0, nullptr, 0));
        // A duration of -1 gives the non-stop run the shape's script actions are described with.
        a.Gen().duration = -1;
        a.SetSource(kBenchScript);
        const size_t n = static_cast<size_t>(i);
        a.Vars().AddMapped("wave", elements.FindElement(ana[(2 * n) % ana.size()]));
        a.Vars().AddMapped("sum", elements.FindElement(ana[(2 * n + 1) % ana.size()]));
        a.Vars().AddMapped("blink", elements.FindElement(bin[n % bin.size()]));
        a.Changed(true, true);
    }
}

} // namespace

void FillBenchAnimation(TAnimation& animation, const TBenchAnimationShape& shape) {
    std::vector<std::string> ana, bin;
    for (int i = 0; i < shape.analogue; ++i) {
        TVariable& v = animation.Variables().Analogue().AddVariable();
        v.SetItemName("A" + std::to_string(i));
        // Only even-indexed analogue variables start from rest, so half of them keep their value
        // across frames.
        static_cast<TAnaVariable&>(v).SetInitToRest(i % 2 == 0);
        ana.push_back(v.ValueElement().GetPath());
    }
    for (int i = 0; i < shape.binary; ++i) {
        TVariable& v = animation.Variables().Binary().AddVariable();
        v.SetItemName("B" + std::to_string(i));
        static_cast<TBinVariable&>(v).SetInitToRest(true);
        bin.push_back(v.ValueElement().GetPath());
    }
    animation.Elements().MarkNamesDirty();
    // The sequence length equals one channel's span: the default 20 actions × 500 ms give 10000
    // ms.
    TSequence& s = animation.Sequences().CreateSequence(nullptr, false,
                                                        shape.actionsPerChannel * shape.spacingMs, {}, false);
    s.Channels().CreateChannels(nullptr, shape.channels, false, false);
    const std::vector<const TPackageItemClass*> kinds{
        &TMutateAniAction::kItemClass,     &TMoveToAniAction::kItemClass,    &TIncAniAction::kItemClass,
        &TAccelAniAction::kItemClass,      &TCalcAniAction::kItemClass,      &TCalcIncAniAction::kItemClass,
        &TFreqGenAniAction::kItemClass,    &TBinMutateAniAction::kItemClass, &TBinCalcAniAction::kItemClass,
        &TBinFreqGenAniAction::kItemClass, &TCompareAniAction::kItemClass,   &TRegionAniAction::kItemClass};
    int n = 0;
    for (int c = 0; c < shape.channels; ++c) {
        TAniActions& actions = s.Channels().At(c)->Actions();
        for (int k = 0; k < shape.actionsPerChannel; ++k, ++n) {
            // n counts actions over all channels, so each channel continues the kind cycle where
            // the previous one stopped. With 20 actions per channel, channel 1 starts at kind 20 %
            // 12 = 8.
            const size_t kind = static_cast<size_t>(n) % kinds.size();
            auto& a = static_cast<TGenImpAniAction&>(
                actions.CreateAction(nullptr, *kinds[kind], 0, nullptr, k * shape.spacingMs));
            TGenImpAniActionMainData& g = a.Gen();
            // This relies on the order of kinds: entries from index 7 on write binary variables,
            // those before write analogue ones.
            const bool binaryTarget = kind >= 7;
            // Targets spread over the variables; sources read other variables, so the calculating kinds
            // depend on what the actions before them wrote.
            g.targetPath = binaryTarget ? bin[static_cast<size_t>(n) % bin.size()]
                                        : ana[static_cast<size_t>(n) % ana.size()];
            // Only index 8 in kinds reads binary sources; every other kind reads analogue paths.
            const bool binarySources = kind == 8;
            g.sourceAPath = binarySources ? bin[static_cast<size_t>(n + 7) % bin.size()]
                                          : ana[static_cast<size_t>(n + 13) % ana.size()];
            g.sourceBPath = binarySources ? bin[static_cast<size_t>(n + 3) % bin.size()]
                                          : ana[static_cast<size_t>(n + 29) % ana.size()];
            // The value cycles through 1 to 5 with the action count.
            g.value = 1.0 + n % 5;
            // Only kinds whose field set has a duration get one. It is 100 ms shorter than the
            // spacing, so each run ends before the channel's next action starts.
            if (g.Fields().duration) g.duration = shape.spacingMs - 100;
            a.Changed(true, true);
        }
    }
    AddBenchScripts(s, shape, ana, bin);
    animation.SetMainSequence(&s);
}

} // namespace qv
