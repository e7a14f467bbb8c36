#pragma once
// The frame of a window that edits one package item in an edit panel: the part and actor windows, and
// the kinds to come. From top to bottom: the item's command tool bar, the panel's view tool bar (ending
// in the render mode and, where the kind wants one, a screenshot), an optional row of the kind's own
// editors, the panel and a status line. The frame builds the commands from the kind's table, keeps
// their enabled and checked state and the status line current, runs the window's keys, hands the window
// state to the panel and follows the selection in the object tree both ways.
//
// A kind derives from TEditItemWindowOf<its command enum, its window state>, calls Build from its
// constructor (the hooks then reach it) and answers the hooks below; everything else is the frame's.

#include "model/object_handle.h"
#include "ui/rig/edit_window_frame.h"

#include <QString>

#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QToolBar;

namespace qv {

class TEditPanel;
class TEditViewActions;
class TEditWindowState;

// One command of an editing window: its object name, caption (a message key, or -1 with a fixed
// text), hint key, icon (none: no icon), the keys its tooltip names (none: the hint alone) and whether
// it is a switch. A kind writes its table in its own command enum.
template <class TCommand = int> struct TEditCommandDescOf {
    TCommand command;
    const char* name;
    int caption;
    const char* text;
    int hint;
    const char* icon;
    const char* keys;
    bool checkable;
};
using TEditCommandDesc = TEditCommandDescOf<>;

// What a kind's frame is made of.
struct TEditItemLook {
    // Names the widgets: "<prefix>ToolBar", "<prefix>ViewToolBar", "<prefix>View", "<prefix>Status",
    // and the view tool bar's "act<Prefix>RenderMode" and "act<Prefix>Screenshot".
    std::string prefix;
    // The commands, and the groups of them the command tool bar shows, separated.
    std::vector<TEditCommandDesc> commands;
    std::vector<std::vector<int>> toolBarGroups;
    // A "Save screenshot" command after the render mode.
    bool screenshot = false;
};

class TEditItemWindow : public TEditWindowFrame {
    Q_OBJECT
public:
    ~TEditItemWindow() override;

    TEditPanel* Panel() const { return panel_; }
    // The attached window state; none before it is attached and after it went.
    TEditWindowState* EditState() const { return state_; }
    QAction* ActionOf(int command) const;
    // Whether a command can run now: never without a state.
    bool CommandEnabled(int command) const { return state_ && CanRunCommand(command); }
    // Runs a command when it is enabled; false otherwise. The factor scales a move (keyboard nudges).
    bool Run(int command, double factor = 1);

    // IWindowFrame: the actions and the panel follow the item.
    void RefreshContent() override;
    void Notify(int code) override;
    void StateAttached(TQVXWindowState& state) override;

protected:
    TEditItemWindow(TQVXObject& item, QWidget* parent);

    // Builds the frame; the kind's constructor calls it once its own members are ready.
    void Build(const TEditItemLook& look);
    // A command beyond the table (created, named and wired to Run; the caller sets its texts).
    QAction* NewCommand(int command, const QString& name);
    TQVXObject* Item() const { return item_.Get(); }
    // The actions, the status line and the picture follow a change.
    void Changed();
    void UpdateActions();
    // The tree shows what TreeObject names.
    void FollowInTree();
    // The kind's keys (CommandForKey) run their commands. A key of the window does nothing else, even
    // when its command is disabled now.
    bool HandleKey(QKeyEvent* event) override;

    // ---- What a kind answers (the typed ones through TEditItemWindowOf) ----
    // A row of editors between the view tool bar and the panel; none by default.
    virtual QWidget* BuildEditors() { return nullptr; }
    // After the table's commands were made: commands of the kind's own (NewCommand), tooltips.
    virtual void CommandsBuilt() {}
    // After a group of the command tool bar was added, and after the last one.
    virtual void ToolBarGroupAdded(QToolBar& /*bar*/, size_t /*group*/) {}
    virtual void ToolBarBuilt(QToolBar& /*bar*/) {}
    // After the actions were updated: what else shows the state (step choosers, editors).
    virtual void ActionsUpdated() {}
    // The status line; without a state too.
    virtual QString StatusLine() const = 0;
    // What the object tree should show for the selection; none leaves the tree.
    virtual TQVXObject* TreeObject() const = 0;
    // The tree chose `object`: selects it when it is one of the item's; true when the selection changed.
    virtual bool SelectFromTree(TQVXObject& object) = 0;

private:
    // Answered by TEditItemWindowOf in the kind's own types.
    virtual bool AcceptState(TEditWindowState& state) = 0;
    virtual bool CanRunCommand(int command) const = 0;
    virtual bool CommandOn(int command) const = 0;
    virtual bool RunCommand(int command, double factor) = 0;
    virtual std::optional<int> KeyCommand(const QKeyEvent& event) const = 0;

    void TreeSelected(TQVXObject* object) override;
    void SelectionChanged();
    void SaveScreenshotAsked();

    TObjectHandle item_;
    TEditPanel* panel_ = nullptr;
    TEditViewActions* viewActions_ = nullptr;
    TEditWindowState* state_ = nullptr;
    QLabel* status_ = nullptr;
    std::map<int, QAction*> actions_;
};

// The frame in a kind's own command enum and window state type.
template <class TCommand, class TState> class TEditItemWindowOf : public TEditItemWindow {
public:
    TState* State() const { return static_cast<TState*>(EditState()); }
    QAction* Action(TCommand command) const { return ActionOf(static_cast<int>(command)); }
    bool Enabled(TCommand command) const { return CommandEnabled(static_cast<int>(command)); }
    using TEditItemWindow::Run;
    bool Run(TCommand command, double factor = 1) { return Run(static_cast<int>(command), factor); }

protected:
    using TEditItemWindow::TEditItemWindow;

    // The kind's state is being attached: it shows the item from now on.
    virtual void Attach(TState& state) = 0;
    // With a state attached: whether a command can run, whether a switch is on, and running it (false:
    // nothing ran).
    virtual bool CanRun(TCommand command) const = 0;
    virtual bool IsOn(TCommand /*command*/) const { return false; }
    virtual bool Execute(TCommand command, double factor) = 0;
    // The command of a key press, when it is one of the window's keys.
    virtual std::optional<TCommand> CommandForKey(const QKeyEvent& event) const = 0;

    // The look of a kind whose table and groups are in its own command enum.
    static TEditItemLook Look(std::string prefix, std::span<const TEditCommandDescOf<TCommand>> commands,
                              const std::vector<std::vector<TCommand>>& groups, bool screenshot = false) {
        TEditItemLook look;
        look.prefix = std::move(prefix);
        look.screenshot = screenshot;
        for (const auto& d : commands)
            look.commands.push_back({static_cast<int>(d.command), d.name, d.caption, d.text, d.hint, d.icon,
                                     d.keys, d.checkable});
        for (const auto& group : groups) {
            look.toolBarGroups.emplace_back();
            for (TCommand c : group)
                look.toolBarGroups.back().push_back(static_cast<int>(c));
        }
        return look;
    }

private:
    bool AcceptState(TEditWindowState& state) final {
        auto* own = dynamic_cast<TState*>(&state);
        if (own) Attach(*own);
        return own != nullptr;
    }
    bool CanRunCommand(int command) const final { return CanRun(static_cast<TCommand>(command)); }
    bool CommandOn(int command) const final { return IsOn(static_cast<TCommand>(command)); }
    bool RunCommand(int command, double factor) final {
        return Execute(static_cast<TCommand>(command), factor);
    }
    std::optional<int> KeyCommand(const QKeyEvent& event) const final {
        const std::optional<TCommand> c = CommandForKey(event);
        return c ? std::optional<int>(static_cast<int>(*c)) : std::nullopt;
    }
};

} // namespace qv
