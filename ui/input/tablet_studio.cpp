#include "ui/input/tablet_studio.h"

#include "anim/animation.h"
#include "app/log.h"
#include "app/paths.h"
#include "input/input_manager.h"
#include "input/tablet_links.h"
#include "input/tablet_sheet.h"
#include "model/managers.h"
#include "ui/input/joystick_link_dialog.h"
#include "ui/input/tablet_window.h"

#include <QPointer>

namespace qv {

class TTabletStudio {
public:
    explicit TTabletStudio(const TManagers* managers)
        : managers(managers), links(managers ? managers->packages : nullptr, &Logger()),
          tablet(TTabletServices{.log = &Logger(),
                                 .playback = &links.Playback(),
                                 .groups = &links.Groups(),
                                 .sheetPath = [](const std::string& name) {
                                     return TabletSheetPath(DataRoot() + "tabletSheets/", ProgramFolder(),
                                                            name);
                                 }}) {
        tablet.sheetName = TTabletSheet::kDefaultName;
    }
    void MakeWindow(QWidget* parent) {
        window = new TTabletWindow(tablet, parent);
        window->setWindowFlag(Qt::Window);
        // Closing the main window ends the studio even while the tablet window is open.
        window->setAttribute(Qt::WA_QuitOnClose, false);
        if (managers) window->SetLinks(&links, [m = managers] { return AllAnimations(*m); });
    }

    const TManagers* managers;
    TTabletLinks links;
    TTablet tablet;
    QPointer<TTabletWindow> window;
};

void TTabletStudioDeleter::operator()(TTabletStudio* studio) const {
    if (studio && studio->window) delete studio->window.data();
    delete studio;
}

TTabletStudioPtr& StudioTablet() {
    static TTabletStudioPtr studio;
    return studio;
}

void StartStudioTablet(TInputManager& input, TKQXMLElement* settings, const TManagers& managers) {
    TTabletStudioPtr& studio = StudioTablet();
    studio.reset(new TTabletStudio(&managers));
    studio->MakeWindow(nullptr);
    input.StartTablet({&studio->tablet, &studio->links, studio->window.data(), settings});
    studio->window->FillLinks();
}

void ShowTabletWindow(TTabletStudioPtr& studio, QWidget* parent, TQVXObject* current) {
    if (!studio) {
        studio.reset(new TTabletStudio(nullptr));
        studio->MakeWindow(parent);
        studio->window->setAttribute(Qt::WA_DeleteOnClose);
        studio->tablet.Initialise(true, studio->window.data());
        studio->tablet.LoadSheet();
        studio->tablet.enabled = true;
    }
    if (!studio->window) studio->MakeWindow(parent);
    if (auto* animation = dynamic_cast<TAnimation*>(current)) studio->links.LinkAnimation(animation);
    // The sheet's buttons drive the tablet while its window is open.
    studio->tablet.enabled = true;
    studio->links.Groups().Reload();
    TAnimation* linked = studio->links.Animation();
    studio->window->SetLinkedName(linked ? QString::fromStdString(linked->GetName()) : QString());
    studio->window->FillLinks();
    studio->window->Refresh();
    studio->window->show();
    studio->window->raise();
    studio->window->activateWindow();
}

} // namespace qv
