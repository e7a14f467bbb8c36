// Evaluating a point in time after a chain of ended calculating actions: each one's result is the one at
// its end, computed from the start values after the actions before it. Reusing those end results keeps
// the cost linear in the chain; the plain replay doubles with every link.
//
// AnimEndedCalc times one frame after 2,000 ended "calculate" actions in a chain (each adds to what the one
// before it wrote): only the actions an ended one depends on are replayed, so the frame stays linear.
//
//   ninja -C build qv_bench && build/bin/qv_bench --benchmark_filter='AnimChain|AnimEndedCalc'

#include "anim/animation.h"
#include "anim/gen_actions.h"
#include "anim/gen_kinds.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace qv {
namespace {

// target := source + 1, calculating, 50 ms long.
class TChainAction : public TGenImpAniAction {
    QV_PACKAGE_ITEM_CLASS
public:
    TChainAction() { evalKind_ = aekCalculating; }
    void Compute(int32_t, double) override {
        auto* source = static_cast<TAniElmAna*>(Gen().sourceA);
        result_.analogue = (source ? source->Value() : 0) + 1;
    }

protected:
    void ConfigureFlags(TGenImpFields& f) override { f.target = f.sourceA = f.duration = true; }
};

const TNameRecord kChainName{"aniActionBenchChain", -1};
const TQVXClassInfo TChainAction::kClass{
    .className = "TChainAction", .base = &TGenImpAniAction::kClass, .nameRecord = &kChainName};
const TPackageItemClass TChainAction::kItemClass{&TChainAction::kClass, "aniActionBenchChain",
                                                 &AddPackageItemOf<TChainAction>};

std::unique_ptr<TAnimation> ChainAnimation(int n) {
    auto animation = std::make_unique<TAnimation>();
    animation->Initialize();
    TSequence& s = animation->Sequences().CreateSequence(nullptr, false, 100000, {}, false);
    s.Channels().CreateChannels(nullptr, 1, false, false);
    std::vector<TVariable*> vars;
    for (int i = 0; i <= n; ++i) {
        TVariable& v = animation->Variables().Analogue().AddVariable();
        v.SetItemName("V" + std::to_string(i));
        vars.push_back(&v);
    }
    animation->Elements().MarkNamesDirty();
    TAniActions& actions = s.Channels().At(0)->Actions();
    for (int i = 0; i < n; ++i) {
        auto& a = static_cast<TChainAction&>(
            actions.CreateAction(nullptr, TChainAction::kItemClass, 0, nullptr, i * 100));
        a.Gen().sourceAPath = vars[static_cast<size_t>(i)]->ValueElement().GetPath();
        a.Gen().targetPath = vars[static_cast<size_t>(i) + 1]->ValueElement().GetPath();
        a.Gen().duration = 50;
        a.Changed(true, true);
    }
    animation->SetMainSequence(&s);
    return animation;
}

void AnimChainReused(benchmark::State& state) {
    auto animation = ChainAnimation(static_cast<int>(state.range(0)));
    for (auto _ : state)
        animation->EvaluateAt(1e6);
}
BENCHMARK(AnimChainReused)->Arg(10)->Arg(25)->Arg(100);

void AnimChainLiteral(benchmark::State& state) {
    auto animation = ChainAnimation(static_cast<int>(state.range(0)));
    for (auto _ : state)
        animation->EvaluateAt(1e6, true);
}
BENCHMARK(AnimChainLiteral)->Arg(10)->Arg(15)->Arg(20);

// The built-in kind: target := source A + 1, 50 ms long, one every 100 ms.
std::unique_ptr<TAnimation> CalcChainAnimation(int n) {
    auto animation = std::make_unique<TAnimation>();
    animation->Initialize();
    TSequence& s = animation->Sequences().CreateSequence(nullptr, false, n * 100 + 1000, {}, false);
    s.Channels().CreateChannels(nullptr, 1, false, false);
    std::vector<std::string> paths;
    for (int i = 0; i <= n; ++i) {
        TVariable& v = animation->Variables().Analogue().AddVariable();
        v.SetItemName("V" + std::to_string(i));
        paths.push_back(v.ValueElement().GetPath());
    }
    animation->Elements().MarkNamesDirty();
    TAniActions& actions = s.Channels().At(0)->Actions();
    for (int i = 0; i < n; ++i) {
        auto& a = static_cast<TCalcAniAction&>(
            actions.CreateAction(nullptr, TCalcAniAction::kItemClass, 0, nullptr, i * 100));
        a.Gen().sourceAPath = paths[static_cast<size_t>(i)];
        a.Gen().targetPath = paths[static_cast<size_t>(i) + 1];
        a.Gen().operation = aoPlus;
        a.Gen().value = 1;
        a.Gen().duration = 50;
        a.Changed(true, true);
    }
    animation->SetMainSequence(&s);
    return animation;
}

void AnimEndedCalc(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto animation = CalcChainAnimation(n);
    for (auto _ : state)
        animation->EvaluateAt(n * 100.0 + 500);
}
BENCHMARK(AnimEndedCalc)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qv
