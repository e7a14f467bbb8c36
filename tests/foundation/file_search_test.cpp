/*
 * Exercises MatchesWildcard and TKQFileSearch, which lists the entries of one folder whose names
 * match a wildcard, ignoring case for ASCII letters. A search works as a cursor. Start moves to
 * the first entry and Next advances, while Finished holds before Start, after the last entry and
 * after Close. CurrentName, CurrentPath, CurrentSize and CurrentTime describe the entry under the
 * cursor. Flags choose whether folders, files and the "." and ".." entries appear. CollectAll
 * appends the paths of the current and remaining entries to a list.
 */
#include "foundation/file_search.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

// "*.*" and "README.*" also match names without a dot, "?" takes one UTF-8 character, and only
// ASCII letters fold case. "aaab" against "*a?b" needs the star to grow past its first, empty
// choice.
TEST(MatchesWildcard, Table) {
    struct Case {
        const char* name;
        const char* pattern;
        bool expected;
    };
    const Case cases[] = {
        {"3001.dat", "*.dat", true},
        {"3001.DAT", "*.dat", true},
        {"3001.dat", "*.DAT", true},
        {"3001.dat.bak", "*.dat", false},
        {"3001.dat", "*", true},
        {"", "*", true},
        {"README", "*.*", true}, // "*.*" means every name, also without a dot
        {"a.b.c", "*.*", true},
        {".", "*.*", true},
        {"..", "*", true},
        {"README", "README.*", true},
        {"README.txt", "README.*", true},
        {"READMEX", "README.*", false},
        {"3001.dat", "300?.dat", true},
        {"300.dat", "300?.dat", false},
        {"30011.dat", "300?.dat", false},
        {"Kräf.dat", "Kr?f.dat", true},  // "?" is one character, not one byte
        {"KRÄF.dat", "krä?.dat", false}, // no case folding above ASCII
        {"abcabd", "*abd", true},
        {"abcab", "*ab*ab", true},
        {"ab", "*ab*ab", false},
        {"aaab", "*a?b", true}, // needs backtracking past a partial match
        {"aXbXc", "a*b*c", true},
        {"ac", "a*b*c", false},
        {"x", "", false},
        {"", "", true},
        {"3001s01.dat", "*s*.dat", true},
        {"p", "?*", true},
        {"", "?", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.expected) << c.name << " ~ " << c.pattern;
}

class FileSearchTest : public ::testing::Test {
protected:
    // a.dat holds 5 bytes for CurrentSize, and B.DAT differs only in case. notes has no dot, and
    // sub.dat is a folder that matches *.dat.
    void SetUp() override {
        qvtest::WriteFile(dir_ / "a.dat", "12345");
        qvtest::WriteFile(dir_ / "B.DAT", "");
        qvtest::WriteFile(dir_ / "notes", "n");
        fs::create_directory(dir_ / "sub.dat");
        fs::create_directory(dir_ / "sub2");
    }
    std::string Folder() const { return dir_.Path().string(); }

    // Folders get a trailing slash, so the results show which entries were folders.
    static std::set<std::string> Names(TKQFileSearch& search) {
        std::set<std::string> names;
        for (search.Start(); !search.Finished(); search.Next())
            names.insert(search.CurrentName() + (search.CurrentIsFolder() ? "/" : ""));
        return names;
    }

    qvtest::TTempDir dir_;
};

TEST_F(FileSearchTest, FlagsAndPattern) {
    using Set = std::set<std::string>;
    struct Case {
        const char* pattern;
        bool folders, files, skipDots;
        Set expected;
    };
    // An empty pattern lists everything here, while MatchesWildcard matches only an empty name
    // with it. "." and ".." follow the dot flag alone, not the folder flag, and still have to
    // match the pattern.
    const Case cases[] = {
        {"*.*", true, true, true, {"a.dat", "B.DAT", "notes", "sub.dat/", "sub2/"}},
        {"*.dat", true, true, true, {"a.dat", "B.DAT", "sub.dat/"}},
        {"*.dat", false, true, true, {"a.dat", "B.DAT"}},
        {"*", true, false, true, {"sub.dat/", "sub2/"}},
        {"*", true, true, false, {"./", "../", "a.dat", "B.DAT", "notes", "sub.dat/", "sub2/"}},
        {"*", false, true, false, {"./", "../", "a.dat", "B.DAT", "notes"}}, // dots even without folders
        {"*.dat", true, true, false, {"a.dat", "B.DAT", "sub.dat/"}},        // the dots do not match
        {"none*", true, true, true, {}},
        {"", true, true, true, {"a.dat", "B.DAT", "notes", "sub.dat/", "sub2/"}},
    };
    for (const Case& c : cases) {
        TKQFileSearch search(Folder(), false, c.pattern);
        search.SetIncludeFolders(c.folders);
        search.SetIncludeFiles(c.files);
        search.SetSkipDotEntries(c.skipDots);
        EXPECT_EQ(Names(search), c.expected)
            << c.pattern << " folders=" << c.folders << " files=" << c.files << " skipDots=" << c.skipDots;
    }
}

TEST_F(FileSearchTest, DotEntriesComeFirst) {
    TKQFileSearch search(Folder(), false, "*");
    search.SetSkipDotEntries(false);
    ASSERT_TRUE(search.Start());
    EXPECT_EQ(search.CurrentName(), ".");
    ASSERT_TRUE(search.Next());
    EXPECT_EQ(search.CurrentName(), "..");
    int rest = 0;
    while (search.Next())
        ++rest;
    // These are the five entries made in SetUp.
    EXPECT_EQ(rest, 5);
}

TEST_F(FileSearchTest, CurrentEntryDetails) {
    // With true as the second argument, the search sits on its first match without Start. The
    // folder's trailing slash is kept and not doubled in CurrentPath. The upper-case pattern finds
    // a.dat under its spelling on disk.
    TKQFileSearch search(Folder() + "/", true, "A.DAT");
    EXPECT_EQ(search.Folder(), Folder() + "/");
    ASSERT_FALSE(search.Finished());
    EXPECT_EQ(search.CurrentName(), "a.dat");
    EXPECT_EQ(search.CurrentPath(), Folder() + "/a.dat");
    EXPECT_FALSE(search.CurrentIsFolder());
    EXPECT_EQ(search.CurrentSize(), 5u);
    EXPECT_GT(search.CurrentTime(), 0);
    EXPECT_FALSE(search.Next());
    EXPECT_TRUE(search.Finished());
    // Past the end there is no entry: the path is empty and the time is -1.
    EXPECT_EQ(search.CurrentPath(), "");
    EXPECT_EQ(search.CurrentTime(), -1);
}

TEST_F(FileSearchTest, FinishedStatesAndClose) {
    TKQFileSearch search(Folder(), false, "*");
    EXPECT_TRUE(search.Finished()); // not started
    EXPECT_FALSE(search.Next());
    ASSERT_TRUE(search.Start());
    search.Close();
    EXPECT_TRUE(search.Finished());
    EXPECT_FALSE(search.Next());
    EXPECT_TRUE(search.Start()); // a closed search can start again
}

TEST_F(FileSearchTest, CollectAllTakesCurrentAndRemainingEntries) {
    TKQFileSearch search(Folder(), false, "*.dat");
    search.SetIncludeFolders(false);
    std::vector<std::string> list{"kept"};
    // With true, the appended paths have their ASCII letters upper-cased, folder included, so the
    // expected list uses an upper-cased folder. What the list held before is kept.
    EXPECT_EQ(search.CollectAll(list, true), 2); // starts on its own
    std::sort(list.begin() + 1, list.end());
    std::string upperFolder = Folder() + "/";
    std::transform(upperFolder.begin(), upperFolder.end(), upperFolder.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    EXPECT_EQ(list, (std::vector<std::string>{"kept", upperFolder + "A.DAT", upperFolder + "B.DAT"}));

    std::vector<std::string> rest;
    ASSERT_TRUE(search.Start());
    std::string first = search.CurrentPath();
    EXPECT_EQ(search.CollectAll(rest), 2);
    // Without the flag, collecting starts at the current entry and keeps the spelling on disk.
    EXPECT_EQ(rest.front(), first);
    EXPECT_EQ(search.CollectAll(rest), 0); // finished: nothing more
}

TEST(FileSearch, MissingOrUnreadableFolderIsAnEmptySearch) {
    qvtest::TTempDir dir;
    TKQFileSearch missing((dir / "nope").string(), true, "*");
    EXPECT_TRUE(missing.Finished());
    std::vector<std::string> list;
    EXPECT_EQ(missing.CollectAll(list), 0);

    fs::create_directory(dir / "locked");
    qvtest::WriteFile(dir / "locked" / "x", "");
    fs::permissions(dir / "locked", fs::perms::none);
    TKQFileSearch locked((dir / "locked").string(), true, "*");
    // root can read the folder regardless of its permissions, so the check only holds for other
    // users.
    if (::geteuid() != 0) {
        EXPECT_TRUE(locked.Finished());
    }
    // Permissions are restored so the temporary folder can be removed.
    fs::permissions(dir / "locked", fs::perms::owner_all);
}

TEST(FileSearch, BackslashFolderAndCurrentFolder) {
    TKQFileSearch search("a\\b\\", false, "*");
    // Backslashes become slashes, and an empty folder stays empty.
    EXPECT_EQ(search.Folder(), "a/b/");
    TKQFileSearch here("", false, "*");
    EXPECT_EQ(here.Folder(), "");
}

TEST(FileSearch, RealLibraryPartsCaseInsensitivePattern) {
    // The test runs only when QV_REQUIRE_LDRAW provides dir.
    QV_REQUIRE_LDRAW(dir);
    TKQFileSearch search((dir / "parts").string(), true, "*.DAT");
    search.SetIncludeFolders(false);
    std::vector<std::string> paths;
    search.Start();
    int found = search.CollectAll(paths);
    EXPECT_GT(found, 5000);
    const std::string brick = (dir / "parts").string() + "/3001.dat";
    // Paths keep the spelling on disk, so the upper-case pattern returns 3001.dat in lower case.
    EXPECT_NE(std::find(paths.begin(), paths.end(), brick), paths.end());
}

} // namespace
} // namespace qv
