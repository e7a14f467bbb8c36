#pragma once
// The part window: a part of a package shown in the edit views, with the commands that rig it. Its
// modes (view, dig, suggestions, points, bones) are chosen from the toolbar or by key; points are added,
// moved in steps, turned and deleted, bones join two points. Every change goes through the part's own
// operations, so the object tree, the inspector and saving see it at once.

#include "rig/part_edit_state.h"
#include "ui/rig/edit_window_frame.h"

#include <QWidget>

#include <map>

class QAction;
class QLabel;
class QToolButton;

namespace qv {

class TApplicationSpine;
class TEditPanel;
class TEditViewActions;
class TPackagePartWindowState;
class TPart;

// The window class of parts and the factory of its state.
void RegisterPartWindow();

class TfrmePartWindow : public TEditWindowFrame {
    Q_OBJECT
public:
    TfrmePartWindow(TPart& part, QWidget* parent = nullptr);
    ~TfrmePartWindow() override;

    TEditPanel* Panel() const { return panel_; }
    TPackagePartWindowState* State() const { return state_; }
    QAction* Action(TPartEditCommand command) const;
    // Runs a command when it is enabled; false otherwise.
    bool Run(TPartEditCommand command, double factor = 1);

    // IWindowFrame
    void RefreshContent() override;
    void Notify(int code) override;
    void StateAttached(TQVXWindowState& state) override;

private:
    void BuildCommands();
    void UpdateActions();
    void SelectionChanged();
    void TreeSelected(TQVXObject* object) override;
    void FollowInTree();
    bool HandleKey(QKeyEvent* event) override;
    void AddPoint();
    void DeleteSelected(bool bone);
    void AddBone();
    void Step(bool forward);
    void MoveOrTurn(TPartEditCommand command, double factor);
    void SaveScreenshotAsked();

    TObjectHandle part_;
    TEditPanel* panel_ = nullptr;
    TEditViewActions* viewActions_ = nullptr;
    TPackagePartWindowState* state_ = nullptr;
    QLabel* status_ = nullptr;
    QToolButton *moveSteps_ = nullptr, *angleSteps_ = nullptr;
    std::map<TPartEditCommand, QAction*> actions_;
    bool refreshPending_ = false;
};

} // namespace qv
