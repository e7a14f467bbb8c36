// qvx ldraw info over the fixture library: the JSON object and the exit codes. Sub-files with geometry
// of their own count as parts, so the two sub-files of the fixture are its two part instances.

#include "apps/qvx/qvx_commands.h"
#include "ld_fixture.h"
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

using namespace qvtest;

TEST(QvxLDrawInfo, JsonObjectOfAMultiPartFile) {
    TTempDir home;
    setenv("QUARVENITH_HOME", home.Path().string().c_str(), 1);
    std::ostringstream out, err;
    const int rc = qvx::Run(
        {"--json", "ldraw", "info", CorpusDir() + "missing_sub.mpd", "--library", MiniDir(), "--no-cache"},
        out, err);
    unsetenv("QUARVENITH_HOME");
    EXPECT_EQ(rc, qvx::kOk) << err.str();
    EXPECT_TRUE(MatchesGolden("qvx/ldraw_info_missing_sub.json", out.str(), {DataMask()}));
}

TEST(QvxLDrawInfo, UsageAndMissingFile) {
    std::ostringstream out, err;
    EXPECT_EQ(qvx::Run({"ldraw", "info"}, out, err), qvx::kUsage);
    EXPECT_EQ(
        qvx::Run({"ldraw", "info", "/nonexistent/x.ldr", "--library", MiniDir(), "--no-cache"}, out, err),
        qvx::kFailed);
}
