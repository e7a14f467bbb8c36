// qvx part info, run in-process on a package whose parts use the hand-made LDraw fixtures.

#include "tests/support/golden.h"
#include "tests/support/qvx_run.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

namespace {

using qvtest::RunQvx;

std::string Data(const std::string& rel) {
    return (qvtest::DataDir() / rel).string();
}

TEST(QvxPartInfoTest, ListsThePartsWithContentCountsPointsAndBones) {
    // The fixture library, so the counts do not depend on which library the machine has.
    const qvtest::TQvxResult r =
        RunQvx({"part", "info", Data("packages/rigged.qpk"), "--library=" + Data("ldraw/mini")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(qvtest::MatchesGolden("qvx/part_info_rigged.txt", r.out, {qvtest::DataMask()}));
}

TEST(QvxPartInfoTest, JsonCarriesTheSameFacts) {
    const qvtest::TQvxResult r =
        RunQvx({"part", "info", Data("packages/rigged.qpk"), "--json", "--library=" + Data("ldraw/mini")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(qvtest::MatchesGolden("qvx/part_info_rigged.json", r.out, {qvtest::DataMask()}));
}

TEST(QvxPartInfoTest, APackageThatDoesNotLoadIsOneErrorLine) {
    for (const char* bad : {"packages/broken.qpk", "packages/a_project.qpj", "packages/missing.qpk"}) {
        const qvtest::TQvxResult r = RunQvx({"part", "info", Data(bad)});
        EXPECT_EQ(r.code, 1) << bad;
        EXPECT_EQ(r.err, "error: the package \"" + Data(bad) + "\" could not be loaded\n");
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(RunQvx({"part", "info"}).code, 2);
}

} // namespace
