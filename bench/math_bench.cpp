// Geometry hot paths: placing the points of a mesh with a part's matrix, and composing matrices down a
// model's sub-file tree.
//
//   ninja -C build-b qv_bench && build-b/bin/qv_bench --benchmark_filter=Math

#include "foundation/vector_math.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A typical placed part: turned, a little scaled, far from the origin.
qv::TMatrix4 PartMatrix() {
    qv::TMatrix4 m = qv::MatrixFromEuler(12.5, -70, 133);
    qv::MatrixScale(m, 1.25);
    m[15] = 1;
    qv::MatrixSetTranslation(m, {120, -24, 3560});
    return m;
}

std::vector<qv::TVec3> Points(size_t count) {
    std::vector<qv::TVec3> points(count);
    for (size_t i = 0; i < count; ++i) {
        const float f = static_cast<float>(i % 1000);
        points[i] = {f * 0.5f, -f * 0.25f, f * 2.0f + 1.0f};
    }
    return points;
}

void BM_MathTransformPoints(benchmark::State& state) {
    const size_t count = static_cast<size_t>(state.range(0));
    const std::vector<qv::TVec3> source = Points(count);
    std::vector<qv::TVec3> placed(count);
    const qv::TMatrix4 m = PartMatrix();
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) {
            qv::TVec3 p = source[i];
            qv::MatrixTransformPoint(p, m);
            placed[i] = p;
        }
        benchmark::DoNotOptimize(placed.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(count));
}
BENCHMARK(BM_MathTransformPoints)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_MathMatrixMultiply(benchmark::State& state) {
    const qv::TMatrix4 step = PartMatrix();
    qv::TMatrix4 acc = qv::MatrixIdentity();
    int64_t done = 0;
    for (auto _ : state) {
        // A chain as deep as a sub-file tree, restarted before the values drift out of range.
        for (int i = 0; i < 64; ++i)
            qv::MatrixMultiply(acc, step, acc);
        benchmark::DoNotOptimize(acc);
        acc = qv::MatrixIdentity();
        done += 64;
    }
    state.SetItemsProcessed(done);
}
BENCHMARK(BM_MathMatrixMultiply);

} // namespace
