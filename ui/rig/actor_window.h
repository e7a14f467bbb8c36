#pragma once
// The actor window: an actor posed with test values in the edit views, with the commands that build
// it: joints appended, inserted and deleted through the joint dialog, springs added and deleted, the
// test values of the selected joint edited and reset, and the selection followed in the object tree
// both ways.

#include "model/object_handle.h"
#include "ui/rig/edit_window_frame.h"

#include <QWidget>

#include <array>
#include <map>

class QAction;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;

namespace qv {

class TActor;
class TActorWindowState;
class TEditPanel;
class TEditViewActions;

// The window class of actors and the factory of its state.
void RegisterActorWindow();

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

class TfrmeActorWindow : public TEditWindowFrame {
    Q_OBJECT
public:
    TfrmeActorWindow(TActor& actor, QWidget* parent = nullptr);
    ~TfrmeActorWindow() override;

    TEditPanel* Panel() const { return panel_; }
    TActorWindowState* State() const { return state_; }
    QAction* Action(TActorCommand command) const;
    bool Enabled(TActorCommand command) const;
    // Runs a command when it is enabled; false otherwise.
    bool Run(TActorCommand command);
    // The test value editors: angle X, Y, Z, move X, Y, Z.
    QDoubleSpinBox* TestValueBox(int index) const { return values_[static_cast<size_t>(index)]; }

    // IWindowFrame
    void RefreshContent() override;
    void Notify(int code) override;
    void StateAttached(TQVXWindowState& state) override;

private:
    void BuildCommands();
    QWidget* BuildTestValues();
    void UpdateActions();
    void UpdateTestValues();
    void TestValueEdited();
    void SelectionChanged();
    void TreeSelected(TQVXObject* object) override;
    void FollowInTree();
    bool HandleKey(QKeyEvent* event) override;
    void AppendJoint();
    void AppendSameJoint();
    void InsertJoint();
    void Edit();
    void AddSpring();
    void Changed();

    TObjectHandle actor_;
    TEditPanel* panel_ = nullptr;
    TEditViewActions* viewActions_ = nullptr;
    TActorWindowState* state_ = nullptr;
    QLabel* status_ = nullptr;
    std::array<QDoubleSpinBox*, 6> values_{};
    QCheckBox *visible_ = nullptr, *recHide_ = nullptr;
    bool filling_ = false;
    std::map<TActorCommand, QAction*> actions_;
};

} // namespace qv
