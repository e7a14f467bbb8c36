// The control board: a group's controls as faders and switches, stepped with the keys and the wheel
// (1, Ctrl 10, Alt 100, Ctrl+Alt 0.1), dragged with the mouse, held to each fader's range; the panel
// editor applying a layout position by position; a take recorded from the faders; and screenshots of the
// control panel window and the editor.
#include "anim/ani_elements.h"
#include "anim/animation.h"
#include "anim/freehand_action.h"
#include "anim/sequences.h"
#include "input/control_panels.h"
#include "tests/gui/english_texts.h"
#include "tests/gui/modal_script.h"
#include "tests/support/test_env.h"
#include "ui/anim/control_board.h"
#include "ui/anim/control_panel_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

namespace {

using namespace qv;

class ControlBoard : public ::testing::Test {
protected:
    void SetUp() override {
        animation = std::make_unique<TAnimation>();
        animation->Initialize();
        auto& ana = animation->Variables().Analogue();
        for (const char* name : {"Neck", "Arm"}) {
            auto& v = static_cast<TAnaVariable&>(ana.AddVariable());
            v.SetItemName(name);
            v.Value().SetMin(-90);
            v.Value().SetMax(90);
            v.Value().SetValue(0);
            // The rest of -200 lies below the -90 minimum, so the Home key test can show a rest
            // value being held to the fader's range.
            v.Value().SetRest(-200);
            vars.push_back(&v);
        }
        light = &static_cast<TBinVariable&>(animation->Variables().Binary().AddVariable());
        light->SetItemName("Light");
        light->Value().SetValue(false);
        // The names were set after the variables were added, so the element names are marked dirty
        // before any control is bound to these elements.
        animation->Elements().MarkNamesDirty();
        window = std::make_unique<TFrmeControlPanelWindow>(*animation);
        TControlPanelSet& set = window->Panels();
        set.panels.emplace_back().name = "Desk";
        TControlGroup& g = set.panels[0].groups.emplace_back();
        g.name = "Head";
        g.AddControl(animation->Elements(), &Neck(), 0x00FFC000);
        g.AddControl(animation->Elements(), &light->BinElement(), 0x0000FF00);
        // A null element with no colour gives the placeholder control. The editor lists it as
        // "Dummy", and the layout test expects it as TControlKind::Placeholder at position 2.
        g.AddControl(animation->Elements(), nullptr, 0);
        g.AddControl(animation->Elements(), &vars[1]->AnaElement(), 0x000080FF);
        // The board reflects the group only after Refresh. The tests call it again whenever they
        // change values, poses or the sequence behind the window.
        window->Refresh();
        window->resize(420, 420);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        board = window->Board();
        board->setFocus();
    }
    // The window is reset first because it was built on *animation. The members' declaration order
    // would destroy them in the same order.
    void TearDown() override {
        window.reset();
        animation.reset();
    }
    TAniElmAna& Neck() { return vars[0]->AnaElement(); }
    bool Light() { return light->BinElement().Value(); }
    // Sends one synthetic wheel event, synchronously, at the centre of a strip, with (dx, dy) as
    // the angle delta and no pixel delta. A delta of 120 is one notch by Qt's convention, so each
    // call is one step, and the value can be checked right after the call.
    void Wheel(int strip, int dy, int dx = 0, Qt::KeyboardModifiers mods = {}) {
        const QPoint at = board->StripRect(strip).center();
        QWheelEvent e(at, board->mapToGlobal(at), QPoint(), QPoint(dx, dy), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(board, &e);
    }

    // Declared first, so it is constructed before the animation and window and destroyed after
    // them.
    qvtest::TEnglishTexts english;
    std::unique_ptr<TAnimation> animation;
    std::vector<TAnaVariable*> vars;
    TBinVariable* light = nullptr;
    std::unique_ptr<TFrmeControlPanelWindow> window;
    TControlBoard* board = nullptr;
};

// The fader maps pixels linearly, with the track's top at max and its bottom at min. For 45 in
// -90..90 over pixels 100..300: (90 - 45) / 180 * 200 = 50, and 100 + 50 = 150.
TEST_F(ControlBoard, StepSizesFollowTheModifiers) {
    EXPECT_DOUBLE_EQ(BoardStep({}), 1.0);
    EXPECT_DOUBLE_EQ(BoardStep(Qt::ControlModifier), 10.0);
    EXPECT_DOUBLE_EQ(BoardStep(Qt::AltModifier), 100.0);
    EXPECT_DOUBLE_EQ(BoardStep(Qt::ControlModifier | Qt::AltModifier), 0.1);
    EXPECT_DOUBLE_EQ(FaderValueAt(100, 100, 300, -90, 90), 90.0);
    EXPECT_DOUBLE_EQ(FaderValueAt(300, 100, 300, -90, 90), -90.0);
    EXPECT_DOUBLE_EQ(FaderValueAt(200, 100, 300, -90, 90), 0.0);
    EXPECT_EQ(FaderPixelOf(45, 100, 300, -90, 90), 150);
}

// Trace from 0: Up gives 1, Ctrl+Up gives 11, and Ctrl+Alt+Down gives 10.9. Alt+Up would reach 110
// and is held at 90. Ctrl+PageDown moves 100, from 90 to -10. Home goes to the rest and is held at
// -90.
TEST_F(ControlBoard, KeysStepTheCurrentFaderAndSwitch) {
    ASSERT_NE(window->CurrentGroup(), nullptr);
    EXPECT_EQ(board->Current(), 0);
    QTest::keyClick(board, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(Neck().Value(), 1.0);
    QTest::keyClick(board, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(Neck().Value(), 11.0);
    QTest::keyClick(board, Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier);
    // Compared with a tolerance, because 0.1 has no exact binary value and 11 - 0.1 need not equal
    // 10.9 exactly.
    EXPECT_NEAR(Neck().Value(), 10.9, 1e-9);
    QTest::keyClick(board, Qt::Key_Up, Qt::AltModifier); // held at the fader's max
    EXPECT_DOUBLE_EQ(Neck().Value(), 90.0);
    QTest::keyClick(board, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(Neck().Value(), -10.0);
    QTest::keyClick(board, Qt::Key_Home); // the rest (-200) held to the min
    EXPECT_DOUBLE_EQ(Neck().Value(), -90.0);

    // Right moves from the Neck fader to the Light switch. Up turns the switch on, Down turns it
    // off, and Space turned it on from off.
    QTest::keyClick(board, Qt::Key_Right);
    EXPECT_EQ(board->Current(), 1);
    EXPECT_FALSE(Light());
    QTest::keyClick(board, Qt::Key_Up);
    EXPECT_TRUE(Light());
    QTest::keyClick(board, Qt::Key_Down);
    EXPECT_FALSE(Light());
    QTest::keyClick(board, Qt::Key_Space);
    EXPECT_TRUE(Light());

    // The placeholder takes nothing; the last control is the end.
    QTest::keyClick(board, Qt::Key_Right);
    QTest::keyClick(board, Qt::Key_Up);
    // From the placeholder this reaches index 3. The next Right leaves the current control at 3.
    QTest::keyClick(board, Qt::Key_Right);
    QTest::keyClick(board, Qt::Key_Right);
    EXPECT_EQ(board->Current(), 3);
}

// Trace: one notch up gives 1, and Ctrl one notch down gives 1 - 10 = -9. Alt with a horizontal
// notch steps 100, to 91, which is held at 90. A wheel event on strip 1 also makes the switch
// current.
TEST_F(ControlBoard, TheWheelStepsTheControlUnderTheMouse) {
    Wheel(0, 120);
    EXPECT_DOUBLE_EQ(Neck().Value(), 1.0);
    Wheel(0, -120, 0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(Neck().Value(), -9.0);
    // Alt turns the wheel sideways.
    Wheel(0, 0, 120, Qt::AltModifier);
    EXPECT_DOUBLE_EQ(Neck().Value(), 90.0);
    Wheel(1, 120);
    EXPECT_TRUE(Light());
    EXPECT_EQ(board->Current(), 1);
    Wheel(1, -120);
    EXPECT_FALSE(Light());
}

// A press at the top of Arm's track sets 90 at once. Dragging 50 pixels below the track's bottom
// is held at -90 rather than going past the minimum. A plain click on the switch strip turns it
// on.
TEST_F(ControlBoard, MouseDragsAFaderAndClicksASwitch) {
    const QRect t = board->TrackRect(3);
    QTest::mousePress(board, Qt::LeftButton, {}, QPoint(t.center().x(), t.top()));
    EXPECT_DOUBLE_EQ(vars[1]->AnaElement().Value(), 90.0);
    QTest::mouseMove(board, QPoint(t.center().x(), t.bottom() + 50));
    EXPECT_DOUBLE_EQ(vars[1]->AnaElement().Value(), -90.0);
    QTest::mouseRelease(board, Qt::LeftButton, {}, QPoint(t.center().x(), t.bottom() + 50));
    QTest::mouseClick(board, Qt::LeftButton, {}, board->StripRect(1).center());
    EXPECT_TRUE(Light());
}

// The grab is saved only when QV_CONTROL_BOARD_SHOT names a file. Otherwise the test only checks
// that the window renders to a non-null image, with a pose and mixed values shown.
TEST_F(ControlBoard, Screenshot) {
    Neck().SetValue(35);
    Neck().CheckChange(true);
    light->BinElement().SetValue(true);
    vars[1]->AnaElement().SetValue(-60);
    window->Panels().panels[0].groups[0].AddPose("Nod");
    window->Refresh();
    QApplication::processEvents();
    const QImage shot = window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    if (const char* out = std::getenv("QV_CONTROL_BOARD_SHOT")) shot.save(out);
}

// Selects exactly `rows` of a list as a user's clicks would.
void SelectRows(QListWidget* list, std::initializer_list<int> rows) {
    // Clearing first leaves exactly the given rows selected. QListWidget::item returns null for a
    // row out of range, so each row must exist.
    list->clearSelection();
    for (int row : rows)
        list->item(row)->setSelected(true);
}

// Returns the item texts in row order, so whole lists can be compared with one QStringList
// equality.
QStringList Texts(QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Head holds Neck, Light, a placeholder and Arm, with the pose "Up" (Neck 30, Arm -20). The editor
// deletes Neck, moves Arm up to the front, makes a group "Arms" with Neck in it, and OK writes the
// layout by position: the first control now drives Arm and keeps the first position's pose value.
TEST_F(ControlBoard, TheEditorAppliesALayoutPositionByPosition) {
    TControlGroup& head = window->Panels().panels[0].groups[0];
    Neck().SetValue(30);
    vars[1]->AnaElement().SetValue(-20);
    head.AddPose("Up");
    // Stores the current values, Neck 30 and Arm -20, into pose index 0, the group's only pose.
    head.CapturePose(animation->Elements(), 0);
    window->Refresh();
    const std::string neck = Neck().GetPath(), arm = vars[1]->AnaElement().GetPath(),
                      lamp = light->BinElement().GetPath();
    qvtest::TModalScript script;
    script.Handle([&](QWidget* w) {
        auto* d = qobject_cast<TfrmEditControlPanel*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Groups()->currentText().toStdString(), "Head");
        EXPECT_EQ(Texts(d->Used()), (QStringList{QString::fromStdString(neck), QString::fromStdString(lamp),
                                                 "Dummy", QString::fromStdString(arm)}));
        EXPECT_TRUE(d->Available()->findItems(QString::fromStdString(neck), Qt::MatchExactly).isEmpty())
            << "a used element is not available";
        SelectRows(d->Used(), {0});
        d->Button("delete")->click();
        EXPECT_EQ(d->Available()->findItems(QString::fromStdString(neck), Qt::MatchExactly).size(), 1)
            << "back in the available list";
        // After Neck's row was deleted the list is Light, Dummy, Arm, so row 2 is Arm. Two Up
        // clicks bring it to row 0.
        SelectRows(d->Used(), {2});
        EXPECT_FALSE(d->Button("down")->isEnabled()) << "the last line";
        d->Button("up")->click();
        d->Button("up")->click();
        EXPECT_FALSE(d->Button("up")->isEnabled()) << "now the first line";
        EXPECT_EQ(Texts(d->Used()),
                  (QStringList{QString::fromStdString(arm), QString::fromStdString(lamp), "Dummy"}));
        // The name dialog opens inside the editor's loop; the rest follows once it closed.
        QTimer::singleShot(0, d, [&, d] {
            d->Button("newGroup")->click();
            EXPECT_EQ(d->Groups()->currentText().toStdString(), "Arms");
            EXPECT_EQ(d->Used()->count(), 0);
            const QList<QListWidgetItem*> found =
                d->Available()->findItems(QString::fromStdString(neck), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            d->Available()->clearSelection();
            found[0]->setSelected(true);
            d->Button("add")->click();
            EXPECT_EQ(Texts(d->Used()), (QStringList{QString::fromStdString(neck)}));
            if (const char* out = std::getenv("QV_CONTROL_PANEL_EDITOR_SHOT")) {
                d->Groups()->setCurrentIndex(0);
                QApplication::processEvents();
                d->grab().save(out);
            }
            d->Button("ok")->click();
        });
    });
    script.Handle([&](QWidget* w) {
        auto* name = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(name, nullptr);
        // The editor proposes "Control Group 1". The script replaces it with "Arms", which the
        // checks after the editor closes rely on.
        EXPECT_EQ(name->textValue().toStdString(), "Control Group 1") << "the proposed name";
        name->setTextValue("Arms");
        name->accept();
    });
    // The click is queued because the editor runs modally. Script.Wait spins the event loop, so
    // the handlers above act on each dialog in the order it opens.
    QTimer::singleShot(0, window.get(), [this] { window->EditButton()->click(); });
    script.Wait();
    ASSERT_TRUE(script.Done());

    TControlPanel& panel = window->Panels().panels[0];
    // Two groups: Head with its three remaining controls, and the new Arms with Neck.
    ASSERT_EQ(panel.groups.size(), 2u);
    const TControlGroup& edited = panel.groups[0];
    ASSERT_EQ(edited.controls.size(), 3u);
    EXPECT_EQ(edited.controls[0].path, arm);
    EXPECT_EQ(edited.controls[1].path, lamp);
    EXPECT_EQ(edited.controls[2].kind, TControlKind::Placeholder);
    EXPECT_DOUBLE_EQ(edited.controls[0].poseValues[0].ana, 30) << "the pose value stays with the position";
    EXPECT_EQ(panel.groups[1].name, "Arms");
    ASSERT_EQ(panel.groups[1].controls.size(), 1u);
    EXPECT_EQ(panel.groups[1].controls[0].path, neck);
    // The board shows the new layout.
    EXPECT_EQ(window->CurrentGroup(), &panel.groups[0]);
}

// Every control is deleted in the editor, then Cancel is clicked. The panel still has its four
// controls, so the editor's changes reach the panel only through OK.
TEST_F(ControlBoard, CancelInTheEditorLeavesThePanel) {
    qvtest::TModalScript script;
    script.Handle([&](QWidget* w) {
        auto* d = qobject_cast<TfrmEditControlPanel*>(w);
        ASSERT_NE(d, nullptr);
        d->Used()->selectAll();
        d->Button("delete")->click();
        EXPECT_EQ(d->Used()->count(), 0);
        d->Button("cancel")->click();
    });
    QTimer::singleShot(0, window.get(), [this] { window->EditButton()->click(); });
    script.Wait();
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(window->Panels().panels[0].groups[0].controls.size(), 4u);
}

// Record armed, the animation plays and the Neck fader moves with the keys; stopping writes the take as a
// drawn curve on a new channel, which then plays the fader's values back with the fader untouched.
TEST_F(ControlBoard, ATakeRecordedFromTheFadersPlaysBack) {
    RegisterFreeHandAction();
    vars[0]->SetInitToRest(false); // Neck keeps its value from frame to frame
    TSequence& sequence = animation->Sequences().CreateSequence(nullptr, false, 8000, {}, false);
    // The sequence starts with one channel. The take adds two more, so Neck's curve is on channel
    // 1 and Arm's on channel 2.
    sequence.Channels().CreateChannels(nullptr, 1, false, false);
    animation->SetMainSequence(&sequence);
    window->Refresh();
    // The window is refreshed after the main sequence is set, and only then is Record expected to
    // be enabled.
    ASSERT_TRUE(window->RecordButton()->isEnabled());
    window->RecordButton()->click();
    ASSERT_TRUE(window->RecordButton()->isChecked());
    TAnimationPlayback& p = animation->Playback();
    p.SetMode(pmPlay);
    // The frames as the clock brings them (stepped here, so the test does not wait on the clock).
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            p.Tick();
            animation->Evaluate();
        }
    };
    frames(3);
    board->setFocus();
    // Five Ctrl+Up steps of 10 take Neck from 0 to 50. Two frames between steps let the take
    // sample each new value.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(board, Qt::Key_Up, Qt::ControlModifier);
        frames(2);
    }
    EXPECT_DOUBLE_EQ(Neck().Value(), 50.0) << "the fader holds against the playback";
    const int32_t last = p.CurrentFrame();
    p.SetMode(pmStop);
    animation->Evaluate(); // the evaluation the stop asks for
    QApplication::processEvents();
    EXPECT_FALSE(window->RecordButton()->isChecked()) << "the take is written and Record pops out";
    // Two curves, one per fader (Neck and Arm). The Light switch adds none.
    EXPECT_TRUE(window->Status()->text().contains("Take written: 2 curve(s)"))
        << window->Status()->text().toStdString();
    // A channel per fader of the group (Neck, then Arm); the switch has no drawn curve.
    ASSERT_EQ(sequence.Channels().Count(), 3);
    EXPECT_EQ(sequence.Channels().At(2)->DefAnaTarget(), &vars[1]->AnaElement());
    TAniActions& actions = sequence.Channels().At(1)->Actions();
    ASSERT_EQ(actions.Count(), 1);
    auto* take = dynamic_cast<TFreeHandAniAction*>(actions.At(0));
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(take->Gen().target, &Neck());
    const std::vector<double>& samples = take->Samples().Samples();
    // The first sample is Neck's value before any key (0), and the last is 50 after five steps.
    EXPECT_DOUBLE_EQ(samples.front(), 0.0);
    EXPECT_DOUBLE_EQ(samples.back(), 50.0);
    EXPECT_TRUE(std::is_sorted(samples.begin(), samples.end())) << "the fader only went up";

    // Played again with the fader untouched: the curve drives Neck.
    Neck().SetValue(-70);
    p.SetMode(pmPlay);
    p.SetCurrentFrame(last);
    animation->Evaluate();
    EXPECT_DOUBLE_EQ(Neck().Value(), 50.0);
    p.SetMode(pmStop);
}

// The editor is built directly on the panel with group index 1, the empty "Legs". Switching to
// index 0 shows Head's four controls, with the placeholder as "Dummy" in row 2. With nothing
// selected, add and delete are disabled, while OK stays enabled.
TEST_F(ControlBoard, TheEditorOpensOnTheBoardsGroupWithItsButtonsSet) {
    window->Panels().panels[0].groups.emplace_back().name = "Legs";
    TfrmEditControlPanel editor(*animation, window->Panels().panels[0], 1);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    EXPECT_EQ(editor.Groups()->currentText().toStdString(), "Legs");
    EXPECT_EQ(editor.Used()->count(), 0);
    editor.Groups()->setCurrentIndex(0);
    EXPECT_EQ(editor.Used()->count(), 4);
    EXPECT_EQ(editor.Used()->item(2)->text().toStdString(), "Dummy");
    EXPECT_FALSE(editor.Button("add")->isEnabled()) << "nothing chosen yet";
    EXPECT_FALSE(editor.Button("delete")->isEnabled());
    EXPECT_FALSE(editor.Button("delUnbound")->isEnabled()) << "no control lost its element";
    EXPECT_TRUE(editor.Button("ok")->isEnabled());
}

} // namespace
