// The per-frame work of an edit panel besides drawing: the quad layout's projections and the grids of
// its flat views, at the default zoom and zoomed far out (where only the major lines are kept).
//
//   ninja -C build qv_bench && build/bin/qv_bench --benchmark_filter=EditViews

#include "render/edit_views.h"

#include <benchmark/benchmark.h>

namespace {

void EditViewsQuadFrame(benchmark::State& state) {
    qv::TEditViews views;
    views.SetLayout(qv::TViewLayout::Quad);
    views.SetSize(1200, 900);
    views.SetContent({}, 120);
    for (int i = 0; i < qv::kEditViewCount; ++i)
        views.View(i).zoom = static_cast<double>(state.range(0));
    const qv::TGridSteps grid{.spacing = {4, 4.8, 4}, .frequency = {5, 5, 5}};
    size_t lines = 0;
    for (auto _ : state) {
        views.Update();
        for (int port : views.LayoutViewPorts())
            lines += views.GridLines(port, grid).size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines/frame"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
}
BENCHMARK(EditViewsQuadFrame)->Arg(1)->Arg(40);

} // namespace
