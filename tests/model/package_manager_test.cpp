// The package manager: duplicates, the library list, save and close series, references.

#include "tests/model/package_fixture.h"

#include <unistd.h>

namespace qv::test {

using qvtest::ReadFile;

// ---- Duplicates ---------------------------------------------------------------------------------------

TEST_F(PackageBench, DuplicatesAreFoundOnCanonicalPathsAndOnNamesWithinAGroup) {
    // The minimal fixture, loaded as Robots.qpk into the library group, is the package every case
    // below is compared against.
    const std::string robots = CopyFixture("minimal.qpk", "lib", "Robots.qpk");
    ASSERT_NE(manager.LoadPackageFile(robots, true, false), nullptr);
    std::filesystem::create_directories(tmp / "other");
    // A file link and a folder link reach the same file under other spellings, so a same-file
    // match has to resolve links rather than compare path strings.
    std::filesystem::create_symlink(tmp / "lib" / "Robots.qpk", tmp / "other" / "Linked.qpk");
    std::filesystem::create_directory_symlink(tmp / "lib", tmp / "libLink");
    // This path is relative to the process's working directory, so one case depends on the current
    // folder being resolved.
    const std::string relative = std::filesystem::relative(robots, std::filesystem::current_path()).string();

    struct Case {
        std::string file;
        bool library;
        TDuplicateKind expected;
    };
    // Any spelling of the loaded file gives dupSameFile whichever group is asked. Another file
    // with the same base name, even in another letter case, gives dupSameName only for the library
    // group. Robots2 differs in base name and gives dupNone.
    const Case cases[] = {
        {robots, true, dupSameFile},
        {robots, false, dupSameFile}, // one file cannot be in both groups
        {(tmp / "lib" / ".." / "lib" / "Robots.qpk").string(), true, dupSameFile},
        {(tmp / "lib" / "." / "Robots.qpk").string(), false, dupSameFile},
        {relative, false, dupSameFile},
        {"./" + relative, false, dupSameFile},
        {(tmp / "other" / "Linked.qpk").string(), false, dupSameFile},
        {(tmp / "libLink" / "Robots.qpk").string(), false, dupSameFile},
        {(tmp / "other" / "Robots.qpk").string(), true, dupSameName},
        {(tmp / "other" / "ROBOTS.qpk").string(), true, dupSameName},
        {(tmp / "lib" / "robots.qpk").string(), true, dupSameName}, // another file on Linux, same name
        {(tmp / "other" / "Robots.qpk").string(), false, dupNone},
        {(tmp / "lib" / "robots.qpk").string(), false, dupNone},
        {(tmp / "other" / "Robots2.qpk").string(), true, dupNone},
    };
    // Streaming the path and group into the failure names the case that broke.
    for (const Case& c : cases)
        EXPECT_EQ(manager.FindDuplicate(c.file, c.library, nullptr), c.expected)
            << c.file << " " << c.library;
}

TEST_F(PackageBench, AManagerReportsToTheLogItWasGiven) {
    // Moves the bench log's mark past the start-up lines, so the later check sees only what this
    // test adds.
    TakeLog();
    TLog own;
    // This manager is built on its own log, so its lines must land there and none in the bench's
    // global log.
    TPackageManager other(own);
    other.LoadLibraryPackages();
    EXPECT_TRUE(TakeLog().empty());
    std::vector<std::string> bodies;
    // Only the fixed-width time column is cut off. The leading dots stay, and they show that the
    // count and Done lines are nested one level under the opening line.
    for (const TLogLine& l : own.Lines())
        bodies.push_back(l.text.substr(TLog::kTimeWidth));
    EXPECT_EQ(bodies, (std::vector<std::string>{"Loading library packages.", ".Loaded 0 of 0 package(s).",
                                                ".Done."}));
}

TEST_F(PackageBench, ADuplicateIsReportedAndNotLoaded) {
    ASSERT_NE(manager.LoadPackageFile(CopyFixture("minimal.qpk", "lib", "Robots.qpk"), true, false), nullptr);
    // A different file with the same base name, Robots.qpk, placed in a folder outside lib.
    const std::string other = CopyFixture("minimal.qpk", "other", "Robots.qpk");
    TakeLog();
    // The check for the library group must fail, log one error naming both the path and the
    // clashing base name, and show one dialog with the same two values.
    EXPECT_FALSE(manager.CheckCanLoad(other, true));
    EXPECT_EQ(TakeLog(),
              (std::vector<TLogEntry>{{llError, "Package \"" + other +
                                                    "\" can not be loaded, because a package with the same "
                                                    "base name (\"Robots.qpk\") is already present in the "
                                                    "library."}}));
    ASSERT_EQ(platform.dialog.Shown().size(), 1u);
    EXPECT_EQ(platform.dialog.Shown()[0].text,
              FormatMsg(KeyText(mkPackLoadRelDupErrLib), {other, "Robots.qpk"}));
    // The same name in the other group is fine.
    EXPECT_TRUE(manager.CheckCanLoad(other, false));
}

TEST_F(PackageBench, SavingOverAnotherLoadedPackageIsRefusedAndTheDialogReturns) {
    const std::string a = CopyFixture("minimal.qpk", "prj", "A.qpk");
    ASSERT_NE(manager.LoadPackageFile(a, false, false), nullptr);
    TQVXPackage* b = manager.LoadPackageFile(CopyFixture("minimal.qpk", "prj", "B.qpk"), false, false);
    ASSERT_NE(b, nullptr);
    // The first answer points the save at A, which another loaded package already uses, so it is
    // refused. The second answer, C, is then taken. An empty queue afterwards proves the browser
    // was opened exactly twice.
    std::vector<std::string> answers = {a, (tmp / "prj" / "C.qpk").string()};
    manager.Host().chooseFiles = [&](TFileRequest& request) {
        request.files = {answers.front()};
        answers.erase(answers.begin());
        return true;
    };
    // After the save the package name follows the new file's base name, so B becomes C.
    ASSERT_TRUE(b->SavePackage(true));
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(b->GetName(), "C");
    // The refusal is the only dialog. Choosing C adds no question of its own.
    ASSERT_EQ(platform.dialog.Shown().size(), 1u);
    EXPECT_EQ(platform.dialog.Shown()[0].text, FormatMsg(KeyText(mkPackSaveABSDupErr), {a, "A.qpk"}));
}

// ---- The library list ---------------------------------------------------------------------------------

TEST_F(PackageBench, StartUpLoadsTheLibraryListAndDropsDuplicatesAndUnwantedFailures) {
    const std::string first = CopyFixture("minimal.qpk", "lib", "Robots.qpk");
    // This copy has the same base name as the first one, in a sub-folder, so it is dropped as a
    // duplicate. Only two questions are scripted, so it must be dropped without one.
    const std::string sameName = CopyFixture("minimal.qpk", "lib/more", "Robots.qpk");
    const std::string broken = CopyFixture("broken.qpk", "lib");
    const std::string missing = (tmp / "lib" / "Missing.qpk").string();
    const std::string second = CopyFixture("robots.qpk", "lib", "Cars.qpk");
    // The list order fixes the order of the questions. The broken file is asked about before the
    // missing one, so the Yes and No answers below apply in that order.
    Config->SetLibraryPackages({first, sameName, broken, missing, second});
    platform.dialog.Answer(TMsgButton::Yes); // drop the broken one
    platform.dialog.Answer(TMsgButton::No);  // keep the missing one for the next start

    manager.LoadLibraryPackages();

    // Yes drops the broken entry and the duplicate is dropped too. Missing stays because of No.
    // The order of the rest is unchanged.
    EXPECT_EQ(Config->LibraryPackages(), (std::vector<std::string>{first, missing, second}));
    std::vector<std::string> names;
    for (TQVXPackage* p : manager.Group(true).Packages())
        names.push_back(p->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"Robots", "Cars"}));
    const auto log = TakeLog();
    EXPECT_EQ(log.front(), (TLogEntry{llInfo, "Loading library packages."}));
    // The count covers all five entries on the list. Only Robots and Cars actually loaded.
    EXPECT_EQ(log[log.size() - 2], (TLogEntry{llDetail, "Loaded 2 of 5 package(s)."}));
    EXPECT_EQ(log.back(), (TLogEntry{llInfo, "Done."}));
    for (const std::string& dropped : {sameName, broken})
        EXPECT_NE(std::find(log.begin(), log.end(),
                            TLogEntry{llDetail, "Package \"" + dropped + "\" removed from library."}),
                  log.end());
    // Every log indent opened while loading must be closed again by the end.
    EXPECT_EQ(Log->Depth(), 0);
}

TEST_F(PackageBench, ClosingALibraryPackageTakesItOffTheLibraryList) {
    const std::string file = CopyFixture("minimal.qpk", "lib", "Robots.qpk");
    // Adding with these flags also writes the file onto the configured library list, which the
    // next line checks.
    TQVXPackage* package = manager.AddPackageFile(file, true, true);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(Config->LibraryPackages(), std::vector<std::string>{file});
    manager.ClosePackage(*package, true);
    EXPECT_TRUE(Config->LibraryPackages().empty());
    EXPECT_TRUE(manager.Group(true).Packages().empty());
}

// ---- Save and close series ----------------------------------------------------------------------------

namespace {

struct SeriesCase {
    const char* title;
    // This flag picks the entry point being tested.
    bool close;                      // CloseAll (with saving) instead of SaveAllModified
    bool askSave;                    // the configuration's package askSave
    std::vector<TMsgButton> answers; // scripted, in order
    std::vector<bool> saved;         // per package A, B, C
    // The number of dialogs shown over the whole call.
    size_t questions;
    bool completed; // the call's result
    // The number of project packages still open after the call.
    size_t stillOpen;
};

class PackageSeries : public PackageBench, public ::testing::WithParamInterface<SeriesCase> {};

} // namespace

TEST_P(PackageSeries, AnswersDecideWhatIsSavedAndWhereTheSeriesStops) {
    const SeriesCase& c = GetParam();
    // With askSave off no question is shown and every modified package is saved, as the
    // NoQuestions case expects.
    Config->pkgAskSave = c.askSave;
    std::vector<TQVXPackage*> packages;
    for (const char* name : {"A.qpk", "B.qpk", "C.qpk"}) {
        packages.push_back(manager.LoadPackageFile(CopyFixture("minimal.qpk", "prj", name), false, false));
        // The note marks the package as modified. A saved file then contains "edited", which is
        // how the saved flags are checked.
        packages.back()->SetNote("edited");
    }
    std::vector<std::string> files;
    for (TQVXPackage* p : packages)
        files.push_back(p->FileName());
    for (TMsgButton b : c.answers)
        platform.dialog.Answer(b);

    TConfirmInfo confirm;
    const bool completed = c.close ? manager.CloseAll(false, true, true, &confirm)
                                   : manager.SaveAllModified(false, true, &confirm);

    EXPECT_EQ(completed, c.completed);
    EXPECT_EQ(platform.dialog.Shown().size(), c.questions);
    // No scripted answer may be left over, so the series asked exactly as many questions as were
    // scripted.
    EXPECT_EQ(platform.dialog.UnusedAnswers(), 0u);
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(ReadFile(files[i]).find("edited") != std::string::npos, c.saved[i]) << files[i];
    EXPECT_EQ(manager.Group(false).Packages().size(), c.stillOpen);
    // The first question always concerns A and offers Yes, No, All and Cancel.
    if (!platform.dialog.Shown().empty()) {
        const auto& first = platform.dialog.Shown()[0];
        EXPECT_EQ(first.text, FormatMsg(KeyText(mkSaveConfirmPrjPackage), {"A"}));
        EXPECT_EQ(first.buttons,
                  Buttons({TMsgButton::Yes, TMsgButton::No, TMsgButton::All, TMsgButton::Cancel}));
    }
}

using B = TMsgButton;
// Worked cases: in NoThenAll, No skips A and All saves B and C with no further question, which
// makes 2 questions. In CloseCancel, No lets A close unsaved and Cancel at B stops the series, so
// nothing is saved, the result is false and B and C remain, 2 packages.
INSTANTIATE_TEST_SUITE_P(
    Answers, PackageSeries,
    ::testing::Values(
        SeriesCase{"YesNoYes", false, true, {B::Yes, B::No, B::Yes}, {true, false, true}, 3, true, 3},
        SeriesCase{"AllOnce", false, true, {B::All}, {true, true, true}, 1, true, 3},
        SeriesCase{"NoThenAll", false, true, {B::No, B::All}, {false, true, true}, 2, true, 3},
        SeriesCase{"CancelStops", false, true, {B::Yes, B::Cancel}, {true, false, false}, 2, false, 3},
        SeriesCase{"NoQuestions", false, false, {}, {true, true, true}, 0, true, 3},
        SeriesCase{"CloseYesNoYes", true, true, {B::Yes, B::No, B::Yes}, {true, false, true}, 3, true, 0},
        SeriesCase{"CloseAll", true, true, {B::All}, {true, true, true}, 1, true, 0},
        SeriesCase{"CloseCancel", true, true, {B::No, B::Cancel}, {false, false, false}, 2, false, 2}),
    [](const auto& info) { return std::string(info.param.title); });

TEST_F(PackageBench, ClosingNeverDropsAPackageWhoseSaveWasCancelled) {
    // A new package has no file yet, so answering Yes has to open the browser. The browser here
    // always cancels.
    TQVXPackage& fresh = manager.NewPackageIn(false);
    fresh.SetNote("work");
    manager.Host().chooseFiles = [](TFileRequest&) { return false; };
    platform.dialog.Answer(TMsgButton::Yes);
    TConfirmInfo confirm;
    // A cancelled browser makes CloseAll fail, and the unsaved package must stay open.
    EXPECT_FALSE(manager.CloseAll(false, true, true, &confirm));
    EXPECT_EQ(manager.Group(false).Packages().size(), 1u);
}

// A new package (no file yet) comes first, a modified one with a file second. Whatever the answer that led
// to it, a save broken off in the browser, or one that fails, ends the series as Cancel does: nothing after
// it is asked or saved, and nothing is closed.
TEST_F(PackageBench, ABrowserCancelledOrAFailedWriteStopsTheWholeSeries) {
    struct Case {
        const char* title;
        TMsgButton answer; // to the first question
        bool close;        // CloseAll instead of SaveAllModified
        bool failWrite;    // the browser chooses a file that cannot be written instead of cancelling
    };
    for (const Case& c : {Case{"All, browser cancelled", TMsgButton::All, false, false},
                          Case{"Yes, browser cancelled", TMsgButton::Yes, false, false},
                          Case{"All, browser cancelled, closing", TMsgButton::All, true, false},
                          Case{"Yes, write fails", TMsgButton::Yes, false, true}}) {
        SCOPED_TRACE(c.title);
        // This is the same call the bench's destructor makes, so each case starts from only the
        // packages it creates.
        manager.CloseAll(true, true, false, nullptr);
        TQVXPackage& fresh = manager.NewPackageIn(false);
        fresh.SetNote("new work");
        TQVXPackage* second =
            manager.LoadPackageFile(CopyFixture("minimal.qpk", "prj", "B.qpk"), false, false);
        ASSERT_NE(second, nullptr);
        second->SetNote("edited");
        // A folder where the chosen file would go makes the write fail.
        std::filesystem::create_directories(tmp / "prj/blocked.qpk");
        int browsed = 0;
        manager.Host().chooseFiles = [&](TFileRequest& request) {
            ++browsed;
            // Outside the write-fail case the browser is cancelled.
            if (!c.failWrite) return false;
            request.files = {(tmp / "prj/blocked.qpk").string()};
            return true;
        };
        // With overwrite questions off, choosing an existing path adds no dialog. The only extra
        // dialog is the write-failure message.
        Config->pkgAskOverwrite = false;
        platform.dialog.Answer(c.answer);
        if (c.failWrite) platform.dialog.Answer(TMsgButton::Ok); // the message why the write failed
        // Dialogs pile up across loop passes, so only the ones shown after this point are counted.
        const size_t shownBefore = platform.dialog.Shown().size();

        TConfirmInfo confirm;
        const bool completed = c.close ? manager.CloseAll(false, true, true, &confirm)
                                       : manager.SaveAllModified(false, true, &confirm);

        EXPECT_FALSE(completed);
        EXPECT_TRUE(confirm.cancelled);
        // Only the new package needed the browser. The series must stop before it reaches B.
        EXPECT_EQ(browsed, 1);
        // One question, plus the failure message when the write fails. There is never a question
        // about B.
        EXPECT_EQ(platform.dialog.Shown().size() - shownBefore, c.failWrite ? 2u : 1u)
            << "no question about the second package";
        EXPECT_EQ(ReadFile(second->FileName()).find("edited"), std::string::npos)
            << "the second is not saved";
        EXPECT_EQ(manager.Group(false).Packages().size(), 2u) << "nothing is closed";
        // The new package is still modified because its save never happened.
        EXPECT_TRUE(fresh.IsModified());
    }
}

TEST_F(PackageBench, ClosingOnePackageKeepsItWhenItsSaveIsBrokenOff) {
    TQVXPackage& fresh = manager.NewPackageIn(false);
    fresh.SetNote("work");
    manager.Host().chooseFiles = [](TFileRequest&) { return false; };
    platform.dialog.Answer(TMsgButton::Yes);
    // Closing a single package follows the same rule as the series: a save broken off in the
    // browser keeps the package open.
    manager.ClosePackage(fresh, true);
    ASSERT_EQ(manager.Group(false).Packages().size(), 1u);
    EXPECT_EQ(manager.Group(false).Packages()[0], &fresh);
}

// ---- References ---------------------------------------------------------------------------------------

namespace {

// Two packages per group: lib Shared (actor Bob, animation Walk with sequence Step), prj Scene (actor Bob,
// animation Walk with sequence Run) and prj Only (actor Solo).
class PackageReferences : public PackageBench {
protected:
    void SetUp() override {
        // The toy containers are installed before any package is made, so Container returns toy
        // lists. The bench's destructor uninstalls them.
        SetToyClasses(true);
        shared = &Make(true, "Shared", "Bob", "Walk", "Step");
        scene = &Make(false, "Scene", "Bob", "Walk", "Run");
        only = &Make(false, "Only", "Solo", "Dance", "Spin");
    }
    TQVXPackage& Make(bool library, const std::string& name, const std::string& actor,
                      const std::string& animation, const std::string& sequence) {
        TQVXPackage& p = manager.NewPackageIn(library);
        // Saving gives each package a file whose base name is the package name that references
        // qualify with, as in "Shared:Bob".
        p.SavePackageTo((tmp / (library ? "lib" : "prj") / (name + ".qpk")).string());
        auto& a = p.Container(TStdContainer::Actors)->AddChild<TToyActor>();
        a.name = actor;
        auto& an = p.Container(TStdContainer::Animations)->AddChild<TToyAnimation>();
        an.name = animation;
        an.List()->AddChild<TToySequence>().name = sequence;
        return p;
    }
    // Seq and Actor take child 0, which relies on Make adding exactly one actor, one animation and
    // one sequence.
    static TPackageItem& Seq(TQVXPackage& p) {
        auto* animation = static_cast<TToyAnimation*>(p.Container(TStdContainer::Animations)->ChildAt(0));
        return *static_cast<TPackageItem*>(animation->List()->ChildAt(0));
    }
    static TPackageItem& Actor(TQVXPackage& p) {
        return *static_cast<TPackageItem*>(p.Container(TStdContainer::Actors)->ChildAt(0));
    }
    TQVXPackage *shared = nullptr, *scene = nullptr, *only = nullptr;
};

} // namespace

// Worked cases: "Bob" from Scene finds Scene's own actor even though Shared also has a Bob. "bob"
// matches regardless of letter case. "Solo" with no qualifier is not looked up in Only.
// "Only:Solo" from the library fails because library packages cannot reach the project. An unknown
// package name fails, and so does a three-part name.
TEST_F(PackageReferences, ActorsSearchTheLibraryFirstAndLibraryPackagesNeverSeeTheProject) {
    struct Case {
        const char* text;
        TQVXPackage* from;
        TQVXPackage* foundIn; // none: not found
    };
    const Case cases[] = {
        {"Bob", scene, scene},       {"bob", shared, shared},         {"Shared:Bob", scene, shared},
        {"Scene:Bob", scene, scene}, {"Only:Solo", scene, only},      {"Only:Solo", shared, nullptr},
        {"Solo", scene, nullptr},    {"Nowhere:Bob", scene, nullptr}, {"a:b:c", scene, nullptr},
    };
    for (const Case& c : cases) {
        TPackageItem* found = manager.FindActor(c.text, Seq(*c.from));
        EXPECT_EQ(found, c.foundIn ? &Actor(*c.foundIn) : nullptr) << c.text;
    }
}

TEST_F(PackageReferences, SequencesSearchTheProjectFirstUnlessTheReferenceLivesInTheLibrary) {
    // A project package with the library package's name: the project one wins for project references.
    TQVXPackage& twin = Make(false, "Shared", "Bob", "Walk", "Step");
    struct Case {
        const char* text;
        TPackageItem* from;
        TPackageItem* expected;
    };
    // An unqualified sequence needs a current animation. It resolves from a sequence but not from
    // an actor. "Shared:Walk:Step" resolves to the twin from a project sequence and to the library
    // package from a library sequence.
    const Case cases[] = {
        {"Run", &Seq(*scene), &Seq(*scene)},
        {"Walk:Run", &Actor(*scene), &Seq(*scene)},
        {"Run", &Actor(*scene), nullptr}, // no current animation
        {"Shared:Walk:Step", &Seq(*scene), &Seq(twin)},
        {"Shared:Walk:Step", &Seq(*shared), &Seq(*shared)},
        {"Scene:Walk:Run", &Seq(*shared), nullptr},
        {"Only:Dance:Spin", &Seq(*scene), &Seq(*only)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager.FindSequence(c.text, *c.from), c.expected) << c.text;
    // With no referencing item, "Shared:Walk" resolves to the library package, not the twin. A
    // bare name or a three-part name finds nothing.
    EXPECT_EQ(manager.FindAnimation("Shared:Walk"), TPackageManager::AnimationOf(Seq(*shared)));
    EXPECT_EQ(manager.FindAnimation("Scene:Walk"), TPackageManager::AnimationOf(Seq(*scene)));
    EXPECT_EQ(manager.FindAnimation("Walk"), nullptr);
    EXPECT_EQ(manager.FindAnimation("Scene:Walk:Run"), nullptr);
    // A package marked as closing is skipped by lookups. The flag is cleared again so the bench's
    // teardown sees the package as normal.
    scene->SetClosing(true);
    EXPECT_EQ(manager.FindSequence("Scene:Walk:Run", Seq(*only)), nullptr);
    scene->SetClosing(false);
}

} // namespace qv::test

namespace qv::test {

// ---- Files from outside -------------------------------------------------------------------------------

TEST_F(PackageBench, ADroppedPackageGoesWhereTheUserChooses) {
    const std::string file = CopyFixture("minimal.qpk", "other", "Dropped.qpk");
    // Cancel on the first question loads the dropped file into neither group.
    platform.dialog.Answer(TMsgButton::Cancel);
    OpenPackageFile(manager, file);
    EXPECT_TRUE(manager.Group(false).Packages().empty());
    EXPECT_TRUE(manager.Group(true).Packages().empty());

    // OK with the extra argument 1 loads the file into the library group, as the checks below
    // show, and adds it to the library list.
    platform.dialog.Answer(TMsgButton::Ok, {}, 1);
    TQVXObject* shown = nullptr;
    manager.Host().showObject = [&](TQVXObject& o) { shown = &o; };
    OpenPackageFile(manager, file);
    ASSERT_EQ(manager.Group(true).Packages().size(), 1u);
    EXPECT_EQ(shown, manager.Group(true).Packages()[0]);
    EXPECT_EQ(Config->LibraryPackages(), std::vector<std::string>{file});
    // Dialog index 1 is the second drop's question. Index 0 was the one cancelled above.
    const auto& question = platform.dialog.Shown()[1];
    EXPECT_EQ(question.caption, KeyText(mkPackAdd));
    EXPECT_EQ(question.text, FormatMsg(KeyText(mkPackLoadAddTarget), {file}));

    // The same file again is a duplicate, reported instead of loaded.
    platform.dialog.Answer(TMsgButton::Ok, {}, 0);
    OpenPackageFile(manager, file);
    EXPECT_TRUE(manager.Group(false).Packages().empty());
}

} // namespace qv::test
