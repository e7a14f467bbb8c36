#include "anim/bench_animation.h"

#include "anim/animation.h"
#include "anim/gen_kinds.h"

#include <string>
#include <vector>

namespace qv {

void FillBenchAnimation(TAnimation& animation, const TBenchAnimationShape& shape) {
    std::vector<std::string> ana, bin;
    for (int i = 0; i < shape.analogue; ++i) {
        TVariable& v = animation.Variables().Analogue().AddVariable();
        v.SetItemName("A" + std::to_string(i));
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
            const size_t kind = static_cast<size_t>(n) % kinds.size();
            auto& a = static_cast<TGenImpAniAction&>(
                actions.CreateAction(nullptr, *kinds[kind], 0, nullptr, k * shape.spacingMs));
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
            if (g.Fields().duration) g.duration = shape.spacingMs - 100;
            a.Changed(true, true);
        }
    }
    animation.SetMainSequence(&s);
}

} // namespace qv
