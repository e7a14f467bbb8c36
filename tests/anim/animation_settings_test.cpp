// What a new animation and its elements start with comes from the settings of the package manager that
// made their package: headless defaults without a configuration, the configuration's values with one,
// whatever the process's configuration says.

#include "anim/animation.h"
#include "app/config.h"
#include "app/language.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qv::test {
namespace {

// Gives each test two managers side by side: headless, built without settings, and bound, built
// from the fixture's configuration, so one test can compare what each hands to a new animation.
class AnimationSettings : public ::testing::Test {
protected:
    // Every value set here differs from the headless row of the test below, so each check shows
    // which source supplied it; auto-created camera monitors are switched off, which the bound row
    // expects as zero monitors.
    AnimationSettings() {
        config.defFPS = 30;
        config.defAspectRatio = 1.5;
        config.lightAutoCreateKind = TLightKind::Point;
        config.lightDefInitToRest = true;
        config.cameraAutoCreateKind = TCameraKind::FirstPerson;
        config.cameraDefInitToRest = true;
        config.camMonAutoCreate = false;
        config.seqDefLength = 1234;
        config.seqDefNrOfChannels = 2;
        // The process's configuration must not matter: a headless manager ignores it.
        Config = &config;
        RegisterAnimClasses();
        CreateLanguageManager((qvtest::SourceDir() / "languages/").string(), "english.xml", {}, {});
    }
    // Both managers close their packages before the language manager is freed and the global
    // configuration pointer is cleared.
    ~AnimationSettings() override {
        headless.CloseAll(true, true, false, nullptr);
        bound.CloseAll(true, true, false, nullptr);
        FreeLanguageManager();
        Config = nullptr;
    }
    // Makes a package in the given manager and a new item in its animation container; both casts
    // are dereferenced without a check.
    static TAnimation& NewAnimation(TPackageManager& manager) {
        TQVXPackage& package = manager.NewPackageIn(false);
        auto& animations = *dynamic_cast<TAnimations*>(package.Container(TStdContainer::Animations));
        return *dynamic_cast<TAnimation*>(animations.NewItem(nullptr));
    }

    qvtest::TTempDir tmp;
    // Declared after tmp because its folders and file name are built from it, and before bound,
    // which is initialized from it.
    TConfig config{TConfigFolders{(tmp / "").string(), (tmp / "").string()}, (tmp / "config.xml").string()};
    TPackageManager headless;
    TPackageManager bound{Logger(), TCoreSettings(config)};
};

TEST_F(AnimationSettings, ANewAnimationStartsWithTheSettingsOfItsPackage) {
    struct Case {
        TPackageManager* manager;
        int32_t fps;
        double aspect;
        int directional, point;
        uint8_t cameraKind;
        int monitors;
        bool atRest;
        int32_t length;
        int channels;
    };
    // The bound row repeats the constructor's values: 30 fps, aspect 1.5, a point light instead of
    // a directional one, a first-person camera at rest, no monitor, length 1234 and two channels.
    const Case cases[] = {
        {&headless, 25, 1.78, 1, 0, ckThirdPerson, 1, false, 4000, 4},
        {&bound, 30, 1.5, 0, 1, ckFirstPerson, 0, true, 1234, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manager == &headless ? "headless" : "bound");
        TAnimation& a = NewAnimation(*c.manager);
        EXPECT_EQ(a.Playback().Fps(), c.fps);
        EXPECT_DOUBLE_EQ(a.DefAspectRatio(), c.aspect);
        const TLightCounts lights = a.Lights().CountLights();
        EXPECT_EQ(lights.directional, c.directional);
        EXPECT_EQ(lights.point, c.point);
        ASSERT_NE(a.OutputCamera(), nullptr);
        EXPECT_EQ(a.OutputCamera()->Kind(), c.cameraKind);
        EXPECT_EQ(a.OutputCamera()->IsInitToRest(), c.atRest);
        EXPECT_EQ(a.Monitors().Count(), c.monitors);
        ASSERT_NE(a.MainSequence(), nullptr);
        EXPECT_EQ(a.MainSequence()->Length(), c.length);
        // The channel count is checked on a second sequence made after the animation exists.
        TSequence& more = a.Sequences().CreateSequence(nullptr, true);
        EXPECT_EQ(more.Channels().Count(), c.channels);
    }
}

} // namespace
} // namespace qv::test
