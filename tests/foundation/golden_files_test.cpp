// The golden-file comparison the other suites use: masking, the output left on a mismatch, and its
// removal once the output matches again.

#include "tests/support/golden.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Each test gets fresh temporary directories for the reference data and for left-behind output,
// and the scoped environment variables point the golden helpers at them. Members initialise in
// declaration order, so data and actual must stay above the two TScopedEnv members that read their
// paths.
class GoldenFiles : public ::testing::Test {
protected:
    qvtest::TTempDir data, actual;
    qvtest::TScopedEnv dataEnv{"QV_TEST_DATA", data.Path().c_str()};
    qvtest::TScopedEnv actualEnv{"QV_GOLDEN_ACTUAL", actual.Path().c_str()};
    void SetUp() override {
        fs::create_directories(data / "golden/sub");
        // The reference has CRLF line ends and already holds the mask "<tmp>", so the tests
        // compare masked output against it.
        qvtest::WriteFile(data / "golden/sub/ref.txt", "first <tmp>/a\r\nsecond\r\n");
    }
};

// The longer text "/t/x" wins over its prefix "/t": "/t/x/f" becomes "<x>/f", not "<t>/x/f". The
// entry with empty text is never applied.
TEST_F(GoldenFiles, MasksLongestTextFirst) {
    EXPECT_EQ(qvtest::MaskGolden("/t/x/f and /t/g", {{"/t", "<t>"}, {"/t/x", "<x>"}, {"", "never"}}),
              "<x>/f and <t>/g");
}

TEST_F(GoldenFiles, AMismatchLeavesTheMaskedOutputAndTheMatchRemovesIt) {
    // A mismatched output is left under QV_GOLDEN_ACTUAL at the same relative path as its
    // reference.
    const fs::path left = actual / "sub/ref.txt";
    const auto differs =
        qvtest::MatchesGolden("sub/ref.txt", "first /tmp/q/a\r\nsecund\r\n", {{"/tmp/q", "<tmp>"}});
    EXPECT_FALSE(differs);
    // "secund" and "second" first differ at the fourth character of the second line.
    EXPECT_NE(std::string(differs.message()).find("line 2, column 4"), std::string::npos)
        << differs.message();
    EXPECT_NE(std::string(differs.message()).find(left.string()), std::string::npos) << differs.message();
    EXPECT_EQ(qvtest::ReadFile(left), "first <tmp>/a\r\nsecund\r\n");

    // Line ends count: the same text with LF alone is a different output.
    EXPECT_FALSE(qvtest::MatchesGolden("sub/ref.txt", "first <tmp>/a\nsecond\n"));

    // A matching call deletes the file the earlier mismatch left.
    EXPECT_TRUE(qvtest::MatchesGolden("sub/ref.txt", "first /tmp/q/a\r\nsecond\r\n", {{"/tmp/q", "<tmp>"}}));
    EXPECT_FALSE(fs::exists(left));
}

TEST_F(GoldenFiles, AMissingReferenceFailsAndLeavesTheOutput) {
    const auto missing = qvtest::MatchesGolden("new/thing.xml", "<a/>\r\n");
    EXPECT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("no reference file"), std::string::npos);
    // With no reference, the output is still written under the actual directory.
    EXPECT_EQ(qvtest::ReadFile(actual / "new/thing.xml"), "<a/>\r\n");
}

} // namespace
