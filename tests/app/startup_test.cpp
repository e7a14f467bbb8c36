/*
 * Drives TApplicationSpine, which runs start-up as a fixed order of named steps, lets code place
 * extra steps before or after fixed ones, and later runs deinit and free sequences. Tests plug in
 * fakes for the single-instance lock and the splash host, set or insert steps that write to the
 * global Log, and then read the log lines or the log file under QUARVENITH_HOME to check order and
 * outcome. InitializeApplication creates the global Log, InitializeWorkspace handles the
 * command-line file and hides the splash, and DeinitializeApplication and FinalizeApplication
 * release everything, leaving Log null. Other cases cover failing steps, a second instance,
 * command-line switches, hand-overs, splash nesting and an unwritable data root.
 */
#include "app/log.h"
#include "app/paths.h"
#include "app/platform_headless.h"
#include "app/startup.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace qv;
namespace fs = std::filesystem;

// Lock double: Acquire returns whatever result the test set, hand-overs are recorded in order, and
// Release only sets a flag.
class TFakeLock : public ISingleInstance {
public:
    TResult result = TResult::Acquired;
    std::vector<std::string> handedOver;
    bool released = false;
    TResult Acquire() override { return result; }
    void HandOver(const std::string& f) override { handedOver.push_back(f); }
    void Release() override { released = true; }
};

// Splash double that counts creations and frees and sums the requested sleep in milliseconds, so
// tests check nesting without waiting.
class TFakeSplash : public ISplashHost {
public:
    int created = 0, freed = 0, slept = 0;
    void CreateSplash() override { ++created; }
    void FreeSplash() override { ++freed; }
    void Sleep(int ms) override { slept += ms; }
};

// Runs with a data root of its own, headless services, and a log that is freed at the end.
class SpineTest : public ::testing::Test {
protected:
    // The data root comes from QUARVENITH_HOME; a fresh folder per test keeps the log files of
    // different tests apart.
    void SetUp() override { setenv("QUARVENITH_HOME", home.Path().c_str(), 1); }
    void TearDown() override {
        // A test that stops before FinalizeApplication can leave the global Log in place, so it is
        // deleted here; deleting a null pointer does nothing.
        delete Log;
        Log = nullptr;
        unsetenv("QUARVENITH_HOME");
    }
    std::vector<std::string> Bodies() const {
        // Log lines with the time column of TLog::kTimeWidth characters removed.
        std::vector<std::string> out;
        for (const auto& l : Log->Lines())
            out.push_back(l.text.substr(TLog::kTimeWidth));
        return out;
    }
    qvtest::TTempDir home;
    THeadlessPlatform platform;
    TFakeLock lock;
    TFakeSplash splash;
    TApplicationSpine spine;
};

TEST_F(SpineTest, ManagersAreCreatedInOrderAndFreedInReverseWithConfigBeforeMiniFigs) {
    // Steps inserted at the same place run in the order they were inserted, when creating and when
    // freeing: InputManager then ScriptEngine after CreateResources, ScriptEngine then
    // InputManager after Library. MiniFigGen is created after CreateWorkspaces even though no step
    // was set at that place.
    spine.SetSingleInstance(&lock);
    spine.SetSplashHost(&splash);
    // Returns a start step that logs "create <name>" and reports success; the name is copied into
    // the closure so it outlives this call.
    auto create = [](const char* name) {
        return [n = std::string(name)] {
            Log->Add(llDetail, "create " + n);
            return true;
        };
    };
    auto free = [](const char* name) { return [n = std::string(name)] { Log->Add(llDetail, "free " + n); }; };
    // The layers still to come add their managers at their places, before or after the steps of this
    // version registered theirs: the place decides the order, not the time of registration.
    spine.InsertStep(StepAfter(TStartStep::CreateResources), "CreateInputManager", create("InputManager"));
    spine.InsertStep(StepAfter(TStartStep::CreateResources), "CreateScriptEngine", create("ScriptEngine"));
    spine.InsertStep(StepAfter(TFreeStep::Packages), "FreeActionClasses",
                     free("AniActionClassManager"));
    spine.InsertStep(StepAfter(TFreeStep::Library), "FreeScriptEngine", free("ScriptEngine"));
    spine.InsertStep(StepAfter(TFreeStep::Library), "FreeInputManager", free("InputManager"));
    const std::pair<TStartStep, const char*> creates[] = {
        {TStartStep::CreateConfig, "Config"},
        {TStartStep::CreateLanguage, "LanguageManager"},
        {TStartStep::CreateResources, "ResourceManager"},
        {TStartStep::CreateLDLibrary, "LDLibrary"},
        {TStartStep::CreateWindowManager, "WindowManager"},
        {TStartStep::CreateObjectManager, "ObjectManager"},
        {TStartStep::CreatePackageManager, "PackageManager"},
        {TStartStep::CreateProjectManager, "ProjectManager"},
    };
    for (const auto& [step, name] : creates)
        spine.SetStep(step, create(name));
    spine.InsertStep(StepAfter(TStartStep::CreateLDLibrary), "CreateSuggestionDB",
                     create("SuggestionDBManager"));
    spine.InsertStep(StepBefore(TStartStep::CreatePackageManager), "CreateActionClasses",
                     create("AniActionClassManager"));
    spine.InsertStep(StepAfter(TStartStep::CreateWorkspaces), "CreateMiniFigGen",
                     create("MiniFigGenManager"));
    const std::pair<TFreeStep, const char*> frees[] = {
        {TFreeStep::Projects, "ProjectManager"},
        {TFreeStep::Packages, "PackageManager"},
        {TFreeStep::Objects, "ObjectManager"},
        {TFreeStep::Library, "LDLibrary"},
        {TFreeStep::Resources, "ResourceManager"},
        {TFreeStep::Language, "LanguageManager"},
        {TFreeStep::Config, "Config"},
    };
    for (const auto& [step, name] : frees)
        spine.SetStep(step, free(name));
    spine.InsertStep(StepAfter(TFreeStep::Objects), "FreeSuggestionDB", free("SuggestionDBManager"));
    spine.InsertStep(StepAfter(TFreeStep::Config), "FreeMiniFigGen", free("MiniFigGenManager"));
    // FreeWindowManager belongs to the deinit sequence that DeinitializeApplication runs, so it is
    // logged before every free step.
    spine.SetStep(TDeinitStep::FreeWindowManager, [] { Log->Add(llDetail, "free WindowManager"); });

    ASSERT_TRUE(spine.InitializeApplication({}));
    EXPECT_EQ(splash.created, 1);
    std::string file;
    TFileKind kind;
    // InitializeWorkspace frees the splash created during start-up, so afterwards it is no longer
    // visible.
    EXPECT_TRUE(spine.InitializeWorkspace(file, kind));
    EXPECT_EQ(splash.freed, 1);
    EXPECT_FALSE(spine.SplashVisible());
    spine.DeinitializeApplication();
    spine.FinalizeApplication();
    // FinalizeApplication releases the lock and deletes the global Log.
    EXPECT_TRUE(lock.released);
    EXPECT_EQ(Log, nullptr);

    // The file holds the whole run, in order.
    const fs::path logs = fs::path(home.Path()) / "logs";
    ASSERT_TRUE(fs::exists(logs));
    std::string text;
    // The logs folder holds the file of this run; the loop keeps the text of the last entry it
    // meets.
    for (const auto& e : fs::directory_iterator(logs))
        text = qvtest::ReadFile(e.path());
    std::vector<std::string> order;
    size_t pos = 0;
    // Each line is time, " | ", body and CRLF; the body is cut at the line end and its leading
    // dots stripped, so ".Done." compares as "Done." whatever its nesting.
    while ((pos = text.find(" | ", pos)) != std::string::npos) {
        size_t end = text.find("\r\n", pos);
        std::string body = text.substr(pos + 3, end - pos - 3);
        while (!body.empty() && body[0] == '.')
            body.erase(0, 1);
        order.push_back(body);
        pos = end;
    }
    // Lines that no test step writes come from the spine itself: the greeting, the old-log
    // clean-up that follows Config, and the closing lines.
    const std::vector<std::string> expected = {"Initializing Quarvenith 1.2.",
                                               "create Config",
                                               "Removing old logfiles.",
                                               "Nothing to do.",
                                               "create LanguageManager",
                                               "create ResourceManager",
                                               "create InputManager",
                                               "create ScriptEngine",
                                               "create LDLibrary",
                                               "create SuggestionDBManager",
                                               "create WindowManager",
                                               "create ObjectManager",
                                               "create AniActionClassManager",
                                               "create PackageManager",
                                               "create ProjectManager",
                                               "create MiniFigGenManager",
                                               "Done initializing, have fun using Quarvenith 1.2.",
                                               "Deinitializing Quarvenith 1.2.",
                                               "free WindowManager",
                                               "free ProjectManager",
                                               "free PackageManager",
                                               "free AniActionClassManager",
                                               "free ObjectManager",
                                               "free SuggestionDBManager",
                                               "free LDLibrary",
                                               "free ScriptEngine",
                                               "free InputManager",
                                               "free ResourceManager",
                                               "free LanguageManager",
                                               "free Config",
                                               "free MiniFigGenManager",
                                               "Done."};
    EXPECT_EQ(order, expected);
}

TEST_F(SpineTest, AFailedLanguageStepEndsStartWithTheFatalDialogAndFreesWhatExists) {
    // A start step returning false stops the sequence: later steps do not run, the fatal dialog
    // appears once, and the splash is freed with no sleep.
    spine.SetSplashHost(&splash);
    spine.SetStep(TStartStep::CreateLanguage, [] {
        Log->Add(llError, "Could not load the language file.");
        return false;
    });
    bool laterRan = false;
    spine.SetStep(TStartStep::CreateLDLibrary, [&] { return laterRan = true; });
    EXPECT_FALSE(spine.InitializeApplication({}));
    EXPECT_FALSE(laterRan);
    ASSERT_EQ(platform.dialog.Shown().size(), 1u);
    EXPECT_EQ(platform.dialog.Shown()[0].text, "Fatal error, can not initialize. See log for details.");
    EXPECT_EQ(splash.freed, 1);
    EXPECT_EQ(splash.slept, 0);
    ASSERT_NE(Log, nullptr);
    // The file name has to be taken before FinalizeApplication deletes the Log.
    const std::string logFile = Log->FileName();
    spine.FinalizeApplication();
    // The log file says why.
    EXPECT_NE(qvtest::ReadFile(logFile).find("Error: Could not load the language file."), std::string::npos);
}

TEST_F(SpineTest, AnErrorRaisedByAStepIsAFailedStart) {
    // An exception from a step counts as a failed step, and its message becomes the last logged
    // error.
    spine.InsertStep(StepAfter(TStartStep::CreateLDLibrary), "CreateScriptEngine",
                     []() -> bool { throw std::runtime_error("no memory"); });
    EXPECT_FALSE(spine.InitializeApplication({}));
    EXPECT_EQ(Bodies().back(), ".Error: no memory");
    spine.FinalizeApplication();
}

// The order lists only the steps of this version; the studio provides them all (see the GUI tests).
TEST_F(SpineTest, TheFixedOrderNamesOnlyStepsThatExist) {
    // Straight after construction every named place of the fixed start, free and deinit order is
    // listed, because none has a step yet.
    EXPECT_EQ(spine.MissingSteps(), (std::vector<std::string>{"SetTitle",
                                                              "TooltipPause",
                                                              "CreateConfig",
                                                              "ColourTable",
                                                              "CreateLanguage",
                                                              "CreateResources",
                                                              "CreateLDLibrary",
                                                              "CreateWindowManager",
                                                              "CreateObjectManager",
                                                              "CreatePackageManager",
                                                              "CreateProjectManager",
                                                              "CreateWorkspaces",
                                                              "ProjectManager",
                                                              "PackageManager",
                                                              "ObjectManager",
                                                              "LDLibrary",
                                                              "Resources",
                                                              "Language",
                                                              "Config",
                                                              "EnsureLDrawDir",
                                                              "LDrawLibrary",
                                                              "LibraryPackages",
                                                              "StartWindowTimer",
                                                              "DeprecatedFiles",
                                                              "OnlineCheck",
                                                              "ObjectManagerClosing",
                                                              "FreeWindowManager"}));
    // Setting a fixed step or inserting a named one removes that name from the missing list.
    spine.SetStep(TStartStep::CreateLDLibrary, [] { return true; });
    spine.InsertStep(StepAfter(TStartStep::CreateLDLibrary), "CreateScriptEngine", [] { return true; });
    const std::vector<std::string> missing = spine.MissingSteps();
    EXPECT_EQ(std::count(missing.begin(), missing.end(), "CreateLDLibrary"), 0);
    EXPECT_EQ(std::count(missing.begin(), missing.end(), "CreateScriptEngine"), 0);
    // A step has one name: a second step of the same name is a wiring mistake.
    EXPECT_THROW(
        spine.InsertStep(StepBefore(TStartStep::CreateConfig), "CreateScriptEngine", [] { return true; }),
        std::logic_error);
    // Inserted names share one namespace with the fixed steps, so "Config", the name of a fixed
    // free step, is rejected too.
    EXPECT_THROW(spine.InsertStep(StepAfter(TFreeStep::Config), "Config", [] {}), std::logic_error);
}

// A step registered while its sequence runs still runs when its place is ahead; one whose place was
// passed says so instead of being dropped.
TEST_F(SpineTest, AStepRegisteredAfterItsPlaceWasPassedIsReported) {
    std::vector<std::string> ran;
    auto step = [&ran](const char* name) {
        return [&ran, n = std::string(name)] {
            ran.push_back(n);
            return true;
        };
    };
    // Inside CreateLDLibrary, a step after it and one before CreateWorkspaces lie ahead and run;
    // one after CreateConfig and one before CreateLDLibrary lie behind, since the running step's
    // place counts as passed.
    spine.SetStep(TStartStep::CreateLDLibrary, [&] {
        ran.push_back("CreateLDLibrary");
        spine.InsertStep(StepAfter(TStartStep::CreateLDLibrary), "CreateSuggestionDB",
                         step("CreateSuggestionDB"));
        spine.InsertStep(StepBefore(TStartStep::CreateWorkspaces), "CreateScriptEngine",
                         step("CreateScriptEngine"));
        spine.InsertStep(StepAfter(TStartStep::CreateConfig), "CreateInputManager",
                         step("CreateInputManager"));
        spine.InsertStep(StepBefore(TStartStep::CreateLDLibrary), "LoadOld", step("LoadOld"));
        return true;
    });
    ASSERT_TRUE(spine.InitializeApplication({}));
    EXPECT_EQ(ran, (std::vector<std::string>{"CreateLDLibrary", "CreateSuggestionDB", "CreateScriptEngine"}));
    // After start-up CreateWorkspaces is passed as well and gets a warning; the free step for
    // Config is still ahead and runs during FinalizeApplication, as the last entry of ran shows.
    spine.SetStep(TStartStep::CreateWorkspaces, step("CreateWorkspaces"));
    spine.SetStep(TFreeStep::Config, [&ran] { ran.push_back("FreeConfig"); });
    const std::vector<std::string> bodies = Bodies();
    // Each late step gets exactly one warning that names it.
    for (const char* name : {"CreateInputManager", "LoadOld", "CreateWorkspaces"})
        EXPECT_EQ(std::count(bodies.begin(), bodies.end(),
                             std::string(".Warning: The step \"") + name +
                                 "\" was registered after its place was passed; it did not run."),
                  1)
            << name;
    spine.FinalizeApplication();
    EXPECT_EQ(ran.back(), "FreeConfig");
}

TEST_F(SpineTest, ASecondInstanceHandsOverAnAbsolutePathAndTouchesNothing) {
    // When another instance holds the lock, the file argument, made absolute against the current
    // directory, is handed over and start-up stops before any step; the -notablet switch is not
    // handed over. No Log, dialog or logs folder is created, and InitializeWorkspace reports
    // false.
    lock.result = ISingleInstance::TResult::HeldByOther;
    spine.SetSingleInstance(&lock);
    bool created = false;
    spine.SetStep(TStartStep::CreateConfig, [&] { return created = true; });
    EXPECT_FALSE(spine.InitializeApplication({"-notablet", "some/relative/file.qpj"}));
    EXPECT_TRUE(spine.AnotherInstance());
    ASSERT_EQ(lock.handedOver.size(), 1u);
    EXPECT_EQ(lock.handedOver[0], (fs::current_path() / "some/relative/file.qpj").string());
    EXPECT_FALSE(created);
    EXPECT_EQ(Log, nullptr);
    EXPECT_TRUE(platform.dialog.Shown().empty());
    std::string f;
    TFileKind k;
    EXPECT_FALSE(spine.InitializeWorkspace(f, k));
    spine.DeinitializeApplication();
    spine.FinalizeApplication();
    EXPECT_FALSE(fs::exists(fs::path(home.Path()) / "logs"));
}

TEST_F(SpineTest, ALockErrorGivesTheMutexDialog) {
    // A lock error does not count as another instance; it shows the mutex dialog and, as with a
    // hand-over, creates no Log.
    lock.result = ISingleInstance::TResult::Error;
    spine.SetSingleInstance(&lock);
    EXPECT_FALSE(spine.InitializeApplication({}));
    EXPECT_FALSE(spine.AnotherInstance());
    ASSERT_EQ(platform.dialog.Shown().size(), 1u);
    EXPECT_EQ(platform.dialog.Shown()[0].text, "Fatal error, could not create a mutex");
    EXPECT_EQ(Log, nullptr);
}

TEST_F(SpineTest, TabletAndJoystickSwitches) {
    // Switches match regardless of case with a '-' or '/' prefix; a bare word such as "notablet"
    // is not a switch. Both features are on when no switch is given.
    struct Case {
        std::vector<std::string> args;
        bool tablet, joysticks;
    } cases[] = {{{"-NoTablet"}, false, true},    {{"/NOTABLET"}, false, true}, {{"-notablet"}, false, true},
                 {{"/nojoysticks"}, true, false}, {{"notablet"}, true, true},   {{}, true, true}};
    for (const Case& c : cases) {
        // Each case uses a spine of its own so no switch carries into the next case; no lock or
        // splash host is set on it.
        TApplicationSpine s;
        // The second argument is a callback that answers false for every string.
        ASSERT_TRUE(s.InitializeApplication(c.args, [](const std::string&) { return false; }));
        EXPECT_EQ(s.TabletEnabled(), c.tablet);
        EXPECT_EQ(s.JoysticksEnabled(), c.joysticks);
        s.FinalizeApplication();
    }
}

TEST_F(SpineTest, WorkspaceOpensTheProjectArgumentAndReturnsOtherFiles) {
    // A project file argument goes to the project handler and leaves InitializeWorkspace with no
    // file; any other file is returned with its kind, a new project is created instead, and
    // OpenFileByKind passes the file to the opener registered for that kind.
    qvtest::WriteFile(home / "p.qpj", "");
    qvtest::WriteFile(home / "pack.qpk", "");
    std::vector<std::string> opened, packages;
    int created = 0;
    // Builds a fresh spine on each call; ASSERT_TRUE inside the lambda returns only from the
    // lambda.
    auto run = [&](const std::string& arg, std::string& file, TFileKind& kind) {
        TApplicationSpine s;
        s.SetProjectHandlers(
            [&](const std::string& p) {
                opened.push_back(p);
                return true;
            },
            [&] { ++created; });
        s.SetFileOpener(fkPackage, [&](const std::string& p) { packages.push_back(p); });
        ASSERT_TRUE(s.InitializeApplication({arg}));
        s.InitializeWorkspace(file, kind);
        if (kind != fkNone) s.OpenFileByKind(file, kind);
        s.FinalizeApplication();
    };
    std::string file;
    TFileKind kind;
    run((home / "p.qpj").string(), file, kind);
    EXPECT_EQ(opened, std::vector<std::string>{(home / "p.qpj").string()});
    EXPECT_EQ(kind, fkNone); // the project was handled
    EXPECT_TRUE(file.empty());
    run((home / "pack.qpk").string(), file, kind);
    EXPECT_EQ(kind, fkPackage);
    EXPECT_EQ(created, 1); // no project argument: a new project
    EXPECT_EQ(packages, std::vector<std::string>{(home / "pack.qpk").string()});
}

TEST_F(SpineTest, AProjectThatFailsToOpenLogsAndStillFinishes) {
    // An exception from the project handler is caught: the error is logged, InitializeWorkspace
    // returns false, and the closing greeting is still the last line.
    qvtest::WriteFile(home / "p.qpj", "");
    spine.SetProjectHandlers([](const std::string&) -> bool { throw std::runtime_error("bad"); }, [] {});
    ASSERT_TRUE(spine.InitializeApplication({(home / "p.qpj").string()}));
    std::string f;
    TFileKind k;
    EXPECT_FALSE(spine.InitializeWorkspace(f, k));
    auto bodies = Bodies();
    EXPECT_EQ(bodies[bodies.size() - 2], ".Error: Could not initialize project.");
    EXPECT_EQ(bodies.back(), ".Done initializing, have fun using Quarvenith 1.2.");
    spine.FinalizeApplication();
}

TEST_F(SpineTest, HandOverOpensExistingFilesOnlyAndRejectsRelativePaths) {
    // A hand-over is opened only when the path is absolute, names an existing file rather than a
    // folder, and an opener exists for its kind: m.ldr reaches the LDraw opener, while x.qpk, with
    // no opener registered here, is only warned about.
    qvtest::WriteFile(home / "m.ldr", "0 model");
    qvtest::WriteFile(home / "x.qpk", "");
    std::vector<std::string> ldraw;
    spine.SetFileOpener(fkLDraw, [&](const std::string& p) { ldraw.push_back(p); });
    ASSERT_TRUE(spine.InitializeApplication({}));
    const std::string good = (home / "m.ldr").string();
    spine.ReceiveHandOver(good);
    spine.ReceiveHandOver((home / "missing.ldr").string());
    spine.ReceiveHandOver(home.Path().string()); // a folder
    spine.ReceiveHandOver("m.ldr");              // relative: not from a second start
    spine.ReceiveHandOver((home / "x.qpk").string());
    EXPECT_EQ(ldraw, std::vector<std::string>{good});
    auto bodies = Bodies();
    auto has = [&](const std::string& line) {
        return std::find(bodies.begin(), bodies.end(), line) != bodies.end();
    };
    EXPECT_TRUE(has(".Received \"" + good + "\" from another instance."));
    EXPECT_TRUE(has(".Warning: Ignored a hand-over that is not an absolute path: \"m.ldr\"."));
    // A file nobody opens yet is reported rather than dropped silently.
    EXPECT_TRUE(has(".Warning: Could not open \"" + (home / "x.qpk").string() +
                    "\": no part of the program opens this kind of file."));
    spine.FinalizeApplication();
}

TEST_F(SpineTest, SplashIsFreedOnceWhateverTheNesting) {
    // Shows nest: the splash is created on the first Show and freed on the Hide that balances the
    // last Show, so it stays visible after one Hide. Only one of the three Hide(50) calls adds to
    // the sleep total, and the final Show with Hide(0) creates and frees again without sleeping,
    // giving created 2, freed 2, slept 50.
    spine.SetSplashHost(&splash);
    spine.ShowSplash();
    spine.ShowSplash();
    spine.HideSplash(50);
    EXPECT_TRUE(spine.SplashVisible());
    spine.HideSplash(50);
    spine.HideSplash(50); // one hide too many is harmless
    spine.ShowSplash();
    spine.HideSplash(0);
    EXPECT_EQ(splash.created, 2);
    EXPECT_EQ(splash.freed, 2);
    EXPECT_EQ(splash.slept, 50);
}

} // namespace

// A data root that cannot be written (here: below a file) is reported once, on screen and in the log;
// start-up goes on.
TEST_F(SpineTest, AReadOnlyDataRootIsReportedOnceAndStartUpGoesOn) {
    // A plain file named "file" sits where a folder would have to be, so the data root below it
    // cannot be created or written.
    qvtest::WriteFile(home / "file", "x");
    const std::string root = (home / "file" / "data").string();
    setenv("QUARVENITH_HOME", root.c_str(), 1);
    ASSERT_TRUE(spine.InitializeApplication({}));
    ASSERT_EQ(platform.dialog.Shown().size(), 1u);
    // The dialog names the root with a trailing slash.
    EXPECT_NE(platform.dialog.Shown()[0].text.find("\"" + root + "/\" cannot be written"), std::string::npos)
        << platform.dialog.Shown()[0].text;
    int warnings = 0;
    for (const std::string& line : Bodies())
        warnings += line.find("cannot be written") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    // The temporary home itself stays writable; only the root below the file is refused.
    EXPECT_TRUE(FolderWritable(home.Path().string()));
}
