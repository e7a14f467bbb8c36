// Loading and saving package files: round trips, upgrades, name repairs, refusals, backups.

#include "foundation/path_utils.h"
#include "tests/model/package_fixture.h"
#include "tests/support/golden.h"

namespace qv::test {

using qvtest::ReadFile;

namespace {

// One round trip: the fixture file and whether the standard containers get item classes.
struct RoundTripCase {
    const char* fixture;
    bool toyClasses; // bind the standard containers to item classes, or keep their elements unread
};

// Combines the package bench with a RoundTripCase parameter per instance.
class PackageRoundTrip : public PackageBench, public ::testing::WithParamInterface<RoundTripCase> {};

} // namespace

TEST_P(PackageRoundTrip, LoadThenSaveGivesTheSameBytesAndNoModification) {
    SetToyClasses(GetParam().toyClasses);
    // The fixture is copied into a "prj" folder, so the original stays untouched and can serve as
    // the reference bytes.
    const std::string in = CopyFixture(GetParam().fixture, "prj");
    TQVXPackage* package = manager.LoadPackageFile(in, false, true);
    ASSERT_NE(package, nullptr);
    // Loading a well-formed file must not count as a modification, and neither may saving it
    // elsewhere.
    EXPECT_FALSE(package->IsModified());
    const std::string out = (tmp / "out.qpk").string();
    ASSERT_TRUE(package->SavePackageTo(out));
    EXPECT_EQ(ReadFile(out), ReadFile(Fixture(GetParam().fixture)));
    EXPECT_FALSE(package->IsModified());
}

// bad_names.qpk is listed only with its elements left unread; with item classes bound, its names
// are repaired on load, as a later test shows.
INSTANTIATE_TEST_SUITE_P(Fixtures, PackageRoundTrip,
                         ::testing::Values(RoundTripCase{"robots.qpk", false},
                                           RoundTripCase{"robots.qpk", true},
                                           RoundTripCase{"minimal.qpk", false},
                                           RoundTripCase{"minimal.qpk", true},
                                           RoundTripCase{"bad_names.qpk", false}));

TEST_F(PackageBench, ItemsAreBoundToTheirElementsWithUnknownContentKept) {
    SetToyClasses(true);
    TQVXPackage* package = manager.LoadPackageFile(CopyFixture("robots.qpk", "prj"), false, true);
    ASSERT_NE(package, nullptr);
    auto* actors = package->Container(TStdContainer::Actors);
    ASSERT_NE(actors, nullptr);
    ASSERT_EQ(actors->ChildCount(), 1);
    auto* bob = static_cast<TToyActor*>(actors->ChildAt(0));
    EXPECT_EQ(bob->GetName(), "Bob");
    // The joints list made with the actor took the file's element instead of getting a second one.
    ASSERT_EQ(bob->ChildCount(), 1);
    // The actor's only child is its joints list, and the list holds the file's two joints.
    EXPECT_EQ(bob->List()->ChildCount(), 2);
    std::vector<TKQXMLElement*> lists;
    bob->Element()->ChildrenNamed("Joints", lists);
    // The joints list made with the actor adopted the file's element, so the actor element still
    // holds only one "Joints" child.
    EXPECT_EQ(lists.size(), 1u);
    EXPECT_EQ(bob->List()->Element(), lists[0]);
    // A full name joins package, actor and item names with dots.
    EXPECT_EQ(static_cast<TPackageItem*>(bob->List()->ChildAt(1))->GetFullName(), "robots.Bob.Shoulder");
    EXPECT_EQ(package->Author()->name, "Ada Builder");
    EXPECT_EQ(package->GetNote(), "Two robots.\r\nSecond line of the note.");
    EXPECT_EQ(package->GetId(), "package:prj:robots");
}

TEST_F(PackageBench, ChangesToItemsShowAsModificationAndDeletedItemsLeaveTheFile) {
    SetToyClasses(true);
    TQVXPackage* package = manager.LoadPackageFile(CopyFixture("robots.qpk", "prj"), false, true);
    ASSERT_NE(package, nullptr);
    auto* parts = package->Container(TStdContainer::Parts);
    // Assigning the field directly, with no setter, already shows as a modification.
    static_cast<TToyPart*>(parts->ChildAt(1))->name = "LongArm";
    EXPECT_TRUE(package->IsModified());
    // The part being deleted is the one named Torso; the saved text below must no longer contain
    // its element.
    parts->DeleteChild(parts->ChildAt(0));
    ASSERT_TRUE(package->SavePackage(false));
    const std::string saved = ReadFile(package->FileName());
    EXPECT_EQ(saved.find("Torso\" ldPart"), std::string::npos);
    EXPECT_NE(saved.find("<Part name=\"LongArm\" ldPart=\"3062b.dat\"/>"), std::string::npos);
    // A successful save clears the modification.
    EXPECT_FALSE(package->IsModified());
}

TEST_F(PackageBench, AnItemsNoteHasAnElementOnlyWhileItHoldsText) {
    SetToyClasses(true);
    TQVXPackage* package = manager.LoadPackageFile(CopyFixture("robots.qpk", "prj"), false, true);
    ASSERT_NE(package, nullptr);
    auto* arm = static_cast<TPackageItem*>(package->Container(TStdContainer::Parts)->ChildAt(1));
    // The loaded part has no note, so it has no "Note" element.
    EXPECT_EQ(arm->Element()->FindChild("Note"), nullptr);
    // Set: the element appears and the package differs from its file; cleared: both as loaded again.
    const std::pair<const char*, bool> steps[] = {{"Left arm", true}, {"", false}, {"Right arm", true}};
    for (const auto& [note, modified] : steps) {
        SCOPED_TRACE(note);
        arm->SetNote(note);
        EXPECT_EQ(package->IsModified(), modified);
        const TKQXMLElement* e = arm->Element()->FindChild("Note");
        EXPECT_EQ(e != nullptr, modified);
        if (e) EXPECT_EQ(e->Text(), note);
    }
    ASSERT_TRUE(package->SavePackage(false));
    EXPECT_FALSE(package->IsModified());
    EXPECT_NE(ReadFile(package->FileName()).find("Right arm</Note>"), std::string::npos);
}

TEST_F(PackageBench, OldActorJointsMoveIntoTheirListAndMarkThePackageModified) {
    // The old joint layout is upgraded the same way whether or not item classes are bound, and
    // both runs must save bytes that match the same golden file.
    for (bool toy : {false, true}) {
        SetToyClasses(toy);
        TQVXPackage* package = manager.LoadPackageFile(CopyFixture("old_joints.qpk", "prj"), false, false);
        ASSERT_NE(package, nullptr);
        // An upgrade on load counts as a modification, so the package must be saved to keep it.
        EXPECT_TRUE(package->IsModified());
        const auto log = TakeLog();
        EXPECT_NE(std::find(log.begin(), log.end(),
                            TLogEntry{llDetail, "Upgraded actor joints to XML structure version 1.2."}),
                  log.end());
        const std::string out = (tmp / "upgraded.qpk").string();
        ASSERT_TRUE(package->SavePackageTo(out));
        EXPECT_TRUE(qvtest::MatchesGolden("packages/upgraded_joints.qpk", ReadFile(out))) << "toy: " << toy;
        // Closed with false so the next run can load its fresh copy.
        manager.ClosePackage(*package, false);
    }
}

TEST_F(PackageBench, InvalidAndDuplicateNamesAreRepairedOrTheItemRemoved) {
    SetToyClasses(true);
    TQVXPackage* package = manager.LoadPackageFile(CopyFixture("bad_names.qpk", "prj"), false, false);
    ASSERT_NE(package, nullptr);
    // Names are checked in file order. "Wheel" clashes with the later "wheel" regardless of case
    // and becomes "Wheel1", "Axle:Front" loses its colon, and ":::" leaves nothing to work with,
    // so its item is removed.
    const std::vector<TLogEntry> expected = {
        {llInfo, "Loading package \"" + package->FileName() + "\"."},
        // Names are checked in file order, so the first of two equal names is the one renamed.
        {llWarning, "\"Wheel\" is not a valid name for a \"part\" item."},
        {llInfo, "\"part\" item name changed from \"Wheel\" to \"Wheel1\"."},
        {llWarning, "\"Axle:Front\" is not a valid name for a \"part\" item."},
        {llInfo, "\"part\" item name changed from \"Axle:Front\" to \"AxleFront\"."},
        {llWarning, "\":::\" is not a valid name for a \"part\" item."},
        {llError, "Could not determinate a valid name for \"part\" item \":::\", item will be removed."},
        {llInfo, "Done."},
    };
    EXPECT_EQ(TakeLog(), expected);
    // Each log level opened during the load was closed again.
    EXPECT_EQ(Log->Depth(), 0);
    EXPECT_TRUE(package->IsModified());
    std::vector<std::string> names;
    auto* parts = package->Container(TStdContainer::Parts);
    for (int i = 0; i < parts->ChildCount(); ++i)
        names.push_back(parts->ChildAt(i)->GetName());
    // The repaired items keep their file order; only the removed one is missing.
    EXPECT_EQ(names, (std::vector<std::string>{"Wheel1", "AxleFront", "wheel", "Hub"}));
    // The removed item's element also left the document.
    EXPECT_EQ(package->Document().ToString().find(":::"), std::string::npos);
}

TEST_F(PackageBench, FilesThatAreNoPackagesAreRefusedAndLeftAlone) {
    struct Case {
        const char* fixture;
        std::string error;
    };
    // Each case gives a file that must be refused and the error text expected, with %1 standing
    // for the copied file's path.
    const Case cases[] = {
        {"a_project.qpj",
         "\"%1\" is not a package file: its root element is \"QuarvenithProject\" instead of "
         "\"QuarvenithPackage\"."},
        {"broken.qpk", "XML Error \"Tag mismatch\"."},
    };
    for (const Case& c : cases) {
        const std::string file = CopyFixture(c.fixture, "prj");
        TakeLog();
        EXPECT_EQ(manager.LoadPackageFile(file, false, true), nullptr) << c.fixture;
        const auto log = TakeLog();
        // Two log entries, the second being the refusal.
        ASSERT_EQ(log.size(), 2u) << c.fixture;
        EXPECT_EQ(log[1], (TLogEntry{llError, FormatMsg(c.error, {file})}));
        EXPECT_EQ(Log->Depth(), 0);
        EXPECT_TRUE(manager.Group(false).Packages().empty());
        // A refused file is left byte for byte as it was.
        EXPECT_EQ(ReadFile(file), ReadFile(Fixture(c.fixture)));
    }
}

TEST_F(PackageBench, NewerStructureVersionLoadsWithAWarning) {
    // A newer structure version still loads: the report flags it, the log's second entry is a
    // warning naming "1.5", and the unknown element stays in the document.
    TQVXPackage* package = manager.LoadPackageFile(CopyFixture("newer_version.qpk", "prj"), false, false);
    ASSERT_NE(package, nullptr);
    EXPECT_TRUE(package->LoadReport().newerVersion);
    const auto log = TakeLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1].level, llWarning);
    EXPECT_NE(log[1].text.find("1.5"), std::string::npos);
    EXPECT_NE(package->Document().ToString().find("<Hologram mode=\"sparkle\"/>"), std::string::npos);
}

// The load report keeps every warning and error of the load, the same texts the log got, in its order.
TEST_F(PackageBench, TheLoadReportHoldsTheWarningsAndErrorsTheLogGot) {
    // Keeps the warnings and errors of a log, those at llWarning or above, as level and text
    // pairs.
    auto problemsOfLog = [](const std::vector<TLogEntry>& log) {
        std::vector<std::pair<int, std::string>> list;
        for (const TLogEntry& e : log)
            if (e.level >= llWarning) list.emplace_back(e.level, e.text);
        return list;
    };
    auto problemsOfReport = [](const TPackageLoadReport& report) {
        std::vector<std::pair<int, std::string>> list;
        for (const TPackageProblem& p : report.problems)
            list.emplace_back(p.level, p.text);
        return list;
    };

    SetToyClasses(true);
    TakeLog();
    TPackageLoadReport report;
    // A stale entry put in before the load; the equality checks below show that the load clears
    // the report first.
    report.problems.push_back({llError, "left over from before"});
    TQVXPackage* package =
        manager.LoadPackageFile(CopyFixture("bad_names.qpk", "prj"), false, false, &report);
    ASSERT_NE(package, nullptr);
    const auto log = TakeLog();
    // Three warnings and one error from bad_names.qpk, the same four the log got.
    EXPECT_EQ(problemsOfReport(report).size(), 4u);
    EXPECT_EQ(problemsOfReport(report), problemsOfLog(log));
    EXPECT_EQ(problemsOfReport(package->LoadReport()), problemsOfLog(log));
    EXPECT_EQ(report.removedItems, package->LoadReport().removedItems);

    TPackageLoadReport newer;
    ASSERT_NE(manager.LoadPackageFile(CopyFixture("newer_version.qpk", "prj"), false, false, &newer),
              nullptr);
    // The newer-version load gives exactly one problem, its warning.
    ASSERT_EQ(newer.problems.size(), 1u);
    EXPECT_EQ(problemsOfReport(newer), problemsOfLog(TakeLog()));

    // A refused file leaves no package, but its report still tells why.
    const std::string file = CopyFixture("broken.qpk", "prj");
    TPackageLoadReport refused;
    // The load is refused, but the report passed in still gets the XML error.
    EXPECT_EQ(manager.LoadPackageFile(file, false, true, &refused), nullptr);
    EXPECT_EQ(problemsOfReport(refused),
              (std::vector<std::pair<int, std::string>>{{llError, "XML Error \"Tag mismatch\"."}}));
    EXPECT_EQ(problemsOfReport(refused), problemsOfLog(TakeLog()));
    EXPECT_EQ(Log->Depth(), 0);
}

TEST_F(PackageBench, ThePackageNameIsTheFileNameWithoutItsExtension) {
    // Only the last extension is cut off: "My.Robots.q" gives "My.Robots", and a name without a
    // dot is kept whole.
    const std::pair<const char*, const char*> cases[] = {
        {"Robots.qpk", "Robots"},
        {"Robots.package", "Robots"},
        {"My.Robots.q", "My.Robots"},
        {"Robots", "Robots"},
    };
    for (const auto& [file, name] : cases) {
        // The third argument gives the copy its file name.
        const std::string path = CopyFixture("minimal.qpk", "prj", file);
        TQVXPackage* package = manager.LoadPackageFile(path, false, false);
        ASSERT_NE(package, nullptr) << file;
        EXPECT_EQ(package->GetName(), name);
        manager.ClosePackage(*package, false);
    }
}

TEST_F(PackageBench, ANewPackageIsUnnamedUntilSavedAndStartsWithTheDefaultAuthor) {
    Config->authorName = "Ada";
    TQVXPackage& package = manager.NewPackageIn(false);
    // Until it is saved, a new package shows the placeholder text in angle brackets, and it
    // already counts as modified.
    EXPECT_EQ(package.GetName(), "<" + KeyText(mkPackTmpName) + ">");
    EXPECT_TRUE(package.IsModified());
    const std::string file = (tmp / "prj" / "Fresh.qpk").string();
    // The first save of an unnamed package asks the host for a file with a save request; the stub
    // answers with a path that has no extension.
    manager.Host().chooseFiles = [&](TFileRequest& request) {
        EXPECT_TRUE(request.save);
        EXPECT_EQ(request.title, KeyText(mkPackSave));
        request.files = {(tmp / "prj" / "Fresh").string()};
        return true;
    };
    // The file is then found as Fresh.qpk, so the save adds the package extension, and the name
    // follows the file.
    ASSERT_TRUE(package.SavePackage(false));
    EXPECT_EQ(package.GetName(), "Fresh");
    EXPECT_FALSE(package.IsModified());
    EXPECT_TRUE(qvtest::MatchesGolden("packages/new_with_author.qpk", ReadFile(file)));
}

TEST_F(PackageBench, SavingTwiceWithBackupsKeepsThePreviousContentBesideTheFile) {
    const std::string file = CopyFixture("minimal.qpk", "prj", "Robots.qpk");
    TQVXPackage* package = manager.LoadPackageFile(file, false, false);
    ASSERT_NE(package, nullptr);
    const std::string backup = (tmp / "prj" / "Robots.~qpk").string();
    // The backup sits beside the file and replaces its extension with "~qpk".
    EXPECT_EQ(BackupFileName(file), backup);

    Config->pkgAutoBackup = true;
    package->SetNote("first");
    ASSERT_TRUE(package->SavePackage(false));
    const std::string first = ReadFile(file);
    // With backups on, each save first keeps the file's previous content: after the first save
    // that is the fixture, after the second the first save's bytes.
    EXPECT_EQ(ReadFile(backup), ReadFile(Fixture("minimal.qpk")));
    package->SetNote("second");
    ASSERT_TRUE(package->SavePackage(false));
    EXPECT_EQ(ReadFile(backup), first);
    auto log = TakeLog();
    // One "Backuping old version" entry per save.
    EXPECT_EQ(std::count(log.begin(), log.end(), TLogEntry{llInfo, "Backuping old version"}), 2);

    Config->pkgAutoBackup = false;
    // The old backup is removed first, so the check below sees only what the third save did.
    std::filesystem::remove(backup);
    package->SetNote("third");
    ASSERT_TRUE(package->SavePackage(false));
    EXPECT_FALSE(std::filesystem::exists(backup));
}

TEST_F(PackageBench, AManagerWithoutSettingsFollowsTheHeadlessOnesWhateverTheConfigurationSays) {
    // The process's configuration asks for backups, questions and a default author; a manager made
    // without settings (qvx) keeps none of them, as a run without a configuration always did.
    Config->pkgAutoBackup = Config->pkgAskSave = true;
    Config->authorName = "Ada";
    TPackageManager headless;
    struct Case {
        TPackageManager* manager;
        bool backup;
        std::string author;
        size_t listed;
    };
    // Each case gives the manager, whether it makes a backup, the author a new package gets and
    // how many library packages the configuration lists afterwards.
    const Case cases[] = {{&headless, false, "", 0}, {&manager, true, "Ada", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manager == &headless ? "headless" : "given the configuration");
        // The library list is cleared for each case so its count reflects only that case.
        Config->SetLibraryPackages({});
        const std::string file = CopyFixture("minimal.qpk", "lib", "Robots.qpk");
        // A backup left by the earlier case is removed so it cannot pass the check.
        std::filesystem::remove(BackupFileName(file));
        TQVXPackage* package = c.manager->AddPackageFile(file, true, false);
        ASSERT_NE(package, nullptr);
        package->SetNote("changed");
        ASSERT_TRUE(package->SavePackage(false));
        EXPECT_EQ(std::filesystem::exists(BackupFileName(file)), c.backup);
        EXPECT_EQ(Config->LibraryPackages().size(), c.listed);
        EXPECT_EQ(c.manager->NewPackageIn(false).Author()->name, c.author);
        // Asked only where the settings say so (answered "no" there); the unasked close saves.
        const size_t shown = platform.dialog.Shown().size();
        // The configured manager asks before closing and gets "No", so "changed again" is not
        // saved; the headless one asks nothing and saves.
        if (c.backup) platform.dialog.Answer(TMsgButton::No);
        package->SetNote("changed again");
        c.manager->ClosePackage(*package, true);
        EXPECT_EQ(platform.dialog.Shown().size() - shown, c.backup ? 1u : 0u);
        EXPECT_EQ(ReadFile(file).find("changed again") != std::string::npos, !c.backup);
        // Everything this manager holds is closed so the next case starts clean.
        c.manager->CloseAll(true, true, false, nullptr);
    }
}

TEST_F(PackageBench, AFailedSaveKeepsTheOldFileNameAndTheModification) {
    TQVXPackage* package = manager.LoadPackageFile(CopyFixture("minimal.qpk", "prj"), false, false);
    ASSERT_NE(package, nullptr);
    const std::string before = package->FileName();
    package->SetNote("changed");
    // A save into a folder that does not exist fails, and the package keeps its old file name and
    // stays modified.
    EXPECT_FALSE(package->SavePackageTo((tmp / "no-such-folder" / "x.qpk").string()));
    EXPECT_EQ(package->FileName(), before);
    EXPECT_TRUE(package->IsModified());
}

} // namespace qv::test
