#pragma once
// The desktop program's entry: the Qt application object with the handler of unhandled errors,
// the platform services, the single-instance lock and the start-up spine.

#include <QApplication>

namespace qv {

class TStudioApplication : public QApplication {
    Q_OBJECT
public:
    TStudioApplication(int& argc, char** argv);
    // Errors that escape an event handler are logged and shown; the program keeps running.
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs the desktop program; returns the process exit code.
int RunStudio(int argc, char** argv);

} // namespace qv
