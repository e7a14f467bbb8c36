#pragma once
// The editing window of a suggestion part: the part's LDraw file in the edit views with its suggestion
// points. A click on a marker selects the point; the point is renamed and placed in the row of editors,
// moved and turned in the configured steps, its rotation reset, and points are added and deleted. The
// frame (tool bars, panel, status line, keys, tree) is the editing windows' shared one.

#include "rig/part_edit_state.h"
#include "ui/rig/edit_item_window.h"
#include "ui/rig/sugdb_part_window_state.h"

#include <array>

class QDoubleSpinBox;
class QLineEdit;
class QToolButton;

namespace qv {

class TSuggestionDBPart;

// The window class of suggestion parts and the factory of its state, whose services `services` gives.
void RegisterSuggestionDBPartWindow(TEditStateServicesSource services);

class TfrmeSugDBPartWindow : public TEditItemWindowOf<TPartEditCommand, TSuggestionDBPartWindowState> {
    Q_OBJECT
public:
    explicit TfrmeSugDBPartWindow(TSuggestionDBPart& part, QWidget* parent = nullptr);

    // A point may still be on its way out: the refresh waits for the event loop.
    void RefreshContent() override;

    QLineEdit* NameEdit() const { return name_; }
    QDoubleSpinBox* PositionEdit(int axis) const { return position_[static_cast<size_t>(axis)]; }

private:
    TSuggestionDBPart* Part() const;
    void Attach(TSuggestionDBPartWindowState& state) override;
    QWidget* BuildEditors() override;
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

    void NameEdited();
    void PositionEdited();

    QLineEdit* name_ = nullptr;
    std::array<QDoubleSpinBox*, 3> position_{};
    QToolButton *moveSteps_ = nullptr, *angleSteps_ = nullptr;
    bool refreshPending_ = false, showing_ = false;
};

} // namespace qv
