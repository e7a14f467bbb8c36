/*
 * Connects the scene's dialog interface to Qt dialogs. Each choice method passes its argument to a
 * dialog function, parented to the application's active window, and returns that function's
 * result. InstallSceneDialogs registers one static instance and, on its first call, adds a counts
 * panel for every scene info class.
 */
#include "ui/scene/scene_dialogs.h"

#include "anim/scene_info.h"
#include "ui/scene/light_overview_dialog.h"
#include "ui/scene/monitor_dialogs.h"
#include "ui/config/render_mode_dialog.h"
#include "ui/workspace/workspace_window.h"

#include <QApplication>

namespace qv {

bool TQtSceneDialogs::ChooseCameras(TCameraChoice& choice) {
    return SelectCameras(choice, QApplication::activeWindow());
}

bool TQtSceneDialogs::ChooseAspectRatio(double& ratio) {
    return SelectAspectRatio(ratio, QApplication::activeWindow());
}

bool TQtSceneDialogs::EditMonitor(TMonitor& monitor) {
    return EditMonitorDialog(monitor, QApplication::activeWindow());
}

bool TQtSceneDialogs::ShowLightOverview(TLights& lights) {
    return ShowLightOverviewDialog(lights, QApplication::activeWindow());
}

bool TQtSceneDialogs::ChooseRenderMode(TRenderMode& mode) {
    // This is the only dialog here that is called without a parent window.
    return SelectRenderMode(mode);
}

void InstallSceneDialogs() {
    // A function-local static keeps the pointer handed to SetSceneDialogs valid for the program's
    // life.
    static TQtSceneDialogs dialogs;
    SetSceneDialogs(&dialogs);
    // This guards only the panel registration: a repeated call installs the dialogs again but
    // registers no panel twice.
    static bool panels = false;
    if (panels) return;
    panels = true;
    for (const TQVXClassInfo* c : SceneInfoClasses())
        RegisterInfoPanelFor(*c, [](TQVXObject& object, QWidget* parent) {
            return CountsInfoPanel(SceneInfoLines(object), parent);
        });
}

} // namespace qv
