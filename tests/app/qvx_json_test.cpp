// qvx --json output parses whatever bytes the names in a file hold: what is not UTF-8 becomes U+FFFD and
// control characters are escaped.

#include "foundation/process.h"
#include "tests/support/qvx_run.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

const std::string kReplacement = "\xEF\xBF\xBD"; // U+FFFD

TEST(QvxJson, TextIsAlwaysValidUtf8AndEscaped) {
    const std::string r = kReplacement;
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"quote \" and \\", "\"quote \\\" and \\\\\""},
        {std::string("nul \0 tab \t nl \n del \x7f", 22),
         "\"nul \\u0000 tab \\u0009 nl \\u000a del \\u007f\""},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""}, // kept
        {"W\xE9ve", "\"W" + r + "ve\""},                   // Latin-1
        {"\x80x\xBF", "\"" + r + "x" + r + "\""},          // stray continuation bytes
        {"\xC0\xAF", "\"" + r + r + "\""},                 // overlong "/"
        {"\xE0\x80\xAF", "\"" + r + r + r + "\""},         // overlong, three bytes
        {"\xED\xA0\x80", "\"" + r + r + r + "\""},         // a surrogate
        {"\xF4\x90\x80\x80", "\"" + r + r + r + r + "\""}, // beyond U+10FFFF
        {"\xF5\xFE\xFF", "\"" + r + r + r + "\""},         // never in UTF-8
        {"end\xE2\x82", "\"end" + r + r + "\""},           // cut short
        {"\xC3\"", "\"" + r + "\\\"\""},                   // a quote is no continuation
    };
    for (const Case& c : cases)
        EXPECT_EQ(qvx::JsonText(c.in), c.out) << c.in;
}

// True when python's JSON reader accepts the file as UTF-8 JSON.
bool ParsesAsJson(const fs::path& file) {
    const qv::TRunResult r = qv::RunProgram(
        "python3", {"-c", "import json, sys; json.load(open(sys.argv[1], encoding='utf-8'))", file.string()},
        {}, true);
    return r.started && r.exitCode == 0;
}

TEST(QvxJson, NamesWithBytesThatAreNoUtf8GiveOutputThatParses) {
    qvtest::TTempDir dir;
    std::string package = qvtest::ReadFile(qvtest::SourceDir() / "tests/data/anim/eval.qpk");
    auto rename = [&](const std::string& from, const std::string& to) {
        const size_t at = package.find("name=\"" + from + "\"");
        ASSERT_NE(at, std::string::npos) << from;
        package.replace(at + 6, from.size(), to);
    };
    rename("Wave", "W\xE9ve");
    rename("Speed", "Sp\xC3\x28"
                    "ed");
    rename("Lamp", "Lamp\xF0\x9F");
    qvtest::WriteFile(dir / "names.qpk", package);

    const qvtest::TQvxResult r = qvtest::RunQvx({"--json", "anim", "eval", (dir / "names.qpk").string(),
                                                 "--animation", "W\xE9ve", "--frames", "0:0"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("{\"animation\": \"W" + kReplacement + "ve\"", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\"Sp" + kReplacement + "(ed.value\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"Lamp" + kReplacement + kReplacement + ".value\""), std::string::npos) << r.out;
    qvtest::WriteFile(dir / "out.json", r.out);
    EXPECT_TRUE(ParsesAsJson(dir / "out.json")) << r.out;
}

} // namespace
