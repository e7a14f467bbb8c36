/*
 * Builds and runs the frame shared by the item-editing windows. Build lays out the two tool bars,
 * the kind's editor row, the edit panel and the status label, then creates one QAction per command
 * in the kind's table, each wired to Run. StateAttached hooks the window state's callbacks, so
 * selection changes, the state's departure and outside command requests reach the window, and it
 * hands the state to the panel. Each change ends in Changed, which asks the kind's hooks for every
 * action's enabled and checked state, resets the status line and repaints the panel. Without a
 * state, every command is disabled and HandleKey leaves keys unhandled.
 */
#include "ui/rig/edit_item_window.h"

#include "app/key_text.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "rig/edit_window_state.h"
#include "ui/common/qt_platform.h"
#include "ui/common/resource_images.h"
#include "ui/config/render_mode_dialog.h"
#include "ui/rig/edit_panel.h"
#include "ui/rig/edit_panel_toolbar.h"
#include "ui/workspace/screenshot_command.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

namespace qv {

namespace {

QString Text(int key) {
    return ToQt(KeyText(key));
}

QToolBar* NewToolBar(QWidget* parent, const std::string& name) {
    auto* bar = new QToolBar(parent);
    bar->setObjectName(ToQt(name));
    bar->setIconSize(QSize(24, 24));
    return bar;
}

// "part" -> "actPartRenderMode".
QString ActionName(const std::string& prefix, const char* what) {
    QString name = ToQt(prefix);
    // Only the first character is raised, so "part" gives "actPartRenderMode" and an empty prefix
    // gives "actRenderMode".
    if (!name.isEmpty()) name[0] = name[0].toUpper();
    return "act" + name + what;
}

} // namespace

TEditItemWindow::TEditItemWindow(TQVXObject& item, QWidget* parent)
    : TEditWindowFrame(parent), item_(&item) {}

// The three callbacks capture this, so they are cleared to keep a state that is still alive from
// calling into the destroyed window.
TEditItemWindow::~TEditItemWindow() {
    if (state_) {
        state_->onGone = nullptr;
        state_->onSelectionChanged = nullptr;
        state_->onRunCommand = nullptr;
    }
}

void TEditItemWindow::Build(const TEditItemLook& look) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QToolBar* bar = NewToolBar(this, look.prefix + "ToolBar");
    layout->addWidget(bar);
    QToolBar* viewBar = NewToolBar(this, look.prefix + "ViewToolBar");
    layout->addWidget(viewBar);
    if (QWidget* editors = BuildEditors()) layout->addWidget(editors);
    panel_ = new TEditPanel(this);
    panel_->setObjectName(ToQt(look.prefix + "View"));
    WatchKeys(panel_);
    layout->addWidget(panel_, 1);
    status_ = new QLabel(this);
    status_->setObjectName(ToQt(look.prefix + "Status"));
    status_->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(status_);

    for (const TEditCommandDesc& d : look.commands) {
        QAction* a = NewCommand(d.command, d.name);
        // A negative caption key means the table gives a fixed text instead of a message key.
        a->setText(d.caption >= 0 ? Text(d.caption) : QString(d.text));
        QString tip = Text(d.hint);
        // The tooltip is the hint followed by the keys in parentheses, for example "<hint>
        // (Ctrl+M)"; the status tip keeps the hint alone.
        if (d.keys) tip += QString(" (%1)").arg(d.keys);
        a->setToolTip(tip);
        a->setStatusTip(Text(d.hint));
        if (d.icon) a->setIcon(CommandIcon(d.icon));
        a->setCheckable(d.checkable);
    }
    // This runs after the table's actions exist, so the kind can add its own commands with
    // NewCommand before the tool bar groups refer to them.
    CommandsBuilt();
    for (size_t g = 0; g < look.toolBarGroups.size(); ++g) {
        // A separator goes before every group except the first.
        if (g) bar->addSeparator();
        for (int c : look.toolBarGroups[g])
            bar->addAction(actions_.at(c));
        ToolBarGroupAdded(*bar, g);
    }
    ToolBarBuilt(*bar);

    // This needs panel_, which is created above.
    viewActions_ = new TEditViewActions(*panel_, Platform().dialog, this);
    viewActions_->AddToToolBar(*viewBar);
    viewBar->addSeparator();
    QAction* mode = viewBar->addAction(CommandIcon("RC_24_RENDERMODEFULL"), Text(mkRenderMode));
    mode->setObjectName(ActionName(look.prefix, "RenderMode"));
    mode->setToolTip(Text(mkRenderModeHint));
    connect(mode, &QAction::triggered, this, [this] {
        TRenderMode m = panel_->RenderMode();
        // The panel takes m and repaints only when SelectRenderMode returns true.
        if (SelectRenderMode(m)) panel_->SetRenderMode(m), panel_->update();
    });
    if (look.screenshot) {
        QAction* shot = viewBar->addAction(CommandIcon("RC_24_EDITSAVESCREENSHOT"), Text(mkSaveScreenShot));
        shot->setObjectName(ActionName(look.prefix, "Screenshot"));
        shot->setToolTip(Text(mkSaveScreenShotHint));
        connect(shot, &QAction::triggered, this, [this] { SaveScreenshotAsked(); });
    }
    // A change of layout, view kind, mouse mode or render mode in the panel refreshes the view
    // tool bar buttons and the command states.
    connect(panel_, &TEditPanel::Changed, this, [this] {
        viewActions_->Refresh();
        UpdateActions();
    });
    // Focus given to the window goes to the panel, so its keys reach the panel's keyPressEvent.
    setFocusProxy(panel_);
}

QAction* TEditItemWindow::NewCommand(int command, const QString& name) {
    auto* a = new QAction(this);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [this, command] { Run(command); });
    // The map is keyed by command id, and UpdateActions walks it in id order.
    actions_[command] = a;
    return a;
}

QAction* TEditItemWindow::ActionOf(int command) const {
    auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

void TEditItemWindow::StateAttached(TQVXWindowState& state) {
    auto* edit = dynamic_cast<TEditWindowState*>(&state);
    // A state of another type is ignored. AcceptState has already called the kind's Attach when it
    // returns true, before state_ is set.
    if (!edit || !AcceptState(*edit)) return;
    state_ = edit;
    state_->onSelectionChanged = [this] { SelectionChanged(); };
    // Once the state is gone, CommandEnabled is false, so this UpdateActions disables every
    // action.
    state_->onGone = [this] {
        state_ = nullptr;
        UpdateActions();
    };
    state_->onRunCommand = [this](int command, double factor) { return Run(command, factor); };
    ConnectWorkspace();
    panel_->SetProvider(state_);
    // A window never shown before looks at the whole item.
    if (state_->Fresh()) panel_->ResetView(true);
    // The view tool bar shows the views of the newly attached state.
    viewActions_->Refresh();
    UpdateActions();
}

void TEditItemWindow::RefreshContent() {
    Changed();
}

void TEditItemWindow::Notify(int) {
    RefreshContent();
}

// This is the one path for table actions, keys and the state's onRunCommand. A disabled command
// never reaches the kind's Execute.
bool TEditItemWindow::Run(int command, double factor) {
    if (!CommandEnabled(command) || !RunCommand(command, factor)) return false;
    Changed();
    return true;
}

void TEditItemWindow::Changed() {
    UpdateActions();
    panel_->update();
}

void TEditItemWindow::UpdateActions() {
    for (auto& [c, a] : actions_) {
        a->setEnabled(CommandEnabled(c));
        // Without a state, checkable actions keep their last checked value and are only disabled.
        if (state_ && a->isCheckable()) a->setChecked(CommandOn(c));
    }
    ActionsUpdated();
    status_->setText(StatusLine());
}

void TEditItemWindow::TreeSelected(TQVXObject* object) {
    // Changed runs only when the kind reports that its selection really changed.
    if (state_ && object && SelectFromTree(*object)) Changed();
}

void TEditItemWindow::SelectionChanged() {
    FollowInTree();
    Changed();
}

void TEditItemWindow::FollowInTree() {
    // The window manager may be absent, and so may its current workspace.
    if (!state_ || !WindowManager) return;
    IWorkspace* ws = WindowManager->CurrentWorkspace();
    if (!ws) return;
    if (TQVXObject* object = TreeObject()) WindowManager->SelectObject(*ws, *object);
}

bool TEditItemWindow::HandleKey(QKeyEvent* event) {
    if (!state_) return false;
    const std::optional<int> command = KeyCommand(*event);
    if (!command) return false;
    Run(*command);
    return true;
}

void TEditItemWindow::SaveScreenshotAsked() {
    TQVXObject* item = Item();
    // Item() is null once the handle no longer resolves, and the screenshot then gets an empty
    // name.
    AskAndSaveScreenshot(this, *panel_, item ? item->GetName() : std::string());
}

} // namespace qv
