// A new user's export walk: the demo opens on a first start, and from its monitor window's toolbar the
// first three seconds of the walk go out as an animated GIF, as an MP4 video (where ffmpeg is installed)
// and as LDraw frames in an MPD, which the studio's LDraw viewer then opens from the Project menu.
#include "anim/animation.h"
#include "anim/playback.h"
#include "foundation/child_process.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "tests/gui/modal_script.h"
#include "tests/gui/studio_test.h"
#include "ui/browser/ldraw_view_panel.h"
#include "ui/browser/ldraw_viewer.h"
#include "ui/common/gl_panel.h"
#include "ui/common/studio_managers.h"
#include "ui/export/frame_export_dialogs.h"
#include "ui/scene/monitor_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstdint>
#include <filesystem>
#include <iostream>

namespace {

namespace fs = std::filesystem;
using namespace qv;

// The pictures of a GIF (its image descriptors, walking the blocks); -1 when the file is not a GIF.
int GifFrames(const std::string& b) {
    // A GIF starts with a 13-byte header: a 6-byte signature and a 7-byte logical screen
    // descriptor. Anything shorter, or with another signature, gives -1.
    if (b.size() < 13 || (b.substr(0, 6) != "GIF89a" && b.substr(0, 6) != "GIF87a")) return -1;
    // Reads past the end come back as 0, so a truncated file makes skipBlocks stop at the end
    // instead of indexing beyond the string.
    const auto byte = [&](size_t i) { return i < b.size() ? static_cast<uint8_t>(b[i]) : 0; };
    size_t i = 13;
    // Bit 0x80 of the packed byte at offset 10 announces a global colour table of 3 << (n + 1)
    // bytes, with n the low three bits; n = 7 gives 3 << 8 = 768 bytes to skip.
    if (byte(10) & 0x80) i += 3u << ((byte(10) & 7) + 1);
    // Data sub-blocks each begin with their length byte and the run ends at a zero-length block;
    // the final ++i steps over that terminator.
    const auto skipBlocks = [&] {
        // Each pass jumps over the length byte and the data it announces, e.g. a length of 4 moves
        // i on by 5.
        while (i < b.size() && byte(i) != 0)
            i += byte(i) + 1u;
        ++i;
    };
    int frames = 0;
    // Each pass reads one top-level block introducer and skips the whole block, counting only
    // image descriptors.
    while (i < b.size()) {
        const uint8_t kind = byte(i);
        // The trailer byte 0x3B closes a well-formed file, so the count so far is the answer.
        if (kind == 0x3B) return frames;
        if (kind == 0x21) {
            // An extension is the 0x21 introducer plus a label byte, hence the 2 bytes, then its
            // sub-blocks; the per-frame graphic control extensions are skipped here and not
            // counted.
            i += 2;
            skipBlocks();
        } else if (kind == 0x2C) {
            // Each 0x2C image descriptor is one picture of the animation.
            ++frames;
            // The descriptor is 10 bytes: separator, left, top, width and height as 2 bytes each,
            // and the packed flags at offset 9.
            const uint8_t flags = byte(i + 9);
            i += 10;
            // A local colour table follows when bit 0x80 is set, sized by the same formula as the
            // global one.
            if (flags & 0x80) i += 3u << ((flags & 7) + 1);
            ++i; // the LZW code size
            skipBlocks();
        } else {
            // Any other introducer means the block walk has lost its place, so the file is not
            // counted as a GIF.
            return -1;
        }
    }
    // The bytes ran out before a 0x3B trailer.
    return -1; // no trailer
}

// Presses `name` on the monitor's toolbar, where the user finds it.
void Press(TFrmeMonitorWindow* monitor, const char* name) {
    // The command must be on this named toolbar, be enabled, and be clicked through its
    // QToolButton, so the test takes the same path as the user's click. The ASSERTs only return
    // from this void function, which is why callers wrap Press in ASSERT_NO_FATAL_FAILURE.
    auto* bar = monitor->findChild<QToolBar*>("monitorToolBar");
    ASSERT_NE(bar, nullptr);
    QAction* command = monitor->Command(name);
    ASSERT_NE(command, nullptr) << name;
    ASSERT_TRUE(bar->actions().contains(command)) << name << " is not on the monitor's toolbar";
    ASSERT_TRUE(command->isEnabled()) << name;
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(command));
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

TEST(ExportWalk, TheDemosFirstThreeSecondsAsGifVideoAndLDrawFramesTheViewerOpens) {
    QElapsedTimer clock;
    clock.start();
    qvtest::TTempDir home, out;
    // An empty temporary directory as QUARVENITH_HOME, restored when the test ends, lets
    // StartFirstTime see a first start.
    qvtest::TScopedEnv homeEnv{"QUARVENITH_HOME", home.Path().c_str()};
    const fs::path starter = qvtest::BinDir() / "ldraw-starter";
    // The starter library in the build tree must hold this part before LDRAWDIR is pointed at it.
    ASSERT_TRUE(fs::exists(starter / "parts/973.dat"));
    qvtest::TScopedEnv ldrawEnv{"LDRAWDIR", starter.c_str()};
    TStudio studio;
    TFrmWorkSpace* main = qvtest::StartFirstTime(studio);
    ASSERT_NE(main, nullptr);
    auto* monitor = main->findChild<TFrmeMonitorWindow*>();
    ASSERT_NE(monitor, nullptr);
    // A first start leaves exactly one package, the demo, whose first animation is the walk.
    std::vector<TQVXPackage*> packages = PackageManager->Group(false).Packages();
    ASSERT_EQ(packages.size(), 1u);
    TAnimation& demo = *dynamic_cast<TAnimations*>(packages[0]->Container(TStdContainer::Animations))->At(0);
    // At 25 fps, three seconds are 75 frames, numbered 0 to 74, which is where kFrames comes from.
    ASSERT_EQ(demo.Playback().Fps(), 25);
    // The first three seconds: frames 0 to 74, the playback interval the dialogs' "Interval" takes.
    demo.Playback().SetInterval(0, 74);
    demo.Playback().SetIntervalEnabled(true);
    constexpr int kFrames = 75;

    // The pictures come from the export rectangle.
    ASSERT_NO_FATAL_FAILURE(Press(monitor, "actFrameBufferExport"));
    // The GIF and video exports below take their pictures from this rectangle, so the toggle must
    // be on first.
    ASSERT_TRUE(monitor->Command("actFrameBufferExport")->isChecked());

    // (a) The animated GIF.
    const fs::path gif = out.Path() / "gif" / "demo walk.gif";
    {
        // The script is set up before the press because the dialog is modal: Handle fills and
        // confirms the export dialog, and Answer closes the message containing "completed
        // successfully". Wait allows up to 300000 ms, five minutes.
        qvtest::TModalScript script;
        script
            .Handle([&](QWidget* w) {
                auto* d = qobject_cast<TfrmFrameBufferExport*>(w);
                ASSERT_NE(d, nullptr) << "the GIF dialog";
                // Index 1 of the range combo takes the playback interval 0 to 74 set above.
                d->range->setCurrentIndex(1); // the interval
                d->file->setText(QString::fromStdString(gif.string()));
                d->findChild<QPushButton*>("Ok")->click();
            })
            .Answer("completed successfully", TMsgButton::Ok);
        ASSERT_NO_FATAL_FAILURE(Press(monitor, "actExpGIF"));
        script.Wait(300000);
    }
    const std::string gifBytes = qvtest::ReadFile(gif);
    ASSERT_GT(gifBytes.size(), 100u);
    EXPECT_EQ(gifBytes.substr(0, 6), "GIF89a");
    // GifFrames counts image descriptors, so the export must have written one picture per frame of
    // the interval.
    EXPECT_EQ(GifFrames(gifBytes), kFrames);
    const QImage firstPicture(QString::fromStdString(gif.string()));
    EXPECT_FALSE(firstPicture.isNull());
    // The first picture is kept as a PNG beside the binaries so it can be looked at after a run.
    firstPicture.save(QString::fromStdString((qvtest::BinDir() / "export-walk-gif-first.png").string()));

    // (b) The MP4 video, where ffmpeg is installed.
    if (FindExecutable("ffmpeg").empty() || FindExecutable("ffprobe").empty()) {
        // Without either tool the video part is skipped with a note, not failed.
        std::cout << "[  NOTE    ] ffmpeg or ffprobe is not installed (Debian: apt-get install ffmpeg): the "
                     "video export is not checked\n";
    } else {
        const fs::path mp4 = out.Path() / "video" / "demo walk.mp4";
        qvtest::TModalScript script;
        script
            .Handle([&](QWidget* w) {
                auto* d = qobject_cast<TfrmFrameBufferExport*>(w);
                ASSERT_NE(d, nullptr) << "the video dialog";
                // The dialog is expected to keep the range chosen in the GIF dialog, so nothing is
                // set here.
                EXPECT_EQ(d->range->currentIndex(), 1) << "the video takes the GIF's range";
                d->file->setText(QString::fromStdString(mp4.string()));
                d->findChild<QPushButton*>("Ok")->click();
            })
            .Answer("completed successfully", TMsgButton::Ok);
        ASSERT_NO_FATAL_FAILURE(Press(monitor, "actExpVideo"));
        script.Wait(300000);
        ASSERT_TRUE(fs::exists(mp4));
        // ffprobe decodes the first video stream (-count_frames) and prints only nb_read_frames
        // with no key (csv=p=0), e.g. "75". atoi reads that leading number. The run is limited to
        // two minutes.
        const TCapturedRun probe =
            RunCaptured("ffprobe",
                        {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                         "stream=nb_read_frames", "-of", "csv=p=0", mp4.string()},
                        {}, std::chrono::minutes(2));
        ASSERT_TRUE(probe.started) << probe.error;
        EXPECT_EQ(probe.exitCode, 0) << probe.output;
        EXPECT_EQ(std::atoi(probe.output.c_str()), kFrames) << probe.output;
    }

    // (c) The same frames as LDraw files in an MPD, outside the export rectangle's mode.
    ASSERT_NO_FATAL_FAILURE(Press(monitor, "actFrameBufferExport"));
    ASSERT_FALSE(monitor->Command("actFrameBufferExport")->isChecked());
    const fs::path ldr = out.Path() / "ldraw";
    {
        qvtest::TModalScript script;
        script
            .Handle([&](QWidget* w) {
                auto* d = qobject_cast<TfrmExportLDR*>(w);
                ASSERT_NE(d, nullptr) << "the LDraw dialog";
                d->range->setCurrentIndex(1); // the interval
                // The folder is passed with a trailing "/".
                d->dir->setText(QString::fromStdString(ldr.string() + "/"));
                d->createMpd->setChecked(true);
                d->mpdName->setText("demo.mpd");
                d->findChild<QPushButton*>("Ok")->click();
            })
            .Answer("completed successfully", TMsgButton::Ok);
        ASSERT_NO_FATAL_FAILURE(Press(monitor, "actExpLDR"));
        script.Wait(300000);
    }
    const std::string mpd = qvtest::ReadFile(ldr / "demo.mpd");
    // rfind(..., 0) == 0 holds only when the MPD starts with this header line, which carries the
    // CRLF ending and the frame count 75.
    EXPECT_EQ(mpd.rfind("0 //Animation export MPD, 75 frame(s).\r\n", 0), 0u) << mpd.substr(0, 200);
    demo.Playback().SetMode(pmStop);

    // The user opens the MPD from the Project menu and sees the figure.
    {
        qvtest::TModalScript script;
        script.Browse(ldr.string() + "/", "demo.mpd");
        auto* open = main->findChild<QAction*>("actPrgOpenLDraw");
        ASSERT_NE(open, nullptr);
        // The trigger is queued on the event loop instead of being called here, so it runs while
        // script.Wait is processing events and the script can answer the browser it opens.
        QTimer::singleShot(0, open, &QAction::trigger);
        script.Wait(60000);
    }
    TLDrawViewerFrame* viewer = nullptr;
    // WaitFor polls until the viewer frame exists as a child of the main window, up to 60 s.
    ASSERT_TRUE(
        qvtest::WaitFor([&] { return (viewer = main->findChild<TLDrawViewerFrame*>()) != nullptr; }, 60000));
    TLDrawViewPanel* panel = viewer->Panel();
    // The viewer must have a ready GL context and at least one instance from the MPD, within 120
    // s.
    ASSERT_TRUE(qvtest::WaitFor([&] { return panel->GLReady() && !panel->Instances().empty(); }, 120000))
        << "the viewer shows no part of the MPD";
    const QImage picture = panel->RenderedImage();
    picture.save(QString::fromStdString((qvtest::BinDir() / "export-walk-viewer.png").string()));
    ASSERT_FALSE(picture.isNull());
    // The top-left pixel is taken as the background colour. More than 1% of the pixels must differ
    // from it; an 800 x 600 picture needs over 4800.
    const QRgb corner = picture.pixel(0, 0);
    int differing = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            differing += picture.pixel(x, y) != corner;
    EXPECT_GT(differing, picture.width() * picture.height() / 100)
        << "the figure shows in front of the background";
    // elapsed() is in milliseconds, so dividing by 1000.0 gives seconds.
    std::cout << "[  NOTE    ] the walk took " << clock.elapsed() / 1000.0 << " s\n";
}

} // namespace
