/*
 * Assembles the studio's start-up and shut-down on the application spine. `TStudio` owns one
 * `TParts`, holding the platform services, the single-instance guard, the splash host, the spine,
 * the choosers and the objects made during start-up. `RegisterSteps`, run from the constructor,
 * wires these into the spine and adds the steps that create the script engine, the input manager
 * and the window manager, each with a matching free step. `Start` runs the spine's initialization,
 * routes handed-over files and shows the workspaces. `Finish` tears everything down once.
 */
#include "ui/workspace/studio.h"

#include "anim/animation.h"
#include "rig/rig_classes.h"
#include "ui/common/studio_managers.h"
#include "ui/input/tablet_studio.h"
#include "ui/rig/rig_dialogs_qt.h"
#include "ui/scene/scene_dialogs.h"

#include "anim/anim_deletions.h"
#include "anim/script_host.h"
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
#include "script/script_engine.h"
#include "ui/workspace/about_window.h"
#include "ui/rig/actor_window.h"
#include "ui/anim/animation_window.h"
#include "ui/anim/control_board.h"
#include "ui/workspace/demo_start.h"
#include "ui/anim/element_list_dialog.h"
#include "ui/anim/freehand_window.h"
#include "ui/browser/file_choosers.h"
#include "ui/browser/ldraw_viewer.h"
#include "ui/browser/missing_files_dialog.h"
#include "ui/scene/monitor_window.h"
#include "ui/rig/part_window.h"
#include "ui/workspace/program_icon.h"
#include "ui/config/qt_config_services.h"
#include "ui/common/qt_platform.h"
#include "ui/anim/object_action_editors.h"
#include "ui/anim/sequence_window.h"
#include "ui/wizards/channel_wizard_dialog.h"
#include "ui/script/script_action_window.h"
#include "ui/workspace/single_instance.h"
#include "ui/workspace/suggestion_db.h"
#include "ui/workspace/window_manager.h"
#include "ui/workspace/workspace_window.h"
#include "ui/common/progress_window.h"
#include "ui/input/control_node_services.h"
#include "ui/input/input_devices_panel.h"
#include "input/control_panel_nodes.h"
#include "ui/input/joystick_link_dialog.h"
#include "input/input_manager.h"
#include "anim/live_input.h"
#include "model/workspace_link.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

namespace qv {

namespace {

// Tooltips stay up for 10 seconds, long enough to read a hint of a sentence or two.
class TTooltipPause : public QObject {
public:
    static constexpr int kHidePauseMs = 10000;
    using QObject::QObject;
    // Only tooltip events of widgets that have a tooltip but no duration of their own are taken
    // over. Returning true keeps Qt from showing the same tip again with its default timeout.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::ToolTip || !widget || widget->toolTip().isEmpty() ||
            widget->toolTipDuration() > 0)
            return false;
        auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), widget->toolTip(), widget, {}, kHidePauseMs);
        return true;
    }
};

} // namespace

struct TStudio::TParts {
    TQtPlatform platform;
    // The data root is the single-instance key, so separate installations each get their own lock
    // and socket.
    TQtSingleInstance instance{ToQt(DataRoot())};
    TQtSplashHost splash;
    TApplicationSpine spine;
    TQtFolderChooser folderChooser;
    TQtHttpFetcher fetcher;
    TQtUrlOpener urlOpener;
    TConfigStepServices configServices;
    // `QPointer` turns null when the window is deleted elsewhere, so later checks see it gone.
    QPointer<TFrmWorkSpace> mainWindow;
    std::unique_ptr<TScriptEngine> scriptEngine;
    // Joysticks: read every 10 ms (within a frame at 99 fps) and at every evaluation of what they drive.
    std::unique_ptr<TInputManager> input;
    QPointer<QTimer> inputTimer;
    // Set by the first `Finish`, so the call from the destructor after an explicit one does
    // nothing.
    bool finished = false;

    void RegisterSteps();
};

void TStudio::TParts::RegisterSteps() {
    // The global `Spine` points at this spine until `Finish` clears it.
    Spine = &spine;
    spine.SetSingleInstance(&instance);
    spine.SetSplashHost(&splash);
    configServices.folderChooser = &folderChooser;
    configServices.fetcher = &fetcher;
    configServices.opener = &urlOpener;
    RegisterConfigSteps(spine, configServices);
    spine.SetStep(TStartStep::SetTitle, [] {
        QApplication::setApplicationName(kProductName);
        QApplication::setApplicationDisplayName(kProductName);
        QApplication::setWindowIcon(ProgramIcon());
        return true;
    });
    spine.SetStep(TStartStep::TooltipPause, [] {
        // The filter is parented to `qApp`, so it is freed with the application.
        qApp->installEventFilter(new TTooltipPause(qApp));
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
    // The library reads the configuration live: the preferences dialog may change its folders.
    RegisterLDrawSteps(spine, StudioManagers().library, &urlOpener, [] {
        return Config ? TLDLibrarySettings::FromConfig(*Config) : TLDLibrarySettings::Headless();
    });
    RegisterLDrawViewer(spine);

    // Packages read their parts, and the rigging objects ask through the studio's dialogs.
    RegisterRigClasses();
    RegisterAnimClasses();
    InstallAniElmChooser();
    InstallSequenceWizard();
    // The editing windows' states draw from the configuration and library the start-up made.
    const TEditStateServicesSource editServices = [] {
        // `Config` and `LDLibrary` are read each time the source is called, after start-up has
        // made them, not when this is registered.
        return TEditStateServices{Config, LDLibrary, StudioSuggestionsAvailable};
    };
    RegisterPartWindow(editServices);
    RegisterActorWindow(editServices);
    RegisterAnimationWindow();
    RegisterSequenceWindow();
    // The board, the joystick links and the panel editor share one copy of an animation's panels.
    RegisterControlPanelWindow(
        {.panels = [this](TAnimation& animation) -> std::shared_ptr<TControlPanelSet> {
             // Before the input manager exists, or after it is freed, windows get no shared
             // panels.
             return input ? input->Panels(animation) : nullptr;
         },
         .linkJoystick =
             [this](TAnimation& animation, const std::string& group, QWidget* parent) {
                 if (input) LinkGroupToJoystick(*input, animation, group, parent);
             }});
    RegisterMonitorWindow();
    RegisterScriptActionWindow();
    RegisterFreeHandActionWindow();
    RegisterObjectActionEditors();
    // The script actions compile with the studio's engine, which logs to the program's log.
    spine.InsertStep(StepAfter(TStartStep::CreateResources), "CreateScriptEngine", [this] {
        scriptEngine = std::make_unique<TScriptEngine>(&Logger());
        SetScriptEngine(scriptEngine.get());
        return true;
    });
    spine.InsertStep(StepAfter(TFreeStep::Library), "FreeScriptEngine", [this] {
        SetScriptEngine(nullptr);
        scriptEngine.reset();
    });
    spine.InsertStep(StepAfter(TStartStep::CreateProjectManager), "CreateInputManager", [this] {
        input = std::make_unique<TInputManager>(
            TInputServices{.log = &Logger(),
                           .profiles = Config && Config->Root() ? Config->Root()->FindOrAddChild("Joysticks") : nullptr,
                           .managers = &StudioManagers(),
                           .joysticksEnabled = spine.JoysticksEnabled(),
                           .makeBackend = {},
                           .tabletEnabled = spine.TabletEnabled()});
        input->Start();
        TKQXMLElement* tabletSettings =
            Config && Config->Root() ? Config->Root()->FindOrAddChild("Tablet") : nullptr;
        StartStudioTablet(*input, tabletSettings, StudioManagers());
        ManagerLinks().input = input.get();
        RegisterInfoPanelClass("TFrmeInputDevicesInfo", [this](TQVXObject&, QWidget* parent) -> QWidget* {
            return input ? new TFrmeInputDevices(*input, StudioManagers(), parent) : nullptr;
        });
        // Exports and renders see the animation as it is, not as the sticks move meanwhile.
        SetLongTaskObserver([this](bool running) {
            // While a long task runs, input is switched off, and it is switched on again when the
            // task ends.
            if (input) input->SetInputEnabled(!running);
        });
        // Every animation's panels, groups and controls in the tree below its Control Panels node, once
        // the container's package element and the animation's elements are there.
        SetControlPanelsShower([this](TControlPanels& container) {
            // Deferred to a later turn of the event loop. The container is found again through its
            // handle, so one deleted meanwhile is skipped.
            QTimer::singleShot(0, qApp, [this, handle = container.Handle()] {
                auto* c = handle.As<TControlPanels>();
                auto* animation = c ? dynamic_cast<TAnimation*>(c->Parent()) : nullptr;
                if (animation && input)
                    ShowControlPanelNodes(*c, input->Panels(*animation), StudioControlNodeServices());
            });
        });
        SetJoystickLinkRunner([this](TAnimation& animation, IWorkspace*) {
            if (!input) return;
            TfrmJoystickLink dialog(*input, StudioManagers(), nullptr, 0, QApplication::activeWindow());
            dialog.SetAnimation(&animation);
            dialog.exec();
        });
        // Only live input is polled: every 10 ms, by a timer owned by `qApp`.
        if (input->Live()) {
            inputTimer = new QTimer(qApp);
            QObject::connect(inputTimer, &QTimer::timeout, [this] {
                if (input) input->Poll();
            });
            inputTimer->start(10);
        }
        return true;
    });
    // Input is freed before the projects. The callbacks that reach it are cleared first, then it
    // is stopped, then the tablet and the manager are released.
    spine.InsertStep(StepBefore(TFreeStep::Projects), "FreeInputManager", [this] {
        // Deleting through a null `QPointer` does nothing when no timer was made.
        delete inputTimer.data();
        SetJoystickLinkRunner(nullptr);
        SetControlPanelsShower(nullptr);
        // Windows opened later (another studio in the same process) keep panels of their own.
        RegisterControlPanelWindow();
        SetLongTaskObserver(nullptr);
        // Cleared only while it still points at this manager.
        if (ManagerLinks().input == input.get()) ManagerLinks().input = nullptr;
        if (input) input->Stop();
        StudioTablet().reset();
        input.reset();
    });
    InstallRigDialogs();
    InstallSceneDialogs();
    RegisterModelSteps(spine, StudioManagers(), StudioProjectHost(folderChooser), &StartupSettings);
    RegisterPackageSteps(spine, StudioManagers(), ConnectStudioPackageManager, &StartupSettings);
    RegisterSuggestionDBSteps(spine);
    spine.SetStep(TStartStep::CreateWindowManager, [] {
        if (ObjectManager) RegisterAnimDeletions(*ObjectManager);
        CreateWindowManager();
        WindowManager->SetDefaultRoot(
            []() -> TQVXObject* { return ObjectManager ? &ObjectManager->Root() : nullptr; });
        return true;
    });
    spine.SetStep(TStartStep::CreateWorkspaces, [this] {
        // A command without its chooser would do nothing when clicked; better not to start at all.
        if (const std::string missing = MissingChoosers(); !missing.empty()) {
            Logger().AddFmt(llError, "No %1 installed.", liNone, {missing});
            return false;
        }
        WindowManager->CreateWorkspaces(false);
        TWorkSpace* main = WindowManager->MainWorkspace();
        mainWindow = main ? main->window : nullptr;
        // Start-up fails when no main workspace window was made.
        return mainWindow != nullptr;
    });
    spine.SetStep(TWorkspaceStep::StartWindowTimer, [] {
        if (WindowManager) WindowManager->StartPlacementTimer();
    });
    // The main window is still inside its own close: the manager lets the windows go later.
    spine.SetStep(TDeinitStep::FreeWindowManager, [] { FreeWindowManager(); });
}

TStudio::TStudio() : parts_(std::make_unique<TParts>()) {
    parts_->RegisterSteps();
}

TStudio::~TStudio() {
    // Safe to reach after an explicit `Finish`; the `finished` flag makes it return at once.
    Finish();
}

bool TStudio::Start(const std::vector<std::string>& arguments) {
    TParts& p = *parts_;
    if (!p.spine.InitializeApplication(arguments)) return false;
    if (LDLibrary) LDLibrary->SetMissingFilesView(ShowMissingLDrawFiles);
    // Files handed over by a second start go to the spine after the main window is raised. Files
    // received before this point were kept and are delivered as `SetReceiver` runs.
    p.instance.SetReceiver([&p](const std::string& file) {
        if (p.mainWindow) p.mainWindow->BringToFront();
        p.spine.ReceiveHandOver(file);
    });
    for (const auto& ws : WindowManager->WorkspaceList())
        if (ws->window) ws->window->show();
    WindowManager->ApplyPlacementRule();
    // The demo project, opened at the first start, plays at once.
    if (TFrmWorkSpace* main = p.mainWindow.data())
        QObject::connect(main, &TFrmWorkSpace::WorkspaceReady, main,
                         [] { PlayDemoIfOpen(WindowManager ? WindowManager->CurrentWorkspace() : nullptr); });
    return true;
}

void TStudio::Finish() {
    TParts& p = *parts_;
    if (p.finished) return;
    p.finished = true;
    // Still open (a test that ends here): shut down as the main window's close would, without asking.
    if (p.mainWindow && p.mainWindow->isVisible()) {
        p.mainWindow->hide();
        p.spine.DeinitializeApplication();
    }
    // Finalization always runs, whether or not the window was still open.
    p.spine.FinalizeApplication();
    // Cleared only while the global still points at this studio's spine.
    if (Spine == &p.spine) Spine = nullptr;
    // A null `QPointer` makes this delete do nothing when the window is already gone.
    delete p.mainWindow.data();
}

bool TStudio::AnotherInstance() const {
    return parts_->spine.AnotherInstance();
}

TFrmWorkSpace* TStudio::MainWindow() const {
    return parts_->mainWindow.data();
}

TInputManager* TStudio::Input() const {
    return parts_->input.get();
}

} // namespace qv
