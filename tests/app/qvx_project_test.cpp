/*
 * Runs qvx project info in-process: a copied project's listing must match a golden file with the
 * temporary folder shown as <tmp>, and a package file the project names is reported missing once
 * deleted. Input that is not a project is refused: exit 2 with the usage when no file is given,
 * and exit 1 with an XML error for a broken or absent file.
 */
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

TEST(QvxProject, InfoListsPackagesWorkspacesDesktopsAndBookmarks) {
    qvtest::TTempDir dir;
    const std::filesystem::path file = dir / "bookmarks.qpj";
    // The project is copied into the temporary folder so the packages folder beside it is the one
    // the listing checks.
    qvtest::WriteFile(file, qvtest::ReadFile(qvtest::DataDir() / "projects/bookmarks.qpj"));
    std::filesystem::create_directories(dir / "packages");
    qvtest::WriteFile(dir / "packages/Robots.qpk", "package");
    const TResult r = RunQvx({"project", "info", file.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(
        qvtest::MatchesGolden("qvx/project_info_bookmarks.txt", r.out, {{dir.Path().string(), "<tmp>"}}));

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
