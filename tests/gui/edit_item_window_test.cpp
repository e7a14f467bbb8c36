// The editing windows' shared frame with a kind of its own, as a new kind of editing window uses it: the
// widgets and commands built from the kind's look, the state handed to the panel, the commands'
// enabled and checked state and the status line, the window's keys before the panel's, nudges as the
// window's commands, and a state that goes first.

#include "app/key_text.h"
#include "app/message_keys.h"
#include "model/qvx_object.h"
#include "rig/edit_window_state.h"
#include "tests/gui/studio_test.h"
#include "ui/rig/edit_item_window.h"
#include "ui/rig/edit_panel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

namespace {

using namespace qv;
using qvtest::Key;
using qvtest::WaitFor;

enum class TNoteCommand { Mark, Unmark, Pin };

// A window state that counts marks (at most three) and keeps a pin switch.
class TNoteState : public TEditWindowState {
public:
    int marks = 0;
    bool pinned = false;
    std::vector<double> factors;
};

// The smallest kind: a command table, one extra editor row, keys M and U.
class TNoteWindow : public TEditItemWindowOf<TNoteCommand, TNoteState> {
public:
    explicit TNoteWindow(TQVXObject& item, bool screenshot) : TEditItemWindowOf(item, nullptr) {
        static const TEditCommandDescOf<TNoteCommand> kCommands[] = {
            {TNoteCommand::Mark, "actMark", mkAdd, nullptr, mkAdd, "RC_24_PARTEDITPOINTADD", "M", false},
            {TNoteCommand::Unmark, "actUnmark", -1, "Unmark", mkDelete, nullptr, nullptr, false},
            {TNoteCommand::Pin, "actPin", mkShowAll, nullptr, mkShowAll, "RC_24_PARTEDITDIGREVISALL", nullptr,
             true},
        };
        Build(Look("note", kCommands, {{TNoteCommand::Mark, TNoteCommand::Unmark}, {TNoteCommand::Pin}},
                   screenshot));
    }
    QWidget* editors = nullptr;
    TNoteState* attached = nullptr;

private:
    void Attach(TNoteState& state) override { attached = &state; }
    QWidget* BuildEditors() override { return editors = new QLabel("editors", this); }
    bool CanRun(TNoteCommand c) const override {
        switch (c) {
        case TNoteCommand::Mark:
            return State()->marks < 3;
        case TNoteCommand::Unmark:
            return State()->marks > 0;
        case TNoteCommand::Pin:
            return true;
        }
        return false;
    }
    bool IsOn(TNoteCommand c) const override { return c == TNoteCommand::Pin && State()->pinned; }
    bool Execute(TNoteCommand c, double factor) override {
        TNoteState& s = *State();
        s.factors.push_back(factor);
        if (c == TNoteCommand::Pin) s.pinned = !s.pinned;
        s.marks += c == TNoteCommand::Mark ? 1 : c == TNoteCommand::Unmark ? -1 : 0;
        return true;
    }
    QString StatusLine() const override {
        return State() ? QString("Marks: %1").arg(State()->marks) : QString("gone");
    }
    TQVXObject* TreeObject() const override { return nullptr; }
    bool SelectFromTree(TQVXObject&) override { return false; }
    std::optional<TNoteCommand> CommandForKey(const QKeyEvent& event) const override {
        if (event.key() == Qt::Key_M) return TNoteCommand::Mark;
        if (event.key() == Qt::Key_U) return TNoteCommand::Unmark;
        return std::nullopt;
    }
};

QString Text(int key) {
    return QString::fromStdString(KeyText(key));
}

TEST(EditItemWindow, AKindGetsItsToolBarsPanelAndStatusLineFromItsLook) {
    TQVXObject item;
    for (bool screenshot : {false, true}) {
        TNoteWindow window(item, screenshot);
        auto* bar = window.findChild<QToolBar*>("noteToolBar");
        auto* viewBar = window.findChild<QToolBar*>("noteViewToolBar");
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(viewBar, nullptr);
        EXPECT_EQ(window.findChild<TEditPanel*>("noteView"), window.Panel());
        ASSERT_NE(window.findChild<QLabel*>("noteStatus"), nullptr);
        // Top to bottom: commands, views, the kind's editors, the panel, the status line.
        auto* layout = qobject_cast<QVBoxLayout*>(window.layout());
        ASSERT_NE(layout, nullptr);
        ASSERT_EQ(layout->count(), 5);
        EXPECT_EQ(layout->itemAt(0)->widget(), bar);
        EXPECT_EQ(layout->itemAt(1)->widget(), viewBar);
        EXPECT_EQ(layout->itemAt(2)->widget(), window.editors);
        EXPECT_EQ(layout->itemAt(3)->widget(), window.Panel());
        EXPECT_EQ(layout->itemAt(4)->widget(), window.findChild<QLabel*>("noteStatus"));

        // The groups, separated; the table's texts, tooltips with their keys and switches.
        QStringList shown;
        for (QAction* a : bar->actions())
            shown << (a->isSeparator() ? "|" : a->objectName());
        EXPECT_EQ(shown.join(" ").toStdString(), "actMark actUnmark | actPin");
        QAction* mark = window.Action(TNoteCommand::Mark);
        EXPECT_EQ(mark->text(), Text(mkAdd));
        EXPECT_EQ(mark->toolTip(), Text(mkAdd) + " (M)");
        EXPECT_EQ(mark->statusTip(), Text(mkAdd));
        EXPECT_FALSE(mark->isCheckable());
        QAction* unmark = window.Action(TNoteCommand::Unmark);
        EXPECT_EQ(unmark->text(), "Unmark");
        EXPECT_EQ(unmark->toolTip(), Text(mkDelete));
        EXPECT_TRUE(window.Action(TNoteCommand::Pin)->isCheckable());

        // The view tool bar ends in the render mode, then the screenshot when the kind wants one.
        QStringList ends;
        for (QAction* a : viewBar->actions())
            if (a->objectName().startsWith("actNote")) ends << a->objectName();
        EXPECT_EQ(ends.join(" ").toStdString(),
                  screenshot ? "actNoteRenderMode actNoteScreenshot" : "actNoteRenderMode");
        EXPECT_EQ(viewBar->actions().back()->objectName().toStdString(),
                  screenshot ? "actNoteScreenshot" : "actNoteRenderMode");
    }
}

TEST(EditItemWindow, TheStateDrivesTheCommandsAndTheWindowsKeysComeFirst) {
    TQVXObject item;
    TNoteWindow window(item, false);
    window.resize(700, 500);
    window.show();
    ASSERT_TRUE(WaitFor([&] { return window.Panel()->GLReady(); }));
    // Without a state nothing runs.
    EXPECT_FALSE(window.Run(TNoteCommand::Pin));
    auto state = std::make_unique<TNoteState>();
    window.StateAttached(*state);
    EXPECT_EQ(window.attached, state.get());
    EXPECT_EQ(window.State(), state.get());
    EXPECT_EQ(window.Panel()->Provider(), state.get());
    EXPECT_EQ(state->View(), window.Panel());
    auto* status = window.findChild<QLabel*>("noteStatus");
    EXPECT_EQ(status->text(), "Marks: 0");
    EXPECT_TRUE(window.Action(TNoteCommand::Mark)->isEnabled());
    EXPECT_FALSE(window.Action(TNoteCommand::Unmark)->isEnabled());

    // A command runs from its action, and the actions and the status line follow.
    window.Action(TNoteCommand::Pin)->trigger();
    EXPECT_TRUE(state->pinned);
    EXPECT_TRUE(window.Action(TNoteCommand::Pin)->isChecked());
    // The window's keys reach it before the panel's: M marks instead of choosing the move mode.
    const TMouseMode mode = window.Panel()->Views().CurrentView().mouseMode;
    for (int i = 0; i < 4; ++i)
        Key(window.Panel(), Qt::Key_M);
    EXPECT_EQ(state->marks, 3);
    EXPECT_EQ(status->text(), "Marks: 3");
    EXPECT_FALSE(window.Action(TNoteCommand::Mark)->isEnabled());
    EXPECT_TRUE(window.Action(TNoteCommand::Unmark)->isEnabled());
    EXPECT_EQ(window.Panel()->Views().CurrentView().mouseMode, mode) << "a disabled command's key is kept";
    // Other keys are the panel's.
    Key(window.Panel(), Qt::Key_R);
    EXPECT_EQ(window.Panel()->Views().CurrentView().mouseMode, TMouseMode::Rotate);

    // The state asks the window to run one of its commands (a keyboard nudge) with a factor.
    ASSERT_TRUE(state->onRunCommand);
    EXPECT_TRUE(state->onRunCommand(static_cast<int>(TNoteCommand::Unmark), 10));
    EXPECT_EQ(state->factors.back(), 10);
    EXPECT_EQ(status->text(), "Marks: 2");

    // A state that goes first leaves the panel empty and the commands disabled.
    state.reset();
    EXPECT_EQ(window.State(), nullptr);
    EXPECT_EQ(window.Panel()->Provider(), nullptr);
    EXPECT_FALSE(window.Action(TNoteCommand::Pin)->isEnabled());
    EXPECT_EQ(status->text(), "gone");
}

} // namespace
