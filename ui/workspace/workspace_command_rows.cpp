// The commands of a workspace window as rows: the action each one makes, its texts and what it does.
// The window makes its actions from these rows and reads them again for its texts.

#include "ui/workspace/workspace_command_rows.h"

#include "app/demo_project.h"
#include "app/message_keys.h"
#include "app/paths.h"
#include "ldraw/ld_library.h"
#include "model/project_manager.h"
#include "model/project_questions.h"
#include "model/qvx_object.h"
#include "ui/common/studio_managers.h"
#include "ui/workspace/about_window.h"
#include "ui/config/config_dialog.h"
#include "ui/workspace/demo_start.h"
#include "ui/workspace/window_manager.h"

#include <QDesktopServices>
#include <QUrl>

namespace qv {

// Builds, on the first call only, one shared table that describes every command of a workspace
// window, and returns it on every call. Each row ties a slot in TActions to an object name, an
// optional icon resource, a run function, an optional shortcut and the keys or fixed text for its
// labels. BuildActions walks the rows once to create, connect and store each action. UpdateTexts
// walks them again after every language change to set captions and tips. The run lambdas capture
// nothing, so they convert to plain function pointers and reach the window only through the
// reference they are given.
const std::vector<TFrmWorkSpace::TCommandRow>& TFrmWorkSpace::CommandRows() {
    using W = TFrmWorkSpace;
    using A = TActions;
    // Being a function-local static, the table is built once and shared by every workspace window,
    // and the reference returned stays valid for the rest of the program. The designated
    // initializers must follow the field order of TCommandRow. A row that leaves out icon, key,
    // caption or hint keeps that field's default, so BuildActions sets no icon or shortcut for it.
    static const std::vector<TCommandRow> rows = {
        {.action = &A::prgNew,
         .name = "actPrgNew",
         .icon = "RC_24_PROJECTNEW",
         .run = [](W& w) { w.RunProjectCommand(mkObjActNew); },
         .key = QKeySequence::New,
         .caption = mkNewProject},
        {.action = &A::prgLoad,
         .name = "actPrgLoad",
         .icon = "RC_24_PROJECTLOAD",
         .run = [](W& w) { w.RunProjectCommand(mkObjActLoad); },
         .key = QKeySequence::Open,
         .caption = mkPrjLoad},
        {.action = &A::prgSaveAll,
         .name = "actPrgSaveAll",
         .icon = "RC_24_APPSAVEALL",
         .run =
             [](W&) {
                 // The window argument is unused here. Without a project manager the command does
                 // nothing, although its action still exists.
                 if (ProjectManager) ProjectManager->SaveAll();
             },
         .key = QKeySequence::Save,
         .caption = mkObjActSaveAll},
        {.action = &A::prgConfig,
         .name = "actPrgConfig",
         .icon = "RC_24_APPCONFIG",
         .run =
             [](W& w) {
                 // When EditConfiguration returns false, nothing below runs, so the library and
                 // the object panel stay as they were.
                 if (!EditConfiguration(&w)) return;
                 // A new LDraw folder, search folders or material files take effect at once, not at the
                 // next start.
                 if (LDLibrary) {
                     LDLibrary->RebuildSearchFolders();
                     LDLibrary->ReloadMaterials();
                 }
                 w.UpdateObjectPanel(); // the library's information tab shows the new folder
             },
         .caption = mkOptions},
        {.action = &A::prgInfo,
         .name = "actPrgInfo",
         .icon = "RC_24_APPINFO",
         .run =
             [](W& w) {
                 // The dialog lives on the stack with the window as parent, and exec blocks until
                 // it is closed. It is destroyed when the lambda returns, so each use shows a
                 // fresh dialog.
                 TFrmAbout about(TFrmAbout::TForm::About, &w);
                 about.exec();
             },
         .caption = mkAbout},
        {.action = &A::prgExit,
         .name = "actPrgExit",
         .icon = "RC_24_APPEXIT",
         .run = [](W& w) { w.close(); },
         .key = QKeySequence::Quit,
         .fixedText = QT_TR_NOOP("E&xit")},
        {.action = &A::dskNew,
         .name = "actDskNew",
         .icon = "RC_24_DESKTOPNEW",
         .run =
             [](W& w) {
                 // Without a workspace no desktop is created, and the command silently does
                 // nothing.
                 if (w.workspace_) w.manager_.CreateDesktop(*w.workspace_);
             },
         .key = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
         .caption = mkDskNewCap,
         .hint = mkDskNewHint},
        {.action = &A::dskClose,
         .name = "actDskClose",
         .icon = "RC_24_DESKTOPCLOSE",
         .run = [](W& w) { w.CloseDesktopAsked(); },
         .caption = mkDskCloseCap,
         .hint = mkDskCloseHint},
        {.action = &A::dskRename,
         .name = "actDskRename",
         .icon = "RC_24_DESKTOPNAME",
         .run = [](W& w) { w.RenameDesktopAsked(); },
         .key = QKeySequence(Qt::Key_F2 | Qt::SHIFT),
         .caption = mkDskRenameCap,
         .hint = mkDskRenameHint},
        {.action = &A::dskPrev,
         .name = "actDskPrev",
         .icon = "RC_24_DESKTOPPREV",
         .run =
             [](W& w) {
                 // The ternary skips PreviousDesktop when there is no workspace. A null result
                 // from either path leaves the active desktop unchanged.
                 if (TDesktop* d = w.workspace_ ? w.manager_.PreviousDesktop(*w.workspace_) : nullptr)
                     w.manager_.ActivateDesktop(*d);
             },
         .key = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp),
         .caption = mkDskPrevCap,
         .hint = mkDskPrevHint},
        {.action = &A::dskNext,
         .name = "actDskNext",
         .icon = "RC_24_DESKTOPNEXT",
         .run =
             [](W& w) {
                 // This mirrors the previous-desktop row with NextDesktop. A null result again
                 // means nothing is activated.
                 if (TDesktop* d = w.workspace_ ? w.manager_.NextDesktop(*w.workspace_) : nullptr)
                     w.manager_.ActivateDesktop(*d);
             },
         .key = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown),
         .caption = mkDskNextCap,
         .hint = mkDskNextHint},
        {.action = &A::dskWin,
         .name = "ActDskWin",
         .icon = "RC_24_DESKTOPWINDOWED",
         .run =
             [](W& w) {
                 // Windowed and tabbed sit in one QActionGroup built in BuildActions.
                 // UpdateCommandStates sets their checked marks from the desktop's mode.
                 if (TDesktop* d = w.CurrentDesktop()) w.manager_.SetDesktopMode(*d, TDesktopMode::Windowed);
             },
         .caption = mkDskModeWinCap,
         .hint = mkDskModeWinHint},
        {.action = &A::dskTab,
         .name = "actDskTab",
         .icon = "RC_24_DESKTOPTABBED",
         .run =
             [](W& w) {
                 // Without a current desktop this does nothing; otherwise the manager switches
                 // that desktop to tabbed mode.
                 if (TDesktop* d = w.CurrentDesktop()) w.manager_.SetDesktopMode(*d, TDesktopMode::Tabbed);
             },
         .caption = mkDskModeTabCap,
         .hint = mkDskModeTabHint},
        {.action = &A::winClose,
         .name = "actWinClose",
         .icon = "RC_24_WINDOWCLOSE",
         .run =
             [](W& w) {
                 // Only the current window of the current desktop is closed. With no current
                 // window the command does nothing.
                 if (TWindow* win = w.CurrentWindow()) w.manager_.CloseWindow(*win, true);
             },
         .key = QKeySequence(Qt::CTRL | Qt::Key_W),
         .caption = mkWinCloseCap,
         .hint = mkWinCloseHint},
        {.action = &A::winCloseAll,
         .name = "actWinCloseAll",
         .icon = "RC_24_WINDOWCLOSEALL",
         .run =
             [](W& w) {
                 // Every window the manager lists for the current desktop is closed in list order,
                 // with the same second argument as the single close. UpdateCommandStates enables
                 // this command only when the desktop holds more than one window.
                 if (TDesktop* d = w.CurrentDesktop())
                     for (TWindow* win : w.manager_.WindowsOf(*d))
                         w.manager_.CloseWindow(*win, true);
             },
         .key = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W),
         .caption = mkWinCloseAllCap,
         .hint = mkWinCloseAllHint},
        {.action = &A::winPrev,
         .name = "actWinPrev",
         .icon = "RC_24_WINDOWPREV",
         .run = [](W& w) { w.StepWindow(-1); },
         .key = QKeySequence(Qt::CTRL | Qt::Key_PageUp),
         .caption = mkWinPrevCap,
         .hint = mkWinPrevHint},
        {.action = &A::winNext,
         .name = "actWinNext",
         .icon = "RC_24_WINDOWNEXT",
         .run = [](W& w) { w.StepWindow(1); },
         .key = QKeySequence(Qt::CTRL | Qt::Key_PageDown),
         .caption = mkWinNextCap,
         .hint = mkWinNextHint},
        {.action = &A::winRst,
         .name = "actWinRst",
         .run = [](W& w) { w.RestoreWindowPlacement(); },
         .fixedText = QT_TR_NOOP("Restore Placement")},
        {.action = &A::winLog,
         .name = "actWinLog",
         .run = [](W& w) { w.OpenLogWindow(); },
         .key = QKeySequence(Qt::CTRL | Qt::Key_L),
         .caption = mkLog},
        {.action = &A::objUp,
         .name = "actObjUp",
         .icon = "RC_24_OBJSUP",
         .run =
             [](W& w) {
                 // The new root is the parent of the current root. A missing workspace, a missing
                 // root or a root without a parent all give nullptr, which has the same effect as
                 // the objTop command.
                 TQVXObject* root = w.workspace_ ? w.workspace_->treeRoot.Get() : nullptr;
                 w.SetTreeRoot(root ? root->Parent() : nullptr);
             },
         .key = QKeySequence(Qt::ALT | Qt::Key_Up),
         .caption = mkObjsRootUpHint},
        {.action = &A::objTop,
         .name = "actObjTop",
         .icon = "RC_24_OBJSTOP",
         .run = [](W& w) { w.SetTreeRoot(nullptr); },
         .key = QKeySequence(Qt::ALT | Qt::Key_Home),
         .caption = mkObjsRootTopHint},
        {.action = &A::objSetRoot,
         .name = "actObjSetRoot",
         .icon = "RC_24_OBJSSETROOT",
         .run = [](W& w) { w.SetTreeRoot(w.CurrentObject()); },
         .caption = mkObjsSetRootCurHint},
        {.action = &A::objCollapse,
         .name = "actObjCollapse",
         .icon = "RC_24_OBJSCOLALL",
         .run = [](W& w) { w.CollapseAll(false); },
         .caption = mkObjColCap,
         .hint = mkObjColHint},
        {.action = &A::objCollapseExCur,
         .name = "actObjCollapseExCur",
         .icon = "RC_24_OBJSCOLALLEXCUR",
         .run = [](W& w) { w.CollapseAll(true); },
         .caption = mkObjColExCurCap,
         .hint = mkObjColExCurHint},
        {.action = &A::objSelCurWin,
         .name = "actObjSelCurWin",
         .icon = "RC_24_OBJSSELWIN",
         .run =
             [](W& w) {
                 // This selects the object that the current window shows in the object tree.
                 if (TWindow* win = w.CurrentWindow()) w.SelectObject(win->object);
             },
         .caption = mkObjsSelCurWinHint},
        {.action = &A::objSearch,
         .name = "actObjSearch",
         .icon = "RC_24_OBJSSEARCH",
         .run = [](W& w) { w.ShowSearch(); },
         .key = QKeySequence::Find,
         .caption = mkSearchObject,
         .hint = mkSearchObjectHint},
        {.action = &A::objFindNote,
         .name = "actObjFindNote",
         .icon = "RC_24_OBJSFINDNOTE",
         .run = [](W& w) { w.FindNextNote(); },
         .key = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
         .caption = mkFindNoteObjectHint},
        {.action = &A::objPanel,
         .name = "actObjPanel",
         .run = [](W& w) { w.objectPanel_->setVisible(w.act.objPanel->isChecked()); },
         .key = QKeySequence(Qt::Key_F9),
         .caption = mkObjects,
         .tips = false},
        // Its caption names the side it moves to, so it follows the command states.
        {.action = &A::objPanelSide,
         .name = "actObjPanelSide",
         .run = [](W& w) { w.SetObjectPanelLeft(!w.panelLeft_); }},
        {.action = &A::clearAllBookmarks,
         .name = "actClearAllBookmarks",
         .icon = "RC_24_OBJSBOOKMARKS",
         .run =
             [](W& w) {
                 // There are ten bookmark slots, 0 to 9, matching the digit shortcuts made in
                 // BuildActions. Clearing sets each slot to nullptr, which UpdateBookmarkCommands
                 // treats as unset.
                 for (int n = 0; n < 10; ++n)
                     w.manager_.SetBookmark(n, nullptr);
             },
         .caption = mkClearAllBookmarks},
        {.action = &A::about,
         .name = "actAbout",
         .icon = "RC_24_APPINFO",
         .run =
             [](W& w) {
                 // This shows the same form as prgInfo. UpdateStatus hides prgInfo outside the
                 // main workspace, while this action stays in the help menu of every workspace.
                 TFrmAbout about(TFrmAbout::TForm::About, &w);
                 about.exec();
             },
         .caption = mkAbout},
        {.action = &A::demo,
         .name = "actOpenDemo",
         .run =
             [](W& w) {
                 // PrepareDemoProject fills error only when it fails, and then returns an empty
                 // path.
                 std::string error;
                 const std::string file = PrepareDemoProject(ProgramFolder(), DataRoot(), &error);
                 // An empty path shows the failure message with the error text. Otherwise the demo
                 // plays only if a project manager exists and OpenProject reports success.
                 if (file.empty())
                     ShowMessage(FormatMsg(KeyText(mkOpenDemoProjectFailed), {error}));
                 else if (ProjectManager && ProjectManager->OpenProject(w.workspace_, file, false, true))
                     PlayDemoIfOpen(w.workspace_);
             },
         .caption = mkOpenDemoProject},
        {.action = &A::website,
         .name = "actWebsite",
         .run = [](W&) { QDesktopServices::openUrl(QUrl("https://www.ldraw.org/")); },
         .fixedText = QT_TR_NOOP("Web Site")},
    };
    // Callers keep this reference and the action slots it names across language changes.
    return rows;
}

} // namespace qv
