// qvx part info, run in-process on a package whose parts use the hand-made LDraw fixtures.

#include "tests/support/qvx_run.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

namespace {

using qvtest::RunQvx;

std::string Data(const std::string& rel) {
    return (qvtest::DataDir() / rel).string();
}

TEST(QvxPartInfoTest, ListsThePartsWithContentCountsPointsAndBones) {
    const qvtest::TQvxResult r = RunQvx({"part", "info", Data("packages/rigged.qpk")});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string brick = Data("ldraw/mini/parts/brick.dat"), mpd = Data("ldraw/corpus/dup_sub.mpd");
    EXPECT_EQ(
        r.out,
        "parts: 2\n"
        "part \"Brick\"\n"
        "  file: " +
            brick +
            "\n"
            "  content: " +
            brick +
            "\n"
            "  triangles: 2\n"
            "  quads: 1\n"
            "  points: 3\n"
            "    \"Top\" position 0.0000, -4.0000, 0.0000; orientation 1.0000, 0.0000, 0.0000, 0.0000, "
            "1.0000, 0.0000, 0.0000, 0.0000, 1.0000\n"
            "    \"Bottom\" position 0.0000, 20.0000, 0.0000; orientation 1.0000, 0.0000, 0.0000, 0.0000, "
            "1.0000, 0.0000, 0.0000, 0.0000, 1.0000; passive\n"
            "    \"Side\" position 10.0000, 0.0000, 0.0000; orientation 0.0000, 0.0000, -1.0000, 0.0000, "
            "1.0000, 0.0000, 1.0000, 0.0000, 0.0000\n"
            "  bones: 1\n"
            "    \"Spine\" from \"Top\" to \"Bottom\" length 24.0000\n"
            "part \"Wheel\"\n"
            "  file: " +
            mpd +
            "?sub.ldr\n"
            "  content: " +
            mpd +
            "?sub.ldr\n"
            "  triangles: 1\n"
            "  quads: 0\n"
            "  points: 0\n"
            "  bones: 0\n");
}

TEST(QvxPartInfoTest, JsonCarriesTheSameFacts) {
    const qvtest::TQvxResult r = RunQvx({"part", "info", Data("packages/rigged.qpk"), "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string mpd = Data("ldraw/corpus/dup_sub.mpd");
    EXPECT_EQ(
        r.out.rfind("{\"package\": \"" + Data("packages/rigged.qpk") + "\", \"parts\": [{\"name\": \"Brick\"",
                    0),
        0u)
        << r.out;
    for (const std::string& piece :
         {std::string(
              "\"triangles\": 2, \"quads\": 1, \"points\": [{\"name\": \"Top\", \"position\": [0.0000, "
              "-4.0000, 0.0000], \"orientation\": [1.0000, 0.0000, 0.0000, 0.0000, 1.0000, 0.0000, 0.0000, "
              "0.0000, 1.0000], \"passive\": false}"),
          std::string("\"bones\": [{\"name\": \"Spine\", \"from\": \"Top\", \"to\": \"Bottom\", \"length\": "
                      "24.0000}]"),
          "{\"name\": \"Wheel\", \"file\": \"" + mpd + "?sub.ldr\", \"content\": \"" + mpd +
              "?sub.ldr\", \"triangles\": 1, \"quads\": 0, \"points\": [], \"bones\": []}]}\n"})
        EXPECT_NE(r.out.find(piece), std::string::npos) << piece << "\n" << r.out;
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
