// qvx package check / package resave, run in-process.

#include "apps/qvx/qvx_commands.h"
#include "tests/support/golden.h"
#include "tests/support/qvx_run.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

using qvtest::RunQvx;
using TResult = qvtest::TQvxResult;

std::string Fixture(const std::string& name) {
    return (qvtest::DataDir() / "packages" / name).string();
}

TEST(QvxPackageTest, CheckPrintsTheLoadLogTheContainersAndTheProblems) {
    const TResult r = RunQvx({"package", "check", Fixture("robots.qpk")});
    EXPECT_EQ(r.code, 0) << r.err;
    // Parts without an LDraw file stay (headless, nobody is asked to locate it); an actor without a main
    // part stays, its joints unbound and as stored.
    EXPECT_TRUE(qvtest::MatchesGolden("qvx/package_check_robots.txt", r.out, {qvtest::DataMask()}));
}

TEST(QvxPackageTest, CheckListsThePartsWithTheirPointsAndBones) {
    const TResult r = RunQvx({"package", "check", Fixture("rigged.qpk")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(qvtest::MatchesGolden("qvx/package_check_rigged.txt", r.out, {qvtest::DataMask()}));
}

TEST(QvxPackageTest, CheckListsWarningsAsProblemsAndFailsOnNonPackages) {
    const TResult newer = RunQvx({"package", "check", Fixture("newer_version.qpk")});
    EXPECT_EQ(newer.code, 0);
    EXPECT_NE(newer.out.find("problems:\n  Warning: Package structure version 1.5"), std::string::npos)
        << newer.out;

    for (const char* bad : {"a_project.qpj", "broken.qpk", "missing.qpk"}) {
        const TResult r = RunQvx({"package", "check", Fixture(bad)});
        EXPECT_EQ(r.code, 1) << bad;
        EXPECT_EQ(r.err, "error: the package \"" + Fixture(bad) + "\" could not be loaded\n");
    }
    EXPECT_EQ(RunQvx({"package", "check"}).code, 2);
}

TEST(QvxPackageTest, CheckLoadsTheLibraryFolderFirst) {
    qvtest::TTempDir lib;
    std::filesystem::copy_file(Fixture("minimal.qpk"), lib / "Bricks.qpk");
    const TResult r = RunQvx({"package", "check", Fixture("minimal.qpk"), "--library", lib.Path().string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Binding package \"Bricks\"."), std::string::npos) << r.out;
}

// The rigged package with the LDraw files its parts name, in the same places relative to it.
void CopyRiggedPackageWithItsFiles(const std::filesystem::path& dir) {
    const std::filesystem::path data = qvtest::DataDir();
    for (const char* rel :
         {"ldraw/mini/parts/brick.dat", "ldraw/corpus/dup_sub.mpd", "packages/rigged.qpk"}) {
        std::filesystem::create_directories((dir / rel).parent_path());
        std::filesystem::copy_file(data / rel, dir / rel);
    }
}

TEST(QvxPackageTest, ResaveWritesTheSameBytesForAnUnchangedPackage) {
    // The parts' files are stored relative to the package, so the copy takes them along.
    qvtest::TTempDir dir;
    CopyRiggedPackageWithItsFiles(dir.Path());
    const std::string out = (dir / "packages/out.qpk").string();
    const TResult r = RunQvx({"package", "resave", (dir / "packages/rigged.qpk").string(), out});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(qvtest::ReadFile(out), qvtest::ReadFile(Fixture("rigged.qpk")));
    // Parts whose files are missing here are kept as they are: nobody can be asked to locate them.
    for (const char* name : {"robots.qpk", "minimal.qpk"}) {
        const std::string copy = (dir / name).string();
        const TResult again = RunQvx({"package", "resave", Fixture(name), copy});
        EXPECT_EQ(again.code, 0) << again.err;
        EXPECT_EQ(qvtest::ReadFile(copy), qvtest::ReadFile(Fixture(name))) << name;
    }
    // Two parts named alike (ignoring case) cannot both keep the name.
    const std::string copy = (dir / "bad_names.qpk").string();
    ASSERT_EQ(RunQvx({"package", "resave", Fixture("bad_names.qpk"), copy}).code, 0);
    const std::string text = qvtest::ReadFile(copy);
    EXPECT_NE(text.find("<Part name=\"Wheel 1\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Part name=\"wheel\"/>"), std::string::npos) << text;
}

// Saved to another folder, named relative to the working folder, the parts' relative file names are
// rewritten so they still name the same files from there: the copy loads with every part found.
TEST(QvxPackageTest, ResaveToARelativeOtherFolderKeepsEveryPartFound) {
    qvtest::TTempDir dir;
    CopyRiggedPackageWithItsFiles(dir.Path());
    std::filesystem::create_directories(dir / "other/deeper");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir / "packages");
    const TResult r = RunQvx({"package", "resave", "rigged.qpk", "../other/deeper/OUT.qpk"});
    std::filesystem::current_path(before);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string text = qvtest::ReadFile(dir / "other/deeper/OUT.qpk");
    EXPECT_NE(text.find("fileName=\"../../ldraw/mini/parts/brick.dat\""), std::string::npos) << text;
    EXPECT_NE(text.find("fileName=\"../../ldraw/corpus/dup_sub.mpd?sub.ldr\""), std::string::npos) << text;
    const TResult check = RunQvx({"package", "check", (dir / "other/deeper/OUT.qpk").string()});
    EXPECT_EQ(check.code, 0) << check.err;
    EXPECT_EQ(check.out.find("not found"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("problems:\n  none"), std::string::npos) << check.out;
}

TEST(QvxPackageTest, ResaveRefusesToWriteOverItsInput) {
    qvtest::TTempDir dir;
    const std::string in = (dir / "in.qpk").string();
    std::filesystem::copy_file(Fixture("robots.qpk"), in);
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_symlink(in, dir / "link.qpk");
    for (const std::string& out : {in, (dir / "sub" / ".." / "in.qpk").string(),
                                   (dir / "." / "in.qpk").string(), (dir / "link.qpk").string()}) {
        const TResult r = RunQvx({"package", "resave", in, out});
        EXPECT_EQ(r.code, 2) << out;
    }
    EXPECT_EQ(qvtest::ReadFile(in), qvtest::ReadFile(Fixture("robots.qpk")));
    EXPECT_EQ(RunQvx({"package", "resave", Fixture("a_project.qpj"), (dir / "x.qpk").string()}).code, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "x.qpk"));
}

} // namespace
