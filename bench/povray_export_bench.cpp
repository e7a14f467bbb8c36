// The POV-Ray export of the demo animation: sampling 250 frames and writing the scene script (the text
// and the file), as the export run does it. The demo runs at 32 frames per second here so its eight
// seconds give 256 frames, of which the first 250 are exported.
#include "apps/qvx/anim_session.h"
#include "apps/qvx/qvx_commands.h"

#include "anim/animation.h"
#include "anim/playback.h"
#include "export/povray_scene.h"
#include "foundation/safe_write.h"
#include "ldraw/ld_library.h"
#include "rig/rig_classes.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

namespace {

namespace ex = qv::exporter;

void BM_PovrayExport250Frames(benchmark::State& state) {
    qv::RegisterRigClasses();
    qv::RegisterAnimClasses();
    const std::string source = QV_SOURCE_DIR;
    qv::TLDLibrarySettings settings = qvx::LDrawSettingsFor(source + "/data/ldraw-starter");
    settings.verbose = false;
    qv::TLDLibrary library([settings] { return settings; });
    library.ApplyCacheSetting();
    library.ResetSpecialMaterials();
    library.ReloadMaterials();
    std::ostringstream out, err;
    qvx::TContext ctx{{}, false, {}, out, err, {}};
    qvx::TAnimSession session;
    if (session.Open(ctx, source + "/data/demo/demo.qpj", "Demo") >= 0) {
        state.SkipWithError(err.str().c_str());
        return;
    }
    session.Animation().Playback().SetFps(32);
    ex::TPovrayOptions options;
    options.fileName = "demo.pov";
    ex::TPovScriptInput input;
    input.options = &options;
    input.sample.animation = &session.Animation();
    input.sample.library = &library;
    input.sample.currentCamera = session.Animation().OutputCamera();
    input.sample.window = std::pair{0, 249};
    const std::string file = (std::filesystem::temp_directory_path() / "qv_bench_demo.pov").string();
    size_t bytes = 0;
    for (auto _ : state) {
        ex::TPovrayScript script;
        ex::TPovLineWriter w;
        std::string error;
        if (!script.Build(input, w, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        const std::string text = w.Text("\r\n");
        qv::SafeWriteFile(file, text);
        bytes = text.size();
    }
    state.counters["frames"] = 250;
    state.counters["bytes"] = static_cast<double>(bytes);
    std::filesystem::remove(file);
}
BENCHMARK(BM_PovrayExport250Frames)->Unit(benchmark::kMillisecond);

} // namespace
