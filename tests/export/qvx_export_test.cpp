// qvx export povray: its outputs, exit codes and one-line errors.

#include "tests/export/pov_fixture.h"
#include "tests/support/qvx_run.h"

#include <algorithm>

namespace {

namespace fs = std::filesystem;

class QvxExportPovray : public ::testing::Test {
protected:
    // home_ is declared before env_ and so is built first, which means its path already exists
    // when QUARVENITH_HOME is set.
    QvxExportPovray() : env_("QUARVENITH_HOME", home_.Path().string().c_str()) {}

    // Each run exports the demo package with the starter library, followed by the test's own
    // arguments.
    qvtest::TQvxResult Run(std::vector<std::string> extra) {
        // The demo's package: the options are the settings' (the demo project's monitor has its own).
        std::vector<std::string> args{"export", "povray",
                                      (qvtest::SourceDir() / "data/demo/demo.qpk").string(), "--library",
                                      (qvtest::SourceDir() / "data/ldraw-starter").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return qvtest::RunQvx(args);
    }
    // Counts newline characters, so a one-line error holds exactly one.
    static size_t LineCount(const std::string& s) {
        return static_cast<size_t>(std::count(s.begin(), s.end(), '\n'));
    }
    // Wraps the given POV element in a config file with CRLF line ends and writes it where
    // QUARVENITH_HOME points.
    void Config(const std::string& pov) {
        fs::create_directories(home_ / "data");
        qvtest::WriteFile(home_ / "data" / "config.xml",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                          "<QuarvenithConfigFile strucVer=\"1.2\">\r\n <Export>\r\n  " +
                              pov + "\r\n </Export>\r\n</QuarvenithConfigFile>\r\n");
    }

    qvtest::TTempDir home_;
    qvtest::TScopedEnv env_;
};

TEST_F(QvxExportPovray, WritesTheWholeAnimationWithTheConfiguredOptions) {
    // colorPrefix "col" turns the material names into col16 and so on, and genBAT adds demo.sh
    // next to the INI.
    Config("<POV><Conversion colorPrefix=\"col\"/><Execute genBAT=\"true\"/></POV>");
    const qvtest::TQvxResult r =
        Run({"--animation", "Demo", "--monitor", "monitor", "--out", (home_ / "o").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("frames: 200\n"), std::string::npos) << r.out;
    const std::string script = qvtest::ReadFile(home_ / "o" / "demo.pov");
    EXPECT_NE(script.find("#declare col16 = texture {"), std::string::npos);
    EXPECT_NE(script.find("#declare frameCnt=200;"), std::string::npos);
    EXPECT_NE(script.find("// Export range: all, frames 0 to 199 (0:00:00.00 - 0:00:07.24)"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(home_ / "o" / "demo.ini"));
    EXPECT_TRUE(fs::exists(home_ / "o" / "demo.sh"));
    const qvtest::TQvxResult w = Run(
        {"--animation", "Demo", "--monitor", "Monitor", "--out", (home_ / "w").string(), "--frames", "5:9"});
    ASSERT_EQ(w.code, 0) << w.err;
    EXPECT_NE(w.out.find("frames: 5\n"), std::string::npos) << w.out;
    EXPECT_NE(qvtest::ReadFile(home_ / "w" / "demo.ini").find("Final_Frame=5\r\n"), std::string::npos);
}

// The shipped demo project's monitor exports the whole walk on the floor it ships with.
TEST_F(QvxExportPovray, TheDemoProjectsMonitorExportsTheWholeWalkOnItsFloor) {
    // The .qpj project is used here instead of the bare package, so the monitor's own settings,
    // including its floor, apply.
    const qvtest::TQvxResult r = qvtest::RunQvx(
        {"export", "povray", (qvtest::SourceDir() / "data/demo/demo.qpj").string(), "--animation", "Demo",
         "--monitor", "Monitor", "--out", (home_ / "o").string(), "--library",
         (qvtest::SourceDir() / "data/ldraw-starter").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("frames: 200\n"), std::string::npos) << r.out;
    const std::string script = qvtest::ReadFile(home_ / "o" / "demo.pov");
    EXPECT_NE(script.find("#include \"floor.inc\""), std::string::npos);
    // The floor include must be copied into the output unchanged.
    EXPECT_EQ(qvtest::ReadFile(home_ / "o" / "floor.inc"),
              qvtest::ReadFile(qvtest::SourceDir() / "data/demo/floor.inc"));
    EXPECT_NE(qvtest::ReadFile(home_ / "o" / "demo.ini").find("Width=640\r\n"), std::string::npos);
}

TEST_F(QvxExportPovray, ErrorsAreOneLineAndExitOne) {
    const std::string out = (home_ / "o").string();
    // Writes "file" as a plain file, so that "file/sub" cannot be created as a folder.
    qvtest::WriteFile(home_ / "file", "x");
    struct TCase {
        std::vector<std::string> args;
        const char* message;
    };
    const TCase cases[] = {
        {{"--animation", "Nope", "--monitor", "Monitor", "--out", out}, "no animation named \"Nope\""},
        {{"--animation", "Demo", "--monitor", "Nope", "--out", out}, "has no monitor \"Nope\""},
        {{"--animation", "Demo", "--monitor", "Monitor", "--out", out, "--frames", "300:310"},
         "outside the animation"},
        {{"--animation", "Demo", "--monitor", "Monitor", "--out", (home_ / "file" / "sub").string()},
         "could not be created"},
    };
    for (const TCase& c : cases) {
        const qvtest::TQvxResult r = Run(c.args);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_EQ(LineCount(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Leaving out --monitor is a usage error and exits 2, not 1.
    const qvtest::TQvxResult usage = Run({"--animation", "Demo", "--out", out});
    EXPECT_EQ(usage.code, 2) << usage.err;
}

TEST_F(QvxExportPovray, AMissingPovrayIsOneLine) {
    // Sets a POV-Ray path that does not exist, so --render has to fail with a one-line message.
    Config("<POV povrayExe=\"/nonexistent/povray\"/>");
    const qvtest::TQvxResult r = Run({"--animation", "Demo", "--monitor", "Monitor", "--out",
                                      (home_ / "o").string(), "--frames", "0:0", "--render"});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(LineCount(r.err), 1u) << r.err;
}

TEST_F(QvxExportPovray, SlurmWithoutSlurmSaysSo) {
    // The check needs Slurm to be unavailable, so a machine where a controller answers skips it.
    if (qv::exporter::SlurmAvailable()) GTEST_SKIP() << "a Slurm controller answers on this machine";
    const qvtest::TQvxResult r = Run({"--animation", "Demo", "--monitor", "Monitor", "--out",
                                      (home_ / "o").string(), "--frames", "0:0", "--slurm"});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(LineCount(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("Slurm"), std::string::npos) << r.err;
}

TEST_F(QvxExportPovray, RenderReportsTheFramesWritten) {
    POVTEST_NEED_POVRAY();
    // A small, low-quality picture without antialiasing keeps the four-frame render quick.
    Config("<POV><Rendering qLevel=\"lev03\" dimW=\"64\" dimH=\"36\"><Antialias "
           "enabled=\"false\"/></Rendering></POV>");
    const qvtest::TQvxResult r = Run({"--animation", "Demo", "--monitor", "Monitor", "--out",
                                      (home_ / "o").string(), "--frames", "0:3", "--render", "--jobs", "2"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("frames_written: 4\n"), std::string::npos) << r.out;
}

} // namespace

namespace {

TEST(QvxExportPovrayProject, TheMonitorsOwnOptionsWin) {
    povtest::TDemo demo;
    ASSERT_TRUE(demo.Ok()) << demo.Error();
    // The first monitor's id links the project's window options below to that monitor.
    const std::string id = demo.Animation().Monitors().At(0)->GetId();
    ASSERT_FALSE(id.empty());
    qvtest::WriteFile(demo.Folder() / "demo.qpj",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                      "<QuarvenithProject strucVer=\"1.2\">\r\n"
                      " <Workspaces>\r\n"
                      "  <Workspace index=\"0\">\r\n"
                      "   <Objects>\r\n"
                      "    <Object id=\"" +
                          id +
                          "\">\r\n"
                          "     <Windows>\r\n"
                          "      <Window aspectRatio=\"1.3300\" curMonitor=\"Camera 1\">\r\n"
                          "       <Exports>\r\n"
                          "        <POV>\r\n"
                          "         <Conversion colorPrefix=\"mon\" defFileName=\":aniName:.pov\"/>\r\n"
                          "        </POV>\r\n"
                          "       </Exports>\r\n"
                          "      </Window>\r\n"
                          "     </Windows>\r\n"
                          "    </Object>\r\n"
                          "   </Objects>\r\n"
                          "  </Workspace>\r\n"
                          " </Workspaces>\r\n"
                          " <Packages>\r\n"
                          "  <Package Name=\"demo.qpk\"/>\r\n"
                          " </Packages>\r\n"
                          "</QuarvenithProject>\r\n");
    const qvtest::TQvxResult r =
        qvtest::RunQvx({"export", "povray", (demo.Folder() / "demo.qpj").string(), "--animation", "Demo",
                        "--monitor", "Monitor", "--out", (demo.Folder() / "o").string(), "--frames", "0:1",
                        "--library", (qvtest::SourceDir() / "data/ldraw-starter").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string script = qvtest::ReadFile(demo.Folder() / "o" / "Demo.pov");
    EXPECT_NE(script.find("#declare mon16 = texture {"), std::string::npos);
    // The monitor's own options win: the prefix "mon" is used, :aniName: gives Demo.pov, and an
    // aspect ratio of 1.3300 is written as 1.33.
    EXPECT_NE(script.find("#declare aspectRatio=1.33;"), std::string::npos);
}

} // namespace
