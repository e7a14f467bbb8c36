#pragma once
// A workspace window: one main window per workspace. The desktop area holds the object windows of the
// current desktop (side by side in caption panels, or one at a time in tabbed mode); the object panel
// shows the object tree and the current object's commands, inspector, information and note; tab strips
// switch desktops and windows. Everything shown comes from the window manager and the object tree.

#include "model/object_handle.h"
#include "ui/workspace/workspace_tabs.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QFrame;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace qv {

class TDesktop;
class TKQXMLElement;
class TPropertyInspector;
class TQVXObject;
struct TQVXClassInfo;
class TWindow;
class TWindowManager;
class TWorkSpace;
class TfrmObjectSearch;

// The information panel a class names; none registered: a summary of the object. A factory may return
// none when the object has nothing to show (then the information tab is not offered).
using TInfoPanelFactory = std::function<QWidget*(TQVXObject& object, QWidget* parent)>;
void RegisterInfoPanelClass(const std::string& className, TInfoPanelFactory factory);
// The panel for objects of a model class (or a derived one) that name no panel themselves.
void RegisterInfoPanelFor(const TQVXClassInfo& modelClass, TInfoPanelFactory factory);
// One row per count: the key's text and the number (none for no counts).
QWidget* CountsInfoPanel(const std::vector<std::pair<int, int>>& counts, QWidget* parent);
// The object's information panel, or none.
QWidget* CreateInfoPanel(TQVXObject& object, QWidget* parent);

class TFrmWorkSpace : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kDefaultPanelWidth = 300;
    static constexpr int kDefaultInspectorHeight = 380;

    TFrmWorkSpace(TWorkSpace& workspace, TWindowManager& manager, QWidget* parent = nullptr);
    ~TFrmWorkSpace() override;

    TWorkSpace* Workspace() const { return workspace_; }
    bool IsMain() const;
    // The workspace is gone; the window only waits to be freed.
    void DetachWorkspace();
    void BringToFront();
    // Closes the program without the save questions (a termination signal): unsaved project changes
    // are logged as lost rather than leaving the program open behind a question nobody will answer.
    void CloseWithoutQuestions();

    // ---- Display, on request of the window manager ----
    // Bits in the order they are handled: 8, 128, 2, 16, 4, 32, 64, 256, 512, then the command states.
    void Refresh(unsigned flags);
    // Visibility and arrangement of this workspace's windows.
    void ArrangeWindows();
    void PlaceWindow(TWindow& window);
    void ApplyLanguage();
    void ExchangeLayout(TKQXMLElement& element, bool loading);

    // ---- Object tree and object panel ----
    void RebuildTree();
    void RefreshTreeEntry(TQVXObject& object);
    // Selects the object's node (opening its ancestors) and makes it the current object.
    void SelectObject(TQVXObject* object);
    void SetCurrentObject(TQVXObject* object);
    TQVXObject* CurrentObject() const;
    void ReReadInspector(bool errorLabel);
    void EndInspectorEdit();
    // Applies open inspector edits and the note being edited.
    void CommitEdits();
    void ForgetObject(TQVXObject& object);
    // A double click on the object's node.
    void ActivateTreeObject(TQVXObject& object);
    QTreeWidgetItem* NodeOf(const TQVXObject* object) const;
    TQVXObject* ObjectOfNode(const QTreeWidgetItem* node) const;
    void SetTreeRoot(TQVXObject* root);
    // Finds the next node whose text contains `text` after `start` (none: from the first node).
    QTreeWidgetItem* FindNode(const QString& text, QTreeWidgetItem* start) const;
    // Selects the next object, after the current one in tree order, that has a note.
    bool FindNextNote();

    // ---- Commands (menus, toolbars, shortcuts call these) ----
    void GoToBookmark(int n);
    void SetBookmark(int n);
    // A tab dropped on one of the strips (index -1: beside the tabs).
    void HandleDrop(TWorkspaceTabBar::TKind strip, const QMimeData* data, int index);
    void OpenFiles(const QList<QUrl>& urls);
    void SetObjectPanelLeft(bool left);
    bool ObjectPanelLeft() const { return panelLeft_; }
    int ObjectPanelWidth() const { return panelWidth_; }

    // ---- What tests and the program look at ----
    QTreeWidget* Tree() const { return tree_; }
    TPropertyInspector* Inspector() const { return inspector_; }
    TWorkspaceTabBar* DesktopTabs() const { return desktopTabs_; }
    TWorkspaceTabBar* WindowTabs() const { return windowTabs_; }
    QMdiArea* MdiArea() const { return mdi_; }
    QLabel* StatusLabel() const { return status_; }
    QLabel* ErrorLabel() const { return errorLabel_; }
    QLabel* ObjectLabel() const { return objectLabel_; }
    QLabel* RootLabel() const { return rootLabel_; }
    QToolBar* CommandBar() const { return commandBar_; }
    QTabWidget* ObjectTabs() const { return objectTabs_; }
    QPlainTextEdit* NoteEdit() const { return note_; }
    QWidget* ObjectPanel() const { return objectPanel_; }
    bool WallpaperShown() const { return wallpaperShown_; }
    int ShownWallpaperIndex() const { return shownWallpaper_; }
    bool WorkspaceInitialized() const { return workspaceInitialized_; }

    struct TActions {
        QAction *prgInfo = nullptr, *prgExit = nullptr, *prgConfig = nullptr, *prgNew = nullptr,
                *prgLoad = nullptr, *prgSaveAll = nullptr, *prgSep1 = nullptr, *prgSep2 = nullptr;
        QAction *dskNew = nullptr, *dskClose = nullptr, *dskRename = nullptr, *dskPrev = nullptr,
                *dskNext = nullptr, *dskWin = nullptr, *dskTab = nullptr, *dskMove = nullptr;
        QAction *winClose = nullptr, *winCloseAll = nullptr, *winPrev = nullptr, *winNext = nullptr,
                *winMove = nullptr, *winMoveAll = nullptr, *winRst = nullptr, *winList = nullptr,
                *winLog = nullptr;
        QAction *objUp = nullptr, *objTop = nullptr, *objSetRoot = nullptr, *objCollapse = nullptr,
                *objCollapseExCur = nullptr, *objSelCurWin = nullptr, *objSearch = nullptr,
                *objFindNote = nullptr, *objPanel = nullptr, *objPanelSide = nullptr;
        std::array<QAction*, 10> goBookmark{}, setBookmark{};
        QAction* clearAllBookmarks = nullptr;
        QAction *about = nullptr, *website = nullptr, *demo = nullptr;
    } act;

signals:
    // The first show finished start-up (main workspace).
    void WorkspaceReady();
    // The tree's current object changed (none: nothing is selected).
    void CurrentObjectChanged(qv::TQVXObject* object);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TCaptionPanel;
    // A command of the window as one row: its action, its texts and what it does.
    struct TCommandRow;
    static const std::vector<TCommandRow>& CommandRows();
    void BuildLayout();
    void ApplyPanelSizes();
    void BuildActions();
    void BuildMenus();
    void FirstShow();
    void ShowBackground();
    // The short welcome shown on a desktop without windows.
    void UpdateWelcome();
    void ShowWallpaper();
    void RebuildDesktopTabs();
    void RebuildWindowTabs();
    void SelectDesktopTab();
    void SelectWindowTab();
    void UpdateStatus();
    void UpdateBookmarkCommands();
    void UpdateCommandStates();
    void UpdateObjectPanel();
    void UpdateErrorLabel();
    // Fills the information tab for the current object; false when it has no panel.
    bool UpdateInfoPanel();
    void UpdateTexts();
    // The title names the project and marks an extra workspace.
    void UpdateTitle();
    void SyncNodes(QTreeWidgetItem* parent, const std::vector<TQVXObject*>& objects, bool sorted);
    void UpdateNode(QTreeWidgetItem* node, TQVXObject& object);
    void MarkWindowNodes();
    void ShowTreeContextMenu(const QPoint& pos);
    void RunCommand(TQVXObject* object, int index);
    void WriteNoteBack();
    void ReleasePanel(TWindow& window);
    void PanelMovedOrResized(TWindow& window);
    TWindow* WindowOfPanel(const QMdiSubWindow* panel) const;
    TDesktop* CurrentDesktop() const;
    TWindow* CurrentWindow() const;
    TDesktop* LiveDesktop(quintptr address) const;
    TWindow* LiveWindow(quintptr address) const;
    void CloseDesktopAsked();
    void RenameDesktopAsked();
    void ShowSearch();
    void FillMoveDesktopMenu(QMenu* menu);
    void FillMoveWindowMenu(QMenu* menu, bool all);
    void FillWindowListMenu(QMenu* menu);
    void CollapseAll(bool keepCurrent);
    // Activates the window `by` places on in the desktop's list, wrapping around.
    void StepWindow(int by);
    void RestoreWindowPlacement();
    void RunProjectCommand(int captionKey);
    bool HasProjectCommand(int captionKey) const;
    void OpenLogWindow();

    TWorkSpace* workspace_;
    TWindowManager& manager_;
    int updating_ = 0;
    bool shown_ = false, workspaceInitialized_ = false, closing_ = false, noQuestions_ = false;
    bool panelLeft_ = true;
    int chosenTab_ = 0; // the object tab the user chose last
    // The object panel's width and the inspector part's height as the user left them (project data).
    int panelWidth_ = kDefaultPanelWidth, inspectorHeight_ = kDefaultInspectorHeight;
    bool wallpaperShown_ = false;
    int shownWallpaper_ = -1;
    TObjectHandle noteOwner_; // the object whose note the note tab edits

    QSplitter* split_ = nullptr;
    QWidget* objectPanel_ = nullptr;
    QSplitter* panelSplit_ = nullptr;
    QLabel* rootLabel_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QLabel* objectLabel_ = nullptr;
    QToolBar* navBar_ = nullptr;
    QToolBar* commandBar_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QTabWidget* objectTabs_ = nullptr;
    TPropertyInspector* inspector_ = nullptr;
    QWidget* infoPage_ = nullptr;
    QVBoxLayout* infoLayout_ = nullptr;
    QPlainTextEdit* note_ = nullptr;
    TWorkspaceTabBar* desktopTabs_ = nullptr;
    TWorkspaceTabBar* windowTabs_ = nullptr;
    QStackedWidget* area_ = nullptr;
    QMdiArea* mdi_ = nullptr;
    QWidget* tabHost_ = nullptr;
    QVBoxLayout* tabLayout_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    QFrame* welcome_ = nullptr;
    QLabel* status_ = nullptr;
    QToolBar* mainBar_ = nullptr;
    QMenu *projectMenu_ = nullptr, *desktopMenu_ = nullptr, *windowMenu_ = nullptr, *objectMenu_ = nullptr,
          *bookmarkMenu_ = nullptr, *helpMenu_ = nullptr;
    QMenu *moveDesktopMenu_ = nullptr, *moveWindowMenu_ = nullptr, *moveAllMenu_ = nullptr,
          *windowListMenu_ = nullptr;
    QPointer<TfrmObjectSearch> search_;
};

} // namespace qv
