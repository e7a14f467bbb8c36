// The studio as a new user meets it, in-process with the real start-up, widgets and choosers: from the
// menu command to the file on disk and back. Every question and browser that opens is answered the way a
// user would answer it (modal_script.h); one that nobody expected fails the test.
#include "app/config.h"
#include "app/message_keys.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "model/project_manager.h"
#include "tests/gui/modal_script.h"
#include "tests/support/test_env.h"
#include "ui/browser/file_choosers.h"
#include "ui/common/studio_managers.h"
#include "ui/workspace/studio.h"
#include "ui/workspace/window_manager.h"
#include "ui/workspace/workspace_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace qv;
using qvtest::TModalScript;

class StudioFiles : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(ldraw.Path() / "parts");
        fs::create_directories(ldraw.Path() / "p");
        qvtest::WriteFile(ldraw / "parts/3001.dat", "0 Brick  2 x  4\n");
        fs::create_directories(home.Path() / "data");
        // Answered the online question before; nothing else is set up.
        qvtest::WriteFile(home / "data/config.xml",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                          "<QuarvenithConfigFile strucVer=\"1.2\">\r\n <online asked=\"true\" "
                          "enabled=\"false\"/>\r\n</QuarvenithConfigFile>\r\n");
        fs::create_directories(projects());
    }
    fs::path projects() const { return home.Path() / "projects"; }
    std::string Folder(const fs::path& p) const { return p.string() + "/"; }

    // Starts a studio and waits until its main window finished start-up.
    TFrmWorkSpace* Start(TStudio& studio) {
        if (!studio.Start({})) return nullptr;
        TFrmWorkSpace* main = studio.MainWindow();
        QElapsedTimer t;
        t.start();
        while (main && !main->WorkspaceInitialized() && t.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return main;
    }
    void Trigger(TFrmWorkSpace* main, const char* action) {
        auto* a = main->findChild<QAction*>(action);
        ASSERT_NE(a, nullptr) << action;
        ASSERT_TRUE(a->isEnabled()) << action;
        // Later, from the event loop, as a click would: the command's dialogs then nest in that loop.
        QTimer::singleShot(0, a, &QAction::trigger);
    }
    // Closes the main window as the window manager's close button does; true when it closed.
    bool Close(TFrmWorkSpace* main) {
        QPointer<TFrmWorkSpace> guard(main);
        QTimer::singleShot(0, main, [main] { main->close(); });
        QElapsedTimer t;
        t.start();
        while (guard && guard->isVisible() && t.elapsed() < 3000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return !guard || !guard->isVisible();
    }

    qvtest::TTempDir home, ldraw;
    qvtest::TScopedEnv homeEnv{"QUARVENITH_HOME", home.Path().c_str()};
    qvtest::TScopedEnv ldrawEnv{"LDRAWDIR", ldraw.Path().c_str()};
};

TEST_F(StudioFiles, TheStudioStartsOnlyWithItsChoosersAndWelcomesOnAnEmptyDesktop) {
    EXPECT_NE(MissingChoosers(), "") << "no managers yet: nothing can be chosen";
    TStudio studio;
    TFrmWorkSpace* main = Start(studio);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(MissingChoosers(), "");
    auto* welcome = main->findChild<QFrame*>("welcome");
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(welcome->isVisible());
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_TRUE(Close(main));
}

TEST_F(StudioFiles, ANewProjectFolderIsSavedOnExitWithYesAndOpenedAgainThroughTheBrowser) {
    const fs::path folder = projects() / "robots";
    {
        TStudio studio;
        TFrmWorkSpace* main = Start(studio);
        ASSERT_NE(main, nullptr);
        TModalScript script;
        script.Answer("How do you want to start", TMsgButton::Ok, 1)
            .Browse(Folder(projects()))
            .Answer("Name", TMsgButton::Ok, -1, "robots")
            .Answer("was created", TMsgButton::Ok);
        Trigger(main, "actPrgNew");
        script.Wait();
        ASSERT_TRUE(script.Done());
        EXPECT_TRUE(fs::is_regular_file(folder / "robots.qpj"));
        EXPECT_TRUE(fs::is_regular_file(folder / "robots.qpk"));
        ASSERT_NE(ProjectManager, nullptr);
        EXPECT_EQ(ProjectManager->FileName(), (folder / "robots.qpj").string());

        // A second desktop changes the project; leaving asks, and Yes saves before the program goes.
        Trigger(main, "actDskNew");
        QApplication::processEvents();
        const std::string before = qvtest::ReadFile(folder / "robots.qpj");
        script.Answer("robots", TMsgButton::Yes);
        EXPECT_TRUE(Close(main));
        script.Wait();
        EXPECT_NE(qvtest::ReadFile(folder / "robots.qpj"), before);
        studio.Finish();
    }
    {
        // The next start re-opens it; a new project, then Open through the browser, brings it back.
        TStudio studio;
        TFrmWorkSpace* main = Start(studio);
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(ProjectManager->FileName(), (folder / "robots.qpj").string());
        TModalScript script;
        script.Answer("How do you want to start", TMsgButton::Ok, 0);
        Trigger(main, "actPrgNew");
        script.Wait();
        EXPECT_EQ(ProjectManager->FileName(), "");
        script.Answer("recent", TMsgButton::Ok, 0).Browse(Folder(folder), "robots.qpj");
        Trigger(main, "actPrgLoad");
        script.Wait();
        EXPECT_EQ(ProjectManager->FileName(), (folder / "robots.qpj").string());
        EXPECT_TRUE(Close(main)) << "an unchanged project closes without a question";
    }
}

TEST_F(StudioFiles, EachAnswerToTheExitQuestionDoesWhatItSays) {
    const fs::path file = projects() / "scene.qpj";
    TStudio studio;
    TFrmWorkSpace* main = Start(studio);
    ASSERT_NE(main, nullptr);
    // Save All on a new project asks where, through the browser; the typed name gets its extension.
    TModalScript script;
    script.Browse(Folder(projects()), "scene");
    Trigger(main, "actPrgSaveAll");
    script.Wait();
    ASSERT_TRUE(fs::is_regular_file(file));
    const std::string saved = qvtest::ReadFile(file);

    Trigger(main, "actDskNew");
    QApplication::processEvents();
    script.Answer("scene", TMsgButton::Cancel);
    EXPECT_FALSE(Close(main)) << "Cancel keeps the program open";
    script.Wait();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(qvtest::ReadFile(file), saved);

    script.Answer("scene", TMsgButton::No);
    EXPECT_TRUE(Close(main)) << "No quits without saving";
    script.Wait();
    EXPECT_EQ(qvtest::ReadFile(file), saved);
}

TEST_F(StudioFiles, APackageIsAddedSavedThroughTheBrowserAndAFailedSaveSaysWhy) {
    TStudio studio;
    TFrmWorkSpace* main = Start(studio);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(PackageManager, nullptr);
    TQVXPackage& package = PackageManager->NewPackageIn(false);
    {
        TModalScript script;
        script.Browse(Folder(projects()), "parts");
        QTimer::singleShot(0, main, [&package] { package.SavePackage(false); });
        script.Wait();
    }
    EXPECT_TRUE(fs::is_regular_file(projects() / "parts.qpk"));
    EXPECT_EQ(package.FileName(), (projects() / "parts.qpk").string());

    // A folder stands where the file would go, so the write fails: the user is told why, and the package
    // keeps its file.
    fs::create_directories(projects() / "other.qpk");
    Config->pkgAskOverwrite = false;
    {
        TModalScript script;
        script.Browse(Folder(projects()), "other").Answer("could not be written", TMsgButton::Ok);
        QTimer::singleShot(0, main, [&package] { package.SavePackage(true); });
        script.Wait();
    }
    EXPECT_EQ(package.FileName(), (projects() / "parts.qpk").string());
}

} // namespace
