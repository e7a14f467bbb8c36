/*
 * Starts the demo project playing once it is open. The open project's file is compared with the
 * demo file under the data root. On a match, the first animation found among the packages of
 * `PackageManager->Group(false)` has its first monitor shown in the workspace and is set to loop
 * and play.
 */
#include "ui/workspace/demo_start.h"

#include "anim/animation.h"
#include "anim/monitors.h"
#include "app/demo_project.h"
#include "app/paths.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "model/project_manager.h"
#include "ui/common/studio_managers.h"

#include <filesystem>

namespace qv {

bool PlayDemoIfOpen(IWorkspace* workspace) {
    if (!ProjectManager || !PackageManager || ProjectManager->FileName().empty()) return false;
    const std::filesystem::path demo = std::filesystem::path(DataRoot()) / "demo" / kDemoProjectFile;
    std::error_code ec;
    // `equivalent` compares the files themselves, so another spelling of the same path still
    // matches. An error, such as a missing demo file, is left in `ec` and counts as no match.
    if (!std::filesystem::equivalent(ProjectManager->FileName(), demo, ec)) return false;
    for (TQVXPackage* package : PackageManager->Group(false).Packages()) {
        auto* animations = dynamic_cast<TAnimations*>(package->Container(TStdContainer::Animations));
        // Packages without an animations container, or with an empty one, are skipped. The first
        // package that has an animation ends the search.
        if (!animations || animations->Count() == 0) continue;
        TAnimation& animation = *animations->At(0);
        if (animation.Monitors().Count() > 0) animation.Monitors().At(0)->ShowWindow(workspace);
        // The monitor is the demo's way of opening, not a change to save.
        ProjectManager->TakeLayoutAsSaved();
        animation.Playback().SetLoop(true);
        animation.Playback().SetMode(pmPlay);
        return true;
    }
    return false;
}

} // namespace qv
