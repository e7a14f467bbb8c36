#pragma once
// Exact outputs compared with reference files under tests/data/golden. On a mismatch the actual output
// is left under <build>/golden-actual/ (same relative name) for review; tools/accept-golden.sh copies
// the reviewed outputs over the references.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qvtest {

// A text that legitimately varies from run to run (a temporary folder, the checkout's path), replaced
// by a stable placeholder before the comparison.
struct TGoldenMask {
    std::string text;
    std::string placeholder;
};

// The folder of the reference files.
std::filesystem::path GoldenDir();
// The folder where mismatching outputs are left.
std::filesystem::path GoldenActualDir();
// Replaces every occurrence of each mask's text (longest first) by its placeholder.
std::string MaskGolden(std::string text, std::vector<TGoldenMask> masks);
// Byte-for-byte comparison of the masked output with the reference named `name` (a path relative to
// the golden folder). A matching output removes a stale actual file left by an earlier run.
::testing::AssertionResult MatchesGolden(const std::string& name, const std::string& actual,
                                         const std::vector<TGoldenMask>& masks = {});
// The common mask: the fixture folder (tests/data) as "<data>".
TGoldenMask DataMask();

} // namespace qvtest
