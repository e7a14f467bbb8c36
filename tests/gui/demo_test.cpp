// The first start, as a new user meets it: no settings yet, only the starter LDraw library, and the demo
// project opens with its monitor playing the minifigure's walk; the demo is the user's own copy.
#include "anim/animation.h"
#include "anim/monitors.h"
#include "app/message_keys.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "model/project_manager.h"
#include "tests/gui/studio_test.h"
#include "ui/common/studio_managers.h"
#include "ui/scene/monitor_window.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace qv;

TEST(FirstStart, OpensTheDemoProjectAndPlaysItInItsMonitor) {
    qvtest::TTempDir home;
    qvtest::TScopedEnv homeEnv{"QUARVENITH_HOME", home.Path().c_str()};
    const fs::path starter = qvtest::BinDir() / "ldraw-starter";
    ASSERT_TRUE(fs::exists(starter / "parts/973.dat"));
    qvtest::TScopedEnv ldrawEnv{"LDRAWDIR", starter.c_str()};
    TStudio studio;
    // A first start asks about the online check; nothing else.
    ASSERT_NE(qvtest::StartFirstTime(studio), nullptr);
    EXPECT_EQ(fs::path(ProjectManager->FileName()), home.Path() / "demo/demo.qpj")
        << "the user's copy, not the shipped files";
    // The demo's layout is whole: opening it warns of nothing.
    for (const TLoadProblem& problem : ProjectManager->LoadReport().problems)
        ADD_FAILURE() << problem.text;
    std::vector<TQVXPackage*> packages = PackageManager->Group(false).Packages();
    ASSERT_EQ(packages.size(), 1u);
    EXPECT_TRUE(packages[0]->LoadReport().problems.empty());
    auto* animations = dynamic_cast<TAnimations*>(packages[0]->Container(TStdContainer::Animations));
    ASSERT_TRUE(animations && animations->Count() == 1);
    TAnimation& demo = *animations->At(0);
    EXPECT_EQ(demo.GetName(), "Demo");
    EXPECT_EQ(demo.Characters().Count(), 2) << "the minifig and the crate";
    EXPECT_EQ(demo.Playback().Mode(), pmPlay);
    ASSERT_NE(studio.MainWindow()->findChild<TFrmeMonitorWindow*>(), nullptr) << "its monitor shows it";
    const int32_t from = demo.Playback().CurrentFrame();
    EXPECT_TRUE(qvtest::WaitFor([&] { return demo.Playback().CurrentFrame() >= from + 5; }, 10000));
    demo.Playback().SetMode(pmStop);
}

} // namespace
