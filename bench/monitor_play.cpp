// Plays an animation in its monitor window and reports the frames the window painted per second, what
// a paint cost and the triangles it drew. The studio starts on a data root of its own (a fresh folder
// whose configuration asks nothing at start-up and opens no project; the library in LDRAWDIR); the
// package's first animation plays through its first monitor, whose view is WxH pixels. A run that
// painted nothing fails. With --strip FOLDER it then keeps playing and saves eight pictures of the monitor
// window, a fifth of a second apart (strip-1.png ...), as the window shows them, and prints where the
// view is in them (strip_view: X,Y WxH). Usage (under xvfb-run on a machine without a display):
//   qv_monitor_play PACKAGE.qpk [seconds, default 8] [WxH, default 800x600] [--strip FOLDER]
#include "anim/animation.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "ui/common/studio_managers.h"
#include "ui/scene/monitor_window.h"
#include "ui/workspace/studio.h"
#include "ui/workspace/studio_application.h"
#include "ui/workspace/window_manager.h"
#include "ui/workspace/workspace_window.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace {

// CPU seconds of the whole process (every thread, the rasterizer's too).
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of the calling thread alone: the main thread, which evaluates, paints and hands frames on.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

int Fail(const char* what) {
    std::fprintf(stderr, "qv_monitor_play: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::string strip;
    if (argc > 2 && std::string(argv[argc - 2]) == "--strip") {
        strip = argv[argc - 1];
        argc -= 2;
    }
    if (argc < 2) return Fail("usage: qv_monitor_play PACKAGE.qpk [seconds] [WxH] [--strip FOLDER]");
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 8;
    int width = 800, height = 600;
    if (argc > 3 && std::sscanf(argv[3], "%dx%d", &width, &height) != 2) return Fail("bad size (WxH)");
    // A data root of the bench's own: a user's last project would open beside the package, and a
    // first start would wait on its questions.
    QTemporaryDir home;
    if (!home.isValid() || !QDir(home.path()).mkpath("data")) return Fail("no temporary data root");
    {
        std::ofstream config(home.filePath("data/config.xml").toStdString(), std::ios::binary);
        config << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                  "<QuarvenithConfigFile strucVer=\"1.2\">\r\n <online asked=\"true\" enabled=\"false\"/>\r\n"
                  "</QuarvenithConfigFile>\r\n";
        if (!config) return Fail("could not write the bench's configuration");
    }
    setenv("QUARVENITH_HOME", home.path().toLocal8Bit().constData(), 1);
    int qtArgc = 1;
    qv::TStudioApplication app(qtArgc, argv);
    // A start that waits on a question nobody answers (assets missing beside the program, say) fails
    // the run instead of hanging it; the timer fires inside a dialog's own event loop too.
    QTimer::singleShot(std::chrono::seconds(seconds + 120), [] {
        std::fprintf(stderr, "qv_monitor_play: no result in time: is the studio waiting on a dialog (are "
                             "the assets beside the program)?\n");
        std::_Exit(1);
    });
    qv::TStudio studio;
    if (!studio.Start({})) return Fail("the studio did not start");
    qv::TFrmWorkSpace* main = studio.MainWindow();
    main->resize(width + 400, height + 400);
    if (!WaitFor([main] { return main->WorkspaceInitialized(); }, 20000))
        return Fail("the workspace did not come up");
    qv::TQVXPackage* package = qv::PackageManager->LoadPackageFile(argv[1], false, true);
    auto* animations =
        package ? dynamic_cast<qv::TAnimations*>(package->Container(qv::TStdContainer::Animations)) : nullptr;
    qv::TAnimation* animation = animations && animations->Count() > 0 ? animations->At(0) : nullptr;
    if (!animation || animation->Monitors().Count() == 0) return Fail("no animation with a monitor");
    animation->Monitors().At(0)->ShowWindow(qv::WindowManager->CurrentWorkspace());
    qv::TFrmeMonitorWindow* frame = nullptr;
    WaitFor(
        [&] {
            frame = main->findChild<qv::TFrmeMonitorWindow*>();
            return frame && frame->Panel() && frame->Panel()->GLReady();
        },
        20000);
    if (!frame) return Fail("the monitor window did not open");
    qv::TMonitorPanel* panel = frame->Panel();
    frame->State().SetLayout(qv::mlSingle);
    // The window grows until its view has the asked size (the frame around it is the desktop's).
    QWidget* window = frame->window();
    window->resize(window->width() + width - panel->width(), window->height() + height - panel->height());
    WaitFor([&] { return panel->width() == width && panel->height() == height; }, 5000);
    int paints = 0;
    double paintMs = 0;
    int64_t triangles = 0;
    // The animation's frames the paints showed, so a playback that skips frames to keep its speed shows.
    const int32_t frames = std::max(1, animation->Playback().FrameCount());
    int32_t shown = animation->Playback().CurrentFrame();
    int64_t advanced = 0;
    QObject::connect(panel, &qv::TQVXOpenGlPanel::Painted, [&] {
        const int32_t now = animation->Playback().CurrentFrame();
        advanced += ((now - shown) % frames + frames) % frames;
        shown = now;
        ++paints;
        paintMs += panel->PaintTime();
        triangles += panel->DrawnTriangles();
    });
    // Looping, so that it plays the whole measuring time however short the animation (a playback that
    // ended would leave the window with nothing new to paint, and the rate counted over the stop).
    animation->Playback().SetLoop(true);
    // The first frames build the moving meshes; they are left out.
    animation->Playback().SetMode(qv::pmPlay);
    WaitFor([&] { return paints >= 3; }, 20000);
    paints = 0, paintMs = 0, triangles = 0, advanced = 0;
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = CpuSeconds(), mainStart = ThreadCpuSeconds();
    // The event loop itself, not a polling wait, so the measurement costs nothing.
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double elapsed = static_cast<double>(clock.elapsed()) / 1000;
    const double cpu = CpuSeconds() - cpuStart, mainCpu = ThreadCpuSeconds() - mainStart;
    if (!strip.empty()) {
        const QPoint at = panel->mapTo(window, QPoint(0, 0));
        std::printf("strip_view: %d,%d %dx%d\n", at.x(), at.y(), panel->width(), panel->height());
    }
    for (int i = 1; !strip.empty() && i <= 8; ++i) {
        QEventLoop wait;
        QTimer::singleShot(200, &wait, &QEventLoop::quit);
        wait.exec();
        const QString file = QDir(QString::fromStdString(strip)).filePath(QString("strip-%1.png").arg(i));
        if (!window->grab().save(file)) return Fail("could not save a picture of the strip");
    }
    const bool played = animation->Playback().Running();
    animation->Playback().SetMode(qv::pmStop);
    std::printf("view: %dx%d\npainted_fps: %.1f\npaint_ms: %.1f\ncpu_ms_per_paint: "
                "%.1f\nmain_thread_cpu_ms_per_paint: %.1f\n"
                "animation_fps: %.1f\ndrawn_triangles: %lld\n",
                panel->width(), panel->height(), paints / elapsed, paints ? paintMs / paints : 0.0,
                paints ? cpu * 1000 / paints : 0.0, paints ? mainCpu * 1000 / paints : 0.0,
                static_cast<double>(advanced) / elapsed,
                paints ? static_cast<long long>(triangles / paints) : 0LL);
    studio.Finish();
    // A bench that measured nothing must not pass for one that measured slowness.
    if (paints == 0) return Fail("the monitor painted no frame while playing");
    if (!played) return Fail("the animation stopped before the measuring time was over");
    return 0;
}
