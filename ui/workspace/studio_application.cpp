#include "ui/workspace/studio_application.h"

#include "app/log.h"
#include "ui/workspace/studio.h"
#include "ui/workspace/workspace_window.h"

#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <functional>
#include <sys/socket.h>
#include <unistd.h>

namespace qv {

namespace {

int g_signalFd[2] = {-1, -1};

void OnTerminationSignal(int) {
    char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalFd[0], &c, 1);
}

// SIGTERM and SIGINT close the main window the normal way, so shut-down still saves and logs.
void InstallTerminationHandler(std::function<void()> onSignal) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFd) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalFd[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [onSignal] {
        char c;
        [[maybe_unused]] ssize_t n = ::read(g_signalFd[1], &c, 1);
        onSignal();
    });
    struct sigaction sa {};
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

// Closes the main window on a termination signal. A question may be up (a first start asks for the
// LDraw folder): it is answered with its Escape button first, and the window closes once the code that
// asked has moved on, so shut-down still runs in order and saves the settings.
void CloseOnSignal(QPointer<TFrmWorkSpace> mainWindow) {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        QTimer::singleShot(50, qApp, [mainWindow] { CloseOnSignal(mainWindow); });
        return;
    }
    if (mainWindow)
        mainWindow->CloseWithoutQuestions();
    else
        QApplication::quit();
}

} // namespace

TStudioApplication::TStudioApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TStudioApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        Logger().HandleUnhandled(e.what());
    } catch (...) {
        Logger().HandleUnhandled("unknown error");
    }
    return false;
}

int RunStudio(int argc, char** argv) {
    TStudioApplication app(argc, argv);
    TStudio studio;
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    int code = 0;
    if (studio.Start(arguments)) {
        QPointer<TFrmWorkSpace> mainWindow = studio.MainWindow();
        InstallTerminationHandler([mainWindow] { CloseOnSignal(mainWindow); });
        code = app.exec();
    } else if (!studio.AnotherInstance()) {
        code = 1;
    }
    studio.Finish();
    return code;
}

} // namespace qv
