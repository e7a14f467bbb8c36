/*
 * Implements the Qt side of the platform services: UTF-8 string conversion, posting work to the
 * main thread, id-keyed timers and the screen list. TQtPlatform puts its own services into the
 * global Platform() record when it is built and puts the previous record back when it is
 * destroyed. Its members must therefore outlive every call made through Platform() while it is
 * installed.
 */
#include "ui/common/qt_platform.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace qv {

// The byte count is passed explicitly, so embedded NUL bytes are kept instead of ending the text.
QString ToQt(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string FromQt(const QString& s) {
    return s.toUtf8().toStdString();
}

void TQtDispatcher::Post(std::function<void()> work) {
    // Safe from any thread: the call is queued to the application object's (main) thread.
    QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

TQtTimerService::~TQtTimerService() {
    for (auto& [id, timer] : timers_)
        delete timer;
}

// Ids start at 1 and grow by one per call and are not reused, so Stop with a stale id finds
// nothing and returns. The timer has no parent: the map owns it until Stop or the destructor.
ITimerService::TTimerId TQtTimerService::Start(int intervalMs, std::function<void()> tick) {
    auto* timer = new QTimer();
    timer->setInterval(intervalMs);
    QObject::connect(timer, &QTimer::timeout, std::move(tick));
    timer->start();
    TTimerId id = nextId_++;
    timers_[id] = timer;
    return id;
}

void TQtTimerService::Stop(TTimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    it->second->deleteLater(); // the timer may be stopped from inside its own tick
    timers_.erase(it);
}

// Each entry holds both the screen's full geometry and its available area, so the work fields are
// never larger than the full ones.
std::vector<TMonitorInfo> TQtMonitorList::Monitors() const {
    std::vector<TMonitorInfo> list;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* s : QGuiApplication::screens()) {
        TMonitorInfo m;
        const QRect g = s->geometry(), a = s->availableGeometry();
        m.x = g.x(), m.y = g.y(), m.width = g.width(), m.height = g.height();
        m.workX = a.x(), m.workY = a.y(), m.workWidth = a.width(), m.workHeight = a.height();
        m.primary = s == primary;
        list.push_back(m);
    }
    return list;
}

// The initializer copies the current record before the body installs the addresses of this
// object's members, which stay valid only while it lives.
TQtPlatform::TQtPlatform() : previous_(Platform()) {
    Platform() = TPlatform{&dispatcher_, &timers_, &dialog_, &progress_, &monitors_};
}

TQtPlatform::~TQtPlatform() {
    Platform() = previous_;
}

} // namespace qv
