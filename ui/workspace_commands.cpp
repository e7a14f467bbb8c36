// The commands of a workspace window: its actions, menus and toolbars, their texts and enabled states,
// and what the desktop, window, bookmark and project commands do.

#include "ui/workspace_window.h"

#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "app/version.h"
#include "ldraw/ld_library.h"
#include "model/object_data.h"
#include "model/object_states.h"
#include "model/qvx_object.h"
#include "model/tree_nodes.h"
#include "ui/about_window.h"
#include "ui/config_dialog.h"
#include "ui/ldraw_viewer.h"
#include "ui/object_search.h"
#include "ui/qt_platform.h"
#include "ui/resource_images.h"
#include "ui/window_manager.h"

#include <QActionGroup>
#include <QDesktopServices>
#include <QLabel>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>

namespace qv {

namespace {

// Looks up the text of a message key and converts it for Qt; every caption, hint and menu title
// below goes through this.
QString Text(int key) {
    return ToQt(KeyText(key));
}

} // namespace

// ---- Actions and menus ----------------------------------------------------------------------------------

void TFrmWorkSpace::BuildActions() {
    // Creates one action owned by the window, with an object name, an optional icon and an
    // optional shortcut. Triggering it runs fn. Adding it to the window with addAction keeps its
    // shortcut working even while the action sits in no visible menu or toolbar.
    auto make = [this](const char* name, const char* icon, std::function<void()> fn, QKeySequence key = {}) {
        auto* a = new QAction(this);
        a->setObjectName(name);
        if (icon) a->setIcon(CommandIcon(icon));
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, [fn] { fn(); });
        addAction(a);
        return a;
    };
    // Reads workspace_ at the moment the command runs, not when the actions are built, so every
    // desktop command sees the current workspace and checks it for null itself.
    auto ws = [this] { return workspace_; };
    act.prgNew = make(
        "actPrgNew", "RC_24_PROJECTNEW", [this] { RunProjectCommand(mkObjActNew); }, QKeySequence::New);
    act.prgLoad = make(
        "actPrgLoad", "RC_24_PROJECTLOAD", [this] { RunProjectCommand(mkObjActLoad); }, QKeySequence::Open);
    act.prgSaveAll = make(
        "actPrgSaveAll", "RC_24_APPSAVEALL", [this] { RunProjectCommand(mkObjActSave); }, QKeySequence::Save);
    // When the configuration dialog reports no change, nothing is rebuilt or reloaded.
    act.prgConfig = make("actPrgConfig", "RC_24_APPCONFIG", [this] {
        if (!EditConfiguration(this)) return;
        // A new LDraw folder, search folders or material files take effect at once, not at the next start.
        if (LDLibrary) {
            LDLibrary->RebuildSearchFolders();
            LDLibrary->ReloadMaterials();
        }
        UpdateObjectPanel(); // the library's information tab shows the new folder
    });
    act.prgInfo = make("actPrgInfo", "RC_24_APPINFO", [this] {
        TFrmAbout about(TFrmAbout::TForm::About, this);
        about.exec();
    });
    act.prgExit = make(
        "actPrgExit", "RC_24_APPEXIT", [this] { close(); }, QKeySequence::Quit);

    act.dskNew = make(
        "actDskNew", "RC_24_DESKTOPNEW",
        [this, ws] {
            // Without a workspace the command does nothing.
            if (ws()) manager_.CreateDesktop(*ws());
        },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    act.dskClose = make("actDskClose", "RC_24_DESKTOPCLOSE", [this] { CloseDesktopAsked(); });
    act.dskRename = make(
        "actDskRename", "RC_24_DESKTOPNAME", [this] { RenameDesktopAsked(); },
        QKeySequence(Qt::Key_F2 | Qt::SHIFT));
    act.dskPrev = make(
        "actDskPrev", "RC_24_DESKTOPPREV",
        [this, ws] {
            // Either no workspace or no previous desktop leaves the active desktop unchanged.
            if (TDesktop* d = ws() ? manager_.PreviousDesktop(*ws()) : nullptr) manager_.ActivateDesktop(*d);
        },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp));
    act.dskNext = make(
        "actDskNext", "RC_24_DESKTOPNEXT",
        [this, ws] {
            if (TDesktop* d = ws() ? manager_.NextDesktop(*ws()) : nullptr) manager_.ActivateDesktop(*d);
        },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown));
    act.dskWin = make("ActDskWin", "RC_24_DESKTOPWINDOWED", [this] {
        if (TDesktop* d = CurrentDesktop()) manager_.SetDesktopMode(*d, TDesktopMode::Windowed);
    });
    act.dskTab = make("actDskTab", "RC_24_DESKTOPTABBED", [this] {
        if (TDesktop* d = CurrentDesktop()) manager_.SetDesktopMode(*d, TDesktopMode::Tabbed);
    });
    // Both mode actions are checkable and share an exclusive QActionGroup, so checking one
    // unchecks the other. UpdateCommandStates sets the check from the current desktop's mode.
    act.dskWin->setCheckable(true);
    act.dskTab->setCheckable(true);
    auto* modes = new QActionGroup(this);
    modes->addAction(act.dskWin);
    modes->addAction(act.dskTab);
    // The menu is emptied and filled again each time it is about to open, so it lists the
    // workspaces as they are then. Its own menu action is kept as act.dskMove so it can be placed
    // in menus and hidden like any other action.
    moveDesktopMenu_ = new QMenu(this);
    connect(moveDesktopMenu_, &QMenu::aboutToShow, this, [this] { FillMoveDesktopMenu(moveDesktopMenu_); });
    act.dskMove = moveDesktopMenu_->menuAction();

    act.winClose = make(
        "actWinClose", "RC_24_WINDOWCLOSE",
        [this] {
            // Only the desktop's current window is closed; without one nothing happens.
            if (TWindow* w = CurrentWindow()) manager_.CloseWindow(*w, true);
        },
        QKeySequence(Qt::CTRL | Qt::Key_W));
    act.winCloseAll = make(
        "actWinCloseAll", "RC_24_WINDOWCLOSEALL",
        [this] {
            // Closes every window that WindowsOf reports for the current desktop.
            if (TDesktop* d = CurrentDesktop())
                for (TWindow* w : manager_.WindowsOf(*d))
                    manager_.CloseWindow(*w, true);
        },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    // Steps through the current desktop's windows with wraparound. With three windows and the
    // current one at index 0, a step of -1 gives (0-1+3)%3 = 2, the last window; with the current
    // one at index 2, a step of 1 gives (2+1+3)%3 = 0. It needs a desktop with a current window.
    auto step = [this](int by) {
        TDesktop* d = CurrentDesktop();
        if (!d || !d->current) return;
        const std::vector<TWindow*> list = manager_.WindowsOf(*d);
        const int n = static_cast<int>(list.size());
        const int i = static_cast<int>(std::find(list.begin(), list.end(), d->current) - list.begin());
        manager_.ActivateWindow(*list[(i + by + n) % n]);
    };
    act.winPrev = make(
        "actWinPrev", "RC_24_WINDOWPREV", [step] { step(-1); }, QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    act.winNext = make(
        "actWinNext", "RC_24_WINDOWNEXT", [step] { step(1); }, QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    // Resets the current window to its default placement. Every window state of its object whose
    // Window() is this window is applied, and each one supplies its own default rectangle.
    act.winRst = make("actWinRst", nullptr, [this] {
        TWindow* w = CurrentWindow();
        if (!w) return;
        for (int i = 0; i < w->object->WindowStateCount(); ++i)
            if (TQVXWindowState* s = w->object->WindowStateAt(i); s->Window() == w) {
                int l = 0, t = 0, wd = 0, h = 0;
                s->DefaultPlacement(l, t, wd, h);
                w->SetPlacement(l, t, wd, h);
            }
    });
    // Two menus share FillMoveWindowMenu. The flag says whether choosing an entry moves only the
    // current window or all windows of the desktop. Both are refilled each time they open.
    moveWindowMenu_ = new QMenu(this);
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
    // This action has no icon; its caption comes from mkLog in UpdateTexts.
    act.winLog = make(
        "actWinLog", nullptr, [this] { OpenLogWindow(); }, QKeySequence(Qt::CTRL | Qt::Key_L));

    act.objUp = make(
        "actObjUp", "RC_24_OBJSUP",
        [this] {
            // Moves the tree root one level up, to the parent of the present root. With no root,
            // or no workspace, the root is cleared, the same as objTop.
            TQVXObject* root = workspace_ ? workspace_->treeRoot.Get() : nullptr;
            SetTreeRoot(root ? root->Parent() : nullptr);
        },
        QKeySequence(Qt::ALT | Qt::Key_Up));
    act.objTop = make(
        "actObjTop", "RC_24_OBJSTOP", [this] { SetTreeRoot(nullptr); }, QKeySequence(Qt::ALT | Qt::Key_Home));
    act.objSetRoot = make("actObjSetRoot", "RC_24_OBJSSETROOT", [this] { SetTreeRoot(CurrentObject()); });
    act.objCollapse = make("actObjCollapse", "RC_24_OBJSCOLALL", [this] { CollapseAll(false); });
    act.objCollapseExCur =
        make("actObjCollapseExCur", "RC_24_OBJSCOLALLEXCUR", [this] { CollapseAll(true); });
    act.objSelCurWin = make("actObjSelCurWin", "RC_24_OBJSSELWIN", [this] {
        if (TWindow* w = CurrentWindow()) SelectObject(w->object);
    });
    act.objSearch = make(
        "actObjSearch", "RC_24_OBJSSEARCH", [this] { ShowSearch(); }, QKeySequence::Find);
    act.objFindNote = make(
        "actObjFindNote", "RC_24_OBJSFINDNOTE", [this] { FindNextNote(); },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    // Shows or hides the object panel to match the check state. It starts checked, so the first
    // toggle hides the panel.
    act.objPanel = make(
        "actObjPanel", nullptr, [this] { objectPanel_->setVisible(act.objPanel->isChecked()); },
        QKeySequence(Qt::Key_F9));
    act.objPanel->setCheckable(true);
    act.objPanel->setChecked(true);
    // Moves the panel to the other side. UpdateCommandStates sets the caption to name the side it
    // would move to.
    act.objPanelSide = make("actObjPanelSide", nullptr, [this] { SetObjectPanelLeft(!panelLeft_); });

    // Maps bookmark number n to its digit key. Ctrl plus the digit goes to the bookmark;
    // Ctrl+Shift plus the digit sets it.
    const Qt::Key digits[10] = {Qt::Key_0, Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4,
                                Qt::Key_5, Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9};
    for (int n = 0; n < 10; ++n) {
        // Object names become "actGoBookmark0" to "actSetBookmark9". The c_str pointer is only
        // used during the make call, where setObjectName copies it into a QString.
        const std::string name = std::to_string(n);
        act.goBookmark[n] = make(("actGoBookmark" + name).c_str(), nullptr, [this, n] { GoToBookmark(n); },
                                 QKeySequence(Qt::CTRL | digits[n]));
        act.setBookmark[n] = make(("actSetBookmark" + name).c_str(), nullptr, [this, n] { SetBookmark(n); },
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | digits[n]));
    }
    // Empties all ten bookmark slots by storing null in each. UpdateBookmarkCommands then disables
    // every go command.
    act.clearAllBookmarks = make("actClearAllBookmarks", "RC_24_OBJSBOOKMARKS", [this] {
        for (int n = 0; n < 10; ++n)
            manager_.SetBookmark(n, nullptr);
    });
    // Shows the same dialog as act.prgInfo. This action is the one in the Help menu, and
    // UpdateStatus never hides it, whereas it hides prgInfo on windows that are not the main one.
    act.about = make("actAbout", "RC_24_APPINFO", [this] {
        TFrmAbout about(TFrmAbout::TForm::About, this);
        about.exec();
    });
    act.website =
        make("actWebsite", nullptr, [] { QDesktopServices::openUrl(QUrl("https://www.ldraw.org/")); });
}

// Must run after BuildActions because it reads the act members, and navBar_ must already exist.
// Menu and toolbar titles start empty; UpdateTexts fills them.
void TFrmWorkSpace::BuildMenus() {
    projectMenu_ = menuBar()->addMenu(QString());
    projectMenu_->addAction(act.prgNew);
    projectMenu_->addAction(act.prgLoad);
    projectMenu_->addAction(act.prgSaveAll);
    AddOpenLDrawFileCommand(projectMenu_, this);
    // Both separators are kept so that UpdateStatus can hide them together with the project
    // commands they divide.
    act.prgSep1 = projectMenu_->addSeparator();
    projectMenu_->addAction(act.prgConfig);
    act.prgSep2 = projectMenu_->addSeparator();
    projectMenu_->addAction(act.prgExit);

    desktopMenu_ = menuBar()->addMenu(QString());
    for (QAction* a : {act.dskNew, act.dskRename, act.dskClose})
        desktopMenu_->addAction(a);
    desktopMenu_->addSeparator();
    for (QAction* a : {act.dskPrev, act.dskNext})
        desktopMenu_->addAction(a);
    desktopMenu_->addSeparator();
    for (QAction* a : {act.dskWin, act.dskTab})
        desktopMenu_->addAction(a);
    desktopMenu_->addSeparator();
    desktopMenu_->addAction(act.dskMove);

    windowMenu_ = menuBar()->addMenu(QString());
    for (QAction* a : {act.winClose, act.winCloseAll})
        windowMenu_->addAction(a);
    windowMenu_->addSeparator();
    for (QAction* a : {act.winPrev, act.winNext, act.winList})
        windowMenu_->addAction(a);
    windowMenu_->addSeparator();
    for (QAction* a : {act.winMove, act.winMoveAll, act.winRst})
        windowMenu_->addAction(a);
    windowMenu_->addSeparator();
    windowMenu_->addAction(act.winLog);

    objectMenu_ = menuBar()->addMenu(QString());
    for (QAction* a : {act.objUp, act.objTop, act.objSetRoot})
        objectMenu_->addAction(a);
    objectMenu_->addSeparator();
    for (QAction* a : {act.objCollapse, act.objCollapseExCur, act.objSelCurWin})
        objectMenu_->addAction(a);
    objectMenu_->addSeparator();
    for (QAction* a : {act.objSearch, act.objFindNote})
        objectMenu_->addAction(a);
    objectMenu_->addSeparator();
    for (QAction* a : {act.objPanel, act.objPanelSide})
        objectMenu_->addAction(a);

    bookmarkMenu_ = menuBar()->addMenu(QString());
    for (QAction* a : act.goBookmark)
        bookmarkMenu_->addAction(a);
    bookmarkMenu_->addSeparator();
    // The submenu is given an object name so that UpdateTexts can find it with findChild and set
    // its title.
    QMenu* setMenu = bookmarkMenu_->addMenu(QString());
    setMenu->setObjectName("setBookmarkMenu");
    for (QAction* a : act.setBookmark)
        setMenu->addAction(a);
    bookmarkMenu_->addSeparator();
    bookmarkMenu_->addAction(act.clearAllBookmarks);

    helpMenu_ = menuBar()->addMenu(QString());
    helpMenu_->addAction(act.website);
    helpMenu_->addSeparator();
    helpMenu_->addAction(act.about);

    // The main toolbar has a fixed place and 24-pixel icons, matching the RC_24 icon names. Its
    // title is set in UpdateTexts.
    mainBar_ = addToolBar(QString());
    mainBar_->setObjectName("mainToolBar");
    mainBar_->setIconSize(QSize(24, 24));
    mainBar_->setMovable(false);
    for (QAction* a : {act.prgNew, act.prgLoad, act.prgSaveAll})
        mainBar_->addAction(a);
    mainBar_->addSeparator();
    for (QAction* a : {act.dskNew, act.dskPrev, act.dskNext, act.dskWin, act.dskTab})
        mainBar_->addAction(a);
    mainBar_->addSeparator();
    for (QAction* a : {act.winPrev, act.winNext, act.winClose, act.winLog})
        mainBar_->addAction(a);

    // The navigation toolbar holds the object tree commands, with the top command placed before
    // the up command.
    for (QAction* a : {act.objTop, act.objUp, act.objSetRoot, act.objCollapse, act.objCollapseExCur,
                       act.objSelCurWin, act.objSearch, act.objFindNote})
        navBar_->addAction(a);
}

// Captions, hints and the texts of every menu, read again after a language change.
void TFrmWorkSpace::UpdateTexts() {
    // Sets the caption, tooltip and status tip of one action. Without a hint key all three show
    // the caption, as in set(act.prgNew, mkNewProject).
    auto set = [](QAction* a, int caption, int hint = -1) {
        a->setText(Text(caption));
        a->setToolTip(Text(hint >= 0 ? hint : caption));
        a->setStatusTip(Text(hint >= 0 ? hint : caption));
    };
    set(act.prgNew, mkNewProject);
    set(act.prgLoad, mkPrjLoad);
    set(act.prgSaveAll, mkObjActSaveAll);
    set(act.prgConfig, mkOptions);
    set(act.prgInfo, mkAbout);
    // These few texts come from tr rather than from message keys, so they follow Qt translation
    // and not the key table.
    act.prgExit->setText(tr("E&xit"));
    set(act.dskNew, mkDskNewCap, mkDskNewHint);
    set(act.dskClose, mkDskCloseCap, mkDskCloseHint);
    set(act.dskRename, mkDskRenameCap, mkDskRenameHint);
    set(act.dskPrev, mkDskPrevCap, mkDskPrevHint);
    set(act.dskNext, mkDskNextCap, mkDskNextHint);
    set(act.dskWin, mkDskModeWinCap, mkDskModeWinHint);
    set(act.dskTab, mkDskModeTabCap, mkDskModeTabHint);
    // The move and list entries are menu actions that only get a caption, with no tooltip or
    // status tip.
    act.dskMove->setText(Text(mkDskMoveCap));
    set(act.winClose, mkWinCloseCap, mkWinCloseHint);
    set(act.winCloseAll, mkWinCloseAllCap, mkWinCloseAllHint);
    set(act.winPrev, mkWinPrevCap, mkWinPrevHint);
    set(act.winNext, mkWinNextCap, mkWinNextHint);
    act.winMove->setText(Text(mkWinMoveCap));
    act.winMoveAll->setText(Text(mkWinMoveAllCap));
    act.winList->setText(Text(mkWinListCap));
    act.winRst->setText(tr("Restore Placement"));
    set(act.winLog, mkLog);
    set(act.objUp, mkObjsRootUpHint);
    set(act.objTop, mkObjsRootTopHint);
    set(act.objSetRoot, mkObjsSetRootCurHint);
    set(act.objCollapse, mkObjColCap, mkObjColHint);
    set(act.objCollapseExCur, mkObjColExCurCap, mkObjColExCurHint);
    set(act.objSelCurWin, mkObjsSelCurWinHint);
    set(act.objSearch, mkSearchObject, mkSearchObjectHint);
    set(act.objFindNote, mkFindNoteObjectHint);
    act.objPanel->setText(Text(mkObjects));
    for (int n = 0; n < 10; ++n) {
        // Each bookmark caption is the key's text, a space and the slot number, so slot 3 ends in
        // " 3".
        act.goBookmark[n]->setText(Text(mkGoToBookMark) + " " + QString::number(n));
        act.setBookmark[n]->setText(Text(mkBookmark) + " " + QString::number(n));
    }
    set(act.clearAllBookmarks, mkClearAllBookmarks);
    set(act.about, mkAbout);
    act.website->setText(tr("Web Site"));
    projectMenu_->setTitle(Text(mkProject));
    desktopMenu_->setTitle(Text(mkDesktopsCap));
    windowMenu_->setTitle(Text(mkWindowsCap));
    objectMenu_->setTitle(Text(mkObjects));
    bookmarkMenu_->setTitle(Text(mkBookmark));
    // If the submenu cannot be found, its title is left as it is.
    if (QMenu* m = bookmarkMenu_->findChild<QMenu*>("setBookmarkMenu")) m->setTitle(Text(mkObjBookmark));
    helpMenu_->setTitle(Text(mkHelp));
    mainBar_->setWindowTitle(Text(mkProject));
    // The tab indexes expect the object panel's tabs in this order: properties, information, note.
    objectTabs_->setTabText(0, tr("Properties"));
    objectTabs_->setTabText(1, Text(mkInfo));
    objectTabs_->setTabText(2, Text(mkNote));
    // The title is the product name, prefixed with the project name and " - " when a project
    // manager exists, and followed by the extra text in parentheses for any workspace that is not
    // the main one.
    QString title = kProductName;
    if (ProjectManager) title = ToQt(ProjectManager->ProjectName()) + " - " + title;
    if (workspace_ && !IsMain()) title += " (" + Text(mkWrkSpExtra) + ")";
    setWindowTitle(title);
}

// ---- Command states -------------------------------------------------------------------------------------

void TFrmWorkSpace::UpdateStatus() {
    // monitorIndex counts from zero but is shown from one, so monitor index 0 appears as workspace
    // 1. workspace_ must not be null here.
    QString text = ToQt(FormatMsg(KeyText(mkWrkSpName), {std::to_string(workspace_->monitorIndex + 1)}));
    if (IsMain()) text += " (" + Text(mkPrimary) + ")";
    status_->setText(text);
    // The minimum width is the text's pixel width plus 16, so the label never becomes narrower
    // than its text.
    status_->setMinimumWidth(status_->fontMetrics().horizontalAdvance(text) + 16);
    const bool main = IsMain();
    // Only the main workspace shows the project commands, their separators and the project menu
    // itself.
    for (QAction* a : {act.prgInfo, act.prgExit, act.prgConfig, act.prgNew, act.prgLoad, act.prgSaveAll,
                       act.prgSep1, act.prgSep2})
        a->setVisible(main);
    projectMenu_->menuAction()->setVisible(main);
    // Ends with UpdateTexts, so captions and the window title are refreshed along with the status.
    UpdateTexts();
}

// A go command is enabled only while its slot holds an object. The set commands stay enabled
// whatever the slots hold.
void TFrmWorkSpace::UpdateBookmarkCommands() {
    for (int n = 0; n < 10; ++n)
        act.goBookmark[n]->setEnabled(manager_.Bookmark(n) != nullptr);
}

void TFrmWorkSpace::UpdateCommandStates() {
    TDesktop* d = CurrentDesktop();
    TWindow* w = CurrentWindow();
    // Without a desktop the window count is 0, which disables the commands below that need more
    // than one window.
    const size_t windowsHere = d ? manager_.WindowsOf(*d).size() : 0;
    for (QAction* a : {act.dskWin, act.dskTab, act.dskRename, act.dskNext, act.dskPrev, act.dskClose})
        a->setEnabled(d != nullptr);
    act.dskWin->setChecked(d && d->mode == TDesktopMode::Windowed);
    act.dskTab->setChecked(d && d->mode == TDesktopMode::Tabbed);
    // Moving a desktop needs a current desktop and at least one other workspace.
    act.dskMove->setVisible(d && manager_.WorkspaceList().size() > 1);
    for (QAction* a : {act.winList, act.winNext, act.winPrev, act.winRst, act.winClose, act.objSelCurWin})
        a->setEnabled(w != nullptr);
    // With a single window on the desktop, close-all is disabled while closing the current window
    // stays enabled.
    act.winCloseAll->setEnabled(w && windowsHere > 1);
    act.winMove->setVisible(w && manager_.DesktopList().size() > 1);
    // Moving all windows needs another desktop to move them to and more than one window here. With
    // exactly one window, only the single move is offered.
    act.winMoveAll->setVisible(w && manager_.DesktopList().size() > 1 && windowsHere > 1);
    act.objPanelSide->setText(Text(panelLeft_ ? mkMoveObjToolsRight : mkMoveObjToolsLeft));
    act.objSetRoot->setEnabled(CurrentObject() != nullptr);
    // Up and top are enabled only when this workspace has a tree root of its own, that is, one
    // that is set and differs from the manager's default root. workspace_ must not be null.
    const bool ownRoot = workspace_->treeRoot.Get() && workspace_->treeRoot.Get() != manager_.DefaultRoot();
    act.objUp->setEnabled(ownRoot);
    act.objTop->setEnabled(ownRoot);
    // Each project command is enabled only while the project object offers a command with the same
    // caption key.
    act.prgNew->setEnabled(HasProjectCommand(mkObjActNew));
    act.prgLoad->setEnabled(HasProjectCommand(mkObjActLoad));
    act.prgSaveAll->setEnabled(HasProjectCommand(mkObjActSave));
}

// ---- Desktop and window commands
// ---------------------------------------------------------------------------

void TFrmWorkSpace::CloseDesktopAsked() {
    // A desktop without windows, or a platform without a message dialog, is closed at once without
    // asking.
    TDesktop* d = CurrentDesktop();
    if (!d) return;
    IMessageDialog* dialog = Platform().dialog;
    if (!manager_.WindowsOf(*d).empty() && dialog) {
        // The previous desktop of the workspace serves as the place to keep the windows. When it
        // is a different desktop, the user chooses between moving the windows there and closing
        // them.
        TDesktop* other = manager_.PreviousDesktop(*workspace_);
        TDialogRequest r;
        r.caption = KeyText(mkCloseDesktop);
        if (other && other != d) {
            r.text = KeyText(mkDskCloseWinsAction);
            r.choices = {KeyText(mkDskCloseWinMove), KeyText(mkDskCloseWinsClose)};
            r.buttons = Buttons({TMsgButton::Ok, TMsgButton::Cancel});
            if (dialog->Run(r) != TMsgButton::Ok) return;
            // The other desktop is passed on only when the first choice was picked; the other
            // choice passes null.
            manager_.CloseDesktop(*d, r.choice == 0 ? other : nullptr);
            return;
        }
        // When there is no other desktop to take the windows, a plain yes/no confirmation is shown
        // instead.
        r.text = KeyText(mkDskCloseSure);
        r.buttons = Buttons({TMsgButton::Yes, TMsgButton::No});
        if (dialog->Run(r) != TMsgButton::Yes) return;
    }
    manager_.CloseDesktop(*d, nullptr);
}

// Nothing happens without a desktop or a dialog. Cancelling, or confirming the unchanged name,
// leaves the desktop as it is. A rename the manager refuses is reported as a name that must be
// unique.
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
    if (dialog->Run(r) != TMsgButton::Ok || r.input == d->name) return;
    if (!manager_.RenameDesktop(*d, r.input))
        ShowNotice(KeyText(mkRenameDesktop), KeyText(mkObjectNameMustBeUnique));
}

// Lists every workspace except this one. Without a current desktop every entry is skipped, so the
// menu stays empty. The desktop pointer is captured when the menu is filled, so LiveDesktop checks
// it again when an entry is chosen.
void TFrmWorkSpace::FillMoveDesktopMenu(QMenu* menu) {
    menu->clear();
    TDesktop* d = CurrentDesktop();
    for (const auto& ws : manager_.WorkspaceList()) {
        if (ws.get() == workspace_ || !d) continue;
        TWorkSpace* target = ws.get();
        menu->addAction(ToQt(FormatMsg(KeyText(mkWrkSpName), {std::to_string(ws->monitorIndex + 1)})), this,
                        [this, d, target] {
                            if (LiveDesktop(reinterpret_cast<quintptr>(d))) manager_.MoveDesktop(*d, *target);
                        });
    }
}

// Lists every desktop except the current one. Desktops of other workspaces get that workspace's
// number in parentheses.
void TFrmWorkSpace::FillMoveWindowMenu(QMenu* menu, bool all) {
    menu->clear();
    TDesktop* current = CurrentDesktop();
    if (!current) return;
    for (const auto& owned : manager_.DesktopList()) {
        TDesktop* target = owned.get();
        if (target == current) continue;
        QString text = ToQt(target->name);
        if (target->workspace != workspace_)
            text +=
                " (" +
                ToQt(FormatMsg(KeyText(mkWrkSpName), {std::to_string(target->workspace->monitorIndex + 1)})) +
                ")";
        menu->addAction(text, this, [this, current, target, all] {
            // Both captured desktops are checked again when the entry is chosen, because either
            // may have been closed after the menu was filled.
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

// Lists the current desktop's windows by caption, with a check mark on its current window. Each
// entry checks with LiveWindow that its window still exists before activating it.
void TFrmWorkSpace::FillWindowListMenu(QMenu* menu) {
    menu->clear();
    TDesktop* d = CurrentDesktop();
    if (!d) return;
    for (TWindow* w : manager_.WindowsOf(*d)) {
        QAction* a = menu->addAction(ToQt(w->Caption()), this, [this, w] {
            if (LiveWindow(reinterpret_cast<quintptr>(w))) manager_.ActivateWindow(*w);
        });
        a->setCheckable(true);
        a->setChecked(w == d->current);
    }
}

// ---- Bookmarks, search, project and log commands --------------------------------------------------------

void TFrmWorkSpace::GoToBookmark(int n) {
    // An empty slot leaves the selection unchanged.
    if (TQVXObject* o = manager_.Bookmark(n)) SelectObject(o);
}

void TFrmWorkSpace::SetBookmark(int n) {
    // Without a current object, the slot keeps what it held before.
    if (TQVXObject* o = CurrentObject()) manager_.SetBookmark(n, o);
}

// The search window is created on first use and reused afterwards. Showing, raising and activating
// it brings it to the front even when it is already open.
void TFrmWorkSpace::ShowSearch() {
    if (!search_) search_ = new TfrmObjectSearch(*this);
    search_->show();
    search_->raise();
    search_->activateWindow();
}

// A null root gives null, so callers need no check of their own.
static TQVXObject* FindProjectObject(TQVXObject* root) {
    return root ? root->FindChildOfClass<TProjectObj>() : nullptr;
}

// Looks for the command under the default root's project, not under this workspace's tree root.
// Without a project the answer is false.
bool TFrmWorkSpace::HasProjectCommand(int captionKey) const {
    TQVXObject* project = FindProjectObject(manager_.DefaultRoot());
    for (int i = 0; project && i < project->CommandCount(); ++i)
        if (project->CommandAt(i)->captionKey == captionKey) return true;
    return false;
}

// Runs the first command with a matching caption key by its index. When no command matches, or
// there is no project, nothing happens.
void TFrmWorkSpace::RunProjectCommand(int captionKey) {
    TQVXObject* project = FindProjectObject(manager_.DefaultRoot());
    for (int i = 0; project && i < project->CommandCount(); ++i)
        if (project->CommandAt(i)->captionKey == captionKey) {
            RunCommand(project, i);
            return;
        }
}

// Follows the default root to its tools object and from there to the log object. If any of them is
// missing, no window is opened.
void TFrmWorkSpace::OpenLogWindow() {
    TQVXObject* root = manager_.DefaultRoot();
    TQVXObject* tools = root ? root->FindChildOfClass<TToolsObj>() : nullptr;
    if (TQVXObject* log = tools ? tools->FindChildOfClass<TLogObject>() : nullptr)
        manager_.OpenWindow(*workspace_, nullptr, *log);
}

} // namespace qv
