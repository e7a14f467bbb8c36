// Laying out a sequence's timeline: a 10-minute sequence at 50 ms per step (12,000 grid steps) with 400
// actions on 8 channels, started between the steps. The relayout keeps the ruler as runs, so it costs
// what the actions cost; painting then walks only the marks of the visible part. The eager walk over
// every mark is the yardstick of what a relayout that builds each mark would at least cost.
//
//   ninja -C build qv_bench && build/bin/qv_bench --benchmark_filter=SeqLayout

#include "anim/animation.h"
#include "anim/gen_actions.h"
#include "anim/seq_layout.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace qv {
namespace {

class TSpanAction : public TGenImpAniAction {
    QV_PACKAGE_ITEM_CLASS
public:
    void Compute(int32_t, double) override {}

protected:
    void ConfigureFlags(TGenImpFields& f) override { f.target = f.value = f.duration = true; }
};

const TNameRecord kSpanName{"aniActionBenchSpan", -1};
const TQVXClassInfo TSpanAction::kClass{
    .className = "TSpanAction", .base = &TGenImpAniAction::kClass, .nameRecord = &kSpanName};
const TPackageItemClass TSpanAction::kItemClass{&TSpanAction::kClass, "aniActionBenchSpan",
                                                &AddPackageItemOf<TSpanAction>};

constexpr int32_t kTenMinutes = 600000;

std::unique_ptr<TAnimation> LongSequence() {
    auto animation = std::make_unique<TAnimation>();
    animation->Initialize();
    TSequence& s = animation->Sequences().CreateSequence(nullptr, false, kTenMinutes, {}, false);
    s.Channels().CreateChannels(nullptr, 8, false, false);
    for (int c = 0; c < 8; ++c) {
        TAniActions& actions = s.Channels().At(c)->Actions();
        for (int i = 0; i < 50; ++i) {
            const int32_t offset = i * 12000 + c * 730 + 10; // never on a step
            auto& a = static_cast<TSpanAction&>(
                actions.CreateAction(nullptr, TSpanAction::kItemClass, 0, nullptr, offset));
            a.Gen().duration = 5000;
        }
    }
    return animation;
}

void SeqLayoutRelayout(benchmark::State& state) {
    auto animation = LongSequence();
    const TSequence& s = *animation->Sequences().At(0);
    TSeqLayout layout;
    for (auto _ : state) {
        layout.Build(&s, 50, false);
        benchmark::DoNotOptimize(layout.EndMarker());
    }
    state.counters["marks"] = static_cast<double>(layout.EntryCount());
    state.counters["rows"] = static_cast<double>(layout.Rows().size());
}
BENCHMARK(SeqLayoutRelayout)->Unit(benchmark::kMicrosecond);

// One screen of marks (about 40) in the middle, as a paint after scrolling reads them.
void SeqLayoutVisibleMarks(benchmark::State& state) {
    auto animation = LongSequence();
    TSeqLayout layout;
    layout.Build(animation->Sequences().At(0), 50, false);
    const int64_t top = layout.ContentHeight() / 2;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int64_t i = layout.FirstEntryAtOrBelow(top); i < layout.EntryCount(); ++i) {
            const TSeqTimeEntry e = layout.Entry(i);
            if (e.y > top + 1000) break;
            sum += e.time;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(SeqLayoutVisibleMarks)->Unit(benchmark::kMicrosecond);

void SeqLayoutEagerWalk(benchmark::State& state) {
    auto animation = LongSequence();
    TSeqLayout layout;
    layout.Build(animation->Sequences().At(0), 50, false);
    for (auto _ : state) {
        int64_t sum = 0;
        for (int64_t i = 0; i < layout.EntryCount(); ++i)
            sum += layout.Entry(i).y;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(SeqLayoutEagerWalk)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qv
