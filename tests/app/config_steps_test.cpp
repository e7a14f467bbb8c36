// The configuration's start-up and shut-down steps, its questions, and the qvx config commands.
#include "app/config_steps.h"
#include "app/folder_chooser.h"
#include "app/paths.h"
#include "app/startup.h"
#include "apps/qvx/qvx_commands.h"
#include "tests/app/config_fixture.h"
#include "tests/support/golden.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace qv;
using qvtest::ConfigBench;
namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using ConfigStepsTest = ConfigBench;

// EnsureLDrawDir first shows a message containing "LDraw base folder was not found". On Yes it
// opens the chooser. While the chosen folder is not a library, it shows a "No LDraw library"
// message and reopens the chooser starting at the rejected folder. No, or a cancelled chooser,
// returns false and leaves the folder invalid. Trace of the first case: Yes, then invalid, then
// valid gives true, two messages and two chooser calls.
TEST_F(ConfigStepsTest, EnsureLDrawDirAsksUntilAValidFolderOrNoOrCancel) {
    // valid has parts and p subfolders. Its parent "found" lacks them, so the chooser rejects it.
    const std::string valid = MakeLDrawTree(tmp / "found/ldraw");
    const std::string invalid = (tmp / "found").string();
    struct Case {
        const char* name;
        std::vector<TMsgButton> answers;
        std::vector<std::optional<std::string>> folders;
        bool result;
        size_t questions, chooserShown;
    } cases[] = {
        {"yes, wrong folder, then the right one", {TMsgButton::Yes}, {invalid, valid}, true, 2, 2},
        {"no", {TMsgButton::No}, {}, false, 1, 0},
        {"yes, then cancel", {TMsgButton::Yes}, {std::nullopt}, false, 1, 1},
        {"yes, wrong folder, then cancel", {TMsgButton::Yes}, {invalid, std::nullopt}, false, 2, 2},
    };
    for (const Case& k : cases) {
        // A fresh dialog and chooser for each case means the shown lists and queued answers belong
        // to this case only.
        THeadlessPlatform headless;
        TScriptedFolderChooser chooser;
        for (TMsgButton b : k.answers)
            headless.dialog.Answer(b);
        for (const auto& f : k.folders)
            f ? chooser.Answer(*f) : chooser.Cancel();
        TConfig c(Folders());
        c.LoadDefaults();
        // The bench has cleared LDRAWDIR and set an empty PATH, and the program folder has no
        // starter library. So after LoadDefaults alone the folder is invalid, and every case
        // begins with the first question.
        ASSERT_FALSE(c.LDrawDirValid()) << k.name;
        EXPECT_EQ(c.EnsureLDrawDir(&headless.dialog, &chooser), k.result) << k.name;
        EXPECT_EQ(c.LDrawDirValid(), k.result) << k.name;
        if (k.result) {
            EXPECT_EQ(c.ldrawDir, valid) << k.name;
        }
        const auto& shown = headless.dialog.Shown();
        ASSERT_EQ(shown.size(), k.questions) << k.name;
        EXPECT_THAT(shown[0].text, HasSubstr("LDraw base folder was not found")) << k.name;
        if (k.questions > 1) {
            EXPECT_THAT(shown[1].text, HasSubstr("No LDraw library")) << k.name;
        }
        ASSERT_EQ(chooser.Shown().size(), k.chooserShown) << k.name;
        if (k.chooserShown > 1) {
            // The second chooser call must start at the folder just rejected.
            EXPECT_EQ(chooser.Shown()[1].startFolder, invalid) << k.name;
        }
        for (const auto& s : chooser.Shown())
            EXPECT_EQ(s.title, "Select the LDraw base folder") << k.name;
        // Zero means every queued folder or cancel was used, so the chooser was shown no more and
        // no less often than scripted.
        EXPECT_EQ(chooser.UnusedAnswers(), 0u) << k.name;
    }
}

// With a valid library already set, EnsureLDrawDir returns true without any message. The chooser
// is passed in but never used.
TEST_F(ConfigStepsTest, EnsureLDrawDirAsksNothingWhenTheFolderIsValid) {
    TConfig c(Folders());
    c.LoadDefaults();
    c.SetLDrawDir(MakeLDrawTree(tmp / "lib"));
    TScriptedFolderChooser chooser;
    EXPECT_TRUE(c.EnsureLDrawDir(&platform.dialog, &chooser));
    EXPECT_TRUE(platform.dialog.Shown().empty());
}

TEST_F(ConfigStepsTest, TheDeprecatedFileQuestionIsAskedOnce) {
    const fs::path old = tmp / "data/data/customColors.xml";
    fs::create_directories(old.parent_path());
    qvtest::WriteFile(old, "<colors/>");
    // The entry names the file relative to the data root, with a backslash, and carries an
    // attribute the program does not use. Saving writes the name with a slash, keeps that
    // attribute and adds asked="true".
    PlaceText("<QuarvenithConfigFile><depreciatedFiles><file name=\"data\\customColors.xml\" keep=\"me\"/>"
              "</depreciatedFiles></QuarvenithConfigFile>");
    auto c = Loaded();
    platform.dialog.Answer(TMsgButton::No);
    CheckDeprecatedFiles(*c, &platform.dialog);
    ASSERT_EQ(platform.dialog.Shown().size(), 1u);
    EXPECT_THAT(platform.dialog.Shown()[0].text, HasSubstr(old.string()));
    EXPECT_TRUE(fs::exists(old)); // answered no
    // The second call in the same run shows nothing new, because the entry is already marked as
    // asked.
    CheckDeprecatedFiles(*c, &platform.dialog);
    EXPECT_EQ(platform.dialog.Shown().size(), 1u);
    ASSERT_TRUE(c->Save());
    EXPECT_THAT(qvtest::ReadFile(ConfigFile()),
                HasSubstr("<file name=\"data/customColors.xml\" keep=\"me\" asked=\"true\"/>"));
    // After a restart it is still remembered.
    auto again = Loaded();
    CheckDeprecatedFiles(*again, &platform.dialog);
    EXPECT_EQ(platform.dialog.Shown().size(), 1u);
}

// No config.xml is placed here, yet the same file is still checked, so the defaults themselves
// list data/customColors.xml. Yes deletes it.
TEST_F(ConfigStepsTest, TheDeprecatedFileIsDeletedOnYes) {
    const fs::path old = tmp / "data/data/customColors.xml";
    fs::create_directories(old.parent_path());
    qvtest::WriteFile(old, "<colors/>");
    auto c = Loaded();
    platform.dialog.Answer(TMsgButton::Yes);
    CheckDeprecatedFiles(*c, &platform.dialog);
    EXPECT_FALSE(fs::exists(old));
}

// The steps as the desktop program registers them, run by the spine: the settings are loaded at
// start, feed the log and the first-project choice, and config.xml is written at shut-down.
TEST_F(ConfigStepsTest, TheSpineLoadsAtStartAndWritesAtShutDown) {
    fs::create_directories(tmp / "data/projects");
    qvtest::WriteFile(tmp / "data/projects/robot.qpj", "");
    // The recent project is stored relative to the data root and the file exists. So the
    // first-project choice passes its absolute path to the open handler.
    PlaceText("<QuarvenithConfigFile><System maxLogFileCount=\"0\"/><online asked=\"true\"/>"
              "<Projects><Recent><File name=\"projects/robot.qpj\"/></Recent></Projects>"
              "</QuarvenithConfigFile>");
    // RegisterConfigSteps puts the configuration's start-up and shut-down steps on the spine. The
    // services give it the scripted chooser and this bench's folders, and the spine then creates
    // the global Config and Log itself.
    TApplicationSpine spine;
    TScriptedFolderChooser chooser;
    TConfigStepServices services;
    services.folderChooser = &chooser;
    services.folders = [this] { return Folders(); };
    RegisterConfigSteps(spine, services);
    std::string opened;
    // The open handler records the file it was given and reports success when that name is not
    // empty.
    spine.SetProjectHandlers([&](const std::string& f) { return !(opened = f).empty(); }, [] {});
    ASSERT_TRUE(spine.InitializeApplication({}));
    ASSERT_NE(Config, nullptr);
    EXPECT_EQ(Log->LogFolder(), DataRoot() + "logs/");
    // The LDraw question comes up during InitializeWorkspace, so its answer must be queued before
    // that call.
    platform.dialog.Answer(TMsgButton::No); // no LDraw folder: do not browse
    std::string file;
    TFileKind kind;
    spine.InitializeWorkspace(file, kind);
    EXPECT_EQ(opened, DataRoot() + "projects/robot.qpj");
    Config->AddRecentProject("/p/new.qpj");
    // Removing config.xml proves that the shut-down steps write a new file, and that it contains
    // the project added after start-up.
    fs::remove(ConfigFile());
    spine.DeinitializeApplication();
    spine.FinalizeApplication();
    Log = new TLog(); // the spine freed it; the bench frees this one
    EXPECT_EQ(Config, nullptr);
    EXPECT_THAT(qvtest::ReadFile(ConfigFile()), HasSubstr("<File name=\"/p/new.qpj\"/>"));
}

class QvxConfigTest : public ConfigBench {
protected:
    // Runs the qvx command line in-process and captures its standard and error output in two
    // string streams. Both streams are emptied before each run, so every call sees only its own
    // output.
    int Qvx(std::vector<std::string> args) {
        out.str({});
        err.str({});
        delete Log; // qvx makes its own
        Log = nullptr;
        const int rc = qvx::Run(args, out, err);
        Log = new TLog();
        return rc;
    }
    std::ostringstream out, err;
};

// config check loads the given file, prints the load log and returns kFailed for an unreadable
// file. The masks replace the data folder and the program folder, so the golden text does not
// depend on where the test runs. Without a file it checks the data root's config.xml. --monitor is
// not accepted by check and gives kUsage.
TEST_F(QvxConfigTest, CheckPrintsTheLogOfTheLoadAndFailsOnABrokenFile) {
    const std::string broken = (qvtest::DataDir() / "config/broken.xml").string();
    EXPECT_EQ(Qvx({"config", "check", broken}), qvx::kFailed);
    // Without a library set or found, the starter library beside the program is used (and logged).
    const std::vector<qvtest::TGoldenMask> masks{qvtest::DataMask(), {ProgramFolder(), "<program>/"}};
    EXPECT_TRUE(qvtest::MatchesGolden("qvx/config_check_broken.txt", out.str(), masks));
    EXPECT_FALSE(fs::exists(broken + ".bad")); // checking never moves the file
    const std::string good = (qvtest::DataDir() / "config/v1_0.xml").string();
    EXPECT_EQ(Qvx({"config", "check", good}), qvx::kOk);
    EXPECT_TRUE(qvtest::MatchesGolden("qvx/config_check_v1_0.txt", out.str(), masks));
    // Without a file: the data root's config.xml, here missing.
    EXPECT_EQ(Qvx({"config", "check"}), qvx::kOk);
    EXPECT_THAT(out.str(), HasSubstr(ConfigFile().string()));
    EXPECT_THAT(out.str(), HasSubstr("Warning: No configuration file found, will use defaults."));
    EXPECT_EQ(Qvx({"config", "check", "--monitor", "1,2,3"}), qvx::kUsage);
}

// config write loads the input, clamps each workspace to its monitor and writes the result like a
// shut-down. With --monitor 0,0,1280,1024, workspace 0 goes from 5000, -50, 100, 100000 to 1280 −
// 32 = 1248, 0, 500, 1024. Workspace 1 on 1280,0,800,600 goes to 1280 + 800 − 32 = 2048, keeps top
// 10, and is cut to 800 by 600.
TEST_F(QvxConfigTest, WriteProducesWhatShutDownWrites) {
    const std::string in = (tmp / "in.xml").string(), outFile = (tmp / "out.xml").string();
    qvtest::WriteFile(in, "<QuarvenithConfigFile><Workspaces>"
                          "<Workspace id=\"0\" posSize=\"5000, -50, 100, 100000, TRUE\"/>"
                          "<Workspace id=\"1\" posSize=\"3000, 10, 900, 700, false\"/></Workspaces>"
                          "<Scripting maxRunTime=\"1\"/></QuarvenithConfigFile>");
    EXPECT_EQ(Qvx({"config", "write", in, outFile}), qvx::kOk);
    // Workspaces are clamped to the monitors: the second names no monitor and is kept as it was.
    std::string written = qvtest::ReadFile(outFile);
    EXPECT_TRUE(qvtest::MatchesGolden("config/write_clamped.xml", written, {{tmp.Path().string(), "<tmp>"}}));

    EXPECT_EQ(Qvx({"config", "write", in, outFile, "--monitor", "0,0,1280,1024", "--monitor=1280,0,800,600"}),
              qvx::kOk);
    written = qvtest::ReadFile(outFile);
    EXPECT_THAT(written, HasSubstr("posSize=\"1248, 0, 500, 1024, true\""));
    EXPECT_THAT(written, HasSubstr("posSize=\"2048, 10, 800, 600, false\""));

    // The same bytes as a configuration saved by the program itself.
    EXPECT_EQ(Qvx({"config", "write", outFile}), qvx::kOk);
    // The single-argument write must give exactly the bytes of a TConfig that was loaded with
    // defaults, validated and saved to an explicit file name.
    TConfig c(Folders(), (tmp / "direct.xml").string());
    c.LoadDefaults();
    c.Validate();
    ASSERT_TRUE(c.Save());
    EXPECT_EQ(qvtest::ReadFile(outFile), qvtest::ReadFile(tmp / "direct.xml"));
    // Without any file argument, write is a usage error.
    EXPECT_EQ(Qvx({"config", "write"}), qvx::kUsage);
}

} // namespace
