/*
 * Checks the commands of the main workspace window: which actions its menus and main tool bar
 * hold, in what order, and with what texts. One test flattens each top-level menu and the tool bar
 * into a list of entries and compares each list against a fixed expected order. The other test
 * compares captions, status tips and tool tips of a few actions with either language keys or
 * literal strings. Both tests call CreateWorkspaces(false) before reading Window(), so they check
 * the window as that call leaves it.
 */
#include "tests/gui/workspace_fixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace qvtest {
namespace {

// The entries of a menu or tool bar by object name; "-" for a separator, "menu" for a sub-menu.
QStringList Entries(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions)
        out << (a->isSeparator() ? QString("-") : a->menu() ? QString("menu") : a->objectName());
    return out;
}

TEST_F(WorkspaceTest, MenusAndToolBarsHoldTheCommandsInTheirOrder) {
    WindowManager->CreateWorkspaces(false);
    const QList<QAction*> menus = Window().menuBar()->actions();
    // The loop below indexes expected[i] by menu position, and expected has exactly six rows, so
    // the test stops here rather than read past the array when the count differs.
    ASSERT_EQ(menus.size(), 6);
    const QStringList expected[] = {
        {"actPrgNew", "actPrgLoad", "actPrgSaveAll", "actPrgOpenLDraw", "-", "actPrgConfig", "-",
         "actPrgExit"},
        {"actDskNew", "actDskRename", "actDskClose", "-", "actDskPrev", "actDskNext", "-", "ActDskWin",
         "actDskTab", "-", "menu"},
        {"actWinClose", "actWinCloseAll", "-", "actWinPrev", "actWinNext", "menu", "-", "menu", "menu",
         "actWinRst", "-", "actWinLog", "actWinTablet"},
        {"actObjUp", "actObjTop", "actObjSetRoot", "-", "actObjCollapse", "actObjCollapseExCur",
         "actObjSelCurWin", "-", "actObjSearch", "actObjFindNote", "-", "actObjPanel", "actObjPanelSide"},
        {"actGoBookmark0", "actGoBookmark1", "actGoBookmark2", "actGoBookmark3", "actGoBookmark4",
         "actGoBookmark5", "actGoBookmark6", "actGoBookmark7", "actGoBookmark8", "actGoBookmark9", "-",
         "menu", "-", "actClearAllBookmarks"},
        {"actOpenDemo", "-", "actWebsite", "-", "actAbout"},
    };
    for (int i = 0; i < menus.size(); ++i)
        EXPECT_EQ(Entries(menus[i]->menu()->actions()), expected[i]) << menus[i]->text().toStdString();
    auto* bar = Window().findChild<QToolBar*>("mainToolBar");
    // findChild looks the bar up by object name and returns null when it is absent, so the test
    // stops here before the pointer is dereferenced.
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(
        Entries(bar->actions()),
        QStringList({"actPrgNew", "actPrgLoad", "actPrgSaveAll", "-", "actDskNew", "actDskPrev", "actDskNext",
                     "ActDskWin", "actDskTab", "-", "actWinPrev", "actWinNext", "actWinClose", "actWinLog"}));
}

TEST_F(WorkspaceTest, CommandsTakeTheirCaptionsAndTipsFromTheLanguage) {
    WindowManager->CreateWorkspaces(false);
    const auto& a = Window().act;
    const struct {
        QAction* action;
        std::string text, tip; // an empty tip: none is set
    } cases[] = {
        {a.dskNew, KeyText(mkDskNewCap), KeyText(mkDskNewHint)},
        {a.objUp, KeyText(mkObjsRootUpHint), KeyText(mkObjsRootUpHint)}, // the caption doubles as the tip
        {a.objPanel, KeyText(mkObjects), ""},
        {a.prgExit, "E&xit", ""},
        {a.website, "Web Site", ""},
    };
    for (const auto& c : cases) {
        // Each failure in this iteration is labelled with the action's object name, which tells
        // the five cases apart.
        SCOPED_TRACE(c.action->objectName().toStdString());
        EXPECT_EQ(c.action->text().toStdString(), c.text);
        EXPECT_EQ(c.action->statusTip().toStdString(), c.tip);
        // The tool tip is compared only when a tip is expected, because Qt derives a tool tip from
        // the action's text when none is set.
        if (!c.tip.empty()) EXPECT_EQ(c.action->toolTip().toStdString(), c.tip);
    }
}

} // namespace
} // namespace qvtest
