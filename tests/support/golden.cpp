/*
 * Compares test output with reference files after masking text that changes between runs, and
 * leaves any mismatching output on disk for review. MatchesGolden masks the actual text with
 * MaskGolden and reads the reference from GoldenDir. On a match it deletes any leftover copy in
 * GoldenActualDir. Otherwise it writes the masked output there and builds a failure message that
 * locates the first difference with FirstDifference.
 */
#include "tests/support/golden.h"

#include "tests/support/test_env.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace qvtest {

namespace fs = std::filesystem;

fs::path GoldenDir() {
    return DataDir() / "golden";
}

fs::path GoldenActualDir() {
    const char* v = std::getenv("QV_GOLDEN_ACTUAL");
    // A non-empty QV_GOLDEN_ACTUAL in the environment takes precedence; an empty value counts as
    // unset and falls back to the built-in folder.
    return (v && *v) ? fs::path(v) : fs::path(QV_GOLDEN_ACTUAL);
}

std::string MaskGolden(std::string text, std::vector<TGoldenMask> masks) {
    // Longer texts first, so a folder inside another masked folder does not leave a half-masked path.
    std::stable_sort(masks.begin(), masks.end(), [](const TGoldenMask& a, const TGoldenMask& b) {
        return a.text.size() > b.text.size();
    });
    for (const TGoldenMask& m : masks) {
        if (m.text.empty()) continue;
        // The search resumes after the inserted placeholder, so a placeholder that contains the
        // mask's own text is not replaced again and the loop still ends.
        for (size_t at = text.find(m.text); at != std::string::npos; at = text.find(m.text, at)) {
            text.replace(at, m.text.size(), m.placeholder);
            at += m.placeholder.size();
        }
    }
    return text;
}

TGoldenMask DataMask() {
    return {DataDir().string(), "<data>"};
}

namespace {

// Where the first two outputs part, as "line N, column M", to point the reviewer at it.
std::string FirstDifference(const std::string& want, const std::string& got) {
    const auto pair = std::mismatch(want.begin(), want.end(), got.begin(), got.end());
    const size_t at = static_cast<size_t>(pair.first - want.begin());
    const size_t line = 1 + static_cast<size_t>(std::count(want.begin(), want.begin() + at, '\n'));
    const size_t lineStart = want.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t column = lineStart == std::string::npos || at == 0 ? at + 1 : at - lineStart;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

} // namespace

::testing::AssertionResult MatchesGolden(const std::string& name, const std::string& actual,
                                         const std::vector<TGoldenMask>& masks) {
    const fs::path reference = GoldenDir() / name;
    const fs::path left = GoldenActualDir() / name;
    // Only the actual output is masked; the reference is compared as stored, so it must already
    // hold the placeholders.
    const std::string got = MaskGolden(actual, masks);
    std::error_code ec;
    const bool exists = fs::is_regular_file(reference, ec);
    const std::string want = exists ? ReadFile(reference) : std::string();
    if (exists && want == got) {
        fs::remove(left, ec);
        return ::testing::AssertionSuccess();
    }
    fs::create_directories(left.parent_path(), ec);
    WriteFile(left, got);
    auto failure = ::testing::AssertionFailure();
    if (!exists)
        failure << "no reference file " << reference.string();
    else
        failure << "the output differs from " << reference.string() << " at " << FirstDifference(want, got);
    return failure << "\nactual output written to " << left.string()
                   << "\nreview it, then run tools/accept-golden.sh to make it the reference";
}

} // namespace qvtest
