/*
 * Provides the editing window for a suggestion-database part, where the user edits the part's
 * points. It registers the window's frame class and a factory for its state object, and builds the
 * tool bars from the command table, the toolbar groups and ten step-selector commands added in
 * code. A key press, tool bar action or tree click is mapped to a TPartEditCommand. CanRun and
 * IsOn gate each command, and Execute passes it to TSuggestionDBPartWindowState, which changes the
 * point. ActionsUpdated copies the state back into the step captions, the step button icons and
 * the name and position editors. The `showing_` flag and signal blockers stop that write-back from
 * being read as a user edit.
 */
#include "ui/rig/sugdb_part_window.h"

#include "app/config.h"
#include "app/key_text.h"
#include "app/message_keys.h"
#include "model/object_manager.h"
#include "sugdb/sugdb_manager.h"
#include "ui/common/qt_platform.h"
#include "ui/common/resource_images.h"
#include "ui/common/studio_managers.h"
#include "ui/rig/edit_panel.h"
#include "ui/workspace/window_manager.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace qv {

namespace {

// Both the frame factory and the state factory are registered under this key, so they must use the
// same string.
constexpr const char* kFrameClass = "TfrmeSugDBPartWindow";

using C = TPartEditCommand;

// Each row gives the command, the action's object name, a caption key (-1 where the next field
// gives a literal caption), the hint key, the icon resource and the key text shown. The last flag
// is set only on the show-selected-only toggle. The step-selector commands are not listed here:
// CommandsBuilt creates them.
const TEditCommandDescOf<C> kCommands[] = {
    {C::PointAdd, "actSugPointAdd", mkAdd, nullptr, mkPartEditPointAddHint, "RC_24_PARTEDITPOINTADD", "Insert",
     false},
    {C::PointDelete, "actSugPointDel", mkDelete, nullptr, mkPartEditPointDelHint, "RC_24_PARTEDITPOINTDEL",
     "Delete", false},
    {C::PointShowSelectedOnly, "actSugPointShowSelOnly", mkPartEditShowSelOnly, nullptr,
     mkPartEditPointShowSelOnlyHint, "RC_24_PARTEDITPOINTSSHOWSELONLY", "H", true},
    {C::Previous, "actSugPrevious", mkPrevious, nullptr, mkPrevious, "RC_24_PARTEDITPREV", ", <", false},
    {C::Next, "actSugNext", mkNext, nullptr, mkNext, "RC_24_PARTEDITNEXT", ". >", false},
    {C::MoveXPos, "actSugPointMoveXPos", -1, "X+", mkPartEditPointMoveXPosHint, "RC_24_PARTEDITMOVX",
     "arrow keys", false},
    {C::MoveXNeg, "actSugPointMoveXNeg", -1, "X-", mkPartEditPointMoveXNegHint, "RC_24_PARTEDITMOVXN",
     "arrow keys", false},
    {C::MoveYPos, "actSugPointMoveYPos", -1, "Y+", mkPartEditPointMoveYPosHint, "RC_24_PARTEDITMOVY",
     "arrow keys", false},
    {C::MoveYNeg, "actSugPointMoveYNeg", -1, "Y-", mkPartEditPointMoveYNegHint, "RC_24_PARTEDITMOVYN",
     "arrow keys", false},
    {C::MoveZPos, "actSugPointMoveZPos", -1, "Z+", mkPartEditPointMoveZPosHint, "RC_24_PARTEDITMOVZ",
     "Page Up/Down", false},
    {C::MoveZNeg, "actSugPointMoveZNeg", -1, "Z-", mkPartEditPointMoveZNegHint, "RC_24_PARTEDITMOVZN",
     "Page Up/Down", false},
    {C::TurnXPos, "actSugPointRotXPos", -1, "RX+", mkPartEditPointRotateXPosHint, "RC_24_PARTEDITROTX", nullptr,
     false},
    {C::TurnXNeg, "actSugPointRotXNeg", -1, "RX-", mkPartEditPointRotateXNegHint, "RC_24_PARTEDITROTXN",
     nullptr, false},
    {C::TurnYPos, "actSugPointRotYPos", -1, "RY+", mkPartEditPointRotateYPosHint, "RC_24_PARTEDITROTY", nullptr,
     false},
    {C::TurnYNeg, "actSugPointRotYNeg", -1, "RY-", mkPartEditPointRotateYNegHint, "RC_24_PARTEDITROTYN",
     nullptr, false},
    {C::TurnZPos, "actSugPointRotZPos", -1, "RZ+", mkPartEditPointRotateZPosHint, "RC_24_PARTEDITROTZ", nullptr,
     false},
    {C::TurnZNeg, "actSugPointRotZNeg", -1, "RZ-", mkPartEditPointRotateZNegHint, "RC_24_PARTEDITROTZN",
     nullptr, false},
    {C::ResetRotation, "actSugRotReset", mkReset, nullptr, mkPartEditPointResetRotationHint,
     "RC_24_PARTEDITROTRESET", nullptr, false},
};

// Groups are indexed in this order, so kMoveGroup and kTurnGroup below must match the positions of
// the move and turn rows.
const std::vector<std::vector<C>> kToolBarGroups = {
    {C::PointAdd, C::PointDelete, C::PointShowSelectedOnly, C::Previous, C::Next},
    {C::MoveXPos, C::MoveXNeg, C::MoveYPos, C::MoveYNeg, C::MoveZPos, C::MoveZNeg},
    {C::TurnXPos, C::TurnXNeg, C::TurnYPos, C::TurnYNeg, C::TurnZPos, C::TurnZNeg, C::ResetRotation},
};
constexpr size_t kMoveGroup = 1, kTurnGroup = 2;

// Looks up a message key's text and converts it to a QString.
QString Text(int key) {
    return ToQt(KeyText(key));
}

// For example, a step of {1, 0.5, 2} gives "X: 1; Y: 0.5; Z: 2".
QString StepCaption(const TStepXYZ& s) {
    return QString("X: %1; Y: %2; Z: %3").arg(s.x).arg(s.y).arg(s.z);
}

// Relies on MoveStep1..MoveStep5 being consecutive in the enum. `i` runs from 0 to 4, so
// MoveStep(2) is MoveStep3.
C MoveStep(int i) {
    return static_cast<C>(static_cast<int>(C::MoveStep1) + i);
}

// Same offset scheme as MoveStep, over AngleStep1..AngleStep5.
C AngleStep(int i) {
    return static_cast<C>(static_cast<int>(C::AngleStep1) + i);
}

// Returns null when the part has no package or the package has no database. Execute then cannot
// add or delete points.
TSuggestionDBManager* ManagerOf(const TSuggestionDBPart& part) {
    const TSuggestionDBPackage* package = part.Package();
    const TSuggestionDB* db = package ? package->Database() : nullptr;
    return db ? db->Manager() : nullptr;
}

// A function-local static, so it exists before registration fills it. While it is empty, the state
// factory passes default services.
TEditStateServicesSource& StateServices() {
    static TEditStateServicesSource services;
    return services;
}

} // namespace

// Stores the services source first, so that state objects created by the factory see it.
void RegisterSuggestionDBPartWindow(TEditStateServicesSource services) {
    StateServices() = std::move(services);
    // Returns null for any object that is not a suggestion part, so this frame opens only for
    // those.
    RegisterWindowFrameClass(kFrameClass, [](TQVXObject& object, TWindow&) -> QWidget* {
        auto* part = dynamic_cast<TSuggestionDBPart*>(&object);
        return part ? new TfrmeSugDBPartWindow(*part) : nullptr;
    });
    RegisterWindowStateFactory(kFrameClass, [](IObjectWindow* window) -> std::unique_ptr<TQVXWindowState> {
        const TEditStateServicesSource& services = StateServices();
        return std::make_unique<TSuggestionDBPartWindowState>(window,
                                                              services ? services() : TEditStateServices{});
    });
}

TfrmeSugDBPartWindow::TfrmeSugDBPartWindow(TSuggestionDBPart& part, QWidget* parent)
    : TEditItemWindowOf(part, parent) {
    Build(Look("sugPart", kCommands, kToolBarGroups, true));
}

TSuggestionDBPart* TfrmeSugDBPartWindow::Part() const {
    return dynamic_cast<TSuggestionDBPart*>(Item());
}

// SetPart clears the prepared flag and loads the part's content at once, so the state is ready to
// draw after attaching.
void TfrmeSugDBPartWindow::Attach(TSuggestionDBPartWindowState& state) {
    state.SetPart(Part());
}

// The selected point's name and position, edited in place.
QWidget* TfrmeSugDBPartWindow::BuildEditors() {
    auto* box = new QWidget(this);
    box->setObjectName("sugPointEditors");
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(new QLabel(Text(mkName), box));
    name_ = new QLineEdit(box);
    name_->setObjectName("sugPointName");
    // The name is committed only on editingFinished (Return or loss of focus), not on every
    // keystroke.
    connect(name_, &QLineEdit::editingFinished, this, [this] { NameEdited(); });
    row->addWidget(name_, 1);
    row->addWidget(new QLabel(Text(mkPosition), box));
    const char* names[] = {"sugPointX", "sugPointY", "sugPointZ"};
    for (int i = 0; i < 3; ++i) {
        auto* spin = new QDoubleSpinBox(box);
        spin->setObjectName(names[i]);
        // Indexing the literal gives the prefixes "X: ", "Y: " and "Z: ".
        spin->setPrefix(QString("XYZ"[i]) + ": ");
        spin->setDecimals(4);
        spin->setRange(-1e6, 1e6);
        // With keyboard tracking off, valueChanged fires only once typing is committed. Each
        // emission moves the point, so per-digit updates would move it through intermediate
        // values.
        spin->setKeyboardTracking(false);
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this] { PositionEdited(); });
        row->addWidget(spin);
        position_[static_cast<size_t>(i)] = spin;
    }
    return box;
}

// Adds the ten checkable step selectors: actSugMoveStep1..5 and actSugAngleStep1..5. The tooltips
// name only Ctrl+F and Alt+F, although CommandForKey also accepts Shift and Ctrl+Shift.
// ActionsUpdated later replaces the captions with the configured step values.
void TfrmeSugDBPartWindow::CommandsBuilt() {
    for (int i = 0; i < 5; ++i) {
        for (bool move : {true, false}) {
            QAction* a = NewCommand(static_cast<int>(move ? MoveStep(i) : AngleStep(i)),
                                    QString(move ? "actSugMoveStep%1" : "actSugAngleStep%1").arg(i + 1));
            a->setCheckable(true);
            a->setToolTip(QString(move ? "Ctrl+F%1" : "Alt+F%1").arg(i + 1));
        }
    }
}

// Called once per group. Only the move and turn groups get a drop-down button after their actions;
// the button is kept so ToolBarBuilt can give it a menu.
void TfrmeSugDBPartWindow::ToolBarGroupAdded(QToolBar& bar, size_t group) {
    if (group != kMoveGroup && group != kTurnGroup) return;
    auto* button = new QToolButton(&bar);
    button->setPopupMode(QToolButton::InstantPopup);
    if (group == kMoveGroup) {
        button->setObjectName("sugPartMoveSteps");
        button->setIcon(CommandIcon("RC_24_PARTEDITMOVSTEP1"));
        button->setToolTip(Text(mkPartEditPointMoveStepHint) + " (Ctrl+F1..F5, Shift+F1..F5)");
        moveSteps_ = button;
    } else {
        button->setObjectName("sugPartAngleSteps");
        button->setIcon(CommandIcon("RC_24_PARTEDITROTSTEP1"));
        button->setToolTip(Text(mkPartEditPointRotateStepHint) + " (Alt+F1..F5, Ctrl+Shift+F1..F5)");
        angleSteps_ = button;
    }
    bar.addWidget(button);
}

void TfrmeSugDBPartWindow::ToolBarBuilt(QToolBar&) {
    // The menus list the step actions that CommandsBuilt created, so this relies on those actions
    // and both buttons already existing.
    auto* moveMenu = new QMenu(moveSteps_);
    auto* angleMenu = new QMenu(angleSteps_);
    for (int i = 0; i < 5; ++i) {
        moveMenu->addAction(Action(MoveStep(i)));
        angleMenu->addAction(Action(AngleStep(i)));
    }
    moveSteps_->setMenu(moveMenu);
    angleSteps_->setMenu(angleMenu);
}

// Coalesces refresh requests. Any number of calls before the event loop runs produce a single
// Changed(), by which time a point being deleted is gone.
void TfrmeSugDBPartWindow::RefreshContent() {
    if (refreshPending_) return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshPending_ = false;
        Changed();
    });
}

// Nothing runs without a part. The step selectors always run, and Previous and Next need at least
// one point. Delete, reset, move and turn need a selected point; the move/turn range relies on
// MoveXPos..TurnZNeg being consecutive.
bool TfrmeSugDBPartWindow::CanRun(C c) const {
    if (!Part()) return false;
    const bool selected = State()->SelectedPoint() != nullptr;
    switch (c) {
    case C::PointAdd:
    case C::PointShowSelectedOnly:
        return true;
    case C::Previous:
    case C::Next:
        return Part()->PointCount() > 0;
    case C::PointDelete:
    case C::ResetRotation:
        return selected;
    default:
        if ((c >= C::MoveStep1 && c <= C::MoveStep5) || (c >= C::AngleStep1 && c <= C::AngleStep5)) return true;
        if (c >= C::MoveXPos && c <= C::TurnZNeg) return selected;
        return false;
    }
}

// A step selector is on when the state's current index equals its offset. For example, MoveStep()
// == 2 checks MoveStep3.
bool TfrmeSugDBPartWindow::IsOn(C c) const {
    const TPartEditState& steps = State()->Steps();
    if (c == C::PointShowSelectedOnly) return steps.ShowSelectedPointOnly();
    if (c >= C::MoveStep1 && c <= C::MoveStep5) return steps.MoveStep() == static_cast<int>(c) - int(C::MoveStep1);
    if (c >= C::AngleStep1 && c <= C::AngleStep5)
        return steps.AngleStep() == static_cast<int>(c) - int(C::AngleStep1);
    return false;
}

// Returns false for commands it does not handle, or for an add without a manager. Otherwise it
// returns true, even when a delete found nothing to delete.
bool TfrmeSugDBPartWindow::Execute(C c, double factor) {
    TSuggestionDBPartWindowState& state = *State();
    TSuggestionDBPart* part = Part();
    TSuggestionDBManager* manager = ManagerOf(*part);
    switch (c) {
    case C::PointAdd: {
        if (!manager) return false;
        // The new point becomes the selection, and the tree follows it.
        TSuggestionDBPoint& point = manager->NewPoint(*part);
        state.SelectPoint(&point);
        FollowInTree();
        break;
    }
    case C::PointDelete:
        // The manager asks first; a point that stays stays selected.
        if (TSuggestionDBPoint* point = state.SelectedPoint(); point && manager) manager->DeletePoint(*point, true);
        break;
    case C::PointShowSelectedOnly:
        state.SetShowSelectedOnly(!state.ShowSelectedOnly());
        break;
    case C::Previous:
    case C::Next:
        // Next steps forward and Previous steps backward, wrapping at either end of the part's
        // point list.
        state.Step(c == C::Next);
        FollowInTree();
        break;
    case C::ResetRotation:
        state.ResetRotation();
        break;
    default:
        // Step selectors store the zero-based index. Moves receive the key-modifier factor; turns
        // use the configured angle as is.
        if (c >= C::MoveStep1 && c <= C::MoveStep5)
            state.Steps().SetMoveStep(static_cast<int>(c) - static_cast<int>(C::MoveStep1));
        else if (c >= C::AngleStep1 && c <= C::AngleStep5)
            state.Steps().SetAngleStep(static_cast<int>(c) - static_cast<int>(C::AngleStep1));
        else if (c >= C::MoveXPos && c <= C::MoveZNeg)
            state.Move(c, factor);
        else if (c >= C::TurnXPos && c <= C::TurnZNeg)
            state.Turn(c);
        else
            return false;
        break;
    }
    return true;
}

// Refreshes three things: the step captions from the configuration, each step button's icon from
// the current step, and the editors. Resource names count from 1, so step index 0 uses
// RC_24_PARTEDITMOVSTEP1.
void TfrmeSugDBPartWindow::ActionsUpdated() {
    const TSuggestionDBPartWindowState* state = State();
    if (!state) return;
    if (const TConfig* config = state->Services().config) {
        for (int i = 0; i < 5; ++i) {
            Action(MoveStep(i))->setText(StepCaption(config->moveSteps[static_cast<size_t>(i)]));
            Action(AngleStep(i))->setText(StepCaption(config->angleSteps[static_cast<size_t>(i)]));
        }
    }
    moveSteps_->setIcon(CommandIcon("RC_24_PARTEDITMOVSTEP" + std::to_string(state->Steps().MoveStep() + 1)));
    angleSteps_->setIcon(CommandIcon("RC_24_PARTEDITROTSTEP" + std::to_string(state->Steps().AngleStep() + 1)));
    // The editors show the selected point; without one they are empty and disabled.
    const TSuggestionDBPoint* point = state->SelectedPoint();
    // While `showing_` is set, NameEdited and PositionEdited ignore any call, so filling the
    // editors cannot write the values back.
    showing_ = true;
    {
        const QSignalBlocker blockName(name_);
        // The name field is not overwritten while the user is typing in it, unless the selection
        // has gone.
        if (!name_->hasFocus() || !point) name_->setText(point ? ToQt(point->name) : QString());
        name_->setEnabled(point != nullptr);
        for (int i = 0; i < 3; ++i) {
            QDoubleSpinBox* spin = position_[static_cast<size_t>(i)];
            const QSignalBlocker blockSpin(spin);
            // Without a selected point, every spin box shows 0.
            const TVec3 at = point ? point->Def().Position() : TVec3{};
            spin->setValue(i == 0 ? at.x : i == 1 ? at.y : at.z);
            spin->setEnabled(point != nullptr);
        }
    }
    showing_ = false;
}

// Ignores calls while the editors are being filled or with no selected point. The text is trimmed,
// and an unchanged name does nothing.
void TfrmeSugDBPartWindow::NameEdited() {
    TSuggestionDBPartWindowState* state = State();
    TSuggestionDBPoint* point = state ? state->SelectedPoint() : nullptr;
    if (showing_ || !point) return;
    const std::string text = name_->text().trimmed().toStdString();
    if (text == point->name) return;
    // A name another point of the part bears is refused (the object manager tells why): the old one
    // comes back.
    if (!state->Rename(text)) {
        name_->setText(ToQt(point->name));
        return;
    }
    // The tree shows point names, so it must be rebuilt after a rename.
    if (ObjectManager) ObjectManager->RequestUpdate(ufRebuildTree);
    Changed();
}

// Reads all three spin boxes, so editing one axis writes the whole position, converted to float.
void TfrmeSugDBPartWindow::PositionEdited() {
    TSuggestionDBPartWindowState* state = State();
    if (showing_ || !state || !state->SelectedPoint()) return;
    state->SetPosition({static_cast<float>(position_[0]->value()), static_cast<float>(position_[1]->value()),
                        static_cast<float>(position_[2]->value())});
    Changed();
}

// The file, then the selected point with its place.
QString TfrmeSugDBPartWindow::StatusLine() const {
    // For example: the file name, three spaces, then the point label, the point's name and its
    // coordinates with four decimals each.
    const TSuggestionDBPartWindowState* state = State();
    const TSuggestionDBPart* part = Part();
    if (!state || !part) return {};
    QString line = ToQt(part->fileName);
    if (const TSuggestionDBPoint* p = state->SelectedPoint()) {
        const TVec3& at = p->Def().Position();
        line += QString("   %1: %2 (%3, %4, %5)")
                    .arg(Text(mkSugDBPoint), ToQt(p->name))
                    .arg(at.x, 0, 'f', 4)
                    .arg(at.y, 0, 'f', 4)
                    .arg(at.z, 0, 'f', 4);
    }
    return line;
}

// The tree shows the selected point, else the part.
TQVXObject* TfrmeSugDBPartWindow::TreeObject() const {
    // Keeps the tree on the selected point while there is one.
    if (TSuggestionDBPoint* point = State()->SelectedPoint()) return point;
    return Item();
}

// Returns false for an object that is not a point of this part, or is already selected. Returns
// true only when the selection changed.
bool TfrmeSugDBPartWindow::SelectFromTree(TQVXObject& object) {
    auto* point = dynamic_cast<TSuggestionDBPoint*>(&object);
    if (!point || point->Part() != Part() || State()->SelectedPoint() == point) return false;
    State()->SelectPoint(point);
    return true;
}

// Maps F1..F5 to step indices 0..4. Alt, or Ctrl with Shift, picks a rotation step: Ctrl+Shift+F3
// gives AngleStep3. Ctrl or Shift alone picks a move step: Shift+F2 gives MoveStep2. A plain F-key
// gives nothing.
std::optional<C> TfrmeSugDBPartWindow::CommandForKey(const QKeyEvent& event) const {
    const Qt::KeyboardModifiers mods = event.modifiers();
    const bool shift = (mods & Qt::ShiftModifier) != 0, control = (mods & Qt::ControlModifier) != 0,
               alt = (mods & Qt::AltModifier) != 0;
    const int key = event.key();
    if (key >= Qt::Key_F1 && key <= Qt::Key_F5) {
        const int n = key - Qt::Key_F1;
        // Alt+F1..F5 are often the desktop's; Control+Shift+F1..F5 choose the rotation steps as well.
        if (alt || (control && shift)) return AngleStep(n);
        if (control || shift) return MoveStep(n);
        return std::nullopt;
    }
    // Other keys count only without Ctrl or Alt. Shift is still allowed, so "<" and ">" reach
    // Previous and Next.
    if (control || alt) return std::nullopt;
    switch (key) {
    case Qt::Key_Insert:
        return C::PointAdd;
    case Qt::Key_Delete:
        return C::PointDelete;
    case Qt::Key_H:
        return C::PointShowSelectedOnly;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return C::Previous;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return C::Next;
    default:
        return std::nullopt;
    }
}

} // namespace qv
