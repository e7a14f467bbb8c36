// The generated kinds in package files: a fixture with one action of each kind read and written back,
// repairs of stored values, and the bit-pattern actions of old packages.

#include "anim/animation.h"
#include "anim/gen_kinds.h"
#include "app/config.h"
#include "app/language.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "tests/anim/package_files_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qv::test {
namespace {

// Writes package text into the temporary project folder, loads it through the fixture's own
// package manager, and reaches the actions on one channel of the first animation's first sequence.
class GenKindFiles : public PackageFilesTest {
protected:
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        const std::filesystem::path file = tmp / "prj" / name;
        // Binary mode keeps the \r\n line ends of the generated text exactly as written.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    TQVXPackage* Load(const std::filesystem::path& file) {
        return manager.LoadPackageFile(file.string(), false, true);
    }
    static TAniActions& Channel(TQVXPackage& p, int channel) {
        // This assumes the package has an animations container with at least one animation and
        // sequence; neither the cast nor the indices are checked.
        auto& animations = *dynamic_cast<TAnimations*>(p.Container(TStdContainer::Animations));
        return animations.At(0)->Sequences().At(0)->Channels().At(channel)->Actions();
    }
    // A package with one animation whose only channel holds `actions`.
    static std::string Package(const std::string& version, const std::string& actions) {
        // V and B are the targets the actions name as V.value and B.value. The version goes into
        // strucVer, which decides how old bit-pattern attributes are read.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<QuarvenithPackage "
               "strucVer=\"" +
               version +
               "\">\r\n<Animations><animation name=\"A\"><variables><anaVarialbes><variable name=\"V\"/>"
               "</anaVarialbes><binVarialbes><variable name=\"B\"/></binVarialbes></variables><sequences>"
               "<sequence name=\"S\"><channels><channel name=\"C\"><aniActions>" +
               actions +
               "</aniActions></channel></channels></sequence></sequences></animation></Animations>"
               "</QuarvenithPackage>\r\n";
    }

    TPackageManager manager;
};

TEST_F(GenKindFiles, EveryKindReadsAndWritesItsOwnAttributes) {
    const std::filesystem::path copy = tmp / "prj" / "kinds.qpk";
    std::filesystem::copy_file(qvtest::DataDir() / "packages/action_kinds.qpk", copy);
    TQVXPackage* p = Load(copy);
    ASSERT_NE(p, nullptr);
    // The stored file breaks no rules, so loading it needs no repair and leaves the package
    // unmodified.
    EXPECT_FALSE(p->IsModified());
    TAniActions& ana = Channel(*p, 0);
    TAniActions& bin = Channel(*p, 1);
    // The fixture file keeps seven analog actions on channel 0 and five binary ones on channel 1,
    // in the order of the kinds list below.
    ASSERT_EQ(ana.Count(), 7);
    ASSERT_EQ(bin.Count(), 5);
    const std::vector<const TQVXClassInfo*> kinds{
        &TMutateAniAction::kClass,     &TMoveToAniAction::kClass,    &TIncAniAction::kClass,
        &TAccelAniAction::kClass,      &TCalcAniAction::kClass,      &TCalcIncAniAction::kClass,
        &TFreqGenAniAction::kClass,    &TBinMutateAniAction::kClass, &TBinCalcAniAction::kClass,
        &TBinFreqGenAniAction::kClass, &TCompareAniAction::kClass,   &TRegionAniAction::kClass};
    for (size_t i = 0; i < kinds.size(); ++i) {
        // Indices 0–6 map to channel 0, and indices 7–11 map to channel 1 at i − 7.
        TAniAction& a = i < 7 ? *ana.At(static_cast<int>(i)) : *bin.At(static_cast<int>(i - 7));
        EXPECT_EQ(&a.ClassInfo(), kinds[i]) << i;
        EXPECT_TRUE(a.GetStatus().ok) << a.GetName();
    }
    const auto& wave = static_cast<TFreqGenAniAction&>(*ana.At(6)).Data().Params().wave;
    EXPECT_EQ(wave.kind, wkTri);
    EXPECT_TRUE(wave.ofsInDeg);
    EXPECT_EQ(wave.ofs, -90);
    EXPECT_EQ(static_cast<TAccelAniAction&>(*ana.At(3)).Data().endSpeed, -20.5);
    EXPECT_EQ(static_cast<TBinFreqGenAniAction&>(*bin.At(2)).Data().startMode, pmWave);
    EXPECT_EQ(static_cast<TCompareAniAction&>(*bin.At(3)).Data().precision, 2);
    EXPECT_EQ(static_cast<TRegionAniAction&>(*bin.At(4)).Data().from, -1.5);
    // The saved copy must match the golden text, so every attribute read in has to be written
    // back.
    ASSERT_TRUE(p->SavePackage(false));
    EXPECT_TRUE(qvtest::MatchesGolden("anim/action_kinds.qpk", Text(copy)));
}

TEST_F(GenKindFiles, StoredValuesOutsideTheirRulesAreRepairedAndThePackageMarked) {
    struct Case {
        const char* action;
        const char* expect; // in the saved text
    };
    for (const Case& c : {
             // Each stored value breaks a rule of its kind. Xor on an analog mutate becomes set,
             // and mul on a binary calc becomes and. Precision, interval and duration are raised
             // to their minimums, and characters other than 1 in a pattern become 0. Frequency and
             // amplitude go to 0.0001, and an offset in degrees is capped at 360.
             Case{R"(<aniActionMutate name="M" target="V.value" Operation="xor"/>)", R"(Operation="set")"},
             Case{R"(<aniActionBinCalc name="M" target="B.value" Operation="mul"/>)", R"(Operation="and")"},
             Case{R"(<aniActionCompare name="M" target="B.value" precision="-3"/>)", R"(precision="0")"},
             Case{R"(<aniActionInc name="M" target="V.value" interval="0"/>)", R"(interval="1")"},
             Case{R"(<aniActionMoveTo name="M" target="V.value" duration="0"/>)", R"(duration="1")"},
             Case{R"(<aniActionBinFreqGen name="M" target="B.value" pattern="1x02"/>)", R"(pattern="1000")"},
             Case{R"(<aniActionFreqGen name="M" target="V.value" freq="0" amp="-1"/>)",
                  R"(freq="0.0001" amp="0.0001")"},
             Case{R"(<aniActionFreqGen name="M" target="V.value" wavOfsInDeg="true" wavOfs="400"/>)",
                  R"(wavOfs="360.0000")"},
         }) {
        const std::filesystem::path file = Write("repair.qpk", Package("1.2", c.action));
        TQVXPackage* p = Load(file);
        ASSERT_NE(p, nullptr) << c.action;
        // A repair marks the package as modified, and saving then writes the repaired values.
        EXPECT_TRUE(p->IsModified()) << c.action;
        ASSERT_TRUE(p->SavePackage(false));
        EXPECT_NE(Text(file).find(c.expect), std::string::npos) << c.action << "\n" << Text(file);
        // Every case reuses repair.qpk, so the package must be closed before the file is rewritten
        // and loaded again.
        manager.CloseAll(true, true, false, nullptr);
    }
}

TEST_F(GenKindFiles, OldBitPatternActionsBecomeAModeAndAPattern) {
    struct Case {
        const char* stored;
        uint8_t mode;
        const char* pattern;
    };
    // Packages before 1.1 are converted on load. A mode of true or false becomes the bits mode
    // with pattern 10 or 01. Any other mode, or none, becomes rel with pattern 01, and a stored
    // pattern is ignored.
    for (const Case& c :
         {Case{R"(startMode="true")", pmBits, "10"}, Case{R"(startMode="false")", pmBits, "01"},
          Case{R"(startMode="bits" pattern="111")", pmRel, "01"}, Case{"", pmRel, "01"}}) {
        const std::string action =
            std::string(R"(<aniActionBinFreqGen name="P" target="B.value" )") + c.stored + "/>";
        TQVXPackage* p = Load(Write("old.qpk", Package("1.0", action)));
        ASSERT_NE(p, nullptr);
        auto& a = static_cast<TBinFreqGenAniAction&>(*Channel(*p, 0).At(0));
        EXPECT_EQ(a.Data().startMode, c.mode) << c.stored;
        EXPECT_EQ(a.Data().pattern, c.pattern) << c.stored;
        // The conversion counts as a change, so the package is marked as modified.
        EXPECT_TRUE(p->IsModified());
        manager.CloseAll(true, true, false, nullptr);
    }
    // From 1.1 on the attributes are read as they stand.
    TQVXPackage* p = Load(Write(
        "new.qpk",
        Package("1.1",
                R"(<aniActionBinFreqGen name="P" target="B.value" startMode="true" pattern="0011"/>)")));
    ASSERT_NE(p, nullptr);
    auto& a = static_cast<TBinFreqGenAniAction&>(*Channel(*p, 0).At(0));
    EXPECT_EQ(a.Data().startMode, pmTrue);
    EXPECT_EQ(a.Data().pattern, "0011");
}

TEST_F(GenKindFiles, TheKindsStandInTheirMenuOrderWithTheirTexts) {
    const TAniActionClassManager& classes = AniActionClasses();
    std::vector<std::string> names;
    for (int i = 0; i < classes.Count(); ++i)
        names.emplace_back(classes.At(i)->xmlElementName);
    // Only the first 14 registered kinds are compared; FreeHand and SeqRef sit among the generated
    // ones.
    names.resize(14);
    EXPECT_EQ(names, (std::vector<std::string>{"aniActionMutate", "aniActionMoveTo", "aniActionInc",
                                               "aniActionAccel", "aniActionCalc", "aniActionCalcInc",
                                               "aniActionFreqGen", "aniActionFreeHand", "aniActionSeqRef", "aniActionBinMutate",
                                               "aniActionBinCalc", "aniActionBinFreqGen", "aniActionCompare",
                                               "aniActionRegion"}));
    const TAniKindKeys keys = GenActionKindKeys(TFreqGenAniAction::kItemClass);
    EXPECT_EQ(KeyText(keys.captionKey), "Wave");
    EXPECT_EQ(keys.hintKey, mkAAFreqGenHint);
    // A kind registered later at an earlier rank slots in before the ones after it.
    static const TPackageItemClass later{&TMutateAniAction::kClass, "aniActionLater", nullptr};
    // Registering at FreeHand's rank places the new kind after FreeHand at index 7 and before
    // SeqRef, which moves to index 9.
    AniActionClasses().Register(later, arFreeHand);
    EXPECT_EQ(std::string(AniActionClasses().At(8)->xmlElementName), "aniActionLater");
    EXPECT_EQ(std::string(AniActionClasses().At(9)->xmlElementName), "aniActionSeqRef");
    // Unregistering restores the registry to the order checked above.
    AniActionClasses().Unregister(later);
}

} // namespace
} // namespace qv::test
