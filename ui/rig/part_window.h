#pragma once
// The part window: a part of a package shown in the edit views, with the commands that rig it. Its
// modes (view, dig, suggestions, points, bones) are chosen from the toolbar or by key; points are added,
// moved in steps, turned and deleted, bones join two points. Every change goes through the part's own
// operations, so the object tree, the inspector and saving see it at once. The frame (tool bars,
// panel, status line, keys, tree) is the editing windows' shared one.

#include "rig/part_edit_state.h"
#include "rig/part_window_state.h"
#include "ui/rig/edit_item_window.h"

class QToolButton;

namespace qv {

class TPart;

// The window class of parts and the factory of its state, whose services `services` gives.
void RegisterPartWindow(TEditStateServicesSource services);

class TfrmePartWindow : public TEditItemWindowOf<TPartEditCommand, TPackagePartWindowState> {
    Q_OBJECT
public:
    TfrmePartWindow(TPart& part, QWidget* parent = nullptr);

    // A point or bone may still be on its way out: the refresh waits for the event loop.
    void RefreshContent() override;

private:
    TPart* Part() const;
    void Attach(TPackagePartWindowState& state) override;
    void CommandsBuilt() override;
    void ToolBarGroupAdded(QToolBar& bar, size_t group) override;
    void ToolBarBuilt(QToolBar& bar) override;
    bool CanRun(TPartEditCommand command) const override;
    bool IsOn(TPartEditCommand command) const override;
    bool Execute(TPartEditCommand command, double factor) override;
    void ActionsUpdated() override;
    QString StatusLine() const override;
    TQVXObject* TreeObject() const override;
    bool SelectFromTree(TQVXObject& object) override;
    std::optional<TPartEditCommand> CommandForKey(const QKeyEvent& event) const override;
    bool HandleKey(QKeyEvent* event) override;

    void AddPoint();
    // Adds the current suggestion point (all of the selected instance's with `all`) as points of the
    // part; without `stay` the window goes on in point mode.
    void AcceptSuggestions(bool all, bool stay);
    // Entering suggestion mode on a part of one instance selects it, so its points can be taken at once.
    void EnterSuggestionMode();
    void DeleteSelected(bool bone);
    void AddBone();
    void Step(bool forward);
    void MoveOrTurn(TPartEditCommand command, double factor);

    QToolButton *moveSteps_ = nullptr, *angleSteps_ = nullptr;
    bool refreshPending_ = false;
    // The modifiers of the key that runs the accept command (a click takes the keyboard's).
    mutable std::optional<Qt::KeyboardModifiers> acceptModifiers_;
};

} // namespace qv
