// The export run: the clear and overwrite policy with its confirm series, the files it writes.

#include "tests/export/pov_fixture.h"

namespace {

using namespace qv::exporter;
namespace fs = std::filesystem;

// One row of the policy table: the folder's starting state, the scripted answers, and what the run
// must ask, report and leave behind. ok and cancelled are the expected result flags; strangerKept
// says whether stranger.txt, a file the export never writes, must survive.
struct TCase {
    const char* name;
    qv::TOverwriteMode mode;
    bool existing;                       // the three files exist already (and a stranger file)
    TPovAnswer clear;                    // the answer to the clear question
    std::vector<TPovAnswer> overwrite;   // the answers to the overwrite questions in turn
    std::vector<std::string> asked;      // the questions, "clear" or the file names asked about
    bool ok, cancelled;
    std::vector<std::string> rewritten;  // the files written by this run
    bool strangerKept;
};

TEST(PovrayExport, OverwritePolicyAndConfirmSeries) {
    povtest::TDemo demo;
    ASSERT_TRUE(demo.Ok()) << demo.Error();
    using A = TPovAnswer;
    using M = qv::TOverwriteMode;
    // In "ask, yes then no" the No on demo.ini ends the run at once, so demo.sh is never asked
    // about and only demo.pov is new. In "clear, no: asked as ask" the refused clear falls back to
    // asking file by file: Yes, Yes, No rewrites demo.pov and demo.ini, and the No on demo.sh
    // cancels while stranger.txt stays.
    const TCase cases[] = {
        {"ask, nothing there", M::Ask, false, A::Yes, {}, {}, true, false, {"demo.pov", "demo.ini", "demo.sh"}, true},
        {"ask, yes then no", M::Ask, true, A::Yes, {A::Yes, A::No}, {"demo.pov", "demo.ini"}, false, true,
         {"demo.pov"}, true},
        {"ask, all", M::Ask, true, A::Yes, {A::All}, {"demo.pov"}, true, false, {"demo.pov", "demo.ini", "demo.sh"},
         true},
        {"ask, cancel", M::Ask, true, A::Yes, {A::Cancel}, {"demo.pov"}, false, true, {}, true},
        {"overwrite", M::Overwrite, true, A::Yes, {}, {}, true, false, {"demo.pov", "demo.ini", "demo.sh"}, true},
        {"clear, yes", M::Clear, true, A::Yes, {}, {"clear"}, true, false, {"demo.pov", "demo.ini", "demo.sh"}, false},
        {"clear, no: asked as ask", M::Clear, true, A::No, {A::Yes, A::Yes, A::No}, {"clear", "demo.pov", "demo.ini", "demo.sh"},
         false, true, {"demo.pov", "demo.ini"}, true},
        {"clear, cancel", M::Clear, true, A::Cancel, {}, {"clear"}, false, true, {}, true},
        {"clear, empty folder", M::Clear, false, A::Cancel, {}, {}, true, false, {"demo.pov", "demo.ini", "demo.sh"},
         true},
    };
    // Each case gets a fresh temporary folder, so no case sees another's files.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TTempDir out;
        const fs::path folder = out / "pov";
        if (c.existing) {
            fs::create_directories(folder);
            // Every file holds "old", so below a file counts as rewritten only if the export
            // replaced its content.
            for (const char* f : {"demo.pov", "demo.ini", "demo.sh", "stranger.txt"})
                qvtest::WriteFile(folder / f, "old");
        }
        TPovrayOptions o = povtest::TDemo::SmallOptions(folder, false);
        o.overwriteMode = c.mode;
        // genBAT adds demo.sh, the third file each row expects.
        o.genBAT = true;
        TPovExportJob job = demo.Job(o, false);
        TPovPolicyAnswers answers;
        answers.clearAnswer = c.clear;
        answers.overwriteAnswers = c.overwrite;
        const TPovExportResult r = ExportPovray(job, answers);
        std::vector<std::string> asked;
        // Each recorded question is reduced to "clear" or, after its first ten characters are
        // dropped, to the file name it asks about, so the table need not spell out full paths.
        for (const std::string& a : answers.asked)
            asked.push_back(a.starts_with("clear") ? std::string("clear") : fs::path(a.substr(10)).filename().string());
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(r.ok, c.ok) << r.error;
        EXPECT_EQ(r.cancelled, c.cancelled);
        std::vector<std::string> rewritten;
        // With no files beforehand nothing holds "old", so every file the run created counts as
        // rewritten.
        for (const char* f : {"demo.pov", "demo.ini", "demo.sh"})
            if (fs::exists(folder / f) && qvtest::ReadFile(folder / f) != "old") rewritten.push_back(f);
        EXPECT_EQ(rewritten, c.rewritten);
        // stranger.txt exists only when the case created it, and then it must survive unless the
        // folder was cleared.
        EXPECT_EQ(fs::exists(folder / "stranger.txt"), c.existing && c.strangerKept);
    }
}

// ClearFolder must empty the folder, removing a directory link inside it without descending into
// the directory it points at.
TEST(PovrayExport, ClearingNeverFollowsALink) {
    qvtest::TTempDir dir;
    fs::create_directories(dir / "target" / "sub");
    fs::create_directories(dir / "precious");
    qvtest::WriteFile(dir / "precious" / "keep.txt", "keep");
    qvtest::WriteFile(dir / "target" / "sub" / "a.txt", "a");
    // target/link points at precious; following it while clearing would delete keep.txt.
    fs::create_directory_symlink(dir / "precious", dir / "target" / "link");
    std::string error;
    ASSERT_TRUE(ClearFolder((dir / "target").string(), error)) << error;
    EXPECT_TRUE(fs::is_empty(dir / "target"));
    EXPECT_TRUE(fs::exists(dir / "precious" / "keep.txt"));
}

TEST(PovrayExport, WritesTheFilesWithTheirLineEndsAndLaunchesDirectly) {
    povtest::TDemo demo;
    ASSERT_TRUE(demo.Ok()) << demo.Error();
    qvtest::TTempDir out;
    TPovrayOptions o = povtest::TDemo::SmallOptions(out / "a b", true);
    o.genBAT = true;
    o.launch = true;
    // The pair {0, 4} spans five frames, which the export reports as r.frames and writes as
    // Final_Frame=5 and frameCnt=5.
    TPovExportJob job = demo.Job(o, true, std::pair{0, 4});
    job.povrayExe = "/opt/povray";
    TPovLaunch launched;
    // The launcher is replaced by one that only records its request and reports success, so no
    // POV-Ray process starts.
    job.launcher = [&](const TPovLaunch& l, std::string&) {
        launched = l;
        return true;
    };
    TPovPolicyAnswers answers;
    const TPovExportResult r = ExportPovray(job, answers);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.frames, 5);
    const std::string ini = qvtest::ReadFile(out / "a b" / "demo.ini");
    // The .ini and .pov carry CRLF line ends, while the .sh script below must hold no carriage
    // return at all.
    EXPECT_NE(ini.find("Final_Frame=5\r\n"), std::string::npos);
    const std::string script = qvtest::ReadFile(out / "a b" / "demo.pov");
    EXPECT_NE(script.find("#declare frameCnt=5;\r\n"), std::string::npos);
    const std::string batch = qvtest::ReadFile(out / "a b" / "demo.sh");
    EXPECT_EQ(batch.find('\r'), std::string::npos);
    EXPECT_EQ(launched.program, "/opt/povray");
    EXPECT_EQ(launched.arguments, (std::vector<std::string>{"\"demo.ini\""}));
    EXPECT_EQ(launched.folder, (out / "a b").string() + "/");
}

// A plain file named "file" stands where a folder must be created, so out/file/sub cannot be made;
// that is an error rather than a cancel, and its message says so.
TEST(PovrayExport, AnUnwritableFolderFailsWithItsMessage) {
    povtest::TDemo demo;
    ASSERT_TRUE(demo.Ok()) << demo.Error();
    qvtest::TTempDir out;
    qvtest::WriteFile(out / "file", "x");
    TPovExportJob job = demo.Job(povtest::TDemo::SmallOptions(out / "file" / "sub", false), false);
    TPovPolicyAnswers answers;
    const TPovExportResult r = ExportPovray(job, answers);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.cancelled);
    EXPECT_NE(r.error.find("could not be created"), std::string::npos) << r.error;
}

} // namespace
