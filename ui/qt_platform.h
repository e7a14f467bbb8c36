#pragma once
// The Qt side of the platform seams: the main loop, timers, the message dialog, progress and monitors.

#include "app/platform.h"

#include <QObject>
#include <map>

class QTimer;
class QWidget;
class QProgressDialog;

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

// QMessageBox with the program's buttons. Closing it with the window's close button (or Escape) counts
// as Cancel when the dialog has it, otherwise No, otherwise Ok.
class TQtMessageDialog : public IMessageDialog {
public:
    TMsgButton Show(const std::string& caption, const std::string& text, TMsgButtons buttons,
                    TMsgButton defaultButton) override;
    static TMsgButton EscapeButton(TMsgButtons buttons);
};

class TQtProgress : public IProgress {
public:
    ~TQtProgress() override;
    void Begin(const std::string& caption, int64_t maximum) override;
    void SetPosition(int64_t position, const std::string& status = {}) override;
    bool Cancelled() const override;
    void End() override;

private:
    QProgressDialog* dialog_ = nullptr;
    int64_t maximum_ = 0;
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
