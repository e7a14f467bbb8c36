/*
 * Checks qvx's top level: the version line, a help that names every command from qvx::Commands
 * with its usage, usage errors that exit with 2 and write only to the error stream, help and usage
 * text wrapped to 80 columns, and --home choosing the data root that paths reports. Unwrapped
 * rejoins wrapped lines so a usage can be searched for as one string.
 */
#include "apps/qvx/qvx_commands.h"
#include "tests/support/qvx_run.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using qvtest::RunQvx;
using TResult = qvtest::TQvxResult;

TEST(Qvx, VersionHelpAndUsageErrors) {
    EXPECT_EQ(RunQvx({"--version"}).out, "Quarvenith 1.2\n");
    TResult help = RunQvx({"help"});
    EXPECT_EQ(help.code, 0);
    // Each command's usage starts a line of its own (the description follows on the next lines).
    for (const auto& c : qvx::Commands())
        EXPECT_NE(help.out.find(std::string("\n  ") + c.name + (c.usage[0] ? " " : "\n")), std::string::npos)
            << c.name;
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;
    } cases[] = {
        {{}, 2, "usage: qvx"},
        {{"frobnicate"}, 2, "unknown command \"frobnicate\""},
        {{"paths", "extra"}, 2, "usage: qvx paths"},
        {{"--home"}, 2, "--home needs a folder"},
    };
    for (const Case& c : cases) {
        TResult r = RunQvx(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

// Every line of the help, joined with its continuation lines.
std::string Unwrapped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A newline followed by at least three spaces starts a continuation: the newline and all
        // the spaces become one space, so "a\n     b" gives "a b", while a command line, opened by
        // exactly two spaces, is kept.
        if (text[i] == '\n' && i + 2 < text.size() && text.substr(i + 1, 3) == "   ") {
            while (i + 1 < text.size() && text[i + 1] == ' ')
                ++i;
            out += ' ';
            continue;
        }
        out += text[i];
    }
    return out;
}

TEST(Qvx, HelpFitsAnEightyColumnTerminal) {
    // Not a terminal: 80 columns, usage and description on lines of their own.
    const TResult help = RunQvx({"help"});
    ASSERT_EQ(help.code, 0);
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
    const std::string joined = Unwrapped(help.out);
    for (const auto& c : qvx::Commands()) {
        // After unwrapping, name, usage and summary must stand on one line separated by single
        // spaces; a command with no usage goes straight from its name to the summary.
        const std::string usage =
            std::string("\n  ") + c.name + (c.usage[0] ? " " : "") + c.usage + " " + c.summary;
        EXPECT_NE(joined.find(usage), std::string::npos) << c.name;
    }
    // A usage error wraps the command's usage the same way.
    const TResult wrong = RunQvx({"anim", "render"});
    EXPECT_EQ(wrong.code, 2);
    std::istringstream errLines(wrong.err);
    for (std::string line; std::getline(errLines, line);)
        EXPECT_LE(line.size(), 80u) << line;
    EXPECT_NE(Unwrapped(wrong.err).find("usage: qvx anim render FILE --animation NAME --out DIR [--frames"),
              std::string::npos)
        << wrong.err;
}

TEST(Qvx, HomeOptionSetsTheDataRoot) {
    qvtest::TTempDir dir;
    TResult r = RunQvx({"--json", "paths", "--home", dir.Path().string()});
    EXPECT_EQ(r.code, 0);
    // Both paths end with a slash, and the log folder is logs/ under the data root.
    EXPECT_NE(r.out.find("\"dataRoot\": \"" + dir.Path().string() + "/\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"logFolder\": \"" + dir.Path().string() + "/logs/\""), std::string::npos);
    unsetenv("QUARVENITH_HOME");
}

} // namespace
