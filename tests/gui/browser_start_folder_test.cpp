// Where the studio's file browsers start: the parts browser where the user took the last parts, Open
// Project where the last project was saved or opened, each remembered in the configuration.
#include "app/config.h"
#include "app/message_keys.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "model/project_manager.h"
#include "rig/parts.h"
#include "tests/gui/modal_script.h"
#include "tests/gui/studio_test.h"
#include "ui/common/studio_managers.h"
#include "ui/workspace/window_manager.h"
#include "ui/workspace/workspace_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace qv;
using qvtest::TModalScript;
using qvtest::WaitFor;

class BrowserStartFolder : public qvtest::TStudioTest {
protected:
    std::string Folder(const fs::path& p) const { return p.string() + "/"; }
    // A browser step that notes the folder the browser started in, then cancels.
    TModalScript& NoteStartAndCancel(TModalScript& script, std::string& started) {
        return script.Handle([&started](QWidget* w) {
            auto* b = qobject_cast<TFrmFileBrowser*>(w);
            ASSERT_NE(b, nullptr);
            started = b->SelectedFolder();
            b->CancelButton()->click();
        });
    }
    void Trigger(TFrmWorkSpace* main, const char* action) {
        auto* a = main->findChild<QAction*>(action);
        ASSERT_NE(a, nullptr) << action;
        QTimer::singleShot(0, a, &QAction::trigger);
    }
};

TEST_F(BrowserStartFolder, ThePartsBrowserStartsWhereTheLastPartsWereTaken) {
    const fs::path library = files.Path() / "ldraw";
    fs::create_directories(library / "parts");
    fs::create_directories(library / "p");
    qvtest::WriteFile(library / "parts/3001.dat", "0 Brick  2 x  4\n");
    TFrmWorkSpace* main = Start(library);
    ASSERT_NE(main, nullptr);
    TQVXPackage& package = PackageManager->NewPackageIn(false);
    auto& parts = *dynamic_cast<TParts*>(package.Container(TStdContainer::Parts));
    {
        TModalScript script;
        script.Browse(Folder(library / "parts"), "3001.dat")
            .Answer(KeyText(mkDirectLDrawPartAddWantRedirect), TMsgButton::No);
        QTimer::singleShot(0, main, [&] { parts.AddParts(WindowManager->CurrentWorkspace()); });
        script.Wait();
    }
    ASSERT_EQ(parts.Count(), 1);
    EXPECT_EQ(Config->FileBrowser("LDraw").lastDir, Folder(library / "parts"));
    std::string started;
    {
        TModalScript script;
        NoteStartAndCancel(script, started);
        QTimer::singleShot(0, main, [&] { parts.AddParts(WindowManager->CurrentWorkspace()); });
        script.Wait();
    }
    EXPECT_EQ(started, Folder(library / "parts"));
}

TEST_F(BrowserStartFolder, OpenProjectStartsWhereTheLastProjectWasSaved) {
    TFrmWorkSpace* main = Start();
    ASSERT_NE(main, nullptr);
    const fs::path elsewhere = files.Path() / "elsewhere";
    fs::create_directories(elsewhere);
    ASSERT_TRUE(ProjectManager->SaveProject(false, (elsewhere / "robots.qpj").string()));
    EXPECT_EQ(Config->prjLastLoadDir, Folder(elsewhere));
    // "Open" goes to the browser (the current project is the only recent one), which starts beside it.
    std::string started;
    TModalScript script;
    NoteStartAndCancel(script, started);
    Trigger(main, "actPrgLoad");
    script.Wait();
    EXPECT_EQ(started, Folder(elsewhere));
}

} // namespace
