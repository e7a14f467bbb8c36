/*
 * Implements the actor editing window on the shared edit item frame. A command table gives each
 * TActorCommand its object name, texts, icon and shortcut, and CanRun, IsOn and Execute check and
 * carry out the commands against the window state and its render helper. A grid of six spin boxes
 * and two check boxes shows the selected joint info's test pose and writes edits back to it.
 * UpdateTestValues fills the editors under the filling_ guard, and TestValueEdited sends user
 * edits back, so filling the editors does not echo back into the state. SelectFromTree and
 * TreeObject keep the object tree and the window's selection in step.
 */
#include "ui/rig/actor_window.h"

#include "app/key_text.h"
#include "app/message_keys.h"
#include "rig/actors.h"
#include "rig/parts.h"
#include "ui/common/qt_platform.h"
#include "ui/rig/edit_panel.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace qv {

namespace {

// The window class and its state factory are both registered under this name, so the two
// registrations stay paired.
constexpr const char* kFrameClass = "TfrmeActorWindow";

using C = TActorCommand;

// The last field is true only for ShowSelected and ShowOrientation, the two commands that IsOn
// reports on. The shortcut texts for Previous and Next name two keys each, matching the comma/less
// and period/greater pairs in CommandForKey.
const TEditCommandDescOf<C> kCommands[] = {
    {C::AppendJoint, "actJointApp", mkAppend, nullptr, mkActorEditJointAppHint, "RC_24_ACTOREDITJOINTAPP",
     "Insert", false},
    {C::AppendSameJoint, "actJointAppSame", mkAppendSameJoint, nullptr, mkAppendSameJointHint,
     "RC_24_ACTOREDITJOINTAPPSAME", "Alt+Insert", false},
    {C::InsertJoint, "actJointIns", mkInsert, nullptr, mkActorEditJointInsHint, "RC_24_ACTOREDITJOINTINS",
     "Shift+Insert", false},
    {C::DeleteJoint, "actJointDel", mkDelete, nullptr, mkActorEditJointDelHint, "RC_24_ACTOREDITJOINTDEL",
     "Delete", false},
    {C::Edit, "actEdit", mkEdit, nullptr, mkEdit, "RC_24_GENEDIT", nullptr, false},
    {C::AddSpring, "actSpringAdd", mkAdd, nullptr, mkActorEditSpringAddHint, "RC_24_ACTOREDITSPRINGADD",
     nullptr, false},
    {C::DeleteSpring, "actSpringDel", mkDelete, nullptr, mkActorEditSpringDelHint, "RC_24_ACTOREDITSPRINGDEL",
     nullptr, false},
    {C::ResetAngles, "actResetAng", mkResetAngle, nullptr, mkActorEditResetTestAngleHint,
     "RC_24_ACTOREDITRESETANG", nullptr, false},
    {C::ResetMoves, "actResetMov", mkResetMovement, nullptr, mkActorEditResetTestMoveHint,
     "RC_24_ACTOREDITRESETMOV", nullptr, false},
    {C::ResetVisibility, "actResetVis", mkResetVisibility, nullptr, mkActorEditResetVisibilityHint,
     "RC_24_ACTOREDITRESETVIS", nullptr, false},
    {C::ResetAll, "actJointsResetAll", mkResetAllTest, nullptr, mkActorEditResetAllTestHint,
     "RC_24_ACTOREDITRESETALL", nullptr, false},
    {C::ShowSelected, "actShowSel", mkShowSelected, nullptr, mkActorEditShowSelectedHint,
     "RC_24_ACTOREDITSHOWSEL", nullptr, true},
    {C::ShowOrientation, "actJointShowOri", mkShowOri, nullptr, mkActorEditShowOriHint,
     "RC_24_ACTOREDITJOINTSHOWORI", nullptr, true},
    {C::Previous, "actPrevious", mkPrevious, nullptr, mkPrevious, "RC_24_PARTEDITPREV", ", <", false},
    {C::Next, "actNext", mkNext, nullptr, mkNext, "RC_24_PARTEDITNEXT", ". >", false},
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
    // A joint that has sub-joints, or has no parent, never qualifies. A null FromPoint never
    // counts as a match, so two unset links are not taken for a repeat.
    if (!joint || joint->JointCount() > 0) return false;
    const TJoint* parent = joint->ParentJoint();
    return parent && joint->FromPoint() && joint->FromPoint() == parent->FromPoint();
}

// What the actor windows' states are made with; the studio gives it when it registers the window.
TEditStateServicesSource& StateServices() {
    // A function-local static, so it exists before the first registration and is shared by every
    // state the factory creates.
    static TEditStateServicesSource services;
    return services;
}

} // namespace

void RegisterActorWindow(TEditStateServicesSource services) {
    // Stored before the factories are registered; the state factory reads it each time it makes a
    // state, not once at registration.
    StateServices() = std::move(services);
    // Objects that are not actors get no window (null).
    RegisterWindowFrameClass(kFrameClass, [](TQVXObject& object, TWindow&) -> QWidget* {
        auto* actor = dynamic_cast<TActor*>(&object);
        return actor ? new TfrmeActorWindow(*actor) : nullptr;
    });
    RegisterWindowStateFactory(kFrameClass, [](IObjectWindow* window) {
        const TEditStateServicesSource& services = StateServices();
        // When no services source was given, the state is built with an empty TEditStateServices.
        return MakeActorWindowState(window, services ? services() : TEditStateServices{});
    });
}

TfrmeActorWindow::TfrmeActorWindow(TActor& actor, QWidget* parent) : TEditItemWindowOf(actor, parent) {
    Build(Look("actor", kCommands, kToolBarGroups));
}

TActor* TfrmeActorWindow::Actor() const {
    return dynamic_cast<TActor*>(Item());
}

// Points the state at the actor that this window edits.
void TfrmeActorWindow::Attach(TActorWindowState& state) {
    state.SetActor(Actor());
}

QWidget* TfrmeActorWindow::BuildEditors() {
    auto* box = new QWidget(this);
    box->setObjectName("actorTestValues");
    // Angles above movement, each row ending in its check box: in one row the six wide spin boxes made
    // the window so wide that the workspace squeezed its object panel to fit it.
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setVerticalSpacing(2);
    // Indexes 0 to 2 are the angles and 3 to 5 the moves. The same index is used for values_, for
    // the joint's freedom and for TActorJointInfo::SetValue.
    const char* names[] = {"testAngleX", "testAngleY", "testAngleZ", "testMoveX", "testMoveY", "testMoveZ"};
    for (int i = 0; i < 6; ++i) {
        // Example: i = 4 goes to row 1 and column 1 + 4 % 3 = 2, which is the Y movement box.
        const int line = i / 3;
        // Only the first box of each row adds the row's label, in column 0.
        if (i % 3 == 0) grid->addWidget(new QLabel(Text(line == 0 ? mkAngles : mkMovement), box), line, 0);
        auto* spin = new QDoubleSpinBox(box);
        spin->setObjectName(names[i]);
        // Picks the axis letter, so the prefix reads "X: ", "Y: " or "Z: ".
        spin->setPrefix(QString("XYZ"[i % 3]) + ": ");
        spin->setDecimals(2);
        // A wide placeholder range; UpdateTestValues narrows it to the selected joint's range.
        spin->setRange(-1e6, 1e6);
        // Without keyboard tracking, a value is applied only on Enter, on focus loss or from the
        // arrows, so typing "12" does not first apply 1.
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
        // Visible goes in row 0 and recorded hide in row 1, both in column 4, after the three spin
        // boxes.
        grid->addWidget(c, c == visible_ ? 0 : 1, 4);
    }
    // The empty stretching column keeps the editors packed to the left.
    grid->setColumnStretch(5, 1);
    return box;
}

// The window's menu: joints, springs and test values, then the two show switches.
void TfrmeActorWindow::ToolBarBuilt(QToolBar& bar) {
    auto* menuButton = new QToolButton(&bar);
    menuButton->setObjectName("actorMenu");
    menuButton->setText(Text(mkJoints) + "...");
    menuButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(menuButton);
    // The Joints submenu repeats two reset commands that also sit under Test values. InsertJoint,
    // Edit, Previous and Next are in no submenu.
    const std::pair<int, std::vector<C>> groups[] = {
        {mkJoints, {C::AppendJoint, C::AppendSameJoint, C::DeleteJoint, C::ResetMoves, C::ResetAngles}},
        {mkSprings, {C::AddSpring, C::DeleteSpring}},
        {mkTestValues, {C::ResetAngles, C::ResetMoves, C::ResetVisibility, C::ResetAll}}};
    for (const auto& [caption, commands] : groups) {
        QMenu* sub = menu->addMenu(Text(caption));
        for (C c : commands)
            sub->addAction(Action(c));
    }
    menu->addAction(Action(C::ShowSelected));
    menu->addAction(Action(C::ShowOrientation));
    menuButton->setMenu(menu);
    bar.addSeparator();
    bar.addWidget(menuButton);
}

// Nothing can run without an actor and a render helper; Execute depends on this check because it
// uses the helper without testing it.
bool TfrmeActorWindow::CanRun(C c) const {
    const TActor* actor = Actor();
    const TActorWindowState& state = *State();
    if (!actor || !state.Helper()) return false;
    // Kind 2 is required wherever Execute uses the selected joint, and kind 3 where it uses the
    // selected spring. StatusLine treats kind 1 as the actor itself.
    const int kind = state.SelectionKind();
    switch (c) {
    case C::AppendJoint:
    case C::Edit:
        // An incomplete actor cannot get new joints or be edited.
        return !actor->Incomplete();
    case C::AppendSameJoint:
        // This also ensures a selected joint exists, which AppendSameJoint uses without a check.
        return RepeatsParentLink(state.SelectedJoint());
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
        // Stepping needs at least one joint to move through.
        return actor->JointCount() > 0;
    case C::AddSpring:
    case C::ResetAll:
    case C::ShowSelected:
    case C::ShowOrientation:
        return true;
    }
    // Reached only for values outside the enum.
    return false;
}

bool TfrmeActorWindow::IsOn(C c) const {
    const TActorRenderHelper* helper = State()->Helper();
    if (!helper) return false;
    // Any command other than ShowSelected reports the orientation switch.
    return c == C::ShowSelected ? helper->showSelected : helper->showJointOrientation;
}

// Relies on CanRun having allowed the command: the helper and the selected joint or spring are
// used without checks. The factor is not used.
bool TfrmeActorWindow::Execute(C c, double) {
    TActorWindowState& state = *State();
    TActorRenderHelper& helper = *state.Helper();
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
        state.SelectedJoint()->DeleteCommand();
        break;
    case C::AddSpring:
        AddSpring();
        break;
    case C::DeleteSpring:
        state.SelectedSpring()->DeleteCommand();
        break;
    case C::ResetAngles:
    case C::ResetMoves:
    case C::ResetVisibility:
        // Example: ResetMoves passes (true, false, false, true). ResetAll passes false as the
        // first argument, with all three parts set.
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
        state.StepJoint(c == C::Next);
        break;
    }
    // Always reports the command as run.
    return true;
}

void TfrmeActorWindow::ActionsUpdated() {
    // Refills the editors from the state each time the actions are updated.
    UpdateTestValues();
}

// The selected joint or spring, else the actor when it is selected.
QString TfrmeActorWindow::StatusLine() const {
    const TActorWindowState* state = State();
    if (!state) return {};
    // Shown as "<Joint text>: <name>"; a joint takes precedence over a spring.
    if (TJoint* j = state->SelectedJoint()) return QString("%1: %2").arg(Text(mkJoint), ToQt(j->Name()));
    if (TSpring* s = state->SelectedSpring()) return QString("%1: %2").arg(Text(mkSpring), ToQt(s->Name()));
    // With kind 1, the actor's own name is shown.
    if (state->SelectionKind() == 1)
        if (const TActor* actor = Actor()) return ToQt(actor->Name());
    return {};
}

// The editors show the selected info's values; a joint's editors follow its degrees of freedom and
// ranges, the actor's main part only has the visibility switches.
void TfrmeActorWindow::UpdateTestValues() {
    // Setting the values and the check states emits valueChanged and toggled; filling_ makes
    // TestValueEdited ignore them.
    filling_ = true;
    TActorJointInfo* info = State() ? State()->SelectedInfo() : nullptr;
    TJoint* joint = info ? info->Joint() : nullptr;
    const TJointFreedom freedom = joint ? joint->Freedom() : TJointFreedom{};
    for (int i = 0; i < 6; ++i) {
        QDoubleSpinBox* spin = values_[static_cast<size_t>(i)];
        const auto k = static_cast<size_t>(i % 3);
        // A box is disabled when there is no joint (for example the main part's info) or when the
        // joint's freedom lacks that axis.
        spin->setEnabled(joint && freedom[static_cast<size_t>(i)]);
        if (joint) {
            const TDoubleValueObjData* range = (i < 3 ? joint->Angles() : joint->Movement()).Part(i % 3);
            // Min and max are put in order, so a range stored reversed still gives a valid spin
            // range.
            spin->setRange(std::min(range->Min(), range->Max()), std::max(range->Min(), range->Max()));
        }
        // setValue clamps to the range just set; with no info, every box shows 0.
        spin->setValue(info ? (i < 3 ? info->values.angles[k] : info->values.moves[k]) : 0);
    }
    // The check boxes need only an info, so they also work for the main part.
    visible_->setEnabled(info != nullptr);
    recHide_->setEnabled(info != nullptr);
    visible_->setChecked(info ? info->values.visible : false);
    recHide_->setChecked(info ? info->values.recHide : false);
    filling_ = false;
}

void TfrmeActorWindow::TestValueEdited() {
    // Writes back every enabled box, not only the one that changed. Disabled axes keep the values
    // stored in the info.
    if (filling_ || !State()) return;
    TActorJointInfo* info = State()->SelectedInfo();
    if (!info) return;
    for (int i = 0; i < 6; ++i)
        if (values_[static_cast<size_t>(i)]->isEnabled())
            info->SetValue(i, values_[static_cast<size_t>(i)]->value());
    info->values.visible = visible_->isChecked();
    info->values.recHide = recHide_->isChecked();
    // Repaints the panel so the new pose is shown.
    Panel()->update();
}

// Returns true only when the selection changed. Objects of another actor, objects already
// selected, and other kinds of object return false.
bool TfrmeActorWindow::SelectFromTree(TQVXObject& object) {
    TActor* actor = Actor();
    TActorWindowState& state = *State();
    if (!actor) return false;
    if (auto* joint = dynamic_cast<TJoint*>(&object); joint && joint->Actor() == actor) {
        if (state.SelectedJoint() == joint) return false;
        state.SelectJoint(joint);
        return true;
    }
    if (auto* spring = dynamic_cast<TSpring*>(&object); spring && spring->Actor() == actor) {
        if (state.SelectedSpring() == spring) return false;
        state.SelectSpring(spring);
        return true;
    }
    return false;
}

// The tree shows the selected joint or spring, else the actor.
TQVXObject* TfrmeActorWindow::TreeObject() const {
    // A selected joint takes precedence over a selected spring.
    if (TJoint* joint = State()->SelectedJoint()) return joint;
    if (TSpring* spring = State()->SelectedSpring()) return spring;
    return Item();
}

// Only Insert looks at modifiers, and Alt wins over Shift: Alt+Shift+Insert gives AppendSameJoint.
std::optional<C> TfrmeActorWindow::CommandForKey(const QKeyEvent& event) const {
    const Qt::KeyboardModifiers mods = event.modifiers();
    switch (event.key()) {
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return C::Previous;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return C::Next;
    case Qt::Key_Insert:
        return (mods & Qt::AltModifier)     ? C::AppendSameJoint
               : (mods & Qt::ShiftModifier) ? C::InsertJoint
                                            : C::AppendJoint;
    case Qt::Key_Delete:
        return C::DeleteJoint;
    default:
        return std::nullopt;
    }
}

} // namespace qv
