// The workspace window as a user sees it: status and captions, command states, refresh bits, the
// object tree, the inspector, bookmarks, tab drops, a project round trip and screenshots.
#include "tests/gui/workspace_fixture.h"

#include "tests/gui/picture_checks.h"

#include "model/object_states.h"
#include "model/tree_nodes.h"
#include "ui/common/studio_managers.h"
#include "ui/workspace/log_window.h"
#include "ui/workspace/object_search.h"
#include "ui/workspace/workspace_tabs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>

#include <filesystem>

namespace {

using namespace qvtest;

// Collects the tab captions in display order, so a test can compare a whole bar against one
// QStringList; an empty bar gives an empty list.
QStringList TabTexts(const QTabBar* bar) {
    QStringList texts;
    for (int i = 0; i < bar->count(); ++i)
        texts << bar->tabText(i);
    return texts;
}

// Reads only column 0 of the top-level items; child nodes are not visited, so the result shows the
// order of the root categories alone.
QStringList TopNodes(const QTreeWidget* tree) {
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(0);
    return texts;
}

TEST_F(WorkspaceTest, StatusBarAndCaptionNameTheWorkspace) {
    // Two fake monitors, with the second config marked for creation, make CreateWorkspaces build a
    // second workspace that WorkspaceOf(1) then returns.
    monitors.list = {TFakeMonitors::Monitor(0, true), TFakeMonitors::Monitor(1600, false)};
    configs[1].create = true;
    WindowManager->CreateWorkspaces(false);
    TWorkSpace* second = WindowManager->WorkspaceOf(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Window().StatusLabel()->text(), "Workspace 1 (Primary)");
    EXPECT_EQ(second->window->StatusLabel()->text(), "Workspace 2");
    EXPECT_TRUE(second->window->windowTitle().endsWith(" (Secondary)"));
    EXPECT_FALSE(Window().windowTitle().endsWith(" (Secondary)"));
    // Program commands belong to the main workspace only.
    EXPECT_TRUE(Window().act.prgExit->isVisible());
    EXPECT_FALSE(second->window->act.prgExit->isVisible());
    // Closing a secondary workspace does not end anything; it says so.
    EXPECT_FALSE(second->window->close());
    ASSERT_FALSE(dialog.Shown().empty());
    EXPECT_EQ(dialog.Shown().back().text, KeyText(mkWrkSpCantCloseExtra));
}

TEST_F(WorkspaceTest, CommandStatesFollowDesktopsWindowsAndWorkspaces) {
    // Each row gives the counts to build and then the expected enabled or visible state of each
    // command group after building them.
    struct Case {
        int desktops, windows, workspaces;
        bool desktopCommands, moveDesktop, windowCommands, closeAll, moveWindow, moveAll;
    } cases[] = {
        {0, 0, 1, false, false, false, false, false, false},
        {1, 0, 1, true, false, false, false, false, false},
        {1, 1, 1, true, false, true, false, false, false},
        {2, 1, 1, true, false, true, false, true, false}, // one window: close all off, move all not offered
        {2, 2, 1, true, false, true, true, true, true},
        {1, 1, 2, true, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        // Every case starts over: desktops are closed and the monitor list is cut back to one, so
        // desktops, windows or a second workspace from the previous case do not leak into this
        // one.
        WindowManager->CloseAllDesktops();
        monitors.list.resize(1);
        if (c.workspaces == 2) monitors.list.push_back(TFakeMonitors::Monitor(1600, false));
        configs[1].create = c.workspaces == 2;
        WindowManager->CreateWorkspaces(false);
        // Desktops are created only after the workspaces are rebuilt, so the commands see this
        // case's workspace count.
        for (int i = 0; i < c.desktops; ++i)
            WindowManager->CreateDesktop(Main());
        // Animation(i) supplies a distinct object per window; the cases never ask for more than
        // two windows.
        for (int i = 0; i < c.windows; ++i)
            WindowManager->OpenWindow(Main(), nullptr, Animation(i));
        const auto& a = Window().act;
        SCOPED_TRACE(testing::Message() << c.desktops << " desktops, " << c.windows << " windows");
        // The six desktop commands share one expected state; for example, {1, 0, 1} enables them
        // all with one desktop and no window, while {0, 0, 1} disables them.
        for (QAction* x : {a.dskWin, a.dskTab, a.dskRename, a.dskNext, a.dskPrev, a.dskClose})
            EXPECT_EQ(x->isEnabled(), c.desktopCommands) << x->objectName().toStdString();
        // Moving a desktop is offered only when a second workspace exists: only the last case, {1,
        // 1, 2}, expects it visible.
        EXPECT_EQ(a.dskMove->isVisible(), c.moveDesktop);
        for (QAction* x : {a.winList, a.winNext, a.winPrev, a.winRst, a.winClose, a.objSelCurWin})
            EXPECT_EQ(x->isEnabled(), c.windowCommands) << x->objectName().toStdString();
        // Close all stays off with a single window: {2, 1, 1} expects false, while {2, 2, 1}
        // expects true.
        EXPECT_EQ(a.winCloseAll->isEnabled(), c.closeAll);
        // In these cases moving a window is visible only when there are two desktops and at least
        // one window; a second workspace alone, as in {1, 1, 2}, does not show it.
        EXPECT_EQ(a.winMove->isVisible(), c.moveWindow);
        // Moving all windows needs two windows as well as two desktops, so only {2, 2, 1} shows
        // it.
        EXPECT_EQ(a.winMoveAll->isVisible(), c.moveAll);
        EXPECT_EQ(a.dskTab->isChecked(), c.desktops > 0); // new desktops are tabbed
    }
}

// Refresh takes a set of bits that choose what to rebuild; with 0 only the command enables are
// worked out again, which is what this test pins down.
TEST_F(WorkspaceTest, ARefreshWithoutBitsOnlyUpdatesTheCommandStates) {
    TWindow* w = WindowManager->OpenWindow(Main(), nullptr, Animation(0));
    ASSERT_TRUE(Window().act.winClose->isEnabled());
    const QStringList desktopTabs = TabTexts(Window().DesktopTabs());
    const QStringList windowTabs = TabTexts(Window().WindowTabs());
    const QString status = Window().StatusLabel()->text();
    // The desktop's state is changed directly, without any notice, so only a refresh can make it
    // show.
    Main().currentDesktop->name = "Renamed behind its back";
    // With no current window, winClose turns off after Refresh(0). This proves that the command
    // states are recomputed even though the tabs and status keep their old texts.
    Main().currentDesktop->current = nullptr;
    Window().Refresh(0);
    EXPECT_EQ(TabTexts(Window().DesktopTabs()), desktopTabs);
    EXPECT_EQ(TabTexts(Window().WindowTabs()), windowTabs);
    EXPECT_EQ(Window().StatusLabel()->text(), status);
    EXPECT_FALSE(Window().act.winClose->isEnabled());
    // The rfDesktopTabs bit rebuilds only the desktop tab bar, which now picks up the direct
    // rename.
    Window().Refresh(rfDesktopTabs);
    EXPECT_EQ(TabTexts(Window().DesktopTabs()), QStringList{"Renamed behind its back"});
    // Puts the window back as the desktop's current one, undoing the direct edit above.
    Main().currentDesktop->current = w;
}

TEST_F(WorkspaceTest, WallpaperOnlyOnAWindowedDesktop) {
    // Each case sets the desktop mode and wallpaper index in the config and gives the expected
    // visibility; a wallpaper appears only on a windowed desktop with an index of 0 or more.
    struct Case {
        TDesktopMode mode;
        int index;
        bool shown;
    } cases[] = {
        {TDesktopMode::Tabbed, 0, false},
        {TDesktopMode::Windowed, -1, false},
        {TDesktopMode::Windowed, 0, true},
        {TDesktopMode::Windowed, 2, true},
    };
    for (const Case& c : cases) {
        // The index goes into the config before the mode change and the rfWallpaper refresh, which
        // read it.
        configs[0].wallpaperIndex = c.index;
        WindowManager->SetDesktopMode(*Main().currentDesktop, c.mode);
        Window().Refresh(rfWallpaper);
        EXPECT_EQ(Window().WallpaperShown(), c.shown) << c.index;
        if (c.shown) {
            // The index shown is the one configured, e.g. 2 for the last case.
            EXPECT_EQ(Window().ShownWallpaperIndex(), c.index);
        }
    }
}

TEST_F(WorkspaceTest, TheTreeFollowsTheObjectsAndKeepsExpansion) {
    QTreeWidget* tree = Window().Tree();
    // The root nodes keep this fixed category order; they are not sorted by name the way
    // animations are.
    EXPECT_EQ(TopNodes(tree), (QStringList{"Tools", "Input Devices", "Library", "Project", "Animations"}));
    QTreeWidgetItem* group = Window().NodeOf(animations);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->childCount(), 3);
    // The three animations are sorted by name, so "Crane lift" comes first whatever order the
    // objects were added in.
    EXPECT_EQ(group->child(0)->text(0), "Crane lift"); // sorted
    // A rename notice re-sorts the siblings.
    Animation(1).name_ = "Zeppelin";
    Window().RefreshTreeEntry(Animation(1));
    EXPECT_EQ(group->child(2)->text(0), "Zeppelin");
    // New and removed children are picked up by a rebuild; nodes are reused.
    animations->AddChild<TTestAnimation>("Astronaut");
    Window().RebuildTree();
    EXPECT_EQ(group->child(0)->text(0), "Astronaut");
    EXPECT_EQ(Window().NodeOf(animations), group);
    // Expanding a node is stored in the object's state of this workspace.
    group->setExpanded(true);
    // Expansion is stored per workspace, keyed by &Main(), in the object's state.
    EXPECT_TRUE(animations->ObjectState(&Main()).Expanded());
    // The object whose window is active is drawn in red; a sick object shows why.
    WindowManager->OpenWindow(Main(), nullptr, Animation(0));
    // The node of the object in the active window is painted red, RGB (200, 0, 0).
    EXPECT_EQ(Window().NodeOf(&Animation(0))->foreground(0).color(), QColor(200, 0, 0));
    // Setting frames_ to 0 makes Animation(2) report a fault, and selecting it shows the
    // mkObjectNotFound text in the error label.
    Animation(2).frames_ = 0;
    Window().SelectObject(&Animation(2));
    EXPECT_TRUE(Window().ErrorLabel()->isVisibleTo(&Window()));
    EXPECT_EQ(Window().ErrorLabel()->text().toStdString(), KeyText(mkObjectNotFound));
}

TEST_F(WorkspaceTest, DoubleClickOpensTheWindowAndTheLogOpensAsAnObjectWindow) {
    // Activating a tree object opens its window, which gives the first entry of the window list.
    Window().ActivateTreeObject(Animation(0));
    ASSERT_EQ(WindowManager->WindowList().size(), 1u);
    // The log command opens the log object in an ordinary window, which becomes the current one on
    // the desktop.
    Window().act.winLog->trigger();
    ASSERT_EQ(WindowManager->WindowList().size(), 2u);
    TWindow* log = Main().currentDesktop->current;
    EXPECT_EQ(log->object, &ObjectManager->LogObject());
    EXPECT_NE(dynamic_cast<TFrmeLogWindow*>(log->frame.data()), nullptr);
    EXPECT_EQ(TabTexts(Window().WindowTabs()), (QStringList{"Animation: Robot walk", "Log"}));
}

TEST_F(WorkspaceTest, TheInspectorEditsTypedValues) {
    Window().SelectObject(&Animation(0));
    TPropertyInspector* inspector = Window().Inspector();
    EXPECT_EQ(Window().ObjectLabel()->text(), "Robot walk");
    // Tab 0 holds the property tree; editing is checked there.
    ASSERT_EQ(Window().ObjectTabs()->currentIndex(), 0);
    TQVXObjectData& general = *Animation(0).RootData().ChildAt(0);
    // Each row gives the child index inside the general category, the editor class expected, the
    // text fed to EditValue and the text the row then shows.
    struct Case {
        int child;
        const char* widget; // the editor's class; empty: no editor
        QString edit, shown;
    } cases[] = {
        {0, "QLineEdit", "Run cycle", "Run cycle"},
        {1, "QSpinBox", "120", "120"},
        {3, "QDoubleSpinBox", "2.5", "2.500"},
        {4, "QComboBox", "Tabbed", "Tabbed"},
    };
    for (const Case& c : cases) {
        QTreeWidgetItem* item = inspector->ItemOf(general.ChildAt(c.child));
        ASSERT_NE(item, nullptr);
        // The row is made current and then edited in column 1; the editor may not be an item
        // widget, hence the fallback that searches the inspector's children.
        inspector->setCurrentItem(item, 1);
        inspector->editItem(item, 1);
        QWidget* editor = inspector->itemWidget(item, 1);
        if (!editor) editor = inspector->findChild<QWidget*>(c.widget);
        ASSERT_NE(editor, nullptr) << c.widget;
        EXPECT_TRUE(editor->inherits(c.widget)) << editor->metaObject()->className();
        if (auto* d = qobject_cast<QDoubleSpinBox*>(editor)) {
            // The double editor has three decimals, matching the "2.500" shown for 2.5.
            EXPECT_EQ(d->decimals(), 3);
        }
        // The open editor is closed before EditValue writes the text, so each case checks the
        // editor and the text path separately.
        inspector->EndEdit();
        ASSERT_TRUE(inspector->EditValue(*general.ChildAt(c.child), c.edit));
        EXPECT_EQ(inspector->ItemOf(general.ChildAt(c.child))->text(1), c.shown);
    }
    EXPECT_EQ(Animation(0).title_, "Run cycle");
    EXPECT_EQ(Animation(0).frames_, 120);
    EXPECT_EQ(Animation(0).speed_, 2.5);
    // Choosing "Tabbed" stores the combo index 1 in mode_.
    EXPECT_EQ(Animation(0).mode_, 1);
    // A boolean is a check box in the value column.
    QTreeWidgetItem* loop = inspector->ItemOf(general.ChildAt(2));
    // Changing the check state in column 1 writes loop_ at once, without an editor.
    loop->setCheckState(1, Qt::Unchecked);
    EXPECT_FALSE(Animation(0).loop_);
    // Statistics are read-only: no editor; a refused text changes nothing.
    QTreeWidgetItem* actors = inspector->ItemOf(general.ChildAt(7)->ChildAt(0));
    ASSERT_NE(actors, nullptr);
    EXPECT_FALSE(actors->flags() & Qt::ItemIsEditable);
    // Text that does not parse as a number is refused with false, and frames_ keeps its 120.
    EXPECT_FALSE(inspector->EditValue(*general.ChildAt(1), "many"));
    EXPECT_EQ(Animation(0).frames_, 120);
    // Colours and vectors sum up their parts.
    EXPECT_EQ(inspector->ItemOf(general.ChildAt(5))->text(1), "#D9401A");
    EXPECT_EQ(inspector->ItemOf(general.ChildAt(6))->text(1), "(0.000, 0.000, 0.000)");
}

TEST_F(WorkspaceTest, NotesAreWrittenBackAndFoundBySearch) {
    Window().SelectObject(&Animation(1));
    // The note is written to the object when the selection moves away from it, so switching to
    // Animation(0) stores it in Animation(1).
    Window().NoteEdit()->setPlainText("Check the hook");
    Window().SelectObject(&Animation(0));
    EXPECT_EQ(Animation(1).note_, "Check the hook");
    // FindNextNote starts from the selected group and stops on Animation(1), the one given a note
    // above.
    Window().SelectObject(animations);
    EXPECT_TRUE(Window().FindNextNote());
    EXPECT_EQ(Window().CurrentObject(), &Animation(1));

    TfrmObjectSearch search(Window());
    search.TextEdit()->setText("WAVE");
    // Search is enabled once there is text; Next stays off until a search has matched.
    EXPECT_TRUE(search.SearchButton()->isEnabled());
    EXPECT_FALSE(search.NextButton()->isEnabled());
    // Search(true) selects the match, Animation(2), and enables Next; Next(true) then returns
    // false because no second match exists.
    EXPECT_TRUE(search.Search(true));
    EXPECT_EQ(Window().CurrentObject(), &Animation(2));
    EXPECT_TRUE(search.NextButton()->isEnabled());
    EXPECT_FALSE(search.Next(true)); // no second match
    search.TextEdit()->setText("crane");
    // Accepting the dialog stores the last text typed in the workspace's searchText.
    search.accept();
    EXPECT_EQ(Main().searchText, "crane");
}

TEST_F(WorkspaceTest, BookmarksAreSetAndUsedFromTheirShortcuts) {
    // Slot 3 goes with Ctrl+3 and is set with Ctrl+Shift+3; go stays disabled while the slot is
    // empty.
    EXPECT_EQ(Window().act.goBookmark[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_3));
    EXPECT_EQ(Window().act.setBookmark[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_3));
    EXPECT_FALSE(Window().act.goBookmark[3]->isEnabled());
    Window().SelectObject(&Animation(2));
    // Setting the bookmark stores the current object in the project manager's slot 3.
    Window().act.setBookmark[3]->trigger();
    EXPECT_EQ(ProjectManager->Bookmark(3), &Animation(2));
    EXPECT_TRUE(Window().act.goBookmark[3]->isEnabled());
    Window().SelectObject(&Animation(0));
    Window().act.goBookmark[3]->trigger();
    // Going to the bookmark selects the object and makes its tree node current.
    EXPECT_EQ(Window().CurrentObject(), &Animation(2));
    EXPECT_EQ(Window().Tree()->currentItem(), Window().NodeOf(&Animation(2)));
    // Clearing all bookmarks empties the slots, and that turns the go command off again.
    Window().act.clearAllBookmarks->trigger();
    EXPECT_FALSE(Window().act.goBookmark[3]->isEnabled());
}

TEST_F(WorkspaceTest, DroppingAWindowTabMovesTheWindow) {
    TDesktop* first = Main().currentDesktop;
    TWindow* a = WindowManager->OpenWindow(Main(), first, Animation(0));
    TWindow* b = WindowManager->OpenWindow(Main(), first, Animation(1));
    TDesktop* second = WindowManager->CreateDesktop(Main(), "Second");
    WindowManager->ActivateDesktop(*first);
    // The tabs show the default "Desktop" followed by "Second"; index 1 below targets "Second".
    ASSERT_EQ(TabTexts(Window().DesktopTabs()), (QStringList{"Desktop", "Second"}));

    // On a desktop tab: the window moves there, the desktop becomes current, the window active.
    std::unique_ptr<QMimeData> data(WindowMimeData(a));
    // After a moves away, the first desktop falls back to b as its current window.
    Window().HandleDrop(TWorkspaceTabBar::TKind::Desktops, data.get(), 1);
    EXPECT_EQ(a->desktop, second);
    EXPECT_EQ(Main().currentDesktop, second);
    EXPECT_EQ(second->current, a);
    EXPECT_EQ(first->current, b);

    // On the window tabs from another desktop: to this workspace's current desktop.
    WindowManager->ActivateDesktop(*first);
    // Index -1 means no tab under the drop: the window goes to the workspace's current desktop,
    // here the first one again, and becomes current there.
    Window().HandleDrop(TWorkspaceTabBar::TKind::Windows, data.get(), -1);
    EXPECT_EQ(a->desktop, first);
    EXPECT_EQ(first->current, a);
    // Within the desktop: before the window it is dropped on.
    EXPECT_EQ(TabTexts(Window().WindowTabs()),
              (QStringList{"Animation: Robot walk", "Animation: Crane lift"}));
    std::unique_ptr<QMimeData> other(WindowMimeData(b));
    // Dropping b on tab 0 puts it before a, so "Crane lift" now leads.
    Window().HandleDrop(TWorkspaceTabBar::TKind::Windows, other.get(), 0);
    EXPECT_EQ(TabTexts(Window().WindowTabs()),
              (QStringList{"Animation: Crane lift", "Animation: Robot walk"}));

    // A desktop tab on another desktop's tab: asked, then all its windows move there.
    std::unique_ptr<QMimeData> desk(DesktopMimeData(first));
    // The confirmation is answered Yes in advance; the drop that follows asks it.
    dialog.Answer(TMsgButton::Yes);
    // Dropping the first desktop on tab 1 moves both its windows to "Second", which ends with two
    // windows and becomes current.
    Window().HandleDrop(TWorkspaceTabBar::TKind::Desktops, desk.get(), 1);
    EXPECT_EQ(WindowManager->WindowsOf(*second).size(), 2u);
    EXPECT_EQ(Main().currentDesktop, second);
}

TEST_F(WorkspaceTest, DroppingOnAnotherWorkspaceMovesWindowsAndDesktops) {
    monitors.list = {TFakeMonitors::Monitor(0, true), TFakeMonitors::Monitor(1600, false)};
    configs[1].create = true;
    WindowManager->CreateWorkspaces(false);
    TWorkSpace& second = *WindowManager->WorkspaceOf(1);
    // "Side" is created on the second workspace, so it is that workspace's desktop when the window
    // is dropped there.
    TDesktop* side = WindowManager->CreateDesktop(second, "Side");
    TWindow* a = WindowManager->OpenWindow(Main(), nullptr, Animation(0));
    std::unique_ptr<QMimeData> data(WindowMimeData(a));
    // A drop on the second workspace's window tabs moves a to its desktop "Side", and a's frame
    // moves under the second workspace's window.
    second.window->HandleDrop(TWorkspaceTabBar::TKind::Windows, data.get(), -1);
    EXPECT_EQ(a->desktop, side);
    EXPECT_EQ(a->frame->window(), second.window);
    std::unique_ptr<QMimeData> desk(DesktopMimeData(side));
    // Dropping "Side" on the main workspace's desktop tabs moves the desktop together with its
    // window; the frame comes back under the main window.
    Window().HandleDrop(TWorkspaceTabBar::TKind::Desktops, desk.get(), -1);
    EXPECT_EQ(side->workspace, &Main());
    EXPECT_EQ(Main().currentDesktop, side);
    EXPECT_EQ(a->frame->window(), &Window());
}

TEST_F(WorkspaceTest, AProjectKeepsDesktopsWindowsAndTheSelection) {
    qvtest::TTempDir dir;
    const std::string file = (dir / "studio.qpj").string();
    // This setup builds what the reload must restore: a renamed windowed desktop with two placed
    // windows, a second tabbed desktop, an active window and a selected object.
    WindowManager->RenameDesktop(*Main().currentDesktop, "Modelling");
    TDesktop* modelling = Main().currentDesktop;
    WindowManager->SetDesktopMode(*modelling, TDesktopMode::Windowed);
    TWindow* a = WindowManager->OpenWindow(Main(), modelling, Animation(0));
    a->SetPlacement(30, 40, 500, 300);
    TWindow* b = WindowManager->OpenWindow(Main(), modelling, Animation(1));
    b->SetPlacement(300, 120, 420, 260);
    TDesktop* review = WindowManager->CreateDesktop(Main(), "Review");
    WindowManager->OpenWindow(Main(), review, Animation(2));
    WindowManager->ActivateWindow(*a);
    Window().SelectObject(&Animation(1));
    ASSERT_TRUE(ProjectManager->SaveProject(false, file));

    // A new project leaves the single default "Desktop" with no windows, so everything checked
    // afterwards must come from the file.
    ASSERT_TRUE(ProjectManager->NewProject(true, false, true, true));
    EXPECT_EQ(DesktopNames(), std::vector<std::string>{"Desktop"});
    EXPECT_TRUE(WindowManager->WindowList().empty());

    ASSERT_TRUE(ProjectManager->OpenProject(nullptr, file, false, false));
    Pump();
    EXPECT_EQ(DesktopNames(), (std::vector<std::string>{"Modelling", "Review"}));
    TDesktop* m = WindowManager->FindDesktop("Modelling", &Main());
    TDesktop* r = WindowManager->FindDesktop("Review", &Main());
    ASSERT_TRUE(m && r);
    EXPECT_EQ(m->mode, TDesktopMode::Windowed);
    // "Review" was never switched to windowed mode, so it comes back tabbed.
    EXPECT_EQ(r->mode, TDesktopMode::Tabbed);
    EXPECT_EQ(Main().currentDesktop, m);
    ASSERT_EQ(WindowManager->WindowsOf(*m).size(), 2u);
    // Windows are restored in order; the first is a's replacement, with the placement 30, 40, 500,
    // 300 set before saving.
    TWindow* a2 = WindowManager->WindowsOf(*m)[0];
    EXPECT_EQ(a2->object, &Animation(0));
    EXPECT_EQ((std::array{a2->left, a2->top, a2->width, a2->height}), (std::array{30, 40, 500, 300}));
    EXPECT_EQ(m->current, a2);
    EXPECT_EQ(WindowManager->WindowsOf(*r).size(), 1u);
    // The selected object is restored too, as well as the desktops and windows.
    EXPECT_EQ(Window().CurrentObject(), &Animation(1));
    EXPECT_EQ(TabTexts(Window().DesktopTabs()), (QStringList{"Modelling", "Review"}));
}

TEST_F(WorkspaceTest, ScreenshotsOfWindowedAndTabbedDesktops) {
    // The images go to a "screenshots" folder beside the binary directory, created if missing.
    const std::filesystem::path dir = qvtest::BinDir().parent_path() / "screenshots";
    std::filesystem::create_directories(dir);
    TFrmWorkSpace& w = *WindowManager->MainWorkspace()->window;
    w.show();
    w.resize(1400, 860);
    TWorkSpace& ws = *WindowManager->MainWorkspace();
    WindowManager->RenameDesktop(*ws.currentDesktop, "Modelling");
    WindowManager->SetDesktopMode(*ws.currentDesktop, TDesktopMode::Windowed);
    TWindow* a = WindowManager->OpenWindow(ws, nullptr, Animation(0));
    a->SetPlacement(16, 16, 420, 260);
    TWindow* b = WindowManager->OpenWindow(ws, nullptr, Animation(1));
    b->SetPlacement(200, 120, 420, 260);
    w.act.winLog->trigger();
    // After the log command the log window is current, so this places the log window.
    ws.currentDesktop->current->SetPlacement(60, 300, 780, 260);
    // The warning is added only when a log exists, so the log window has a line to show.
    if (Log) Log->Add(llWarning, "Package \"Robots\" refers to a part that is missing: 3626cp8z.dat");
    w.Tree()->expandAll();
    w.SelectObject(&Animation(0));
    QApplication::processEvents();
    const QImage windowed = w.grab().toImage();
    // The object tree lists the package, and each of the three windows shows its frame and content.
    EXPECT_GT(qvtest::InkOnOwnBackground(windowed, qvtest::RectIn(&w, w.Tree(), windowed)), 200);
    int shown = 0;
    for (QMdiSubWindow* sub : w.findChildren<QMdiSubWindow*>()) {
        // Hidden subwindows are skipped; the two animation windows and the log make up the three
        // visible ones.
        if (!sub->isVisible()) continue;
        ++shown;
        const QRect r = qvtest::RectIn(&w, sub, windowed);
        EXPECT_GT(qvtest::InkOnOwnBackground(windowed, r), r.width()) << sub->windowTitle().toStdString();
    }
    EXPECT_EQ(shown, 3);
    EXPECT_TRUE(windowed.save(QString::fromStdString((dir / "workspace-windowed.png").string())));

    // A second desktop, with b moved onto it, makes both tab bars appear in the tabbed image.
    TDesktop* review = WindowManager->CreateDesktop(ws, "Review");
    WindowManager->OpenWindow(ws, review, Animation(2));
    WindowManager->MoveWindow(*b, *review);
    w.SelectObject(&Animation(2));
    QApplication::processEvents();
    const QImage tabbed = w.grab().toImage();
    // The desktops' tabs name "Modelling" and "Review"; the windows' tabs name the windows of this one.
    ASSERT_EQ(w.DesktopTabs()->count(), 2);
    for (QWidget* tabs : {static_cast<QWidget*>(w.DesktopTabs()), static_cast<QWidget*>(w.WindowTabs())}) {
        ASSERT_TRUE(tabs->isVisible()) << tabs->objectName().toStdString();
        EXPECT_GT(qvtest::InkOnOwnBackground(tabbed, qvtest::RectIn(&w, tabs, tabbed)), 60)
            << tabs->objectName().toStdString();
    }
    // The two captures must differ, so the second one shows a real change of layout.
    EXPECT_NE(tabbed, windowed);
    EXPECT_TRUE(tabbed.save(QString::fromStdString((dir / "workspace-tabbed.png").string())));
}

} // namespace
