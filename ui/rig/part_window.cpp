#include "ui/rig/part_window.h"

#include "app/config.h"
#include "app/key_text.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "foundation/path_utils.h"
#include "model/object_manager.h"
#include "rig/parts.h"
#include "ui/common/studio_managers.h"
#include "ui/rig/edit_panel.h"
#include "ui/rig/edit_panel_toolbar.h"
#include "ui/browser/file_browser.h"
#include "ui/rig/part_window_state.h"
#include "ui/common/qt_platform.h"
#include "ui/config/render_mode_dialog.h"
#include "ui/common/resource_images.h"
#include "ui/workspace/screenshot_command.h"
#include "ui/workspace/workspace_window.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

namespace qv {

namespace {

constexpr const char* kFrameClass = "TfrmePartWindow";

using C = TPartEditCommand;

// The window's commands: object name, caption (a message key, or -1 with a fixed text), hint, icon and
// the key shown in the tooltip.
struct TCommandDesc {
    C command;
    const char* name;
    int caption;
    const char* text; // used when caption is -1
    int hint;
    const char* icon;
    const char* keys;
};

const TCommandDesc kCommands[] = {
    {C::ModeNone, "actPEMNone", mkPEMNone, nullptr, mkPEMNoneHint, "RC_24_PARTEDITMODENONE", "N"},
    {C::ModeDig, "actPEMDig", mkPEMDig, nullptr, mkPEMDigHint, "RC_24_PARTEDITMODEDIG", "D"},
    {C::ModeSuggestion, "actPEMSug", mkPEMSugDB, nullptr, mkPEMSugDBHint, "RC_24_PARTEDITMODESUG", "C, S"},
    {C::ModePoints, "actPEMPoints", mkPEMPoint, nullptr, mkPEMPointHint, "RC_24_PARTEDITMODEPOINTS", "P"},
    {C::ModeBones, "actPEMBones", mkPEMBone, nullptr, mkPEMBoneHint, "RC_24_PARTEDITMODEBONES", "B"},
    {C::DigUndo, "actDigUndo", mkUndo, nullptr, mkPartEditDigUndoHint, "RC_24_PARTEDITDIGUNDO", "Backspace"},
    {C::DigShowAll, "actDigReVisAll", mkShowAll, nullptr, mkPartEditUnhidePartsHint,
     "RC_24_PARTEDITDIGREVISALL", "U"},
    {C::DigShowSelectedOnly, "actDigShowSelOnly", mkPartEditShowSelOnly, nullptr,
     mkPartEditDigShowSelOnlyHint, "RC_24_PARTEDITDIGSHOWSELONLY", "H"},
    {C::SuggestionAccept, "actSugAccept", mkPartEditAddSugDBBased, nullptr, mkPartEditAddSugDBBasedHint,
     "RC_24_PARTEDITSUGACCEPT", "A"},
    {C::PointAdd, "actPointAdd", mkAdd, nullptr, mkPartEditPointAddHint, "RC_24_PARTEDITPOINTADD", "Insert"},
    {C::PointDelete, "actPointDel", mkDelete, nullptr, mkPartEditPointDelHint, "RC_24_PARTEDITPOINTDEL",
     "Delete"},
    {C::PointShowSelectedOnly, "actPointShowSelOnly", mkPartEditShowSelOnly, nullptr,
     mkPartEditPointShowSelOnlyHint, "RC_24_PARTEDITPOINTSSHOWSELONLY", nullptr},
    {C::MoveXPos, "actPointMoveXPos", -1, "X+", mkPartEditPointMoveXPosHint, "RC_24_PARTEDITMOVX",
     "arrow keys"},
    {C::MoveXNeg, "actPointMoveXNeg", -1, "X-", mkPartEditPointMoveXNegHint, "RC_24_PARTEDITMOVXN",
     "arrow keys"},
    {C::MoveYPos, "actPointMoveYPos", -1, "Y+", mkPartEditPointMoveYPosHint, "RC_24_PARTEDITMOVY",
     "arrow keys"},
    {C::MoveYNeg, "actPointMoveYNeg", -1, "Y-", mkPartEditPointMoveYNegHint, "RC_24_PARTEDITMOVYN",
     "arrow keys"},
    {C::MoveZPos, "actPointMoveZPos", -1, "Z+", mkPartEditPointMoveZPosHint, "RC_24_PARTEDITMOVZ",
     "Page Up/Down"},
    {C::MoveZNeg, "actPointMoveZNeg", -1, "Z-", mkPartEditPointMoveZNegHint, "RC_24_PARTEDITMOVZN",
     "Page Up/Down"},
    {C::TurnXPos, "actPointRotXPos", -1, "RX+", mkPartEditPointRotateXPosHint, "RC_24_PARTEDITROTX", nullptr},
    {C::TurnXNeg, "actPointRotXNeg", -1, "RX-", mkPartEditPointRotateXNegHint, "RC_24_PARTEDITROTXN",
     nullptr},
    {C::TurnYPos, "actPointRotYPos", -1, "RY+", mkPartEditPointRotateYPosHint, "RC_24_PARTEDITROTY", nullptr},
    {C::TurnYNeg, "actPointRotYNeg", -1, "RY-", mkPartEditPointRotateYNegHint, "RC_24_PARTEDITROTYN",
     nullptr},
    {C::TurnZPos, "actPointRotZPos", -1, "RZ+", mkPartEditPointRotateZPosHint, "RC_24_PARTEDITROTZ", nullptr},
    {C::TurnZNeg, "actPointRotZNeg", -1, "RZ-", mkPartEditPointRotateZNegHint, "RC_24_PARTEDITROTZN",
     nullptr},
    {C::ResetRotation, "actRotReset", mkReset, nullptr, mkPartEditPointResetRotationHint,
     "RC_24_PARTEDITROTRESET", nullptr},
    {C::BoneAdd, "actBoneAdd", mkBone, nullptr, mkPartEditBoneBeginAddHint, "RC_24_PARTEDITBONEADD",
     "Insert"},
    {C::BoneDelete, "actBoneDel", mkDelete, nullptr, mkPartEditBoneDelHint, "RC_24_PARTEDITBONEDEL",
     "Delete"},
    {C::Previous, "actPrevious", mkPrevious, nullptr, mkPrevious, "RC_24_PARTEDITPREV", ", <"},
    {C::Next, "actNext", mkNext, nullptr, mkNext, "RC_24_PARTEDITNEXT", ". >"},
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

bool Checkable(C c) {
    return (c >= C::ModeNone && c <= C::ModeBones) || c == C::DigShowSelectedOnly ||
           c == C::PointShowSelectedOnly;
}

QString Text(int key) {
    return ToQt(KeyText(key));
}

// "X: 10; Y: 12; Z: 10" for a step of the configuration's tables.
QString StepCaption(const TStepXYZ& s) {
    return QString("X: %1; Y: %2; Z: %3").arg(s.x).arg(s.y).arg(s.z);
}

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

} // namespace

void RegisterPartWindow() {
    RegisterWindowFrameClass(kFrameClass, [](TQVXObject& object, TWindow&) -> QWidget* {
        auto* part = dynamic_cast<TPart*>(&object);
        return part ? new TfrmePartWindow(*part) : nullptr;
    });
    RegisterWindowStateFactory(kFrameClass, &MakePartWindowState);
    // New points are passive while the part's window edits bones.
    SetBoneModeQuery([](const TPartPoints& points, IWorkspace*) {
        const TPart* part = points.Part();
        if (!part) return false;
        for (int i = 0; i < part->WindowStateCount(); ++i)
            if (auto* s = dynamic_cast<TPackagePartWindowState*>(part->WindowStateAt(i)))
                if (s->Edit().Mode() == TPartEditMode::Bone) return true;
        return false;
    });
}

TfrmePartWindow::TfrmePartWindow(TPart& part, QWidget* parent) : TEditWindowFrame(parent), part_(&part) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setObjectName("partToolBar");
    bar->setIconSize(QSize(24, 24));
    layout->addWidget(bar);
    auto* viewBar = new QToolBar(this);
    viewBar->setObjectName("partViewToolBar");
    viewBar->setIconSize(QSize(24, 24));
    layout->addWidget(viewBar);
    panel_ = new TEditPanel(this);
    panel_->setObjectName("partView");
    WatchKeys(panel_);
    layout->addWidget(panel_, 1);
    status_ = new QLabel(this);
    status_->setObjectName("partStatus");
    status_->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(status_);

    BuildCommands();
    for (size_t g = 0; g < kToolBarGroups.size(); ++g) {
        if (g) bar->addSeparator();
        for (C c : kToolBarGroups[g])
            bar->addAction(actions_[c]);
        if (g == 4) {
            moveSteps_ = new QToolButton(bar);
            moveSteps_->setObjectName("partMoveSteps");
            moveSteps_->setPopupMode(QToolButton::InstantPopup);
            moveSteps_->setIcon(CommandIcon("RC_24_PARTEDITMOVSTEP1"));
            moveSteps_->setToolTip(Text(mkPartEditPointMoveStepHint) + " (Ctrl+F1..F5, Shift+F1..F5)");
            bar->addWidget(moveSteps_);
        } else if (g == 5) {
            angleSteps_ = new QToolButton(bar);
            angleSteps_->setObjectName("partAngleSteps");
            angleSteps_->setPopupMode(QToolButton::InstantPopup);
            angleSteps_->setIcon(CommandIcon("RC_24_PARTEDITROTSTEP1"));
            angleSteps_->setToolTip(Text(mkPartEditPointRotateStepHint) + " (Alt+F1..F5, Ctrl+Shift+F1..F5)");
            bar->addWidget(angleSteps_);
        }
    }
    auto* moveMenu = new QMenu(moveSteps_);
    auto* angleMenu = new QMenu(angleSteps_);
    for (int i = 0; i < 5; ++i) {
        moveMenu->addAction(actions_[static_cast<C>(static_cast<int>(C::MoveStep1) + i)]);
        angleMenu->addAction(actions_[static_cast<C>(static_cast<int>(C::AngleStep1) + i)]);
    }
    moveSteps_->setMenu(moveMenu);
    angleSteps_->setMenu(angleMenu);
    viewActions_ = new TEditViewActions(*panel_, Platform().dialog, this);
    viewActions_->AddToToolBar(*viewBar);
    viewBar->addSeparator();
    QAction* mode = viewBar->addAction(CommandIcon("RC_24_RENDERMODEFULL"), Text(mkRenderMode));
    mode->setObjectName("actPartRenderMode");
    mode->setToolTip(Text(mkRenderModeHint));
    connect(mode, &QAction::triggered, this, [this] {
        TRenderMode m = panel_->RenderMode();
        if (SelectRenderMode(m)) panel_->SetRenderMode(m), panel_->update();
    });
    QAction* shot = viewBar->addAction(CommandIcon("RC_24_EDITSAVESCREENSHOT"), Text(mkSaveScreenShot));
    shot->setObjectName("actPartScreenshot");
    shot->setToolTip(Text(mkSaveScreenShotHint));
    connect(shot, &QAction::triggered, this, [this] { SaveScreenshotAsked(); });
    connect(panel_, &TEditPanel::Changed, this, [this] {
        viewActions_->Refresh();
        UpdateActions();
    });
    setFocusProxy(panel_);
}

TfrmePartWindow::~TfrmePartWindow() {
    if (state_) {
        state_->onGone = nullptr;
        state_->onSelectionChanged = nullptr;
        state_->onNudge = nullptr;
    }
}

void TfrmePartWindow::BuildCommands() {
    for (const TCommandDesc& d : kCommands) {
        auto* a = new QAction(this);
        a->setObjectName(d.name);
        a->setText(d.caption >= 0 ? Text(d.caption) : QString(d.text));
        QString tip = Text(d.hint);
        if (d.keys) tip += QString(" (%1)").arg(d.keys);
        a->setToolTip(tip);
        a->setStatusTip(Text(d.hint));
        if (d.icon) a->setIcon(CommandIcon(d.icon));
        a->setCheckable(Checkable(d.command));
        connect(a, &QAction::triggered, this, [this, c = d.command] { Run(c); });
        actions_[d.command] = a;
    }
    for (int i = 0; i < 5; ++i) {
        for (bool move : {true, false}) {
            const C c = static_cast<C>(static_cast<int>(move ? C::MoveStep1 : C::AngleStep1) + i);
            auto* a = new QAction(this);
            a->setObjectName(QString(move ? "actMoveStep%1" : "actAngleStep%1").arg(i + 1));
            a->setCheckable(true);
            a->setToolTip(QString(move ? "Ctrl+F%1" : "Alt+F%1").arg(i + 1));
            connect(a, &QAction::triggered, this, [this, c] { Run(c); });
            actions_[c] = a;
        }
    }
    // Suggestion mode needs the suggestion database; until it exists the command says so.
    actions_[C::ModeSuggestion]->setToolTip(Text(mkPEMSugDBHint) + "\n" + Text(mkPartEditSugDBMissingHint));
}

QAction* TfrmePartWindow::Action(TPartEditCommand command) const {
    auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

void TfrmePartWindow::StateAttached(TQVXWindowState& state) {
    state_ = dynamic_cast<TPackagePartWindowState*>(&state);
    if (!state_) return;
    state_->SetPart(part_.As<TPart>());
    state_->onSelectionChanged = [this] { SelectionChanged(); };
    state_->onGone = [this] {
        state_ = nullptr;
        UpdateActions();
    };
    state_->onNudge = [this](TPartEditCommand c, double factor) { return Run(c, factor); };
    ConnectWorkspace();
    panel_->SetProvider(state_);
    // A window never shown before looks at the whole part.
    if (state_->Fresh()) panel_->ResetView(true);
    viewActions_->Refresh();
    UpdateActions();
}

// Called while a point or bone is still being deleted: the refresh runs once the deletion is over, so
// the selection can drop it.
void TfrmePartWindow::RefreshContent() {
    if (refreshPending_) return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshPending_ = false;
        if (state_) state_->Edit().Forget(TObjectHandle());
        UpdateActions();
        panel_->update();
    });
}

void TfrmePartWindow::Notify(int) {
    RefreshContent();
}

void TfrmePartWindow::UpdateActions() {
    if (!state_) {
        for (auto& [c, a] : actions_)
            a->setEnabled(false);
        return;
    }
    const TPartEditState& edit = state_->Edit();
    const TPartEditFacts facts = state_->Facts();
    for (auto& [c, a] : actions_) {
        a->setEnabled(edit.Enabled(c, facts));
        if (a->isCheckable()) a->setChecked(edit.Checked(c));
    }
    if (Config) {
        for (int i = 0; i < 5; ++i) {
            actions_[static_cast<C>(static_cast<int>(C::MoveStep1) + i)]->setText(
                StepCaption(Config->moveSteps[static_cast<size_t>(i)]));
            actions_[static_cast<C>(static_cast<int>(C::AngleStep1) + i)]->setText(
                StepCaption(Config->angleSteps[static_cast<size_t>(i)]));
        }
    }
    moveSteps_->setIcon(CommandIcon("RC_24_PARTEDITMOVSTEP" + std::to_string(edit.MoveStep() + 1)));
    angleSteps_->setIcon(CommandIcon("RC_24_PARTEDITROTSTEP" + std::to_string(edit.AngleStep() + 1)));
    const int modeHints[] = {mkPEMNoneHint, mkPEMDigHint, mkPEMSugDBHint, mkPEMPointHint, mkPEMBoneHint};
    QString line = Text(modeHints[static_cast<int>(edit.Mode())]);
    if (TPartPoint* p = state_->SelectedPoint())
        line += QString("   %1: %2").arg(Text(mkPoint), ToQt(p->Name()));
    if (TPartPoint* p = state_->BoneStart()) line += QString("   %1 %2").arg(Text(mkFrom), ToQt(p->Name()));
    if (TPartBone* b = state_->SelectedBone())
        line += QString("   %1: %2").arg(Text(mkBone), ToQt(b->Name()));
    status_->setText(line);
}

void TfrmePartWindow::TreeSelected(TQVXObject* object) {
    if (!state_ || !object) return;
    TPartEditState& edit = state_->Edit();
    if (auto* point = dynamic_cast<TPartPoint*>(object); point && point->Part() == part_.Get()) {
        if (state_->SelectedPoint() == point) return;
        edit.SelectPoint(TObjectHandle(point));
    } else if (auto* bone = dynamic_cast<TPartBone*>(object); bone && bone->Part() == part_.Get()) {
        if (state_->SelectedBone() == bone) return;
        edit.SelectBone(TObjectHandle(bone));
    } else {
        return;
    }
    UpdateActions();
    panel_->update();
}

void TfrmePartWindow::SelectionChanged() {
    FollowInTree();
    UpdateActions();
}

// The tree shows the selected point, else the selected bone, else the part when no instance is selected.
void TfrmePartWindow::FollowInTree() {
    if (!state_ || !WindowManager) return;
    IWorkspace* ws = WindowManager->CurrentWorkspace();
    if (!ws) return;
    TQVXObject* object = state_->SelectedPoint();
    if (!object) object = state_->SelectedBone();
    if (!object && state_->Edit().SelectedInstance() < 0) object = part_.Get();
    if (object) WindowManager->SelectObject(*ws, *object);
}

bool TfrmePartWindow::Run(TPartEditCommand c, double factor) {
    TPart* part = part_.As<TPart>();
    if (!state_ || !part) return false;
    TPartEditState& edit = state_->Edit();
    if (!edit.Enabled(c, state_->Facts())) return false;
    switch (c) {
    case C::ModeNone:
    case C::ModeDig:
    case C::ModeSuggestion:
    case C::ModePoints:
    case C::ModeBones:
        edit.SetMode(static_cast<TPartEditMode>(static_cast<int>(c) - static_cast<int>(C::ModeNone)));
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
    case C::SuggestionAccept:
    case C::None:
        return false;
    default:
        if (c >= C::MoveStep1 && c <= C::MoveStep5)
            edit.SetMoveStep(static_cast<int>(c) - static_cast<int>(C::MoveStep1));
        else if (c >= C::AngleStep1 && c <= C::AngleStep5)
            edit.SetAngleStep(static_cast<int>(c) - static_cast<int>(C::AngleStep1));
        else
            MoveOrTurn(c, factor);
        break;
    }
    if (c >= C::ModeNone && c <= C::ModeBones) FollowInTree();
    UpdateActions();
    panel_->update();
    return true;
}

void TfrmePartWindow::MoveOrTurn(TPartEditCommand c, double factor) {
    TPartPoint* point = state_->SelectedPoint();
    if (!point || !Config) return;
    TPartEditState& edit = state_->Edit();
    if (c == C::ResetRotation) {
        point->ResetOrientation();
    } else if (c >= C::MoveXPos && c <= C::MoveZNeg) {
        const TVec3D d = edit.MoveDelta(c, *Config, factor);
        point->Translate(static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z));
    } else if (c >= C::TurnXPos && c <= C::TurnZNeg) {
        const TVec3D a = edit.TurnAngles(c, *Config);
        point->Rotate(a.x, a.y, a.z);
    }
    if (TPart* part = part_.As<TPart>()) part->Bones().PointMoved(point);
}

void TfrmePartWindow::AddPoint() {
    TPart* part = part_.As<TPart>();
    TPartEditState& edit = state_->Edit();
    TPartPoint* point = nullptr;
    if (edit.Mode() == TPartEditMode::Bone) {
        const TVec3D c = state_->AttentionCentre();
        point = &part->Points().AddPoint(KeyText(mkPoint), {float(c.x), float(c.y), float(c.z)}, true);
    } else {
        TVec3 at;
        if (const std::optional<TVec3D>& clicked = edit.ClickedAt()) {
            // Where the user clicked the part.
            at = {float(clicked->x), float(clicked->y), float(clicked->z)};
        } else {
            const TMatrix4 m = InstanceTransform(state_->Instances(), edit.SelectedInstance());
            // The row-vector translation of the instance: where its origin lies in the model.
            at = {float(m.m[12]), float(m.m[13]), float(m.m[14])};
        }
        point = &part->Points().AddPoint(KeyText(mkPoint), at, false);
        edit.SelectInstance(-1);
    }
    edit.SelectPoint(TObjectHandle(point));
    if (ObjectManager) {
        ObjectManager->RequestUpdate(ufRebuildTree);
        if (WindowManager && WindowManager->CurrentWorkspace())
            ObjectManager->RequestUpdate(ufSelectObject, point, WindowManager->CurrentWorkspace());
    }
}

void TfrmePartWindow::AddBone() {
    TPart* part = part_.As<TPart>();
    TPartPoint *a = state_->BoneStart(), *b = state_->SelectedPoint();
    if (!a || !b) return;
    if (part->Bones().FindBone(a, b)) {
        ShowNotice(KeyText(mkMessage), KeyText(mkBoneEditExists));
        return;
    }
    if (TPartBone* bone = part->Bones().AddBone(a, b)) {
        state_->Edit().SelectBone(TObjectHandle(bone));
        if (ObjectManager) ObjectManager->RequestUpdate(ufRebuildTree);
    }
}

void TfrmePartWindow::DeleteSelected(bool bone) {
    TPackageItem* item = bone ? static_cast<TPackageItem*>(state_->SelectedBone())
                              : static_cast<TPackageItem*>(state_->SelectedPoint());
    // The item asks first and goes later, from the event loop; the handles drop it then.
    if (item) item->DeleteCommand();
}

void TfrmePartWindow::Step(bool forward) {
    TPart* part = part_.As<TPart>();
    TPartEditState& edit = state_->Edit();
    const bool bones = edit.Mode() == TPartEditMode::Bone && state_->SelectedBone();
    const int count = bones ? part->Bones().Count() : part->Points().Count();
    if (count == 0) return;
    int current = -1;
    for (int i = 0; i < count; ++i) {
        const TQVXObject* o = bones ? static_cast<TQVXObject*>(part->Bones().At(i))
                                    : static_cast<TQVXObject*>(part->Points().At(i));
        if (o == (bones ? static_cast<TQVXObject*>(state_->SelectedBone())
                        : static_cast<TQVXObject*>(state_->SelectedPoint())))
            current = i;
    }
    const int next = current < 0 ? (forward ? 0 : count - 1) : (current + (forward ? 1 : count - 1)) % count;
    if (bones)
        edit.SelectBone(TObjectHandle(part->Bones().At(next)));
    else
        edit.SelectPoint(TObjectHandle(part->Points().At(next)));
    FollowInTree();
}

void TfrmePartWindow::SaveScreenshotAsked() {
    TPart* part = part_.As<TPart>();
    AskAndSaveScreenshot(this, *panel_, part ? part->GetName() : std::string());
}

bool TfrmePartWindow::HandleKey(QKeyEvent* event) {
    if (!state_) return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    // The views' select and depth-move keys are this window's suggestion and dig keys; with Shift they
    // still choose the mouse modes here.
    if (mods == Qt::ShiftModifier && (event->key() == Qt::Key_S || event->key() == Qt::Key_D)) {
        panel_->SetMouseMode(event->key() == Qt::Key_S ? TMouseMode::Select : TMouseMode::DepthMove);
        UpdateActions();
        return true;
    }
    TPartEditKey key{.key = PartKeyOf(*event),
                     .shift = (mods & Qt::ShiftModifier) != 0,
                     .control = (mods & Qt::ControlModifier) != 0,
                     .alt = (mods & Qt::AltModifier) != 0};
    if (!key.key) return false;
    const TPartEditCommand c = state_->Edit().CommandForKey(key, state_->Facts());
    if (c == C::None) return false;
    Run(c);
    return true; // a key of the window does nothing else, even when its command is disabled now
}

} // namespace qv
