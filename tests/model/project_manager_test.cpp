/*
 * Drives the project manager through ProjectFixture. The tests cover opening fixture projects and
 * saving them byte for byte, the recent list and the save confirmations, bookmark slots, failed
 * saves, repairs logged while loading, the memory of closed windows, unreadable files and creating
 * a project with its own folder. Dialog and file-chooser answers are queued before each call and
 * used in the order the manager asks, so a change in the order of questions shifts every later
 * answer.
 */
#include "app/message_keys.h"
#include "model/log_window_state.h"
#include "model/tree_nodes.h"
#include "tests/model/project_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace qv;
using namespace qv::test;
namespace fs = std::filesystem;

using ProjectManagerTest = ProjectFixture;

TEST_F(ProjectManagerTest, OpenAndSaveKeepEveryElementByteForByte) {
    const std::string file = CopyFixture("roundtrip.qpj");
    ASSERT_TRUE(ProjectManager->OpenProject(nullptr, file, false, false));
    EXPECT_EQ(ProjectManager->ProjectName(), "roundtrip");
    // The project folder ends in a slash.
    EXPECT_EQ(ProjectManager->ProjectFolder(), dir.Path().string() + "/");
    EXPECT_EQ(packages.Packages().size(), 1u);
    EXPECT_TRUE(Logged("1 of 1 packages loaded."));
    // What the window manager got: the desktops with their modes, the windows at their places.
    ASSERT_EQ(wm.Desktops().size(), 2u);
    // The fixture's window manager hands out FakeDesktop objects, which is why this cast holds.
    EXPECT_EQ(static_cast<FakeDesktop*>(wm.FindDesktop("Animation"))->mode, "cascade");
    TLogObject& log = ObjectManager->LogObject();
    ASSERT_EQ(log.WindowStateCount(), 1);
    // The log object's window state is a TLowWindowState, which carries the font size and width
    // read from the file.
    auto* logState = static_cast<TLowWindowState*>(log.WindowStateAt(0));
    EXPECT_EQ(logState->FontSize(), 12);
    EXPECT_EQ(logState->Width(), 640);
    EXPECT_EQ(ProjectManager->Bookmark(0), &log);
    EXPECT_EQ(ProjectManager->Bookmark(9), &ObjectManager->Project());
    EXPECT_FALSE(ProjectManager->IsProjectModified());

    const std::string expected = qvtest::ReadFile(qvtest::DataDir() / "projects/roundtrip.qpj");
    // A save under a new name writes the fixture's bytes. The save without a name that follows
    // also goes to copy.qpj, so the named save switched the project's file name.
    ASSERT_TRUE(ProjectManager->SaveProject(false, (dir / "copy.qpj").string()));
    EXPECT_EQ(qvtest::ReadFile(dir / "copy.qpj"), expected);
    ASSERT_TRUE(ProjectManager->SaveProject(false));
    EXPECT_EQ(qvtest::ReadFile(dir / "copy.qpj"), expected);
    // And once more after closing and opening the copy again.
    ASSERT_TRUE(ProjectManager->OpenProject(nullptr, (dir / "copy.qpj").string(), false, true));
    ASSERT_TRUE(ProjectManager->SaveProject(false, (dir / "again.qpj").string()));
    EXPECT_EQ(qvtest::ReadFile(dir / "again.qpj"), expected);
}

TEST_F(ProjectManagerTest, NewSaveOpenCloseWithTheRecentList) {
    // Needed for the recent list and the lastPrjWasNew flag checked below.
    UseConfig();
    EXPECT_EQ(ProjectManager->ProjectName(), KeyText(mkAppCapNewProject));
    EXPECT_EQ(wm.Desktops().size(), 1u); // the default desktop of a new project
    EXPECT_FALSE(ProjectManager->IsProjectModified());
    const int generation = ProjectManager->Generation();

    // Saving a new project asks for a file once; the next save goes to the same file.
    answers = {(dir / "first").string()};
    ASSERT_TRUE(ProjectManager->SaveProject(false));
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, KeyText(mkPrjSave));
    EXPECT_EQ(ProjectManager->FileName(), (dir / "first.qpj").string());
    ASSERT_TRUE(ProjectManager->SaveProject(false));
    // The second save reuses the file name and asks nothing, so the request count stays at one.
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(Config->RecentProjects(), std::vector<std::string>{(dir / "first.qpj").string()});

    // A change, then closing: the save question comes in the confirmation series.
    ProjectManager->SetBookmark(2, &ObjectManager->Library());
    // Cancel to the save question stops the close.
    platform.dialog.Answer(TMsgButton::Cancel);
    EXPECT_FALSE(ProjectManager->CloseProject());
    EXPECT_EQ(platform.dialog.Shown().back().text, FormatMsg(KeyText(mkSaveConfirmProject), {"first"}));
    // The question comes with an All button, as one step of a confirmation series.
    EXPECT_TRUE(HasButton(platform.dialog.Shown().back().buttons, TMsgButton::All));
    // Yes saves before closing; the file then records bookmark 2 as the object with id "lib".
    platform.dialog.Answer(TMsgButton::Yes);
    EXPECT_TRUE(ProjectManager->CloseProject());
    EXPECT_FALSE(ProjectManager->IsProjectModified());
    EXPECT_NE(qvtest::ReadFile(dir / "first.qpj").find("<ObjBookMark nr=\"2\" object=\"lib\"/>"),
              std::string::npos);

    // A new project after a saved one: confirmed, flagged in the configuration.
    ASSERT_TRUE(ProjectManager->NewProject(false, true, true, true));
    EXPECT_GT(ProjectManager->Generation(), generation);
    EXPECT_TRUE(Config->lastPrjWasNew);
    EXPECT_EQ(ProjectManager->Bookmark(2), nullptr);
    // Opening the saved project restores bookmark 2 and clears the new-project flag.
    ASSERT_TRUE(ProjectManager->OpenProject(nullptr, (dir / "first.qpj").string(), false, true));
    EXPECT_EQ(ProjectManager->Bookmark(2), &ObjectManager->Library());
    EXPECT_FALSE(Config->lastPrjWasNew);
    // The only recent entry is the open project, which this list leaves out.
    EXPECT_TRUE(ProjectManager->OtherRecentProjects().empty());
}

TEST_F(ProjectManagerTest, TheManagerFollowsTheSettingsItIsGivenNotTheProcesssConfiguration) {
    // A configuration exists but is not handed over: the manager stays headless, as without one.
    std::filesystem::create_directories(dir / "program");
    // The configuration exists, but UseSettings is never called with it.
    Config = new TConfig(TConfigFolders{(dir / "program/").string(), (dir / "data/").string()});
    const std::string file = (dir / "first.qpj").string();
    answers = {(dir / "first").string()};
    ASSERT_TRUE(ProjectManager->SaveProject(false));
    // The second save overwrites the file without a backup.
    ASSERT_TRUE(ProjectManager->SaveProject(false));
    EXPECT_FALSE(requests.at(0).askOverwrite);
    EXPECT_FALSE(fs::exists(BackupFileName(file)));
    EXPECT_TRUE(Config->RecentProjects().empty());

    // Given the configuration, the same saves keep a backup, ask before overwriting and are remembered.
    ProjectManager->UseSettings(TCoreSettings(*Config));
    answers = {(dir / "first").string()};
    // With true, a file is asked for even though the project already has one; that request now
    // asks before overwriting.
    ASSERT_TRUE(ProjectManager->SaveProject(true));
    EXPECT_TRUE(requests.at(1).askOverwrite);
    // The file existed before this save, so a backup is kept.
    EXPECT_TRUE(fs::exists(BackupFileName(file)));
    EXPECT_EQ(Config->RecentProjects(), std::vector<std::string>{file});
}

TEST_F(ProjectManagerTest, BookmarksOutsideZeroToNineAreIgnored) {
    struct Case {
        int n;
        bool kept;
    } cases[] = {{-1, false}, {0, true}, {5, true}, {9, true}, {10, false}, {1000, false}};
    for (const Case& c : cases) {
        // Cleared each round, so a slot from an earlier case cannot pass for a kept one.
        ProjectManager->ClearBookmarks();
        ProjectManager->SetBookmark(c.n, &ObjectManager->Tools());
        EXPECT_EQ(ProjectManager->Bookmark(c.n), c.kept ? &ObjectManager->Tools() : nullptr) << c.n;
    }
    // From a file: "-1", "10" and "x" are dropped, "3" is read.
    ASSERT_TRUE(ProjectManager->OpenProject(nullptr, CopyFixture("bookmarks.qpj"), false, false));
    // After reading the file, the log object is in slot 0, the library in slot 3 and the project
    // in slot 9.
    for (int n = 0; n < kBookmarkCount; ++n) {
        TQVXObject* expected = n == 0   ? &ObjectManager->LogObject()
                               : n == 3 ? &ObjectManager->Library()
                               : n == 9 ? static_cast<TQVXObject*>(&ObjectManager->Project())
                                        : nullptr;
        EXPECT_EQ(ProjectManager->Bookmark(n), expected) << n;
    }
    // A freed object leaves its slot empty.
    TQVXObject& gone = ObjectManager->Tools().AddChild<TPackageStub>("x");
    ProjectManager->SetBookmark(4, &gone);
    // After the object is deleted, the bookmark reads as empty.
    ObjectManager->Tools().DeleteChild(&gone);
    EXPECT_EQ(ProjectManager->Bookmark(4), nullptr);
}

TEST_F(ProjectManagerTest, AFailedSaveKeepsTheProjectModifiedAndItsFileName) {
    // Gives the project the file name good.qpj.
    ASSERT_TRUE(ProjectManager->SaveProject(false, (dir / "good.qpj").string()));
    ProjectManager->SetBookmark(1, &ObjectManager->Tools());
    ASSERT_TRUE(ProjectManager->IsProjectModified());
    // The folder of the target is a regular file, so nothing can be written there.
    qvtest::WriteFile(dir / "blocker", "a file");
    // The failed save leaves the project modified and keeps good.qpj as its file name.
    EXPECT_FALSE(ProjectManager->SaveProject(false, (dir / "blocker/project.qpj").string()));
    EXPECT_TRUE(ProjectManager->IsProjectModified());
    EXPECT_EQ(ProjectManager->FileName(), (dir / "good.qpj").string());
    // A flag set directly also survives a failed save, and the failure is logged.
    ProjectManager->SetModified();
    EXPECT_FALSE(ProjectManager->SaveProject(false, (dir / "blocker/project.qpj").string()));
    EXPECT_TRUE(ProjectManager->ModifiedFlag());
    EXPECT_TRUE(Logged("Failed."));
}

TEST_F(ProjectManagerTest, RepairsWhatNoLongerFitsAndLogsEachRepair) {
    // Only one workspace, so the project's workspace for a second monitor has no place.
    wm.workspaces = {&ws0};
    platform.dialog.Answer(TMsgButton::No); // do not look for the missing package
    ASSERT_TRUE(ProjectManager->OpenProject(nullptr, CopyFixture("two_monitors.qpj"), false, false));
    // The first two entries are prefixes, because a path follows them in the log.
    for (const char* line :
         {"Package \"" /* path follows */, "Project package \"",
          "Duplicate workspace index, workspace removed.", "Invalid workspace index, workspace removed.",
          "Project contains workspace for non- used / available monitor \"1\".",
          "All desktops and open windows for this workspace will be moved to the primary workspace.",
          "Object with ID \"item:gone\" unknown, skipped.", "0 of 1 packages loaded."})
        EXPECT_TRUE(Logged(line)) << line;
    // The open hands back the same warnings and errors, in the order the log got them.
    std::vector<std::string> reported;
    // Each problem is written as "E " or "W " plus its text. The missing package's error comes
    // first, before the workspace warnings, in log order.
    for (const TLoadProblem& p : ProjectManager->LoadReport().problems)
        reported.push_back((p.level == llError ? "E " : "W ") + p.text);
    EXPECT_EQ(reported, (std::vector<std::string>{
                            "E Package \"" + (dir / "missing/Gone.qpk").string() + "\" not found.",
                            "W Project contains workspace for non- used / available monitor \"1\".",
                            "W All desktops and open windows for this workspace will be moved to the primary "
                            "workspace.",
                            "W Duplicate workspace index, workspace removed.",
                            "W Invalid workspace index, workspace removed.",
                            "W Object with ID \"item:gone\" unknown, skipped."}));
    // The first dialog asks to locate the missing package and names its full path.
    EXPECT_EQ(platform.dialog.Shown()[0].text,
              FormatMsg(KeyText(mkPrjPackNotFoundLocate), {(dir / "missing/Gone.qpk").string()}));
    // The second monitor's desktop and windows now live in the primary workspace.
    EXPECT_EQ(wm.Desktops().size(), 2u);
    // The second monitor's windows moved over: the log object now has two window states.
    EXPECT_EQ(ObjectManager->LogObject().WindowStateCount(), 2);
    EXPECT_EQ(ObjectManager->Library().WindowStateCount(), 1);
    // The repairs mark the project modified.
    EXPECT_TRUE(ProjectManager->ModifiedFlag());
    ASSERT_TRUE(ProjectManager->SaveProject(false, (dir / "repaired.qpj").string()));
    const std::string saved = qvtest::ReadFile(dir / "repaired.qpj");
    // The saved file leaves out the missing package and the workspace with index 1, but keeps the
    // desktop "Second" in the primary workspace.
    EXPECT_EQ(saved.find("Gone.qpk"), std::string::npos);
    EXPECT_EQ(saved.find("index=\"1\""), std::string::npos);
    EXPECT_NE(saved.find("<Desktop name=\"Second\" mode=\"tiled\"/>"), std::string::npos);
}

TEST_F(ProjectManagerTest, AClosedWindowComesBackAtItsPlace) {
    TLibraryObj& lib = ObjectManager->Library();
    IObjectWindow* window = wm.OpenWindowOn(lib, *wm.FindDesktop("Desktop 1"));
    window->SetPlacement(7, 8, 333, 222);
    TKQXMLElement* element = lib.WindowStateAt(0)->Element();
    ASSERT_NE(element, nullptr);
    // While its window is open, the state's element sits under a "Windows" element.
    EXPECT_EQ(element->Parent()->Name(), "Windows");
    // Closing the only window moves its state to the closed windows, keyed by the object id "lib"
    // and with an empty desktop attribute.
    window->CloseWindow();
    ASSERT_EQ(ProjectManager->ClosedWindowsElement()->ChildCount(), 1);
    EXPECT_EQ(ProjectManager->ClosedWindowsElement()->FirstChild()->GetAttribute("objID"), "lib");
    EXPECT_EQ(ProjectManager->ClosedWindowsElement()->FirstChild()->GetAttribute("desktop"), "");

    // Reopening on the same object takes the stored placement and removes the stored entry.
    IObjectWindow* again = wm.OpenWindowOn(lib, *wm.FindDesktop("Desktop 1"));
    int l, t, w, h;
    again->GetPlacement(l, t, w, h);
    EXPECT_EQ(std::vector<int>({l, t, w, h}), std::vector<int>({7, 8, 333, 222}));
    EXPECT_EQ(ProjectManager->ClosedWindowsElement()->ChildCount(), 0);
    again->CloseWindow();
    // With no stored entry, forgetting leaves the closed list empty.
    ProjectManager->ForgetObjectWindows(lib);
    EXPECT_EQ(ProjectManager->ClosedWindowsElement()->ChildCount(), 0);
}

TEST_F(ProjectManagerTest, AnUnreadableFileGivesANewProjectAndTheMessage) {
    const std::string file = CopyFixture("broken.qpj");
    // The open fails, and the manager is left with a new project that has no file name.
    EXPECT_FALSE(ProjectManager->OpenProject(&ws0, file, false, false));
    EXPECT_TRUE(ProjectManager->FileName().empty());
    EXPECT_TRUE(Logged("XML Error"));
    // The XML error is reported as the load's single problem, at error level.
    ASSERT_EQ(ProjectManager->LoadReport().problems.size(), 1u);
    EXPECT_EQ(ProjectManager->LoadReport().problems[0].level, llError);
    ASSERT_EQ(platform.dialog.Shown().size(), 1u);
    EXPECT_EQ(platform.dialog.Shown()[0].text, FormatMsg(KeyText(mkPrjLoadError), {file}));
    EXPECT_EQ(qvtest::ReadFile(file),
              qvtest::ReadFile(qvtest::DataDir() / "projects/broken.qpj")); // never written over
}

TEST_F(ProjectManagerTest, NewProjectWithFolderRefusesBadNamesAndCreatesBothFiles) {
    // The folder chooser answers with the temporary folder.
    TScriptedFolderChooser folders;
    ProjectManager->Host().folderChooser = &folders;
    folders.Answer(dir.Path().string());
    // The first name, "a:b", is refused; the refusal is the second dialog shown. The next answer,
    // "Robots", is accepted.
    platform.dialog.Answer(TMsgButton::Ok, "a:b");
    platform.dialog.Answer(TMsgButton::Ok, "Robots");
    ProjectManager->NewProjectWithFolder();
    EXPECT_EQ(platform.dialog.Shown()[1].text, FormatMsg(KeyText(mkInvalidFileName), {"a:b"}));
    // A Robots folder is made, holding the project and the package of that name. The project
    // refers to the package by its bare file name.
    EXPECT_TRUE(fs::is_regular_file(dir / "Robots/Robots.qpj"));
    EXPECT_TRUE(fs::is_regular_file(dir / "Robots/Robots.qpk"));
    EXPECT_EQ(ProjectManager->FileName(), (dir / "Robots/Robots.qpj").string());
    EXPECT_NE(qvtest::ReadFile(dir / "Robots/Robots.qpj").find("<Package Name=\"Robots.qpk\"/>"),
              std::string::npos);
}

} // namespace
