/*
 * Tests an animation package read from a stored fixture, with the corrections made while reading,
 * then saved and read back; a new animation whose main sequence is named and then lost; and the
 * expansion of macros in output paths. The fixture creates a global configuration, hands settings
 * built from it to the manager and points the project folder at a temporary directory. Its
 * destructor closes every package before deleting that configuration and clearing the pointer.
 */
#include "anim/output_path.h"
#include "anim_bench.h"
#include "app/config.h"
#include "app/log.h"
#include "model/package.h"
#include "model/package_manager.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qv::test {
namespace {

// A package manager with animations registered, over a temporary project folder.
class AnimationPackages : public ::testing::Test {
protected:
    // The configuration must exist before UseSettings receives settings built from it; the project
    // folder callback returns the folder with a trailing separator.
    AnimationPackages() {
        RegisterTestActions();
        std::filesystem::create_directories(tmp / "prj");
        Config = new TConfig(TConfigFolders{(tmp / "").string(), (tmp / "").string()},
                             (tmp / "config.xml").string());
        manager.UseSettings(TCoreSettings(*Config));
        manager.Host().projectFolder = [this] { return (tmp / "prj/").string(); };
        RegisterAnimClasses();
        CreateLanguageManager((qvtest::SourceDir() / "languages/").string(), "english.xml", {}, {});
    }
    ~AnimationPackages() override {
        manager.CloseAll(true, true, false, nullptr);
        FreeLanguageManager();
        delete Config;
        Config = nullptr;
    }
    TQVXPackage* Load(const std::string& file) { return manager.LoadPackageFile(file, false, true); }
    static TAnimations& AnimationsOf(const TQVXPackage& p) {
        return *dynamic_cast<TAnimations*>(p.Container(TStdContainer::Animations));
    }
    // Reads the whole file in binary mode so saved bytes, line endings included, compare exactly.
    static std::string Text(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    qvtest::TTempDir tmp;
    TPackageManager manager;
};

// The fixture is copied so the save below never touches the stored data. The load reports the
// package modified because of the corrections the inline comments mark: a zero length read as 1,
// an unknown action kind kept out of the action list, and a disallowed operation replaced by the
// default.
TEST_F(AnimationPackages, AFixtureLoadsRepairsAndSavesBack) {
    const std::string copy = (tmp / "prj" / "walk.qpk").string();
    std::filesystem::copy_file(qvtest::DataDir() / "packages/animation.qpk", copy);
    TQVXPackage* p = Load(copy);
    ASSERT_NE(p, nullptr);
    TAnimations& animations = AnimationsOf(*p);
    ASSERT_EQ(animations.Count(), 1);
    TAnimation& walk = *animations.At(0);
    EXPECT_EQ(walk.GetName(), "Walk");
    EXPECT_DOUBLE_EQ(walk.DefAspectRatio(), 1.3333);
    ASSERT_EQ(walk.ChildCount(), 7);
    TSequence& main = *walk.Sequences().Find("main");
    EXPECT_EQ(main.Length(), 1); // 0 is stored as 1
    EXPECT_FALSE(main.NonStop());
    TChannel& legs = *main.Channels().At(0);
    EXPECT_FALSE(main.Channels().At(1)->Enabled());
    EXPECT_NE(legs.DefAnaTarget(), nullptr);
    TAniActions& actions = legs.Actions();
    ASSERT_EQ(actions.Count(), 3); // the unknown kind stays in the file only
    EXPECT_EQ(actions.At(0)->GetName(), "Go");
    EXPECT_EQ(actions.At(1)->GetName(), "Stay");
    auto& up = static_cast<TRampTestAction&>(*actions.At(2));
    EXPECT_EQ(up.Gen().operation, aoPlus); // "xor" is not allowed: the default
    EXPECT_EQ(up.Gen().duration, -1);
    EXPECT_NE(up.Gen().target, nullptr);
    EXPECT_TRUE(p->IsModified());
    using Lines = std::vector<std::pair<int, int>>;
    // One pair per counted kind in this fixed order; only the variable count and the sequence
    // count are 1 for this fixture.
    EXPECT_EQ(walk.Counts().InfoLines(), (Lines{{mkInfoCharCount, 0},
                                                {mkInfoVarCount, 1},
                                                {mkInfoLightCount, 0},
                                                {mkInfoCameraCount, 0},
                                                {mkInfoMonCount, 0},
                                                {mkInfoCtrlPanelCount, 0},
                                                {mkInfoSeqCount, 1}}));
    // The container's lines start with the animation count and hold the camera monitor count at
    // index 6.
    const Lines all = animations.Counts().InfoLines(animations.Count());
    EXPECT_EQ(all.front(), std::pair(int(mkInfoAnimationCount), 1));
    EXPECT_EQ(all[6], std::pair(int(mkInfoCamMonCount), 0));

    ASSERT_TRUE(p->SavePackage(false));
    const std::string saved = Text(copy);
    EXPECT_NE(saved.find("<Animations>"), std::string::npos);
    EXPECT_NE(saved.find("Operation=\"plus\""), std::string::npos);
    EXPECT_NE(saved.find("aniActionUnknown"), std::string::npos);
    const std::string again = (tmp / "prj" / "again.qpk").string();
    std::filesystem::copy_file(copy, again);
    // Reloading a byte copy of the saved file must give the same three actions, and the last check
    // shows this load leaves the file as written.
    TQVXPackage* q = Load(again);
    ASSERT_NE(q, nullptr);
    TAniActions& reread = AnimationsOf(*q).At(0)->Sequences().At(0)->Channels().At(0)->Actions();
    ASSERT_EQ(reread.Count(), 3);
    // The static cast relies on the first stored action being the set test action.
    EXPECT_EQ(static_cast<TSetTestAction*>(reread.At(0))->Gen().value, 5.5);
    EXPECT_EQ(reread.At(1)->GetName(), "Stay");
    EXPECT_EQ(Text(again), saved);
}

// A name that matches no sequence clears both the main sequence and its stored name and sets the
// main-sequence-not-found status. The reload finds the one created sequence with four channels and
// aspect 1.78, both from this fixture's unmodified configuration.
TEST_F(AnimationPackages, ANewAnimationRoundTripsWithItsMainSequenceStatus) {
    TQVXPackage& p = manager.NewPackageIn(false);
    TAnimation& a = AnimationsOf(p).AddAnimation();
    EXPECT_EQ(a.GetName(), KeyText(mkAnimation) + " 1");
    TSequence& s = a.Sequences().CreateSequence(nullptr, true);
    a.SetMainSequenceName(s.GetName());
    EXPECT_EQ(a.MainSequence(), &s);
    EXPECT_TRUE(a.GetStatus().ok);
    a.SetMainSequenceName("Gone");
    EXPECT_EQ(a.MainSequence(), nullptr);
    EXPECT_EQ(a.MainSequenceName(), "");
    EXPECT_EQ(a.GetStatus().messageKey, mkObjErrMainSeqNotFound);
    const std::string file = (tmp / "prj" / "new.qpk").string();
    ASSERT_TRUE(p.SavePackageTo(file));
    const std::string copy = (tmp / "prj" / "copy.qpk").string();
    std::filesystem::copy_file(file, copy);
    TQVXPackage* q = Load(copy);
    ASSERT_NE(q, nullptr);
    TAnimation& b = *AnimationsOf(*q).At(0);
    EXPECT_EQ(b.Sequences().Count(), 1);
    EXPECT_EQ(b.Sequences().At(0)->Channels().Count(), 4);
    EXPECT_DOUBLE_EQ(b.DefAspectRatio(), 1.78);
}

// Macros are words between colons, matched regardless of case. Directory values go in unchanged,
// name values pass through SafePathName, and expanded text is not scanned again: aniName gives
// a_b:pkName:, its slash replaced and the inner macro left alone. A lone colon, as in a:b, stays.
TEST(OutputPathMacros, ExpandOnceCaseInsensitivelyWithSafeNames) {
    const TOutputPathNames names{.appDir = "/opt/q/",
                                 .prjDir = "/home/u/prj/",
                                 .pkDir = "/home/u/pk/",
                                 .prjName = "Film",
                                 .pkName = "../../etc",
                                 .aniName = "a/b:pkName:"};
    struct Case {
        const char* text;
        const char* expanded;
    };
    for (const Case& c :
         {Case{"out.gif", "out.gif"}, Case{":prjDir::aniName:.gif", "/home/u/prj/a_b:pkName:.gif"},
          Case{":APPDIR:x", "/opt/q/x"}, Case{":PkDir::PrjName:", "/home/u/pk/Film"},
          Case{":pkName:/f", "____etc/f"}, Case{"a:b", "a:b"}})
        EXPECT_EQ(ExpandOutputPathMacros(c.text, names), c.expanded) << c.text;
    // Each ".." and each slash or backslash becomes one underscore, so ..\x/..y gives __x__y.
    EXPECT_EQ(SafePathName("..\\x/..y"), "__x__y");
}

} // namespace
} // namespace qv::test
