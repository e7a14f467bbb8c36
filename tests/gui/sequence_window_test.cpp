// The sequence window in the studio, driven as a user would: the window opened for a sequence of a
// package's animation, actions added by kind with the mouse, moved by dragging (a refused drop shows the
// red ghost and changes nothing), lamps toggled, the selection walked with the keys, a channel deleted
// after the question, and a picture of a few channels with actions of several kinds.
#include "anim/animation.h"
#include "anim/sequence_window_state.h"
#include "anim/sequences.h"
#include "app/message_keys.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "tests/anim/test_actions.h"
#include "tests/gui/modal_script.h"
#include "tests/gui/studio_test.h"
#include "tests/support/test_env.h"
#include "ui/anim/seq_edit_panel.h"
#include "ui/anim/sequence_window.h"
#include "ui/common/studio_managers.h"
#include "ui/workspace/studio.h"
#include "ui/workspace/window_manager.h"
#include "ui/workspace/workspace_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace qv;
using namespace qv::test;

using qvtest::WaitFor;

// Each test gets a studio with a fresh package holding one animation, whose sequence "Walk" is
// what the sequence window shows. The helpers below place test actions, send mouse and key events
// to the edit panel, and turn a time in a column into a viewport point.
class SequenceWindow : public qvtest::TStudioTest {
protected:
    void SetUp() override {
        static bool registered = false;
        // The static flag makes the test action kinds register once per process, while SetUp runs
        // for every test.
        if (!registered) RegisterTestActions(), registered = true;
        main = Start();
        ASSERT_NE(main, nullptr);
        TQVXPackage& package = PackageManager->NewPackageIn(false);
        auto* animations = dynamic_cast<TAnimations*>(package.Container(TStdContainer::Animations));
        ASSERT_NE(animations, nullptr);
        TAnimation& animation = animations->AddAnimation();
        // A 4000 ms sequence is created with four channels, which the tests address as channels 0
        // to 3.
        sequence =
            &animation.Sequences().CreateSequence(WindowManager->CurrentWorkspace(), false, 4000, "Walk");
        ASSERT_EQ(sequence->Channels().Count(), 4);
    }
    // Opens the window the way the object tree does and waits for its state.
    TFrmeSequenceWindow* Open() {
        TFrmeSequenceWindow* frame = qvtest::OpenSequenceWindow(main, *sequence);
        if (frame) {
            frame->Panel()->SetTimeStep(250); // the configured 50 ms puts a few seconds far below the window
            frame->Panel()->setFocus();
            // Pending events are processed so that the new time step and the layout are in place
            // before the tests read positions from it.
            QApplication::processEvents();
        }
        return frame;
    }
    TChannel& Channel(int i) const { return *sequence->Channels().At(i); }
    // Actions are created with no workspace, at `offset`. Only generic implemented kinds have a
    // Gen() duration, so if constexpr keeps the other kinds compiling. A duration of 0 keeps the
    // kind's default.
    template <class T> T& Add(int channel, int32_t offset, int32_t duration = 0) {
        auto& a = static_cast<T&>(
            Channel(channel).Actions().CreateAction(nullptr, T::kItemClass, 0, nullptr, offset));
        if constexpr (std::is_base_of_v<TGenImpAniAction, T>)
            if (duration) a.Gen().duration = duration, a.Changed(true, true);
        return a;
    }
    static void Mouse(TSeqEditPanel* panel, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
        QWidget* v = panel->viewport();
        // The event goes synchronously to the viewport, which receives a scroll area's mouse
        // input. `button` is NoButton for moves and Left for press and release, while `buttons` is
        // the state after the event, so a release passes NoButton.
        QMouseEvent e(type, QPointF(pos), v->mapToGlobal(QPointF(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(v, &e);
    }
    static void Click(TSeqEditPanel* panel, QPoint pos) {
        Mouse(panel, QEvent::MouseButtonPress, pos, Qt::LeftButton);
        Mouse(panel, QEvent::MouseButtonRelease, pos, Qt::NoButton);
    }
    static void Key(TSeqEditPanel* panel, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Keys go to the panel itself, not to its viewport, since the panel handles the keyboard.
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(panel, &e);
    }
    // The viewport point of `time` in a column: the place mode's target there.
    static QPoint At(TSeqEditPanel* panel, int column, int64_t time) {
        const TSeqLayout& l = panel->Layout();
        // `time` must be on the layout grid: the first entry at or after it has to have exactly
        // that time. For example, 1000 at a 250 ms step is an entry, but 1100 is not.
        const int64_t k = l.FirstEntryNotBefore(time);
        EXPECT_EQ(l.Entry(k).time, time);
        // The point is 2 pixels down from the entry's y, at the column's place position.
        return panel->PlaceAt(column, l.Entry(k).y) + QPoint(0, 2);
    }

    TFrmWorkSpace* main = nullptr;
    TSequence* sequence = nullptr;
};

TEST_F(SequenceWindow, AddsByKindWithTheMouseAndMovesByDraggingUnlessRefused) {
    TFrmeSequenceWindow* frame = Open();
    ASSERT_NE(frame, nullptr);
    TSeqEditPanel* panel = frame->Panel();
    // The add menu lists the registered kinds after "no class".
    QAction* ramp = frame->Command("actAAaniActionTestRamp");
    ASSERT_NE(ramp, nullptr);
    EXPECT_TRUE(frame->AddMenu()->actions().contains(ramp));
    ASSERT_TRUE(ramp->isEnabled());
    ramp->trigger();
    EXPECT_EQ(panel->Mode(), TSeqPanelMode::Place);
    Mouse(panel, QEvent::MouseMove, At(panel, 1, 500), Qt::NoButton);
    EXPECT_TRUE(panel->PlaceTarget().valid);
    EXPECT_EQ(panel->PlaceTarget().time, 500);
    Click(panel, At(panel, 1, 500));
    ASSERT_EQ(Channel(1).Actions().Count(), 1);
    TAniAction* added = Channel(1).Actions().At(0);
    EXPECT_EQ(added->Offset(), 500);
    EXPECT_EQ(panel->Selection().action, added) << "the new action is selected";
    EXPECT_EQ(panel->Mode(), TSeqPanelMode::Normal) << "without batch add one action is added";
    // When a workspace exists, the new action also becomes the studio's current object.
    EXPECT_EQ(WindowManager->CurrentWorkspace() ? main->CurrentObject() : nullptr, added);

    // The blocker occupies channel 2 from 2000 to 3000. Relayout is needed because it was added
    // behind the panel's back.
    auto& blocker = Add<TRampTestAction>(2, 2000, 1000);
    panel->Relayout();
    // Dragging the selected action onto a free place of another channel moves it there.
    const QPoint from = panel->ActionRect(added).center();
    Mouse(panel, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // Moving with the button held after a press on the selected action turns the drag into place
    // mode, with the action as the thing being placed.
    Mouse(panel, QEvent::MouseMove, At(panel, 3, 1000), Qt::LeftButton);
    EXPECT_EQ(panel->Mode(), TSeqPanelMode::Place);
    EXPECT_TRUE(panel->PlaceTarget().valid);
    Mouse(panel, QEvent::MouseButtonRelease, At(panel, 3, 1000), Qt::NoButton);
    EXPECT_EQ(panel->Mode(), TSeqPanelMode::Normal);
    ASSERT_EQ(Channel(3).Actions().Count(), 1);
    EXPECT_EQ(added->GetChannel(), &Channel(3));
    EXPECT_EQ(added->Offset(), 1000);

    // Onto the blocker: the ghost is red with the overlap text, and the drop changes nothing.
    panel->Relayout();
    Mouse(panel, QEvent::MouseButtonPress, panel->ActionRect(added).center(), Qt::LeftButton);
    // 20 pixels below the 2000 entry falls within the blocker's span, so the target exists but is
    // not valid.
    const QPoint onBlocker = At(panel, 2, 2000) + QPoint(0, 20);
    Mouse(panel, QEvent::MouseMove, onBlocker, Qt::LeftButton);
    ASSERT_TRUE(panel->PlaceTarget().hasTarget)
        << onBlocker.x() << "," << onBlocker.y() << " in " << panel->viewport()->width() << "x"
        << panel->viewport()->height();
    EXPECT_FALSE(panel->PlaceTarget().valid);
    EXPECT_EQ(panel->PlaceTarget().messageKey, mkOverlaps);
    const QImage ghost = panel->viewport()->grab().toImage();
    // PlaceAt gives the column's centre x. Going half a column width left, less 2 pixels, and 2
    // pixels down lands inside the ghost's 2-pixel frame at its top left.
    const QPoint corner = panel->PlaceAt(2, panel->PlaceTarget().y) -
                          QPoint(panel->Layout().Columns()[2].width / 2 - 2, -2); // inside the 2-pixel frame
    EXPECT_EQ(QColor(ghost.pixel(corner)), QColor(Qt::red));
    Mouse(panel, QEvent::MouseButtonRelease, onBlocker, Qt::NoButton);
    EXPECT_EQ(added->GetChannel(), &Channel(3));
    EXPECT_EQ(added->Offset(), 1000);
    EXPECT_EQ(blocker.Offset(), 2000);
    EXPECT_EQ(Channel(2).Actions().Count(), 1);
}

// The end of the selected action's bar follows the mouse to a grid time, never past the next action;
// Shift+Up and Shift+Down take a time step off or add one.
TEST_F(SequenceWindow, DraggingABarsEndOrShiftArrowsResizeTheAction) {
    // The first ramp covers 0..1000 and the second starts at 2000. That start is the limit for
    // resizing the first.
    auto& first = Add<TRampTestAction>(0, 0, 1000);
    Add<TRampTestAction>(0, 2000, 500);
    TFrmeSequenceWindow* frame = Open();
    ASSERT_NE(frame, nullptr);
    TSeqEditPanel* panel = frame->Panel();
    panel->SelectAction(&first);
    QApplication::processEvents();
    // The bar's end is recomputed on each call, because every resize changes the layout.
    auto barEnd = [&] {
        int row = -1, column = -1;
        EXPECT_TRUE(panel->Layout().Find(&first, row, column));
        return panel->PlaceAt(column, panel->Layout().Rows()[static_cast<size_t>(row)].cells[0].barEnd);
    };
    const QPoint from = barEnd();
    Mouse(panel, QEvent::MouseMove, from, Qt::NoButton);
    // Hovering over the bar's end must show the vertical resize cursor before a press there starts
    // a resize rather than a move.
    EXPECT_EQ(panel->viewport()->cursor().shape(), Qt::SizeVerCursor);
    Mouse(panel, QEvent::MouseButtonPress, from, Qt::LeftButton);
    Mouse(panel, QEvent::MouseMove, At(panel, 0, 1500), Qt::LeftButton);
    Mouse(panel, QEvent::MouseButtonRelease, At(panel, 0, 1500), Qt::NoButton);
    EXPECT_EQ(first.Duration(), 1500);
    EXPECT_EQ(panel->Selection().action, &first) << "a resize keeps the selection";

    // Past the next action's start it stops there.
    Mouse(panel, QEvent::MouseButtonPress, barEnd(), Qt::LeftButton);
    Mouse(panel, QEvent::MouseMove, At(panel, 0, 2250), Qt::LeftButton);
    Mouse(panel, QEvent::MouseButtonRelease, At(panel, 0, 2250), Qt::NoButton);
    // A drop at 2250 stops at the next action's start: 2000 − 0 = 2000.
    EXPECT_EQ(first.Duration(), 2000);

    Key(panel, Qt::Key_Up, Qt::ShiftModifier);
    // Shift+Up takes one 250 ms step off: 2000 → 1750. The two Shift+Down presses would reach 2250
    // but stop at 2000 again.
    EXPECT_EQ(first.Duration(), 1750);
    Key(panel, Qt::Key_Down, Qt::ShiftModifier);
    Key(panel, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(first.Duration(), 2000);
    // Resizing neither creates nor deletes actions.
    EXPECT_EQ(Channel(0).Actions().Count(), 2);
}

TEST_F(SequenceWindow, LampsToggleAndKeysWalkTheSelection) {
    // The layout here is: a, an instant set on channel 0 at 1000; b, a ramp on channel 1 over
    // 500..1500; c, a ramp on channel 1 over 2000..2500; channels 2 and 3 are empty.
    auto& a = Add<TSetTestAction>(0, 1000);
    auto& b = Add<TRampTestAction>(1, 500, 1000);
    auto& c = Add<TRampTestAction>(1, 2000, 500);
    TFrmeSequenceWindow* frame = Open();
    ASSERT_NE(frame, nullptr);
    TSeqEditPanel* panel = frame->Panel();
    panel->Relayout();

    // The lamp of an action and of a channel.
    Click(panel, TSeqEditPanel::LampCell(panel->ActionRect(&b)).center());
    EXPECT_FALSE(b.Enabled());
    EXPECT_EQ(panel->Selection().action, &b);
    const QRect header = panel->HeaderRect(2);
    // A click 10 pixels in from the header's right edge hits channel 2's lamp. It also selects the
    // channel, which is why the Space below toggles it back.
    Click(panel, QPoint(header.right() - 10, header.center().y()));
    EXPECT_FALSE(Channel(2).Enabled());
    Key(panel, Qt::Key_Space);
    EXPECT_TRUE(Channel(2).Enabled()) << "Space toggles the selected channel";

    panel->SelectAction(&a);
    Key(panel, Qt::Key_Right); // 500 and 2000 are 500 and 1000 away from 1000
    EXPECT_EQ(panel->Selection().action, &b);
    Key(panel, Qt::Key_Down);
    // Down moves to the next action in the same channel, from b to c.
    EXPECT_EQ(panel->Selection().action, &c);
    Key(panel, Qt::Key_Down); // past the last action of channel 1: the next channel with actions, wrapping
    EXPECT_EQ(panel->Selection().action, &a);
    // Left from channel 0 wraps to channel 3. With no actions there, only the channel is selected.
    Key(panel, Qt::Key_Left); // channel 3 has no actions
    EXPECT_EQ(panel->Selection().channel, &Channel(3));
    EXPECT_EQ(panel->Selection().action, nullptr);
    Key(panel, Qt::Key_Space);
    EXPECT_FALSE(Channel(3).Enabled());

    // Zoom keys and the stored state.
    const int32_t step = panel->TimeStep();
    Key(panel, Qt::Key_Plus);
    // Plus zooms by taking 50 ms off the time step but never goes below 50: 250 → 200.
    EXPECT_EQ(panel->TimeStep(), std::max(50, step - 50));
    Key(panel, Qt::Key_T);
    EXPECT_TRUE(panel->Thin());
    // In thin mode each of the four channels is 72 pixels wide.
    EXPECT_EQ(panel->Layout().TotalWidth(), 4 * 72);
    EXPECT_TRUE(frame->State()->thinChannels);
    EXPECT_EQ(frame->State()->curChannel, Channel(3).GetName());

    // Control+Delete asks, then deletes the channel.
    qvtest::TModalScript script;
    script.Answer("", TMsgButton::Yes);
    // The key is sent from the event loop that Wait runs, so the confirmation that Control+Delete
    // opens is answered by the script instead of blocking the test.
    QTimer::singleShot(0, panel, [panel] { Key(panel, Qt::Key_Delete, Qt::ControlModifier); });
    script.Wait();
    EXPECT_EQ(sequence->Channels().Count(), 3);
    EXPECT_EQ(panel->Selection().channel, nullptr);
}

TEST_F(SequenceWindow, ChannelsMoveByTheirHeaderAndBatchAddStaysInAddMode) {
    TFrmeSequenceWindow* frame = Open();
    ASSERT_NE(frame, nullptr);
    TSeqEditPanel* panel = frame->Panel();
    TChannel* last = &Channel(3);
    // A point 20 pixels left of the header centre stays clear of the lamp near the header's right
    // edge.
    const QPoint header = panel->HeaderRect(3).center() - QPoint(20, 0);
    Click(panel, header); // selects
    EXPECT_EQ(panel->Selection().channel, last);
    Mouse(panel, QEvent::MouseButtonPress, header, Qt::LeftButton); // arms the drag
    const QPoint first = panel->HeaderRect(0).center() + QPoint(0, 200);
    // A press on an already selected header, followed by a move with the button held, enters
    // channel-move mode. Dropping over channel 0 puts the last channel first.
    Mouse(panel, QEvent::MouseMove, first, Qt::LeftButton);
    EXPECT_EQ(panel->Mode(), TSeqPanelMode::ChannelMove);
    Mouse(panel, QEvent::MouseButtonRelease, first, Qt::NoButton);
    EXPECT_EQ(sequence->Channels().At(0), last);
    EXPECT_EQ(panel->Mode(), TSeqPanelMode::Normal);

    // With batch add on, placing an action does not return to normal mode, so a single pick of the
    // kind adds any number of actions.
    frame->Command("actAAAddBatch")->trigger();
    EXPECT_TRUE(panel->BatchAdd());
    frame->Command("actAAaniActionTestSet")->trigger();
    Click(panel, At(panel, 1, 0));
    Click(panel, At(panel, 1, 0)); // the row of the first one: a second instant action at 0
    EXPECT_EQ(Channel(1).Actions().Count(), 2);
    EXPECT_EQ(panel->Mode(), TSeqPanelMode::Place);
    // S leaves place mode, and the "no class" command becomes checked again.
    Key(panel, Qt::Key_S);
    EXPECT_EQ(panel->Mode(), TSeqPanelMode::Normal);
    EXPECT_TRUE(frame->Command("actAANone")->isChecked());
    // The two instant actions at time 0 in channel 1 take two rows of the layout.
    EXPECT_EQ(panel->Layout().Rows().size(), 2u);
}

TEST_F(SequenceWindow, AReopenedWindowTakesItsStoredSettingsAndSelection) {
    auto& jump = Add<TSetTestAction>(2, 750);
    TFrmeSequenceWindow* frame = Open();
    ASSERT_NE(frame, nullptr);
    TSequenceWindowState& state = *frame->State();
    state.thinChannels = true;
    state.showInfo = false;
    state.timeStep = 1000;
    state.curAction = jump.GetName();
    // StateAttached applies the stored state to the panel, including the selection found by action
    // name. The state fields themselves are kept as set.
    frame->StateAttached(state);
    TSeqEditPanel* panel = frame->Panel();
    EXPECT_TRUE(panel->Thin());
    EXPECT_FALSE(panel->ShowInfo());
    EXPECT_EQ(panel->TimeStep(), 1000);
    EXPECT_EQ(panel->Selection().action, &jump);
    EXPECT_TRUE(state.thinChannels);
    EXPECT_EQ(state.timeStep, 1000);
    EXPECT_TRUE(frame->Command("actChThin")->isChecked());
    // The info line names the selected action, even though showing info is off.
    EXPECT_TRUE(frame->InfoLine().contains(QString::fromStdString(jump.GetName())));
}

TEST_F(SequenceWindow, PictureOfChannelsWithActionsOfSeveralKinds) {
    auto& set = Add<TSetTestAction>(0, 0);
    Add<TRampTestAction>(0, 500, 1500);
    Add<TSetTestAction>(0, 2500);
    Add<TCopyTestAction>(1, 250, 2000);
    Add<TSetTestAction>(2, 1000);
    // Two set actions at the same time on channel 2 show how simultaneous actions are drawn.
    Add<TSetTestAction>(2, 1000);
    auto& ref = Add<TSeqRefTestAction>(3, 1100);
    // The reference action's duration is assigned directly on the field, as this kind has no
    // Gen().
    ref.duration = 1400;
    set.SetEnabled(false);
    TFrmeSequenceWindow* frame = Open();
    ASSERT_NE(frame, nullptr);
    TSeqEditPanel* panel = frame->Panel();
    panel->SetTimeStep(250);
    panel->SelectAction(&ref);
    frame->resize(900, 720);
    QApplication::processEvents();
    // The mouse hovers near, but off the centre of, the selected reference action, so its hover
    // look is in the picture.
    const QPoint hover = panel->ActionRect(&ref).center() - QPoint(20, 8);
    Mouse(panel, QEvent::MouseMove, hover, Qt::NoButton);
    QApplication::processEvents();
    const QImage picture = frame->grab().toImage();
    // The picture goes to a "screenshots" folder beside the test binary folder; create_directories
    // leaves it in place if it already exists.
    const fs::path dir = qvtest::BinDir().parent_path() / "screenshots";
    fs::create_directories(dir);
    const fs::path out = dir / "sequence-window.png";
    EXPECT_TRUE(picture.save(QString::fromStdString(out.string())));
    EXPECT_GT(picture.width(), 800);
}

} // namespace
