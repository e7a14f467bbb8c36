#pragma once
// The studio's dialogs for the scene objects (cameras, monitors, lights, characters' render modes) and
// the count panels of the scene containers in the workspace.

#include "anim/scene_choices.h"

namespace qv {

class TQtSceneDialogs : public ISceneDialogs {
public:
    bool ChooseCameras(TCameraChoice& choice) override;
    bool ChooseAspectRatio(double& ratio) override;
    bool EditMonitor(TMonitor& monitor) override;
    bool ShowLightOverview(TLights& lights) override;
    bool ChooseRenderMode(TRenderMode& mode) override;
};

// Installs the dialogs and the count panels (once, for the program's life).
void InstallSceneDialogs();

} // namespace qv
