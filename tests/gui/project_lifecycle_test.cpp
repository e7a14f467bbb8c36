// A project's life in the studio through the real menu commands: quitting, closing, new and open with their
// save questions, Save All, watching the demo, and the window title. Every question and browser is
// answered as a user would (modal_script.h); one that nobody expected fails the test.
#include "anim/animation.h"
#include "app/config.h"
#include "app/message_keys.h"
#include "app/version.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "model/project_manager.h"
#include "tests/gui/modal_script.h"
#include "tests/gui/studio_test.h"
#include "ui/common/studio_managers.h"
#include "ui/workspace/window_manager.h"

#include <QAction>
#include <QApplication>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace qv;
using B = TMsgButton;
using qvtest::ReadFile;
using qvtest::TModalScript;
using qvtest::WaitFor;

class ProjectLifecycle : public qvtest::TStudioTest {
protected:
    fs::path Projects() {
        fs::create_directories(files.Path() / "projects");
        return files.Path() / "projects";
    }
    std::string Folder(const fs::path& p) { return p.string() + "/"; }
    // Later, from the event loop, as a click would: the command's dialogs then nest in that loop.
    static void Trigger(TFrmWorkSpace* main, const char* action) {
        auto* a = main->findChild<QAction*>(action);
        ASSERT_NE(a, nullptr) << action;
        ASSERT_TRUE(a->isEnabled()) << action;
        QTimer::singleShot(0, a, &QAction::trigger);
    }
    // Packages > New on the project's packages.
    static TQVXPackage* NewPackage() {
        TQVXPackages& group = PackageManager->Group(false);
        const size_t before = group.Packages().size();
        for (int i = 0; i < group.CommandCount(); ++i)
            if (const TQVXCommand* c = group.CommandAt(i); c->captionKey == mkObjActNew && c->handler)
                c->handler(WindowManager->CurrentWorkspace());
        const std::vector<TQVXPackage*> list = group.Packages();
        return list.size() == before + 1 ? list.back() : nullptr;
    }
    // Opens the user's copy of the demo through Help > Open Demo Project; its only animation, playing.
    TAnimation* OpenDemo(TFrmWorkSpace* main) {
        Trigger(main, "actOpenDemo");
        WaitFor([] { return fs::path(ProjectManager->FileName()).filename() == "demo.qpj"; });
        const std::vector<TQVXPackage*> packages = PackageManager->Group(false).Packages();
        if (packages.size() != 1) return nullptr;
        auto* animations = dynamic_cast<TAnimations*>(packages[0]->Container(TStdContainer::Animations));
        return animations && animations->Count() == 1 ? animations->At(0) : nullptr;
    }
    static std::string Title(TFrmWorkSpace* main) { return main->windowTitle().toStdString(); }
};

// Packages > New, then each way of leaving the project, each with a save broken off in the browser (or a
// save that fails): the program stays open, the project and the new package are as they were.
TEST_F(ProjectLifecycle, ACancelledOrFailedSaveStopsQuitCloseNewAndOpen) {
    QPointer<TFrmWorkSpace> main = Start();
    ASSERT_NE(main, nullptr);
    const std::string other = (Projects() / "other.qpj").string();
    const std::string scene = (Projects() / "scene.qpj").string();
    ASSERT_TRUE(ProjectManager->SaveProject(false, other));
    ASSERT_TRUE(ProjectManager->SaveProject(false, scene)); // the recent list: scene, other
    const std::string saved = ReadFile(scene);
    TQVXPackage* package = NewPackage();
    ASSERT_NE(package, nullptr);
    Config->pkgAskOverwrite = false;
    fs::create_directories(Projects() / "blocked.qpk"); // a folder where the file would go: the write fails

    const std::string modified = "has been modified";
    struct Case {
        const char* title;
        const char* action; // none: the window's close button
        std::function<void(TModalScript&)> answers;
    };
    const std::vector<Case> cases = {
        {"Exit, All, Cancel in the browser", "actPrgExit",
         [&](TModalScript& s) { s.Answer(modified, B::All).CancelBrowser(); }},
        {"Exit, Yes, Cancel in the browser", "actPrgExit",
         [&](TModalScript& s) { s.Answer(modified, B::Yes).CancelBrowser(); }},
        {"Exit, Yes, the write fails", "actPrgExit",
         [&](TModalScript& s) {
             s.Answer(modified, B::Yes)
                 .Browse(Folder(Projects()), "blocked")
                 .Answer("could not be written", B::Ok);
         }},
        {"Closing the window, All, Cancel in the browser", nullptr,
         [&](TModalScript& s) { s.Answer(modified, B::All).CancelBrowser(); }},
        {"New project, All, Cancel in the browser", "actPrgNew",
         [&](TModalScript& s) {
             s.Answer("How do you want to start", B::Ok, 0).Answer(modified, B::All).CancelBrowser();
         }},
        {"New project folder, Yes, Cancel in the browser", "actPrgNew",
         [&](TModalScript& s) {
             s.Answer("How do you want to start", B::Ok, 1).Answer(modified, B::Yes).CancelBrowser();
         }},
        {"Open through the browser, All, Cancel in the browser", "actPrgLoad",
         [&](TModalScript& s) {
             s.Answer("recent", B::Ok, 0)
                 .Browse(Folder(Projects()), "other.qpj")
                 .Answer(modified, B::All)
                 .CancelBrowser();
         }},
        {"Open a recent project, Yes, Cancel in the browser", "actPrgLoad",
         [&](TModalScript& s) { s.Answer("recent", B::Ok, 2).Answer(modified, B::Yes).CancelBrowser(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TModalScript script;
        c.answers(script);
        if (c.action)
            Trigger(main, c.action);
        else
            QTimer::singleShot(0, main, [main] { main->close(); });
        script.Wait();
        EXPECT_TRUE(script.Done());
        WaitFor([] { return false; }, 300); // a program on its way out would be gone by now
        ASSERT_TRUE(main && main->isVisible()) << "the program stays open";
        EXPECT_EQ(ProjectManager->FileName(), scene);
        EXPECT_EQ(ReadFile(scene), saved);
        ASSERT_EQ(PackageManager->Group(false).Packages(), std::vector<TQVXPackage*>{package});
        EXPECT_TRUE(package->FileName().empty());
    }
}

// Save All saves a modified package and the project without a question; a failed save is still explained.
TEST_F(ProjectLifecycle, SaveAllSavesWithoutQuestionsAndExplainsAFailure) {
    TFrmWorkSpace* main = Start();
    ASSERT_NE(main, nullptr);
    const fs::path parts = Projects() / "parts.qpk";
    TQVXPackage* package = NewPackage();
    ASSERT_NE(package, nullptr);
    ASSERT_TRUE(package->SavePackageTo(parts.string()));
    ASSERT_TRUE(ProjectManager->SaveProject(false, (Projects() / "scene.qpj").string()));
    package->SetNote("more work");
    Trigger(main, "actDskNew");
    QApplication::processEvents();
    ASSERT_TRUE(package->IsModified());
    ASSERT_TRUE(ProjectManager->IsProjectModified());
    {
        TModalScript script; // nothing expected: any question fails the test
        Trigger(main, "actPrgSaveAll");
        EXPECT_TRUE(WaitFor([&] { return !package->IsModified() && !ProjectManager->IsProjectModified(); }));
    }
    EXPECT_NE(ReadFile(parts).find("more work"), std::string::npos);

    package->SetNote("still more");
    fs::remove(parts);
    fs::create_directories(parts);
    {
        TModalScript script;
        script.Answer("could not be written", B::Ok);
        Trigger(main, "actPrgSaveAll");
        script.Wait();
    }
    EXPECT_TRUE(package->IsModified());
}

// Playing, pausing, stepping, scrubbing and stopping the demo change nothing: Exit asks nothing.
TEST_F(ProjectLifecycle, WatchingTheDemoChangesNothing) {
    TFrmWorkSpace* main = Start(qvtest::BinDir() / "ldraw-starter");
    ASSERT_NE(main, nullptr);
    TAnimation* demo = OpenDemo(main);
    ASSERT_NE(demo, nullptr);
    EXPECT_TRUE(ProjectManager->LoadReport().problems.empty());
    TAnimationPlayback& playback = demo->Playback();
    ASSERT_EQ(playback.Mode(), pmPlay);
    EXPECT_TRUE(WaitFor([&] { return playback.CurrentFrame() >= 50; }, 15000)) << "two seconds at 25 fps";
    playback.SetMode(pmPause);
    playback.StepFrames(1);
    playback.StepFrames(-3);
    playback.SetCurrentFrame(137);
    WaitFor([] { return false; }, 200);
    playback.SetMode(pmPlay);
    WaitFor([&] { return playback.CurrentFrame() != 137; });
    playback.SetMode(pmStop);
    WaitFor([] { return false; }, 200);

    TQVXPackage* package = PackageManager->Group(false).Packages().front();
    EXPECT_FALSE(package->IsModified());
    EXPECT_FALSE(ProjectManager->IsProjectModified());
    QPointer<TFrmWorkSpace> guard(main);
    TModalScript script; // nothing expected
    Trigger(main, "actPrgExit");
    EXPECT_TRUE(WaitFor([&] { return !guard || !guard->isVisible(); }, 5000)) << "Exit asks nothing";
}

// A real edit after playback is saved with the frame and the joint angles where playback left them, as
// the package file keeps them.
TEST_F(ProjectLifecycle, ASaveForAnEditAfterPlaybackWritesTheCurrentFrameAndValues) {
    TFrmWorkSpace* main = Start(qvtest::BinDir() / "ldraw-starter");
    ASSERT_NE(main, nullptr);
    TAnimation* demo = OpenDemo(main);
    ASSERT_NE(demo, nullptr);
    TQVXPackage* package = PackageManager->Group(false).Packages().front();
    const std::string file = package->FileName();
    const std::string before = ReadFile(file);
    ASSERT_EQ(before.find("currentFrame="), std::string::npos) << "the demo is saved at its first frame";
    demo->Playback().SetMode(pmPause);
    demo->Playback().SetCurrentFrame(60);
    WaitFor([] { return false; }, 300);
    EXPECT_FALSE(package->IsModified());

    package->SetNote("My first edit");
    ASSERT_TRUE(package->IsModified());
    QPointer<TFrmWorkSpace> guard(main);
    TModalScript script;
    script.Answer("has been modified", B::Yes);
    Trigger(main, "actPrgExit");
    script.Wait();
    EXPECT_TRUE(WaitFor([&] { return !guard || !guard->isVisible(); }, 5000));

    const std::string after = ReadFile(file);
    EXPECT_NE(after.find("My first edit"), std::string::npos);
    EXPECT_NE(after.find("currentFrame=\"60\""), std::string::npos);
    // The left leg swings at frame 60: its angle is written where the first frame's zero was left out.
    const size_t leg = after.find("actorJointName=\"leftLeg\"");
    ASSERT_NE(leg, std::string::npos);
    const std::string legElement = after.substr(leg, after.find("</CharacterJoint>", leg) - leg);
    EXPECT_NE(legElement.find("value=\""), std::string::npos) << legElement;
}

// The title names the project: after saving it, after a new one, after a new project folder, after open.
TEST_F(ProjectLifecycle, TheWindowTitleNamesTheCurrentProject) {
    TFrmWorkSpace* main = Start();
    ASSERT_NE(main, nullptr);
    const std::string product = std::string(" - ") + kProductName;
    {
        TModalScript script;
        script.Browse(Folder(Projects()), "demo");
        Trigger(main, "actPrgSaveAll");
        script.Wait();
    }
    EXPECT_EQ(Title(main), "demo" + product);
    {
        TModalScript script;
        script.Answer("How do you want to start", B::Ok, 0);
        Trigger(main, "actPrgNew");
        script.Wait();
    }
    EXPECT_EQ(Title(main), "New Project" + product);
    {
        TModalScript script;
        script.Answer("How do you want to start", B::Ok, 1)
            .Browse(Folder(Projects()))
            .Answer("Name", B::Ok, -1, "castle")
            .Answer("was created", B::Ok);
        Trigger(main, "actPrgNew");
        script.Wait();
    }
    EXPECT_EQ(Title(main), "castle" + product);
    {
        TModalScript script; // the recent list: castle, demo
        script.Answer("recent", B::Ok, 2);
        Trigger(main, "actPrgLoad");
        script.Wait();
    }
    EXPECT_EQ(Title(main), "demo" + product);
}

} // namespace
