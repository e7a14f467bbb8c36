#include "ui/rig/actor_window.h"

#include "app/config.h"
#include "app/key_text.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "rig/actors.h"
#include "rig/parts.h"
#include "ui/rig/actor_window_state.h"
#include "ui/rig/edit_panel.h"
#include "ui/rig/edit_panel_toolbar.h"
#include "ui/common/qt_platform.h"
#include "ui/config/render_mode_dialog.h"
#include "ui/common/resource_images.h"
#include "ui/workspace/workspace_window.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr const char* kFrameClass = "TfrmeActorWindow";

using C = TActorCommand;

// The window's commands: object name, caption and hint keys, icon and the keys shown in the tooltip.
struct TCommandDesc {
    C command;
    const char* name;
    int caption;
    int hint;
    const char* icon;
    const char* keys;
};

const TCommandDesc kCommands[] = {
    {C::AppendJoint, "actJointApp", mkAppend, mkActorEditJointAppHint, "RC_24_ACTOREDITJOINTAPP", "Insert"},
    {C::AppendSameJoint, "actJointAppSame", mkAppendSameJoint, mkAppendSameJointHint,
     "RC_24_ACTOREDITJOINTAPPSAME", "Alt+Insert"},
    {C::InsertJoint, "actJointIns", mkInsert, mkActorEditJointInsHint, "RC_24_ACTOREDITJOINTINS",
     "Shift+Insert"},
    {C::DeleteJoint, "actJointDel", mkDelete, mkActorEditJointDelHint, "RC_24_ACTOREDITJOINTDEL", "Delete"},
    {C::Edit, "actEdit", mkEdit, mkEdit, "RC_24_GENEDIT", nullptr},
    {C::AddSpring, "actSpringAdd", mkAdd, mkActorEditSpringAddHint, "RC_24_ACTOREDITSPRINGADD", nullptr},
    {C::DeleteSpring, "actSpringDel", mkDelete, mkActorEditSpringDelHint, "RC_24_ACTOREDITSPRINGDEL",
     nullptr},
    {C::ResetAngles, "actResetAng", mkResetAngle, mkActorEditResetTestAngleHint, "RC_24_ACTOREDITRESETANG",
     nullptr},
    {C::ResetMoves, "actResetMov", mkResetMovement, mkActorEditResetTestMoveHint, "RC_24_ACTOREDITRESETMOV",
     nullptr},
    {C::ResetVisibility, "actResetVis", mkResetVisibility, mkActorEditResetVisibilityHint,
     "RC_24_ACTOREDITRESETVIS", nullptr},
    {C::ResetAll, "actJointsResetAll", mkResetAllTest, mkActorEditResetAllTestHint, "RC_24_ACTOREDITRESETALL",
     nullptr},
    {C::ShowSelected, "actShowSel", mkShowSelected, mkActorEditShowSelectedHint, "RC_24_ACTOREDITSHOWSEL",
     nullptr},
    {C::ShowOrientation, "actJointShowOri", mkShowOri, mkActorEditShowOriHint, "RC_24_ACTOREDITJOINTSHOWORI",
     nullptr},
    {C::Previous, "actPrevious", mkPrevious, mkPrevious, "RC_24_PARTEDITPREV", ", <"},
    {C::Next, "actNext", mkNext, mkNext, "RC_24_PARTEDITNEXT", ". >"},
};

// The tool bar groups, separated, as the menu groups them.
const std::vector<std::vector<C>> kToolBarGroups = {
    {C::AppendJoint, C::AppendSameJoint, C::InsertJoint, C::DeleteJoint, C::Edit, C::Previous, C::Next},
    {C::AddSpring, C::DeleteSpring},
    {C::ResetAngles, C::ResetMoves, C::ResetVisibility, C::ResetAll},
    {C::ShowSelected, C::ShowOrientation},
};

QString Text(int key) {
    return ToQt(KeyText(key));
}

// A selected joint without sub-joints that repeats its parent's link (a chain of one part).
bool RepeatsParentLink(const TJoint* joint) {
    if (!joint || joint->JointCount() > 0) return false;
    const TJoint* parent = joint->ParentJoint();
    return parent && joint->FromPoint() && joint->FromPoint() == parent->FromPoint();
}

} // namespace

void RegisterActorWindow() {
    RegisterWindowFrameClass(kFrameClass, [](TQVXObject& object, TWindow&) -> QWidget* {
        auto* actor = dynamic_cast<TActor*>(&object);
        return actor ? new TfrmeActorWindow(*actor) : nullptr;
    });
    RegisterWindowStateFactory(kFrameClass, &MakeActorWindowState);
}

TfrmeActorWindow::TfrmeActorWindow(TActor& actor, QWidget* parent)
    : TEditWindowFrame(parent), actor_(&actor) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setObjectName("actorToolBar");
    bar->setIconSize(QSize(24, 24));
    layout->addWidget(bar);
    auto* viewBar = new QToolBar(this);
    viewBar->setObjectName("actorViewToolBar");
    viewBar->setIconSize(QSize(24, 24));
    layout->addWidget(viewBar);
    layout->addWidget(BuildTestValues());
    panel_ = new TEditPanel(this);
    panel_->setObjectName("actorView");
    WatchKeys(panel_);
    layout->addWidget(panel_, 1);
    status_ = new QLabel(this);
    status_->setObjectName("actorStatus");
    status_->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(status_);

    BuildCommands();
    for (size_t g = 0; g < kToolBarGroups.size(); ++g) {
        if (g) bar->addSeparator();
        for (C c : kToolBarGroups[g])
            bar->addAction(actions_[c]);
    }
    // The window's menu: joints, springs and test values, then the two show switches.
    auto* menuButton = new QToolButton(bar);
    menuButton->setObjectName("actorMenu");
    menuButton->setText(Text(mkJoints) + "...");
    menuButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(menuButton);
    const std::pair<int, std::vector<C>> groups[] = {
        {mkJoints, {C::AppendJoint, C::AppendSameJoint, C::DeleteJoint, C::ResetMoves, C::ResetAngles}},
        {mkSprings, {C::AddSpring, C::DeleteSpring}},
        {mkTestValues, {C::ResetAngles, C::ResetMoves, C::ResetVisibility, C::ResetAll}}};
    for (const auto& [caption, commands] : groups) {
        QMenu* sub = menu->addMenu(Text(caption));
        for (C c : commands)
            sub->addAction(actions_[c]);
    }
    menu->addAction(actions_[C::ShowSelected]);
    menu->addAction(actions_[C::ShowOrientation]);
    menuButton->setMenu(menu);
    bar->addSeparator();
    bar->addWidget(menuButton);

    viewActions_ = new TEditViewActions(*panel_, Platform().dialog, this);
    viewActions_->AddToToolBar(*viewBar);
    viewBar->addSeparator();
    QAction* mode = viewBar->addAction(CommandIcon("RC_24_RENDERMODEFULL"), Text(mkRenderMode));
    mode->setObjectName("actActorRenderMode");
    mode->setToolTip(Text(mkRenderModeHint));
    connect(mode, &QAction::triggered, this, [this] {
        TRenderMode m = panel_->RenderMode();
        if (SelectRenderMode(m)) panel_->SetRenderMode(m), panel_->update();
    });
    connect(panel_, &TEditPanel::Changed, this, [this] {
        viewActions_->Refresh();
        UpdateActions();
    });
    setFocusProxy(panel_);
}

TfrmeActorWindow::~TfrmeActorWindow() {
    if (state_) {
        state_->onGone = nullptr;
        state_->onSelectionChanged = nullptr;
    }
}

QWidget* TfrmeActorWindow::BuildTestValues() {
    auto* box = new QWidget(this);
    box->setObjectName("actorTestValues");
    // Angles above movement, each row ending in its check box: in one row the six wide spin boxes made
    // the window so wide that the workspace squeezed its object panel to fit it.
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setVerticalSpacing(2);
    const char* names[] = {"testAngleX", "testAngleY", "testAngleZ", "testMoveX", "testMoveY", "testMoveZ"};
    for (int i = 0; i < 6; ++i) {
        const int line = i / 3;
        if (i % 3 == 0) grid->addWidget(new QLabel(Text(line == 0 ? mkAngles : mkMovement), box), line, 0);
        auto* spin = new QDoubleSpinBox(box);
        spin->setObjectName(names[i]);
        spin->setPrefix(QString("XYZ"[i % 3]) + ": ");
        spin->setDecimals(2);
        spin->setRange(-1e6, 1e6);
        spin->setKeyboardTracking(false);
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this] { TestValueEdited(); });
        grid->addWidget(spin, line, 1 + i % 3);
        values_[static_cast<size_t>(i)] = spin;
    }
    visible_ = new QCheckBox(Text(mkVisible), box);
    visible_->setObjectName("testVisible");
    recHide_ = new QCheckBox(Text(mkRecHide), box);
    recHide_->setObjectName("testRecHide");
    for (QCheckBox* c : {visible_, recHide_}) {
        connect(c, &QCheckBox::toggled, this, [this] { TestValueEdited(); });
        grid->addWidget(c, c == visible_ ? 0 : 1, 4);
    }
    grid->setColumnStretch(5, 1);
    return box;
}

void TfrmeActorWindow::BuildCommands() {
    for (const TCommandDesc& d : kCommands) {
        auto* a = new QAction(this);
        a->setObjectName(d.name);
        a->setText(Text(d.caption));
        QString tip = Text(d.hint);
        if (d.keys) tip += QString(" (%1)").arg(d.keys);
        a->setToolTip(tip);
        a->setStatusTip(Text(d.hint));
        a->setIcon(CommandIcon(d.icon));
        a->setCheckable(d.command == C::ShowSelected || d.command == C::ShowOrientation);
        connect(a, &QAction::triggered, this, [this, c = d.command] { Run(c); });
        actions_[d.command] = a;
    }
}

QAction* TfrmeActorWindow::Action(TActorCommand command) const {
    auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

void TfrmeActorWindow::StateAttached(TQVXWindowState& state) {
    state_ = dynamic_cast<TActorWindowState*>(&state);
    if (!state_) return;
    state_->SetActor(actor_.As<TActor>());
    state_->onSelectionChanged = [this] { SelectionChanged(); };
    state_->onGone = [this] {
        state_ = nullptr;
        UpdateActions();
    };
    ConnectWorkspace();
    panel_->SetProvider(state_);
    if (state_->Fresh()) panel_->ResetView(true);
    viewActions_->Refresh();
    UpdateActions();
}

void TfrmeActorWindow::RefreshContent() {
    UpdateActions();
    panel_->update();
}

void TfrmeActorWindow::Notify(int) {
    RefreshContent();
}

bool TfrmeActorWindow::Enabled(TActorCommand c) const {
    TActor* actor = actor_.As<TActor>();
    if (!state_ || !actor || !state_->Helper()) return false;
    const int kind = state_->SelectionKind();
    switch (c) {
    case C::AppendJoint:
    case C::Edit:
        return !actor->Incomplete();
    case C::AppendSameJoint:
        return RepeatsParentLink(state_->SelectedJoint());
    case C::InsertJoint:
        return !actor->Incomplete();
    case C::DeleteJoint:
    case C::ResetAngles:
    case C::ResetMoves:
    case C::ResetVisibility:
        return kind == 2;
    case C::DeleteSpring:
        return kind == 3;
    case C::Previous:
    case C::Next:
        return actor->JointCount() > 0;
    case C::AddSpring:
    case C::ResetAll:
    case C::ShowSelected:
    case C::ShowOrientation:
        return true;
    }
    return false;
}

bool TfrmeActorWindow::Run(TActorCommand c) {
    if (!Enabled(c)) return false;
    TActorRenderHelper& helper = *state_->Helper();
    switch (c) {
    case C::AppendJoint:
        AppendJoint();
        break;
    case C::AppendSameJoint:
        AppendSameJoint();
        break;
    case C::InsertJoint:
        InsertJoint();
        break;
    case C::Edit:
        Edit();
        break;
    case C::DeleteJoint:
        // The joint asks first and goes later, from the event loop; the helper hears of it then.
        state_->SelectedJoint()->DeleteCommand();
        break;
    case C::AddSpring:
        AddSpring();
        break;
    case C::DeleteSpring:
        state_->SelectedSpring()->DeleteCommand();
        break;
    case C::ResetAngles:
    case C::ResetMoves:
    case C::ResetVisibility:
        helper.ResetPose(true, c == C::ResetAngles, c == C::ResetVisibility, c == C::ResetMoves);
        break;
    case C::ResetAll:
        helper.ResetPose(false, true, true, true);
        break;
    case C::ShowSelected:
        helper.showSelected = !helper.showSelected;
        break;
    case C::ShowOrientation:
        helper.showJointOrientation = !helper.showJointOrientation;
        break;
    case C::Previous:
    case C::Next:
        state_->StepJoint(c == C::Next);
        break;
    }
    Changed();
    return true;
}

void TfrmeActorWindow::Changed() {
    UpdateActions();
    panel_->update();
}

void TfrmeActorWindow::UpdateActions() {
    for (auto& [c, a] : actions_)
        a->setEnabled(Enabled(c));
    if (state_ && state_->Helper()) {
        actions_[C::ShowSelected]->setChecked(state_->Helper()->showSelected);
        actions_[C::ShowOrientation]->setChecked(state_->Helper()->showJointOrientation);
    }
    UpdateTestValues();
    QString line;
    if (state_) {
        if (TJoint* j = state_->SelectedJoint())
            line = QString("%1: %2").arg(Text(mkJoint), ToQt(j->Name()));
        else if (TSpring* s = state_->SelectedSpring())
            line = QString("%1: %2").arg(Text(mkSpring), ToQt(s->Name()));
        else if (state_->SelectionKind() == 1)
            if (TActor* actor = actor_.As<TActor>()) line = ToQt(actor->Name());
    }
    status_->setText(line);
}

// The editors show the selected info's values; a joint's editors follow its degrees of freedom and
// ranges, the actor's main part only has the visibility switches.
void TfrmeActorWindow::UpdateTestValues() {
    filling_ = true;
    TActorJointInfo* info = state_ ? state_->SelectedInfo() : nullptr;
    TJoint* joint = info ? info->Joint() : nullptr;
    const TJointFreedom freedom = joint ? joint->Freedom() : TJointFreedom{};
    for (int i = 0; i < 6; ++i) {
        QDoubleSpinBox* spin = values_[static_cast<size_t>(i)];
        const auto k = static_cast<size_t>(i % 3);
        spin->setEnabled(joint && freedom[static_cast<size_t>(i)]);
        if (joint) {
            const TDoubleValueObjData* range = (i < 3 ? joint->Angles() : joint->Movement()).Part(i % 3);
            spin->setRange(std::min(range->Min(), range->Max()), std::max(range->Min(), range->Max()));
        }
        spin->setValue(info ? (i < 3 ? info->values.angles[k] : info->values.moves[k]) : 0);
    }
    visible_->setEnabled(info != nullptr);
    recHide_->setEnabled(info != nullptr);
    visible_->setChecked(info ? info->values.visible : false);
    recHide_->setChecked(info ? info->values.recHide : false);
    filling_ = false;
}

void TfrmeActorWindow::TestValueEdited() {
    if (filling_ || !state_) return;
    TActorJointInfo* info = state_->SelectedInfo();
    if (!info) return;
    for (int i = 0; i < 6; ++i)
        if (values_[static_cast<size_t>(i)]->isEnabled())
            info->SetValue(i, values_[static_cast<size_t>(i)]->value());
    info->values.visible = visible_->isChecked();
    info->values.recHide = recHide_->isChecked();
    panel_->update();
}

void TfrmeActorWindow::TreeSelected(TQVXObject* object) {
    TActor* actor = actor_.As<TActor>();
    if (!state_ || !object || !actor) return;
    if (auto* joint = dynamic_cast<TJoint*>(object); joint && joint->Actor() == actor) {
        if (state_->SelectedJoint() == joint) return;
        state_->SelectJoint(joint);
    } else if (auto* spring = dynamic_cast<TSpring*>(object); spring && spring->Actor() == actor) {
        if (state_->SelectedSpring() == spring) return;
        state_->SelectSpring(spring);
    } else {
        return;
    }
    Changed();
}

void TfrmeActorWindow::SelectionChanged() {
    FollowInTree();
    Changed();
}

// The tree shows the selected joint or spring, else the actor.
void TfrmeActorWindow::FollowInTree() {
    if (!state_ || !WindowManager) return;
    IWorkspace* ws = WindowManager->CurrentWorkspace();
    if (!ws) return;
    TQVXObject* object = state_->SelectedJoint();
    if (!object) object = state_->SelectedSpring();
    if (!object) object = actor_.Get();
    if (object) WindowManager->SelectObject(*ws, *object);
}

bool TfrmeActorWindow::HandleKey(QKeyEvent* event) {
    if (!state_) return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    C c;
    switch (event->key()) {
    case Qt::Key_Comma:
    case Qt::Key_Less:
        c = C::Previous;
        break;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        c = C::Next;
        break;
    case Qt::Key_Insert:
        c = (mods & Qt::AltModifier)     ? C::AppendSameJoint
            : (mods & Qt::ShiftModifier) ? C::InsertJoint
                                         : C::AppendJoint;
        break;
    case Qt::Key_Delete:
        c = C::DeleteJoint;
        break;
    default:
        return false;
    }
    Run(c);
    return true; // a key of the window does nothing else, even when its command is disabled now
}

} // namespace qv
