// Frames per second of the real POV-Ray through the runner: one process, the frames split over
// processes, the default, and through Slurm (the configured one, or a private single-node one started
// with tools/slurm-local.sh when run as root). A plain program: each run takes seconds.
//
//   qv_povray_render [--frames N] [--width W] [--height H] [--quality Q] [--no-slurm]

#include "export/povray_render.h"

#include "foundation/child_process.h"
#include "tests/export/pov_test_scene.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace qv;
using namespace qv::exporter;

namespace {

// A temporary folder made by mkdtemp under the system temp directory and removed with all its
// contents when the object goes out of scope; if creation fails, path stays empty and the
// destructor does nothing.
struct TFolder {
    fs::path path;
    TFolder() {
        std::string name = (fs::temp_directory_path() / "qv-povbench-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in name's own buffer, so on success name already holds the
        // created folder's path.
        path = ::mkdtemp(name.data()) ? fs::path(name) : fs::path();
    }
    ~TFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// Writes the test scene into a fresh folder, renders frames 1 to scene.frames with the given job
// count, either locally or on Slurm, and prints the time taken; returns false and prints the error
// if the render fails.
bool Measure(const char* label, const qvtest::TPovTestScene& scene, int jobs, bool slurm) {
    TFolder folder;
    qvtest::WritePovTestScene(folder.path, scene);
    const TPovRenderJob job{.folder = folder.path,
                            .iniFile = scene.name + ".ini",
                            .sceneFile = scene.name + ".pov",
                            .extraArguments = {},
                            .firstFrame = 1,
                            .lastFrame = scene.frames,
                            .jobs = jobs};
    // The clock starts after the scene is written, so only the render itself is timed.
    const auto start = std::chrono::steady_clock::now();
    const TPovRenderResult r = slurm ? RenderOnSlurm(job) : RenderLocal(job);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!r.ok) {
        std::printf("%-34s failed: %s\n", label, r.error.c_str());
        return false;
    }
    // For example, 24 frames in 4.80 s prints 5.00 frames/s.
    std::printf("%-34s %6.2f s  %6.2f frames/s\n", label, seconds, scene.frames / seconds);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    qvtest::TPovTestScene scene{
        .name = "bench", .frames = 24, .width = 320, .height = 240, .quality = 5, .extraSceneText = {}};
    bool slurm = true;
    for (int i = 1; i < argc; ++i) {
        // Takes the following argument as a number and steps past it; if no argument follows, it
        // yields 0.
        auto next = [&] { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
        if (!std::strcmp(argv[i], "--frames"))
            scene.frames = next();
        else if (!std::strcmp(argv[i], "--width"))
            scene.width = next();
        else if (!std::strcmp(argv[i], "--height"))
            scene.height = next();
        else if (!std::strcmp(argv[i], "--quality"))
            scene.quality = next();
        else if (!std::strcmp(argv[i], "--no-slurm"))
            slurm = false;
        else {
            std::fprintf(stderr,
                         "usage: %s [--frames N] [--width W] [--height H] [--quality Q] [--no-slurm]\n",
                         argv[0]);
            return 64;
        }
    }
    if (FindExecutable("povray").empty()) {
        std::fprintf(stderr, "POV-Ray is not installed\n");
        return 1;
    }
    // hardware_concurrency may report 0, so at least one core is assumed.
    const int cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf("%d frames %dx%d +Q%d, %d cores; default split: %d processes\n", scene.frames, scene.width,
                scene.height, scene.quality, cores, DefaultRenderJobs(scene.frames));
    // Each later Measure is written before "&& ok", so it still runs after an earlier failure,
    // while ok stays false.
    bool ok = Measure("one process, +WT per core", scene, 1, false);
    ok = Measure(("split over " + std::to_string(cores) + " processes").c_str(), scene, cores, false) && ok;
    ok = Measure(("split over " + std::to_string(2 * cores) + " processes").c_str(), scene, 2 * cores,
                 false) &&
         ok;
    if (!slurm) return ok ? 0 : 1;

    // Slurm: the configured cluster, else a private one (root only).
    TFolder cluster;
    bool started = false;
    if (!SlurmAvailable()) {
        const fs::path script = fs::path(QV_SOURCE_DIR) / "tools/slurm-local.sh";
        // A start that exits nonzero skips Slurm; the script's output, or the reason it could not
        // start, is printed, and the local results decide the exit code.
        const TCapturedRun r = RunCaptured(script.string(), {"start", (cluster.path / "slurm").string()});
        if (r.exitCode != 0) {
            std::printf("Slurm: not measured (%s)\n", r.started ? r.output.c_str() : r.error.c_str());
            return ok ? 0 : 1;
        }
        ::setenv("SLURM_CONF", (cluster.path / "slurm/slurm.conf").c_str(), 1);
        started = true;
    }
    // Jobs 0 is passed for the run labelled as Slurm's default, and one job per frame for the next
    // run.
    ok = Measure("Slurm, default (a task per CPU)", scene, 0, true) && ok;
    ok = Measure("Slurm, one frame per task", scene, scene.frames, true) && ok;
    // Only a cluster that this program started itself is stopped.
    if (started)
        RunCaptured((fs::path(QV_SOURCE_DIR) / "tools/slurm-local.sh").string(),
                    {"stop", (cluster.path / "slurm").string()});
    return ok ? 0 : 1;
}
