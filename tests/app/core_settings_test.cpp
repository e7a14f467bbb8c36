/*
 * Checks the core's preference handle in both of its forms. A default-built handle is headless: it
 * has no configuration, answers every preference with a fixed value, and keeps nothing it is told
 * to remember. A handle built from a TConfig reads and writes that configuration on every call,
 * and copies of it share the same configuration. The first test walks a table of lambdas, one for
 * each place that reads a preference, and compares the value it gets with the value that place
 * used when no configuration existed.
 */
#include "app/core_settings.h"
#include "tests/app/config_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace qv;
using qvtest::ConfigBench;

// One use of a preference by the core, with what it did while no configuration existed: the literal
// values those places fell back on. A headless handle must give exactly these.
struct TSiteCase {
    // Streamed with a failing expectation, so the message names the use that changed.
    const char* site;
    // Every getter is turned into a double so one EXPECT_DOUBLE_EQ covers all of them. A bool
    // becomes 0 or 1, an enum kind becomes its cast int, and a string or list becomes its size.
    std::function<double(const TCoreSettings&)> read;
    double withoutConfiguration;
};

// Built once as a function-local static and returned by reference, so the lambdas and labels last
// for every test that reads them. A new preference needs a row here with its headless value.
const std::vector<TSiteCase>& Sites() {
    using S = const TCoreSettings&;
    // For the two kind rows, 0 and 2 are the cast enumerators the labels name. For the size rows,
    // 0 means empty. For SpringDefaults, false means no value is held.
    static const std::vector<TSiteCase> cases = {
        {"package save: backup of the old file", [](S s) { return s.PkgAutoBackup(); }, false},
        {"package close and close-all: ask to save", [](S s) { return s.PkgAskSave(); }, false},
        {"package save dialog: ask before overwriting", [](S s) { return s.PkgAskOverwrite(); }, false},
        {"project save: backup of the old file", [](S s) { return s.PrjAutoBackup(); }, false},
        {"project close: ask to save", [](S s) { return s.PrjAskSave(); }, false},
        {"project save dialog: ask before overwriting", [](S s) { return s.PrjAskOverwrite(); }, false},
        {"new animation: aspect ratio (and its file default)", [](S s) { return s.DefAspectRatio(); }, 1.78},
        {"new animation: frames per second", [](S s) { return s.DefFPS(); }, 25},
        {"frame evaluation: driven values cleared", [](S s) { return s.CalcDisabled(); }, true},
        {"new animation: main sequence", [](S s) { return s.SeqAutoCreate(); }, true},
        {"new animation: light", [](S s) { return s.LightAutoCreate(); }, true},
        {"new animation: light kind (directional)",
         [](S s) { return static_cast<int>(s.LightAutoCreateKind()); }, 0},
        {"new animation: camera", [](S s) { return s.CameraAutoCreate(); }, true},
        {"new animation: camera kind (third person)",
         [](S s) { return static_cast<int>(s.CameraAutoCreateKind()); }, 2},
        {"new animation: monitor of the camera", [](S s) { return s.CamMonAutoCreate(); }, true},
        {"new light: start at rest", [](S s) { return s.LightDefInitToRest(); }, false},
        {"new camera: start at rest", [](S s) { return s.CameraDefInitToRest(); }, false},
        {"new character: start at rest", [](S s) { return s.CharacterDefInitToRest(); }, false},
        {"new sequence: length", [](S s) { return s.SeqDefLength(); }, 4000},
        {"new sequence: channels", [](S s) { return s.SeqDefNrOfChannels(); }, 4},
        {"sequence window: time step (and its file default)", [](S s) { return s.SeqDefTimeStep(); }, 50},
        {"library package folder: empty", [](S s) { return s.LibDefDir().size(); }, 0},
        {"project folders: empty", [](S s) { return s.PrjDefDir().size() + s.PrjLastLoadDir().size(); }, 0},
        {"new package: no author", [](S s) { return s.DefaultAuthor().name.size(); }, 0},
        {"part: no LDraw editor", [](S s) { return s.LDrawEditor().program.size(); }, 0},
        {"new spring: keeps its own defaults", [](S s) { return s.SpringDefaults().has_value(); }, false},
        {"start-up: no library packages", [](S s) { return s.LibraryPackages().size(); }, 0},
        {"project load menu: no recent projects", [](S s) { return s.RecentProjects().size(); }, 0},
    };
    return cases;
}

// Headless() must be true before the table is checked. Otherwise every row would be testing the
// wrong form of the handle.
TEST(CoreSettingsTest, HeadlessGivesWhatEachSiteDidWithoutAConfiguration) {
    const TCoreSettings headless;
    EXPECT_TRUE(headless.Headless());
    for (const TSiteCase& c : Sites())
        EXPECT_DOUBLE_EQ(c.read(headless), c.withoutConfiguration) << c.site;
}

// Every call that would store something is made on a headless handle, including SetLastPrjWasNew,
// which has no getter here. Afterwards the three readable remembered values are still empty, so
// the calls are accepted and nothing is kept.
TEST(CoreSettingsTest, HeadlessDropsWhatWouldBeRemembered) {
    TCoreSettings headless;
    headless.AddLibraryPackage("/p/a.qpk");
    headless.SetLibraryPackages({"/p/b.qpk"});
    headless.RemoveLibraryPackage(0);
    headless.AddRecentProject("/p/a.qpj");
    headless.ClearRecentProjects();
    headless.SetPrjLastLoadDir("/p/");
    headless.SetLastPrjWasNew();
    EXPECT_TRUE(headless.LibraryPackages().empty());
    EXPECT_TRUE(headless.RecentProjects().empty());
    EXPECT_EQ(headless.PrjLastLoadDir(), "");
}

using CoreSettingsBound = ConfigBench;

// ConfigBench supplies Folders() and the temporary directory tmp. The handle is const, yet it
// reflects later edits to config, so its getters read through to the configuration instead of
// taking a snapshot.
TEST_F(CoreSettingsBound, ReadsAndWritesTheConfigurationLive) {
    TConfig config(Folders());
    const TCoreSettings settings(config);
    EXPECT_FALSE(settings.Headless());
    // The configuration's own defaults differ from headless where a user is there to answer.
    EXPECT_TRUE(settings.PkgAutoBackup());
    EXPECT_TRUE(settings.PrjAskSave());
    // A change made after the handle was taken (the preferences dialog) shows at once.
    config.pkgAutoBackup = false;
    // Zero is below the allowed sequence length, so reading it back shows the lower limit being
    // applied.
    config.seqDefLength = 0;
    config.defFPS = 30;
    config.lightAutoCreateKind = TLightKind::Spot;
    // A bound handle returns spring defaults, unlike the headless one, and their resolution
    // follows this field.
    config.springResolution = 24;
    config.ldrawEditor.program = "/usr/bin/editor";
    config.authorName = "Ada";
    EXPECT_FALSE(settings.PkgAutoBackup());
    EXPECT_EQ(settings.SeqDefLength(), 1); // never shorter than one millisecond
    EXPECT_EQ(settings.DefFPS(), 30);
    EXPECT_EQ(settings.LightAutoCreateKind(), TLightKind::Spot);
    ASSERT_TRUE(settings.SpringDefaults().has_value());
    EXPECT_EQ(settings.SpringDefaults()->resolution, 24);
    EXPECT_EQ(settings.LDrawEditor().program, "/usr/bin/editor");
    EXPECT_EQ(settings.DefaultAuthor().name, "Ada");
    // The lists are the configuration's, so a copy of the handle writes to them.
    TCoreSettings copy = settings;
    copy.AddRecentProject((tmp / "a.qpj").string());
    copy.SetLastPrjWasNew();
    copy.SetPrjLastLoadDir("/p/");
    // The configuration now holds exactly the one path added through the copy, so the copy wrote
    // into the shared list.
    EXPECT_EQ(config.RecentProjects(), std::vector<std::string>{(tmp / "a.qpj").string()});
    // Plain configuration fields show that the copy's setters also reach the same TConfig.
    EXPECT_TRUE(config.lastPrjWasNew);
    EXPECT_EQ(config.prjLastLoadDir, "/p/");
}

} // namespace
