/*
 * Runs the application spine headless, from initialization through finalization, and checks which
 * project the workspace step opens. The choice depends on the configuration a previous run saved.
 * SetUp points QUARVENITH_HOME and the config step services at folders under a temporary
 * directory, and TearDown unsets the variable. PreviousRun saves the recent list and the
 * new-project flag. StartAndStop then starts up, copies the log lines, shuts everything down and
 * returns the file name that was open.
 */
#include "app/config.h"
#include "app/config_steps.h"
#include "app/log.h"
#include "app/platform_headless.h"
#include "app/startup.h"
#include "model/model_steps.h"
#include "model/object_manager.h"
#include "model/project_manager.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace qv;

// A whole headless start and stop with the configuration in a data root of its own.
class ProjectStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument, 1, overwrites any value already in the environment.
        setenv("QUARVENITH_HOME", (dir / "data").c_str(), 1);
        std::filesystem::create_directories(dir / "program");
        // PreviousRun and the spine get their configuration from these same folders, so the spine
        // reads what PreviousRun saved.
        services.folders = [this] {
            return TConfigFolders{(dir / "program/").string(), (dir / "data/").string()};
        };
    }
    void TearDown() override { unsetenv("QUARVENITH_HOME"); }

    // The configuration a previous run left: `recent` at the top of the list.
    void PreviousRun(const std::string& recent, bool lastWasNew) {
        TConfig config(services.folders());
        // Loading first keeps whatever the configuration already held before the new entry is
        // added.
        config.LoadConfig();
        config.AddRecentProject(recent);
        config.lastPrjWasNew = lastWasNew;
        // An assertion failure here only returns from this helper; the test itself goes on.
        ASSERT_TRUE(config.Save());
    }
    // Starts, records the project that was opened, and shuts down.
    std::string StartAndStop(std::vector<std::string> arguments = {}) {
        TManagers managers; // outlives the spine, whose steps fill it
        TApplicationSpine spine;
        RegisterConfigSteps(spine, services);
        // The model steps fill these managers and read the startup settings.
        RegisterModelSteps(spine, managers, {}, &StartupSettings);
        // Only the project matters here: no LDraw folder question, no online check.
        for (TWorkspaceStep step :
             {TWorkspaceStep::EnsureLDrawDir, TWorkspaceStep::DeprecatedFiles, TWorkspaceStep::OnlineCheck})
            spine.SetStep(step, [] {});
        EXPECT_TRUE(spine.InitializeApplication(arguments));
        EXPECT_NE(managers.objects, nullptr);
        std::string file;
        TFileKind kind = fkNone;
        EXPECT_TRUE(spine.InitializeWorkspace(file, kind));
        const std::string opened = managers.projects ? managers.projects->FileName() : "<none>";
        for (const TLogLine& l : Log->Lines())
            lines.push_back(l.text.substr(TLog::kTimeWidth));
        spine.DeinitializeApplication();
        // Deinitializing leaves the objects closing; finalizing then clears both managers.
        EXPECT_TRUE(managers.objects->Closing());
        spine.FinalizeApplication();
        EXPECT_EQ(managers.objects, nullptr);
        EXPECT_EQ(managers.projects, nullptr);
        return opened;
    }
    bool Logged(const std::string& text) const {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    qvtest::TTempDir dir;
    THeadlessPlatform platform;
    TConfigStepServices services;
    std::vector<std::string> lines;
};

TEST_F(ProjectStartupTest, TheLastProjectIsOpenedAgain) {
    const std::string project = (dir / "last.qpj").string();
    qvtest::WriteFile(project, qvtest::ReadFile(qvtest::DataDir() / "projects/roundtrip.qpj"));
    PreviousRun(project, false);
    // With a file that exists and the flag clear, the restart reopens the last project.
    EXPECT_EQ(StartAndStop(), project);
    EXPECT_TRUE(Logged("Loading project \"" + project + "\"."));
}

TEST_F(ProjectStartupTest, AMissingOrNewLastProjectGivesANewOne) {
    const struct {
        const char* name;
        bool exists, lastWasNew;
    } cases[] = {{"missing", false, false}, {"last was new", true, true}};
    for (const auto& c : cases) {
        // Lines build up across StartAndStop calls, so each case clears them first.
        lines.clear();
        const std::string project = (dir / "gone.qpj").string();
        if (c.exists)
            qvtest::WriteFile(project, qvtest::ReadFile(qvtest::DataDir() / "projects/roundtrip.qpj"));
        PreviousRun(project, c.lastWasNew);
        EXPECT_EQ(StartAndStop(), "") << c.name;
        EXPECT_TRUE(Logged("Creating new project.")) << c.name;
        EXPECT_FALSE(Logged("Loading project")) << c.name;
        // Removed so the next case controls for itself whether the file exists.
        std::filesystem::remove(project);
    }
}

} // namespace
