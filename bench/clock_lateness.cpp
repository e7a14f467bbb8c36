// Measures how late the playback clock's ticks reach the Qt main loop, against their absolute deadlines,
// at 25, 50 and 99 frames per second. Usage: qv_clock_lateness [seconds per rate, default 3]
#include "app/playback_clock.h"
#include "ui/qt_platform.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

struct TLateness {
    uint64_t ticks = 0, lastNumber = 0;
    double sumMs = 0, maxMs = 0;
};

TLateness Measure(QCoreApplication& app, qv::IDispatcher& dispatcher, int fps, int seconds) {
    TLateness result;
    qv::TPlaybackClock clock(dispatcher);
    clock.Start(1000 / fps, 0, [&](const qv::TClockTick& tick) {
        const double late =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tick.deadline)
                .count();
        ++result.ticks;
        result.lastNumber = tick.number;
        result.sumMs += late;
        result.maxMs = std::max(result.maxMs, late);
    });
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &app, [&] { app.quit(); });
    app.exec();
    clock.Stop();
    return result;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    qv::TQtDispatcher dispatcher;
    std::printf("fps  period  ticks  last tick  mean late (ms)  max late (ms)\n");
    for (int fps : {25, 50, 99}) {
        const TLateness r = Measure(app, dispatcher, fps, seconds);
        const int period = 1000 / fps;
        // Every tick up to the last one must have arrived: "ticks" equals "last tick" when none was lost.
        std::printf("%3d  %4d ms  %5llu  %9llu  %14.3f  %13.3f\n", fps, period, (unsigned long long)r.ticks,
                    (unsigned long long)r.lastNumber, r.ticks ? r.sumMs / r.ticks : 0.0, r.maxMs);
    }
    return 0;
}
