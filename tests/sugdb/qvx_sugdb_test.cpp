// qvx sugdb info and generate.

#include "tests/ldraw/ld_fixture.h"
#include "tests/support/qvx_run.h"

#include <gtest/gtest.h>

namespace {

using namespace qvtest;

// Both parts are named "B": the first is renamed "B 1" with a warning, and the second keeps its
// name. The backslash in baseDir comes out as "parts/", and the base folder is the library plus
// "parts/". The found part gets its full library path, the missing one null and an empty point
// list. Plain-text output shows the missing file as "(missing)". A package path that does not
// exist gives a non-zero exit code.
TEST(QvxSugDB, InfoListsPartsFoundOrMissingPointsAndWarnings) {
    TTempDir tmp;
    const std::string file = (tmp.Path() / "p.qsp").string();
    WriteFile(file,
              "<QuarvenithSuggestionDBPackage strucVer=\"1.0\" relativeToLDraw=\"true\" baseDir=\"parts\\\">"
              "<Parts><Part name=\"B\" fileName=\"brick.dat\"><Points>"
              "<Point name=\"top\" position=\"0, -8, 0\" orientation=\"1, 0, 0, 0, -1, 0, 0, 0, -1\"/>"
              "</Points></Part><Part name=\"B\" fileName=\"nowhere.dat\"/></Parts>"
              "</QuarvenithSuggestionDBPackage>");
    const TQvxResult r = RunQvx({"sugdb", "info", file, "--library", MiniDir(), "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string expected =
        "{\"package\": \"" + file +
        "\", \"relativeToLDraw\": true, \"baseDir\": \"parts/\", \"baseFolder\": \"" + MiniDir() +
        "parts/\", \"parts\": [{\"name\": \"B 1\", \"file\": \"brick.dat\", \"ldrawFile\": \"" + MiniDir() +
        "parts/brick.dat\", \"found\": true, \"points\": [{\"name\": \"top\", \"position\": [0.0000, "
        "-8.0000, "
        "0.0000], \"orientation\": [1.0000, 0.0000, 0.0000, 0.0000, -1.0000, 0.0000, 0.0000, 0.0000, "
        "-1.0000]}]}, "
        "{\"name\": \"B\", \"file\": \"nowhere.dat\", \"ldrawFile\": null, \"found\": false, \"points\": "
        "[]}], "
        "\"warnings\": [\"Part connection info \\\"B\\\" name changed to \\\"B 1\\\" to enforce unique names "
        "within "
        "file.\"]}\n";
    EXPECT_EQ(r.out, expected);
    const TQvxResult text = RunQvx({"sugdb", "info", file, "--library", MiniDir()});
    EXPECT_NE(text.out.find("  ldraw: (missing)"), std::string::npos);
    EXPECT_NE(RunQvx({"sugdb", "info", (tmp.Path() / "none.qsp").string()}).code, 0);
}

// Generating from the mini library yields one part with one point, which info then lists as "stud
// 1" at y -8. Leaving out --out ends with exit code 2.
TEST(QvxSugDB, GenerateWritesAPackageThatInfoReads) {
    TTempDir tmp;
    const std::string out = (tmp.Path() / "gen.qsp").string();
    const TQvxResult r = RunQvx({"sugdb", "generate", MiniDir(), "--out", out});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("parts with points: 1\npoints: 1\n"), std::string::npos) << r.out;
    const TQvxResult info = RunQvx({"sugdb", "info", out, "--library", MiniDir()});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_NE(info.out.find("\"stud 1\" position 0.0000, -8.0000, 0.0000"), std::string::npos) << info.out;
    EXPECT_EQ(RunQvx({"sugdb", "generate", MiniDir()}).code, 2);
}

} // namespace
