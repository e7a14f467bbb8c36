// The file browser, driven through its real widgets: listing, titles, search, choosing, bookmarks,
// folders and the settings it keeps.
#include "app/config.h"
#include "app/language.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "app/paths.h"
#include "app/platform_headless.h"
#include "foundation/text_utils.h"
#include "model/object_data.h"
#include "rig/rig_dialogs.h"
#include "tests/support/test_env.h"
#include "ui/browser/file_browser.h"
#include "ui/browser/file_browser_grid.h"
#include "ui/browser/file_browser_tree.h"
#include "ui/browser/file_browser_window.h"
#include "ui/common/file_request_qt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <sys/time.h>

namespace {

using namespace qv;
namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using TRow = std::pair<std::string, std::string>; // name, description

// Each test gets a scripted message dialog in the platform, a new log, the build tree's languages
// and a config whose data folder lies under tmp/data. TearDown undoes this in reverse order.
class FileBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The whole platform is copied so TearDown can put it back after the dialog pointer is
        // replaced.
        saved_ = Platform();
        Platform().dialog = &dialog;
        Log = new TLog();
        // Languages from the build tree make KeyText return the same texts the tests compare
        // against.
        CreateLanguageManager((qvtest::BinDir() / "languages").string() + "/", {}, {}, {});
        // Making tmp/data the data folder puts the files fixture inside the data root, which the
        // tree tests rely on.
        config_ = std::make_unique<TConfig>(TConfigFolders{ProgramFolder(), (tmp / "data").string() + "/"});
        config_->LoadDefaults();
        previous_ = Config;
        // The global Config points at this test's config until TearDown restores the previous one.
        // That restore happens before config_ is reset, so the global never points at a freed
        // config.
        Config = config_.get();
        MakeFixture();
    }
    void TearDown() override {
        Config = previous_;
        config_.reset();
        FreeLanguageManager();
        delete Log;
        Log = nullptr;
        Platform() = saved_;
        // Every answer queued with dialog.Answer must have been taken by a shown message; a
        // leftover means an expected question never came.
        EXPECT_EQ(dialog.UnusedAnswers(), 0u);
    }

    // files/parts: LDraw files with and without titles, other files, two folders and a FIFO;
    // files/projects: one project beside a subfolder.
    void MakeFixture() {
        const struct {
            const char* name;
            const char* text;
        } files[] = {
            {"3001.dat", "0 Brick 2 x 4\r\n1 16 0 0 0 1 0 0 0 1 0 0 0 1 s/3001s01.dat\r\n"},
            {"3003.dat", "0 Brick  2 x 2  \n"},
            {"brickless.dat", "0 Plate 1 x 1\n"},
            {"notitle.dat", "1 16 0 0 0 1 0 0 0 1 0 0 0 1 3001.dat\n"},
            {"shape.ldr", "0 Wedge Brick 3 x 2\n"},
            {"Upper.DAT", "0 Upper case extension\n"},
            {"readme.txt", "0 Not an LDraw file\n"},
        };
        // The folders s and Textures sort by name with letter case: "s" comes before "Textures" in
        // the tree, and the grid lists them before any file.
        fs::create_directories(parts / "s");
        fs::create_directories(parts / "Textures");
        for (const auto& f : files)
            qvtest::WriteFile(parts / f.name, f.text);
        // The FIFO is named like an LDraw file. A listing that opened it for its title could block
        // waiting for a writer.
        ASSERT_EQ(::mkfifo((parts / "pipe.dat").c_str(), 0600), 0);
        fs::create_directories(projects / "sub");
        qvtest::WriteFile(projects / "old.qpj", "<project/>");
    }

    static TBrowseRequest Request(TBrowseMode mode, std::vector<std::string> extensions,
                                  const fs::path& folder, std::string setting = "genFile") {
        // The folder is always given with a trailing "/", the form SelectedFolder returns and the
        // tests compare.
        TBrowseRequest r;
        r.title = "Choose";
        r.mode = mode;
        r.extensions = std::move(extensions);
        r.folder = folder.string() + "/";
        r.setting = std::move(setting);
        return r;
    }
    static std::unique_ptr<TFrmFileBrowser> Open(TBrowseRequest& request) {
        auto d = std::make_unique<TFrmFileBrowser>(request);
        // Showing the browser and processing events settles layout and visibility before any
        // isVisible or width check.
        d->show();
        QApplication::processEvents();
        return d;
    }
    // The rows shown, in grid order.
    static std::vector<TRow> Rows(const TFrmFileBrowser& d) {
        // Rows hidden by the search filter are left out. The description is empty when the grid
        // has no description column, i.e. when Column returns a negative index.
        std::vector<TRow> rows;
        const TFileGrid* grid = d.Grid();
        const int desc = grid->Column(TFileGrid::TColumn::Description);
        for (int i = 0; i < grid->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = grid->topLevelItem(i);
            if (!row->isHidden())
                rows.emplace_back(grid->NameOf(row).toStdString(),
                                  desc < 0 ? "" : row->text(desc).toStdString());
        }
        return rows;
    }
    static std::vector<std::string> Names(const TFrmFileBrowser& d) {
        std::vector<std::string> names;
        for (const TRow& r : Rows(d))
            names.push_back(r.first);
        return names;
    }
    static QTreeWidgetItem* Row(const TFrmFileBrowser& d, const char* name) {
        // A missing row records a non-fatal failure and returns null, so the calling test carries
        // on and reports it.
        QTreeWidgetItem* row = d.Grid()->FindRow(name);
        EXPECT_NE(row, nullptr) << name;
        return row;
    }
    static std::vector<std::string> ChildNames(const QTreeWidgetItem* node) {
        std::vector<std::string> names;
        // Only column 0 is read, and a null node gives an empty list.
        for (int i = 0; node && i < node->childCount(); ++i)
            names.push_back(node->child(i)->text(0).toStdString());
        return names;
    }
    static std::string Dir(const fs::path& p) { return p.string() + "/"; }

    qvtest::TTempDir tmp;
    const fs::path files = tmp / "data" / "files";
    const fs::path parts = files / "parts";
    const fs::path projects = files / "projects";
    // Messages are answered from a queue filled with Answer, and every message shown is recorded
    // in Shown().
    TScriptedMessageDialog dialog;

private:
    TPlatform saved_;
    std::unique_ptr<TConfig> config_;
    TConfig* previous_ = nullptr;
};

TEST_F(FileBrowserTest, SeveralLDrawFilesListFoldersFirstThenMatchingFilesWithTitles) {
    // The "LDraw" setting selects the stored window state for this kind of browser.
    TBrowseRequest r = Request(TBrowseMode::LDrawFiles, {"dat", "ldr", "mpd"}, parts, "LDraw");
    r.title = KeyText(mkSelectOneOrMoreLDraw);
    auto d = Open(r);
    // Upper.DAT and readme.txt fail the exact-case filter; the FIFO is never listed (nor opened).
    EXPECT_THAT(Rows(*d), ElementsAre(TRow{"s", ""}, TRow{"Textures", ""}, TRow{"3001.dat", "Brick 2 x 4"},
                                      TRow{"3003.dat", "Brick  2 x 2"}, TRow{"brickless.dat", "Plate 1 x 1"},
                                      TRow{"notitle.dat", ""}, TRow{"shape.ldr", "Wedge Brick 3 x 2"}));
    const TFileGrid* grid = d->Grid();
    EXPECT_EQ(grid->headerItem()->text(grid->Column(TFileGrid::TColumn::Description)).toStdString(),
              KeyText(mkDescription));
    const QTreeWidgetItem* brick = Row(*d, "3003.dat");
    // The file "0 Brick  2 x 2  \n" is 17 bytes. Its title keeps the inner double space and loses
    // the trailing ones.
    EXPECT_EQ(brick->text(grid->Column(TFileGrid::TColumn::Size)).toStdString(), ByteSizeText(17));
    EXPECT_FALSE(brick->text(grid->Column(TFileGrid::TColumn::Date)).isEmpty());
    // Folder rows show no size.
    EXPECT_TRUE(Row(*d, "s")->text(grid->Column(TFileGrid::TColumn::Size)).isEmpty());
    // Extended selection is what lets several LDraw files be chosen at once.
    EXPECT_EQ(grid->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(d->SearchDescriptionCheck()->isVisible());
    EXPECT_GE(d->minimumWidth(), 900);
    EXPECT_EQ(d->windowTitle().toStdString(), KeyText(mkSelectOneOrMoreLDraw));
}

TEST_F(FileBrowserTest, SearchFiltersByNameOrTitleIgnoringLetterCase) {
    TBrowseRequest r = Request(TBrowseMode::LDrawFiles, {"dat", "ldr"}, parts);
    auto d = Open(r);
    const struct {
        const char* text;
        bool byName, byDescription;
        std::vector<std::string> shown;
    } cases[] = {
        {"brick", false, true, {"3001.dat", "3003.dat", "shape.ldr"}},
        {"BRICK", true, false, {"brickless.dat"}},
        {"brick", true, true, {"3001.dat", "3003.dat", "brickless.dat", "shape.ldr"}},
        {"x 2", false, true, {"3003.dat", "shape.ldr"}},
        {"",
         false,
         false,
         {"s", "Textures", "3001.dat", "3003.dat", "brickless.dat", "notitle.dat", "shape.ldr"}},
    };
    // Case by case: "BRICK" by name alone matches only brickless.dat. "x 2" in titles matches
    // "Brick  2 x 2" and "Wedge Brick 3 x 2" but not "Brick 2 x 4". An empty text shows every row,
    // folders included, even with both checks off.
    for (const auto& c : cases) {
        d->SearchNameCheck()->setChecked(c.byName);
        d->SearchDescriptionCheck()->setChecked(c.byDescription);
        d->SearchEdit()->setText(c.text);
        EXPECT_THAT(Names(*d), ElementsAreArray(c.shown)) << c.text << " " << c.byName << c.byDescription;
    }
    // Enter in the search field moves on to the grid rather than choosing the current file.
    d->Grid()->setCurrentItem(Row(*d, "3001.dat"));
    d->SearchEdit()->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key event goes straight to the search field, the widget that has focus.
    QApplication::sendEvent(d->SearchEdit(), &enter);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->focusWidget(), d->Grid());
    // Without descriptions only the name is searched, and the check boxes are not offered.
    TBrowseRequest plain = Request(TBrowseMode::File, {"dat"}, parts);
    auto p = Open(plain);
    EXPECT_FALSE(p->SearchNameCheck()->isVisible());
    p->SearchEdit()->setText("BRICK");
    EXPECT_THAT(Names(*p), ElementsAre("brickless.dat"));
}

TEST_F(FileBrowserTest, AFileToWriteTakesTheTypedNameWithTheDefaultExtension) {
    const struct {
        std::string typed, folder, name;
    } cases[] = {
        {"scene", Dir(projects), "scene.qpj"},
        {"scene.txt", Dir(projects), "scene.txt.qpj"},
        {"scene.qpj", Dir(projects), "scene.qpj"},
        {"scene.QPJ", Dir(projects), "scene.QPJ.qpj"}, // extensions compare letter case too
        {" sub/scene ", Dir(projects / "sub"), "scene.qpj"},
        {"../elsewhere/scene", Dir(files / "elsewhere"), "scene.qpj"},
        {Dir(tmp.Path()) + "deep/scene", Dir(tmp / "deep"), "scene.qpj"},
    };
    // A new request and browser for each case, so no case sees what the previous one chose.
    for (const auto& c : cases) {
        TBrowseRequest r = Request(TBrowseMode::SaveFile, {"qpj"}, projects, "project");
        auto d = Open(r);
        EXPECT_FALSE(d->SearchEdit()->isVisible());
        // Select stays disabled while the name field is empty.
        EXPECT_FALSE(d->SelectButton()->isEnabled()); // nothing typed yet
        d->FileNameEdit()->setText(QString::fromStdString(c.typed));
        d->SelectButton()->click();
        EXPECT_EQ(d->result(), QDialog::Accepted) << c.typed;
        EXPECT_EQ(r.folder, c.folder) << c.typed;
        EXPECT_EQ(r.fileName, c.name) << c.typed;
    }
}

TEST_F(FileBrowserTest, AFileToWriteCompletesTheFieldAndAsksBeforeOverwriting) {
    TBrowseRequest r = Request(TBrowseMode::SaveFile, {"qpj", "xml"}, projects, "project");
    r.askOverwrite = true;
    auto d = Open(r);
    d->FileNameEdit()->setText("draft");
    // Emitting editingFinished stands in for leaving the field. The first extension, "qpj", is
    // appended because "draft" has none.
    emit d->FileNameEdit()->editingFinished(); // leaving the field
    EXPECT_EQ(d->FileNameEdit()->text(), "draft.qpj");
    d->Grid()->setCurrentItem(Row(*d, "old.qpj")); // a file row fills the field
    EXPECT_EQ(d->FileNameEdit()->text(), "old.qpj");

    // The answer is queued before the click. The overwrite question takes it, and No leaves
    // fileName unset.
    dialog.Answer(TMsgButton::No);
    d->SelectButton()->click();
    EXPECT_TRUE(d->isVisible()); // a no keeps the browser open
    EXPECT_EQ(r.fileName, "");
    ASSERT_EQ(dialog.Shown().size(), 1u);
    // The question names the full path of the file to overwrite.
    EXPECT_EQ(dialog.Shown()[0].text, FormatMsg(KeyText(mkOverwriteFile), {Dir(projects) + "old.qpj"}));
    dialog.Answer(TMsgButton::Yes);
    d->SelectButton()->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(r.fileName, "old.qpj");
}

TEST_F(FileBrowserTest, SeveralFilesAreJoinedInGridOrder) {
    // The request keeps its folder with a trailing "/", as every Dir() comparison below expects.
    TBrowseRequest r = Request(TBrowseMode::Files, {"dat"}, parts);
    auto d = Open(r);
    TFileGrid* grid = d->Grid();
    // The current row is notitle.dat and 3001.dat is selected after it. The result still lists
    // 3001.dat first, joined with ";".
    grid->setCurrentItem(Row(*d, "notitle.dat"));
    Row(*d, "3001.dat")->setSelected(true);
    Row(*d, "s")->setSelected(true); // a folder is never a chosen file
    d->SelectButton()->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(r.fileName, "3001.dat;notitle.dat");
    EXPECT_EQ(r.folder, Dir(parts));
}

TEST_F(FileBrowserTest, AFolderRowIsEnteredAndAFileRowChosen) {
    TBrowseRequest r = Request(TBrowseMode::File, {"dat"}, files);
    r.fileName = "kept.dat";
    auto d = Open(r);
    // The files folder holds only the two folders, so no file row appears.
    EXPECT_THAT(Names(*d), ElementsAre("parts", "projects"));
    d->Grid()->setCurrentItem(Row(*d, "parts"));
    // A folder row cannot be chosen in File mode.
    EXPECT_FALSE(d->SelectButton()->isEnabled());
    // A double click on a folder enters it; the column argument is not used for that.
    emit d->Grid()->itemDoubleClicked(Row(*d, "parts"), 1);
    EXPECT_EQ(d->SelectedFolder(), Dir(parts));
    EXPECT_FALSE(d->isHidden());
    EXPECT_EQ(r.fileName, "kept.dat"); // nothing chosen yet
    d->Grid()->setCurrentItem(Row(*d, "3003.dat"));
    // A double click on a file row accepts it like Select does.
    emit d->Grid()->itemDoubleClicked(Row(*d, "3003.dat"), 1);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(r.folder, Dir(parts));
    EXPECT_EQ(r.fileName, "3003.dat");
}

TEST_F(FileBrowserTest, AFolderIsChosenFromTheTreeAlone) {
    // Folder mode with the "genDir" setting; the grid is hidden and only the tree is offered.
    TBrowseRequest r = Request(TBrowseMode::Folder, {}, projects / "sub", "genDir");
    r.fileName = "untouched";
    auto d = Open(r);
    EXPECT_FALSE(d->Grid()->isVisible());
    EXPECT_GE(d->Tree()->width(), d->width() - 40); // the tree fills the window
    EXPECT_EQ(d->SelectedFolder(), Dir(projects / "sub"));
    d->GoToPath(Dir(parts));
    // A double click on the current tree node accepts that folder. fileName is not touched, and no
    // tree width is stored for this kind.
    emit d->Tree()->itemDoubleClicked(d->Tree()->currentItem(), 0);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(r.folder, Dir(parts));
    EXPECT_EQ(r.fileName, "untouched");
    EXPECT_EQ(Config->FileBrowser("genDir").dirWidth, 0);
}

TEST_F(FileBrowserTest, TheTreeStartsAtTheSystemPlacesAndGoesDownTheLongestPrefix) {
    TBrowseRequest r = Request(TBrowseMode::File, {"dat"}, parts / "Textures");
    auto d = Open(r);
    const TFolderTree* tree = d->Tree();
    std::vector<std::string> tops;
    // The top-level nodes come first in this order: the root, the home folder, then the data root,
    // each once.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tops.push_back(TFolderTree::PathOf(tree->topLevelItem(i)));
    ASSERT_GE(tops.size(), 3u);
    EXPECT_EQ(tops[0], "/");
    EXPECT_EQ(tops[1], QDir::homePath().toStdString() + "/");
    EXPECT_EQ(tops[2], Config->DataRoot());
    EXPECT_EQ(std::set<std::string>(tops.begin(), tops.end()).size(), tops.size()); // no repeats
    // The data root holds the fixture, so it is the top node walked down from.
    EXPECT_EQ(d->SelectedFolder(), Dir(parts / "Textures"));
    const QTreeWidgetItem* node = tree->currentItem();
    while (node->parent())
        node = node->parent();
    EXPECT_EQ(TFolderTree::PathOf(node), Config->DataRoot());
    // The current node is Textures, so its parent is parts, whose children are read in name order.
    EXPECT_THAT(ChildNames(tree->currentItem()->parent()), ElementsAre("s", "Textures"));
    // Names are compared exactly: "textures" is not "Textures".
    EXPECT_FALSE(d->GoToPath(Dir(parts / "textures")));
    EXPECT_EQ(d->SelectedFolder(), Dir(parts));
    EXPECT_FALSE(d->GoToPath(Dir(parts / "missing" / "deeper")));
    EXPECT_EQ(d->SelectedFolder(), Dir(parts));
}

TEST_F(FileBrowserTest, RefreshRereadsTheReadFoldersAndKeepsTheSelection) {
    TBrowseRequest r = Request(TBrowseMode::File, {"qpj"}, projects);
    r.fileName = "old.qpj";
    auto d = Open(r);
    EXPECT_EQ(d->Grid()->currentItem(), Row(*d, "old.qpj"));
    // filesNode is the parent of the projects node, i.e. the files folder.
    QTreeWidgetItem* filesNode = d->Tree()->currentItem()->parent();
    EXPECT_THAT(ChildNames(filesNode), ElementsAre("parts", "projects"));
    fs::create_directories(files / "added");
    fs::remove_all(parts);
    fs::create_directories(projects / "newer");
    qvtest::WriteFile(projects / "fresh.qpj", "<project/>");
    // The F5 action is found among the dialog's actions by its shortcut and triggered the way the
    // key would.
    const auto actions = d->actions();
    const auto f5 = std::find_if(actions.begin(), actions.end(),
                                 [](QAction* a) { return a->shortcut() == QKeySequence(Qt::Key_F5); });
    ASSERT_NE(f5, actions.end());
    (*f5)->trigger();
    // After the refresh, the removed parts folder is gone and added appears. The shown folder and
    // the current row old.qpj are kept, and new entries are listed folders first.
    EXPECT_THAT(ChildNames(filesNode), ElementsAre("added", "projects"));
    EXPECT_EQ(d->SelectedFolder(), Dir(projects));
    EXPECT_THAT(Names(*d), ElementsAre("newer", "sub", "fresh.qpj", "old.qpj"));
    EXPECT_EQ(d->Grid()->NameOf(d->Grid()->currentItem()), "old.qpj");
    // A selected folder that vanished gives way to its nearest existing ancestor.
    d->GoToPath(Dir(projects / "sub"));
    fs::remove_all(projects);
    // Both sub and projects are gone, so the selection falls back to files, the nearest ancestor
    // still on disk.
    d->Refresh();
    EXPECT_EQ(d->SelectedFolder(), Dir(files));
    EXPECT_THAT(ChildNames(filesNode), ElementsAre("added"));
}

TEST_F(FileBrowserTest, NewFolderAsksForANameAndReportsWhatWentWrong) {
    TBrowseRequest r = Request(TBrowseMode::File, {"qpj"}, projects);
    auto d = Open(r);
    // The node is expanded so its children are read before they are compared.
    d->Tree()->currentItem()->setExpanded(true);
    EXPECT_THAT(ChildNames(d->Tree()->currentItem()), ElementsAre("sub"));
    // The answer carries the text typed into the name question.
    dialog.Answer(TMsgButton::Ok, "fresh");
    d->NewFolderAsked();
    EXPECT_TRUE(fs::is_directory(projects / "fresh"));
    // The new folder is sorted into both the tree and the grid.
    EXPECT_THAT(ChildNames(d->Tree()->currentItem()), ElementsAre("fresh", "sub"));
    EXPECT_THAT(Names(*d), ElementsAre("fresh", "sub", "old.qpj"));
    dialog.Answer(TMsgButton::Ok, "fresh");
    d->NewFolderAsked();
    dialog.Answer(TMsgButton::Ok, "a/b");
    d->NewFolderAsked();
    dialog.Answer(TMsgButton::Cancel, "ignored");
    d->NewFolderAsked();
    // Six messages in all: the first call shows one question. The second shows a question and the
    // exists error (indices 1 and 2). The third shows a question and the failure (3 and 4). The
    // cancelled one shows a question (5).
    ASSERT_EQ(dialog.Shown().size(), 6u);
    EXPECT_EQ(dialog.Shown()[0].caption, KeyText(mkNewDir));
    EXPECT_EQ(dialog.Shown()[0].text, KeyText(mkName));
    EXPECT_EQ(dialog.Shown()[2].text, FormatMsg(KeyText(mkNewDirExists), {"fresh"}));
    EXPECT_EQ(dialog.Shown()[4].text, FormatMsg(KeyText(mkNewDirFail), {"a/b"}));
    EXPECT_FALSE(fs::exists(projects / "ignored"));
}

TEST_F(FileBrowserTest, BookmarksAreAddedChosenAndDeletedAndAGoneFolderIsOfferedForDeletion) {
    fs::create_directories(files / "gone");
    // files/gone is a bookmark but is removed from disk before the browser opens.
    Config->bookmarks = {Dir(parts), Dir(files / "gone")};
    fs::remove_all(files / "gone");
    TBrowseRequest r = Request(TBrowseMode::File, {"dat"}, files);
    auto d = Open(r);
    QComboBox* combo = d->BookmarkCombo();
    ASSERT_EQ(combo->count(), 2);
    // Bookmarks are sorted, so files/gone comes before files/parts.
    EXPECT_EQ(combo->itemText(0).toStdString(), Dir(files / "gone")); // sorted
    // The shown folder, files, is not a bookmark, so none is current and nothing can be deleted.
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_FALSE(d->DeleteBookmarkButton()->isEnabled());

    dialog.Answer(TMsgButton::No);
    // Choosing the gone bookmark asks whether to delete it. No keeps both the bookmark and the
    // shown folder.
    d->ChooseBookmark(0);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(d->SelectedFolder(), Dir(files));
    dialog.Answer(TMsgButton::Yes);
    d->ChooseBookmark(0);
    ASSERT_EQ(dialog.Shown().size(), 2u);
    EXPECT_EQ(dialog.Shown()[1].text, FormatMsg(KeyText(mkBookmarkDirDontExistDel), {Dir(files / "gone")}));
    EXPECT_THAT(d->Bookmarks(), ElementsAre(Dir(parts)));
    // The gone folder and its parent files resolve to the same top node.
    EXPECT_EQ(d->Tree()->TopNodeFor(Dir(files / "gone")), d->Tree()->TopNodeFor(Dir(files)));

    // With the gone bookmark deleted, index 0 is parts.
    d->ChooseBookmark(0);
    EXPECT_EQ(d->SelectedFolder(), Dir(parts));
    EXPECT_EQ(combo->currentIndex(), 0);
    d->GoToPath(Dir(files));
    // Leaving a bookmarked folder clears the combo's current entry.
    EXPECT_EQ(combo->currentIndex(), -1);
    d->AddBookmarkButton()->click();
    // An added bookmark is sorted in and becomes the combo's current text, without moving the
    // browser.
    EXPECT_THAT(d->Bookmarks(), ElementsAre(Dir(files), Dir(parts)));
    EXPECT_EQ(combo->currentText().toStdString(), Dir(files));
    EXPECT_EQ(d->SelectedFolder(), Dir(files));
    d->GoToPath(Dir(parts));
    // Delete removes the bookmark of the shown folder; the browser stays in parts.
    d->DeleteBookmarkButton()->click();
    EXPECT_THAT(d->Bookmarks(), ElementsAre(Dir(files)));
    EXPECT_EQ(d->SelectedFolder(), Dir(parts));
    d->CancelButton()->click();
    EXPECT_THAT(Config->bookmarks, ElementsAre(Dir(files))); // written back on cancel too
}

TEST_F(FileBrowserTest, CancelStillStoresSizeTreeWidthAndSortOrder) {
    // The stored fields are width, height, tree width, sort column and sort order; -1 and 0 mean
    // no sort column yet.
    Config->FileBrowser("LDraw") = {1000, 640, 300, -1, 0};
    TBrowseRequest r = Request(TBrowseMode::LDrawFile, {"dat"}, parts, "LDraw");
    r.fileName = "in.dat";
    auto d = Open(r);
    EXPECT_EQ(d->width(), 1000);
    EXPECT_EQ(d->height(), 640);
    EXPECT_EQ(d->Splitter()->sizes().value(0), 300);
    const int sizeColumn = d->Grid()->Column(TFileGrid::TColumn::Size);
    d->resize(1040, 700);
    QApplication::processEvents();
    // The second pane gets the rest of the splitter: its width minus the handle minus 260.
    d->Splitter()->setSizes({260, d->Splitter()->width() - d->Splitter()->handleWidth() - 260});
    d->Grid()->sortByColumn(sizeColumn, Qt::DescendingOrder);
    QApplication::processEvents();
    d->CancelButton()->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    // Cancel stores the new size, the tree width 260, the size column and 1 for descending order.
    EXPECT_EQ(Config->FileBrowser("LDraw"), (TFileBrowserConfig{1040, 700, 260, sizeColumn, 1}));
    EXPECT_EQ(r.fileName, "in.dat");
    EXPECT_EQ(r.folder, Dir(parts));
    EXPECT_EQ(Config->FileBrowser("genFile"), TFileBrowserConfig{}); // other kinds untouched
}

TEST_F(FileBrowserTest, AnotherSortColumnIsRememberedAndAppliedNextTime) {
    const struct {
        const char* name;
        int64_t age;
    } ages[] = {{"3001.dat", 300},    {"3003.dat", 100}, {"brickless.dat", 200},
                {"notitle.dat", 400}, {"s", 50},         {"Textures", 500}};
    const int64_t now = ::time(nullptr);
    for (const auto& a : ages) {
        // The access and modification times are set to now minus the age in seconds, so a smaller
        // age is newer.
        const timeval times[2] = {{now - a.age, 0}, {now - a.age, 0}};
        ASSERT_EQ(::utimes((parts / a.name).c_str(), times), 0);
    }
    int dateColumn = -1;
    {
        TBrowseRequest r = Request(TBrowseMode::File, {"dat"}, parts, "freeHand");
        auto d = Open(r);
        dateColumn = d->Grid()->Column(TFileGrid::TColumn::Date);
        // setSortIndicator emits the header's signal, as a click on the header does.
        d->Grid()->header()->setSortIndicator(dateColumn, Qt::DescendingOrder); // as a header click does
        // Closing the window, neither Select nor Cancel, still stores the sort.
        d->close();
    }
    EXPECT_EQ(Config->FileBrowser("freeHand").sortIndex, dateColumn);
    EXPECT_EQ(Config->FileBrowser("freeHand").sortMode, 1);
    TBrowseRequest r = Request(TBrowseMode::File, {"dat"}, parts, "freeHand");
    auto d = Open(r);
    EXPECT_EQ(d->Grid()->header()->sortIndicatorSection(), dateColumn);
    // Newest first by age: s (50), 3003 (100), brickless (200), 3001 (300), notitle (400),
    // Textures (500). Folders take no precedence over files under this sort.
    EXPECT_THAT(Names(*d), ElementsAre("s", "3003.dat", "brickless.dat", "3001.dat", "notitle.dat",
                                       "Textures")); // newest first
}

// Acts on the browser once BrowseFiles has shown it.
void WhenBrowserShows(std::function<void(TFrmFileBrowser*)> act) {
    // BrowseFiles blocks in the browser's own event loop, so a timer polls every 20 ms for the
    // active modal widget and acts from inside that loop.
    auto* timer = new QTimer();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* d = qobject_cast<TFrmFileBrowser*>(QApplication::activeModalWidget())) {
            // The timer stops before act runs and deletes itself later, so act runs once even
            // though the click closes the browser.
            timer->stop();
            timer->deleteLater();
            act(d);
        }
    });
    timer->start();
}

TEST_F(FileBrowserTest, BrowseFilesShowsTheBrowserModallyAndReturnsTheChoice) {
    TBrowseRequest r = Request(TBrowseMode::LDrawFile, {"dat"}, parts, "LDraw");
    bool modal = false;
    WhenBrowserShows([&](TFrmFileBrowser* d) {
        modal = d->isModal();
        d->Grid()->setCurrentItem(d->Grid()->FindRow("3001.dat"));
        d->SelectButton()->click();
    });
    // BrowseFiles returns true when Select accepted the browser.
    EXPECT_TRUE(BrowseFiles(r));
    EXPECT_TRUE(modal);
    EXPECT_EQ(r.folder, Dir(parts));
    EXPECT_EQ(r.fileName, "3001.dat");

    TBrowseRequest cancelled = Request(TBrowseMode::LDrawFile, {"dat"}, parts, "LDraw");
    cancelled.fileName = "before.dat";
    WhenBrowserShows([](TFrmFileBrowser* d) {
        d->Grid()->setCurrentItem(d->Grid()->FindRow("3003.dat"));
        d->CancelButton()->click();
    });
    // Cancel returns false and leaves the request as it was, even with a row current.
    EXPECT_FALSE(BrowseFiles(cancelled));
    EXPECT_EQ(cancelled.fileName, "before.dat");
    EXPECT_EQ(cancelled.folder, Dir(parts));
}

// Every file the core asks for (projects, packages, LDraw files) comes as one request, answered by one
// adapter: what the browser shows comes from the request, what was chosen goes back as absolute paths.
TEST_F(FileBrowserTest, OneFileRequestServesLDrawFilesPackagesAndProjects) {
    // This folder does not exist before the test; the last case shows it exists afterwards.
    const std::string fresh = Config->DataRoot() + "Projects/"; // a default folder not made yet
    const struct {
        const char* what;
        TFileRequest request;
        std::string start, nameField;
        std::function<void(TFrmFileBrowser*)> act;
        bool chosen;
        std::vector<std::string> files;
    } cases[] = {
        {"several LDraw files",
         LDrawOpenRequest("Select One or More LDraw Files", Dir(parts), true),
         Dir(parts),
         "",
         [](TFrmFileBrowser* d) {
             d->Grid()->setCurrentItem(d->Grid()->FindRow("Upper.DAT"));
             d->Grid()->FindRow("3001.dat")->setSelected(true);
             // The result holds absolute paths in grid order, 3001.dat before Upper.DAT.
             d->SelectButton()->click();
         },
         true,
         {Dir(parts) + "3001.dat", Dir(parts) + "Upper.DAT"}},
        {"a package to save",
         {.save = true,
          .title = "Save Package",
          .startFolder = Dir(projects),
          .browserSetting = "prjPack",
          .extensions = {"qpk"},
          .suggestedName = "Robots.qpk"},
         Dir(projects),
         "Robots.qpk",
         [](TFrmFileBrowser* d) { d->SelectButton()->click(); },
         true,
         {Dir(projects) + "Robots.qpk"}},
        {"one name with a semicolon",
         {.save = true, .startFolder = Dir(projects), .extensions = {"qpk"}},
         Dir(projects),
         "",
         [](TFrmFileBrowser* d) {
             // A typed name with a semicolon stays one file rather than being split at the ";".
             d->FileNameEdit()->setText("a;b.qpk");
             d->SelectButton()->click();
         },
         true,
         {Dir(projects) + "a;b.qpk"}},
        {"a suggestion with its folder",
         {.save = true,
          .startFolder = Dir(parts),
          .browserSetting = "project",
          .extensions = {"qpj"},
          .suggestedName = Dir(projects / "sub") + "Mine.qpj"},
         Dir(projects / "sub"),
         "Mine.qpj",
         [](TFrmFileBrowser* d) { d->SelectButton()->click(); },
         true,
         {Dir(projects / "sub") + "Mine.qpj"}},
        {"a project to open, cancelled",
         {.title = "Open Project", .startFolder = fresh, .browserSetting = "project", .extensions = {"qpj"}},
         fresh,
         "",
         [](TFrmFileBrowser* d) { d->CancelButton()->click(); },
         false,
         {"kept"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFileRequest request = c.request;
        // A cancelled request must keep its files, so a value is put in to be checked afterwards.
        if (!c.chosen) request.files = {"kept"};
        std::string title, start, nameField;
        bool nameFieldShown = false;
        WhenBrowserShows([&](TFrmFileBrowser* d) {
            title = d->windowTitle().toStdString();
            start = d->SelectedFolder();
            nameFieldShown = d->FileNameEdit() && d->FileNameEdit()->isVisible();
            if (nameFieldShown) nameField = d->FileNameEdit()->text().toStdString();
            c.act(d);
        });
        EXPECT_EQ(ChooseFiles(request), c.chosen);
        // The title is compared only when the request sets one.
        if (!request.title.empty()) EXPECT_EQ(title, request.title);
        EXPECT_EQ(start, c.start);
        // The name field shows exactly for a request that saves.
        EXPECT_EQ(nameFieldShown, request.save);
        EXPECT_EQ(nameField, c.nameField);
        EXPECT_EQ(request.files, c.files);
    }
    EXPECT_TRUE(fs::is_directory(fresh)) << "the browser opens in the default folder it was sent to";
    // Each setting keeps the folder last chosen in it.
    EXPECT_EQ(Config->FileBrowser("LDraw").lastDir, Dir(parts));
    EXPECT_EQ(Config->FileBrowser("prjPack").lastDir, Dir(projects));
}

TEST_F(FileBrowserTest, TheLocationFieldGoesToATypedFolderOrFileAndSaysWhatIsWrong) {
    const fs::path home = tmp / "home";
    fs::create_directories(home / "models");
    // HOME points at tmp/home, so "~/models" expands to the folder made there.
    const qvtest::TScopedEnv homeEnv{"HOME", home.c_str()};
    TBrowseRequest r = Request(TBrowseMode::File, {"dat"}, files);
    auto d = Open(r);
    ASSERT_NE(d->PathEdit(), nullptr);
    EXPECT_EQ(d->PathEdit()->text().toStdString(), Dir(files)); // shows where the browser is
    EXPECT_FALSE(d->PathError()->isVisible());
    const struct {
        std::string typed;
        bool ok;
        std::string folder, row, error;
    } cases[] = {
        {parts.string(), true, Dir(parts), "", ""},                        // pasted, no trailing "/"
        {"../projects/", true, Dir(projects), "", ""},                     // from the shown folder
        {(parts / "3003.dat").string(), true, Dir(parts), "3003.dat", ""}, // a file: its row
        {"  " + Dir(projects / "sub") + "  ", true, Dir(projects / "sub"), "", ""},
        {"~/models", true, Dir(home / "models"), "", ""},
        {(parts / "missing").string(), false, Dir(home / "models"), "",
         "\"" + (parts / "missing").string() + "\" does not exist."},
        {(parts / "readme.txt").string(), false, Dir(parts), "", "\"readme.txt\" is not among the files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        d->PathEdit()->setText(QString::fromStdString(c.typed));
        // GoToTypedPath returns whether it went to the place typed.
        EXPECT_EQ(d->GoToTypedPath(c.typed), c.ok);
        EXPECT_EQ(d->SelectedFolder(), c.folder);
        EXPECT_EQ(d->PathError()->isVisible(), !c.ok);
        if (!c.error.empty())
            EXPECT_NE(d->PathError()->text().toStdString().find(c.error), std::string::npos)
                << d->PathError()->text().toStdString();
        if (!c.row.empty()) {
            ASSERT_NE(d->Grid()->currentItem(), nullptr);
            EXPECT_EQ(d->Grid()->NameOf(d->Grid()->currentItem()).toStdString(), c.row);
            EXPECT_TRUE(d->SelectButton()->isEnabled());
        }
    }
    // Enter in the field goes there, and does not choose the row that is current.
    d->activateWindow();
    d->PathEdit()->setFocus();
    d->PathEdit()->setText(QString::fromStdString(Dir(projects)));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Enter in the location field goes to the typed folder, and the browser stays open with
    // nothing chosen.
    QApplication::sendEvent(d->PathEdit(), &enter);
    EXPECT_EQ(d->SelectedFolder(), Dir(projects));
    EXPECT_FALSE(d->isHidden());
    EXPECT_EQ(r.fileName, "");

    // In a browser that writes a file, a typed file takes the name field.
    TBrowseRequest save = Request(TBrowseMode::SaveFile, {"dat"}, files);
    auto s = Open(save);
    // In a save browser a typed file sets the folder and fills the name field.
    EXPECT_TRUE(s->GoToTypedPath((parts / "3001.dat").string()));
    EXPECT_EQ(s->SelectedFolder(), Dir(parts));
    EXPECT_EQ(s->FileNameEdit()->text().toStdString(), "3001.dat");
    // The window with the field, for a look when asked.
    if (const char* out = std::getenv("QV_BROWSER_PATH_SHOT")) {
        d->GoToTypedPath((parts / "nothing here").string());
        d->grab().save(out);
    }
}

TEST_F(FileBrowserTest, EachKindOfBrowserStartsInTheFolderLastChosenInIt) {
    // Chosen in the LDraw browser once: that kind remembers the folder, the others do not.
    {
        TBrowseRequest r = Request(TBrowseMode::LDrawFile, {"dat"}, files, "LDraw");
        auto d = Open(r);
        d->GoToPath(Dir(parts), "3001.dat");
        d->SelectButton()->click();
        ASSERT_EQ(d->result(), QDialog::Accepted);
    }
    // Only the LDraw kind has a last folder stored after this choice.
    EXPECT_EQ(Config->FileBrowser("LDraw").lastDir, Dir(parts));
    EXPECT_EQ(Config->FileBrowser("genFile").lastDir, "");
    const struct {
        const char* setting;
        std::string folder;
        bool lastFirst;
        std::string start;
    } cases[] = {
        {"LDraw", Dir(files), true, Dir(parts)},        // the last folder before the suggestion
        {"LDraw", Dir(projects), false, Dir(projects)}, // the request's own folder
        {"LDraw", "", false, Dir(parts)},               // no folder asked for: the last one
        {"genFile", "", true, Config->DataRoot()},      // never used: the data root
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " " + c.folder);
        TBrowseRequest r = Request(TBrowseMode::LDrawFile, {"dat"}, files, c.setting);
        r.folder = c.folder;
        r.lastFolderFirst = c.lastFirst;
        auto d = Open(r);
        EXPECT_EQ(d->SelectedFolder(), c.start);
        d->CancelButton()->click();
    }
    // Cancelling elsewhere keeps the folder; a gone folder is passed over.
    EXPECT_EQ(Config->FileBrowser("LDraw").lastDir, Dir(parts));
    // A last folder that no longer exists is passed over for the request's folder.
    Config->FileBrowser("LDraw").lastDir = Dir(files / "gone");
    TBrowseRequest r = Request(TBrowseMode::LDrawFile, {"dat"}, projects, "LDraw");
    r.lastFolderFirst = true;
    auto d = Open(r);
    EXPECT_EQ(d->SelectedFolder(), Dir(projects));
}

// The title is the first line's text after "0 ", trimmed of spaces and tabs. A UTF-8 byte order
// mark is skipped. "0Brick", an indented "0", or a title on a later line gives no title.
TEST(LDrawTitle, FirstLineAfterZeroSpaceTrimmedAndCachedPerPath) {
    qvtest::TTempDir dir;
    const struct {
        const char* content;
        const char* title;
    } cases[] = {
        {"0 Brick 2 x 4\r\n1 16 0 0 0", "Brick 2 x 4"},
        {"0   Plate 1 x 2 \t\n", "Plate 1 x 2"},
        {"\xEF\xBB\xBF"
         "0 Marked UTF-8",
         "Marked UTF-8"},
        {"0 Last line without end", "Last line without end"},
        {"0 ", ""},
        {"0", ""},
        {"0Brick", ""},
        {" 0 Indented", ""},
        {"1 16 0 0 0 1 0 0 0 1 0 0 0 1 3001.dat\n0 Later", ""},
        {"", ""},
    };
    int i = 0;
    for (const auto& c : cases) {
        const std::string path = (dir / ("f" + std::to_string(i++) + ".dat")).string();
        qvtest::WriteFile(path, c.content);
        EXPECT_EQ(LDrawTitleOf(path), c.title) << c.content;
    }
    const std::string first = (dir / "f0.dat").string();
    qvtest::WriteFile(first, "0 Changed on disk\n");
    // Titles are cached per path, so a file changed on disk keeps its first title.
    EXPECT_EQ(LDrawTitleOf(first), "Brick 2 x 4"); // kept for the life of the program
    EXPECT_EQ(LDrawTitleOf((dir / "missing.dat").string()), "");
    ASSERT_EQ(::mkfifo((dir / "pipe.dat").c_str(), 0600), 0);
    // A FIFO gives an empty title without being opened.
    EXPECT_EQ(LDrawTitleOf((dir / "pipe.dat").string()), ""); // returns at once: a FIFO is not opened
    // A folder path gives an empty title.
    EXPECT_EQ(LDrawTitleOf(dir.Path().string()), "");
}

} // namespace

namespace {

// A picture of the browser choosing parts from the real library, kept in the build tree for review.
TEST_F(FileBrowserTest, ScreenshotOfSeveralLDrawFilesInTheRealLibrary) {
    QV_REQUIRE_LDRAW(library);
    // The LDraw folder setting is given with a trailing "/".
    Config->ldrawDir = library.string() + "/";
    Config->FileBrowser("LDraw") = {1100, 680, 260, -1, 0};
    Config->bookmarks = {library.string() + "/parts/"};
    TBrowseRequest r = Request(TBrowseMode::LDrawFiles, {"dat", "ldr", "mpd"}, library / "parts", "LDraw");
    r.title = KeyText(mkSelectOneOrMoreLDraw);
    r.fileName = "3001.dat";
    auto d = Open(r);
    QTreeWidgetItem* current = d->Grid()->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(d->Grid()->NameOf(current), "3001.dat");
    // The real library title keeps its inner double spaces.
    EXPECT_EQ(current->text(d->Grid()->Column(TFileGrid::TColumn::Description)), "Brick  2 x  4");
    for (const char* also : {"3001b.dat", "3001p11.dat"})
        Row(*d, also)->setSelected(true);
    d->Grid()->scrollToItem(current, QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    // The screenshot goes to a screenshots folder beside the binaries' folder, created when
    // missing.
    const std::filesystem::path dir = qvtest::BinDir().parent_path() / "screenshots";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(d->grab().toImage().save(QString::fromStdString((dir / "file-browser.png").string())));
}

} // namespace
