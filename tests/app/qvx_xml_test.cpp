// qvx xml check / xml format, run in-process.

#include "apps/qvx/qvx_commands.h"
#include "foundation/xml_document.h"
#include "tests/support/golden.h"
#include "tests/support/qvx_run.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using qvtest::RunQvx;
using TResult = qvtest::TQvxResult;

TEST(QvxXmlTest, CheckReportsOkOrTheParseError) {
    qvtest::TTempDir dir;
    struct TCase {
        const char* content; // nullptr: no file at all
        int exit;
        const char* out;
        const char* err;
    } cases[] = {
        {"<?xml version=\"1.0\"?>\n<a x=\"1\"><b/></a>", 0, "ok\n", ""},
        {"<a><b></c></a>", 1, "", "error 9: Tag mismatch\n"},
        {"<a><!-- no --></a>", 1, "", "error 10: Invalid element name\n"},
        {"<a x='1'/>", 1, "", "error 7: Unknown error\n"},
        {nullptr, 1, "", "error 8: File read error\n"},
    };
    int n = 0;
    for (const TCase& c : cases) {
        const std::string path = (dir / ("f" + std::to_string(n++) + ".xml")).string();
        if (c.content) qvtest::WriteFile(path, c.content);
        const TResult r = RunQvx({"xml", "check", path});
        EXPECT_EQ(r.code, c.exit) << path;
        EXPECT_EQ(r.out, c.out) << path;
        EXPECT_EQ(r.err, c.err) << path;
    }
}

TEST(QvxXmlTest, FormatWritesOurLayoutThatParsesBackEqual) {
    qvtest::TTempDir dir;
    const std::string in = (dir / "in.xml").string();
    qvtest::WriteFile(in,
                      "\xEF\xBB\xBF<?xml version=\"1.0\"?><Root a = \"x    y\"><Item>  some\n text </Item>"
                      "<Empty></Empty><Note xml:space=\"preserve\">kept\n  as is</Note></Root>");
    const TResult toStdout = RunQvx({"xml", "format", in});
    EXPECT_EQ(toStdout.code, 0);
    EXPECT_TRUE(qvtest::MatchesGolden("qvx/xml_format.xml", toStdout.out));

    const std::string out = (dir / "out.xml").string();
    const TResult toFile = RunQvx({"xml", "format", in, out});
    EXPECT_EQ(toFile.code, 0);
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(qvtest::ReadFile(out), toStdout.out);

    qv::TKQXMLDoc original, formatted;
    ASSERT_EQ(original.LoadFromFile(in), 0);
    ASSERT_EQ(formatted.LoadFromFile(out), 0);
    EXPECT_TRUE(formatted.Equals(original));
    // Formatting a formatted file changes nothing.
    EXPECT_EQ(RunQvx({"xml", "format", out}).out, toStdout.out);
}

TEST(QvxXmlTest, FormatFailuresAndUsage) {
    qvtest::TTempDir dir;
    const std::string bad = (dir / "bad.xml").string();
    qvtest::WriteFile(bad, "<a></b>");
    const std::string out = (dir / "out.xml").string();
    const TResult parse = RunQvx({"xml", "format", bad, out});
    EXPECT_EQ(parse.code, 1);
    EXPECT_EQ(parse.err, "error 9: Tag mismatch\n");
    EXPECT_FALSE(std::filesystem::exists(out));

    const std::string good = (dir / "good.xml").string();
    qvtest::WriteFile(good, "<a/>");
    const TResult unwritable = RunQvx({"xml", "format", good, (dir / "no" / "such" / "out.xml").string()});
    EXPECT_EQ(unwritable.code, 1);
    EXPECT_EQ(unwritable.err.rfind("error: ", 0), 0u) << unwritable.err;

    EXPECT_EQ(RunQvx({"xml", "check"}).code, 2);
    EXPECT_EQ(RunQvx({"xml", "check", good, good}).code, 2);
    EXPECT_EQ(RunQvx({"xml", "format"}).code, 2);
    EXPECT_EQ(RunQvx({"xml", "format", good, out, "extra"}).code, 2);
}

} // namespace
