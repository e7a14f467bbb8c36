/*
 * Gives opened LDraw files entries in the object tree, and windows with a 3D view. OpenLDrawFile
 * loads the file through the library, finds or adds a TLDrawFileObj under a TLDrawFilesObj child
 * of the library node, then selects the entry and shows its window. The registered frame class
 * builds a TLDrawViewerFrame, whose panel shows the library's content for the entry's path.
 * Entries carry Load and Remove commands, and removal is deferred to the event loop. The file
 * browser, the menu action and the spine's file opener all end in OpenLDrawFile.
 */
#include "ui/browser/ldraw_viewer.h"

#include "app/config.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "app/startup.h"
#include "foundation/path_utils.h"
#include "ldraw/ld_library.h"
#include "model/object_data.h"
#include "model/object_manager.h"
#include "model/tree_nodes.h"
#include "ui/browser/file_browser.h"
#include "ui/browser/ldraw_view_panel.h"
#include "ui/common/qt_platform.h"
#include "ui/common/studio_managers.h"
#include "ui/config/render_mode_dialog.h"
#include "ui/common/resource_images.h"
#include "ui/workspace/screenshot_command.h"
#include "ui/workspace/window_manager.h"
#include "ui/workspace/workspace_window.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <filesystem>

namespace qv {

namespace {

const TNameRecord kFilesName{"ldrFiles", mkLDRFiles};
const TNameRecord kFileName{"ldrFile", mkLDrawFile};
// The frame class name the file entries declare and RegisterLDrawViewer registers; it links an
// entry's window to TLDrawViewerFrame.
constexpr const char* kFrameClass = "TFrmeLDrawViewer";

QString Text(int key) {
    return ToQt(KeyText(key));
}

std::string FileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Finds the container below the library node; it is added when missing only if create is set.
// Returns null without an object manager.
TLDrawFilesObj* FilesNode(bool create) {
    if (!ObjectManager) return nullptr;
    TLibraryObj& library = ObjectManager->Library();
    if (auto* files = library.FindChildOfClass<TLDrawFilesObj>()) return files;
    return create ? &library.AddChild<TLDrawFilesObj>() : nullptr;
}

// The workspace trees show a new entry at once, so that it can be selected.
void RebuildTrees() {
    if (!WindowManager) return;
    for (const auto& ws : WindowManager->WorkspaceList())
        if (ws->window) ws->window->RebuildTree();
}

void RemoveEntry(TObjectHandle handle) {
    TQVXObject* object = handle.Get();
    // An entry that is already gone or detached is left alone, so a repeated remove does nothing.
    if (!object || !object->Parent()) return;
    // The order is: the windows close, the manager forgets the object, then the parent deletes it;
    // the object is not used after DeleteChild.
    object->CloseWindows(true);
    if (ObjectManager) ObjectManager->ForgetObject(*object);
    object->Parent()->DeleteChild(object);
    RebuildTrees();
}

} // namespace

// The container has no data and no window frame class.
const TQVXClassInfo TLDrawFilesObj::kClass{
    .className = "TLDrawFilesObj", .base = &TQVXObject::kClass, .nameRecord = &kFilesName, .hasData = false};

const TQVXClassInfo TLDrawFileObj::kClass{.className = "TLDrawFileObj",
                                          .base = &TQVXObject::kClass,
                                          .nameRecord = &kFileName,
                                          .windowFrameClass = kFrameClass,
                                          .hasData = false};

// Both handlers capture the handle rather than this, and act only when it still yields an object.
void TLDrawFileObj::AfterCreate() {
    AddCommand({.captionKey = mkObjActLoad,
                .hintKey = mkOpenLDrawFileHint,
                .argument = Handle(),
                .handler = [h = Handle()](IWorkspace* ws) {
                    if (TQVXObject* o = h.Get()) o->ShowWindow(ws);
                }});
    // Later, from the event loop: the command list being run belongs to the entry.
    AddCommand({.captionKey = mkObjActRemove, .argument = Handle(), .handler = [h = Handle()](IWorkspace*) {
                    QTimer::singleShot(0, qApp, [h] { RemoveEntry(h); });
                }});
}

TLDrawFileObj* OpenLDrawFile(const std::string& fileName) {
    if (!LDLibrary || !ObjectManager) return nullptr;
    // One entry per file, however the path was spelled.
    const std::string path = std::filesystem::path(fileName).lexically_normal().string();
    // The file must load before any entry is made; on failure it is logged, shown to the user, and
    // no entry is added.
    if (!LDLibrary->GetContent(path)) {
        Logger().AddFmt(llError, "Could not load the LDraw file \"%1\".", liNone, {path});
        ShowNotice(KeyText(mkMessage), KeyText(mkFileLoadFail) + "\n" + path);
        return nullptr;
    }
    TLDrawFilesObj* files = FilesNode(true);
    TLDrawFileObj* entry = nullptr;
    // A linear search for the entry with this path; the loop stops at the first match.
    for (int i = 0; i < files->ChildCount() && !entry; ++i)
        if (auto* f = dynamic_cast<TLDrawFileObj*>(files->ChildAt(i)); f && f->Path() == path) entry = f;
    if (!entry) {
        // Two files of one name from different folders get "name 2", ... as the tree needs unique names.
        entry =
            &files->AddChild<TLDrawFileObj>(path, files->UniqueChildName(FileNameOf(path), nullptr, true));
        RebuildTrees();
    }
    // Without a workspace the entry is not selected, but ShowWindow is still called with none.
    IWorkspace* ws = WindowManager ? WindowManager->CurrentWorkspace() : nullptr;
    if (ws && WindowManager) WindowManager->SelectObject(*ws, *entry);
    entry->ShowWindow(ws);
    return entry;
}

void ChooseAndOpenLDrawFile(QWidget* owner) {
    TBrowseRequest request{.owner = owner,
                           .title = KeyText(mkSelectLDrawFile),
                           .setting = "LDraw",
                           .extensions = {"dat", "ldr", "mpd"},
                           .mode = TBrowseMode::LDrawFile};
    // The configured LDraw folder is the starting folder when it is set.
    if (Config && !Config->ldrawDir.empty()) request.folder = Config->ldrawDir;
    // Cancel or an empty name ends here; on Select the browser has filled in the folder and
    // fileName.
    if (!BrowseFiles(request) || request.fileName.empty()) return;
    OpenLDrawFile(WithSeparator(request.folder) + request.fileName);
}

QAction* AddOpenLDrawFileCommand(QMenu* menu, QWidget* owner) {
    auto* action = new QAction(owner);
    action->setObjectName("actPrgOpenLDraw");
    action->setIcon(CommandIcon("RC_24_PROJECTLOAD"));
    // The texts are set now and again each time the menu is about to show, so they follow a
    // language change.
    auto texts = [action] {
        action->setText(Text(mkOpenLDrawFile));
        action->setStatusTip(Text(mkOpenLDrawFileHint));
        action->setToolTip(Text(mkOpenLDrawFileHint));
    };
    texts();
    QObject::connect(menu, &QMenu::aboutToShow, action, texts);
    // owner is the context object, so the connection ends with the owner.
    QObject::connect(action, &QAction::triggered, owner, [owner] { ChooseAndOpenLDrawFile(owner); });
    menu->addAction(action);
    return action;
}

void RegisterLDrawViewer(TApplicationSpine& spine) {
    // The frame receives the entry as a TQVXObject; the static cast relies on TLDrawFileObj being
    // the class that names this frame class.
    RegisterWindowFrameClass(kFrameClass, [](TQVXObject& object, TWindow&) -> QWidget* {
        return new TLDrawViewerFrame(static_cast<TLDrawFileObj&>(object));
    });
    // Files from the command line, hand-overs and drops all go through OpenLDrawFile; its returned
    // entry is ignored here.
    spine.SetFileOpener(fkLDraw, [](const std::string& file) { OpenLDrawFile(file); });
}

// ---- The window ---------------------------------------------------------------------------------------

TLDrawViewerFrame::TLDrawViewerFrame(TLDrawFileObj& object, QWidget* parent)
    : QWidget(parent), object_(object.Handle()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setObjectName("viewerToolBar");
    bar->setIconSize(QSize(24, 24));
    layout->addWidget(bar);
    panel_ = new TLDrawViewPanel(this);
    panel_->setObjectName("ldrawView");
    layout->addWidget(panel_, 1);
    // Without a library the panel gets no model and shows an empty scene.
    panel_->SetModel(LDLibrary ? LDLibrary->GetContent(object.Path()) : nullptr);

    // Each toolbar action gets an object name, an optional icon, a caption and tooltip from
    // message keys, and a handler tied to this frame.
    auto add = [this, bar](const char* name, const char* icon, int caption, int hint, auto fn) {
        QAction* a = bar->addAction(Text(caption));
        a->setObjectName(name);
        if (icon) a->setIcon(CommandIcon(icon));
        a->setToolTip(Text(hint));
        connect(a, &QAction::triggered, this, fn);
    };
    add("actViewFit", "RC_24_EDITCENTER", mkZoomFit, mkZoomFit, [this] { panel_->ZoomToFit(); });
    add("actViewReset", "RC_24_EDITRESET", mkReset, mkReset, [this] { panel_->ResetView(); });
    add("actViewRenderMode", "RC_24_RENDERMODEFULL", mkRenderMode, mkRenderModeHint,
        [this] { ChooseRenderMode(); });
    add("actViewScreenshot", "RC_24_EDITSAVESCREENSHOT", mkSaveScreenShot, mkSaveScreenShotHint,
        [this] { SaveScreenshotAsked(); });
    connect(panel_, &TLDrawViewPanel::PartPicked, this, &TLDrawViewerFrame::ShowPicked);
}

void TLDrawViewerFrame::ChooseRenderMode() {
    TRenderMode mode = panel_->RenderMode();
    // The mode changes only when the dialog is confirmed.
    if (SelectRenderMode(mode)) panel_->SetRenderMode(mode);
}

void TLDrawViewerFrame::SaveScreenshotAsked() {
    // If the entry is gone, the screenshot is asked for with an empty name.
    auto* object = dynamic_cast<TLDrawFileObj*>(object_.Get());
    AskAndSaveScreenshot(this, *panel_, object ? FileNameNoExt(object->Path()) : std::string());
}

void TLDrawViewerFrame::ShowPicked(int index) {
    auto* main = qobject_cast<QMainWindow*>(window());
    if (!main) return;
    const auto& list = panel_->Instances();
    // An out-of-range index, including -1 from a miss or a rebuild, clears the status message.
    if (index < 0 || index >= static_cast<int>(list.size())) {
        main->statusBar()->clearMessage();
        return;
    }
    TLDContent* part = list[static_cast<size_t>(index)].content;
    // The first header comment is the title when there is one; the number shown is one-based.
    const std::string title = part->HeaderComments().empty() ? std::string() : part->HeaderComments().front();
    main->statusBar()->showMessage(
        ToQt(FormatMsg(KeyText(mkPickedLDrawPart), {std::to_string(index + 1), part->Name(), title})));
}

} // namespace qv
