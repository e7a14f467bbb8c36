/*
 * Keeps one process-wide tablet studio (links, tablet, window and inspector node) and the commands
 * that link animations and their control groups to the tablet or unlink them. StudioTablet owns
 * it; StartStudioTablet fills it at start-up and registers it with the input manager, while
 * ShowTabletWindow builds a standalone one without managers when none exists. Each link command
 * first checks TabletCanLink, changes the links, refreshes the window through ShowLinks and tells
 * the user. AddLinkToTabletCommand adds the menu entries that reach these commands through object
 * handles.
 */
#include "ui/input/tablet_studio.h"

#include "anim/animation.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "app/paths.h"
#include "app/platform.h"
#include "input/input_manager.h"
#include "input/tablet_links.h"
#include "input/tablet_sheet.h"
#include "model/managers.h"
#include "model/object_data.h"
#include "model/object_handle.h"
#include "model/object_manager.h"
#include "model/tree_nodes.h"
#include "ui/input/joystick_link_dialog.h"
#include "ui/input/tablet_node.h"
#include "ui/input/tablet_window.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QVBoxLayout>

namespace qv {

class TTabletStudio {
public:
    // Members are built in declaration order, so `links` exists before `tablet`, whose services
    // point into it.
    explicit TTabletStudio(const TManagers* managers)
        : managers(managers), links(managers ? managers->packages : nullptr, &Logger()),
          tablet(TTabletServices{.log = &Logger(),
                                 .playback = &links.Playback(),
                                 .groups = &links.Groups(),
                                 .sheetPath = [](const std::string& name) {
                                     // Sheet names are resolved against the data root's
                                     // tabletSheets folder and the program folder.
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
        // A studio without managers (the standalone one) gives the window no animation links to
        // edit.
        if (managers) window->SetLinks(&links, [m = managers] { return AllAnimations(*m); });
    }

    const TManagers* managers;
    TTabletLinks links;
    TTablet tablet;
    QPointer<TTabletWindow> window;
    TObjectHandle node; // the tablet's node below the input devices
};

void TTabletStudioDeleter::operator()(TTabletStudio* studio) const {
    // The window goes first; the QPointer reads null if Qt already deleted it. The inspector node
    // is then removed from its parent before the studio itself is deleted.
    if (studio && studio->window) delete studio->window.data();
    if (studio)
        if (auto* node = studio->node.As<TTabletObj>(); node && node->Parent())
            node->Parent()->DeleteChild(node);
    delete studio;
}

TTabletStudioPtr& StudioTablet() {
    // The single studio, kept until the program ends.
    static TTabletStudioPtr studio;
    return studio;
}

void StartStudioTablet(TInputManager& input, TKQXMLElement* settings, const TManagers& managers) {
    TTabletStudioPtr& studio = StudioTablet();
    // Replacing an earlier studio runs the deleter on it.
    studio.reset(new TTabletStudio(&managers));
    studio->MakeWindow(nullptr);
    // The window is made first because its pointer is handed to the input manager.
    input.StartTablet({&studio->tablet, &studio->links, studio->window.data(), settings});
    studio->window->FillLinks();
    if (managers.objects) {
        // The tablet's settings in the inspector, below the input devices.
        auto& node = managers.objects->InputDevices().AddChild<TTabletObj>(studio->tablet, settings);
        node.onEdited = [s = studio.get()] {
            if (s->window) s->window->Refresh();
        };
        studio->node = TObjectHandle(&node);
    }
}

void ShowTabletWindow(TTabletStudioPtr& studio, QWidget* parent, TQVXObject* current) {
    // Without a studio, a standalone one is made whose window deletes itself on close; the
    // QPointer then reads null, so the next call builds a new window.
    if (!studio) {
        studio.reset(new TTabletStudio(nullptr));
        studio->MakeWindow(parent);
        studio->window->setAttribute(Qt::WA_DeleteOnClose);
        studio->tablet.Initialise(true, studio->window.data());
        studio->tablet.LoadSheet();
        studio->tablet.enabled = true;
    }
    if (!studio->window) studio->MakeWindow(parent);
    // When the current object is an animation, showing the window links it.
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

namespace {

// Tells the user that `name` is linked, and why the tablet does not drive it yet when it is not ready.
void TellLinked(const TTablet& tablet, const std::string& name) {
    IMessageDialog* dialog = Platform().dialog;
    if (!dialog) return;
    // A tablet that is not ready gets a message with its status text.
    const std::string text = tablet.IsReady() ? FormatMsg(KeyText(mkTabletLinked), {name})
                                              : FormatMsg(KeyText(mkTabletLinkedButNotReady),
                                                          {name, TabletStatusText(tablet).toStdString()});
    dialog->Show(KeyText(mkTablet), text, Buttons({TMsgButton::Ok}));
}

void ShowLinks(TTabletStudio& studio) {
    studio.links.Groups().Reload();
    if (!studio.window) return;
    studio.window->FillLinks();
    studio.window->Refresh();
}

// "panel:group" of every control group of the animation, in panel and group order.
std::vector<std::string> ControlGroupsOf(TAnimation& animation) {
    std::vector<std::string> groups;
    TControlPanelSet panels;
    // Animations whose panels fail to load give no groups.
    if (!panels.Load(animation)) return groups;
    for (const TControlPanel& p : panels.panels)
        for (const TControlGroup& g : p.groups)
            groups.push_back(p.name + ":" + g.name);
    return groups;
}

// Says why the tablet takes no links; false.
bool RefuseLink(const std::string& hint) {
    if (IMessageDialog* dialog = Platform().dialog)
        dialog->Show(KeyText(mkTablet), hint, Buttons({TMsgButton::Ok}));
    return false;
}

} // namespace

bool TabletCanLink(const TTabletStudioPtr& studio, std::string* hint) {
    // Linking needs both a studio and the tablet library.
    if (studio && studio->tablet.LibraryPresent()) return true;
    if (hint)
        *hint = QObject::tr("Tablet input is switched off: the studio was started with -notablet, or has no "
                            "tablet support.")
                    .toStdString();
    return false;
}

bool LinkAnimationToTablet(TTabletStudioPtr& studio, TAnimation& animation) {
    std::string hint;
    if (!TabletCanLink(studio, &hint)) return RefuseLink(hint);
    studio->links.LinkAnimation(&animation);
    ShowLinks(*studio);
    TellLinked(studio->tablet, animation.GetName());
    return true;
}

bool LinkControlGroupToTablet(TTabletStudioPtr& studio, TAnimation& animation,
                              const std::string& panelGroup) {
    std::string hint;
    if (!TabletCanLink(studio, &hint)) return RefuseLink(hint);
    const TTabletSheet& sheet = studio->tablet.Sheet();
    int slot = 0;
    // With two or more sheet groups the user picks the slot; otherwise slot 0 is used. Cancelling
    // or an out-of-range choice returns false without a message.
    if (sheet.GroupCount() >= 2) {
        IMessageDialog* dialog = Platform().dialog;
        if (!dialog) return false;
        TDialogRequest request;
        request.caption = KeyText(mkSelectGroup);
        request.text = KeyText(mkSelectGroup);
        request.buttons = Buttons({TMsgButton::Ok, TMsgButton::Cancel});
        request.choices = sheet.groupNames;
        request.choice = 0;
        if (dialog->Run(request) != TMsgButton::Ok) return false;
        if (request.choice < 0 || request.choice >= sheet.GroupCount()) return false;
        slot = request.choice;
    }
    if (!studio->links.LinkGroup(slot, TTabletLinks::GroupPath(animation, panelGroup)))
        return RefuseLink(KeyText(mkObjectNotFound));
    ShowLinks(*studio);
    // Only the group name is shown: "Panel:Speed" gives "Speed".
    const size_t colon = panelGroup.rfind(':');
    TellLinked(studio->tablet, colon == std::string::npos ? panelGroup : panelGroup.substr(colon + 1));
    return true;
}

bool LinkToTablet(TTabletStudioPtr& studio, TAnimation& animation) {
    std::string hint;
    if (!TabletCanLink(studio, &hint)) return RefuseLink(hint);
    const std::vector<std::string> groups = ControlGroupsOf(animation);
    // With no control groups the animation is linked directly.
    if (groups.empty()) return LinkAnimationToTablet(studio, animation);
    // The animation or one of its control groups.
    IMessageDialog* dialog = Platform().dialog;
    if (!dialog) return false;
    TDialogRequest request;
    request.caption = KeyText(mkObjActLinkToTablet);
    request.text = QObject::tr("What does the tablet sheet drive?").toStdString();
    request.buttons = Buttons({TMsgButton::Ok, TMsgButton::Cancel});
    request.choices.push_back(KeyText(mkAnimation) + " \"" + animation.GetName() + "\"");
    for (const std::string& g : groups)
        request.choices.push_back(KeyText(mkCtrlGrp) + " \"" + g + "\"");
    request.choice = 0;
    if (dialog->Run(request) != TMsgButton::Ok) return false;
    // Choice 0 is the animation and 1..n are groups[choice - 1]: with three groups, choice 2 links
    // groups[1]. Anything else returns false.
    if (request.choice <= 0 || request.choice > static_cast<int>(groups.size()))
        return request.choice == 0 && LinkAnimationToTablet(studio, animation);
    return LinkControlGroupToTablet(studio, animation, groups[static_cast<size_t>(request.choice - 1)]);
}

namespace {

// The slots holding a control group of `animation`.
std::vector<int> SlotsOf(TTabletStudio& studio, TAnimation& animation) {
    std::vector<int> held;
    // The colon keeps the path of one animation from matching another whose path only begins with
    // it.
    const std::string prefix = TInputManager::AnimationPath(animation) + ":";
    const TTabletControlGroups& groups = studio.links.Groups();
    for (int i = 0; i < groups.SlotCount(); ++i)
        if (groups.Slot(i).path.starts_with(prefix)) held.push_back(i);
    return held;
}

// Yes, No or Cancel (closing the dialog counts as Cancel).
TMsgButton AskUnlink(const std::string& question, const std::string& name) {
    IMessageDialog* dialog = Platform().dialog;
    if (!dialog) return TMsgButton::Cancel;
    return dialog->Show(KeyText(mkTablet), question + "\n\n" + name,
                        Buttons({TMsgButton::Yes, TMsgButton::No, TMsgButton::Cancel}));
}

} // namespace

bool LinkedToTablet(const TTabletStudioPtr& studio, TAnimation& animation) {
    if (!studio) return false;
    // Linked means the whole-animation link or any slot holding one of its control groups.
    return studio->links.Animation() == &animation || !SlotsOf(*studio, animation).empty();
}

bool ChooseControlGroupsToUnlink(QWidget* parent, const std::vector<std::string>& names,
                                 std::vector<int>& chosen) {
    QDialog dialog(parent);
    dialog.setObjectName("selectControlGroupsToUnlink");
    dialog.setWindowTitle(QString::fromStdString(KeyText(mkSelectControlGroupToUnlink)));
    auto* list = new QListWidget(&dialog);
    list->setObjectName("groups");
    for (const std::string& name : names) {
        auto* item = new QListWidgetItem(QString::fromStdString(name), list);
        // Every group starts checked; `chosen` gets positions in `names`, in ascending order.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return false;
    chosen.clear();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) chosen.push_back(i);
    return true;
}

bool UnlinkFromTablet(TTabletStudioPtr& studio, TAnimation& animation) {
    if (!LinkedToTablet(studio, animation)) return false;
    // No keeps the animation link and goes on to the control groups; Cancel stops before them.
    if (studio->links.Animation() == &animation) {
        const TMsgButton answer = AskUnlink(KeyText(mkConfirmRemoveAnimationLink), animation.GetName());
        if (answer == TMsgButton::Cancel) return false;
        if (answer == TMsgButton::Yes) studio->links.LinkAnimation(nullptr);
    }
    // Slots come out ascending, and so do the checked positions, which makes `unlink` ascending.
    const std::vector<int> held = SlotsOf(*studio, animation);
    std::vector<int> unlink;
    if (held.size() == 1) {
        const TMsgButton answer =
            AskUnlink(KeyText(mkConfirmRemoveControlGroupLink), studio->links.Groups().Slot(held[0]).path);
        // Cancel here leaves the groups linked, though an animation link already confirmed stays
        // removed.
        if (answer == TMsgButton::Cancel) {
            ShowLinks(*studio);
            return false;
        }
        if (answer == TMsgButton::Yes) unlink.push_back(held[0]);
    } else if (held.size() > 1) {
        std::vector<std::string> names;
        for (int slot : held)
            names.push_back(studio->links.Groups().Slot(slot).path);
        std::vector<int> chosen;
        if (!ChooseControlGroupsToUnlink(nullptr, names, chosen)) {
            ShowLinks(*studio);
            return false;
        }
        for (int i : chosen)
            unlink.push_back(held[static_cast<size_t>(i)]);
    }
    // Highest slot first: freeing a slot at the end drops it.
    for (auto at = unlink.rbegin(); at != unlink.rend(); ++at)
        studio->links.Groups().Unlink(*at);
    ShowLinks(*studio);
    return true;
}

QAction* AddLinkToTabletCommand(QMenu& menu, TAnimation& animation) {
    QAction* action = menu.addAction(QString::fromStdString(KeyText(mkObjActLinkToTablet)));
    action->setObjectName("actLinkToTablet");
    std::string hint;
    // Whether linking is possible is decided when the menu is built.
    const bool can = TabletCanLink(StudioTablet(), &hint);
    action->setEnabled(can);
    if (can) {
        action->setStatusTip(QObject::tr("Links the tablet sheet to this animation or to one of its control "
                                         "groups."));
    } else {
        // A command that cannot act says why where the user points at it.
        action->setStatusTip(QString::fromStdString(hint));
        action->setToolTip(action->statusTip());
    }
    // The handle lets a command triggered after the animation is gone do nothing.
    QObject::connect(action, &QAction::triggered, [handle = TObjectHandle(&animation)] {
        if (auto* a = handle.As<TAnimation>()) LinkToTablet(StudioTablet(), *a);
    });
    QAction* unlink = menu.addAction(QObject::tr("Unlink from Tablet..."));
    unlink->setObjectName("actUnlinkFromTablet");
    // Unlinking is offered only when linking is possible and something of this animation is
    // linked.
    const bool linked = can && LinkedToTablet(StudioTablet(), animation);
    unlink->setEnabled(linked);
    unlink->setStatusTip(!can ? QString::fromStdString(hint)
                         : linked
                             ? QObject::tr("Removes the tablet's links to this animation and its control "
                                           "groups.")
                             : QObject::tr("Neither this animation nor one of its control groups is "
                                           "linked to the tablet."));
    unlink->setToolTip(unlink->statusTip());
    QObject::connect(unlink, &QAction::triggered, [handle = TObjectHandle(&animation)] {
        if (auto* a = handle.As<TAnimation>()) UnlinkFromTablet(StudioTablet(), *a);
    });
    // Only the link action is returned; the unlink action is added to the same menu.
    return action;
}

} // namespace qv
