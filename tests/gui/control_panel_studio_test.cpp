// A puppeteer's panel in the studio, on the demo: "New" on the animation's Control Panels lays out three
// joint-angle faders in the panel editor; on the board the mouse and the keys move them while the monitor
// shows the figure change; a pose is stored and applied again; a take is recorded while the demo plays
// and plays back with the faders untouched. The tree shows the panel's nodes throughout.
#include "anim/ani_elements.h"
#include "anim/animation.h"
#include "anim/freehand_action.h"
#include "anim/sequences.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "foundation/xml_document.h"
#include "input/control_panels.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "tests/gui/modal_script.h"
#include "tests/gui/studio_test.h"
#include "ui/anim/control_board.h"
#include "ui/anim/control_panel_editor.h"
#include "ui/common/studio_managers.h"
#include "ui/scene/monitor_window.h"
#include "ui/workspace/window_manager.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace qv;
using qvtest::DemoAnimation;
using qvtest::HeadAngle;
using qvtest::WaitFor;

// Three angles of three joints of the demo's minifigure among the elements the editor offers, the head's
// turn first.
std::vector<std::string> ThreeJointAngles(const QListWidget& available) {
    std::vector<std::string> chosen;
    std::set<std::string> joints;
    for (const bool headFirst : {true, false})
        for (int i = 0; i < available.count() && chosen.size() < 3; ++i) {
            const std::string path = available.item(i)->text().toStdString();
            const size_t joint = path.find(".joint."), angle = path.find(".angle.");
            if (joint == std::string::npos || angle == std::string::npos) continue;
            const std::string name = path.substr(joint + 7, angle - joint - 7);
            if ((name == "head") != headFirst || (headFirst && !path.ends_with(".angle.y"))) continue;
            if (!joints.insert(name).second) continue;
            chosen.push_back(path);
        }
    return chosen;
}

const TQVXCommand* Command(const TQVXObject& object, int key) {
    for (int i = 0; i < object.CommandCount(); ++i)
        if (object.CommandAt(i)->captionKey == key) return object.CommandAt(i);
    return nullptr;
}

TEST(ControlPanelStudio, ThreeFadersMovedPosedAndRecordedWhileTheMonitorShowsThem) {
    qvtest::TTempDir home;
    qvtest::TScopedEnv homeEnv{"QUARVENITH_HOME", home.Path().c_str()};
    const fs::path starter = qvtest::BinDir() / "ldraw-starter";
    qvtest::TScopedEnv ldrawEnv{"LDRAWDIR", starter.c_str()};
    TStudio studio;
    TFrmWorkSpace* main = qvtest::StartFirstTime(studio);
    ASSERT_NE(main, nullptr);
    TAnimation* demo = DemoAnimation();
    ASSERT_NE(demo, nullptr);
    demo->Playback().SetMode(pmStop);
    auto* monitor = main->findChild<TFrmeMonitorWindow*>();
    ASSERT_NE(monitor, nullptr) << "the demo opens with its monitor";

    // "New" on Control Panels: the editor, the three angles added from the available elements.
    TControlPanels& container = demo->ControlPanels();
    const TQVXCommand* create = Command(container, mkObjActNew);
    ASSERT_NE(create, nullptr);
    std::vector<std::string> paths;
    {
        qvtest::TModalScript editor;
        editor.Handle([&](QWidget* w) {
            auto* d = qobject_cast<TfrmEditControlPanel*>(w);
            ASSERT_NE(d, nullptr);
            // Each added element leaves the available list.
            for (const std::string& path : ThreeJointAngles(*d->Available())) {
                const QList<QListWidgetItem*> found =
                    d->Available()->findItems(QString::fromStdString(path), Qt::MatchExactly);
                if (found.size() != 1) continue;
                paths.push_back(path);
                d->Available()->clearSelection();
                found[0]->setSelected(true);
                d->Button("add")->click();
            }
            EXPECT_EQ(d->Used()->count(), 3);
            d->Button("ok")->click();
        });
        const auto handler = create->handler;
        QTimer::singleShot(0, main, [handler] { handler(WindowManager->CurrentWorkspace()); });
        editor.Wait();
        ASSERT_TRUE(editor.Done());
    }
    ASSERT_EQ(paths.size(), 3u);
    std::vector<TAniElmAna*> angles;
    for (const std::string& path : paths)
        angles.push_back(dynamic_cast<TAniElmAna*>(demo->Elements().FindElement(path)));
    ASSERT_TRUE(angles[0] && angles[1] && angles[2]);
    TAniElmAna& head = *angles[0];
    EXPECT_TRUE(head.GetPath().ends_with(".joint.head.angle.y")) << head.GetPath();

    TFrmeControlPanelWindow* window = nullptr;
    ASSERT_TRUE(
        WaitFor([&] { return (window = main->findChild<TFrmeControlPanelWindow*>()) != nullptr; }, 5000));
    TControlGroup* group = window->CurrentGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->controls.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(group->controls[i].path, angles[i]->GetPath());
    // The tree shows the new panel with its three controls.
    ASSERT_TRUE(WaitFor([&] { return container.ChildCount() == 1; }, 5000));
    EXPECT_EQ(container.ChildAt(0)->ChildAt(0)->ChildAt(0)->ChildAt(0)->ChildCount(), 3);

    // The mouse drags the head's fader to the top of its track: the head turns to its maximum, and the
    // monitor shows the figure changed.
    const QImage before = monitor->grab().toImage();
    TControlBoard* board = window->Board();
    const QRect track = board->TrackRect(0);
    QTest::mousePress(board, Qt::LeftButton, {}, track.center());
    QTest::mouseMove(board, QPoint(track.center().x(), track.top() - 20));
    QTest::mouseRelease(board, Qt::LeftButton, {}, QPoint(track.center().x(), track.top() - 20));
    EXPECT_DOUBLE_EQ(head.Value(), head.Max());
    EXPECT_TRUE(WaitFor([&] { return monitor->grab().toImage() != before; }, 5000))
        << "the monitor shows the turned head";

    // The keys step the second fader: Up by 1, Ctrl+Up by 10.
    board->setFocus();
    board->SetCurrent(1);
    const double second = angles[1]->Value();
    QTest::keyClick(board, Qt::Key_Up);
    QTest::keyClick(board, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(angles[1]->Value(), std::min(second + 11, angles[1]->Max()));

    // A pose stored under a name, the faders moved away, the pose applied again.
    std::vector<double> posed;
    for (TAniElmAna* angle : angles)
        posed.push_back(angle->Value());
    {
        qvtest::TModalScript name;
        name.Handle([](QWidget* w) {
            auto* d = qobject_cast<QInputDialog*>(w);
            ASSERT_NE(d, nullptr);
            d->setTextValue("Look up");
            d->accept();
        });
        auto* store = window->findChild<QPushButton*>("newPose");
        ASSERT_NE(store, nullptr);
        QTimer::singleShot(0, store, [store] { store->click(); });
        name.Wait();
        ASSERT_TRUE(name.Done());
    }
    ASSERT_EQ(group->poses, std::vector<std::string>{"Look up"});
    EXPECT_EQ(window->findChild<QComboBox*>("poses")->currentText(), "Look up");
    board->SetCurrent(0);
    QTest::keyClick(board, Qt::Key_Down, Qt::AltModifier);
    EXPECT_NE(head.Value(), posed[0]);
    window->findChild<QPushButton*>("applyPose")->click();
    for (size_t i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(angles[i]->Value(), posed[i]) << angles[i]->GetPath();

    // A take: Record armed, the demo plays on its clock while the head's fader steps down, Stop writes
    // one drawn curve per fader on a new channel.
    TSequence* sequence = demo->MainSequence();
    ASSERT_NE(sequence, nullptr);
    const int channels = sequence->Channels().Count();
    window->RecordButton()->click();
    ASSERT_TRUE(window->RecordButton()->isChecked());
    TAnimationPlayback& playback = demo->Playback();
    playback.SetMode(pmPlay);
    board->setFocus();
    board->SetCurrent(0);
    for (int i = 0; i < 4; ++i) {
        const int32_t at = playback.CurrentFrame();
        QTest::keyClick(board, Qt::Key_Down, Qt::ControlModifier);
        ASSERT_TRUE(WaitFor([&] { return playback.CurrentFrame() >= at + 2; }, 5000)) << "the demo plays";
    }
    const double held = head.Value();
    EXPECT_DOUBLE_EQ(held, std::max(posed[0] - 40, head.Min())) << "the fader holds against the playback";
    const int32_t last = playback.CurrentFrame();
    playback.SetMode(pmStop);
    ASSERT_TRUE(WaitFor([&] { return !window->RecordButton()->isChecked(); }, 5000)) << "the take is written";
    EXPECT_TRUE(window->Status()->text().contains("Take written: 3 curve(s)"))
        << window->Status()->text().toStdString();
    ASSERT_EQ(sequence->Channels().Count(), channels + 3);
    auto* take = dynamic_cast<TFreeHandAniAction*>(sequence->Channels().At(channels)->Actions().At(0));
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(take->Gen().target, &head);

    // Played again with the faders untouched: the take turns the head as the fader did.
    head.SetValue(head.Min());
    playback.SetMode(pmPlay);
    playback.SetCurrentFrame(last);
    demo->Evaluate();
    EXPECT_NEAR(head.Value(), held, 0.01);
    playback.SetMode(pmStop);

    // Delete on the third control's node asks, then takes the control off the panel, the board and the tree.
    TQVXObject* controls = container.ChildAt(0)->ChildAt(0)->ChildAt(0)->ChildAt(0);
    TQVXObject* third = controls->ChildAt(2);
    const TQVXCommand* remove = Command(*third, mkObjActDelete);
    ASSERT_NE(remove, nullptr);
    qvtest::TModalScript confirm;
    confirm.Answer(FormatMsg(KeyText(mkAreYouSureYouWantToDeleteObject), {paths[2]}), TMsgButton::Yes);
    const auto deleteHandler = remove->handler;
    QTimer::singleShot(0, main, [deleteHandler] { deleteHandler(nullptr); });
    confirm.Wait();
    ASSERT_TRUE(confirm.Done());
    ASSERT_TRUE(WaitFor(
        [&] { return window->CurrentGroup() && window->CurrentGroup()->controls.size() == 2; }, 5000));
    ASSERT_TRUE(WaitFor(
        [&] { return container.ChildAt(0)->ChildAt(0)->ChildAt(0)->ChildAt(0)->ChildCount() == 2; }, 5000));
    EXPECT_TRUE(demo->ControlPanels().Element()->ToString().find(paths[2]) == std::string::npos)
        << "the stored panel lost the control";
}

} // namespace
