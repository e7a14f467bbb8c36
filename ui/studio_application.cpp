/*
 * Starts and runs the Qt studio. RunStudio builds the application object, the single-instance
 * guard, the splash and the platform services. It then registers the startup steps on the
 * application spine and runs InitializeApplication. On success it shows the workspace windows and
 * enters the event loop. Termination signals reach the loop through a socket pair, and
 * CloseOnSignal closes the main window by the normal route. The application's notify keeps
 * exceptions from escaping event handlers.
 */
#include "ui/studio_application.h"

#include "app/config.h"
#include "app/config_steps.h"
#include "app/language.h"
#include "app/log.h"
#include "app/paths.h"
#include "app/resource_manager.h"
#include "app/startup.h"
#include "app/version.h"
#include "ldraw/ld_library.h"
#include "model/model_steps.h"
#include "model/object_manager.h"
#include "model/package_manager.h"
#include "model/tree_nodes.h"
#include "ui/about_window.h"
#include "ui/missing_files_dialog.h"
#include "ui/qt_config_services.h"
#include "ui/qt_platform.h"
#include "ui/single_instance.h"
#include "ui/window_manager.h"
#include "ui/workspace_window.h"

#include <QDialog>
#include <QHelpEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QToolTip>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace qv {

namespace {

// Index 0 is written by the signal handler, and index 1 is watched by the event loop.
int g_signalFd[2] = {-1, -1};

void OnTerminationSignal(int) {
    char c = 1;
    // The handler only writes one byte, which is async-signal-safe; the real work happens later in
    // the event loop.
    [[maybe_unused]] ssize_t n = ::write(g_signalFd[0], &c, 1);
}

// SIGTERM and SIGINT close the main window the normal way, so shut-down still saves and logs.
void InstallTerminationHandler(std::function<void()> onSignal) {
    // If the socket pair cannot be made, no handler is installed and the signals keep their
    // default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFd) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalFd[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [onSignal] {
        char c;
        // The byte is drained so the notifier does not fire again for the same signal.
        [[maybe_unused]] ssize_t n = ::read(g_signalFd[1], &c, 1);
        onSignal();
    });
    struct sigaction sa {};
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume rather than fail.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

// Tooltips stay up for 10 seconds, long enough to read a hint of a sentence or two.
class TTooltipPause : public QObject {
public:
    static constexpr int kHidePauseMs = 10000;
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::ToolTip || !widget || widget->toolTip().isEmpty() ||
            widget->toolTipDuration() > 0)
            return false;
        auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), widget->toolTip(), widget, {}, kHidePauseMs);
        // Returning true consumes the event, so Qt does not also show its default tooltip.
        return true;
    }
};

// Closes the main window on a termination signal. A question may be up (a first start asks for the
// LDraw folder): it is answered with its Escape button first, and the window closes once the code that
// asked has moved on, so shut-down still runs in order and saves the settings.
void CloseOnSignal(QPointer<TFrmWorkSpace> mainWindow) {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        // The check repeats every 50 ms until no modal widget remains, and then it closes the main
        // window.
        QTimer::singleShot(50, qApp, [mainWindow] { CloseOnSignal(mainWindow); });
        return;
    }
    if (mainWindow)
        mainWindow->close();
    else
        QApplication::quit();
}

} // namespace

TStudioApplication::TStudioApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TStudioApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        // An exception from an event handler is logged and the event counts as unhandled; it does
        // not leave the event loop.
        if (Log) Log->HandleUnhandled(e.what());
    } catch (...) {
        if (Log) Log->HandleUnhandled("unknown error");
    }
    return false;
}

int RunStudio(int argc, char** argv) {
    TStudioApplication app(argc, argv);
    TQtPlatform platform;
    TQtSingleInstance instance(ToQt(DataRoot()));
    TQtSplashHost splash;
    TApplicationSpine spine;
    Spine = &spine;
    spine.SetSingleInstance(&instance);
    spine.SetSplashHost(&splash);

    TQtFolderChooser folderChooser;
    TQtHttpFetcher fetcher;
    TQtUrlOpener urlOpener;
    TConfigStepServices configServices;
    configServices.folderChooser = &folderChooser;
    configServices.fetcher = &fetcher;
    configServices.opener = &urlOpener;
    RegisterConfigSteps(spine, configServices);

    // This QPointer becomes null if the window is destroyed, so later uses check it.
    QPointer<TFrmWorkSpace> mainWindow;
    spine.SetStep(TStartStep::SetTitle, [] {
        QApplication::setApplicationName(kProductName);
        QApplication::setApplicationDisplayName(kProductName);
        return true;
    });
    spine.SetStep(TStartStep::TooltipPause, [&app] {
        app.installEventFilter(new TTooltipPause(&app));
        return true;
    });
    RegisterLanguageSteps(
        spine, [] { return Config ? Config->languageFile : std::string(); },
        [](const std::string& file) {
            if (Config) Config->languageFile = file;
        },
        {[] {
            if (Config) Config->ApplyTexts();
        }});
    RegisterResourceSteps(spine);
    RegisterLDrawSteps(spine, &urlOpener);

    RegisterModelSteps(spine);
    RegisterPackageSteps(spine, ConnectPackageManager);
    spine.SetStep(TStartStep::CreateWindowManager, [] {
        CreateWindowManager();
        WindowManager->SetDefaultRoot(
            []() -> TQVXObject* { return ObjectManager ? &ObjectManager->Root() : nullptr; });
        return true;
    });
    spine.SetStep(TStartStep::CreateWorkspaces, [&] {
        WindowManager->CreateWorkspaces(false);
        TWorkSpace* main = WindowManager->MainWorkspace();
        mainWindow = main ? main->window : nullptr;
        // Startup fails at this step when no main workspace window was created.
        return mainWindow != nullptr;
    });
    spine.SetStep(TWorkspaceStep::StartWindowTimer, [] {
        if (WindowManager) WindowManager->StartPlacementTimer();
    });
    // The main window is still inside its own close: the manager lets the windows go later.
    spine.SetStep(TDeinitStep::FreeWindowManager, [] { FreeWindowManager(); });

    std::vector<std::string> arguments;
    // argv[0] is skipped; only the user's arguments reach the spine.
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    const bool ok = spine.InitializeApplication(arguments);
    int code = 0;
    if (ok) {
        if (LDLibrary) LDLibrary->SetMissingFilesView(ShowMissingLDrawFiles);
        // A file handed over by a second instance brings the main window forward and then goes to
        // the spine.
        instance.SetReceiver([&](const std::string& file) {
            if (mainWindow) mainWindow->BringToFront();
            spine.ReceiveHandOver(file);
        });
        InstallTerminationHandler([&] { CloseOnSignal(mainWindow); });
        for (const auto& ws : WindowManager->WorkspaceList())
            if (ws->window) ws->window->show();
        // Every workspace window is shown before the placement rule runs, so the rule works on
        // visible windows.
        WindowManager->ApplyPlacementRule();
        code = app.exec();
    } else if (!spine.AnotherInstance()) {
        // A failed start gives exit code 1, unless another instance took over, in which case the
        // code stays 0.
        code = 1;
    }
    spine.FinalizeApplication();
    Spine = nullptr;
    // If the window is already gone, data() is null and delete does nothing.
    delete mainWindow.data();
    return code;
}

} // namespace qv
