/*
 * Checks the path and file helpers from path_utils.h. The string helpers, which cover extensions,
 * trailing separators, absolute and relative paths and file-name repair, are driven by tables that
 * treat backslashes as separators and give forward slashes. The filesystem helpers, which cover
 * backups, file times and folder emptying, each work in a fresh qvtest::TTempDir, so the tests
 * share no files. ProgramArguments is checked against a hand-built argv.
 */
#include "foundation/path_utils.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(FileNameParts, ExtensionAndNameWithoutExtension) {
    struct Case {
        const char* path;
        const char* ext;
        const char* noExt;
    };
    // Only the last path component is looked at, and the extension is whatever follows its last
    // dot: "name." has an empty one, while ".hidden" is all extension with an empty name.
    const Case cases[] = {
        {"abc", "", "abc"},
        {"3001.dat", "dat", "3001"},
        {"archive.tar.gz", "gz", "archive.tar"},
        {"/home/u/models.v2/robot", "", "robot"}, // a dot in a folder is not an extension
        {"s\\3001s01.DAT", "DAT", "3001s01"},
        {"folder/", "", ""},
        {"name.", "", "name"},
        {".hidden", "hidden", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExtension(c.path), c.ext) << c.path;
        EXPECT_EQ(FileNameNoExt(c.path), c.noExt) << c.path;
    }
}

TEST(EnsureExtension, CaseInsensitive) {
    struct Case {
        const char* name;
        const char* ext;
        const char* expected;
    };
    // An existing extension is matched without regard to case, and a leading dot in `ext` is
    // allowed; a partial match such as ".qp" still gets ".qpk" appended, and an empty `ext`
    // changes nothing.
    const Case cases[] = {
        {"robot", "qpk", "robot.qpk"},           {"robot.QPK", "qpk", "robot.QPK"},
        {"robot.qpk", ".qpk", "robot.qpk"},      {"robot.qp", "qpk", "robot.qp.qpk"},
        {"v1.2/robot", "qpk", "v1.2/robot.qpk"}, {"robot", "", "robot"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EnsureExtension(c.name, c.ext), c.expected) << c.name;
}

TEST(Separators, WithAndWithout) {
    struct Case {
        const char* in;
        const char* with;
        const char* without;
    };
    // WithSeparator turns a trailing backslash into '/' and adds one when none is there, but keeps
    // doubled ones; WithoutSeparator strips every trailing separator yet never shortens a bare
    // root below "/".
    const Case cases[] = {
        {"", "", ""},         {"/", "/", "/"}, // the root stays the root
        {"//", "//", "/"},    {"\\", "/", "/"},   {"a", "a/", "a"},
        {"a/", "a/", "a"},    {"a\\", "a/", "a"}, {"/usr/lib//", "/usr/lib//", "/usr/lib"},
        {"a/\\", "a//", "a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithSeparator(c.in), c.with) << c.in;
        EXPECT_EQ(WithoutSeparator(c.in), c.without) << c.in;
    }
    EXPECT_EQ(NormalizeSeparators("s\\parts\\x.dat"), "s/parts/x.dat");
}

TEST(MakeAbsoluteRelative, BothSeparatorsAndRoundTrip) {
    struct Case {
        const char* base;
        const char* path;
        const char* absolute;
    };
    // The base and the path are joined with forward slashes, "." and ".." are resolved, and a path
    // that starts with either separator ignores the base.
    const Case cases[] = {
        {"/data/models/", "robot.qpk", "/data/models/robot.qpk"},
        {"/data/models", "parts\\s\\a.dat", "/data/models/parts/s/a.dat"},
        {"\\data\\models\\", "../other/x.dat", "/data/other/x.dat"},
        {"/data/models/", "./a/./b/../c", "/data/models/a/c"},
        {"/data/models/", "/abs/file", "/abs/file"},
        {"/data/models/", "\\abs\\file", "/abs/file"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeAbsolute(c.base, c.path), c.absolute) << c.base << " + " << c.path;
        // MakeRelative must invert MakeAbsolute, so each absolute result survives a round trip.
        EXPECT_EQ(MakeAbsolute(c.base, MakeRelative(c.base, c.absolute)), c.absolute) << c.absolute;
    }
    EXPECT_EQ(MakeRelative("/data/models/", "/data/models/sub/a.qpk"), "sub/a.qpk");
    EXPECT_EQ(MakeRelative("/data/models", "/data/other/a.qpk"), "../other/a.qpk");
    EXPECT_EQ(MakeRelative("/data/models/", "sub\\a.qpk"), "sub/a.qpk"); // already relative
    // An empty base stands for the current working folder.
    EXPECT_EQ(MakeAbsolute("", "x"), (fs::current_path() / "x").string());
}

TEST(FileNames, ValidityAndRepair) {
    struct Case {
        const char* name;
        bool valid;
        const char* repaired;
    };
    const Case cases[] = {
        {"robot arm.qpk", true, "robot arm.qpk"},
        {"Kräftig Élan ñ.qpk", true, "Kräftig Élan ñ.qpk"}, // accented UTF-8 letters are fine
        {"a:b", false, "a_b"},
        {"a/b\\c", false, "a_b_c"},
        {"what?*<>|\"", false, "what______"},
        {"tab\there", false, "tab_here"},
        {"nul\x01", false, "nul_"},
        {"", false, "_"},
        {".", false, "_"},
        {"..", false, "_"},
        {"...", true, "..."},
        {".hidden", true, ".hidden"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidFileName(c.name), c.valid) << c.name;
        EXPECT_EQ(MakeValidFileName(c.name), c.repaired) << c.name;
        // A repaired name must always pass the validity check.
        EXPECT_TRUE(IsValidFileName(MakeValidFileName(c.name))) << c.name;
    }
}

TEST(BackupFile, NamesAndCopies) {
    // "~" goes in front of the extension of the last component, or at the end when there is none.
    EXPECT_EQ(BackupFileName("/p/Robots.qpk"), "/p/Robots.~qpk");
    EXPECT_EQ(BackupFileName("/p/Notes"), "/p/Notes~");
    EXPECT_EQ(BackupFileName("/p.d/Notes"), "/p.d/Notes~");
    EXPECT_EQ(BackupFileName("a.tar.gz"), "a.tar.~gz");

    qvtest::TTempDir dir;
    const std::string missing = (dir / "Missing.qpk").string();
    // A missing file needs no backup: the call succeeds and creates nothing.
    EXPECT_TRUE(BackupFile(missing));
    EXPECT_TRUE(fs::is_empty(dir.Path()));

    const std::string file = (dir / "Robots.qpk").string();
    qvtest::WriteFile(file, "first");
    // The old backup is longer than the new content, so reading back exactly "first" proves the
    // backup was replaced whole and not written over in place.
    qvtest::WriteFile(dir / "Robots.~qpk", "old backup, longer than the new one");
    EXPECT_TRUE(BackupFile(file));
    EXPECT_EQ(qvtest::ReadFile(dir / "Robots.~qpk"), "first");
    EXPECT_EQ(qvtest::ReadFile(file), "first");

    fs::create_directory(dir / "folder.qpk");
    // A folder cannot be backed up, so the call reports failure.
    EXPECT_FALSE(BackupFile((dir / "folder.qpk").string()));
}

TEST(FileTime, NanosecondsAndMissing) {
    qvtest::TTempDir dir;
    const std::string file = (dir / "a.dat").string();
    EXPECT_EQ(FileTime(file), -1);
    qvtest::WriteFile(file, "x");
    // Access and modification times are set with nanoseconds; FileTime returns nanoseconds since
    // the epoch, or −1 for a missing file.
    struct timespec times[2] = {{1700000000, 123456789}, {1700000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(FileTime(file), int64_t{1700000000} * 1000000000 + 123456789);
    EXPECT_EQ(FileTime(file), FileTime(file));
}

TEST(FolderHelpers, EmptinessAndDeletingFiles) {
    qvtest::TTempDir dir;
    const std::string folder = dir.Path().string() + "/";
    // A missing folder counts as empty and has nothing to delete, while a plain file is neither an
    // empty folder nor one that can be emptied.
    EXPECT_TRUE(IsFolderEmpty(folder));
    EXPECT_TRUE(IsFolderEmpty(folder + "missing"));
    EXPECT_TRUE(DeleteFilesIn(folder + "missing"));
    qvtest::WriteFile(dir / "plain", "p");
    EXPECT_FALSE(DeleteFilesIn(folder + "plain")); // a file is not a folder to empty
    EXPECT_FALSE(IsFolderEmpty(folder + "plain"));
    fs::remove(dir / "plain");

    qvtest::WriteFile(dir / "a.tmp", "a");
    qvtest::WriteFile(dir / "b.tmp", "b");
    fs::create_directory(dir / "sub");
    qvtest::WriteFile(dir / "sub" / "kept.txt", "k");
    fs::create_directory_symlink(dir / "sub", dir / "link");
    EXPECT_FALSE(IsFolderEmpty(folder));

    // Only top-level files and links go: the link to `sub` is removed, but `sub` and its file
    // stay, so the folder is still not empty.
    EXPECT_TRUE(DeleteFilesIn(folder));
    EXPECT_FALSE(fs::exists(dir / "a.tmp"));
    EXPECT_FALSE(fs::exists(dir / "b.tmp"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link"))); // the link goes, its target stays
    EXPECT_TRUE(fs::exists(dir / "sub" / "kept.txt"));
    EXPECT_FALSE(IsFolderEmpty(folder));
}

TEST(FolderHelpers, DeleteFilesInReportsFailure) {
    // Root ignores folder permissions, so the deletion would not fail.
    if (::geteuid() == 0) GTEST_SKIP() << "root may delete from read-only folders";
    qvtest::TTempDir dir;
    qvtest::WriteFile(dir / "a.tmp", "a");
    // Without write permission on the folder nothing in it can be unlinked; full permission is
    // restored afterwards so the temporary folder can be cleaned up.
    fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(DeleteFilesIn(dir.Path().string()));
    fs::permissions(dir.Path(), fs::perms::owner_all);
    EXPECT_TRUE(fs::exists(dir / "a.tmp"));
}

TEST(ProgramArguments, TrimmedAndNonEmpty) {
    // argv[0] is skipped, each argument is trimmed, and empty or blank ones are dropped; argc 1,
    // or 0 with a null argv, gives no arguments.
    const char* argv[] = {"/usr/bin/quarvenith", " robot.qpk ", "", "   ", "-nojoysticks", nullptr};
    EXPECT_EQ(ProgramArguments(5, argv), (std::vector<std::string>{"robot.qpk", "-nojoysticks"}));
    EXPECT_TRUE(ProgramArguments(1, argv).empty());
    EXPECT_TRUE(ProgramArguments(0, nullptr).empty());
}

} // namespace
} // namespace qv
