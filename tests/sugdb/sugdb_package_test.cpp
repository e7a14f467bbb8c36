// Suggestion packages: the file's loading rules, saving, the manager's questions and the points that
// hang on the LDraw contents.

#include "sugdb_fixture.h"

#include "app/key_text.h"
#include "app/message_keys.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "ldraw/ld_library.h"
#include "model/confirm_info.h"
#include "sugdb/sugdb_file.h"

#include <chrono>
#include <thread>

namespace qv::test {

namespace {

// Builds a complete package text: the XML header with CRLF, the root element with the given
// attributes, and the Parts element wrapped around the given part elements.
std::string Package(const std::string& rootAttributes, const std::string& parts) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<QuarvenithSuggestionDBPackage strucVer=\"1.0\" " +
           rootAttributes + "><Parts>" + parts + "</Parts></QuarvenithSuggestionDBPackage>\r\n";
}

// One part element with its Points element, empty unless point elements are passed.
std::string BrickPart(const std::string& name, const std::string& file, const std::string& points = {}) {
    return "<Part name=\"" + name + "\" fileName=\"" + file + "\"><Points>" + points + "</Points></Part>";
}

} // namespace

struct TBaseCase {
    const char* name;
    const char* rootAttributes; // %L stands for the LDraw folder
    const char* fileName;
    bool relative;
    const char* baseFolder; // %L the LDraw folder, %P the package's folder
};

class SugDBBase : public SugDBBench, public ::testing::WithParamInterface<TBaseCase> {};

// Replaces every %L and %P; for example, "%Lparts/" with the LDraw folder "/t/ldraw/" becomes
// "/t/ldraw/parts/".
std::string Fill(std::string text, const std::string& ldraw, const std::string& pkgFolder) {
    for (auto [mark, value] : {std::pair{"%L", ldraw}, std::pair{"%P", pkgFolder}})
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.replace(at, 2, value);
    return text;
}

TEST_P(SugDBBase, PartFilesResolveAgainstTheBaseFolder) {
    const TBaseCase& c = GetParam();
    const std::string pkgFolder = (tmp / "pkgs/").string();
    std::filesystem::create_directories(tmp / "pkgs/sub");
    // The part copied into pkgs/sub serves the case without a baseDir, where "sub\mine.dat"
    // resolves against the package's own folder.
    std::filesystem::copy_file(ldraw / "parts/brick.dat", tmp / "pkgs/sub/mine.dat");
    const std::string file = Write(
        "pkgs/base.qsp", Package(Fill(c.rootAttributes, LDraw(), pkgFolder), BrickPart("B", c.fileName)));
    const TSugDBLoadResult r = Manager().LoadPackage(file);
    ASSERT_NE(r.package, nullptr) << r.error;
    EXPECT_EQ(r.package->base.relativeToLDraw, c.relative);
    EXPECT_EQ(r.package->BaseFolder(LDraw()), Fill(c.baseFolder, LDraw(), pkgFolder));
    EXPECT_FALSE(r.package->Part(0)->ldrawFile.empty()) << "not found: " << c.fileName;
    // Saved and loaded again, the package still finds its part: the flag is always written.
    ASSERT_TRUE(Manager().SavePackageTo(*r.package, (tmp / "pkgs/again.qsp").string()));
    const std::string saved = qvtest::ReadFile(tmp / "pkgs/again.qsp");
    EXPECT_NE(saved.find(c.relative ? "relativeToLDraw=\"true\"" : "relativeToLDraw=\"false\""),
              std::string::npos);
    // Backslashes from the input ("parts\" and "sub\mine.dat") must all come out as "/".
    EXPECT_EQ(saved.find('\\'), std::string::npos); // separators written as "/"
    Manager().ClosePackage(*r.package, false, true, true);
    const TSugDBLoadResult again = Manager().LoadPackage((tmp / "pkgs/again.qsp").string());
    ASSERT_NE(again.package, nullptr);
    EXPECT_FALSE(again.package->Part(0)->ldrawFile.empty());
}

// Four cases: a backslashed baseDir relative to LDraw; an absolute baseDir without the flag, which
// reads as not relative; no baseDir, which falls back to the package's folder; and a backslashed
// sub-folder file under parts/.
INSTANTIATE_TEST_SUITE_P(
    Table, SugDBBase,
    ::testing::Values(
        TBaseCase{"RelativeToLDrawWithBackslash", "relativeToLDraw=\"true\" baseDir=\"parts\\\"", "brick.dat",
                  true, "%Lparts/"},
        TBaseCase{"AbsoluteWithoutTheFlag", "baseDir=\"%Lparts\"", "brick.dat", false, "%Lparts/"},
        TBaseCase{"PackageFolderWithoutBaseDir", "", "sub\\mine.dat", false, "%P"},
        TBaseCase{"SubFolderPartRelativeToLDraw", "relativeToLDraw=\"true\" baseDir=\"parts/\"",
                  "s\\brick_s01.dat", true, "%Lparts/"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SugDBBench, DuplicateNamesAreMadeUniqueWithWarnings) {
    const std::string file = Write(
        "dup.qsp", Package("relativeToLDraw=\"true\" baseDir=\"parts/\"",
                           BrickPart("Brick", "brick.dat", "<Point name=\"a\"/><Point name=\"a\"/><Point/>") +
                               BrickPart("Brick", "brick.dat")));
    const TSugDBLoadResult r = Manager().LoadPackage(file);
    ASSERT_NE(r.package, nullptr);
    // The first one checked clashes with the second and gives way; the second keeps its name.
    EXPECT_EQ(r.package->Part(0)->name, "Brick 1");
    EXPECT_EQ(r.package->Part(1)->name, "Brick");
    EXPECT_TRUE(
        logScope.Has("Part connection info \"Brick\" name changed to \"Brick 1\" to enforce unique names "
                     "within file."));
    const TSuggestionDBPart& part = *r.package->Part(0);
    // Points follow the same rule as parts: of the two "a" points the first becomes "a 1", and the
    // nameless one gets the default point text plus " 1".
    EXPECT_EQ(part.Point(0)->name, "a 1");
    EXPECT_EQ(part.Point(1)->name, "a");
    EXPECT_EQ(part.Point(2)->name, KeyText(mkSugDBPoint) + " 1");
    EXPECT_TRUE(
        logScope.Has("Connection info \"a\" name changed to \"a 1\" to enforce unique names within part."));
    // One warning for each of the three changed names: the part, the "a" point and the nameless
    // point.
    EXPECT_EQ(r.warnings.size(), 3u);
    // Loaded and normalised, the package is not modified.
    EXPECT_FALSE(Manager().IsModified(*r.package));
}

// Nine numbers are read as the orientation; the eight-number list reads as identity. The position
// "1, 2" fills x and y and leaves z at 0. When the package is written out, identity orientations
// are left out and other values use four decimals.
TEST_F(SugDBBench, OrientationsIdentityOmittedOtherCountsReadAsIdentity) {
    const std::string file = Write(
        "o.qsp",
        Package(
            "relativeToLDraw=\"true\" baseDir=\"parts/\"",
            BrickPart("B", "brick.dat",
                      "<Point name=\"nine\" position=\"1, 2\" orientation=\"0, 0, 1, 0, 1, 0, -1, 0, 0\"/>"
                      "<Point name=\"eight\" position=\"1, 2, 3\" orientation=\"0, 0, 1, 0, 1, 0, -1, 0\"/>"
                      "<Point name=\"identity\" orientation=\"1, 0, 0, 0, 1, 0, 0, 0, 1\"/>")));
    const TSugDBLoadResult r = Manager().LoadPackage(file);
    ASSERT_NE(r.package, nullptr);
    const TSuggestionDBPart& part = *r.package->Part(0);
    const TMatrix4& nine = part.Point(0)->Def().Orientation();
    EXPECT_EQ(nine(0, 2), 1);
    EXPECT_EQ(nine(2, 0), -1);
    EXPECT_EQ(part.Point(0)->Def().Position().y, 2);
    EXPECT_EQ(part.Point(0)->Def().Position().z, 0); // a missing component keeps 0
    EXPECT_EQ(part.Point(1)->Def().Orientation(), MatrixIdentity());
    EXPECT_EQ(part.Point(2)->Def().Orientation(), MatrixIdentity());
    const std::string text = SugDBPackageText(*r.package);
    EXPECT_NE(
        text.find("orientation=\"0.0000, 0.0000, 1.0000, 0.0000, 1.0000, 0.0000, -1.0000, 0.0000, 0.0000\""),
        std::string::npos);
    // "eight" was loaded as identity, so its saved element has no orientation attribute.
    EXPECT_EQ(text.find("name=\"eight\" position=\"1.0000, 2.0000, 3.0000\" orientation"), std::string::npos);
    EXPECT_NE(text.find("<Point name=\"identity\" position=\"0.0000, 0.0000, 0.0000\"/>"), std::string::npos);
}

// A new package has no file, so saving asks the chooser once in save mode. The package then takes
// the chosen file's stem as its name and is added to the configured list. Saving again after a
// change finds the old file and first keeps it as "mine.~qsp".
TEST_F(SugDBBench, NewPackageIsModifiedSavingKeepsABackup) {
    TSuggestionDBPackage& package = Manager().NewPackage();
    EXPECT_EQ(package.GetName(), "<" + KeyText(mkSugDBPackTmpName) + ">");
    EXPECT_TRUE(Manager().IsModified(package));
    EXPECT_TRUE(package.base.relativeToLDraw);
    EXPECT_EQ(package.base.baseDir, "parts/");
    chosen = {(tmp / "data/mine.qsp").string()};
    ASSERT_TRUE(Manager().SavePackage(package, false));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].title, KeyText(mkSugDBBPackSave));
    EXPECT_EQ(package.GetName(), "mine");
    EXPECT_FALSE(Manager().IsModified(package));
    EXPECT_EQ(config->SuggestionPackages().size(), 1u);
    Manager().AddParts(package, {LDraw() + "parts/brick.dat"});
    EXPECT_TRUE(Manager().IsModified(package));
    EXPECT_FALSE(logScope.Has("Backuping old version"));
    ASSERT_TRUE(Manager().SavePackage(package, false));
    EXPECT_TRUE(logScope.Has("Backuping old version"));
    EXPECT_TRUE(std::filesystem::exists(tmp / "data/mine.~qsp"));
    EXPECT_EQ(BackupFileName((tmp / "data/mine.qsp").string()), (tmp / "data/mine.~qsp").string());
}

TEST_F(SugDBBench, AFileAnotherPackageUsesIsRefused) {
    const std::string file = Write("a.qsp", Package("relativeToLDraw=\"true\" baseDir=\"parts/\"", ""));
    ASSERT_NE(Manager().LoadPackage(file).package, nullptr);
    // Files are compared without case, and the package passed as the exception may keep its own
    // file.
    EXPECT_FALSE(Manager().IsFileFree(file));
    EXPECT_FALSE(Manager().IsFileFree(UpperCase(file))); // compared without case
    EXPECT_TRUE(Manager().IsFileFree(file, Manager().Database().Package(0)));
    // Loading it again from the root command: a notice, no second package.
    chosen = {file};
    Manager().LoadPackagesCommand();
    EXPECT_EQ(Manager().Database().PackageCount(), 1);
    ASSERT_EQ(platform.dialog.Shown().size(), 1u);
    EXPECT_EQ(platform.dialog.Shown()[0].text, KeyText(mkSugDBPackCantAddDupPack));
    // Saving a new package under that name: refused, and the chooser opens again.
    TSuggestionDBPackage& fresh = Manager().NewPackage();
    // The first chosen file is refused as taken; the chooser is asked again, and the second path
    // is the one used.
    chosen = {file, (tmp / "b.qsp").string()};
    ASSERT_TRUE(Manager().SavePackage(fresh, false));
    EXPECT_EQ(platform.dialog.Shown().back().text, FormatMsg(KeyText(mkSugDBPackCantSaveDup), {file}));
    EXPECT_EQ(fresh.fileName, (tmp / "b.qsp").string());
    // At start-up a file listed twice loads once, with an error line.
    manager.reset();
    config->SetSuggestionPackages({file, file});
    EXPECT_TRUE(Manager().LoadAllPackages());
    EXPECT_EQ(Manager().Database().PackageCount(), 1);
    EXPECT_TRUE(
        logScope.Has("Connection info package \"" + file +
                     "\" can not be loaded, because one with the same absolute filename is already loaded."));
    EXPECT_TRUE(logScope.Has("Loaded 1 of 2 connection info package(s)."));
    EXPECT_EQ(config->SuggestionPackages().size(), 1u);
}

// With no package configured the packages the program ships are loaded (every *.qsp of its folders,
// the extension in any case); a configured list is left as the user made it.
TEST_F(SugDBBench, StartUpOffersTheShippedPackagesWhenNoneIsConfigured) {
    TSuggestionDBPackage& package = Manager().NewPackage();
    ASSERT_NE(Manager().AddParts(package, {LDraw() + "parts/brick.dat"}), nullptr);
    std::filesystem::create_directories(tmp / "shipped");
    ASSERT_TRUE(Manager().SavePackageTo(package, (tmp / "shipped/starter.qsp").string()));
    std::filesystem::copy_file(tmp / "shipped/starter.qsp", tmp / "shipped/MORE.QSP");
    Write("shipped/readme.txt", "not a package");
    Write("mine/own.qsp", qvtest::ReadFile(tmp / "shipped/starter.qsp"));
    const std::string shipped = (tmp / "shipped/").string();
    struct Case {
        std::vector<std::string> configured;
        std::vector<std::string> loaded;
    };
    // An empty list loads both shipped packages (MORE.QSP included, readme.txt skipped); a
    // configured list loads only its own file.
    const std::vector<Case> cases = {
        {{}, {"MORE", "starter"}},
        {{(tmp / "mine/own.qsp").string()}, {"own"}},
    };
    for (const Case& c : cases) {
        manager.reset();
        config->SetSuggestionPackages(c.configured);
        // A manager of its own, with no chooser or runner, pointed at the shipped folder.
        TSuggestionDBManager loader(TSugDBServices{.library = library.get(),
                                                   .config = config.get(),
                                                   .dialog = &platform.dialog,
                                                   .chooseFiles = {},
                                                   .run = {},
                                                   .shippedFolders = {shipped}});
        ASSERT_TRUE(loader.LoadAllPackages());
        std::vector<std::string> names;
        for (int i = 0; i < loader.Database().PackageCount(); ++i)
            names.push_back(loader.Database().Package(i)->GetName());
        EXPECT_EQ(names, c.loaded);
        ASSERT_GE(loader.Database().PackageCount(), 1);
        EXPECT_EQ(loader.Database().Package(0)->Part(0)->ldrawFile, LDraw() + "parts/brick.dat");
    }
}

// Without an LDraw folder no package loads and the user is told why. With the folder set, the
// broken file fails to parse, and the Yes answer to the question that follows removes it from the
// configured list.
TEST_F(SugDBBench, StartUpWithoutLDrawFolderLoadsNothingAndBrokenFilesMayBeDropped) {
    const std::string broken = Write("broken.qsp", "<QuarvenithSuggestionDBPackage><Parts></Nope>");
    config->SetSuggestionPackages({broken});
    config->SetLDrawDir("");
    EXPECT_FALSE(Manager().LoadAllPackages());
    EXPECT_EQ(platform.dialog.Shown().back().text, KeyText(mkCanNotLoadSugDBPacksWithoutValidLDrawDir));
    config->SetLDrawDir(LDraw());
    platform.dialog.Answer(TMsgButton::Yes);
    EXPECT_TRUE(Manager().LoadAllPackages());
    EXPECT_TRUE(logScope.Has("XML Error \"Tag mismatch\"."));
    EXPECT_EQ(platform.dialog.Shown().back().text, FormatMsg(KeyText(mkSugDBPackLoadFailRemove), {broken}));
    EXPECT_TRUE(config->SuggestionPackages().empty());
    EXPECT_EQ(qvtest::ReadFile(broken), "<QuarvenithSuggestionDBPackage><Parts></Nope>"); // never overwritten
}

// The part is named after the file's title, "Brick fixture". The sub-folder file keeps "/" in
// fileName but is looked up as "s\brick_s01.dat" under parts/. LDrawLookupOf gives a sub-folder
// prefix only below the parts folder, matched in any case ("PARTS/48").
TEST_F(SugDBBench, PartsAreNamedByTitleAndSubFoldersByTheLibraryName) {
    TSuggestionDBPackage& package = Manager().NewPackage();
    TSuggestionDBPart* part =
        Manager().AddParts(package, {LDraw() + "parts/brick.dat", LDraw() + "parts/s/brick_s01.dat"});
    ASSERT_EQ(package.PartCount(), 2);
    EXPECT_EQ(package.Part(0)->name, "Brick fixture");
    EXPECT_EQ(package.Part(0)->fileName, "brick.dat");
    EXPECT_EQ(part->fileName, "s/brick_s01.dat");
    EXPECT_EQ(part->lookupFolder, LDraw() + "parts/");
    EXPECT_EQ(part->lookupName, "s\\brick_s01.dat");
    const TLDrawLookup ring = LDrawLookupOf(LDraw() + "p/48/ring.dat", LDraw());
    EXPECT_EQ(ring.name, "ring.dat"); // only the parts folder's s and 48
    const TLDrawLookup hi = LDrawLookupOf(LDraw() + "PARTS/48/x.dat", LDraw());
    EXPECT_EQ(hi.name, "48\\x.dat");
    // A point on the sub-part is the one the brick's reference to S\BRICK_S01.DAT meets.
    TSuggestionDBPoint& point = Manager().NewPoint(*part);
    EXPECT_EQ(point.name, KeyText(mkPoint) + " 1");
    TLDContent* brick = library->GetContent(LDraw() + "parts/brick.dat");
    ASSERT_NE(brick, nullptr);
    TLDContent* sub = brick->Reference(0).content;
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->PointDefCount(), 1);
    EXPECT_EQ(sub->PointDef(0), &point.Def());
    EXPECT_EQ(sub->PointDef(0)->Owner()->PointDefName(), point.name);
    // A file another package describes: asked, added on yes.
    TSuggestionDBPackage& other = Manager().NewPackage();
    // The Yes answer is for the question asked because another package already describes
    // brick.dat.
    platform.dialog.Answer(TMsgButton::Yes);
    ASSERT_NE(Manager().AddParts(other, {LDraw() + "parts/brick.dat"}), nullptr);
    EXPECT_EQ(platform.dialog.Shown().back().text,
              FormatMsg(KeyText(mkSugDBPackAddDupPart2), {LDraw() + "parts/brick.dat", package.GetName()}));
    // Deleting detaches.
    Manager().DeletePoint(point, false);
    EXPECT_EQ(sub->PointDefCount(), 0);
}

TEST_F(SugDBBench, ClosingAndReloadingFilesReattachesThePoints) {
    // A library that watches its files.
    library.reset();
    TLDLibrarySettings s = qvtest::LibrarySettings(LDraw());
    s.ldrawMonitorChanges = true;
    library = std::make_unique<TLDLibrary>([s] { return s; }, std::make_unique<TLDMemoryCacheStore>(),
                                           &CreatePollingFolderWatcher);
    const std::string file = Write("r.qsp", Package("relativeToLDraw=\"true\" baseDir=\"parts/\"",
                                                    BrickPart("B", "brick.dat", "<Point name=\"p\"/>")));
    const std::string other = Write("o.qsp", Package("relativeToLDraw=\"true\" baseDir=\"parts/\"",
                                                     BrickPart("C", "brick.dat", "<Point name=\"q\"/>")));
    TSuggestionDBPackage* a = Manager().LoadPackage(file).package;
    ASSERT_NE(Manager().LoadPackage(other).package, nullptr);
    TLDContent* brick = library->GetContent(LDraw() + "parts/brick.dat");
    ASSERT_NE(brick, nullptr);
    // Each loaded package puts one point definition on brick.dat, so there are 2; closing one
    // leaves 1.
    EXPECT_EQ(brick->PointDefCount(), 2);
    Manager().ClosePackage(*a, false, true, true);
    EXPECT_EQ(brick->PointDefCount(), 1);
    // The library reloads the changed file; its point definitions come back once.
    brick->ClearPointDefs();
    const auto before = std::filesystem::last_write_time(ldraw / "parts/brick.dat");
    qvtest::WriteFile(ldraw / "parts/brick.dat", qvtest::ReadFile(ldraw / "parts/brick.dat") + "\n");
    // The rewrite is also stamped two seconds later than before, so the modification time differs
    // from what the library saw.
    std::filesystem::last_write_time(ldraw / "parts/brick.dat", before + std::chrono::seconds(2));
    // Advancing the headless timers by 6000 ms lets the polling watcher notice the change; after
    // the reload the remaining package's point is attached again, once.
    platform.timers.Advance(6000);
    EXPECT_TRUE(logScope.Has("has been changed."));
    EXPECT_EQ(brick->PointDefCount(), 1);
}

TEST_F(SugDBBench, EditPartFileNeverRunsAShell) {
    // The file name holds quotes, a semicolon and $(...); it must reach the editor as one
    // untouched argument.
    const std::string hostile = "x\"; touch pwned; echo \"$(id).dat";
    std::filesystem::copy_file(ldraw / "parts/brick.dat", ldraw / "parts" / hostile);
    TSuggestionDBPackage& package = Manager().NewPackage();
    TSuggestionDBPart* part = Manager().AddParts(package, {LDraw() + "parts/" + hostile});
    ASSERT_NE(part, nullptr);
    config->sugDBEditor.program.clear();
    EXPECT_FALSE(Manager().EditPartFile(*part));
    EXPECT_EQ(platform.dialog.Shown().back().text, KeyText(mkNoLDrawSugDBEditorDefined));
    // In the parameters, quotes group words and %1 becomes the full path, both alone and inside
    // "--title=%1", giving one argument each. The working folder is the part's folder.
    config->sugDBEditor = {.program = "/usr/bin/editor", .params = "--line 1 \"%1\" --title=%1"};
    ASSERT_TRUE(Manager().EditPartFile(*part));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].program, "/usr/bin/editor");
    EXPECT_EQ(runs[0].args, (std::vector<std::string>{"--line", "1", LDraw() + "parts/" + hostile,
                                                      "--title=" + LDraw() + "parts/" + hostile}));
    EXPECT_EQ(runs[0].folder, LDraw() + "parts/");

    // The real start: a program that writes down what it was given.
    const std::string out = (tmp / "args.txt").string();
    const std::string script =
        Write("editor.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // Without a run service this manager starts the program itself.
    TSuggestionDBManager real(TSugDBServices{.library = library.get(), .config = config.get()});
    TSuggestionDBPackage& p2 = real.NewPackage(true);
    platform.dialog.Answer(TMsgButton::Yes);
    TSuggestionDBPart* part2 = real.AddParts(p2, {LDraw() + "parts/" + hostile});
    ASSERT_NE(part2, nullptr);
    config->sugDBEditor = {.program = script, .params = "\"%1\""};
    ASSERT_TRUE(real.EditPartFile(*part2));
    // Waits up to 100 × 50 ms for the output file, then 100 ms more so the script can finish
    // writing it.
    for (int i = 0; i < 100 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Exactly one line, the full path, and no "pwned" file anywhere: the name was passed as data,
    // not run.
    EXPECT_EQ(qvtest::ReadFile(out), LDraw() + "parts/" + hostile + "\n");
    EXPECT_FALSE(std::filesystem::exists(ldraw / "parts/pwned"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "pwned"));
}

TEST_F(SugDBBench, InformationCountsAndCommands) {
    TSuggestionDBPackage& package = Manager().NewPackage();
    TSuggestionDBPart* part = Manager().AddParts(package, {LDraw() + "parts/brick.dat"});
    Manager().NewPoint(*part);
    Manager().NewPoint(*part);
    // Counts are given at each level: the database counts packages, parts and points, the package
    // parts and points, and the part its points only.
    const TInfoCounts counts = Manager().Database().InfoCounts();
    EXPECT_EQ(counts, (TInfoCounts{{mkInfoPackageCount, 1}, {mkInfoPartCount, 1}, {mkInfoInfoCount, 2}}));
    EXPECT_EQ(package.InfoCounts(), (TInfoCounts{{mkInfoPartCount, 1}, {mkInfoInfoCount, 2}}));
    EXPECT_EQ(part->InfoCounts(), (TInfoCounts{{mkInfoInfoCount, 2}}));
    std::vector<int> keys;
    for (int i = 0; i < Manager().Database().CommandCount(); ++i)
        keys.push_back(Manager().Database().CommandAt(i)->captionKey);
    EXPECT_EQ(keys, (std::vector<int>{mkObjActAdd, mkObjActNew, mkObjActSaveAll, mkObjActRemoveAll}));
    keys.clear();
    for (int i = 0; i < part->CommandCount(); ++i)
        keys.push_back(part->CommandAt(i)->captionKey);
    EXPECT_EQ(keys, (std::vector<int>{mkObjActEdit, mkObjActDelete, mkObjActNew, mkEditPartFile}));
    // A name taken by a sibling is refused.
    EXPECT_FALSE(part->Point(0)->ValidateName(part->Point(1)->name, nullptr));
    EXPECT_TRUE(part->Point(0)->ValidateName("free", nullptr));
}

// Before the program closes: a modified package is saved after its question of the quit's series; No
// leaves it as it is, Cancel stops the series; an unmodified package asks nothing.
TEST_F(SugDBBench, SaveModifiedAsksInTheQuitSeries) {
    TSuggestionDBPackage& package = Manager().NewPackage();
    TSuggestionDBPart* part = Manager().AddParts(package, {LDraw() + "parts/brick.dat"});
    ASSERT_NE(part, nullptr);
    ASSERT_TRUE(Manager().SavePackageTo(package, (tmp / "quit.qsp").string()));
    const size_t asked = platform.dialog.Shown().size();
    // Right after saving, nothing is modified, so SaveModified asks no question and returns true.
    EXPECT_TRUE(Manager().SaveModified(nullptr));
    EXPECT_EQ(platform.dialog.Shown().size(), asked);
    // The new point makes the package modified again for the three answers below.
    Manager().NewPoint(*part);
    struct Case {
        TMsgButton answer;
        bool goOn, saved;
    };
    for (const Case& c : {Case{TMsgButton::Cancel, false, false}, Case{TMsgButton::No, true, false},
                          Case{TMsgButton::Yes, true, true}}) {
        TConfirmInfo confirm;
        platform.dialog.Answer(c.answer);
        EXPECT_EQ(Manager().SaveModified(&confirm), c.goOn);
        EXPECT_EQ(confirm.cancelled, c.answer == TMsgButton::Cancel);
        EXPECT_EQ(Manager().IsModified(package), !c.saved);
        EXPECT_EQ(platform.dialog.Shown().back().text, FormatMsg(KeyText(mkSaveConfirmSugDBPackage), {"quit"}));
    }
    // One question for each answer: No left the package modified, so the Yes case was asked again.
    EXPECT_EQ(platform.dialog.Shown().size(), asked + 3);
}

} // namespace qv::test
