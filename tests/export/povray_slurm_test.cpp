// The render farm path against a real Slurm: a private single-node cluster (munged, slurmctld, slurmd)
// started by tools/slurm-local.sh in a temporary folder for this suite and stopped after it.

#include "export/povray_render.h"

#include "foundation/child_process.h"
#include "foundation/text_utils.h"
#include "tests/export/pov_test_scene.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <unistd.h>

namespace qv::exporter {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// With PATH pointing nowhere, neither sbatch nor squeue can be found, so the exact message is
// checked.
TEST(PovRenderSlurm, SaysSoWhenSlurmIsAbsent) {
    qvtest::TTempDir dir;
    qvtest::WritePovTestScene(dir.Path(), {.frames = 12});
    const TPovRenderJob job{.folder = dir.Path(), .iniFile = "orbit.ini", .lastFrame = 12};
    {
        qvtest::TScopedEnv noPath("PATH", "/nonexistent");
        EXPECT_FALSE(SlurmAvailable());
        const TPovRenderResult r = RenderOnSlurm(job);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "Slurm is not available on this machine: sbatch and squeue were not found");
    }
    // The rest runs only where sbatch is installed but no system slurm.conf exists.
    if (FindExecutable("sbatch").empty()) return;
    // Installed but not configured (no slurm.conf, no controller): Slurm's own reason.
    if (fs::exists("/etc/slurm/slurm.conf")) return;
    // Clears SLURM_CONF for this scope, so no configuration can be found.
    qvtest::TScopedEnv noConf("SLURM_CONF", nullptr);
    EXPECT_FALSE(SlurmAvailable());
    const TPovRenderResult r = RenderOnSlurm(job);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.rfind("Slurm is not available on this machine: ", 0), 0u) << r.error;
    // A render that is refused writes no job script.
    EXPECT_FALSE(fs::exists(dir / "orbit.slurm.sh")); // nothing written
}

class PovRenderOnPrivateSlurm : public ::testing::Test {
protected:
    // Decides once for the whole suite whether the private cluster can run; each test then skips
    // in SetUp with the stored reason.
    static void SetUpTestSuite() {
        skip_.clear();
        if (::geteuid() != 0) {
            skip_ = "a private Slurm needs root; skipping the Slurm render tests";
            return;
        }
        if (FindExecutable("povray").empty()) {
            skip_ = "POV-Ray is not installed; skipping the Slurm render tests";
            return;
        }
        folder_ = std::make_unique<qvtest::TTempDir>();
        script_ = qvtest::SourceDir() / "tools/slurm-local.sh";
        const TCapturedRun r =
            RunCaptured(script_.string(), {"start", (folder_->Path() / "slurm").string()}, {}, 60s);
        // If the script fails to start or exits with 2, the suite is skipped; any other nonzero
        // exit fails it.
        if (!r.started || r.exitCode == 2) {
            skip_ = "cannot start a private Slurm here (" + (r.started ? r.output : r.error) + ")";
            return;
        }
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // Points SLURM_CONF at the private cluster for every test in the suite; resetting env_
        // restores the previous value.
        env_ = std::make_unique<qvtest::TScopedEnv>("SLURM_CONF",
                                                    (folder_->Path() / "slurm/slurm.conf").string().c_str());
    }
    static void TearDownTestSuite() {
        // The cluster is stopped only when its slurm.conf exists, that is, when starting it got
        // that far.
        if (folder_ && fs::exists(folder_->Path() / "slurm/slurm.conf"))
            RunCaptured(script_.string(), {"stop", (folder_->Path() / "slurm").string()}, {}, 60s);
        // The environment is restored before the temporary folder holding the configuration is
        // deleted.
        env_.reset();
        folder_.reset();
    }
    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << skip_;
    }

    // Static so that the state set up for the suite is shared by every test and by
    // TearDownTestSuite.
    static inline std::string skip_;
    static inline fs::path script_;
    static inline std::unique_ptr<qvtest::TTempDir> folder_;
    static inline std::unique_ptr<qvtest::TScopedEnv> env_;
};

TEST_F(PovRenderOnPrivateSlurm, RendersTheSameFramesAsALocalRender) {
    ASSERT_TRUE(SlurmAvailable());
    qvtest::TTempDir farm, local;
    const qvtest::TPovTestScene scene{.name = "orbit scene", .frames = 12};
    qvtest::WritePovTestScene(farm.Path(), scene);
    qvtest::WritePovTestScene(local.Path(), scene);
    auto job = [&](const fs::path& folder) {
        return TPovRenderJob{
            .folder = folder, .iniFile = "orbit scene.ini", .firstFrame = 1, .lastFrame = 12, .jobs = 4};
    };
    int lastDone = -1;
    // The progress callback must always report a total of 12 and a done count that never goes
    // down; returning true lets the render go on.
    const TPovRenderResult a = RenderOnSlurm(job(farm.Path()), [&](int done, int total) {
        EXPECT_EQ(total, 12);
        EXPECT_GE(done, lastDone);
        lastDone = done;
        return true;
    });
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(lastDone, 12);
    const TPovRenderResult b = RenderLocal(job(local.Path()));
    ASSERT_TRUE(b.ok) << b.error;
    ASSERT_EQ(a.framesWritten.size(), 12u);
    ASSERT_EQ(b.framesWritten.size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(a.framesWritten[i].filename(), b.framesWritten[i].filename());
        // Farm frames and local frames must match in file name and pixel data, frame by frame.
        EXPECT_EQ(qvtest::PngPixelData(a.framesWritten[i]), qvtest::PngPixelData(b.framesWritten[i]))
            << a.framesWritten[i];
    }

    // The job script: one frame range per array task, arguments single-quoted, the file name double-quoted
    // inside its argument.
    const std::string text = qvtest::ReadFile(farm / "orbit scene.slurm.sh");
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // Twelve frames over four tasks give three frames each, so task 1 renders +SF1 to +EF3 and
    // task 4 renders +SF10 to +EF12.
    EXPECT_NE(text.find("1) exec 'povray' '\"orbit scene.ini\"' '-D' \"+WT${SLURM_CPUS_PER_TASK:-1}\" '+SF1' "
                        "'+EF3' ;;\n"),
              std::string::npos)
        << text;
    EXPECT_NE(
        text.find("4) exec 'povray' '\"orbit scene.ini\"' '-D' \"+WT${SLURM_CPUS_PER_TASK:-1}\" '+SF10' "
                  "'+EF12' ;;\n"),
        std::string::npos)
        << text;
}

TEST_F(PovRenderOnPrivateSlurm, ReportsMissingFramesWithPovraysMessage) {
    qvtest::TTempDir dir;
    // A "%" in the name must not turn into a Slurm file name pattern (the logs are read back by name).
    qvtest::WritePovTestScene(dir.Path(),
                              {.name = "broken 50%", .frames = 4, .extraSceneText = "sphere { 0, 1\n"});
    const TPovRenderResult r =
        RenderOnSlurm({.folder = dir.Path(), .iniFile = "broken 50%.ini", .lastFrame = 4});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.framesWritten.empty());
    EXPECT_EQ(r.missingFrames, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
    // The error stays on one line and names the missing frames together with each task's state.
    EXPECT_NE(r.error.find("ended without frames 1, 2, 3, 4 (task 1 FAILED"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("Parse Error"), std::string::npos) << r.error;
    // The default: one array task per CPU of the partition (the private node has this machine's cores).
    const std::string text = qvtest::ReadFile(dir / "broken 50%.slurm.sh");
    size_t tasks = 0;
    // Counts the array tasks by their ") exec " entries in the job script.
    for (size_t at = text.find(") exec "); at != std::string::npos; at = text.find(") exec ", at + 1))
        ++tasks;
    // With no jobs given, there are min(frames, cores) tasks and at least one: 4 frames on 8 cores
    // give 4, and a core count of 0 gives 1.
    EXPECT_EQ(tasks, std::min<size_t>(4, std::max(1u, std::thread::hardware_concurrency())));
}

TEST_F(PovRenderOnPrivateSlurm, CancelCancelsTheJob) {
    qvtest::TTempDir dir;
    qvtest::WritePovTestScene(dir.Path(),
                              {.name = "long", .frames = 12, .width = 640, .height = 480, .quality = 9});
    const TPovRenderResult r =
        RenderOnSlurm({.folder = dir.Path(), .iniFile = "long.ini", .lastFrame = 12, .jobs = 2},
                      [](int, int) { return false; });
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("Rendering cancelled: Slurm job "), std::string::npos) << r.error;
    // Every one of the 12 frames is either written or listed as missing.
    EXPECT_EQ(r.framesWritten.size() + r.missingFrames.size(), 12u);
    // An empty queue shows the cancelled job has been removed from Slurm.
    const TCapturedRun q = RunCaptured("squeue", {"-h", "-o", "%i %T"});
    EXPECT_EQ(Trim(q.output), "") << "jobs left in the queue";
}

} // namespace
} // namespace qv::exporter
