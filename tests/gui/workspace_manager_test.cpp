// The window manager's rules with real workspace windows: desktop names, one window per object,
// visibility per mode, closing and moving, monitors and placement.
#include "tests/gui/workspace_fixture.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

namespace {

using namespace qvtest;

// Each case starts from no desktops. The expected name is the first free one among "Desktop",
// "Desktop 2", "Desktop 3" and so on, with letter case ignored. So {"DESKTOP", "desktop 2"} yields
// "Desktop 3", and the gap in {"Desktop", "Desktop 3"} yields "Desktop 2".
TEST_F(WorkspaceTest, ANewDesktopTakesTheFirstFreeNameIgnoringLetterCase) {
    struct Case {
        std::vector<std::string> existing;
        std::string expected;
    } cases[] = {
        {{}, "Desktop"},
        {{"Desktop"}, "Desktop 2"},
        {{"Desktop", "Desktop 2"}, "Desktop 3"},
        {{"DESKTOP", "desktop 2"}, "Desktop 3"},
        {{"Desktop 2"}, "Desktop"},
        {{"Desktop", "Desktop 3"}, "Desktop 2"},
    };
    for (const Case& c : cases) {
        WindowManager->CloseAllDesktops();
        for (const std::string& name : c.existing)
            WindowManager->CreateDesktop(Main(), name);
        EXPECT_EQ(WindowManager->CreateDesktop(Main())->name, c.expected);
        EXPECT_EQ(Main().currentDesktop->name, c.expected); // the new desktop is current
    }
}

TEST_F(WorkspaceTest, OpeningAnOpenObjectAgainSwitchesToItsWindow) {
    TDesktop* first = Main().currentDesktop;
    TWindow* window = WindowManager->OpenWindow(Main(), nullptr, Animation(0));
    ASSERT_NE(window, nullptr);
    TDesktop* second = WindowManager->CreateDesktop(Main(), "Review");
    ASSERT_EQ(Main().currentDesktop, second);
    WindowManager->OpenWindow(Main(), nullptr, Animation(1));

    // Reopening the object returns the same window without adding one, switches back to first and
    // makes the window current there.
    EXPECT_EQ(WindowManager->OpenWindow(Main(), nullptr, Animation(0)), window);
    EXPECT_EQ(WindowManager->WindowList().size(), 2u);
    EXPECT_EQ(Main().currentDesktop, first);
    EXPECT_EQ(first->current, window);
    // An object without a window class never gets a window.
    EXPECT_EQ(WindowManager->OpenWindow(Main(), nullptr, *animations), nullptr);

    const std::vector<std::string> log = LogBodies();
    // Exactly one "Opening new" line shows that the second OpenWindow for Robot walk created
    // nothing.
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "Opening new \"ani\" window for object \"Root:Animations:Robot walk\""),
              1)
        << testing::PrintToString(log);
}

TEST_F(WorkspaceTest, TabbedShowsTheCurrentWindowWindowedShowsAllAtTheirPlaces) {
    Window().show();
    TDesktop* d = Main().currentDesktop;
    // A new desktop starts tabbed, so only its current window is shown; after the loop that is the
    // last one opened.
    ASSERT_EQ(d->mode, TDesktopMode::Tabbed);
    std::vector<TWindow*> windows;
    for (int i = 0; i < 3; ++i) {
        windows.push_back(WindowManager->OpenWindow(Main(), d, Animation(i)));
        // The three windows are placed at (20,10), (170,50) and (320,90), each 320 by 200.
        windows.back()->SetPlacement(20 + 150 * i, 10 + 40 * i, 320, 200);
    }
    Pump();
    auto visible = [&] {
        std::vector<bool> v;
        for (TWindow* w : windows)
            v.push_back(w->frame->isVisibleTo(&Window()));
        return v;
    };
    EXPECT_EQ(visible(), (std::vector<bool>{false, false, true}));
    WindowManager->ActivateWindow(*windows[0]);
    EXPECT_EQ(visible(), (std::vector<bool>{true, false, false}));

    WindowManager->SetDesktopMode(*d, TDesktopMode::Windowed);
    Pump();
    EXPECT_EQ(visible(), (std::vector<bool>{true, true, true}));
    for (int i = 0; i < 3; ++i) {
        // Only windowed mode gives a window a panel, and the panel takes the position stored by
        // SetPlacement.
        ASSERT_NE(windows[i]->panel, nullptr);
        EXPECT_EQ(windows[i]->panel->pos(), QPoint(20 + 150 * i, 10 + 40 * i));
        EXPECT_EQ(windows[i]->frame->size(), QSize(320, 200));
    }
    // Back to tabbed: the placements are kept for the next switch.
    windows[1]->panel->move(400, 300);
    WindowManager->SetDesktopMode(*d, TDesktopMode::Tabbed);
    // Going back to tabbed drops the panel, and the position the user moved it to is kept in left
    // and top.
    EXPECT_EQ(windows[1]->panel, nullptr);
    EXPECT_EQ(windows[1]->left, 400);
    EXPECT_EQ(windows[1]->top, 300);
}

TEST_F(WorkspaceTest, ClosingRefocusesAndClosingADesktopHandsOverItsWindows) {
    TDesktop* first = Main().currentDesktop;
    TWindow* a = WindowManager->OpenWindow(Main(), first, Animation(0));
    TWindow* b = WindowManager->OpenWindow(Main(), first, Animation(1));
    TWindow* c = WindowManager->OpenWindow(Main(), first, Animation(2));
    WindowManager->ActivateWindow(*b);
    WindowManager->CloseWindow(*b, true); // the window before it becomes current
    EXPECT_EQ(first->current, a);
    WindowManager->ActivateWindow(*a);
    WindowManager->CloseWindow(*a, true); // searching backwards wraps to the end
    EXPECT_EQ(first->current, c);

    TDesktop* second = WindowManager->CreateDesktop(Main(), "Second");
    TDesktop* third = WindowManager->CreateDesktop(Main(), "Third");
    TWindow* d = WindowManager->OpenWindow(Main(), third, Animation(0));
    // The second argument names the desktop that takes the closed desktop's windows.
    WindowManager->CloseDesktop(*first, third);
    EXPECT_EQ(c->desktop, third);
    EXPECT_EQ(third->current, c); // the closed desktop's current window
    // The windows are listed as c, then d.
    EXPECT_EQ(WindowManager->WindowsOf(*third), (std::vector<TWindow*>{c, d}));
    WindowManager->CloseDesktop(*third, nullptr); // its windows close; the previous desktop is current
    EXPECT_TRUE(WindowManager->WindowList().empty());
    EXPECT_EQ(Main().currentDesktop, second);
    WindowManager->CloseDesktop(*second, nullptr);
    // Closing the last desktop leaves the workspace with no current desktop.
    EXPECT_EQ(Main().currentDesktop, nullptr);
    const std::vector<std::string> log = LogBodies();
    EXPECT_NE(std::find(log.begin(), log.end(), "Closing desktop \"Third\""), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Closing window for object \"Root:Animations:Robot walk\""),
              log.end());
}

TEST_F(WorkspaceTest, MovingAWindowLeavesTheNextOneCurrentAndBringsItForward) {
    TDesktop* first = Main().currentDesktop;
    TWindow* a = WindowManager->OpenWindow(Main(), first, Animation(0));
    TWindow* b = WindowManager->OpenWindow(Main(), first, Animation(1));
    TDesktop* second = WindowManager->CreateDesktop(Main(), "Second");
    WindowManager->ActivateWindow(*a);
    // Moving a, first's current window, makes b current on first, makes a current on second and
    // raises a to the top of the z-order.
    WindowManager->MoveWindow(*a, *second);
    EXPECT_EQ(first->current, b);
    EXPECT_EQ(second->current, a);
    EXPECT_EQ(WindowManager->ZOrder().back(), a);
    EXPECT_EQ(WindowManager->ZOrderIndex(*a), 1);
    // a keeps window order index 0, as the first window opened, while its z-order index is 1 of
    // two.
    EXPECT_EQ(WindowManager->WindowOrderIndex(*a), 0);
}

// A workspace is expected for each monitor that has a settings entry with create set, and the main
// one always sits on monitor 0. So three monitors with two entries give {0, 1}, and {true, false}
// gives {0}.
TEST_F(WorkspaceTest, WorkspacesFollowTheMonitorsAndTheSettings) {
    struct Case {
        int monitors;
        std::vector<bool> create;  // per settings entry
        std::vector<int> expected; // monitor indexes of the workspaces
    } cases[] = {
        {1, {true, true}, {0}}, // one monitor, two asked for: one workspace
        {2, {true, true}, {0, 1}}, {2, {true, false}, {0}},
        {3, {true, true}, {0, 1}}, // no settings for the third monitor
        {2, {true}, {0}},
    };
    for (const Case& c : cases) {
        monitors.list.clear();
        for (int i = 0; i < c.monitors; ++i)
            monitors.list.push_back(TFakeMonitors::Monitor(1600 * i, i == 0));
        // The entries are reset to defaults each case, so no setting leaks from the previous case.
        configs.assign(c.create.size(), TWorkspaceConfig{});
        for (size_t i = 0; i < c.create.size(); ++i)
            configs[i].create = c.create[i], configs[i].keepInPlace = false;
        WindowManager->CreateWorkspaces(false);
        std::vector<int> indexes;
        for (const auto& ws : WindowManager->WorkspaceList())
            indexes.push_back(ws->monitorIndex);
        EXPECT_EQ(indexes, c.expected) << c.monitors << " monitors";
        EXPECT_EQ(WindowManager->MainWorkspace()->monitorIndex, 0);
    }
}

TEST_F(WorkspaceTest, AWorkspaceThatGoesHandsItsDesktopsToTheMainOne) {
    monitors.list = {TFakeMonitors::Monitor(0, true), TFakeMonitors::Monitor(1600, false)};
    configs[1].create = true;
    WindowManager->CreateWorkspaces(false);
    TWorkSpace* second = WindowManager->WorkspaceOf(1);
    ASSERT_NE(second, nullptr);
    TDesktop* extra = WindowManager->CreateDesktop(*second, "Side");
    WindowManager->OpenWindow(*second, extra, Animation(0));
    // Turning the second entry off and rebuilding removes that workspace. Its desktop, window
    // included, moves to the main workspace and becomes current there.
    configs[1].create = false;
    WindowManager->CreateWorkspaces(false);
    EXPECT_EQ(WindowManager->WorkspaceList().size(), 1u);
    EXPECT_EQ(extra->workspace, &Main());
    EXPECT_EQ(Main().currentDesktop, extra);
    EXPECT_EQ(WindowManager->WindowsOf(*extra).size(), 1u);
}

TEST_F(WorkspaceTest, PlacementRuleKeepsMaximisedOrRestoresOnce) {
    // Without keepInPlace, the entry's geometry is applied to the window on the first call only.
    configs[0].keepInPlace = false;
    configs[0].left = 40, configs[0].top = 30, configs[0].width = 900, configs[0].height = 600;
    WindowManager->ApplyPlacementRule();
    EXPECT_EQ(Window().geometry(), QRect(40, 30, 900, 600));
    Window().setGeometry(100, 100, 800, 500);
    WindowManager->ApplyPlacementRule(); // only once
    EXPECT_EQ(Window().geometry(), QRect(100, 100, 800, 500));

    // With keepInPlace, the rule shows the window maximised; the placement timer stays off until
    // StartPlacementTimer runs.
    configs[0].keepInPlace = true;
    WindowManager->ApplyPlacementRule();
    EXPECT_TRUE(Window().isVisible());
    EXPECT_TRUE(Window().isMaximized());
    EXPECT_EQ(WindowManager->PlacementTimerActive(), false); // start-up enables it
    WindowManager->StartPlacementTimer();
    EXPECT_TRUE(WindowManager->PlacementTimerActive());
}

} // namespace
