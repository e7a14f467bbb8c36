// qvx script check / run / dump, run in-process.

#include "tests/support/qvx_run.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

namespace {

using qvtest::RunQvx;

// Each File call writes the text into the test's temporary folder and returns its path for the
// command line.
struct QvxScriptTest : ::testing::Test {
    qvtest::TTempDir dir;
    std::string File(const std::string& name, const std::string& text) {
        const std::string path = (dir / name).string();
        qvtest::WriteFile(path, text);
        return path;
    }
};

TEST_F(QvxScriptTest, CheckPrintsOkOrTheErrorWithItsPosition) {
    auto r = RunQvx({"script", "check", File("ok.txt", "var a : double;\nbegin a := 1; end.\n")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "ok\n");
    r = RunQvx({"script", "check", File("bad.txt", "var a : double;\r\nbegin\r\n  a := b;\r\nend.\r\n")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: ScriptErrUnknownVar (line 3, column 8): Unknown variable \"b\".\n");
    r = RunQvx({"script", "check", (dir / "missing.txt").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot read"), std::string::npos);
    // A missing argument is a usage error with exit code 2, distinct from the 1 of a script or
    // file error.
    EXPECT_EQ(RunQvx({"script", "check"}).code, 2);
    // A script action's script may use the animation's constants; others are still unknown.
    r = RunQvx({"script", "check", File("host.txt", "var a : double;\nbegin a := @fps * @relFrameTime; end.\n")});
    EXPECT_EQ(r.code, 0) << r.err;
    r = RunQvx({"script", "check", File("nope.txt", "var a : double;\nbegin a := @speed; end.\n")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("ScriptErrUnknownConst"), std::string::npos) << r.err;
}

TEST_F(QvxScriptTest, RunKeepsVariablesBetweenRunsAndTakesHostConstants) {
    const std::string f = File("osc.txt", "var n, y : double; on : boolean; w : array[0..2] of double;\n"
                                          "begin\n"
                                          "  n += 1;\n"
                                          "  y := 10 * sin(@frameNr * 90) * 0.5 ^ n;\n"
                                          "  on := odd(n); w[1] := n / 2;\n"
                                          "end.\n");
    // Three runs keep n, so it ends at 3; sin(1 * 90) is 1, giving y = 10 * 1 * 0.5^3 = 1.25,
    // odd(3) is true and w[1] = 3 / 2.
    auto r = RunQvx({"script", "run", f, "--runs", "3", "--const", "frameNr=1"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "y = 1.25\nn = 3\non = true\nw = [0, 1.5, 0]\n");
    // One run by default with n = 1; sin(2 * 90) comes out just above zero in floating point, so y
    // is a tiny value rather than 0. The constant may be named with or without "@".
    r = RunQvx({"--json", "script", "run", f, "--const", "@frameNr=2"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "{\"variables\": {\"y\": 6.123233995736766e-16, \"n\": 1, \"on\": true, \"w\": [0, 0.5, 0]}}\n");
    // A constant the script needs but nobody gave.
    r = RunQvx({"script", "run", f});
    EXPECT_EQ(r.code, 1);
    // Column 17 is where "@frameNr" starts, after two spaces and "y := 10 * sin(".
    EXPECT_EQ(r.err, "error: ScriptErrUnknownConst (line 4, column 17): Unknown constant \"@frameNr\".\n");
    EXPECT_EQ(RunQvx({"script", "run", f, "--runs", "0"}).code, 2);
    EXPECT_EQ(RunQvx({"script", "run", f, "--const", "x"}).code, 2);
}

TEST_F(QvxScriptTest, RunReportsRunTimeErrorsWithTheirLine) {
    auto r = RunQvx({"script", "run",
                     File("idx.txt", "var a : array[1..3] of double; i : double;\n"
                                     "begin\n"
                                     "  for i := 1 to 4 do\n"
                                     "    a[i] := i;\n"
                                     "end.\n")});
    // The loop reaches i = 4 on an array indexed 1 to 3; run-time errors give the line of the
    // failing statement but no column.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "error: ScriptErrRunTimeIndexOutOfRange (line 4): An index of the variable \"a\" was out of "
              "range while the script was running.\n");
    r = RunQvx({"script", "run", File("loop.txt", "begin\n  while true do ;\nend.\n")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "error: ScriptErrMaxRunTimeExceeded (line 2): The script ran longer than the maximum run time "
              "of 40 ms.\n");
}

TEST_F(QvxScriptTest, DumpListsTheCommandStream) {
    auto r = RunQvx({"script", "dump", File("a.txt", "var a:double; begin a:=1; end.")});
    EXPECT_EQ(r.code, 0);
    // Offsets are byte positions: the two push commands take 9 bytes each and Assign and Done one
    // each, so 9 + 9 + 1 + 1 = 20 B.
    EXPECT_EQ(r.out, "#0000 @00000: PushVarRef int(0) int(0)\n"
                     "#0001 @00009: PushDBL dbl(1.00000000)\n"
                     "#0002 @00018: Assign\n"
                     "#0003 @00019: Done\n"
                     "Command stream size: 20 B (4 commands)\n");
    r = RunQvx({"script", "dump", File("b.txt", "begin end")});
    EXPECT_EQ(r.code, 1);
    // Without the closing dot the script ends before the grammar is satisfied.
    EXPECT_EQ(r.err, "error: ScriptErrUnexpectedEOF (line 0, column 0): Unexpected end of the script.\n");
}

} // namespace
