// The monitor's Screenshot button on a fresh installation: the screenshot folder does not exist yet, so
// the button makes it, writes the picture and says where it went; a folder that cannot be made is
// reported with the reason instead of a bare "Failed." in the log.
#include "anim/animation.h"
#include "app/config.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "tests/gui/modal_script.h"
#include "tests/gui/studio_test.h"
#include "ui/common/studio_managers.h"
#include "ui/scene/monitor_window.h"
#include "ui/workspace/window_manager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace qv;
using qvtest::TModalScript;
using qvtest::WaitFor;

// Lists only the regular files directly inside `folder`, without descending; the error_code
// overload turns a missing or unreadable folder into an empty list instead of an exception, so the
// count assertions fail cleanly.
std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file()) found.push_back(e.path());
    return found;
}

class MonitorScreenshot : public qvtest::TStudioTest {
protected:
    TFrmeMonitorWindow* OpenMonitor() {
        // A null workspace from Start ends here, and the test's ASSERT_NE then reports it.
        TFrmWorkSpace* main = Start();
        if (!main) return nullptr;
        TQVXPackage& package = PackageManager->NewPackageIn(false);
        auto& animations = *dynamic_cast<TAnimations*>(package.Container(TStdContainer::Animations));
        auto* animation = dynamic_cast<TAnimation*>(animations.NewItem(WindowManager->CurrentWorkspace()));
        // A new animation is expected to bring exactly one monitor; any other count returns null
        // rather than picking one.
        if (!animation || animation->Monitors().Count() != 1) return nullptr;
        animation->Monitors().At(0)->ShowWindow(WindowManager->CurrentWorkspace());
        TFrmeMonitorWindow* frame = nullptr;
        // The window appears asynchronously, so the loop waits until the frame exists and its
        // panel's GL is ready before commands or grabs use it.
        WaitFor([&] {
            frame = main->findChild<TFrmeMonitorWindow*>();
            return frame && frame->Panel() && frame->Panel()->GLReady();
        });
        return frame;
    }
};

TEST_F(MonitorScreenshot, MakesTheMissingFolderWritesThePictureAndSaysWhereItWent) {
    TFrmeMonitorWindow* frame = OpenMonitor();
    ASSERT_NE(frame, nullptr);
    const fs::path shots = files.Path() / "fresh/screenShots";
    // The folder must be absent so that the command has to create both "fresh" and "screenShots"
    // itself.
    ASSERT_FALSE(fs::exists(shots));
    Config->defScreenShotDir = shots.string() + "/";
    // Triggered directly because success opens no modal window, so the folder can be checked as
    // soon as trigger returns.
    frame->Command("actScreenshot")->trigger();
    const std::vector<fs::path> written = FilesIn(shots);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].extension(), ".png");
    // rfind from position 0 returns 0 only when the name starts with "monitor-".
    EXPECT_EQ(written[0].filename().string().rfind("monitor-", 0), 0u);
    const QImage picture(QString::fromStdString(written[0].string()));
    EXPECT_FALSE(picture.isNull());
    // The status line says where, and keeps saying it while the monitor repaints.
    auto* status = frame->findChild<QLabel*>("monitorStatus");
    ASSERT_NE(status, nullptr);
    const std::string told = FormatMsg(KeyText(mkScreenShotSavedTo), {written[0].string()});
    EXPECT_EQ(status->text().toStdString(), told);
    // The status text must survive a repaint, not just the moment after the command.
    frame->Panel()->update();
    QApplication::processEvents();
    EXPECT_EQ(status->text().toStdString(), told);
    // With the variable set, the whole monitor is saved as a picture for looking at by hand.
    if (const char* out = std::getenv("QV_MONITOR_SCREENSHOT_SHOT")) frame->grab().save(out);
    // The log's line of the save ends well.
    int saves = 0;
    // Every log line naming the written file counts as a save; none may contain "Failed", and at
    // least one must exist.
    for (const TLogLine& line : Log->Lines())
        if (line.text.find(written[0].string()) != std::string::npos) {
            ++saves;
            EXPECT_EQ(line.text.find("Failed"), std::string::npos) << line.text;
        }
    EXPECT_GE(saves, 1);
}

TEST_F(MonitorScreenshot, AFolderThatCannotBeMadeIsReportedWithTheReason) {
    TFrmeMonitorWindow* frame = OpenMonitor();
    ASSERT_NE(frame, nullptr);
    // A file stands where the folder would go.
    qvtest::WriteFile(files / "blocked", "not a folder");
    Config->defScreenShotDir = (files.Path() / "blocked/shots/").string();
    TModalScript script;
    script.Answer("could not be saved", TMsgButton::Ok);
    // Deferred so the command runs inside the loop that script.Wait drives, where the script's
    // timer answers the error dialog it opens.
    QTimer::singleShot(0, frame, [frame] { frame->Command("actScreenshot")->trigger(); });
    script.Wait();
    // Exactly one dialog was answered, and its text must name both the folder and the reason.
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_NE(script.seen[0].find((files.Path() / "blocked/shots/").string()), std::string::npos)
        << script.seen[0];
    EXPECT_NE(script.seen[0].find("folder could not be created"), std::string::npos) << script.seen[0];
    auto* status = frame->findChild<QLabel*>("monitorStatus");
    ASSERT_NE(status, nullptr);
    EXPECT_NE(status->text().indexOf("could not be saved"), -1);
}

} // namespace
