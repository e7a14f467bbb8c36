// The workspace window itself: its construction and layout, the refresh entry point, where the object
// panel sits, files dropped on it, and showing and closing. Its commands are in workspace_commands.cpp,
// the desktop area in workspace_desktop.cpp, the object panel's contents in workspace_tree.cpp.

#include "ui/workspace/workspace_window.h"

#include "app/config.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "app/startup.h"
#include "foundation/xml_document.h"
#include "model/object_data.h"
#include "model/confirm_info.h"
#include "model/object_states.h"
#include "model/qvx_object.h"
#include "ui/common/studio_managers.h"
#include "ui/workspace/about_window.h"
#include "ui/workspace/object_search.h"
#include "ui/workspace/suggestion_db.h"
#include "ui/common/property_inspector.h"
#include "ui/common/qt_platform.h"
#include "ui/workspace/window_manager.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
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

// The quit chain: the project's packages and the project, then the modified suggestion packages, in one
// series of questions; a Cancel anywhere, or a save broken off, keeps the program open.
bool AskToSaveBeforeQuit() {
    // One confirm record is handed to both steps below, so the project questions and the
    // suggestion-package questions run as one series.
    TConfirmInfo confirm;
    // With no project manager the project step is skipped and only the suggestion packages are
    // asked about; a false result here returns before those packages are asked about at all.
    if (ProjectManager && !ProjectManager->SaveIfNeeded(&confirm, true)) return false;
    return SaveModifiedSuggestionPackages(&confirm);
}

// The object tree. Gaining the focus by keyboard or window activation selects nothing by itself: the
// selection is project data and changes only when the user (or a command) picks an object.
class TObjectTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Focus that arrives with no current item and not from a mouse click skips the item view's own
    // handler, which would otherwise make an item current and so, through currentItemChanged,
    // change the current object.
    void focusInEvent(QFocusEvent* event) override {
        if (currentItem() || event->reason() == Qt::MouseFocusReason) {
            QTreeWidget::focusInEvent(event);
            return;
        }
        // Only the scroll area's part of focus handling runs; the viewport is then repainted so
        // the focus change still shows.
        QAbstractScrollArea::focusInEvent(event);
        viewport()->update();
    }
};

} // namespace

// ---- Construction -------------------------------------------------------------------------------------

TFrmWorkSpace::TFrmWorkSpace(TWorkSpace& workspace, TWindowManager& manager, QWidget* parent)
    : QMainWindow(parent), workspace_(&workspace), manager_(manager) {
    // Only drags that carry URLs are accepted, in dragEnterEvent.
    setAcceptDrops(true);
    resize(1280, 820);
    // The layout comes first: the widgets it creates are what the actions, menus, texts and object
    // panel update refer to.
    BuildLayout();
    BuildActions();
    BuildMenus();
    UpdateTexts();
    UpdateObjectPanel();
}

TFrmWorkSpace::~TFrmWorkSpace() {
    // search_ is a QPointer, so it is null when the search window was already destroyed elsewhere,
    // and the delete happens only for a live one.
    if (search_) delete search_.data();
}

bool TFrmWorkSpace::IsMain() const {
    // The workspace_ test matters when both are null: a detached window would otherwise compare
    // equal to a manager with no main workspace and count as main.
    return workspace_ && workspace_ == manager_.MainWorkspace();
}

void TFrmWorkSpace::DetachWorkspace() {
    ++updating_; // for good: nothing here acts on the manager's lists any more
    // Windows still parented here belong to the manager's lists; take them out before this goes.
    for (const auto& w : manager_.WindowList()) {
        // Panels in this window's MDI area are released, and frames parented to the tab host are
        // unparented, so Qt's parent-child deletion of this window does not destroy widgets the
        // manager's lists still point to.
        if (w->panel && w->panel->mdiArea() == mdi_) ReleasePanel(*w);
        if (w->frame && w->frame->parentWidget() == tabHost_) w->frame->setParent(nullptr);
    }
    // The inspector's root is cleared before workspace_ goes null.
    inspector_->SetRoot(nullptr);
    workspace_ = nullptr;
}

void TFrmWorkSpace::BuildLayout() {
    split_ = new QSplitter(Qt::Horizontal, this);
    // Neither part can be dragged down to zero width.
    split_->setChildrenCollapsible(false);

    // The object panel: tree root, tree, then the current object's name, commands and tabs.
    objectPanel_ = new QWidget(split_);
    objectPanel_->setObjectName("objectPanel");
    auto* panelLayout = new QVBoxLayout(objectPanel_);
    // Left margin 6, right margin 0 matches the panel's default place on the left (panelLeft_
    // starts true); SetObjectPanelLeft mirrors these margins.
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

    panelSplit_ = new QSplitter(Qt::Vertical, objectPanel_);
    panelSplit_->setChildrenCollapsible(false);
    tree_ = new TObjectTree(panelSplit_);
    tree_->setObjectName("objectTree");
    tree_->setHeaderHidden(true);
    tree_->setUniformRowHeights(true);
    // CustomContextMenu makes the tree emit customContextMenuRequested, which is connected to
    // ShowTreeContextMenu below.
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // A double click only activates the object through ActivateTreeObject; it does not also expand
    // or collapse the node.
    tree_->setExpandsOnDoubleClick(false);

    auto* lower = new QWidget(panelSplit_);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 4, 0, 0);
    lowerLayout->setSpacing(4);
    objectLabel_ = new QLabel(lower);
    objectLabel_->setObjectName("objectLabel");
    QFont bold = objectLabel_->font();
    bold.setBold(true);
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
    // Hidden until the error label is updated to show something.
    errorLabel_->hide();
    lowerLayout->addWidget(errorLabel_);
    objectTabs_ = new QTabWidget(lower);
    objectTabs_->setDocumentMode(true);
    inspector_ = new TPropertyInspector(objectTabs_);
    infoPage_ = new QWidget(objectTabs_);
    infoLayout_ = new QVBoxLayout(infoPage_);
    note_ = new QPlainTextEdit(objectTabs_);
    note_->setObjectName("noteEdit");
    // Tab order is fixed: inspector 0, information 1, note 2; captions are left empty here.
    objectTabs_->addTab(inspector_, QString());
    objectTabs_->addTab(infoPage_, QString());
    objectTabs_->addTab(note_, QString());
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
    windowTabs_->setTabsClosable(true);
    sideLayout->addWidget(desktopTabs_);
    sideLayout->addWidget(windowTabs_);
    // The stacked area's pages are, in the order added below, the windowed MDI desktop (0), the
    // tabbed host (1) and the empty page (2).
    area_ = new QStackedWidget(side);
    area_->setObjectName("desktopArea");
    area_->setFrameShape(QFrame::StyledPanel);
    mdi_ = new QMdiArea(area_);
    mdi_->setObjectName("windowedDesktop");
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tabHost_ = new QWidget(area_);
    tabHost_->setObjectName("tabbedDesktop");
    tabLayout_ = new QVBoxLayout(tabHost_);
    tabLayout_->setContentsMargins(0, 0, 0, 0);
    emptyPage_ = new QWidget(area_);
    auto* emptyLayout = new QVBoxLayout(emptyPage_);
    auto* logo = new QLabel(emptyPage_);
    logo->setPixmap(QuarvenithLogo(120));
    logo->setAlignment(Qt::AlignCenter);
    // A disabled label draws the logo in Qt's disabled look.
    logo->setEnabled(false);
    // Stretches of 1 above and 2 below put the logo a third of the way down the free height.
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(logo);
    emptyLayout->addStretch(2);
    area_->addWidget(mdi_);
    area_->addWidget(tabHost_);
    area_->addWidget(emptyPage_);
    sideLayout->addWidget(area_, 1);

    split_->addWidget(objectPanel_);
    split_->addWidget(side);
    // Extra width from resizing the window goes to the desktop side; the object panel keeps its
    // width.
    split_->setStretchFactor(1, 1);
    // 300 plus 980 matches the 1280-pixel width set in the constructor.
    split_->setSizes({kDefaultPanelWidth, 980});
    panelSplit_->setSizes({400, kDefaultInspectorHeight});
    setCentralWidget(split_);

    status_ = new QLabel(this);
    status_->setObjectName("workspaceStatus");
    statusBar()->addWidget(status_);

    // While updating_ is raised, tree rebuilds and programmatic selection do not change the
    // current object.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!updating_) SetCurrentObject(ObjectOfNode(item));
    });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (TQVXObject* o = ObjectOfNode(item)) ActivateTreeObject(*o);
    });
    // Expansion is stored per workspace on the object's state, so reopening the tree can restore
    // it; it is ignored while updating or once detached.
    auto expansion = [this](QTreeWidgetItem* item, bool on) {
        if (updating_ || !workspace_) return;
        if (TQVXObject* o = ObjectOfNode(item)) o->ObjectState(workspace_).SetExpanded(on);
    };
    connect(tree_, &QTreeWidget::itemExpanded, this, [expansion](QTreeWidgetItem* i) { expansion(i, true); });
    connect(tree_, &QTreeWidget::itemCollapsed, this,
            [expansion](QTreeWidgetItem* i) { expansion(i, false); });
    connect(tree_, &QTreeWidget::customContextMenuRequested, this, &TFrmWorkSpace::ShowTreeContextMenu);
    connect(desktopTabs_, &QTabBar::currentChanged, this, [this](int index) {
        // An index below 0 means the strip has no current tab.
        if (updating_ || index < 0) return;
        // The tab keeps an address, not a pointer; LiveDesktop turns it back into a desktop, and
        // nothing happens when it yields none.
        if (TDesktop* d = LiveDesktop(desktopTabs_->TabItem(index))) manager_.ActivateDesktop(*d);
    });
    connect(windowTabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (updating_ || index < 0) return;
        if (TWindow* w = LiveWindow(windowTabs_->TabItem(index))) manager_.ActivateWindow(*w);
    });
    // Unlike the selection handlers, close requests are not held back while updating_ is raised.
    connect(windowTabs_, &QTabBar::tabCloseRequested, this, [this](int index) {
        if (TWindow* w = LiveWindow(windowTabs_->TabItem(index))) manager_.CloseWindow(*w, true);
    });
    connect(desktopTabs_, &TWorkspaceTabBar::Dropped, this, [this](const QMimeData* data, int index) {
        HandleDrop(TWorkspaceTabBar::TKind::Desktops, data, index);
    });
    connect(windowTabs_, &TWorkspaceTabBar::Dropped, this, [this](const QMimeData* data, int index) {
        HandleDrop(TWorkspaceTabBar::TKind::Windows, data, index);
    });
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* panel) {
        if (updating_ || !panel) return;
        // A panel whose window is already current in its desktop sets off no activation, so
        // activations the manager causes itself are not sent back to it.
        if (TWindow* w = WindowOfPanel(panel); w && !w->IsCurrentInDesktop()) manager_.ActivateWindow(*w);
    });
    connect(split_, &QSplitter::splitterMoved, this, [this] {
        // The object panel is index 0 when on the left and 1 when on the right; value() gives 0
        // for a missing index.
        if (!updating_) panelWidth_ = split_->sizes().value(panelLeft_ ? 0 : 1);
    });
    connect(panelSplit_, &QSplitter::splitterMoved, this, [this] {
        // Index 1 is the lower part holding the label, commands and tabs.
        if (!updating_) inspectorHeight_ = panelSplit_->sizes().value(1);
    });
    connect(objectTabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (!updating_ && index >= 0) chosenTab_ = index;
    });
    connect(inspector_, &TPropertyInspector::ValueEdited, this, [this] {
        // An inspector edit can change what the object's tree entry shows, so that entry is
        // redrawn.
        if (TQVXObject* o = CurrentObject()) RefreshTreeEntry(*o);
    });
}

void TFrmWorkSpace::ApplyLanguage() {
    UpdateTexts();
    UpdateObjectPanel();
    // The tree is rebuilt before rfAll so node texts are in the new language when the rest is
    // refreshed.
    RebuildTree();
    Refresh(rfAll);
}

// ---- Refresh ------------------------------------------------------------------------------------------

void TFrmWorkSpace::Refresh(unsigned flags) {
    // A detached window ignores refresh requests.
    if (!workspace_) return;
    ++updating_;
    if (flags & rfBackground) ShowBackground();
    // The wallpaper is reshown when either the background or the wallpaper bit is set.
    if (flags & (rfBackground | rfWallpaper)) ShowWallpaper();
    if (flags & rfDesktopTabs) RebuildDesktopTabs();
    if (flags & rfWindowTabs) RebuildWindowTabs();
    if (flags & rfSelectDesktop) {
        SelectDesktopTab();
        // A newly selected desktop brings its own background and wallpaper, so both are reshown
        // even without their bits.
        ShowBackground();
        ShowWallpaper();
    }
    if (flags & rfSelectWindow) {
        // Window tabs are selected only when there is a current desktop; window nodes in the tree
        // are marked either way.
        if (CurrentDesktop()) SelectWindowTab();
        MarkWindowNodes();
    }
    if (flags & rfStatus) UpdateStatus();
    if (flags & rfInspector) UpdateErrorLabel();
    if (flags & rfBookmarks) UpdateBookmarkCommands();
    if (flags & rfProjectName) UpdateTitle();
    // Command states are updated on every refresh, whatever the flags.
    UpdateCommandStates();
    --updating_;
}

// ---- Object panel placement -----------------------------------------------------------------------------

void TFrmWorkSpace::ApplyPanelSizes() {
    ++updating_;
    // The split is never narrower than the panel plus 200; for example, a 150-wide splitter before
    // showing with panelWidth_ 300 gives total 500 and sizes {300, 200}, or {200, 300} with the
    // panel on the right.
    const int total = std::max(split_->width(), panelWidth_ + 200);
    split_->setSizes(panelLeft_ ? QList<int>{panelWidth_, total - panelWidth_}
                                : QList<int>{total - panelWidth_, panelWidth_});
    // Likewise in height: with a 900-high split and inspectorHeight_ 380 the parts get {520, 380}.
    const int height = std::max(panelSplit_->height(), inspectorHeight_ + 100);
    panelSplit_->setSizes({height - inspectorHeight_, inspectorHeight_});
    --updating_;
}

void TFrmWorkSpace::SetObjectPanelLeft(bool left) {
    panelLeft_ = left;
    // Inserting a widget the splitter already holds moves it to the new position.
    split_->insertWidget(left ? 0 : 1, objectPanel_);
    // The 6-pixel margin is on the window's outer edge and 0 faces the desktop side.
    objectPanel_->layout()->setContentsMargins(left ? 6 : 0, 6, left ? 0 : 6, 6);
    ApplyPanelSizes();
    UpdateCommandStates();
}

void TFrmWorkSpace::ExchangeLayout(TKQXMLElement& e, bool loading) {
    if (!loading) {
        // The attribute names written here must match those read below.
        e.SetAttribute("objToolsPos", panelLeft_ ? "left" : "right");
        e.SetAttribute("objToolsW", std::to_string(panelWidth_));
        e.SetAttribute("onjInspH", std::to_string(inspectorHeight_));
        return;
    }
    const std::string_view pos = e.GetAttribute("objToolsPos");
    // A missing position attribute means left; any value other than "left" puts the panel on the
    // right.
    SetObjectPanelLeft(pos == "left" || pos.empty());
    // toInt gives 0 for an empty or non-numeric attribute, which the 10-or-less rule below turns
    // into the default.
    const int width = QString::fromUtf8(e.GetAttribute("objToolsW").data(),
                                        static_cast<int>(e.GetAttribute("objToolsW").size()))
                          .toInt();
    const int height = QString::fromUtf8(e.GetAttribute("onjInspH").data(),
                                         static_cast<int>(e.GetAttribute("onjInspH").size()))
                           .toInt();
    // Sizes of 10 or less are no sizes: the panel keeps its default.
    panelWidth_ = width > 10 ? width : kDefaultPanelWidth;
    inspectorHeight_ = height > 10 ? height : kDefaultInspectorHeight;
    // SetObjectPanelLeft above applied the old sizes; this applies the loaded ones.
    ApplyPanelSizes();
}

// ---- Files dropped on the window ------------------------------------------------------------------------

void TFrmWorkSpace::OpenFiles(const QList<QUrl>& urls) {
    // Non-local URLs are skipped, and nothing opens without Spine.
    for (const QUrl& url : urls)
        if (url.isLocalFile() && Spine) Spine->OpenFileByKind(FromQt(url.toLocalFile()), fkNone);
}

void TFrmWorkSpace::dragEnterEvent(QDragEnterEvent* event) {
    // Drags without URLs are left unaccepted, so only URL drops reach dropEvent.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TFrmWorkSpace::dropEvent(QDropEvent* event) {
    OpenFiles(event->mimeData()->urls());
    event->acceptProposedAction();
}

// ---- Show and close ---------------------------------------------------------------------------------------

void TFrmWorkSpace::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // shown_ makes the placement and start-up steps below run only on the first show.
    if (shown_) return;
    shown_ = true;
    if (workspace_) {
        const TWorkspaceConfig* entry = manager_.ConfigEntry(workspace_->monitorIndex);
        // The placement rule is applied only when the monitor has a config entry that is not kept
        // in place and no saved placement was restored.
        if (entry && !entry->keepInPlace && !workspace_->placementRestored) manager_.ApplyPlacementRule();
    }
    // The main window finishes start-up once it is on screen, from the event loop rather than inside the
    // show.
    if (IsMain() && Spine) QTimer::singleShot(0, this, &TFrmWorkSpace::FirstShow);
}

void TFrmWorkSpace::FirstShow() {
    // FirstShow runs its start-up at most once and does nothing without Spine.
    if (workspaceInitialized_ || !Spine) return;
    std::string fileName;
    TFileKind kind = fkNone;
    Spine->InitializeWorkspace(fileName, kind);
    workspaceInitialized_ = true;
    // InitializeWorkspace may name a file to open; fkNone means there is none.
    if (kind != fkNone) Spine->OpenFileByKind(fileName, kind);
    // WorkspaceReady is emitted whether or not a file was opened.
    emit WorkspaceReady();
}

void TFrmWorkSpace::closeEvent(QCloseEvent* event) {
    // Once closing_ is set, or the workspace is detached, further close events are accepted
    // without questions.
    if (closing_ || !workspace_) {
        event->accept();
        return;
    }
    if (!IsMain()) {
        event->ignore();
        // Extra workspaces cannot be closed this way; only the main one ends the program.
        ShowNotice(KeyText(mkMessage), KeyText(mkWrkSpCantCloseExtra));
        return;
    }
    if (noQuestions_) {
        // With noQuestions_ no save question is asked; unsaved project changes are only logged.
        if (ProjectManager && ProjectManager->IsProjectModified())
            Logger().Add(llWarning, "Closed by a termination signal: changes to the project were not saved.");
    } else if (!AskToSaveBeforeQuit()) {
        event->ignore();
        return;
    }
    // closing_ is set before deinitialising, so a close event arriving during it is simply
    // accepted.
    closing_ = true;
    // The placement is kept for the next start unless the workspace stays maximised on its monitor.
    if (TWorkspaceConfig* entry = manager_.ConfigEntry(workspace_->monitorIndex);
        entry && !entry->keepInPlace) {
        // normalGeometry is the un-maximised rectangle, which is what is stored for the next start
        // along with the maximised flag.
        const QRect g = normalGeometry();
        entry->left = g.x(), entry->top = g.y(), entry->width = g.width(), entry->height = g.height();
        entry->maximized = isMaximized();
    }
    // The placement is written to the entry before the application is deinitialised.
    if (Spine) Spine->DeinitializeApplication();
    event->accept();
}

void TFrmWorkSpace::CloseWithoutQuestions() {
    noQuestions_ = true;
    // close() goes through closeEvent, so on a window that is not the main one this still shows
    // the notice and stays open.
    close();
}

void TFrmWorkSpace::BringToFront() {
    // A minimised window is restored first; raise and activateWindow then bring it forward and
    // give it the focus.
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

} // namespace qv
