// The control board: a group's controls as faders and switches, stepped with the keys and the wheel
// (1, Ctrl 10, Alt 100, Ctrl+Alt 0.1), dragged with the mouse, held to each fader's range; and a
// screenshot of the control panel window.
#include "anim/ani_elements.h"
#include "anim/animation.h"
#include "input/control_panels.h"
#include "tests/gui/english_texts.h"
#include "tests/support/test_env.h"
#include "ui/anim/control_board.h"

#include <gtest/gtest.h>

#include <QApplication>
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
            v.Value().SetRest(-200);
            vars.push_back(&v);
        }
        light = &static_cast<TBinVariable&>(animation->Variables().Binary().AddVariable());
        light->SetItemName("Light");
        light->Value().SetValue(false);
        animation->Elements().MarkNamesDirty();
        window = std::make_unique<TFrmeControlPanelWindow>(*animation);
        TControlPanelSet& set = window->Panels();
        set.panels.emplace_back().name = "Desk";
        TControlGroup& g = set.panels[0].groups.emplace_back();
        g.name = "Head";
        g.AddControl(animation->Elements(), &Neck(), 0x00FFC000);
        g.AddControl(animation->Elements(), &light->BinElement(), 0x0000FF00);
        g.AddControl(animation->Elements(), nullptr, 0);
        g.AddControl(animation->Elements(), &vars[1]->AnaElement(), 0x000080FF);
        window->Refresh();
        window->resize(420, 420);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        board = window->Board();
        board->setFocus();
    }
    void TearDown() override {
        window.reset();
        animation.reset();
    }
    TAniElmAna& Neck() { return vars[0]->AnaElement(); }
    bool Light() { return light->BinElement().Value(); }
    void Wheel(int strip, int dy, int dx = 0, Qt::KeyboardModifiers mods = {}) {
        const QPoint at = board->StripRect(strip).center();
        QWheelEvent e(at, board->mapToGlobal(at), QPoint(), QPoint(dx, dy), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(board, &e);
    }

    qvtest::TEnglishTexts english;
    std::unique_ptr<TAnimation> animation;
    std::vector<TAnaVariable*> vars;
    TBinVariable* light = nullptr;
    std::unique_ptr<TFrmeControlPanelWindow> window;
    TControlBoard* board = nullptr;
};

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

TEST_F(ControlBoard, KeysStepTheCurrentFaderAndSwitch) {
    ASSERT_NE(window->CurrentGroup(), nullptr);
    EXPECT_EQ(board->Current(), 0);
    QTest::keyClick(board, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(Neck().Value(), 1.0);
    QTest::keyClick(board, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(Neck().Value(), 11.0);
    QTest::keyClick(board, Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_NEAR(Neck().Value(), 10.9, 1e-9);
    QTest::keyClick(board, Qt::Key_Up, Qt::AltModifier); // held at the fader's max
    EXPECT_DOUBLE_EQ(Neck().Value(), 90.0);
    QTest::keyClick(board, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(Neck().Value(), -10.0);
    QTest::keyClick(board, Qt::Key_Home); // the rest (-200) held to the min
    EXPECT_DOUBLE_EQ(Neck().Value(), -90.0);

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
    QTest::keyClick(board, Qt::Key_Right);
    QTest::keyClick(board, Qt::Key_Right);
    EXPECT_EQ(board->Current(), 3);
}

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

} // namespace
