#include "apps/qvx/qvx_commands.h"
#include "tests/support/qvx_run.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

using qvtest::RunQvx;
using TResult = qvtest::TQvxResult;

TEST(QvxProject, InfoListsPackagesWorkspacesDesktopsAndBookmarks) {
    qvtest::TTempDir dir;
    const std::filesystem::path file = dir / "bookmarks.qpj";
    qvtest::WriteFile(file, qvtest::ReadFile(qvtest::DataDir() / "projects/bookmarks.qpj"));
    std::filesystem::create_directories(dir / "packages");
    qvtest::WriteFile(dir / "packages/Robots.qpk", "package");
    const TResult r = RunQvx({"project", "info", file.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string folder = dir.Path().string() + "/";
    const std::string expected =
        "project: bookmarks\n"
        "strucVer: 1.1\n"
        "packages: 1 (0 missing)\n"
        "  found   packages/Robots.qpk -> " +
        folder +
        "packages/Robots.qpk\n"
        "workspaces: 1\n"
        "  index \"0\": current desktop \"Modelling\", 2 desktop(s), 3 object(s), 2 open window(s)\n"
        "desktops: 2\n"
        "  \"Modelling\" mode \"tiled\" in workspace \"0\"\n"
        "  \"Animation\" mode \"cascade\" in workspace \"0\"\n"
        "closed windows: 1\n"
        "bookmarks: 6\n"
        "  -1: tools (ignored)\n"
        "  10: tools (ignored)\n"
        "  x: tools (ignored)\n"
        "  3: lib\n"
        "  0: log\n"
        "  9: prj\n";
    EXPECT_EQ(r.out, expected);

    std::filesystem::remove(dir / "packages/Robots.qpk");
    EXPECT_NE(RunQvx({"project", "info", file.string()})
                  .out.find("packages: 1 (1 missing)\n  missing packages/Robots.qpk"),
              std::string::npos);
}

TEST(QvxProject, InfoRefusesWhatIsNoProject) {
    const struct {
        std::vector<std::string> args;
        int code;
        std::string err;
    } cases[] = {
        {{"project", "info"}, 2, "usage: qvx project info"},
        {{"project", "info", (qvtest::DataDir() / "projects/broken.qpj").string()}, 1, "XML Error"},
        {{"project", "info", (qvtest::DataDir() / "config").string() + "/nothing.qpj"}, 1, "XML Error"},
    };
    for (const auto& c : cases) {
        const TResult r = RunQvx(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.back();
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

} // namespace
