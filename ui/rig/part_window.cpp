/*
 * Provides the part editing window on top of the shared edit-item window. A command table and tool
 * bar groups feed the base, which calls back into the hooks here to add the two step choosers,
 * refresh captions and icons, check and enable actions, and run commands. All editing state lives
 * in the window's TPackagePartWindowState and its TPartEditState (mode, selected instance, point,
 * bone, suggestion point and steps). Commands change that state and then ask the object manager to
 * rebuild the tree or select the new object. RegisterPartWindow stores the services later used for
 * each new state and installs the frame, state factory and bone-mode query under one class name.
 * Key presses become part keys that the edit state maps to commands.
 */
#include "ui/rig/part_window.h"

#include "app/config.h"
#include "app/key_text.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "model/object_manager.h"
#include "rig/parts.h"
#include "ui/common/qt_platform.h"
#include "ui/common/resource_images.h"
#include "ui/common/studio_managers.h"
#include "ui/rig/edit_panel.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace qv {

namespace {

// The same name keys both the frame factory and the state factory, so the two always pair up.
constexpr const char* kFrameClass = "TfrmePartWindow";

using C = TPartEditCommand;

// Entries with -1 in place of a text key carry their caption as a literal such as "X+". The ten
// move and angle step commands have no entry here; CommandsBuilt creates them.
const TEditCommandDescOf<C> kCommands[] = {
    {C::ModeNone, "actPEMNone", mkPEMNone, nullptr, mkPEMNoneHint, "RC_24_PARTEDITMODENONE", "N", true},
    {C::ModeDig, "actPEMDig", mkPEMDig, nullptr, mkPEMDigHint, "RC_24_PARTEDITMODEDIG", "D", true},
    {C::ModeSuggestion, "actPEMSug", mkPEMSugDB, nullptr, mkPEMSugDBHint, "RC_24_PARTEDITMODESUG", "C, S",
     true},
    {C::ModePoints, "actPEMPoints", mkPEMPoint, nullptr, mkPEMPointHint, "RC_24_PARTEDITMODEPOINTS", "P",
     true},
    {C::ModeBones, "actPEMBones", mkPEMBone, nullptr, mkPEMBoneHint, "RC_24_PARTEDITMODEBONES", "B", true},
    {C::DigUndo, "actDigUndo", mkUndo, nullptr, mkPartEditDigUndoHint, "RC_24_PARTEDITDIGUNDO", "Backspace",
     false},
    {C::DigShowAll, "actDigReVisAll", mkShowAll, nullptr, mkPartEditUnhidePartsHint,
     "RC_24_PARTEDITDIGREVISALL", "U", false},
    {C::DigShowSelectedOnly, "actDigShowSelOnly", mkPartEditShowSelOnly, nullptr,
     mkPartEditDigShowSelOnlyHint, "RC_24_PARTEDITDIGSHOWSELONLY", "H", true},
    {C::SuggestionAccept, "actSugAccept", mkPartEditAddSugDBBased, nullptr, mkPartEditAddSugDBBasedHint,
     "RC_24_PARTEDITSUGACCEPT", "A", false},
    {C::PointAdd, "actPointAdd", mkAdd, nullptr, mkPartEditPointAddHint, "RC_24_PARTEDITPOINTADD", "Insert",
     false},
    {C::PointDelete, "actPointDel", mkDelete, nullptr, mkPartEditPointDelHint, "RC_24_PARTEDITPOINTDEL",
     "Delete", false},
    {C::PointShowSelectedOnly, "actPointShowSelOnly", mkPartEditShowSelOnly, nullptr,
     mkPartEditPointShowSelOnlyHint, "RC_24_PARTEDITPOINTSSHOWSELONLY", nullptr, true},
    {C::MoveXPos, "actPointMoveXPos", -1, "X+", mkPartEditPointMoveXPosHint, "RC_24_PARTEDITMOVX",
     "arrow keys", false},
    {C::MoveXNeg, "actPointMoveXNeg", -1, "X-", mkPartEditPointMoveXNegHint, "RC_24_PARTEDITMOVXN",
     "arrow keys", false},
    {C::MoveYPos, "actPointMoveYPos", -1, "Y+", mkPartEditPointMoveYPosHint, "RC_24_PARTEDITMOVY",
     "arrow keys", false},
    {C::MoveYNeg, "actPointMoveYNeg", -1, "Y-", mkPartEditPointMoveYNegHint, "RC_24_PARTEDITMOVYN",
     "arrow keys", false},
    {C::MoveZPos, "actPointMoveZPos", -1, "Z+", mkPartEditPointMoveZPosHint, "RC_24_PARTEDITMOVZ",
     "Page Up/Down", false},
    {C::MoveZNeg, "actPointMoveZNeg", -1, "Z-", mkPartEditPointMoveZNegHint, "RC_24_PARTEDITMOVZN",
     "Page Up/Down", false},
    {C::TurnXPos, "actPointRotXPos", -1, "RX+", mkPartEditPointRotateXPosHint, "RC_24_PARTEDITROTX", nullptr,
     false},
    {C::TurnXNeg, "actPointRotXNeg", -1, "RX-", mkPartEditPointRotateXNegHint, "RC_24_PARTEDITROTXN", nullptr,
     false},
    {C::TurnYPos, "actPointRotYPos", -1, "RY+", mkPartEditPointRotateYPosHint, "RC_24_PARTEDITROTY", nullptr,
     false},
    {C::TurnYNeg, "actPointRotYNeg", -1, "RY-", mkPartEditPointRotateYNegHint, "RC_24_PARTEDITROTYN", nullptr,
     false},
    {C::TurnZPos, "actPointRotZPos", -1, "RZ+", mkPartEditPointRotateZPosHint, "RC_24_PARTEDITROTZ", nullptr,
     false},
    {C::TurnZNeg, "actPointRotZNeg", -1, "RZ-", mkPartEditPointRotateZNegHint, "RC_24_PARTEDITROTZN", nullptr,
     false},
    {C::ResetRotation, "actRotReset", mkReset, nullptr, mkPartEditPointResetRotationHint,
     "RC_24_PARTEDITROTRESET", nullptr, false},
    {C::BoneAdd, "actBoneAdd", mkBone, nullptr, mkPartEditBoneBeginAddHint, "RC_24_PARTEDITBONEADD", "Insert",
     false},
    {C::BoneDelete, "actBoneDel", mkDelete, nullptr, mkPartEditBoneDelHint, "RC_24_PARTEDITBONEDEL", "Delete",
     false},
    {C::Previous, "actPrevious", mkPrevious, nullptr, mkPrevious, "RC_24_PARTEDITPREV", ", <", false},
    {C::Next, "actNext", mkNext, nullptr, mkNext, "RC_24_PARTEDITNEXT", ". >", false},
};

// The tool bar groups, separated.
const std::vector<std::vector<C>> kToolBarGroups = {
    {C::ModeNone, C::ModeDig, C::ModeSuggestion, C::ModePoints, C::ModeBones},
    {C::DigUndo, C::DigShowAll, C::DigShowSelectedOnly},
    {C::SuggestionAccept},
    {C::PointAdd, C::PointDelete, C::PointShowSelectedOnly, C::Previous, C::Next},
    {C::MoveXPos, C::MoveXNeg, C::MoveYPos, C::MoveYNeg, C::MoveZPos, C::MoveZNeg},
    {C::TurnXPos, C::TurnXNeg, C::TurnYPos, C::TurnYNeg, C::TurnZPos, C::TurnZNeg, C::ResetRotation},
    {C::BoneAdd, C::BoneDelete},
};
// The groups the move and angle step choosers follow.
constexpr size_t kMoveGroup = 4, kTurnGroup = 5;

// The text of a message key, as a Qt string.
QString Text(int key) {
    return ToQt(KeyText(key));
}

// "X: 10; Y: 12; Z: 10" for a step of the configuration's tables.
QString StepCaption(const TStepXYZ& s) {
    return QString("X: %1; Y: %2; Z: %3").arg(s.x).arg(s.y).arg(s.z);
}

C MoveStep(int i) {
    // Relies on MoveStep1 to MoveStep5 being consecutive enum values: MoveStep(2) is MoveStep3.
    // AngleStep below relies on the same for the angle steps.
    return static_cast<C>(static_cast<int>(C::MoveStep1) + i);
}

C AngleStep(int i) {
    return static_cast<C>(static_cast<int>(C::AngleStep1) + i);
}

// Insert, Delete and Backspace map to the part key constants, the punctuation keys to their own
// characters, F1 to F5 to kPartKeyF1 onward and A to Z to upper-case letters. Key_F3, for example,
// gives kPartKeyF1 + 2. Any other key gives 0, which CommandForKey treats as no command.
int PartKeyOf(const QKeyEvent& e) {
    switch (e.key()) {
    case Qt::Key_Insert:
        return kPartKeyInsert;
    case Qt::Key_Delete:
        return kPartKeyDelete;
    case Qt::Key_Backspace:
        return kPartKeyBackspace;
    case Qt::Key_Comma:
        return ',';
    case Qt::Key_Period:
        return '.';
    case Qt::Key_Less:
        return '<';
    case Qt::Key_Greater:
        return '>';
    default:
        break;
    }
    if (e.key() >= Qt::Key_F1 && e.key() <= Qt::Key_F5) return kPartKeyF1 + (e.key() - Qt::Key_F1);
    if (e.key() >= Qt::Key_A && e.key() <= Qt::Key_Z) return 'A' + (e.key() - Qt::Key_A);
    return 0;
}

// What the part windows' states are made with; the studio gives it when it registers the window.
TEditStateServicesSource& StateServices() {
    // A function-local static, so the stored services exist from first use and are shared by every
    // part window of the process.
    static TEditStateServicesSource services;
    return services;
}

} // namespace

void RegisterPartWindow(TEditStateServicesSource services) {
    // Replaces whatever was stored; the state factory below reads it again each time it makes a
    // state.
    StateServices() = std::move(services);
    RegisterWindowFrameClass(kFrameClass, [](TQVXObject& object, TWindow&) -> QWidget* {
        auto* part = dynamic_cast<TPart*>(&object);
        // Objects that are not parts get no frame.
        return part ? new TfrmePartWindow(*part) : nullptr;
    });
    RegisterWindowStateFactory(kFrameClass, [](IObjectWindow* window) {
        const TEditStateServicesSource& services = StateServices();
        // Without a services source the state is made with default-constructed services.
        return MakePartWindowState(window, services ? services() : TEditStateServices{});
    });
    // New points are passive while the part's window edits bones.
    SetBoneModeQuery([](const TPartPoints& points, IWorkspace*) {
        // True when any window state of the point's part is in bone mode, whichever workspace that
        // window is in.
        const TPart* part = points.Part();
        if (!part) return false;
        for (int i = 0; i < part->WindowStateCount(); ++i)
            if (auto* s = dynamic_cast<TPackagePartWindowState*>(part->WindowStateAt(i)))
                if (s->Edit().Mode() == TPartEditMode::Bone) return true;
        return false;
    });
}

TfrmePartWindow::TfrmePartWindow(TPart& part, QWidget* parent) : TEditItemWindowOf(part, parent) {
    Build(Look("part", kCommands, kToolBarGroups, true));
}

TPart* TfrmePartWindow::Part() const {
    // Null when the window's item is not a part.
    return dynamic_cast<TPart*>(Item());
}

void TfrmePartWindow::Attach(TPackagePartWindowState& state) {
    state.SetPart(Part());
}

// The step choices, in the menus of the two step choosers.
void TfrmePartWindow::CommandsBuilt() {
    // Names run actMoveStep1 to actMoveStep5 and actAngleStep1 to actAngleStep5; the tool tips
    // only show the shortcut text, and the keys themselves reach the commands through
    // CommandForKey.
    for (int i = 0; i < 5; ++i) {
        for (bool move : {true, false}) {
            QAction* a = NewCommand(static_cast<int>(move ? MoveStep(i) : AngleStep(i)),
                                    QString(move ? "actMoveStep%1" : "actAngleStep%1").arg(i + 1));
            a->setCheckable(true);
            a->setToolTip(QString(move ? "Ctrl+F%1" : "Alt+F%1").arg(i + 1));
        }
    }
    // Without the suggestion database the mode cannot be used: the hint says why.
    const bool available = State() && State()->Facts().suggestionsAvailable;
    Action(C::ModeSuggestion)
        ->setToolTip(available ? Text(mkPEMSugDBHint) + " (C, S)"
                               : Text(mkPEMSugDBHint) + "\n" + Text(mkPartEditSugDBMissingHint));
    Action(C::SuggestionAccept)
        ->setToolTip(Text(mkPartEditAddSugDBBasedHint) +
                     " (A, Insert; Shift: all of the part, Control: stay)");
}

void TfrmePartWindow::ToolBarGroupAdded(QToolBar& bar, size_t group) {
    // Each chooser is added right after its group: the move-step button after the move commands
    // and the angle-step button after the turns. An instant popup opens the menu on any click.
    if (group == kMoveGroup) {
        moveSteps_ = new QToolButton(&bar);
        moveSteps_->setObjectName("partMoveSteps");
        moveSteps_->setPopupMode(QToolButton::InstantPopup);
        moveSteps_->setIcon(CommandIcon("RC_24_PARTEDITMOVSTEP1"));
        moveSteps_->setToolTip(Text(mkPartEditPointMoveStepHint) + " (Ctrl+F1..F5, Shift+F1..F5)");
        bar.addWidget(moveSteps_);
    } else if (group == kTurnGroup) {
        angleSteps_ = new QToolButton(&bar);
        angleSteps_->setObjectName("partAngleSteps");
        angleSteps_->setPopupMode(QToolButton::InstantPopup);
        angleSteps_->setIcon(CommandIcon("RC_24_PARTEDITROTSTEP1"));
        angleSteps_->setToolTip(Text(mkPartEditPointRotateStepHint) + " (Alt+F1..F5, Ctrl+Shift+F1..F5)");
        bar.addWidget(angleSteps_);
    }
}

void TfrmePartWindow::ToolBarBuilt(QToolBar&) {
    // Needs both buttons from ToolBarGroupAdded. The menus are parented to their buttons and hold
    // the ten step actions made in CommandsBuilt.
    auto* moveMenu = new QMenu(moveSteps_);
    auto* angleMenu = new QMenu(angleSteps_);
    for (int i = 0; i < 5; ++i) {
        moveMenu->addAction(Action(MoveStep(i)));
        angleMenu->addAction(Action(AngleStep(i)));
    }
    moveSteps_->setMenu(moveMenu);
    angleSteps_->setMenu(angleMenu);
}

// Called while a point or bone is still being deleted: the refresh runs once the deletion is over, so
// the selection can drop it.
void TfrmePartWindow::RefreshContent() {
    // Several calls in one turn of the event loop lead to a single refresh.
    if (refreshPending_) return;
    refreshPending_ = true;
    // A zero-time single shot runs after the current event is finished; with this as context it is
    // dropped if the window is gone by then.
    QTimer::singleShot(0, this, [this] {
        refreshPending_ = false;
        if (State()) State()->Edit().Forget(TObjectHandle());
        Changed();
    });
}

bool TfrmePartWindow::CanRun(C c) const {
    return Part() && State()->Edit().Enabled(c, State()->Facts());
}

bool TfrmePartWindow::IsOn(C c) const {
    return State()->Edit().Checked(c);
}

void TfrmePartWindow::ActionsUpdated() {
    if (!State()) return;
    const TPartEditState& edit = State()->Edit();
    // Captions follow the configuration's step tables only when a configuration is present. The
    // icons always follow the current step: step index 2 shows "RC_24_PARTEDITMOVSTEP3".
    if (const TConfig* config = State()->Services().config) {
        for (int i = 0; i < 5; ++i) {
            Action(MoveStep(i))->setText(StepCaption(config->moveSteps[static_cast<size_t>(i)]));
            Action(AngleStep(i))->setText(StepCaption(config->angleSteps[static_cast<size_t>(i)]));
        }
    }
    moveSteps_->setIcon(CommandIcon("RC_24_PARTEDITMOVSTEP" + std::to_string(edit.MoveStep() + 1)));
    angleSteps_->setIcon(CommandIcon("RC_24_PARTEDITROTSTEP" + std::to_string(edit.AngleStep() + 1)));
}

// The mode's hint, then the selected point, the bone's start and the selected bone.
QString TfrmePartWindow::StatusLine() const {
    const TPackagePartWindowState* state = State();
    if (!state) return {};
    // Indexed by the mode's value, so this order must match TPartEditMode, the same order Execute
    // relies on.
    const int modeHints[] = {mkPEMNoneHint, mkPEMDigHint, mkPEMSugDBHint, mkPEMPointHint, mkPEMBoneHint};
    QString line = Text(modeHints[static_cast<int>(state->Edit().Mode())]);
    // The suggestion part shows the 1-based position among the instance's suggestions: the third
    // of five reads "(3/5)".
    if (const TPointDef* s = state->CurrentSuggestion()) {
        const int n = static_cast<int>(state->Suggestions(state->Edit().SelectedInstance()).size());
        line += QString("   %1: %2 (%3/%4)")
                    .arg(Text(mkSugDBPoint), ToQt(s->Owner() ? s->Owner()->PointDefName() : std::string()))
                    .arg(state->Edit().SuggestionPoint() + 1)
                    .arg(n);
    }
    if (TPartPoint* p = state->SelectedPoint())
        line += QString("   %1: %2").arg(Text(mkPoint), ToQt(p->Name()));
    if (TPartPoint* p = state->BoneStart()) line += QString("   %1 %2").arg(Text(mkFrom), ToQt(p->Name()));
    if (TPartBone* b = state->SelectedBone()) line += QString("   %1: %2").arg(Text(mkBone), ToQt(b->Name()));
    return line;
}

// Returns true only when the selection changes. Points and bones of other parts, and objects that
// are already selected, leave it alone.
bool TfrmePartWindow::SelectFromTree(TQVXObject& object) {
    TPackagePartWindowState& state = *State();
    TPartEditState& edit = state.Edit();
    if (auto* point = dynamic_cast<TPartPoint*>(&object); point && point->Part() == Item()) {
        if (state.SelectedPoint() == point) return false;
        edit.SelectPoint(TObjectHandle(point));
        return true;
    }
    if (auto* bone = dynamic_cast<TPartBone*>(&object); bone && bone->Part() == Item()) {
        if (state.SelectedBone() == bone) return false;
        edit.SelectBone(TObjectHandle(bone));
        return true;
    }
    return false;
}

// The tree shows the selected point, else the selected bone, else the part when no instance is selected.
TQVXObject* TfrmePartWindow::TreeObject() const {
    const TPackagePartWindowState& state = *State();
    if (TPartPoint* point = state.SelectedPoint()) return point;
    if (TPartBone* bone = state.SelectedBone()) return bone;
    // With an instance selected the tree follows nothing.
    return state.Edit().SelectedInstance() < 0 ? Item() : nullptr;
}

bool TfrmePartWindow::Execute(C c, double factor) {
    TPartEditState& edit = State()->Edit();
    switch (c) {
    case C::ModeNone:
    case C::ModeDig:
    case C::ModeSuggestion:
    case C::ModePoints:
    case C::ModeBones:
        // The five mode commands are consecutive and in TPartEditMode's order, so the offset from
        // ModeNone is the mode.
        edit.SetMode(static_cast<TPartEditMode>(static_cast<int>(c) - static_cast<int>(C::ModeNone)));
        // Suggestion mode may pick the only instance and its first suggestion so that the mode can
        // be used at once.
        if (c == C::ModeSuggestion) EnterSuggestionMode();
        FollowInTree();
        break;
    case C::DigUndo:
        edit.DigUndo();
        break;
    case C::DigShowAll:
        edit.ShowAllInstances();
        break;
    case C::DigShowSelectedOnly:
        edit.ToggleShowSelectedInstanceOnly();
        break;
    case C::PointShowSelectedOnly:
        edit.SetShowSelectedPointOnly(!edit.ShowSelectedPointOnly());
        break;
    case C::PointAdd:
        AddPoint();
        break;
    case C::PointDelete:
        DeleteSelected(false);
        break;
    case C::BoneAdd:
        AddBone();
        break;
    case C::BoneDelete:
        DeleteSelected(true);
        break;
    case C::Previous:
    case C::Next:
        Step(c == C::Next);
        break;
    case C::SuggestionAccept: {
        // Modifiers stored by CommandForKey when a key ran the command, else the live ones for a
        // tool bar click. They are reset so that an old key's modifiers never reach a later click.
        const Qt::KeyboardModifiers mods = acceptModifiers_.value_or(QGuiApplication::keyboardModifiers());
        acceptModifiers_.reset();
        AcceptSuggestions((mods & Qt::ShiftModifier) != 0, (mods & Qt::ControlModifier) != 0);
        break;
    }
    // The only case that reports the command as not run.
    case C::None:
        return false;
    default:
        // Step commands set an index from 0 to 4; everything else goes to MoveOrTurn, which
        // ignores commands outside its ranges.
        if (c >= C::MoveStep1 && c <= C::MoveStep5)
            edit.SetMoveStep(static_cast<int>(c) - static_cast<int>(C::MoveStep1));
        else if (c >= C::AngleStep1 && c <= C::AngleStep5)
            edit.SetAngleStep(static_cast<int>(c) - static_cast<int>(C::AngleStep1));
        else
            MoveOrTurn(c, factor);
        break;
    }
    return true;
}

void TfrmePartWindow::MoveOrTurn(TPartEditCommand c, double factor) {
    TPartPoint* point = State()->SelectedPoint();
    const TConfig* config = State()->Services().config;
    // Nothing happens without a selected point or without a configuration to supply the step
    // sizes.
    if (!point || !config) return;
    TPartEditState& edit = State()->Edit();
    if (c == C::ResetRotation) {
        point->ResetOrientation();
    } else if (c >= C::MoveXPos && c <= C::MoveZNeg) {
        // The edit state works out the offset from the current move step, the configuration and
        // the factor; the point stores floats.
        const TVec3D d = edit.MoveDelta(c, *config, factor);
        point->Translate(static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z));
    } else if (c >= C::TurnXPos && c <= C::TurnZNeg) {
        const TVec3D a = edit.TurnAngles(c, *config);
        point->Rotate(a.x, a.y, a.z);
    }
    // The bones are told so that those attached to the point can follow it.
    if (TPart* part = Part()) part->Bones().PointMoved(point);
}

void TfrmePartWindow::AddPoint() {
    TPart* part = Part();
    TPackagePartWindowState& state = *State();
    TPartEditState& edit = state.Edit();
    TPartPoint* point = nullptr;
    // In bone mode the new point goes to the view's attention centre rather than to a clicked spot
    // or an instance.
    if (edit.Mode() == TPartEditMode::Bone) {
        const TVec3D c = state.AttentionCentre();
        point = &part->Points().AddPoint(KeyText(mkPoint), {float(c.x), float(c.y), float(c.z)}, true);
    } else {
        TVec3 at;
        if (const std::optional<TVec3D>& clicked = edit.ClickedAt()) {
            // Where the user clicked the part.
            at = {float(clicked->x), float(clicked->y), float(clicked->z)};
        } else {
            const TMatrix4 m = InstanceTransform(state.Instances(), edit.SelectedInstance());
            // The row-vector translation of the instance: where its origin lies in the model.
            at = {float(m.m[12]), float(m.m[13]), float(m.m[14])};
        }
        point = &part->Points().AddPoint(KeyText(mkPoint), at, false);
        // The instance is deselected so that the new point's selection is what the window and tree
        // show.
        edit.SelectInstance(-1);
    }
    edit.SelectPoint(TObjectHandle(point));
    // The tree is rebuilt before the new point is selected in the current workspace.
    if (ObjectManager) {
        ObjectManager->RequestUpdate(ufRebuildTree);
        if (WindowManager && WindowManager->CurrentWorkspace())
            ObjectManager->RequestUpdate(ufSelectObject, point, WindowManager->CurrentWorkspace());
    }
}

void TfrmePartWindow::EnterSuggestionMode() {
    TPackagePartWindowState& state = *State();
    TPartEditState& edit = state.Edit();
    // Only acts when no instance is selected and the part has exactly one; anything else leaves
    // the choice to the user.
    if (edit.SelectedInstance() >= 0 || state.Instances().size() != 1) return;
    edit.SelectInstance(0);
    if (!state.Suggestions(0).empty()) edit.SetSuggestionPoint(0);
}

void TfrmePartWindow::AcceptSuggestions(bool all, bool stay) {
    TPart* part = Part();
    TPackagePartWindowState& state = *State();
    TPartEditState& edit = state.Edit();
    const int instance = edit.SelectedInstance();
    const std::vector<const TPointDef*> suggestions = state.Suggestions(instance);
    if (!part || suggestions.empty()) return;
    std::vector<int> chosen;
    // Shift takes every suggestion; otherwise only the current suggestion point, and only when it
    // is in range, so an unset point adds nothing.
    if (all) {
        for (int n = 0; n < static_cast<int>(suggestions.size()); ++n)
            chosen.push_back(n);
    } else if (edit.SuggestionPoint() >= 0 && edit.SuggestionPoint() < static_cast<int>(suggestions.size())) {
        chosen.push_back(edit.SuggestionPoint());
    }
    if (chosen.empty()) return;
    const TMatrix4 at = InstanceTransform(state.Instances(), instance);
    std::vector<TPartPoint*> added;
    bool rotated = false;
    for (int n : chosen) {
        const TPointDef& suggestion = *suggestions[static_cast<size_t>(n)];
        const std::string name = suggestion.Owner() ? suggestion.Owner()->PointDefName() : std::string();
        added.push_back(
            &part->Points().AddPointFromSuggestion(at, name.empty() ? KeyText(mkPoint) : name, suggestion));
        // Any suggestion with a non-identity orientation sets this, and the single question below
        // then covers all points just added.
        rotated = rotated || !(suggestion.Orientation() == MatrixIdentity());
    }
    const TConfig* config = state.Services().config;
    if (rotated && config && config->askResetAddedSugDB && Platform().dialog &&
        Platform().dialog->Show(KeyText(mkConfirm), KeyText(mkPartEditCorSugRotation),
                                Buttons({TMsgButton::Yes, TMsgButton::No})) == TMsgButton::Yes)
        for (TPartPoint* p : added)
            p->ResetOrientation();
    // Unless Control asked to stay, the window moves to point mode with the last added point
    // selected.
    if (!stay) {
        edit.SetMode(TPartEditMode::Point);
        edit.SelectInstance(-1);
        edit.SelectPoint(TObjectHandle(added.back()));
    }
    if (ObjectManager) {
        ObjectManager->RequestUpdate(ufRebuildTree);
        if (!stay && WindowManager && WindowManager->CurrentWorkspace())
            ObjectManager->RequestUpdate(ufSelectObject, added.back(), WindowManager->CurrentWorkspace());
    }
}

void TfrmePartWindow::AddBone() {
    TPart* part = Part();
    TPartPoint *a = State()->BoneStart(), *b = State()->SelectedPoint();
    if (!a || !b) return;
    // A bone between the same two points is refused with a notice and nothing is added.
    if (part->Bones().FindBone(a, b)) {
        ShowNotice(KeyText(mkMessage), KeyText(mkBoneEditExists));
        return;
    }
    // When AddBone gives no bone, the selection and tree are left unchanged.
    if (TPartBone* bone = part->Bones().AddBone(a, b)) {
        State()->Edit().SelectBone(TObjectHandle(bone));
        if (ObjectManager) ObjectManager->RequestUpdate(ufRebuildTree);
    }
}

void TfrmePartWindow::DeleteSelected(bool bone) {
    TPackageItem* item = bone ? static_cast<TPackageItem*>(State()->SelectedBone())
                              : static_cast<TPackageItem*>(State()->SelectedPoint());
    // The item asks first and goes later, from the event loop; the handles drop it then.
    if (item) item->DeleteCommand();
}

void TfrmePartWindow::Step(bool forward) {
    TPart* part = Part();
    TPackagePartWindowState& state = *State();
    TPartEditState& edit = state.Edit();
    if (edit.Mode() == TPartEditMode::SugDB) {
        // Through the selected instance's suggestion points, wrapping around.
        const int n = static_cast<int>(state.Suggestions(edit.SelectedInstance()).size());
        if (n == 0) return;
        const int current = edit.SuggestionPoint();
        // Wraps around: with n = 4, forward from 3 gives 0 and back from 0 gives (0 + 3) % 4 = 3.
        // Adding n - 1 instead of subtracting 1 keeps the remainder non-negative. With none
        // chosen, forward starts at 0 and back at n - 1.
        edit.SetSuggestionPoint(current < 0 ? (forward ? 0 : n - 1) : (current + (forward ? 1 : n - 1)) % n);
        return;
    }
    // Bones are stepped only in bone mode with a bone already selected; otherwise the points are
    // stepped, in bone mode as well.
    const bool bones = edit.Mode() == TPartEditMode::Bone && state.SelectedBone();
    const int count = bones ? part->Bones().Count() : part->Points().Count();
    if (count == 0) return;
    int current = -1;
    // A linear search for the selected object's index, left at -1 when nothing of that kind is
    // selected.
    for (int i = 0; i < count; ++i) {
        const TQVXObject* o = bones ? static_cast<TQVXObject*>(part->Bones().At(i))
                                    : static_cast<TQVXObject*>(part->Points().At(i));
        if (o == (bones ? static_cast<TQVXObject*>(state.SelectedBone())
                        : static_cast<TQVXObject*>(state.SelectedPoint())))
            current = i;
    }
    // The same wrap-around as for suggestions: with count = 3, back from 0 gives 2.
    const int next = current < 0 ? (forward ? 0 : count - 1) : (current + (forward ? 1 : count - 1)) % count;
    if (bones)
        edit.SelectBone(TObjectHandle(part->Bones().At(next)));
    else
        edit.SelectPoint(TObjectHandle(part->Points().At(next)));
    FollowInTree();
}

std::optional<C> TfrmePartWindow::CommandForKey(const QKeyEvent& event) const {
    const Qt::KeyboardModifiers mods = event.modifiers();
    const TPartEditKey key{.key = PartKeyOf(event),
                           .shift = (mods & Qt::ShiftModifier) != 0,
                           .control = (mods & Qt::ControlModifier) != 0,
                           .alt = (mods & Qt::AltModifier) != 0};
    if (!key.key) return std::nullopt;
    const C c = State()->Edit().CommandForKey(key, State()->Facts());
    // Execute reads these modifiers to tell all and stay apart.
    if (c == C::SuggestionAccept) acceptModifiers_ = mods;
    return c == C::None ? std::nullopt : std::optional<C>(c);
}

bool TfrmePartWindow::HandleKey(QKeyEvent* event) {
    // The views' select and depth-move keys are this window's suggestion and dig keys; with Shift they
    // still choose the mouse modes here.
    if (State() && event->modifiers() == Qt::ShiftModifier &&
        (event->key() == Qt::Key_S || event->key() == Qt::Key_D)) {
        Panel()->SetMouseMode(event->key() == Qt::Key_S ? TMouseMode::Select : TMouseMode::DepthMove);
        UpdateActions();
        return true;
    }
    return TEditItemWindowOf::HandleKey(event);
}

} // namespace qv
