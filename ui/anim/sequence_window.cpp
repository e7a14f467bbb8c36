/*
 * Builds the window that edits one sequence: a toolbar, a TSeqEditPanel taking the spare height,
 * and an info label, with a frame factory registered for sequence objects. The commands are
 * QActions kept in commands_ under their object names. BuildCommands must run before the toolbar
 * or UpdateActions read them, and UpdateActions copies the panel's settings and selection into
 * their enabled and checked states. The panel asks for model changes through the callbacks set in
 * WireCallbacks, and every Changed signal stores the window state and refreshes the commands.
 * Attached window state is copied into the panel, and the window follows the ancestor animation's
 * playback time as one of its views.
 */
#include "ui/anim/sequence_window.h"

#include "anim/gen_actions.h"
#include "anim/sequence_window_state.h"
#include "anim/sequences.h"
#include "app/key_text.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "foundation/numconv.h"
#include "ui/common/qt_platform.h"
#include "ui/common/resource_images.h"
#include "ui/anim/seq_action_look.h"
#include "ui/anim/seq_edit_panel.h"
#include "ui/wizards/sequence_wizard_menu.h"
#include "ui/workspace/workspace_window.h"

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr const char* kFrameClass = "TFrmeSequenceWindow";

QString Text(int key) {
    return ToQt(KeyText(key));
}

IWorkspace* CurrentWorkspace() {
    return WindowManager ? WindowManager->CurrentWorkspace() : nullptr;
}

} // namespace

void RegisterSequenceWindow() {
    // The factory makes a frame only for sequences and returns nullptr for any other object.
    RegisterWindowFrameClass(kFrameClass, [](TQVXObject& object, TWindow&) -> QWidget* {
        auto* sequence = dynamic_cast<TSequence*>(&object);
        return sequence ? new TFrmeSequenceWindow(*sequence) : nullptr;
    });
}

TFrmeSequenceWindow::TFrmeSequenceWindow(TSequence& sequence, QWidget* parent)
    : TEditWindowFrame(parent), sequence_(&sequence) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setObjectName("sequenceToolBar");
    bar->setIconSize(QSize(24, 24));
    layout->addWidget(bar);
    panel_ = new TSeqEditPanel(this);
    panel_->setObjectName("sequencePanel");
    // The stretch factor of 1 gives the panel all the height the toolbar and label leave.
    layout->addWidget(panel_, 1);
    info_ = new QLabel(this);
    info_->setObjectName("sequenceInfo");
    info_->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(info_);

    // The toolbar below reads commands_ by name, so every command has to exist before this point.
    BuildCommands();
    // Each button only opens its menu when pressed, since the popup mode is instant.
    auto addButton = [&](QMenu* menu, const char* name, const QString& text, const char* icon) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(text);
        b->setIcon(CommandIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setPopupMode(QToolButton::InstantPopup);
        b->setMenu(menu);
        bar->addWidget(b);
    };
    bar->addAction(commands_["actZoomIn"]);
    bar->addAction(commands_["actZoomOut"]);
    addButton(zoomMenu_, "actZoom", Text(mkZoom), "RC_24_SEQEDITZOOM");
    bar->addSeparator();
    addButton(channelMenu_, "channelAddButton", Text(mkChannels), "RC_24_SEQEDITCHADD");
    bar->addAction(commands_["actChDel"]);
    bar->addSeparator();
    addButton(addMenu_, "actionAddButton", Text(mkAniActions), "RC_24_SEQEDITAAADDBATCH");
    bar->addAction(commands_["actAANone"]);
    bar->addAction(commands_["actAAAddBatch"]);
    bar->addAction(commands_["actAADel"]);
    const TSequenceWizardMenuHooks wizardHooks{
        .newCommand = [this](const char* name, int caption, int hint,
                             const char* icon) { return NewCommand(name, caption, hint, icon); },
        .workspace = [] { return CurrentWorkspace(); }};
    addButton(BuildSequenceWizardMenu(*this, wizardHooks), "wizardButton", Text(mkWizards),
              "RC_24_WIZAAINIT");
    bar->addSeparator();
    bar->addAction(commands_["actShowAAInfo"]);
    bar->addAction(commands_["actChThin"]);

    panel_->SetSequence(&sequence);
    WireCallbacks();
    // Each panel change stores the window state and refreshes the commands and info line.
    connect(panel_, &TSeqEditPanel::Changed, this, [this] {
        StoreState();
        UpdateActions();
    });
    // Focus given to the frame passes to the panel, so its key table receives the keys.
    setFocusProxy(panel_);
    UpdateActions();
    // Without an ancestor animation the window registers as no view and shows no playback time.
    // The handle kept here is what the destructor resolves to unregister.
    if (auto* animation = sequence.FindAncestorOfClass<TAnimation>()) {
        animation_ = animation->Handle();
        animation->AddView(*this);
        AnimationEvaluated(*animation);
    }
}

TFrmeSequenceWindow::~TFrmeSequenceWindow() {
    if (auto* animation = animation_.As<TAnimation>()) animation->RemoveView(*this);
}

// The playback time is shown only when this sequence is the animation's main sequence; otherwise
// -1 is passed.
void TFrmeSequenceWindow::AnimationEvaluated(TAnimation& animation) {
    const bool playsThis = animation.MainSequence() && animation.MainSequence() == sequence_.Get();
    panel_->SetCursorTime(playsThis ? animation.Playback().CurrentTimeMs() : -1.0);
}

// A negative hint sets no tool tip or status tip, and a null icon leaves the action without one.
// The command is stored under its name, replacing any earlier entry with that name.
QAction* TFrmeSequenceWindow::NewCommand(const char* name, int caption, int hint, const char* icon,
                                         bool checkable) {
    auto* a = new QAction(this);
    a->setObjectName(name);
    a->setText(Text(caption));
    if (hint >= 0) a->setToolTip(Text(hint)), a->setStatusTip(Text(hint));
    if (icon) a->setIcon(CommandIcon(icon));
    a->setCheckable(checkable);
    commands_[name] = a;
    return a;
}

void TFrmeSequenceWindow::BuildCommands() {
    connect(NewCommand("actZoomIn", mkZoomIn, mkSeqDecTimeStepHint, "RC_24_SEQEDITZOOMIN"),
            &QAction::triggered, this, [this] { panel_->Zoom(true); });
    connect(NewCommand("actZoomOut", mkZoomOut, mkSeqIncTimeStepHint, "RC_24_SEQEDITZOOMOUT"),
            &QAction::triggered, this, [this] { panel_->Zoom(false); });
    zoomMenu_ = new QMenu(this);
    zoomMenu_->setObjectName("zoomMenu");
    zoomMenu_->setToolTip(Text(mkSeqChaneTimeStepHint));
    // Each preset entry passes its index. UpdateActions checks the entries by index, so the menu
    // must hold only these entries, in this order.
    for (size_t i = 0; i < kSeqZoomPresets.size(); ++i) {
        QAction* a = zoomMenu_->addAction(QString::number(kSeqZoomPresets[i]) + " ms");
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, i] { panel_->SetZoomPreset(static_cast<int>(i)); });
    }
    channelMenu_ = new QMenu(this);
    channelMenu_->setObjectName("channelMenu");
    const std::pair<const char*, int> adds[] = {{"actChAdd1", mkChannelAdd1},
                                                {"actChAdd2", mkChannelAdd2},
                                                {"actChAdd4", mkChannelAdd4},
                                                {"actChAdd8", mkChannelAdd8}};
    // n doubles on each pass, so the four commands add 1, 2, 4 and 8 channels, in the order of
    // their names.
    int n = 1;
    for (const auto& [name, caption] : adds) {
        QAction* a = NewCommand(name, caption, mkChannelAddHint, "RC_24_SEQEDITCHADD");
        connect(a, &QAction::triggered, this, [this, n] { AddChannels(n); });
        channelMenu_->addAction(a);
        n *= 2;
    }
    connect(NewCommand("actChDel", mkDelete, mkChDelHint, "RC_24_SEQEDITCHDEL"), &QAction::triggered, this,
            [this] { DeleteSelected(true); });
    channelMenu_->addAction(commands_["actChDel"]);
    connect(NewCommand("actAADel", mkDelete, mkAADelHint, "RC_24_SEQEDITAADEL"), &QAction::triggered, this,
            [this] { DeleteSelected(false); });
    // With no action selected this deletes the channel, otherwise the action.
    connect(NewCommand("actDel", mkDelete, -1, nullptr), &QAction::triggered, this,
            [this] { DeleteSelected(!panel_->Selection().action); });
    connect(NewCommand("actAAAddBatch", mkBatch, mkAAAddBatchHint, "RC_24_SEQEDITAAADDBATCH", true),
            &QAction::triggered, this, [this](bool on) {
                panel_->SetBatchAdd(on);
                StoreState();
            });
    connect(
        NewCommand("actShowAAInfo", mkShowActionInfo, mkSeqShowAAInfoHint, "RC_24_SEQEDITSHOWAAINFO", true),
        &QAction::triggered, this, [this](bool on) { panel_->SetShowInfo(on); });
    connect(NewCommand("actChThin", mkSeqChWMSmall, mkSeqChWidthModeHint, "RC_24_SEQEDITCHTHIN", true),
            &QAction::triggered, this, [this](bool on) { panel_->SetThin(on); });
    connect(NewCommand("actAANone", mkNone, mkAANoneHint, "RC_24_SEQEDITAANONE", true), &QAction::triggered,
            this, [this] { panel_->SetAddClass(nullptr); });
    connect(NewCommand("actAAOpen", mkEdit, -1, "RC_24_GENEDIT"), &QAction::triggered, this,
            [this] { OpenSelected(); });
    addMenu_ = new QMenu(this);
    addMenu_->setObjectName("addActionMenu");
    BuildAddMenu();
}

// One command per registered action kind, in registration order, after "no class".
void TFrmeSequenceWindow::BuildAddMenu() {
    // The per-class commands from an earlier build are removed from commands_ and scheduled for
    // deletion, so the menu can be rebuilt. deleteLater defers the deletion to the event loop.
    for (auto& [action, cls] : addCommands_)
        commands_.erase(action->objectName().toStdString()), action->deleteLater();
    addCommands_.clear();
    addMenu_->clear();
    addMenu_->addAction(commands_["actAANone"]);
    addMenu_->addSeparator();
    const TAniActionClassManager& classes = AniActionClasses();
    for (int i = 0; i < classes.Count(); ++i) {
        const TPackageItemClass* cls = classes.At(i);
        const std::string name = std::string("actAA") + cls->xmlElementName;
        auto* a = new QAction(this);
        a->setObjectName(QString::fromStdString(name));
        // A class without info falls back to its XML element name as its caption.
        a->setText(cls->info ? ActionClassCaption(*cls->info) : QString::fromUtf8(cls->xmlElementName));
        a->setIcon(QIcon(ActionClassImage(cls)));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, cls] { panel_->SetAddClass(cls); });
        commands_[name] = a;
        addCommands_[a] = cls;
        addMenu_->addAction(a);
    }
    addMenu_->addSeparator();
    addMenu_->addAction(commands_["actAAOpen"]);
}

void TFrmeSequenceWindow::WireCallbacks() {
    TSeqPanelCallbacks& cb = panel_->callbacks;
    // The action is created by the channel's action list, gets at most the gap found by
    // validation, is selected and is shown in the tree.
    cb.add = [this](const TPackageItemClass& cls, int32_t maxDuration, TAniAction* before, int32_t time,
                    TChannel& channel) {
        TAniAction& action =
            channel.Actions().CreateAction(CurrentWorkspace(), cls, maxDuration, before, time);
        panel_->SelectAction(&action);
        FollowInTree();
    };
    // Only a generic imported action whose generator has a duration field takes the new duration.
    // Any other action is left unchanged, but the content is refreshed either way.
    cb.resizeAction = [this](TAniAction& action, int32_t duration) {
        if (auto* generic = dynamic_cast<TGenImpAniAction*>(&action);
            generic && generic->Gen().Fields().duration) {
            generic->Gen().SetDurationChecked(duration);
            action.Changed(false, true);
        }
        RefreshContent();
    };
    cb.moveAction = [](TAniAction& action, TAniAction* before, int32_t time, TChannel& channel) {
        action.MoveTo(&channel, time, before);
    };
    cb.moveChannel = [](TChannel& channel, TChannel* before) { channel.MoveInto(before); };
    cb.selectionReported = [this] {
        FollowInTree();
        StoreState();
    };
    cb.toggleChannel = [](TChannel& channel) { channel.SetEnabled(!channel.Enabled()); };
    cb.toggleAction = [](TAniAction& action) { action.SetEnabled(!action.Enabled()); };
    cb.open = [this] { OpenSelected(); };
    cb.addChannelsMenu = [this] { channelMenu_->popup(QCursor::pos()); };
    cb.remove = [this](bool channel) { DeleteSelected(channel); };
    cb.keyHandled = [this] { UpdateActions(); };
}

// Lookup with find, so an unknown name gives nullptr and adds no entry.
QAction* TFrmeSequenceWindow::Command(const std::string& name) const {
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : it->second;
}

void TFrmeSequenceWindow::StateAttached(TQVXWindowState& state) {
    // States of any other type are ignored.
    auto* stored = dynamic_cast<TSequenceWindowState*>(&state);
    if (!stored) return;
    // The panel reports every setting it takes; the state is attached only once all are taken.
    state_ = nullptr;
    ConnectWorkspace();
    panel_->SetShowInfo(stored->showInfo);
    panel_->SetThin(stored->thinChannels);
    panel_->SetBatchAdd(stored->batchAdd);
    panel_->SetTimeStep(stored->timeStep);
    if (TSequence* sequence = sequence_.As<TSequence>()) {
        // A stored action wins over a stored channel. With neither, SelectChannel gets the
        // resolved channel, which may be null.
        const TSeqSelection s = stored->ResolveSelection(*sequence);
        if (s.action)
            panel_->SelectAction(s.action);
        else
            panel_->SelectChannel(s.channel);
    }
    state_ = stored;
    UpdateActions();
}

void TFrmeSequenceWindow::StoreState() {
    // Does nothing until a state is attached.
    if (!state_) return;
    state_->showInfo = panel_->ShowInfo();
    state_->thinChannels = panel_->Thin();
    state_->batchAdd = panel_->BatchAdd();
    state_->timeStep = panel_->TimeStep();
    state_->StoreSelection(panel_->Selection());
}

void TFrmeSequenceWindow::RefreshContent() {
    panel_->Relayout();
    UpdateActions();
}

void TFrmeSequenceWindow::Notify(int) {
    RefreshContent();
}

void TFrmeSequenceWindow::UpdateActions() {
    TSequence* sequence = sequence_.As<TSequence>();
    const TSeqSelection sel = panel_->Selection();
    // Add commands need at least one channel to place actions in, while the channel commands need
    // only a sequence.
    const bool hasChannels = sequence && sequence->Channels().Count() > 0;
    commands_["actZoomIn"]->setEnabled(panel_->CanZoom(true));
    commands_["actZoomOut"]->setEnabled(panel_->CanZoom(false));
    commands_["actChDel"]->setEnabled(sel.channel != nullptr);
    commands_["actAADel"]->setEnabled(sel.action != nullptr);
    commands_["actDel"]->setEnabled(sel.channel != nullptr);
    commands_["actAAOpen"]->setEnabled(sel.action != nullptr);
    for (const char* name : {"actChAdd1", "actChAdd2", "actChAdd4", "actChAdd8"})
        commands_[name]->setEnabled(sequence != nullptr);
    commands_["actAAAddBatch"]->setChecked(panel_->BatchAdd());
    commands_["actShowAAInfo"]->setChecked(panel_->ShowInfo());
    commands_["actChThin"]->setChecked(panel_->Thin());
    commands_["actAANone"]->setChecked(!panel_->AddClass());
    for (auto& [action, cls] : addCommands_) {
        action->setEnabled(hasChannels);
        action->setChecked(panel_->AddClass() == cls);
    }
    // Presets are matched by position, so the menu entries must line up with kSeqZoomPresets.
    const QList<QAction*> presets = zoomMenu_->actions();
    for (qsizetype i = 0; i < presets.size(); ++i)
        presets[i]->setChecked(kSeqZoomPresets[static_cast<size_t>(i)] == panel_->TimeStep());
    info_->setText(InfoLine());
}

// The sequence, its length and step, then what is selected or being added.
QString TFrmeSequenceWindow::InfoLine() const {
    const TSequence* sequence = sequence_.As<TSequence>();
    if (!sequence) return {};
    // With a length of 5000 and a step of 100, the line shows the name, then 5000 ms, then the
    // zoom caption with 100 ms.
    QString line = QString("%1: %2   %3 ms   %4: %5 ms")
                       .arg(Text(mkSeq), ToQt(sequence->GetName()))
                       .arg(sequence->Length())
                       .arg(Text(mkZoom))
                       .arg(panel_->TimeStep());
    const TSeqSelection sel = panel_->Selection();
    if (sel.action)
        line += QString("   %1: %2 (%3 ms)")
                    .arg(Text(mkAniAction), ToQt(sel.action->GetName()))
                    .arg(sel.action->Offset());
    else if (sel.channel)
        line += QString("   %1: %2").arg(Text(mkChannel), ToQt(sel.channel->GetName()));
    if (const TPackageItemClass* cls = panel_->AddClass(); cls && cls->info)
        line += QString("   + %1").arg(ActionClassCaption(*cls->info));
    return line;
}

// Objects that belong to another sequence, or that are neither actions nor channels, return before
// the state is stored. The panel is changed only when its selection differs; a channel click also
// replaces a selected action in that channel.
void TFrmeSequenceWindow::TreeSelected(TQVXObject* object) {
    TSequence* sequence = sequence_.As<TSequence>();
    if (!sequence || !object) return;
    if (auto* action = dynamic_cast<TAniAction*>(object); action && action->GetSequence() == sequence) {
        if (panel_->Selection().action != action) panel_->SelectAction(action);
    } else if (auto* channel = dynamic_cast<TChannel*>(object);
               channel && channel->GetSequence() == sequence) {
        const TSeqSelection s = panel_->Selection();
        if (s.channel != channel || s.action) panel_->SelectChannel(channel);
    } else {
        return;
    }
    StoreState();
    UpdateActions();
}

// The tree shows the selected action, else the selected channel.
void TFrmeSequenceWindow::FollowInTree() {
    // Nothing is selected in the tree without a current workspace or window manager.
    IWorkspace* ws = CurrentWorkspace();
    if (!ws || !WindowManager) return;
    const TSeqSelection s = panel_->Selection();
    TQVXObject* object = s.action ? static_cast<TQVXObject*>(s.action) : s.channel;
    if (object) WindowManager->SelectObject(*ws, *object);
}

// CreateChannels returns the last channel it made. The panel is laid out again before selecting
// it, so the new channel is already among the columns.
void TFrmeSequenceWindow::AddChannels(int n) {
    TSequence* sequence = sequence_.As<TSequence>();
    if (!sequence) return;
    TChannel* last = sequence->Channels().CreateChannels(CurrentWorkspace(), n, false, false);
    panel_->Relayout();
    panel_->SelectChannel(last);
    FollowInTree();
    StoreState();
    UpdateActions();
}

// Asks first; the panel is laid out again before anything could refer to what went.
void TFrmeSequenceWindow::DeleteSelected(bool channel) {
    // The selection is copied first, so after an action is deleted, s.channel still names its
    // channel for the new selection.
    const TSeqSelection s = panel_->Selection();
    TPackageItem* item = channel ? static_cast<TPackageItem*>(s.channel) : s.action;
    if (!item) return;
    // Without a dialog on the platform, the item is deleted without asking.
    if (IMessageDialog* dialog = Platform().dialog)
        if (dialog->Show(KeyText(mkConfirm), item->DeleteQuestion(),
                         Buttons({TMsgButton::Yes, TMsgButton::No})) != TMsgButton::Yes)
            return;
    if (channel) {
        s.channel->GetSequence()->Channels().DeleteChannel(*s.channel);
        panel_->SelectChannel(nullptr);
    } else {
        s.action->Container()->DeleteAction(*s.action);
        panel_->SelectChannel(s.channel);
    }
    panel_->Relayout();
    StoreState();
    UpdateActions();
}

void TFrmeSequenceWindow::OpenSelected() {
    // Only action classes that name a window frame class can be opened.
    if (TAniAction* action = panel_->Selection().action; action && action->ClassInfo().windowFrameClass)
        action->ShowWindow(CurrentWorkspace());
}

} // namespace qv
