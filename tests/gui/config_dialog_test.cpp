// The configuration dialog, driven through its real widgets.
#include "app/config.h"
#include "app/language.h"
#include "app/log.h"
#include "app/paths.h"
#include "app/platform_headless.h"
#include "app/resource_manager.h"
#include "ldraw/ld_cache_store.h"
#include "ldraw/ld_library.h"
#include "model/object_data.h"
#include "tests/gui/picture_checks.h"
#include "tests/gui/workspace_fixture.h"
#include "tests/support/test_env.h"
#include "ui/common/studio_managers.h"
#include "ui/config/config_dialog.h"
#include "ui/export/povray_settings.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>

namespace {

using namespace qv;
namespace fs = std::filesystem;

// A configuration over a temporary data root and program folder, English texts, headless services.
class ConfigDialogTest : public ::testing::Test {
protected:
    // Builds a program folder holding the English language file and the material files, and makes
    // a configuration over it and a temporary home folder. The configuration points at the first
    // of two LDraw folders and is swapped in as the global Config that the dialog uses.
    void SetUp() override {
        // Created before the language manager, whose warnings about incomplete language files the
        // language test reads back from this log.
        Log = new TLog();
        fs::create_directories(program_ / "languages");
        fs::create_directories(program_ / "material");
        fs::copy_file(qvtest::SourceDir() / "languages" / "english.xml",
                      program_ / "languages" / "english.xml");
        for (const char* m : {"official.xml", "povray.xml"})
            fs::copy_file(qvtest::SourceDir() / "materials" / m, program_ / "material" / m);
        // This file is not among the default used materials, so it is the one file the dialog
        // lists as available.
        qvtest::WriteFile(program_ / "material" / "extra.xml", "<x/>");
        // Both folders end in "/", the form in which the configuration keeps folder paths.
        TConfigFolders folders{program_.string() + "/", home_.Path().string() + "/"};
        config_ = std::make_unique<TConfig>(folders);
        config_->LoadDefaults();
        ldrawA_ = MakeLDraw(home_ / "ldrawA");
        ldrawB_ = MakeLDraw(home_ / "ldrawB");
        // ldrawA_ lies inside the home folder, so the dialog shows it relative, as "ldrawA/".
        config_->SetLDrawDir(ldrawA_);
        // The previous global is kept so TearDown can restore it.
        previous_ = Config;
        Config = config_.get();
        UseLanguages(program_ / "languages" / "english.xml");
    }
    // Undoes SetUp in reverse: the language manager goes first, then the global Config is restored
    // and the log deleted.
    void TearDown() override {
        FreeLanguageManager();
        Config = previous_;
        delete Log;
        Log = nullptr;
    }

    // The language manager over the folder of `file`, with `file` loaded.
    void UseLanguages(const fs::path& file) {
        // Freed first, so a second call replaces the manager rather than creating another beside
        // it.
        FreeLanguageManager();
        CreateLanguageManager(file.parent_path().string() + "/", file.string(), {}, {});
    }
    // Creates the parts and p subfolders of an LDraw library. It returns the folder with a
    // trailing "/", the form the tests compare the configured folder with.
    static std::string MakeLDraw(const fs::path& folder) {
        fs::create_directories(folder / "parts");
        fs::create_directories(folder / "p");
        return folder.string() + "/";
    }
    // A missing widget is recorded as a failure naming it, but the pointer is returned either way.
    template <typename T> T* Find(TfrmConfig& d, const char* name) {
        T* w = d.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The browse button beside a path field.
    static QToolButton* BrowseOf(QLineEdit* field) {
        // Returns the first tool button found under the field's parent widget.
        return field->parentWidget()->findChild<QToolButton*>();
    }
    static QStringList Lines(QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    std::vector<std::string> LogBodies() const {
        std::vector<std::string> out;
        for (const TLogLine& l : Log->Lines())
            out.push_back(l.text.substr(TLog::kTimeWidth));
        return out;
    }

    // Answers the dialog's questions with queued buttons, records what was asked and counts
    // progress runs, all of which the cache test reads back.
    THeadlessPlatform platform_;
    qvtest::TTempDir home_, programDir_;
    // A subfolder "qv" inside the temporary program folder.
    fs::path program_ = programDir_.Path() / "qv";
    std::unique_ptr<TConfig> config_;
    std::string ldrawA_, ldrawB_;
    TConfig* previous_ = nullptr;
};

// The pages of features still to come (suggestion database, control panels) are
// not shown; the positions of the others stay as stored configurations know them.
TEST_F(ConfigDialogTest, PageTreeInTableOrderEveryNodeExpanded) {
    // A tree node as seen: its caption, its depth and the page index stored in its user data.
    struct Row {
        QString caption;
        int level, index;
    };
    // Indices 6, 14, 15 and 22 are missing because those pages are hidden; every other page keeps
    // its index.
    const Row expected[] = {{"Main", 0, 0},
                            {"Workspaces", 1, 1},
                            {"Advanced", 1, 2},
                            {"Files", 0, 3},
                            {"Projects", 1, 4},
                            {"Packages", 1, 5},
                            {"LDraw", 0, 7},
                            {"Materials", 1, 8},
                            {"Search Folders", 1, 9},
                            {"Graphics", 0, 10},
                            {"Grid", 1, 11},
                            {"OpenGL", 1, 12},
                            {"Editors", 0, 13},
                            {"Part Editor", 1, 16},
                            {"View", 2, 17},
                            {"Actor Editor", 1, 18},
                            {"View", 2, 19},
                            {"Animation", 0, 20},
                            {"Cameras, Lights, Variables and Characters", 1, 21},
                            {"Monitors", 1, 23},
                            {"Image Export", 2, 24},
                            {"LDraw Export", 2, 25},
                            {"POV-Ray Export", 2, 26},
                            {"Conversion", 3, 27},
                            {"Include Files", 3, 28},
                            {"Quality Options", 3, 29},
                            {"Render Options", 3, 30},
                            {"Launch Options", 3, 31},
                            {"Sequences", 1, 32},
                            {"Scripting", 1, 33},
                            {"Colors", 2, 34}};
    TfrmConfig dialog(*config_);
    std::vector<Row> shown;
    // Walks depth first in display order, skipping hidden nodes together with their children, and
    // requires each node that has children to be expanded.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int level) {
        if (item->isHidden()) return;
        shown.push_back({item->text(0), level, item->data(0, Qt::UserRole).toInt()});
        EXPECT_TRUE(item->childCount() == 0 || item->isExpanded()) << item->text(0).toStdString();
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), level + 1);
    };
    for (int i = 0; i < dialog.Tree()->topLevelItemCount(); ++i)
        walk(dialog.Tree()->topLevelItem(i), 0);
    // Checked with ASSERT so the loop below never indexes past either array.
    ASSERT_EQ(shown.size(), std::size(expected));
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].caption, expected[i].caption) << "position " << i;
        EXPECT_EQ(shown[i].level, expected[i].level) << "position " << i;
        EXPECT_EQ(shown[i].index, expected[i].index) << "position " << i;
        // The caption and the shown state are also asked of the dialog by index, so the tree and
        // the page lookup must agree.
        EXPECT_EQ(dialog.PageCaption(expected[i].index), expected[i].caption);
        EXPECT_TRUE(dialog.IsPageShown(expected[i].index));
    }
    // The 31 shown pages and the 4 hidden ones make 35.
    EXPECT_EQ(dialog.PageCount(), 35);
    for (int hidden : {6, 14, 15, 22})
        EXPECT_FALSE(dialog.IsPageShown(hidden)) << hidden;
}

TEST_F(ConfigDialogTest, ThePovRayPagesEditTheSettingsOptions) {
    TfrmConfig dialog(*config_);
    // A fresh configuration holds the built-in POV-Ray defaults: width 800 and height 450.
    EXPECT_EQ(Find<QSpinBox>(dialog, "dimW")->value(), 800) << "the built-in defaults";
    Find<QSpinBox>(dialog, "dimW")->setValue(640);
    // Index 0 of the range list maps to TExportRange::All.
    Find<QComboBox>(dialog, "exportRange")->setCurrentIndex(0);
    Find<QLineEdit>(dialog, "cmdParams")->setText("+WT2");
    dialog.OkButton()->click();
    const exporter::TPovrayOptions stored = ConfigPovrayOptions(*config_);
    EXPECT_EQ(stored.dimW, 640);
    EXPECT_EQ(stored.exportRange, TExportRange::All);
    EXPECT_EQ(stored.cmdParams, "+WT2");
    EXPECT_EQ(stored.dimH, 450) << "untouched options keep their values";
    // Saved with the settings and read back from the file.
    ASSERT_TRUE(config_->Save());
    TConfig reread(TConfigFolders{program_.string() + "/", home_.Path().string() + "/"});
    ASSERT_TRUE(reread.LoadConfig());
    EXPECT_EQ(ConfigPovrayOptions(reread).dimW, 640);
    // Cancel keeps what is stored.
    TfrmConfig again(*config_);
    EXPECT_EQ(Find<QSpinBox>(again, "dimW")->value(), 640);
    Find<QSpinBox>(again, "dimW")->setValue(100);
    // Cancel drops the edit to 100 and keeps 640.
    again.CancelButton()->click();
    EXPECT_EQ(ConfigPovrayOptions(*config_).dimW, 640);
}

TEST_F(ConfigDialogTest, TheLastPageIsRememberedWhetherOkOrCancel) {
    // stored is the last-page index in the configuration, opened is the page that should show,
    // chosen is the page selected before closing, and ok tells whether OK or Cancel closes the
    // dialog.
    struct Case {
        int stored, opened, chosen;
        bool ok;
    } cases[] = {
        {9, 9, 12, false}, // Search Folders opens; OpenGL chosen, then Cancel
        {12, 12, 5, true}, // OpenGL opens; Packages chosen, then OK
        {99, 0, 0, false}, // beyond the end: the first page
        {-3, 0, 32, true},
        {22, 0, 0, false}, // a page still to come (Control Panels) is not opened
        {33, 33, 24, false}, // Scripting opens; Image Export chosen, then Cancel
    };
    // Stored indices that are out of range (99 and -3) or hidden open page 0. The page chosen is
    // stored whichever button closes the dialog.
    for (const Case& c : cases) {
        config_->configFormLastPageIndex = c.stored;
        TfrmConfig dialog(*config_);
        dialog.show();
        EXPECT_EQ(dialog.PageIndex(), c.opened);
        // The caption strip follows the page both on opening and on selection.
        EXPECT_EQ(dialog.CaptionStrip()->text(), dialog.PageCaption(c.opened));
        dialog.SelectPage(c.chosen);
        EXPECT_EQ(dialog.CaptionStrip()->text(), dialog.PageCaption(c.chosen));
        (c.ok ? dialog.OkButton() : dialog.CancelButton())->click();
        EXPECT_EQ(config_->configFormLastPageIndex, c.chosen);
    }
}

TEST_F(ConfigDialogTest, ChoosingTheLDrawFolderRewritesTheLibraryLineAndOkWritesIt) {
    // Runs once with OK and once with Cancel. The folder and the verbose flag are reset each
    // round, because the OK round stores ldrawB_ and true.
    for (bool ok : {true, false}) {
        config_->SetLDrawDir(ldrawA_);
        config_->verboseLDraw = false;
        TfrmConfig dialog(*config_);
        std::vector<TBrowseRequest> asked;
        // Replaces the folder browser: records the request and answers as though the user picked
        // ldrawB_.
        dialog.browse = [&](TBrowseRequest& r) {
            asked.push_back(r);
            r.folder = ldrawB_;
            return true;
        };
        // Page 7 is the LDraw page.
        dialog.SelectPage(7);
        auto* folder = Find<QLineEdit>(dialog, "edLDrawDir");
        EXPECT_EQ(folder->text(), "ldrawA/"); // inside the data root: shown relative
        BrowseOf(folder)->click();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, KeyText(mkSelectLDrawLocation));
        EXPECT_EQ(asked[0].setting, "genDir");
        EXPECT_EQ(asked[0].mode, TBrowseMode::Folder);
        EXPECT_EQ(asked[0].folder, ldrawA_); // starts at the current value, expanded
        // The choice shows at once in the field, relative to the home folder, and in the search
        // folder list as the library line.
        EXPECT_EQ(folder->text(), "ldrawB/");
        EXPECT_TRUE(Lines(Find<QListWidget>(dialog, "lbSearchDirs")).contains("OFF - ldrawB/"));
        Find<QCheckBox>(dialog, "cbVerboseLDraw")->setChecked(true);
        (ok ? dialog.OkButton() : dialog.CancelButton())->click();
        // OK stores the new folder and the verbose flag; Cancel leaves ldrawA_ and false.
        EXPECT_EQ(config_->ldrawDir, ok ? ldrawB_ : ldrawA_);
        EXPECT_TRUE(config_->LDrawDirValid());
        EXPECT_EQ(config_->verboseLDraw, ok);
    }
}

// LDRAWDIR stands in for the configured folder for one run: the options show the folder in use, OK
// without a change keeps the stored folder, and a folder chosen there becomes the stored one.
TEST_F(ConfigDialogTest, TheLDrawFolderFromLDrawDirIsNotStoredUnlessTheUserChoosesOne) {
    const std::string fromEnv = MakeLDraw(home_ / "ldrawEnv");
    // Used as the environment lookup: only LDRAWDIR resolves, to fromEnv, and every other name
    // gives null.
    const auto env = [&](const char* name) -> const char* {
        return std::string(name) == "LDRAWDIR" ? fromEnv.c_str() : nullptr;
    };
    config_->SetLDrawDir(ldrawA_);
    // Resolving with LDRAWDIR set makes ldrawDir the environment folder for this run, while the
    // stored folder remains ldrawA_.
    config_->ResolveLDrawDir(env);
    ASSERT_EQ(config_->ldrawDir, fromEnv);
    {
        TfrmConfig dialog(*config_);
        dialog.SelectPage(7);
        EXPECT_EQ(Find<QLineEdit>(dialog, "edLDrawDir")->text(), "ldrawEnv/");
        // OK with the field unchanged keeps the environment folder in use but does not store it.
        dialog.OkButton()->click();
    }
    EXPECT_EQ(config_->ldrawDir, fromEnv);
    EXPECT_EQ(config_->StoredLDrawDir(), ldrawA_);
    TfrmConfig dialog(*config_);
    // Choosing a folder through the browse button makes it both the folder in use and the stored
    // one.
    dialog.browse = [&](TBrowseRequest& r) {
        r.folder = ldrawB_;
        return true;
    };
    dialog.SelectPage(7);
    BrowseOf(Find<QLineEdit>(dialog, "edLDrawDir"))->click();
    dialog.OkButton()->click();
    EXPECT_EQ(config_->ldrawDir, ldrawB_);
    EXPECT_EQ(config_->StoredLDrawDir(), ldrawB_);
}

TEST_F(ConfigDialogTest, SearchFolderListEditsThePriorityOrder) {
    // Each entry is a folder, a high-priority flag and a library flag. /opt/x/ sits above the
    // library line as USR; /opt/y/ sits below it as LIB.
    config_->userDirs = {{"/opt/x/", true, false}, {"/opt/y/", false, true}};
    TfrmConfig dialog(*config_);
    auto* list = Find<QListWidget>(dialog, "lbSearchDirs");
    auto* folder = Find<QLineEdit>(dialog, "edSearchDir");
    auto* kind = Find<QComboBox>(dialog, "cbSearchDirKind");
    auto click = [&](const char* name) { Find<QPushButton>(dialog, name)->click(); };
    // List lines read "<kind> - <folder>", with the configured LDraw folder as the OFF line
    // between the two priorities.
    EXPECT_EQ(Lines(list), QStringList({"USR - /opt/x/", "OFF - ldrawA/", "LIB - /opt/y/"}));

    // Kind index 1 is LIB and index 0 is USR.
    list->setCurrentRow(2); // selecting shows the folder and its kind
    EXPECT_EQ(folder->text(), "/opt/y/");
    EXPECT_EQ(kind->currentIndex(), 1);
    list->setCurrentRow(1);
    EXPECT_EQ(kind->currentIndex(), -1); // the library line has no kind
    // The library line cannot be deleted.
    EXPECT_FALSE(Find<QPushButton>(dialog, "btnSearchDirDelete")->isEnabled());

    folder->setText("/opt/z/");
    kind->setCurrentIndex(0);
    // Adds /opt/z/ as USR at the end and selects it; the repeat below leaves the list as it was.
    click("btnSearchDirAdd");
    folder->setText("/OPT/Z/"); // already there, in another case
    click("btnSearchDirAdd");
    EXPECT_EQ(Lines(list), QStringList({"USR - /opt/x/", "OFF - ldrawA/", "LIB - /opt/y/", "USR - /opt/z/"}));
    EXPECT_EQ(list->currentRow(), 3);
    // Two moves up carry z from row 3, past y and past the library line, to row 1.
    click("btnSearchDirUp");
    click("btnSearchDirUp");
    EXPECT_EQ(Lines(list), QStringList({"USR - /opt/x/", "USR - /opt/z/", "OFF - ldrawA/", "LIB - /opt/y/"}));

    // Row 3 now holds y; Update replaces it with /opt/w/ as USR.
    list->setCurrentRow(3);
    folder->setText("/opt/w/");
    kind->setCurrentIndex(0);
    click("btnSearchDirUpdate");
    list->setCurrentRow(0);
    // Deleting x clears the field, leaving the list as z, the library line, w.
    click("btnSearchDirDelete");
    EXPECT_TRUE(folder->text().isEmpty());
    list->setCurrentRow(1); // the library line moves too
    // Moving the library line down puts w above it, so w becomes high priority.
    click("btnSearchDirDown");
    EXPECT_EQ(Lines(list), QStringList({"USR - /opt/z/", "USR - /opt/w/", "OFF - ldrawA/"}));

    // Only user folders are stored, and their place relative to the library line becomes highPrio.
    dialog.OkButton()->click();
    ASSERT_EQ(config_->userDirs.size(), 2u);
    EXPECT_EQ(config_->userDirs[0].dir, "/opt/z/");
    EXPECT_EQ(config_->userDirs[1].dir, "/opt/w/");
    for (const TLDrawUserDir& d : config_->userDirs) {
        EXPECT_TRUE(d.highPrio); // above the library line
        EXPECT_FALSE(d.isLib);
    }
    // The library folder, tag 0, comes third, after both high-priority user folders.
    const std::vector<TLDrawSearchFolder> search = config_->LDrawSearchFolders();
    ASSERT_EQ(search.size(), 4u);
    EXPECT_EQ(search[0].folder, "/opt/z/");
    EXPECT_EQ(search[2].tag, 0); // the library after both
}

TEST_F(ConfigDialogTest, MaterialFilesMoveBetweenUsedAndAvailableInReadingOrder) {
    // The used list starts from the default materials in reading order; the qvx list shows the
    // program's material files that are not in use.
    TfrmConfig dialog(*config_);
    auto* used = Find<QListWidget>(dialog, "lbUsedMaterials");
    auto* qvx = Find<QListWidget>(dialog, "lbAvailMaterialsQvx");
    EXPECT_EQ(Lines(used), QStringList({":qvx:official.xml", ":ldr:ldconfig.ldr", ":qvx:povray.xml"}));
    EXPECT_EQ(Lines(qvx), QStringList({"extra.xml"}));

    // Row 2, povray.xml, is made both current and selected before Delete.
    used->setCurrentRow(2);
    used->item(2)->setSelected(true);
    Find<QPushButton>(dialog, "btnMaterialDelete")->click();
    // The removed file goes back among the available ones, after extra.xml.
    EXPECT_EQ(Lines(qvx), QStringList({"extra.xml", "povray.xml"}));
    Find<QTabWidget>(dialog, "tabAvailMaterials")->setCurrentIndex(0);
    qvx->item(0)->setSelected(true);
    // Added files go to the end of the used list; moving row 2 up then puts extra.xml before the
    // ldr file.
    Find<QPushButton>(dialog, "btnMaterialAdd")->click();
    used->setCurrentRow(2);
    Find<QPushButton>(dialog, "btnMaterialUp")->click();
    EXPECT_EQ(Lines(used), QStringList({":qvx:official.xml", ":qvx:extra.xml", ":ldr:ldconfig.ldr"}));

    dialog.OkButton()->click();
    // OK stores the used list in its shown order.
    EXPECT_EQ(config_->materialFiles,
              (std::vector<std::string>{":qvx:official.xml", ":qvx:extra.xml", ":ldr:ldconfig.ldr"}));
}

TEST_F(ConfigDialogTest, LanguageStatesAndApplyOnlyForAnotherCompleteFile) {
    // Four language files: an English copy, one with the Main caption translated, one lacking the
    // Workspaces string, and one that is not complete XML.
    qvtest::TTempDir languages;
    const std::string english = qvtest::ReadFile(qvtest::SourceDir() / "languages" / "english.xml");
    qvtest::WriteFile(languages / "english.xml", english);
    std::string other = english;
    const std::string mainLine = "<String name=\"Main\">Main</String>";
    ASSERT_NE(other.find(mainLine), std::string::npos);
    other.replace(other.find(mainLine), mainLine.size(), "<String name=\"Main\">Allgemein</String>");
    qvtest::WriteFile(languages / "deutsch.xml", other);
    std::string incomplete = english;
    const size_t line = incomplete.find("  <String name=\"Workspaces\">");
    // Erases from the start of the Workspaces line through its newline, so only that string is
    // missing.
    incomplete.erase(line, incomplete.find('\n', line) + 1 - line);
    qvtest::WriteFile(languages / "partial.xml", incomplete);
    qvtest::WriteFile(languages / "broken.xml", "<Language><Strings>");
    // Reloads the language manager over the new folder, with the English copy as the current file.
    UseLanguages(languages / "english.xml");

    TfrmConfig dialog(*config_);
    auto* files = Find<QTreeWidget>(dialog, "twLanguages");
    auto* apply = Find<QPushButton>(dialog, "btnLanguageApply");
    // Rows come in file-name order, and column 2 holds each file's state.
    ASSERT_EQ(files->topLevelItemCount(), 4);
    struct Case {
        const char* file;
        const char* state;
        bool applicable;
    } cases[] = {
        {"broken.xml", "Invalid", false},
        {"deutsch.xml", "OK", true},
        {"english.xml", "OK", false}, // the current one
        {"partial.xml", "Incomplete", false},
    };
    for (int i = 0; i < 4; ++i) {
        files->setCurrentItem(files->topLevelItem(i));
        EXPECT_EQ(files->topLevelItem(i)->text(0), cases[i].file);
        EXPECT_EQ(files->topLevelItem(i)->text(2), cases[i].state) << cases[i].file;
        // Apply is enabled only for a complete, valid file other than the current one.
        EXPECT_EQ(apply->isEnabled(), cases[i].applicable) << cases[i].file;
    }
    const std::vector<std::string> log = LogBodies();
    const std::string warning =
        "Languagefile \"" + (languages / "partial.xml").string() + "\" is incomplete, missing values are:";
    // The warning for the incomplete file names it, and the next log line lists the missing keys,
    // here Workspaces.
    const auto at = std::find_if(log.begin(), log.end(), [&](const std::string& l) {
        return l.find("Warning: ") != std::string::npos && l.find(warning) != std::string::npos;
    });
    ASSERT_NE(at, log.end());
    ASSERT_NE(at + 1, log.end());
    EXPECT_NE((at + 1)->find("Workspaces"), std::string::npos);

    files->setCurrentItem(files->topLevelItem(1));
    // Apply loads the file and stores it in the configuration at once. The page captions switch to
    // the loaded texts, and Apply turns off because the file is now current.
    apply->click(); // loads at once and re-captions the dialog
    EXPECT_EQ(LanguageManager->File(0).fileName, (languages / "deutsch.xml").string());
    EXPECT_EQ(config_->languageFile, (languages / "deutsch.xml").string());
    EXPECT_EQ(dialog.PageCaption(0), "Allgemein");
    EXPECT_FALSE(apply->isEnabled());
    // Cancel does not undo the language change.
    dialog.CancelButton()->click(); // the language stays
    EXPECT_EQ(LanguageManager->File(0).fileName, (languages / "deutsch.xml").string());
}

TEST_F(ConfigDialogTest, SpinLimitsClampWhatIsTyped) {
    struct Case {
        // The name and expected range of each spin box; both integer and double spin boxes appear.
        const char* name;
        double minimum, maximum;
    } cases[] = {
        {"spSpringResolution", 3, 512},    {"spSpringInnerDiameter", 1, 999},
        {"spSpringTotalWindings", 1, 999}, {"spSpringStartWindings", 0, 999},
        {"spSpringEndWindings", 0, 999},   {"spSpringWireRes", 3, 512},
        {"spSpringWireThickness", 0.5, 5}, {"spSpringRollAngle", -180, 180},
        {"spSeqDefTimeStep", 50, 10000},   {"spMaxRunTime", 10, 2000},
    };
    TfrmConfig dialog(*config_);
    for (const Case& c : cases) {
        auto* spin = dialog.findChild<QAbstractSpinBox*>(c.name);
        ASSERT_NE(spin, nullptr) << c.name;
        // qobject_cast tells an integer spin box from a double one; any other kind goes to the
        // double branch.
        if (auto* i = qobject_cast<QSpinBox*>(spin)) {
            EXPECT_EQ(i->minimum(), c.minimum) << c.name;
            EXPECT_EQ(i->maximum(), c.maximum) << c.name;
        } else {
            auto* d = qobject_cast<QDoubleSpinBox*>(spin);
            EXPECT_EQ(d->minimum(), c.minimum) << c.name;
            EXPECT_EQ(d->maximum(), c.maximum) << c.name;
        }
    }
    auto* runTime = Find<QSpinBox>(dialog, "spMaxRunTime");
    // A QSpinBox clamps set values to its range, so 5000 becomes the maximum of 2000 and 20
    // becomes the minimum of 50. OK then stores the clamped values.
    runTime->setValue(5000);
    auto* step = Find<QSpinBox>(dialog, "spSeqDefTimeStep");
    step->setValue(20);
    dialog.OkButton()->click();
    EXPECT_EQ(config_->maxRunTime, 2000);
    EXPECT_EQ(config_->seqDefTimeStep, 50);
}

TEST_F(ConfigDialogTest, CacheCommandsAskFirstAndApplyTheCheckBox) {
    {
        // Before a library is installed here, the cache buttons are off and the hint shows.
        TfrmConfig dialog(*config_); // no library: the commands cannot run
        EXPECT_FALSE(Find<QPushButton>(dialog, "btnRebuildCache")->isEnabled());
        EXPECT_FALSE(Find<QLabel>(dialog, "lblCacheHint")->isHidden());
    }
    // A library with an in-memory cache store, which reads its settings from config_ whenever it
    // asks; it is installed as the global library for the dialog.
    TLDLibrary library([this] { return TLDLibrarySettings::FromConfig(*config_); },
                       std::make_unique<TLDMemoryCacheStore>());
    LDLibrary = &library;
    config_->enableCaching = true;
    TfrmConfig dialog(*config_);
    auto* caching = Find<QCheckBox>(dialog, "cbEnableCaching");
    EXPECT_TRUE(Find<QPushButton>(dialog, "btnClearCache")->isEnabled());
    caching->setChecked(false);
    // The answer is queued before the click, because the dialog asks its question while handling
    // the click.
    platform_.dialog.Answer(TMsgButton::No);
    Find<QPushButton>(dialog, "btnClearCache")->click();
    // Answered No, the command does nothing, not even applying the unchecked box.
    EXPECT_TRUE(config_->enableCaching); // a "no" changes nothing
    platform_.dialog.Answer(TMsgButton::Yes);
    Find<QPushButton>(dialog, "btnDeleteCache")->click();
    // Answered Yes, the check box state is applied first, then the cache is deleted and closed.
    EXPECT_FALSE(config_->enableCaching); // applied before the command
    EXPECT_FALSE(library.CacheOpen());
    caching->setChecked(true);
    platform_.dialog.Answer(TMsgButton::Yes);
    Find<QPushButton>(dialog, "btnRebuildCache")->click();
    EXPECT_TRUE(config_->enableCaching);
    // Rebuild runs under one progress run, titled with the rebuilding text.
    EXPECT_EQ(platform_.progress.Runs(), 1);
    EXPECT_EQ(platform_.progress.Title(), KeyText(mkRebuildingCache));
    const auto& shown = platform_.dialog.Shown();
    // Three questions were asked, one per command, in the order the buttons were clicked.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, KeyText(mkConfigClearCacheWarn));
    EXPECT_EQ(shown[1].text, KeyText(mkConfigDelCacheWarn));
    EXPECT_EQ(shown[2].text, KeyText(mkConfigRebuildCacheWarn));
    dialog.CancelButton()->click();
    // The commands acted on the configuration at once, so Cancel keeps caching on.
    EXPECT_TRUE(config_->enableCaching); // acted at once, kept on Cancel
    // Reset because the local library is destroyed at the end of the test.
    LDLibrary = nullptr;
}

// The LDraw page of a realistic configuration, kept in the build tree (build/screenshots/) for review.
TEST_F(ConfigDialogTest, ScreenshotOfTheLDrawPage) {
    // Three user folders: a high-priority user folder, a low-priority library and a low-priority
    // user folder.
    config_->userDirs = {{home_.Path().string() + "/models/custom/", true, false},
                         {"/usr/share/ldraw-unofficial/", false, true},
                         {home_.Path().string() + "/parts/studio/", false, false}};
    config_->configFormLastPageIndex = 7;
    config_->SetLDrawDir("/usr/share/ldraw/");
    TResourceManager resources((qvtest::BinDir() / "resources.qrp").string());
    // Resources are installed only when they load.
    if (resources.LoadResources()) ResourceManager = &resources;
    // Wallpaper 1 is chosen for the first workspace, so the workspaces page shows its pattern on
    // btnWallpaper1.
    config_->Workspace(0).wallpaperIndex = 1;
    TLDLibrary library([this] { return TLDLibrarySettings::FromConfig(*config_); },
                       std::make_unique<TLDMemoryCacheStore>());
    LDLibrary = &library;
    TfrmConfig dialog(*config_);
    dialog.resize(900, 600);
    dialog.show();
    QApplication::processEvents();
    // The pictures go to a screenshots folder beside the binary folder.
    const fs::path dir = qvtest::BinDir().parent_path() / "screenshots";
    fs::create_directories(dir);
    // Each picture shows the page tree, the page's caption and the page's own controls; `widget` names
    // one whose text or picture must be in it.
    const auto shoot = [&](int page, const char* file, const char* widget) {
        SCOPED_TRACE(file);
        dialog.SelectPage(page);
        QApplication::processEvents();
        const QImage shot = dialog.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_GT(qvtest::DistinctColours(shot), 8) << "not a flat picture";
        for (const char* name : {"tvPages", "lblPageCaption", widget}) {
            auto* w = dialog.findChild<QWidget*>(name);
            ASSERT_NE(w, nullptr) << name;
            EXPECT_TRUE(w->isVisible()) << name;
            EXPECT_GT(qvtest::InkOnOwnBackground(shot, qvtest::RectIn(&dialog, w, shot)), 40) << name;
        }
        EXPECT_TRUE(shot.save(QString::fromStdString((dir / file).string())));
    };
    shoot(7, "config-dialog.png", "edLDrawDir");
    shoot(9, "config-dialog-search.png", "lbSearchDirs");
    shoot(32, "config-dialog-sequences.png", "btnOk");
    shoot(1, "config-dialog-workspaces.png", "btnWallpaper1");
    // The chosen wallpaper shows its pattern, not a plain button face.
    const QImage workspaces = dialog.grab().toImage();
    // Inset by 8 pixels on each side to leave out the button frame; more than a tenth of the
    // remaining pixels must be ink against the button face.
    const QRect wallpaper = qvtest::RectIn(&dialog, dialog.findChild<QWidget*>("btnWallpaper1"), workspaces)
                                .adjusted(8, 8, -8, -8);
    EXPECT_GT(qvtest::InkOnOwnBackground(workspaces, wallpaper, 16),
              wallpaper.width() * wallpaper.height() / 10);
    // The library and resources are locals, so the globals are cleared before those locals go out
    // of scope.
    dialog.reject();
    LDLibrary = nullptr;
    ResourceManager = nullptr;
}

} // namespace

namespace qvtest {

// The settings command of the workspace window opens the dialog over the window.
TEST_F(WorkspaceTest, SettingsCommandOpensTheConfigurationDialog) {
    // A fresh configuration over the program folder and a temporary home folder replaces the
    // global one for this test.
    TTempDir home;
    TConfig config({ProgramFolder(), home.Path().string() + "/"});
    config.LoadDefaults();
    TConfig* previous = Config;
    Config = &config;
    QAction* command = Window().findChild<QAction*>("actPrgConfig");
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->isEnabled());
    TfrmConfig* shown = nullptr;
    // trigger() opens the dialog modally and does not return until it closes. A 20 ms timer firing
    // inside the dialog's loop finds it, checks its parent, picks page 3 and cancels.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<TfrmConfig*>(QApplication::activeModalWidget())) {
            poll.stop();
            shown = d;
            EXPECT_EQ(d->parentWidget(), &Window());
            d->SelectPage(3);
            d->CancelButton()->click();
        }
    });
    poll.start(20);
    command->trigger();
    EXPECT_NE(shown, nullptr);
    // Page 3 is remembered even though the dialog was cancelled.
    EXPECT_EQ(config.configFormLastPageIndex, 3);
    Config = previous;
}

} // namespace qvtest
