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
    for (const auto& c : qvx::Commands())
        EXPECT_NE(help.out.find(std::string("  ") + c.name + " "), std::string::npos) << c.name;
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

TEST(Qvx, HomeOptionSetsTheDataRoot) {
    qvtest::TTempDir dir;
    TResult r = RunQvx({"--json", "paths", "--home", dir.Path().string()});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("\"dataRoot\": \"" + dir.Path().string() + "/\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"logFolder\": \"" + dir.Path().string() + "/logs/\""), std::string::npos);
    unsetenv("QUARVENITH_HOME");
}

} // namespace
