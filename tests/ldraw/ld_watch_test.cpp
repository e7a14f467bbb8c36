// Watching loaded files: a change on disk is processed four ticks after it is seen, and the content
// is reloaded in place.

#include "app/platform_headless.h"
#include "foundation/text_utils.h"
#include "ld_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qv;
using namespace qvtest;

namespace {

// Moves the modification time two seconds past its value before the write, so the new timestamp
// differs from the old one even when the rewrite happens within the same second.
void Touch(const std::filesystem::path& p, const std::string& text) {
    const auto before = std::filesystem::last_write_time(p);
    WriteFile(p, text);
    std::filesystem::last_write_time(p, before + std::chrono::seconds(2));
}

// One table row: name labels the instance; polling selects the polling watcher factory; confirm
// turns on the reload prompt, with answer as the headless dialog's reply; reloads says whether the
// part's triangles are expected to change.
struct TWatchCase {
    const char* name;
    bool polling;
    bool confirm;
    TMsgButton answer;
    bool reloads;
};

class LDWatch : public ::testing::TestWithParam<TWatchCase> {};

} // namespace

TEST_P(LDWatch, EditedPartIsReloadedAfterTheCountdown) {
    const TWatchCase& wc = GetParam();
    TTempDir dir;
    const std::string folder = dir.Path().string() + "/";
    WriteFile(dir / "part.dat", "3 16 0 0 0 1 0 0 0 1 0\n");
    WriteFile(dir / "model.ldr", "1 16 0 0 0 1 0 0 0 1 0 0 0 1 part.dat\n");
    TLogScope log;
    THeadlessPlatform platform;
    TLDLibrarySettings s = LibrarySettings(MiniDir());
    s.ldrawMonitorChanges = true;
    s.ldrawConfirmReload = wc.confirm;
    // The reply is queued before the library exists; UnusedAnswers at the end shows that the
    // prompt used it.
    if (wc.confirm) platform.dialog.Answer(wc.answer);
    // Left empty unless the row asks for polling, in which case the library gets the polling
    // watcher factory.
    TLDLibrary::TWatcherFactory factory;
    if (wc.polling) factory = &CreatePollingFolderWatcher;
    // The lambda captures s by value, so later changes to s do not reach the library.
    TLDLibrary lib([s] { return s; }, std::make_unique<TLDMemoryCacheStore>(), factory);
    TLDContent* model = lib.GetContent(folder + "model.ldr");
    ASSERT_NE(model, nullptr);
    // Kept so the test can show, after the reload, that the same content object was updated in
    // place.
    TLDContent* part = model->Reference(0).content;
    ASSERT_EQ(part->Triangles().size(), 1u);
    EXPECT_GE(lib.WatchedFolderCount(), 1u);

    Touch(dir / "part.dat", "3 16 0 0 0 1 0 0 0 1 0\n3 16 0 0 0 2 0 0 0 2 0\n");
    platform.timers.Advance(1000); // seen by the watcher; the tick starts the countdown
    EXPECT_EQ(lib.Countdown(), TLDLibrary::kCountdownTicks);
    // A second save during the countdown does not delay it.
    Touch(dir / "part.dat", "3 16 0 0 0 1 0 0 0 1 0\n3 16 0 0 0 2 0 0 0 2 0\n3 16 0 0 0 3 0 0 0 3 0\n");
    // Three more seconds leave the countdown short of its end, so nothing is logged yet; the next
    // second completes it.
    platform.timers.Advance(3000);
    EXPECT_FALSE(log.Has("has been changed."));
    platform.timers.Advance(1000);
    EXPECT_TRUE(
        log.Has("Change in directory \"" + UpperCase(folder) + "\" detected, checking dependencies."));
    EXPECT_TRUE(log.Has("File \"" + folder + "part.dat\" has been changed."));
    // Three triangles come from the second save, so both saves were handled by a single reload;
    // when the prompt is declined the part keeps its one triangle.
    EXPECT_EQ(part->Triangles().size(), wc.reloads ? 3u : 1u);
    EXPECT_EQ(model->Reference(0).content, part); // same identity
    EXPECT_EQ(log.Has("Reloading."), wc.reloads);
    EXPECT_EQ(log.Has("No action has been taken by user demand."), !wc.reloads);
    EXPECT_EQ(platform.dialog.UnusedAnswers(), 0u);
}

// Each instance is named after its row, for example "polling".
INSTANTIATE_TEST_SUITE_P(Table, LDWatch,
                         ::testing::Values(TWatchCase{"inotify", false, false, TMsgButton::None, true},
                                           TWatchCase{"polling", true, false, TMsgButton::None, true},
                                           TWatchCase{"confirmed", false, true, TMsgButton::Yes, true},
                                           TWatchCase{"declined", false, true, TMsgButton::No, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LDWatchLimit, The65thFolderIsRefused) {
    TTempDir dir;
    TLogScope log;
    TLDLibrarySettings s = LibrarySettings(MiniDir());
    s.ldrawMonitorChanges = true;
    TLDLibrary lib([s] { return s; }, std::make_unique<TLDMemoryCacheStore>());
    for (int i = 0; i < 66; ++i) {
        std::filesystem::create_directories(dir / std::to_string(i));
        lib.WatchFolder((dir / std::to_string(i)).string() + "/");
    }
    // Of the 66 folders requested, 64 are kept, and each of the two beyond the limit logs the
    // refusal once.
    EXPECT_EQ(lib.WatchedFolderCount(), 64u);
    EXPECT_EQ(log.Count("Too many directories to monitor for changes"), 2);
}

TEST(LDWatchLimit, NothingChangedMeansNoDependencies) {
    TTempDir dir;
    TLogScope log;
    THeadlessPlatform platform;
    WriteFile(dir / "a.ldr", "3 16 0 0 0 1 0 0 0 1 0\n");
    TLDLibrarySettings s = LibrarySettings(MiniDir());
    s.ldrawMonitorChanges = true;
    TLDLibrary lib([s] { return s; }, std::make_unique<TLDMemoryCacheStore>());
    ASSERT_NE(lib.GetContent((dir / "a.ldr").string()), nullptr);
    // A file that no loaded content depends on changes in the watched folder; 6000 ms is enough
    // for the countdown to run out and the check to run.
    WriteFile(dir / "other.txt", "x");
    platform.timers.Advance(6000);
    EXPECT_TRUE(log.Has("No dependencies are affected."));
}
