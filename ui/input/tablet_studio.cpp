#include "ui/input/tablet_studio.h"

#include "anim/animation.h"
#include "app/log.h"
#include "app/paths.h"
#include "input/tablet_playback.h"
#include "input/tablet_sheet.h"
#include "ui/input/tablet_window.h"

#include <QPointer>

namespace qv {

class TTabletStudio {
public:
    TTabletStudio()
        : tablet(TTabletServices{
              .log = &Logger(), .playback = &playback, .sheetPath = [](const std::string& name) {
                  return TabletSheetPath(DataRoot() + "tabletSheets/", ProgramFolder(), name);
              }}) {
        tablet.sheetName = TTabletSheet::kDefaultName;
    }
    TAnimationTabletPlayback playback;
    TTablet tablet;
    QPointer<TTabletWindow> window;
};

void TTabletStudioDeleter::operator()(TTabletStudio* studio) const {
    if (studio && studio->window) delete studio->window.data();
    delete studio;
}

void ShowTabletWindow(TTabletStudioPtr& studio, QWidget* parent, TQVXObject* current) {
    if (!studio) studio.reset(new TTabletStudio);
    if (auto* animation = dynamic_cast<TAnimation*>(current)) studio->playback.Link(animation);
    if (!studio->window) {
        studio->window = new TTabletWindow(studio->tablet, parent);
        studio->window->setWindowFlag(Qt::Window);
        studio->window->setAttribute(Qt::WA_DeleteOnClose);
        studio->tablet.Initialise(true, studio->window.data());
        studio->tablet.LoadSheet();
        studio->tablet.enabled = true;
    }
    TAnimation* linked = studio->playback.Animation();
    studio->window->SetLinkedName(linked ? QString::fromStdString(linked->GetName()) : QString());
    studio->window->Refresh();
    studio->window->show();
    studio->window->raise();
    studio->window->activateWindow();
}

} // namespace qv
