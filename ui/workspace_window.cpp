/*
 * Builds and runs the main window of one workspace, with an object panel (navigation bar, object
 * tree, the current object's name, commands and tabs) beside a desktop side (desktop tabs, window
 * tabs and a stacked desktop area). The constructor builds the layout, then the actions, then the
 * menus, and only then fills in the texts, because each step uses widgets or actions made by the
 * one before. User input is passed to the window manager, and the manager's state is shown again
 * through Refresh and ArrangeWindows. While these run, the updating_ counter keeps the signal
 * handlers from feeding the form's own changes back into the manager. Tab bars, drags and menu
 * entries hold desktop and window addresses, which LiveDesktop and LiveWindow check against the
 * manager's lists before any use.
 */
#include "ui/workspace_window.h"

#include "app/config.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "app/resource_manager.h"
#include "app/startup.h"
#include "app/version.h"
#include "foundation/xml_document.h"
#include "model/object_data.h"
#include "model/object_states.h"
#include "model/qvx_object.h"
#include "model/tree_nodes.h"
#include "ui/about_window.h"
#include "ui/object_search.h"
#include "ui/property_inspector.h"
#include "ui/qt_platform.h"
#include "ui/resource_images.h"
#include "ui/window_manager.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qv {

namespace {

// Looks up the text for a message key and converts it to a QString.
QString Text(int key) {
    return ToQt(KeyText(key));
}

// The caption panel of a window in windowed mode. Its close button asks for the window to close later,
// so that a window never disappears inside its own event handling.
class TCaptionPanelImpl : public QMdiSubWindow {
public:
    // WA_DeleteOnClose is off, so closing never deletes the panel; panels are deleted only through
    // ReleasePanel's deleteLater. With rubber-band resize off, the window's content follows the
    // mouse while it is resized.
    TCaptionPanelImpl(TFrmWorkSpace& owner, TWindow& window) : owner_(owner), window_(window) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        setOption(QMdiSubWindow::RubberBandResize, false);
        // A window whose state keeps its size gets neither resize borders nor a maximise button.
        if (!window.AllowsResize())
            setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) &
                           ~Qt::WindowMaximizeButtonHint);
    }

protected:
    // The event is refused, and the close runs from a zero-delay timer owned by the workspace
    // form, so it is dropped if that form is gone. The lambda asks the manager again whether the
    // window still exists, because it may have been closed before the timer fires.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        TWindow* w = &window_;
        QTimer::singleShot(0, &owner_, [w] {
            if (WindowManager && WindowManager->FindWindow(*w)) WindowManager->CloseWindow(*w, true);
        });
    }

private:
    // The form that owns the deferred close timer.
    TFrmWorkSpace& owner_;
    // Held by reference; the deferred close checks it with the manager before it is used.
    TWindow& window_;
};

// The object tree. Gaining the focus by keyboard or window activation selects nothing by itself: the
// selection is project data and changes only when the user (or a command) picks an object.
class TObjectTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // QTreeWidget's own handling makes an item current when the tree gains focus without one,
    // unless the mouse gave the focus. That handling is skipped by calling the scroll-area base
    // directly, and the viewport is repainted so the focus frame still shows.
    void focusInEvent(QFocusEvent* event) override {
        if (currentItem() || event->reason() == Qt::MouseFocusReason) {
            QTreeWidget::focusInEvent(event);
            return;
        }
        QAbstractScrollArea::focusInEvent(event);
        viewport()->update();
    }
};

} // namespace

// ---- Construction -------------------------------------------------------------------------------------

TFrmWorkSpace::TFrmWorkSpace(TWorkSpace& workspace, TWindowManager& manager, QWidget* parent)
    : QMainWindow(parent), workspace_(&workspace), manager_(manager) {
    // Only drags carrying URLs are accepted, in dragEnterEvent; dropEvent opens them as files.
    setAcceptDrops(true);
    resize(1280, 820);
    // The layout must come first: BuildActions and BuildMenus put actions into navBar_, and
    // UpdateTexts needs the menus and objectTabs_.
    BuildLayout();
    BuildActions();
    BuildMenus();
    UpdateTexts();
    UpdateObjectPanel();
}

// search_ is deleted only while it still holds the search window, which ShowSearch created without
// this form as its owner.
TFrmWorkSpace::~TFrmWorkSpace() {
    if (search_) delete search_.data();
}

// A detached form (null workspace_) is never the main one, even when the manager has no main
// workspace either.
bool TFrmWorkSpace::IsMain() const {
    return workspace_ && workspace_ == manager_.MainWorkspace();
}

void TFrmWorkSpace::DetachWorkspace() {
    // Nothing ever undoes this increment, so every handler that checks updating_ stays silent from
    // now on.
    ++updating_; // for good: nothing here acts on the manager's lists any more
    // Windows still parented here belong to the manager's lists; take them out before this goes.
    for (const auto& w : manager_.WindowList()) {
        // Windows of other workspaces are left alone. Here the panel is released and the frame is
        // unparented, so the frame outlives this form's widgets; Qt deletes child widgets along
        // with their parent.
        if (w->panel && w->panel->mdiArea() == mdi_) ReleasePanel(*w);
        if (w->frame && w->frame->parentWidget() == tabHost_) w->frame->setParent(nullptr);
    }
    // Once workspace_ is null, Refresh, ArrangeWindows, HandleDrop and closeEvent return at once.
    inspector_->SetRoot(nullptr);
    workspace_ = nullptr;
}

void TFrmWorkSpace::BuildLayout() {
    // The two sides of split_ are the object panel and the desktop side; SetObjectPanelLeft can
    // swap their order.
    split_ = new QSplitter(Qt::Horizontal, this);
    // Neither side can be dragged down to zero width.
    split_->setChildrenCollapsible(false);

    // The object panel: tree root, tree, then the current object's name, commands and tabs.
    objectPanel_ = new QWidget(split_);
    objectPanel_->setObjectName("objectPanel");
    auto* panelLayout = new QVBoxLayout(objectPanel_);
    // Margins of 6 on the outer edges and 0 toward the splitter suit a panel on the left;
    // SetObjectPanelLeft mirrors them when the panel moves right.
    panelLayout->setContentsMargins(6, 6, 0, 6);
    panelLayout->setSpacing(4);
    navBar_ = new QToolBar(objectPanel_);
    navBar_->setIconSize(QSize(16, 16));
    navBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    panelLayout->addWidget(navBar_);
    rootLabel_ = new QLabel(objectPanel_);
    rootLabel_->setObjectName("rootLabel");
    rootLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    panelLayout->addWidget(rootLabel_);

    // Tree above, object details below; the size at index 1 is the height tracked in
    // inspectorHeight_.
    panelSplit_ = new QSplitter(Qt::Vertical, objectPanel_);
    panelSplit_->setChildrenCollapsible(false);
    tree_ = new TObjectTree(panelSplit_);
    tree_->setObjectName("objectTree");
    tree_->setHeaderHidden(true);
    tree_->setUniformRowHeights(true);
    // Right clicks go to ShowTreeContextMenu through customContextMenuRequested.
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // A double click activates the object (ActivateTreeObject) instead of expanding its node.
    tree_->setExpandsOnDoubleClick(false);

    auto* lower = new QWidget(panelSplit_);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 4, 0, 0);
    lowerLayout->setSpacing(4);
    objectLabel_ = new QLabel(lower);
    objectLabel_->setObjectName("objectLabel");
    QFont bold = objectLabel_->font();
    bold.setBold(true);
    // The object's name is shown bold and at 1.1 times the inherited point size.
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    objectLabel_->setFont(bold);
    lowerLayout->addWidget(objectLabel_);
    commandBar_ = new QToolBar(lower);
    commandBar_->setObjectName("commandBar");
    commandBar_->setIconSize(QSize(24, 24));
    lowerLayout->addWidget(commandBar_);
    errorLabel_ = new QLabel(lower);
    errorLabel_->setObjectName("errorLabel");
    errorLabel_->setWordWrap(true);
    errorLabel_->setStyleSheet("QLabel { color: #b00020; }");
    // Starts hidden and has no text until the error label is updated.
    errorLabel_->hide();
    lowerLayout->addWidget(errorLabel_);
    objectTabs_ = new QTabWidget(lower);
    objectTabs_->setDocumentMode(true);
    inspector_ = new TPropertyInspector(objectTabs_);
    infoPage_ = new QWidget(objectTabs_);
    infoLayout_ = new QVBoxLayout(infoPage_);
    note_ = new QPlainTextEdit(objectTabs_);
    note_->setObjectName("noteEdit");
    // The tab order is fixed: 0 properties, 1 info, 2 note. UpdateTexts sets the titles by these
    // indices, and chosenTab_ stores them.
    objectTabs_->addTab(inspector_, QString());
    objectTabs_->addTab(infoPage_, QString());
    objectTabs_->addTab(note_, QString());
    // Stretch 1 gives the tabs all the height the name, commands and error label leave over.
    lowerLayout->addWidget(objectTabs_, 1);
    panelSplit_->addWidget(tree_);
    panelSplit_->addWidget(lower);
    panelSplit_->setStretchFactor(0, 1);
    panelSplit_->setStretchFactor(1, 1);
    panelLayout->addWidget(panelSplit_, 1);

    // The desktop side: desktop tabs, window tabs, then the desktop area.
    auto* side = new QWidget(split_);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 6, 6, 6);
    sideLayout->setSpacing(0);
    desktopTabs_ = new TWorkspaceTabBar(TWorkspaceTabBar::TKind::Desktops, side);
    windowTabs_ = new TWorkspaceTabBar(TWorkspaceTabBar::TKind::Windows, side);
    // A close request on a window tab goes to the manager like the close command.
    windowTabs_->setTabsClosable(true);
    sideLayout->addWidget(desktopTabs_);
    sideLayout->addWidget(windowTabs_);
    // Stacks the windowed desktop (mdi_), the tabbed desktop (tabHost_) and emptyPage_;
    // ShowBackground picks which one shows.
    area_ = new QStackedWidget(side);
    area_->setObjectName("desktopArea");
    area_->setFrameShape(QFrame::StyledPanel);
    mdi_ = new QMdiArea(area_);
    mdi_->setObjectName("windowedDesktop");
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tabHost_ = new QWidget(area_);
    tabHost_->setObjectName("tabbedDesktop");
    // Holds the frames of a tabbed desktop; ArrangeWindows shows only the desktop's current window
    // here.
    tabLayout_ = new QVBoxLayout(tabHost_);
    tabLayout_->setContentsMargins(0, 0, 0, 0);
    emptyPage_ = new QWidget(area_);
    auto* emptyLayout = new QVBoxLayout(emptyPage_);
    auto* logo = new QLabel(emptyPage_);
    logo->setPixmap(QuarvenithLogo(120));
    logo->setAlignment(Qt::AlignCenter);
    // Disabled so the logo is drawn greyed.
    logo->setEnabled(false);
    // Stretches of 1 above and 2 below put the logo about a third of the way down the empty page.
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(logo);
    emptyLayout->addStretch(2);
    area_->addWidget(mdi_);
    area_->addWidget(tabHost_);
    area_->addWidget(emptyPage_);
    sideLayout->addWidget(area_, 1);

    split_->addWidget(objectPanel_);
    split_->addWidget(side);
    // Only the desktop side grows when the main window is resized; the object panel keeps its
    // width.
    split_->setStretchFactor(1, 1);
    // Starting sizes in pixels; ApplyPanelSizes later replaces them with the remembered ones.
    split_->setSizes({kDefaultPanelWidth, 980});
    panelSplit_->setSizes({400, kDefaultInspectorHeight});
    setCentralWidget(split_);

    status_ = new QLabel(this);
    status_->setObjectName("workspaceStatus");
    statusBar()->addWidget(status_);

    // Changes made while the tree is rebuilt (updating_ raised) do not change the selection; only
    // user changes reach SetCurrentObject.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!updating_) SetCurrentObject(ObjectOfNode(item));
    });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (TQVXObject* o = ObjectOfNode(item)) ActivateTreeObject(*o);
    });
    // Keeps each object's expanded state per workspace, in its workspace state. Rebuilding the
    // tree expands and collapses nodes under updating_, so the stored states are not overwritten
    // then; nothing is stored after detaching.
    auto expansion = [this](QTreeWidgetItem* item, bool on) {
        if (updating_ || !workspace_) return;
        if (TQVXObject* o = ObjectOfNode(item)) o->ObjectState(workspace_).SetExpanded(on);
    };
    connect(tree_, &QTreeWidget::itemExpanded, this, [expansion](QTreeWidgetItem* i) { expansion(i, true); });
    connect(tree_, &QTreeWidget::itemCollapsed, this,
            [expansion](QTreeWidgetItem* i) { expansion(i, false); });
    connect(tree_, &QTreeWidget::customContextMenuRequested, this, &TFrmWorkSpace::ShowTreeContextMenu);
    // The tab bar reports -1 when it empties. The desktop address stored in the tab is checked
    // with LiveDesktop before activation.
    connect(desktopTabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (updating_ || index < 0) return;
        if (TDesktop* d = LiveDesktop(desktopTabs_->TabItem(index))) manager_.ActivateDesktop(*d);
    });
    connect(windowTabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (updating_ || index < 0) return;
        if (TWindow* w = LiveWindow(windowTabs_->TabItem(index))) manager_.ActivateWindow(*w);
    });
    // Not gated by updating_: a close request always comes from the user's click.
    connect(windowTabs_, &QTabBar::tabCloseRequested, this, [this](int index) {
        if (TWindow* w = LiveWindow(windowTabs_->TabItem(index))) manager_.CloseWindow(*w, true);
    });
    // Both strips pass the dropped data and the tab index under the drop to HandleDrop, which
    // treats each strip differently.
    connect(desktopTabs_, &TWorkspaceTabBar::Dropped, this, [this](const QMimeData* data, int index) {
        HandleDrop(TWorkspaceTabBar::TKind::Desktops, data, index);
    });
    connect(windowTabs_, &TWorkspaceTabBar::Dropped, this, [this](const QMimeData* data, int index) {
        HandleDrop(TWorkspaceTabBar::TKind::Windows, data, index);
    });
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* panel) {
        if (updating_ || !panel) return;
        // ArrangeWindows activates panels under updating_; the check that the window is not
        // already current also stops manager and MDI area from activating each other over and
        // over.
        if (TWindow* w = WindowOfPanel(panel); w && !w->IsCurrentInDesktop()) manager_.ActivateWindow(*w);
    });
    connect(split_, &QSplitter::splitterMoved, this, [this] {
        // The remembered width is the object panel's own size, which sits at index 0 when the
        // panel is on the left and index 1 when it is on the right.
        if (!updating_) panelWidth_ = split_->sizes().value(panelLeft_ ? 0 : 1);
    });
    connect(panelSplit_, &QSplitter::splitterMoved, this, [this] {
        if (!updating_) inspectorHeight_ = panelSplit_->sizes().value(1);
    });
    connect(objectTabs_, &QTabWidget::currentChanged, this, [this](int index) {
        // Only tab changes the user makes are remembered.
        if (!updating_ && index >= 0) chosenTab_ = index;
    });
    connect(inspector_, &TPropertyInspector::ValueEdited, this, [this] {
        // An edit in the inspector may change what the tree shows for the current object, such as
        // its name, so that entry is redrawn.
        if (TQVXObject* o = CurrentObject()) RefreshTreeEntry(*o);
    });
}

void TFrmWorkSpace::BuildActions() {
    // Creates an action owned by and added to the form, so its shortcut works in this window even
    // without a toolbar button. The icon and the shortcut are optional, and fn is copied into the
    // triggered handler.
    auto make = [this](const char* name, const char* icon, std::function<void()> fn, QKeySequence key = {}) {
        auto* a = new QAction(this);
        a->setObjectName(name);
        if (icon) a->setIcon(CommandIcon(icon));
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, [fn] { fn(); });
        addAction(a);
        return a;
    };
    // Reads workspace_ when an action fires rather than when it is built, so commands see null
    // after DetachWorkspace.
    auto ws = [this] { return workspace_; };
    // Project commands run the project object's command with the matching caption key;
    // UpdateCommandStates enables each only if that command exists.
    act.prgNew = make(
        "actPrgNew", "RC_24_PROJECTNEW", [this] { RunProjectCommand(mkObjActNew); }, QKeySequence::New);
    act.prgLoad = make(
        "actPrgLoad", "RC_24_PROJECTLOAD", [this] { RunProjectCommand(mkObjActLoad); }, QKeySequence::Open);
    act.prgSaveAll = make(
        "actPrgSaveAll", "RC_24_APPSAVEALL", [this] { RunProjectCommand(mkObjActSave); }, QKeySequence::Save);
    act.prgConfig = make("actPrgConfig", "RC_24_APPCONFIG", [] {});
    act.prgConfig->setEnabled(false);
    // Shown modally; the dialog lives on the stack until it is closed.
    act.prgInfo = make("actPrgInfo", "RC_24_APPINFO", [this] {
        TFrmAbout about(TFrmAbout::TForm::About, this);
        about.exec();
    });
    // Quitting goes through close(), so closeEvent decides whether the window really closes.
    act.prgExit = make(
        "actPrgExit", "RC_24_APPEXIT", [this] { close(); }, QKeySequence::Quit);

    act.dskNew = make(
        "actDskNew", "RC_24_DESKTOPNEW",
        [this, ws] {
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
            // With no workspace, or no previous desktop, nothing happens.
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
    // Both mode actions sit in one exclusive group, so at most one shows as checked;
    // UpdateCommandStates sets the check from the current desktop's mode.
    act.dskWin->setCheckable(true);
    act.dskTab->setCheckable(true);
    auto* modes = new QActionGroup(this);
    modes->addAction(act.dskWin);
    modes->addAction(act.dskTab);
    // The menu is filled again each time it opens, so it lists the workspaces as they are then;
    // its menu action serves as the desktop move command.
    moveDesktopMenu_ = new QMenu(this);
    connect(moveDesktopMenu_, &QMenu::aboutToShow, this, [this] { FillMoveDesktopMenu(moveDesktopMenu_); });
    act.dskMove = moveDesktopMenu_->menuAction();

    act.winClose = make(
        "actWinClose", "RC_24_WINDOWCLOSE",
        [this] {
            if (TWindow* w = CurrentWindow()) manager_.CloseWindow(*w, true);
        },
        QKeySequence(Qt::CTRL | Qt::Key_W));
    act.winCloseAll = make(
        "actWinCloseAll", "RC_24_WINDOWCLOSEALL",
        [this] {
            // Closes every window of the current desktop, each asked the same way as a single
            // close.
            if (TDesktop* d = CurrentDesktop())
                for (TWindow* w : manager_.WindowsOf(*d))
                    manager_.CloseWindow(*w, true);
        },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    // Moves the current window round the desktop's window list with wrap-around. With 4 windows
    // and the current at index 0, a step of -1 gives (0 - 1 + 4) % 4 = 3, the last window; a step
    // of +1 from index 3 gives (3 + 1 + 4) % 4 = 0.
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
    // Every window state of the window's object that belongs to this window resets the window to
    // its default placement.
    act.winRst = make("actWinRst", nullptr, [this] {
        TWindow* w = CurrentWindow();
        if (!w) return;
        for (int i = 0; i < w->object->WindowStateCount(); ++i)
            if (TQVXWindowState* s = w->object->WindowStateAt(i); s->Window() == w) {
                // Zero-initialised, so any value DefaultPlacement does not set becomes 0.
                int l = 0, t = 0, wd = 0, h = 0;
                s->DefaultPlacement(l, t, wd, h);
                w->SetPlacement(l, t, wd, h);
            }
    });
    // Both move menus use FillMoveWindowMenu: false moves only the current window, true moves
    // every window of the desktop.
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
    // The window list action comes from a menu, not from make, so its icon is set here.
    act.winList->setIcon(CommandIcon("RC_24_WINDOWLIST"));
    act.winLog = make(
        "actWinLog", nullptr, [this] { OpenLogWindow(); }, QKeySequence(Qt::CTRL | Qt::Key_L));

    act.objUp = make(
        "actObjUp", "RC_24_OBJSUP",
        [this] {
            // Moves the tree root up one level; with no root set this matches objTop.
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
    // The action's checked state flips before triggered fires, so the panel follows the new state;
    // it starts checked because the panel starts visible.
    act.objPanel = make(
        "actObjPanel", nullptr, [this] { objectPanel_->setVisible(act.objPanel->isChecked()); },
        QKeySequence(Qt::Key_F9));
    act.objPanel->setCheckable(true);
    act.objPanel->setChecked(true);
    act.objPanelSide = make("actObjPanelSide", nullptr, [this] { SetObjectPanelLeft(!panelLeft_); });

    // Maps bookmark numbers 0 to 9 to their digit keys.
    const Qt::Key digits[10] = {Qt::Key_0, Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4,
                                Qt::Key_5, Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9};
    for (int n = 0; n < 10; ++n) {
        const std::string name = std::to_string(n);
        // The temporary name lasts until make returns, and setObjectName copies it. Bookmark n is
        // reached with Ctrl+digit and set with Ctrl+Shift+digit.
        act.goBookmark[n] = make(("actGoBookmark" + name).c_str(), nullptr, [this, n] { GoToBookmark(n); },
                                 QKeySequence(Qt::CTRL | digits[n]));
        act.setBookmark[n] = make(("actSetBookmark" + name).c_str(), nullptr, [this, n] { SetBookmark(n); },
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | digits[n]));
    }
    act.clearAllBookmarks = make("actClearAllBookmarks", "RC_24_OBJSBOOKMARKS", [this] {
        // Clears all ten bookmarks through the manager.
        for (int n = 0; n < 10; ++n)
            manager_.SetBookmark(n, nullptr);
    });
    act.about = make("actAbout", "RC_24_APPINFO", [this] {
        TFrmAbout about(TFrmAbout::TForm::About, this);
        about.exec();
    });
    // Opens the project's web page in the default browser.
    act.website =
        make("actWebsite", nullptr, [] { QDesktopServices::openUrl(QUrl("https://www.ldraw.org/")); });
}

void TFrmWorkSpace::BuildMenus() {
    // Menus start without titles; UpdateTexts sets them. The two project separators are kept so
    // UpdateStatus can hide them together with the project commands.
    projectMenu_ = menuBar()->addMenu(QString());
    projectMenu_->addAction(act.prgNew);
    projectMenu_->addAction(act.prgLoad);
    projectMenu_->addAction(act.prgSaveAll);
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
    QMenu* setMenu = bookmarkMenu_->addMenu(QString());
    // Named so UpdateTexts can find the submenu again with findChild.
    setMenu->setObjectName("setBookmarkMenu");
    for (QAction* a : act.setBookmark)
        setMenu->addAction(a);
    bookmarkMenu_->addSeparator();
    bookmarkMenu_->addAction(act.clearAllBookmarks);

    helpMenu_ = menuBar()->addMenu(QString());
    helpMenu_->addAction(act.website);
    helpMenu_->addSeparator();
    helpMenu_->addAction(act.about);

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

    // The navigation bar above the object tree gets the tree commands only.
    for (QAction* a : {act.objTop, act.objUp, act.objSetRoot, act.objCollapse, act.objCollapseExCur,
                       act.objSelCurWin, act.objSearch, act.objFindNote})
        navBar_->addAction(a);
}

// Captions, hints and the texts of every menu, read again after a language change.
void TFrmWorkSpace::UpdateTexts() {
    // With no hint key, the caption text serves as tooltip and status tip too; set(act.objUp,
    // mkObjsRootUpHint) puts the hint text in all three.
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
    act.prgExit->setText(tr("E&xit"));
    set(act.dskNew, mkDskNewCap, mkDskNewHint);
    set(act.dskClose, mkDskCloseCap, mkDskCloseHint);
    set(act.dskRename, mkDskRenameCap, mkDskRenameHint);
    set(act.dskPrev, mkDskPrevCap, mkDskPrevHint);
    set(act.dskNext, mkDskNextCap, mkDskNextHint);
    set(act.dskWin, mkDskModeWinCap, mkDskModeWinHint);
    set(act.dskTab, mkDskModeTabCap, mkDskModeTabHint);
    // Menu actions for submenus and a few fixed captions get their text alone.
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
        // Each entry carries its number after the text, such as the go-to text followed by " 3".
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
    if (QMenu* m = bookmarkMenu_->findChild<QMenu*>("setBookmarkMenu")) m->setTitle(Text(mkObjBookmark));
    helpMenu_->setTitle(Text(mkHelp));
    mainBar_->setWindowTitle(Text(mkProject));
    objectTabs_->setTabText(0, tr("Properties"));
    objectTabs_->setTabText(1, Text(mkInfo));
    objectTabs_->setTabText(2, Text(mkNote));
    // The title is the project name, " - ", then the product name; a workspace other than the main
    // one adds the extra-workspace text in parentheses.
    QString title = kProductName;
    if (ProjectManager) title = ToQt(ProjectManager->ProjectName()) + " - " + title;
    if (workspace_ && !IsMain()) title += " (" + Text(mkWrkSpExtra) + ")";
    setWindowTitle(title);
}

void TFrmWorkSpace::ApplyLanguage() {
    // Texts first, then the object panel and tree, then a full refresh of every part shown.
    UpdateTexts();
    UpdateObjectPanel();
    RebuildTree();
    Refresh(rfAll);
}

// ---- Refresh ------------------------------------------------------------------------------------------

void TFrmWorkSpace::Refresh(unsigned flags) {
    // Does nothing once the workspace is detached.
    if (!workspace_) return;
    // Held for the whole refresh, so rebuilding tabs and setting their current index does not send
    // activations back to the manager.
    ++updating_;
    if (flags & rfBackground) ShowBackground();
    // The wallpaper depends on the background mode, so it is shown again for either flag.
    if (flags & (rfBackground | rfWallpaper)) ShowWallpaper();
    if (flags & rfDesktopTabs) RebuildDesktopTabs();
    if (flags & rfWindowTabs) RebuildWindowTabs();
    // Selecting another desktop may change the mode, so background and wallpaper are shown again
    // as well.
    if (flags & rfSelectDesktop) {
        SelectDesktopTab();
        ShowBackground();
        ShowWallpaper();
    }
    if (flags & rfSelectWindow) {
        // The window tab is selected only when there is a desktop, but the tree's window marks are
        // always updated.
        if (CurrentDesktop()) SelectWindowTab();
        MarkWindowNodes();
    }
    if (flags & rfStatus) UpdateStatus();
    if (flags & rfInspector) UpdateErrorLabel();
    if (flags & rfBookmarks) UpdateBookmarkCommands();
    // Command states are updated on every refresh, whatever the flags.
    UpdateCommandStates();
    --updating_;
}

void TFrmWorkSpace::ShowBackground() {
    TDesktop* d = CurrentDesktop();
    // No current desktop shows the empty page; a windowed desktop shows the MDI area; any other
    // mode shows the tab host.
    area_->setCurrentWidget(!d                                  ? emptyPage_
                            : d->mode == TDesktopMode::Windowed ? static_cast<QWidget*>(mdi_)
                                                                : tabHost_);
}

void TFrmWorkSpace::ShowWallpaper() {
    TDesktop* d = CurrentDesktop();
    // A monitor without a config entry uses wallpaper 0; a negative index means no wallpaper.
    const TWorkspaceConfig* entry = manager_.ConfigEntry(workspace_->monitorIndex);
    const int index = entry ? entry->wallpaperIndex : 0;
    const bool show = d && d->mode == TDesktopMode::Windowed && index >= 0;
    if (!show) {
        // The dark palette brush is set again only if a wallpaper was shown before.
        if (wallpaperShown_) mdi_->setBackground(palette().brush(QPalette::Dark));
        wallpaperShown_ = false;
        return;
    }
    // The picture is taken from the list only when it changed.
    if (!wallpaperShown_ || index != shownWallpaper_) {
        // A missing resource manager or an empty picture falls back to the dark brush. The index
        // is still recorded, so it is not tried again until it changes.
        const QPixmap tile =
            ResourceManager ? ListPixmap(ResourceManager->WallpaperImages(), index) : QPixmap();
        mdi_->setBackground(tile.isNull() ? palette().brush(QPalette::Dark) : QBrush(tile));
        shownWallpaper_ = index;
    }
    wallpaperShown_ = true;
}

void TFrmWorkSpace::RebuildDesktopTabs() {
    // Cleared and filled again in the manager's order; each tab stores its desktop's address,
    // which the handlers resolve through LiveDesktop.
    while (desktopTabs_->count() > 0)
        desktopTabs_->removeTab(0);
    for (TDesktop* d : manager_.DesktopsOf(*workspace_)) {
        const int i = desktopTabs_->addTab(ToQt(d->name));
        desktopTabs_->SetTabItem(i, d);
    }
    SelectDesktopTab();
}

void TFrmWorkSpace::RebuildWindowTabs() {
    while (windowTabs_->count() > 0)
        windowTabs_->removeTab(0);
    // Only the current desktop's windows get tabs; the tooltip shows the object's path.
    if (TDesktop* d = CurrentDesktop())
        for (TWindow* w : manager_.WindowsOf(*d)) {
            const int i = windowTabs_->addTab(ToQt(w->Caption()));
            windowTabs_->SetTabItem(i, w);
            windowTabs_->setTabToolTip(i, ToQt(w->object->GetPath()));
        }
    // The window strip is hidden while it has no tabs.
    windowTabs_->setVisible(windowTabs_->count() > 0);
    SelectWindowTab();
}

void TFrmWorkSpace::SelectDesktopTab() {
    // Tabs are matched by the stored address. A null current desktop matches no tab, and the
    // current index is then left as it was.
    for (int i = 0; i < desktopTabs_->count(); ++i)
        if (desktopTabs_->TabItem(i) == reinterpret_cast<quintptr>(CurrentDesktop()))
            desktopTabs_->setCurrentIndex(i);
}

void TFrmWorkSpace::SelectWindowTab() {
    for (int i = 0; i < windowTabs_->count(); ++i)
        if (windowTabs_->TabItem(i) == reinterpret_cast<quintptr>(CurrentWindow()))
            windowTabs_->setCurrentIndex(i);
}

void TFrmWorkSpace::UpdateStatus() {
    // The monitor index is shown 1-based, so monitor 0 is shown as workspace 1.
    QString text = ToQt(FormatMsg(KeyText(mkWrkSpName), {std::to_string(workspace_->monitorIndex + 1)}));
    if (IsMain()) text += " (" + Text(mkPrimary) + ")";
    status_->setText(text);
    // The label is kept at least as wide as its text plus 16 pixels, so the status bar does not
    // cut it.
    status_->setMinimumWidth(status_->fontMetrics().horizontalAdvance(text) + 16);
    const bool main = IsMain();
    // Project commands, their separators and the project menu show only on the main workspace.
    for (QAction* a : {act.prgInfo, act.prgExit, act.prgConfig, act.prgNew, act.prgLoad, act.prgSaveAll,
                       act.prgSep1, act.prgSep2})
        a->setVisible(main);
    projectMenu_->menuAction()->setVisible(main);
    // The window title also depends on whether this is the main workspace, so the texts are set
    // again.
    UpdateTexts();
}

void TFrmWorkSpace::UpdateBookmarkCommands() {
    // A go-to command is enabled only while its bookmark holds an object.
    for (int n = 0; n < 10; ++n)
        act.goBookmark[n]->setEnabled(manager_.Bookmark(n) != nullptr);
}

void TFrmWorkSpace::UpdateCommandStates() {
    TDesktop* d = CurrentDesktop();
    TWindow* w = CurrentWindow();
    const size_t windowsHere = d ? manager_.WindowsOf(*d).size() : 0;
    for (QAction* a : {act.dskWin, act.dskTab, act.dskRename, act.dskNext, act.dskPrev, act.dskClose})
        a->setEnabled(d != nullptr);
    act.dskWin->setChecked(d && d->mode == TDesktopMode::Windowed);
    act.dskTab->setChecked(d && d->mode == TDesktopMode::Tabbed);
    // Moving a desktop shows only when there is another workspace to move it to.
    act.dskMove->setVisible(d && manager_.WorkspaceList().size() > 1);
    for (QAction* a : {act.winList, act.winNext, act.winPrev, act.winRst, act.winClose, act.objSelCurWin})
        a->setEnabled(w != nullptr);
    // Closing all is enabled only when the current desktop has more than one window.
    act.winCloseAll->setEnabled(w && windowsHere > 1);
    act.winMove->setVisible(w && manager_.DesktopList().size() > 1);
    // Moving all windows needs another desktop and more than one window here.
    act.winMoveAll->setVisible(w && manager_.DesktopList().size() > 1 && windowsHere > 1);
    act.objPanelSide->setText(Text(panelLeft_ ? mkMoveObjToolsRight : mkMoveObjToolsLeft));
    act.objSetRoot->setEnabled(CurrentObject() != nullptr);
    // The root commands apply only while the tree has a root of its own, one that differs from the
    // manager's default root.
    const bool ownRoot = workspace_->treeRoot.Get() && workspace_->treeRoot.Get() != manager_.DefaultRoot();
    act.objUp->setEnabled(ownRoot);
    act.objTop->setEnabled(ownRoot);
    // Each project command is enabled only if the project object offers a command with that
    // caption key.
    act.prgNew->setEnabled(HasProjectCommand(mkObjActNew));
    act.prgLoad->setEnabled(HasProjectCommand(mkObjActLoad));
    act.prgSaveAll->setEnabled(HasProjectCommand(mkObjActSave));
}

// ---- Windows on the desktop area -----------------------------------------------------------------------

TDesktop* TFrmWorkSpace::CurrentDesktop() const {
    // Null when the form is detached or the workspace has no current desktop.
    return workspace_ ? workspace_->currentDesktop : nullptr;
}

TWindow* TFrmWorkSpace::CurrentWindow() const {
    TDesktop* d = CurrentDesktop();
    return d ? d->current : nullptr;
}

// A linear search of the manager's desktops turns a stored address back into a pointer. An address
// of 0, or one that no longer matches a desktop, gives null.
TDesktop* TFrmWorkSpace::LiveDesktop(quintptr address) const {
    for (const auto& d : manager_.DesktopList())
        if (reinterpret_cast<quintptr>(d.get()) == address) return d.get();
    return nullptr;
}

// Works like LiveDesktop, over the manager's windows.
TWindow* TFrmWorkSpace::LiveWindow(quintptr address) const {
    for (const auto& w : manager_.WindowList())
        if (reinterpret_cast<quintptr>(w.get()) == address) return w.get();
    return nullptr;
}

// Finds the window whose caption panel this is, or null.
TWindow* TFrmWorkSpace::WindowOfPanel(const QMdiSubWindow* panel) const {
    for (const auto& w : manager_.WindowList())
        if (w->panel == panel) return w.get();
    return nullptr;
}

// The placement is taken from the panel before it goes. The frame is taken out of the panel and
// unparented, so deleting the panel does not delete it. Deletion waits for the event loop, because
// the panel may be in its own event handling.
void TFrmWorkSpace::ReleasePanel(TWindow& window) {
    QMdiSubWindow* panel = window.panel;
    if (!panel) return;
    PanelMovedOrResized(window);
    panel->removeEventFilter(this);
    if (window.frame) {
        panel->setWidget(nullptr);
        window.frame->setParent(nullptr);
    }
    if (QMdiArea* area = panel->mdiArea()) area->removeSubWindow(panel);
    window.panel = nullptr;
    panel->deleteLater();
}

void TFrmWorkSpace::PanelMovedOrResized(TWindow& window) {
    QMdiSubWindow* panel = window.panel;
    // Skipped under updating_, so geometry set by code, as in PlaceWindow, is not stored as the
    // user's placement.
    if (!panel || !window.frame || updating_) return;
    // The remembered placement is the content's: the panel's position and its size less its frame and
    // caption.
    const QMargins m = panel->contentsMargins();
    // A panel at (40, 30), 410 by 330, with 5-pixel side and bottom margins and a 25-pixel top,
    // stores left 40, top 30, width 400 and height 300. Sizes never drop below 1.
    window.left = panel->x();
    window.top = panel->y();
    window.width = std::max(1, panel->width() - m.left() - m.right());
    window.height = std::max(1, panel->height() - m.top() - m.bottom());
}

void TFrmWorkSpace::PlaceWindow(TWindow& window) {
    if (!window.panel) return;
    ++updating_;
    // Polished first so contentsMargins reflect the style's frame and caption before they are
    // added.
    window.panel->ensurePolished();
    const QMargins m = window.panel->contentsMargins();
    // The reverse of PanelMovedOrResized: a 400 by 300 content area with those margins makes a 410
    // by 330 panel.
    window.panel->setGeometry(window.left, window.top, window.width + m.left() + m.right(),
                              window.height + m.top() + m.bottom());
    --updating_;
}

bool TFrmWorkSpace::eventFilter(QObject* watched, QEvent* event) {
    // Installed on every caption panel. Only visible panels store their moves and resizes; the
    // event is always passed on.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        if (auto* panel = qobject_cast<QMdiSubWindow*>(watched); panel && panel->isVisible())
            if (TWindow* w = WindowOfPanel(panel)) PanelMovedOrResized(*w);
    return QMainWindow::eventFilter(watched, event);
}

void TFrmWorkSpace::ArrangeWindows() {
    if (!workspace_) return;
    ++updating_;
    // Every window of this workspace that has a frame is set up for its desktop's mode. It is
    // visible only on the current desktop: every window of a windowed desktop, and only the
    // current one of a tabbed desktop.
    TDesktop* current = CurrentDesktop();
    for (const auto& owned : manager_.WindowList()) {
        TWindow& w = *owned;
        if (!w.desktop || w.desktop->workspace != workspace_ || !w.frame) continue;
        const bool windowed = w.desktop->mode == TDesktopMode::Windowed;
        const bool visible = w.desktop == current && (windowed || w.desktop->current == &w);
        if (windowed) {
            // A panel in another form's MDI area is released first, so the window gets a new panel
            // here.
            if (w.panel && w.panel->mdiArea() != mdi_) ReleasePanel(w);
            if (!w.panel) {
                // A frame coming from tabbed mode is taken out of the tab layout before a panel
                // wraps it.
                if (w.frame->parentWidget() == tabHost_) tabLayout_->removeWidget(w.frame);
                auto* panel = new TCaptionPanelImpl(*this, w);
                panel->setObjectName(ToQt(manager_.NextPanelName()));
                panel->setWidget(w.frame);
                // The panel is added hidden to filter events and placed by PlaceWindow; setVisible
                // below shows it only if it belongs to the current desktop.
                mdi_->addSubWindow(panel);
                panel->installEventFilter(this);
                w.panel = panel;
                w.frame->show();
                PlaceWindow(w);
            }
            // The caption is set on every pass, since it may have changed.
            w.panel->setWindowTitle(ToQt(w.Caption()));
            w.panel->setVisible(visible);
        } else {
            if (w.panel) ReleasePanel(w);
            // The frame moves into the tab host only once; later passes change only its
            // visibility.
            if (w.frame->parentWidget() != tabHost_) {
                w.frame->setParent(tabHost_);
                tabLayout_->addWidget(w.frame);
            }
            w.frame->setVisible(visible);
        }
    }
    if (current && current->mode == TDesktopMode::Windowed) {
        // Raising each panel in the manager's Z order leaves the last one in that order on top.
        for (TWindow* w : manager_.ZOrder())
            if (w->desktop == current && w->panel) w->panel->raise();
        // The activation this causes is ignored by the subWindowActivated handler, because
        // updating_ is still raised.
        if (current->current && current->current->panel) mdi_->setActiveSubWindow(current->current->panel);
    }
    ShowBackground();
    --updating_;
}

// ---- Drops ----------------------------------------------------------------------------------------------

void TFrmWorkSpace::HandleDrop(TWorkspaceTabBar::TKind strip, const QMimeData* data, int index) {
    // Dragged addresses are checked with LiveWindow and LiveDesktop, so data naming nothing that
    // still exists does nothing.
    if (!workspace_) return;
    TWindow* window = LiveWindow(DraggedWindow(data));
    TDesktop* desktop = LiveDesktop(DraggedDesktop(data));
    if (window && strip == TWorkspaceTabBar::TKind::Windows) {
        TDesktop* current = CurrentDesktop();
        TWindow* target = index >= 0 ? LiveWindow(windowTabs_->TabItem(index)) : nullptr;
        // Inside the current desktop the window is moved before the target tab, which is null when
        // the drop is past the last tab; a window from elsewhere joins the current desktop and is
        // activated.
        if (window->desktop == current) {
            manager_.MoveWindowBefore(*window, target);
        } else if (current) {
            manager_.MoveWindow(*window, *current);
            manager_.ActivateWindow(*window);
        }
    } else if (window) {
        // Dropped on the desktop strip, the window goes to the desktop under the drop, or to the
        // current desktop when no tab is under it, and is activated.
        TDesktop* target = index >= 0 ? LiveDesktop(desktopTabs_->TabItem(index)) : CurrentDesktop();
        if (!target) return;
        if (window->desktop != target) manager_.MoveWindow(*window, *target);
        manager_.ActivateWindow(*window);
    } else if (desktop) {
        // A desktop dropped onto another desktop's tab moves every window of the dragged desktop
        // to that one after confirmation; with no dialog it moves them without asking.
        TDesktop* target = index >= 0 ? LiveDesktop(desktopTabs_->TabItem(index)) : nullptr;
        if (target && target != desktop) {
            const std::string text =
                FormatMsg(KeyText(mkConfirmMoveDesktopWindows), {desktop->name, target->name});
            IMessageDialog* dialog = Platform().dialog;
            if (dialog && dialog->Show(KeyText(mkConfirm), text,
                                       Buttons({TMsgButton::Yes, TMsgButton::No})) != TMsgButton::Yes)
                return;
            for (TWindow* w : manager_.WindowsOf(*desktop))
                manager_.MoveWindow(*w, *target);
            manager_.ActivateDesktop(*target);
        } else if (!target && desktop->workspace != workspace_) {
            manager_.MoveDesktop(*desktop, *workspace_);
        }
    }
}

void TFrmWorkSpace::OpenFiles(const QList<QUrl>& urls) {
    // Only local files are opened, each with kind fkNone, and only when Spine exists.
    for (const QUrl& url : urls)
        if (url.isLocalFile() && Spine) Spine->OpenFileByKind(FromQt(url.toLocalFile()), fkNone);
}

void TFrmWorkSpace::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TFrmWorkSpace::dropEvent(QDropEvent* event) {
    // Every URL of the drop is passed on; OpenFiles skips any that are not local files.
    OpenFiles(event->mimeData()->urls());
    event->acceptProposedAction();
}

// ---- Show and close ---------------------------------------------------------------------------------------

void TFrmWorkSpace::showEvent(QShowEvent* event) {
    // The base handler runs on every show, but the rest runs only on the first show.
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    if (workspace_) {
        const TWorkspaceConfig* entry = manager_.ConfigEntry(workspace_->monitorIndex);
        // The placement rule applies only to a monitor with a config entry that is not kept in
        // place, and only if the workspace's placement was not restored.
        if (entry && !entry->keepInPlace && !workspace_->placementRestored) manager_.ApplyPlacementRule();
    }
    // The main window finishes start-up once it is on screen, from the event loop rather than inside the
    // show.
    if (IsMain() && Spine) QTimer::singleShot(0, this, &TFrmWorkSpace::FirstShow);
}

void TFrmWorkSpace::FirstShow() {
    // Runs once: InitializeWorkspace may give a file name and kind, which are opened unless the
    // kind is fkNone, and WorkspaceReady follows.
    if (workspaceInitialized_ || !Spine) return;
    std::string fileName;
    TFileKind kind = fkNone;
    Spine->InitializeWorkspace(fileName, kind);
    workspaceInitialized_ = true;
    if (kind != fkNone) Spine->OpenFileByKind(fileName, kind);
    emit WorkspaceReady();
}

void TFrmWorkSpace::closeEvent(QCloseEvent* event) {
    // A second close during shutdown, or a close of a detached form, is accepted at once.
    if (closing_ || !workspace_) {
        event->accept();
        return;
    }
    // Only the main workspace may close the application; others refuse with a notice.
    if (!IsMain()) {
        event->ignore();
        ShowNotice(KeyText(mkMessage), KeyText(mkWrkSpCantCloseExtra));
        return;
    }
    // The project manager may refuse, for example when closing the project is cancelled, and the
    // window then stays open.
    if (ProjectManager && !ProjectManager->CloseProject()) {
        event->ignore();
        return;
    }
    // Set before shutdown starts, so any further close event goes through the first check.
    closing_ = true;
    // The placement is kept for the next start unless the workspace stays maximised on its monitor.
    if (TWorkspaceConfig* entry = manager_.ConfigEntry(workspace_->monitorIndex);
        entry && !entry->keepInPlace) {
        // normalGeometry gives the restored geometry even while maximised; the maximised state is
        // stored separately.
        const QRect g = normalGeometry();
        entry->left = g.x(), entry->top = g.y(), entry->width = g.width(), entry->height = g.height();
        entry->maximized = isMaximized();
    }
    // Application shutdown runs before the event is accepted.
    if (Spine) Spine->DeinitializeApplication();
    event->accept();
}

void TFrmWorkSpace::BringToFront() {
    // A minimised window is restored first, because raising and activating it alone would leave it
    // minimised.
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

// ---- Desktop and window commands
// ---------------------------------------------------------------------------

void TFrmWorkSpace::CloseDesktopAsked() {
    TDesktop* d = CurrentDesktop();
    // A desktop without windows, or any desktop when there is no dialog, closes without asking.
    if (!d) return;
    IMessageDialog* dialog = Platform().dialog;
    if (!manager_.WindowsOf(*d).empty() && dialog) {
        TDesktop* other = manager_.PreviousDesktop(*workspace_);
        TDialogRequest r;
        r.caption = KeyText(mkCloseDesktop);
        // With another desktop available, the user picks: choice 0 moves the windows to the
        // previous desktop, and the other choice closes them with the desktop.
        if (other && other != d) {
            r.text = KeyText(mkDskCloseWinsAction);
            r.choices = {KeyText(mkDskCloseWinMove), KeyText(mkDskCloseWinsClose)};
            r.buttons = Buttons({TMsgButton::Ok, TMsgButton::Cancel});
            if (dialog->Run(r) != TMsgButton::Ok) return;
            manager_.CloseDesktop(*d, r.choice == 0 ? other : nullptr);
            return;
        }
        // With no other desktop to take the windows, only a yes or no confirmation is asked.
        r.text = KeyText(mkDskCloseSure);
        r.buttons = Buttons({TMsgButton::Yes, TMsgButton::No});
        if (dialog->Run(r) != TMsgButton::Yes) return;
    }
    manager_.CloseDesktop(*d, nullptr);
}

void TFrmWorkSpace::RenameDesktopAsked() {
    TDesktop* d = CurrentDesktop();
    IMessageDialog* dialog = Platform().dialog;
    // Renaming needs both a current desktop and a dialog.
    if (!d || !dialog) return;
    TDialogRequest r;
    r.caption = KeyText(mkRenameDesktop);
    r.text = KeyText(mkNewName);
    r.hasInput = true;
    r.input = d->name;
    r.buttons = Buttons({TMsgButton::Ok, TMsgButton::Cancel});
    // Cancelling or keeping the same name changes nothing; the manager refuses names already in
    // use, and a notice then explains.
    if (dialog->Run(r) != TMsgButton::Ok || r.input == d->name) return;
    if (!manager_.RenameDesktop(*d, r.input))
        ShowNotice(KeyText(mkRenameDesktop), KeyText(mkObjectNameMustBeUnique));
}

void TFrmWorkSpace::FillMoveDesktopMenu(QMenu* menu) {
    // One entry per other workspace, labelled by its 1-based monitor number; there are no entries
    // when there is no current desktop.
    menu->clear();
    TDesktop* d = CurrentDesktop();
    for (const auto& ws : manager_.WorkspaceList()) {
        if (ws.get() == workspace_ || !d) continue;
        TWorkSpace* target = ws.get();
        menu->addAction(ToQt(FormatMsg(KeyText(mkWrkSpName), {std::to_string(ws->monitorIndex + 1)})), this,
                        [this, d, target] {
                            // The desktop is checked again when the entry is chosen, as it may
                            // have gone while the menu was open.
                            if (LiveDesktop(reinterpret_cast<quintptr>(d))) manager_.MoveDesktop(*d, *target);
                        });
    }
}

void TFrmWorkSpace::FillMoveWindowMenu(QMenu* menu, bool all) {
    menu->clear();
    TDesktop* current = CurrentDesktop();
    if (!current) return;
    // Lists every desktop but the current one, across all workspaces; desktops of other workspaces
    // get the workspace label in parentheses.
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
            // Both desktops are checked again when the entry is chosen. The single move takes the
            // desktop's current window at that moment, not when the menu opened.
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
    // One entry per window of the current desktop; the current window's entry is checked.
    for (TWindow* w : manager_.WindowsOf(*d)) {
        QAction* a = menu->addAction(ToQt(w->Caption()), this, [this, w] {
            if (LiveWindow(reinterpret_cast<quintptr>(w))) manager_.ActivateWindow(*w);
        });
        a->setCheckable(true);
        a->setChecked(w == d->current);
    }
}

void TFrmWorkSpace::ApplyPanelSizes() {
    ++updating_;
    // The split is kept at least 200 pixels wider than the panel. With a 150-pixel split and
    // panelWidth_ 300 the total becomes 500, giving sizes {300, 200} when the panel is on the left
    // and {200, 300} when it is on the right.
    const int total = std::max(split_->width(), panelWidth_ + 200);
    split_->setSizes(panelLeft_ ? QList<int>{panelWidth_, total - panelWidth_}
                                : QList<int>{total - panelWidth_, panelWidth_});
    // In the same way, the tree keeps at least 100 pixels above the inspector.
    const int height = std::max(panelSplit_->height(), inspectorHeight_ + 100);
    panelSplit_->setSizes({height - inspectorHeight_, inspectorHeight_});
    --updating_;
}

void TFrmWorkSpace::SetObjectPanelLeft(bool left) {
    panelLeft_ = left;
    // insertWidget moves the existing panel to the new index rather than adding it again.
    split_->insertWidget(left ? 0 : 1, objectPanel_);
    // The outer edge gets a margin of 6 and the edge toward the splitter 0.
    objectPanel_->layout()->setContentsMargins(left ? 6 : 0, 6, left ? 0 : 6, 6);
    ApplyPanelSizes();
    // Sizes are applied again for the new order, and the side command's text changes to name the
    // other side.
    UpdateCommandStates();
}

void TFrmWorkSpace::ExchangeLayout(TKQXMLElement& e, bool loading) {
    // Saving writes the side and the two sizes, under the attribute names that loading reads.
    if (!loading) {
        e.SetAttribute("objToolsPos", panelLeft_ ? "left" : "right");
        e.SetAttribute("objToolsW", std::to_string(panelWidth_));
        e.SetAttribute("onjInspH", std::to_string(inspectorHeight_));
        return;
    }
    const std::string_view pos = e.GetAttribute("objToolsPos");
    // A missing attribute or "left" puts the panel left; any other value puts it right.
    SetObjectPanelLeft(pos == "left" || pos.empty());
    // The attribute is passed with its size, since the string_view need not end in a NUL; text
    // that is not a number reads as 0 and falls back to the default.
    const int width = QString::fromUtf8(e.GetAttribute("objToolsW").data(),
                                        static_cast<int>(e.GetAttribute("objToolsW").size()))
                          .toInt();
    const int height = QString::fromUtf8(e.GetAttribute("onjInspH").data(),
                                         static_cast<int>(e.GetAttribute("onjInspH").size()))
                           .toInt();
    // Sizes of 10 or less are no sizes: the panel keeps its default.
    panelWidth_ = width > 10 ? width : kDefaultPanelWidth;
    inspectorHeight_ = height > 10 ? height : kDefaultInspectorHeight;
    ApplyPanelSizes();
}

void TFrmWorkSpace::GoToBookmark(int n) {
    // An empty bookmark does nothing.
    if (TQVXObject* o = manager_.Bookmark(n)) SelectObject(o);
}

void TFrmWorkSpace::SetBookmark(int n) {
    // Without a current object the bookmark is left as it was.
    if (TQVXObject* o = CurrentObject()) manager_.SetBookmark(n, o);
}

void TFrmWorkSpace::ShowSearch() {
    // The search window is created on first use and reused afterwards.
    if (!search_) search_ = new TfrmObjectSearch(*this);
    search_->show();
    search_->raise();
    search_->activateWindow();
}

static TQVXObject* FindProjectObject(TQVXObject* root) {
    // The project object is looked up among the children of the default root.
    return root ? root->FindChildOfClass<TProjectObj>() : nullptr;
}

bool TFrmWorkSpace::HasProjectCommand(int captionKey) const {
    // Linear scan by caption key; false when there is no default root or no project object.
    TQVXObject* project = FindProjectObject(manager_.DefaultRoot());
    for (int i = 0; project && i < project->CommandCount(); ++i)
        if (project->CommandAt(i)->captionKey == captionKey) return true;
    return false;
}

// Runs only the first command with a matching caption key; does nothing when none matches.
void TFrmWorkSpace::RunProjectCommand(int captionKey) {
    TQVXObject* project = FindProjectObject(manager_.DefaultRoot());
    for (int i = 0; project && i < project->CommandCount(); ++i)
        if (project->CommandAt(i)->captionKey == captionKey) {
            RunCommand(project, i);
            return;
        }
}

void TFrmWorkSpace::OpenLogWindow() {
    // Walks from the default root to its tools object and then to its log object; if any step is
    // missing, nothing opens.
    TQVXObject* root = manager_.DefaultRoot();
    TQVXObject* tools = root ? root->FindChildOfClass<TToolsObj>() : nullptr;
    if (TQVXObject* log = tools ? tools->FindChildOfClass<TLogObject>() : nullptr)
        manager_.OpenWindow(*workspace_, nullptr, *log);
}

} // namespace qv
