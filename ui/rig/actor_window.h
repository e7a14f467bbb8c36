#pragma once
// The actor window: an actor posed with test values in the edit views, with the commands that build
// it: joints appended, inserted and deleted through the joint dialog, springs added and deleted, the
// test values of the selected joint edited and reset, and the selection followed in the object tree
// both ways. The frame (tool bars, panel, status line, keys, tree) is the editing windows' shared one;
// the test value editors sit between the view tool bar and the panel.

#include "rig/actor_window_state.h"
#include "ui/rig/edit_item_window.h"

#include <array>

class QCheckBox;
class QDoubleSpinBox;

namespace qv {

class TActor;

// The window class of actors and the factory of its state, whose services `services` gives.
void RegisterActorWindow(TEditStateServicesSource services);

enum class TActorCommand : int {
    AppendJoint,
    AppendSameJoint,
    InsertJoint,
    DeleteJoint,
    Edit,
    AddSpring,
    DeleteSpring,
    ResetAngles,
    ResetMoves,
    ResetVisibility,
    ResetAll,
    ShowSelected,
    ShowOrientation,
    Previous,
    Next,
};

class TfrmeActorWindow : public TEditItemWindowOf<TActorCommand, TActorWindowState> {
    Q_OBJECT
public:
    TfrmeActorWindow(TActor& actor, QWidget* parent = nullptr);

    // The test value editors: angle X, Y, Z, move X, Y, Z.
    QDoubleSpinBox* TestValueBox(int index) const { return values_[static_cast<size_t>(index)]; }

private:
    TActor* Actor() const;
    void Attach(TActorWindowState& state) override;
    QWidget* BuildEditors() override;
    void ToolBarBuilt(QToolBar& bar) override;
    bool CanRun(TActorCommand command) const override;
    bool IsOn(TActorCommand command) const override;
    bool Execute(TActorCommand command, double factor) override;
    void ActionsUpdated() override;
    QString StatusLine() const override;
    TQVXObject* TreeObject() const override;
    bool SelectFromTree(TQVXObject& object) override;
    std::optional<TActorCommand> CommandForKey(const QKeyEvent& event) const override;

    void UpdateTestValues();
    void TestValueEdited();
    void AppendJoint();
    void AppendSameJoint();
    void InsertJoint();
    void Edit();
    void AddSpring();

    std::array<QDoubleSpinBox*, 6> values_{};
    QCheckBox *visible_ = nullptr, *recHide_ = nullptr;
    bool filling_ = false;
};

} // namespace qv
