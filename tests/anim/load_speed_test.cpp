// Loading gathers the names in use once instead of once per item: the names loaded items end up with
// (kept, repaired, or the item removed) are the ones the item-by-item search gave, and large packages
// load in about linear time.

#include "tests/support/golden.h"
#include "tests/support/qvx_run.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

std::string Fixture(const char* name) {
    return (qvtest::SourceDir() / "tests/data/anim" / name).string();
}

TEST(LoadNames, CollidingMissingAndCaseVariantNamesAreRepairedAsBefore) {
    // Variables that clash with each other across the two kinds and in case, missing names, actions
    // named like the provisional names of the actions loaded before them, and case variants.
    const qvtest::TQvxResult r = qvtest::RunQvx({"package", "check", Fixture("load_names.qpk")});
    ASSERT_EQ(r.code, 0) << r.err;
    const size_t items = r.out.find("items:\n");
    ASSERT_NE(items, std::string::npos) << r.out;
    EXPECT_TRUE(qvtest::MatchesGolden("anim/load_names.txt", r.out.substr(items)));
}

// A package of `count` actions named as new actions are ("Mutate", "Mutate 1", ...) on one channel.
std::string ActionsPackage(int count) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<QuarvenithPackage strucVer=\"1.2\">\n <Animations>\n  <animation name=\"Load\">\n"
                       "   <variables>\n    <anaVarialbes>\n";
    for (int i = 0; i < count; ++i)
        text += "     <variable name=\"V" + std::to_string(i) + "\"/>\n";
    text += "    </anaVarialbes>\n   </variables>\n   <sequences>\n    <sequence name=\"Main\" duration=\"" +
            std::to_string(count * 100) +
            "\">\n     <channels>\n      <channel name=\"C\">\n       <aniActions>\n";
    for (int i = 0; i < count; ++i)
        text += "        <aniActionMutate name=\"Mutate" + (i ? " " + std::to_string(i) : std::string()) +
                "\" offset=\"" + std::to_string(i * 100) + "\" target=\"V" + std::to_string(i) +
                ".value\" value=\"1.0000\"/>\n";
    text += "       </aniActions>\n      </channel>\n     </channels>\n    </sequence>\n   </sequences>\n"
            "  </animation>\n </Animations>\n</QuarvenithPackage>\n";
    return text;
}

TEST(LoadNames, ThousandsOfActionsAndVariablesKeepTheirNamesAndLoadQuickly) {
    qvtest::TTempDir dir;
    const std::string file = (dir.Path() / "many.qpk").string();
    qvtest::WriteFile(file, ActionsPackage(3000));
    const auto start = std::chrono::steady_clock::now();
    const qvtest::TQvxResult r = qvtest::RunQvx({"package", "check", file});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("problems:\n  none\n"), std::string::npos) << r.out.substr(0, 2000);
    EXPECT_NE(r.out.find("aniActionMutate \"Mutate 2999\""), std::string::npos);
    EXPECT_NE(r.out.find("variable \"V2999\""), std::string::npos);
    // The search per item took minutes here; a generous bound for a busy machine.
    EXPECT_LT(seconds, 30.0);
}

} // namespace
