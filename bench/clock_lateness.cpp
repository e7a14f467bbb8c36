// Measures how late the playback clock's ticks reach the Qt main loop, against their absolute deadlines,
// at 25, 50 and 99 frames per second; then plays an animation whose evaluation is slower than a frame
// and shows that playback keeps its speed by skipping frames.
// Usage: qv_clock_lateness [seconds per run, default 3]
#include "anim/playback.h"
#include "app/playback_clock.h"
#include "ui/common/qt_platform.h"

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

// An animation whose every evaluation takes `evaluationMs`; evaluations are coalesced as the real one's.
class TSlowAnimation : public qv::IPlaybackHost {
public:
    TSlowAnimation(qv::IDispatcher& dispatcher, int evaluationMs)
        : dispatcher_(dispatcher), clock_(dispatcher), evaluationMs_(evaluationMs) {}
    int64_t MainSequenceLength() const override { return 3600 * 1000; }
    void StartTimer(int periodMs) override {
        clock_.Start(periodMs, 0, [this](const qv::TClockTick&) {
            ++ticks;
            playback.Tick();
        });
    }
    void StopTimer() override { clock_.Stop(); }
    void QueueEvaluation() override {
        if (pending_) return;
        pending_ = true;
        dispatcher_.Post([this] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(evaluationMs_);
            while (std::chrono::steady_clock::now() < end) {
            }
            ++evaluations;
            pending_ = false;
        });
    }
    void PlaybackChanged() override {}

    qv::TAnimationPlaybackData data{nullptr, 50, nullptr};
    qv::TAnimationIntervalData interval{nullptr, nullptr};
    qv::TAnimationPlayback playback{*this, data, interval};
    uint64_t ticks = 0, evaluations = 0;

private:
    qv::IDispatcher& dispatcher_;
    qv::TPlaybackClock clock_;
    int evaluationMs_;
    bool pending_ = false;
};

void PlaySlowly(QCoreApplication& app, qv::IDispatcher& dispatcher, int seconds) {
    std::printf("\nfps  evaluation  ticks  frames played  evaluations  speed (played / due)\n");
    for (int evaluationMs : {5, 30, 75}) {
        TSlowAnimation animation(dispatcher, evaluationMs);
        animation.playback.SetMode(qv::pmPlay);
        const auto start = std::chrono::steady_clock::now();
        QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &app, [&] { app.quit(); });
        app.exec();
        animation.playback.SetMode(qv::pmStop);
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const int fps = animation.playback.Fps();
        std::printf("%3d  %7d ms  %5llu  %13d  %11llu  %19.3f\n", fps, evaluationMs,
                    (unsigned long long)animation.ticks, animation.playback.CurrentFrame(),
                    (unsigned long long)animation.evaluations,
                    animation.playback.CurrentFrame() / (elapsed * fps));
    }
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
    PlaySlowly(app, dispatcher, seconds);
    return 0;
}
