#pragma once
// The Qt side of the platform seams: the main loop, timers, the message dialog, progress and monitors.

#include "app/platform.h"
#include "ui/common/progress_window.h"
#include "ui/common/universal_dialog.h"

#include <QObject>
#include <map>

class QTimer;
class QWidget;

namespace qv {

class TQtDispatcher : public IDispatcher {
public:
    void Post(std::function<void()> work) override;
};

class TQtTimerService : public ITimerService {
public:
    ~TQtTimerService() override;
    TTimerId Start(int intervalMs, std::function<void()> tick) override;
    void Stop(TTimerId id) override;

private:
    std::map<TTimerId, QTimer*> timers_;
    TTimerId nextId_ = 1;
};

class TQtMonitorList : public IMonitorList {
public:
    std::vector<TMonitorInfo> Monitors() const override;
};

// Owns the Qt services and installs them into Platform() for its lifetime.
class TQtPlatform {
public:
    TQtPlatform();
    ~TQtPlatform();

private:
    TQtDispatcher dispatcher_;
    TQtTimerService timers_;
    TQtMessageDialog dialog_;
    TQtProgress progress_;
    TQtMonitorList monitors_;
    TPlatform previous_;
};

QString ToQt(const std::string& s);
std::string FromQt(const QString& s);

} // namespace qv
