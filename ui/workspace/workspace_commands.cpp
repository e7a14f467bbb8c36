// The commands of a workspace window: its actions, menus and toolbars, their texts and enabled states,
// and what the desktop, window, bookmark and project commands do.

#include "ui/common/studio_managers.h"
#include "ui/workspace/workspace_command_rows.h"
#include "ui/workspace/workspace_window.h"

#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "app/version.h"
#include "ldraw/ld_library.h"
#include "model/object_data.h"
#include "model/object_states.h"
#include "model/qvx_object.h"
#include "model/tree_nodes.h"
#include "ui/input/tablet_studio.h"
#include "ui/workspace/about_window.h"
#include "ui/config/config_dialog.h"
#include "ui/browser/ldraw_viewer.h"
#include "ui/workspace/object_search.h"
#include "ui/common/qt_platform.h"
#include "ui/common/resource_images.h"
#include "ui/workspace/window_manager.h"

#include <QActionGroup>
#include <QDesktopServices>
#include <QLabel>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>

namespace qv {

namespace {

// This looks up the text for a message key and converts it to a QString, for use with Qt widgets.
QString Text(int key) {
    return ToQt(KeyText(key));
}

} // namespace

// ---- Actions and menus ----------------------------------------------------------------------------------

void TFrmWorkSpace::StepWindow(int by) {
    // With no desktop, or a desktop without a current window, there is nothing to step from.
    TDesktop* d = CurrentDesktop();
    if (!d || !d->current) return;
    const std::vector<TWindow*> list = manager_.WindowsOf(*d);
    const int n = static_cast<int>(list.size());
    // i is the position of the current window in the manager's list for this desktop.
    const int i = static_cast<int>(std::find(list.begin(), list.end(), d->current) - list.begin());
    // Adding n keeps the left operand of % non-negative for a backward step. With 3 windows and
    // current at index 0, a step of -1 gives (0-1+3)%3 = 2, the last window. A step of 1 from
    // index 2 gives (2+1+3)%3 = 0, the first.
    manager_.ActivateWindow(*list[(i + by + n) % n]);
}

void TFrmWorkSpace::RestoreWindowPlacement() {
    TWindow* w = CurrentWindow();
    if (!w) return;
    // The object may hold several window states. Only a state whose Window() is this window is
    // reset to its default placement.
    for (int i = 0; i < w->object->WindowStateCount(); ++i)
        if (TQVXWindowState* s = w->object->WindowStateAt(i); s->Window() == w) {
            // The outputs start at zero before DefaultPlacement fills them.
            int l = 0, t = 0, wd = 0, h = 0;
            s->DefaultPlacement(l, t, wd, h);
            w->SetPlacement(l, t, wd, h);
        }
}

void TFrmWorkSpace::BuildActions() {
    // The action is parented to the window, so Qt deletes it with the window. addAction on the
    // window lets the shortcut fire even when no visible menu or toolbar holds the action. Icon
    // and shortcut are set only when the row gives them.
    auto make = [this](const char* name, const char* icon, std::function<void()> fn, QKeySequence key = {}) {
        auto* a = new QAction(this);
        a->setObjectName(name);
        if (icon) a->setIcon(CommandIcon(icon));
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, [fn] { fn(); });
        addAction(a);
        return a;
    };
    // Each row's member pointer selects the TActions slot that receives its action. The row's run
    // pointer is captured by value together with this.
    for (const TCommandRow& row : CommandRows())
        act.*row.action = make(
            row.name, row.icon, [this, run = row.run] { run(*this); }, row.key);

    // A QActionGroup is exclusive by default, so checking one desktop mode unchecks the other.
    act.dskWin->setCheckable(true);
    act.dskTab->setCheckable(true);
    auto* modes = new QActionGroup(this);
    modes->addAction(act.dskWin);
    modes->addAction(act.dskTab);
    moveDesktopMenu_ = new QMenu(this);
    // The menu is refilled each time just before it opens, so its list of workspaces is always
    // current. dskMove is the menu's own action, so placing it in a menu shows the submenu.
    connect(moveDesktopMenu_, &QMenu::aboutToShow, this, [this] { FillMoveDesktopMenu(moveDesktopMenu_); });
    act.dskMove = moveDesktopMenu_->menuAction();

    moveWindowMenu_ = new QMenu(this);
    // Both move menus share FillMoveWindowMenu. The flag picks moving only the current window
    // (false) or all windows of the desktop (true).
    connect(moveWindowMenu_, &QMenu::aboutToShow, this,
            [this] { FillMoveWindowMenu(moveWindowMenu_, false); });
    act.winMove = moveWindowMenu_->menuAction();
    moveAllMenu_ = new QMenu(this);
    connect(moveAllMenu_, &QMenu::aboutToShow, this, [this] { FillMoveWindowMenu(moveAllMenu_, true); });
    act.winMoveAll = moveAllMenu_->menuAction();
    windowListMenu_ = new QMenu(this);
    connect(windowListMenu_, &QMenu::aboutToShow, this, [this] { FillWindowListMenu(windowListMenu_); });
    act.winList = windowListMenu_->menuAction();
    act.winList->setIcon(CommandIcon("RC_24_WINDOWLIST"));

    // The panel starts shown. The objPanel row reads the checked state, which Qt has already
    // toggled when triggered fires.
    act.objPanel->setCheckable(true);
    act.objPanel->setChecked(true);

    // The array index equals the bookmark number, so slot n gets Ctrl+n to go there and
    // Ctrl+Shift+n to set it.
    const Qt::Key digits[10] = {Qt::Key_0, Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4,
                                Qt::Key_5, Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9};
    for (int n = 0; n < 10; ++n) {
        const std::string name = std::to_string(n);
        // Object names run from actGoBookmark0 to actGoBookmark9, and likewise for setting
        // bookmarks.
        act.goBookmark[n] = make(("actGoBookmark" + name).c_str(), nullptr, [this, n] { GoToBookmark(n); },
                                 QKeySequence(Qt::CTRL | digits[n]));
        act.setBookmark[n] = make(("actSetBookmark" + name).c_str(), nullptr, [this, n] { SetBookmark(n); },
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | digits[n]));
    }
}

namespace {

using TActionSlot = QAction* TFrmWorkSpace::TActions::*;

// Adds the actions in order to a menu or a tool bar; a null entry is a separator.
template <class TBar>
void AddActions(TBar* bar, const TFrmWorkSpace::TActions& act, std::initializer_list<TActionSlot> entries) {
    // A null member pointer in the list stands for a separator.
    for (TActionSlot entry : entries) {
        if (entry)
            bar->addAction(act.*entry);
        else
            bar->addSeparator();
    }
}

} // namespace

void TFrmWorkSpace::BuildMenus() {
    using A = TActions;
    // Menus and toolbars are created with empty titles; UpdateTexts fills them.
    projectMenu_ = menuBar()->addMenu(QString());
    projectMenu_->addAction(act.prgNew);
    projectMenu_->addAction(act.prgLoad);
    projectMenu_->addAction(act.prgSaveAll);
    AddOpenLDrawFileCommand(projectMenu_, this);
    // Both separators are kept in act, so UpdateStatus can hide them together with the project
    // commands outside the main workspace.
    act.prgSep1 = projectMenu_->addSeparator();
    projectMenu_->addAction(act.prgConfig);
    act.prgSep2 = projectMenu_->addSeparator();
    projectMenu_->addAction(act.prgExit);

    desktopMenu_ = menuBar()->addMenu(QString());
    AddActions(desktopMenu_, act,
               {&A::dskNew, &A::dskRename, &A::dskClose, nullptr, &A::dskPrev, &A::dskNext, nullptr,
                &A::dskWin, &A::dskTab, nullptr, &A::dskMove});
    windowMenu_ = menuBar()->addMenu(QString());
    AddActions(windowMenu_, act,
               {&A::winClose, &A::winCloseAll, nullptr, &A::winPrev, &A::winNext, &A::winList, nullptr,
                &A::winMove, &A::winMoveAll, &A::winRst, nullptr, &A::winLog});
    // The tablet window: calibrating a printed sheet and playing the current animation from it.
    QAction* tablet = windowMenu_->addAction(tr("Tablet..."));
    tablet->setObjectName("actWinTablet");
    tablet->setStatusTip(tr("Opens the tablet window: print the tablet sheet, calibrate it with two pen taps "
                            "and run the current animation's playback from it"));
    // This action is not in the command rows, so its text is set here at build time rather than in
    // UpdateTexts. Its state is not updated in UpdateCommandStates.
    connect(tablet, &QAction::triggered, this,
            [this] { ShowTabletWindow(StudioTablet(), this, CurrentObject()); });
    objectMenu_ = menuBar()->addMenu(QString());
    AddActions(objectMenu_, act,
               {&A::objUp, &A::objTop, &A::objSetRoot, nullptr, &A::objCollapse, &A::objCollapseExCur,
                &A::objSelCurWin, nullptr, &A::objSearch, &A::objFindNote, nullptr, &A::objPanel,
                &A::objPanelSide});

    bookmarkMenu_ = menuBar()->addMenu(QString());
    for (QAction* a : act.goBookmark)
        bookmarkMenu_->addAction(a);
    bookmarkMenu_->addSeparator();
    QMenu* setMenu = bookmarkMenu_->addMenu(QString());
    // UpdateTexts finds this submenu again by this object name in order to retitle it.
    setMenu->setObjectName("setBookmarkMenu");
    for (QAction* a : act.setBookmark)
        setMenu->addAction(a);
    bookmarkMenu_->addSeparator();
    bookmarkMenu_->addAction(act.clearAllBookmarks);

    helpMenu_ = menuBar()->addMenu(QString());
    AddActions(helpMenu_, act, {&A::demo, nullptr, &A::website, nullptr, &A::about});

    mainBar_ = addToolBar(QString());
    mainBar_->setObjectName("mainToolBar");
    mainBar_->setIconSize(QSize(24, 24));
    // The main toolbar has fixed 24-pixel icons and cannot be moved.
    mainBar_->setMovable(false);
    AddActions(mainBar_, act,
               {&A::prgNew, &A::prgLoad, &A::prgSaveAll, nullptr, &A::dskNew, &A::dskPrev, &A::dskNext,
                &A::dskWin, &A::dskTab, nullptr, &A::winPrev, &A::winNext, &A::winClose, &A::winLog});
    // navBar_ is used here without a null check, so it must already exist when BuildMenus runs.
    AddActions(navBar_, act,
               {&A::objTop, &A::objUp, &A::objSetRoot, &A::objCollapse, &A::objCollapseExCur,
                &A::objSelCurWin, &A::objSearch, &A::objFindNote});
}

// Captions, hints and the texts of every menu, read again after a language change.
void TFrmWorkSpace::UpdateTexts() {
    for (const TCommandRow& row : CommandRows()) {
        QAction* a = act.*row.action;
        // A fixed text takes precedence over a caption key. It goes through tr, which is why those
        // rows mark it with QT_TR_NOOP. Rows with neither, such as objPanelSide, are left for
        // other code to label.
        if (row.fixedText) {
            a->setText(tr(row.fixedText));
        } else if (row.caption >= 0) {
            a->setText(Text(row.caption));
            // Rows with tips set to false get only a caption.
            if (!row.tips) continue;
            // The hint is used when the row has one; otherwise the caption is repeated. For
            // example, dskNew shows its hint, while prgLoad shows its caption again as the tip.
            const QString tip = Text(row.hint >= 0 ? row.hint : row.caption);
            a->setToolTip(tip);
            a->setStatusTip(tip);
        }
    }
    act.dskMove->setText(Text(mkDskMoveCap));
    act.winMove->setText(Text(mkWinMoveCap));
    act.winMoveAll->setText(Text(mkWinMoveAllCap));
    act.winList->setText(Text(mkWinListCap));
    for (int n = 0; n < 10; ++n) {
        // The bookmark number is appended to the caption, so slot 3 reads as the go-to caption, a
        // space and 3.
        act.goBookmark[n]->setText(Text(mkGoToBookMark) + " " + QString::number(n));
        act.setBookmark[n]->setText(Text(mkBookmark) + " " + QString::number(n));
    }
    projectMenu_->setTitle(Text(mkProject));
    desktopMenu_->setTitle(Text(mkDesktopsCap));
    windowMenu_->setTitle(Text(mkWindowsCap));
    objectMenu_->setTitle(Text(mkObjects));
    bookmarkMenu_->setTitle(Text(mkBookmark));
    if (QMenu* m = bookmarkMenu_->findChild<QMenu*>("setBookmarkMenu")) m->setTitle(Text(mkObjBookmark));
    helpMenu_->setTitle(Text(mkHelp));
    mainBar_->setWindowTitle(Text(mkProject));
    // The tab indices assume the object panel holds its Properties, information and note tabs in
    // that order.
    objectTabs_->setTabText(0, tr("Properties"));
    objectTabs_->setTabText(1, Text(mkInfo));
    objectTabs_->setTabText(2, Text(mkNote));
    // The window title uses a translated suffix, so it is rebuilt along with the other texts.
    UpdateTitle();
}

void TFrmWorkSpace::UpdateTitle() {
    QString title = kProductName;
    // With a project manager the project name comes first, for example "Castle - " followed by the
    // product name.
    if (ProjectManager) title = ToQt(ProjectManager->ProjectName()) + " - " + title;
    // Only workspaces other than the main one get the extra suffix.
    if (workspace_ && !IsMain()) title += " (" + Text(mkWrkSpExtra) + ")";
    setWindowTitle(title);
}

// ---- Command states -------------------------------------------------------------------------------------

void TFrmWorkSpace::UpdateStatus() {
    // monitorIndex counts from 0 but is shown from 1. workspace_ is dereferenced unchecked, so it
    // must be set before this runs.
    QString text = ToQt(FormatMsg(KeyText(mkWrkSpName), {std::to_string(workspace_->monitorIndex + 1)}));
    if (IsMain()) text += " (" + Text(mkPrimary) + ")";
    status_->setText(text);
    // The label is kept at least 16 pixels wider than its text, so it does not shrink below the
    // workspace name.
    status_->setMinimumWidth(status_->fontMetrics().horizontalAdvance(text) + 16);
    const bool main = IsMain();
    // Project, configuration, info and exit commands, and their separators, appear only in the
    // main workspace.
    for (QAction* a : {act.prgInfo, act.prgExit, act.prgConfig, act.prgNew, act.prgLoad, act.prgSaveAll,
                       act.prgSep1, act.prgSep2})
        a->setVisible(main);
    projectMenu_->menuAction()->setVisible(main);
    // UpdateTexts is called at the end, so every status change also relabels all commands and the
    // title.
    UpdateTexts();
}

void TFrmWorkSpace::UpdateBookmarkCommands() {
    // Go-to commands are enabled only for slots that hold an object. Set commands stay enabled at
    // all times.
    for (int n = 0; n < 10; ++n)
        act.goBookmark[n]->setEnabled(manager_.Bookmark(n) != nullptr);
}

void TFrmWorkSpace::UpdateCommandStates() {
    TDesktop* d = CurrentDesktop();
    TWindow* w = CurrentWindow();
    // windowsHere is 0 without a desktop, so every check below that needs more than one window
    // fails.
    const size_t windowsHere = d ? manager_.WindowsOf(*d).size() : 0;
    for (QAction* a : {act.dskWin, act.dskTab, act.dskRename, act.dskNext, act.dskPrev, act.dskClose})
        a->setEnabled(d != nullptr);
    act.dskWin->setChecked(d && d->mode == TDesktopMode::Windowed);
    act.dskTab->setChecked(d && d->mode == TDesktopMode::Tabbed);
    // Moving a desktop needs a desktop and at least one other workspace to move it to.
    act.dskMove->setVisible(d && manager_.WorkspaceList().size() > 1);
    for (QAction* a : {act.winList, act.winNext, act.winPrev, act.winRst, act.winClose, act.objSelCurWin})
        a->setEnabled(w != nullptr);
    act.winCloseAll->setEnabled(w && windowsHere > 1);
    act.winMove->setVisible(w && manager_.DesktopList().size() > 1);
    // Moving all windows needs a current window, another desktop and more than one window here.
    act.winMoveAll->setVisible(w && manager_.DesktopList().size() > 1 && windowsHere > 1);
    // The label names the side the panel will move to, the opposite of where it is now.
    act.objPanelSide->setText(Text(panelLeft_ ? mkMoveObjToolsRight : mkMoveObjToolsLeft));
    act.objSetRoot->setEnabled(CurrentObject() != nullptr);
    // Going up or to the top is allowed only when the tree shows a root of its own that differs
    // from the manager's default root.
    const bool ownRoot = workspace_->treeRoot.Get() && workspace_->treeRoot.Get() != manager_.DefaultRoot();
    act.objUp->setEnabled(ownRoot);
    act.objTop->setEnabled(ownRoot);
    // Each project action is enabled only if the project object offers a command with that caption
    // key.
    act.prgNew->setEnabled(HasProjectCommand(mkObjActNew));
    act.prgLoad->setEnabled(HasProjectCommand(mkObjActLoad));
    act.prgSaveAll->setEnabled(HasProjectCommand(mkObjActSave));
}

// ---- Desktop and window commands
// ---------------------------------------------------------------------------

void TFrmWorkSpace::CloseDesktopAsked() {
    TDesktop* d = CurrentDesktop();
    if (!d) return;
    IMessageDialog* dialog = Platform().dialog;
    // No question is asked when the desktop is empty or no dialog service exists; the desktop is
    // then closed at once.
    if (!manager_.WindowsOf(*d).empty() && dialog) {
        TDesktop* other = manager_.PreviousDesktop(*workspace_);
        TDialogRequest r;
        r.caption = KeyText(mkCloseDesktop);
        // Another desktop is available only when PreviousDesktop returns one other than d. Then
        // the user picks between moving the windows and closing them.
        if (other && other != d) {
            r.text = KeyText(mkDskCloseWinsAction);
            r.choices = {KeyText(mkDskCloseWinMove), KeyText(mkDskCloseWinsClose)};
            r.buttons = Buttons({TMsgButton::Ok, TMsgButton::Cancel});
            if (dialog->Run(r) != TMsgButton::Ok) return;
            // Choice 0 moves the windows to the other desktop; any other choice passes nullptr.
            manager_.CloseDesktop(*d, r.choice == 0 ? other : nullptr);
            return;
        }
        r.text = KeyText(mkDskCloseSure);
        r.buttons = Buttons({TMsgButton::Yes, TMsgButton::No});
        if (dialog->Run(r) != TMsgButton::Yes) return;
    }
    manager_.CloseDesktop(*d, nullptr);
}

void TFrmWorkSpace::RenameDesktopAsked() {
    TDesktop* d = CurrentDesktop();
    IMessageDialog* dialog = Platform().dialog;
    if (!d || !dialog) return;
    TDialogRequest r;
    r.caption = KeyText(mkRenameDesktop);
    r.text = KeyText(mkNewName);
    r.hasInput = true;
    r.input = d->name;
    r.buttons = Buttons({TMsgButton::Ok, TMsgButton::Cancel});
    // A cancel, or an unchanged name, ends the rename without calling the manager.
    if (dialog->Run(r) != TMsgButton::Ok || r.input == d->name) return;
    // RenameDesktop returns false when the name is already in use, and the user is told names must
    // be unique.
    if (!manager_.RenameDesktop(*d, r.input))
        ShowNotice(KeyText(mkRenameDesktop), KeyText(mkObjectNameMustBeUnique));
}

void TFrmWorkSpace::FillMoveDesktopMenu(QMenu* menu) {
    menu->clear();
    TDesktop* d = CurrentDesktop();
    for (const auto& ws : manager_.WorkspaceList()) {
        // Without a current desktop every workspace is skipped, so the menu stays empty.
        if (ws.get() == workspace_ || !d) continue;
        TWorkSpace* target = ws.get();
        menu->addAction(ToQt(FormatMsg(KeyText(mkWrkSpName), {std::to_string(ws->monitorIndex + 1)})), this,
                        [this, d, target] {
                            // The desktop may be gone by the time the entry is clicked. It is
                            // moved only if LiveDesktop still accepts its address.
                            if (LiveDesktop(reinterpret_cast<quintptr>(d))) manager_.MoveDesktop(*d, *target);
                        });
    }
}

void TFrmWorkSpace::FillMoveWindowMenu(QMenu* menu, bool all) {
    menu->clear();
    TDesktop* current = CurrentDesktop();
    if (!current) return;
    for (const auto& owned : manager_.DesktopList()) {
        TDesktop* target = owned.get();
        if (target == current) continue;
        QString text = ToQt(target->name);
        // Desktops in another workspace get that workspace's 1-based number appended, so their
        // names can be told apart.
        if (target->workspace != workspace_)
            text +=
                " (" +
                ToQt(FormatMsg(KeyText(mkWrkSpName), {std::to_string(target->workspace->monitorIndex + 1)})) +
                ")";
        menu->addAction(text, this, [this, current, target, all] {
            // Both desktops are checked again when the entry is clicked, since either may have
            // closed after the menu was filled.
            if (!LiveDesktop(reinterpret_cast<quintptr>(target)) ||
                !LiveDesktop(reinterpret_cast<quintptr>(current)))
                return;
            if (all) {
                for (TWindow* w : manager_.WindowsOf(*current))
                    manager_.MoveWindow(*w, *target);
            } else if (TWindow* w = current->current) {
                manager_.MoveWindow(*w, *target);
            }
        });
    }
}

void TFrmWorkSpace::FillWindowListMenu(QMenu* menu) {
    menu->clear();
    TDesktop* d = CurrentDesktop();
    if (!d) return;
    for (TWindow* w : manager_.WindowsOf(*d)) {
        // Each entry activates its window only if LiveWindow still accepts the window's address
        // when clicked.
        QAction* a = menu->addAction(ToQt(w->Caption()), this, [this, w] {
            if (LiveWindow(reinterpret_cast<quintptr>(w))) manager_.ActivateWindow(*w);
        });
        a->setCheckable(true);
        // The current window of the desktop is shown checked.
        a->setChecked(w == d->current);
    }
}

// ---- Bookmarks, search, project and log commands --------------------------------------------------------

void TFrmWorkSpace::GoToBookmark(int n) {
    // An empty slot leaves the selection unchanged.
    if (TQVXObject* o = manager_.Bookmark(n)) SelectObject(o);
}

void TFrmWorkSpace::SetBookmark(int n) {
    // Without a current object, the slot keeps what it held.
    if (TQVXObject* o = CurrentObject()) manager_.SetBookmark(n, o);
}

void TFrmWorkSpace::ShowSearch() {
    // The search window is created on first use and then reused. Showing, raising and activating
    // it brings it to the front each time.
    if (!search_) search_ = new TfrmObjectSearch(*this);
    search_->show();
    search_->raise();
    search_->activateWindow();
}

static TQVXObject* FindProjectObject(TQVXObject* root) {
    // The project object is a child of class TProjectObj under the given root; a null root yields
    // none.
    return root ? root->FindChildOfClass<TProjectObj>() : nullptr;
}

bool TFrmWorkSpace::HasProjectCommand(int captionKey) const {
    TQVXObject* project = FindProjectObject(manager_.DefaultRoot());
    // Commands are matched by their caption key, not by position, so the project object's command
    // order does not matter.
    for (int i = 0; project && i < project->CommandCount(); ++i)
        if (project->CommandAt(i)->captionKey == captionKey) return true;
    return false;
}

void TFrmWorkSpace::RunProjectCommand(int captionKey) {
    TQVXObject* project = FindProjectObject(manager_.DefaultRoot());
    for (int i = 0; project && i < project->CommandCount(); ++i)
        if (project->CommandAt(i)->captionKey == captionKey) {
            // Only the first matching command runs. With no project object or no match, nothing
            // happens.
            RunCommand(project, i);
            return;
        }
}

void TFrmWorkSpace::OpenLogWindow() {
    TQVXObject* root = manager_.DefaultRoot();
    // The log is reached from the default root through its tools child. If any step is missing, no
    // window opens.
    TQVXObject* tools = root ? root->FindChildOfClass<TToolsObj>() : nullptr;
    if (TQVXObject* log = tools ? tools->FindChildOfClass<TLogObject>() : nullptr)
        manager_.OpenWindow(*workspace_, nullptr, *log);
}

} // namespace qv
