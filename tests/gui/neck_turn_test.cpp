// A user turns an actor's neck in a monitor: a torso and a head from the library get a neck point each,
// an actor joins them by a neck joint (the joint dialog), a new animation takes the actor as a character,
// the element list dialog picks the neck's angle as a new channel's default target, two move-to ramps from
// the sequence window turn the head to 90 degrees and back, a new third-person camera and a spot light are
// made by the containers' commands, and the monitor shows the new camera while the animation plays.
#include "anim/animation.h"
#include "anim/characters.h"
#include "anim/gen_kinds.h"
#include "app/message_keys.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "rig/actors.h"
#include "rig/parts.h"
#include "tests/gui/modal_script.h"
#include "tests/gui/studio_test.h"
#include "tests/support/test_env.h"
#include "ui/common/studio_managers.h"
#include "ui/rig/actor_window.h"
#include "rig/actor_window_state.h"
#include "ui/anim/element_list_dialog.h"
#include "ui/rig/joint_dialog.h"
#include "ui/scene/monitor_dialogs.h"
#include "ui/scene/monitor_window.h"
#include "ui/common/property_inspector.h"
#include "ui/anim/seq_edit_panel.h"
#include "ui/anim/sequence_window.h"
#include "ui/workspace/window_manager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace qv;
using qvtest::TModalScript;
using qvtest::OpenSequenceWindow;
using qvtest::WaitFor;

const TQVXCommand* CommandOf(TQVXObject& object, int captionKey) {
    for (int i = 0; i < object.CommandCount(); ++i)
        if (object.CommandAt(i)->captionKey == captionKey) return object.CommandAt(i);
    return nullptr;
}

void PanelClick(TSeqEditPanel* panel, QPoint pos) {
    QWidget* v = panel->viewport();
    for (const auto& [type, button, buttons] :
         {std::tuple{QEvent::MouseMove, Qt::NoButton, Qt::MouseButtons(Qt::NoButton)},
          {QEvent::MouseButtonPress, Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton)},
          {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::MouseButtons(Qt::NoButton)}}) {
        QMouseEvent e(type, QPointF(pos), v->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(v, &e);
    }
}

// Pixels that differ between two pictures of the same size.
int Differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
}

class NeckTurn : public qvtest::TStudioTest {
protected:
    // The torso and head with their neck points, and an actor on the torso whose neck joint turns the head
    // about Y only, made in the actor window.
    TActor* BuildActor(const fs::path& library) {
        TParts& parts = *dynamic_cast<TParts*>(package->Container(TStdContainer::Parts));
        TPart *head = nullptr, *torso = nullptr;
        {
            TModalScript script;
            script.Answer(KeyText(mkDirectLDrawPartAddWantRedirect), TMsgButton::No)
                .Answer(KeyText(mkDirectLDrawPartAddWantRedirect), TMsgButton::No);
            QTimer::singleShot(0, main, [&] {
                torso = parts.AddParts(ws, (library / "parts/973.dat").string());
                head = parts.AddParts(ws, (library / "parts/3626bp01.dat").string());
            });
            script.Wait();
        }
        if (!head || !torso) return nullptr;
        head->Points().AddPoint("Neck", {0, 24, 0}, false);
        torso->Points().AddPoint(KeyText(mkCenter), {0, 16, 0}, false);
        torso->Points().AddPoint("Neck", {0, 0, 0}, false);
        TActor* actor = nullptr;
        {
            TModalScript script;
            script.Handle([](QWidget* w) {
                auto* d = qobject_cast<TfrmEditJoint*>(w);
                ASSERT_NE(d, nullptr);
                EXPECT_EQ(d->Box(TJointField::MainPart)->currentText().toStdString(), "973");
                d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            });
            script.Answer(KeyText(mkActorEditAskOpen), TMsgButton::Yes);
            QTimer::singleShot(0, main,
                               [&] { actor = dynamic_cast<TActor*>(ActorsOf(*package)->NewItem(ws)); });
            script.Wait();
        }
        if (!actor) return nullptr;
        TfrmeActorWindow* frame = nullptr;
        WaitFor([&] {
            for (TfrmeActorWindow* f : main->findChildren<TfrmeActorWindow*>())
                if (f->State() && f->State()->Actor() == actor && f->Panel()->GLReady()) frame = f;
            return frame != nullptr;
        });
        if (!frame) return nullptr;
        TModalScript script;
        script.Handle([](QWidget* w) {
            auto* d = qobject_cast<TfrmEditJoint*>(w);
            ASSERT_NE(d, nullptr);
            // The torso comes first in the part lists: the head and its point are chosen.
            for (const auto& [field, text] :
                 {std::pair{TJointField::ToPart, "3626bp01"}, {TJointField::ToPoint, "Neck"}}) {
                QComboBox* box = d->Box(field);
                box->setCurrentIndex(box->findText(text));
                ASSERT_EQ(box->currentText().toStdString(), text);
            }
            for (const char* name : {"AngleX", "AngleZ", "MoveX", "MoveY", "MoveZ"})
                d->findChild<QCheckBox*>(name)->setChecked(false);
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        QTimer::singleShot(0, frame, [frame] { frame->Run(TActorCommand::AppendJoint); });
        script.Wait();
        return actor->FindJoint("Neck") ? actor : nullptr;
    }

    // Picks the element whose path is `path` in the element list dialog opened by the channel's default
    // target "..." button in the inspector.
    void PickTarget(TChannel& channel, const std::string& path) {
        TPropertyInspector* inspector = main->Inspector();
        TQVXObjectData* defAna = channel.RootData().ChildAt(0)->ChildAt(2);
        ASSERT_EQ(defAna->CaptionKey(), mkDefAnaTarget);
        QTreeWidgetItem* row = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (row = inspector->ItemOf(defAna)) != nullptr; }, 5000));
        // The object panel keeps its width beside the actor window: the button shows without scrolling.
        inspector->scrollToItem(row);
        QApplication::processEvents();
        // The new channel's tree selection may have rebuilt the inspector meanwhile: take the row anew.
        ASSERT_TRUE(WaitFor([&] { return (row = inspector->ItemOf(defAna)) != nullptr; }, 5000));
        inspector->scrollToItem(row);
        const QRect button = inspector->EditButtonRect(row);
        ASSERT_FALSE(button.isEmpty());
        ASSERT_TRUE(inspector->viewport()->rect().contains(button)) << "the \"...\" button shows";
        TModalScript script;
        script.Handle([&](QWidget* w) {
            auto* d = qobject_cast<TfrmAniElmList*>(w);
            ASSERT_NE(d, nullptr);
            d->findChild<QPushButton*>("showAll")->click();
            d->Criteria()->findItems("Joint Angles", Qt::MatchExactly).at(0)->setCheckState(Qt::Checked);
            const QList<QListWidgetItem*> lines =
                d->Elements()->findItems(QString::fromStdString(path), Qt::MatchExactly);
            ASSERT_EQ(lines.size(), 1) << path;
            d->Elements()->scrollToItem(lines[0]);
            QTest::mouseClick(d->Elements()->viewport(), Qt::LeftButton, {},
                              d->Elements()->visualItemRect(lines[0]).center());
            EXPECT_EQ(d->Selection()->text().toStdString(), path);
            d->OkButton()->click();
        });
        QTimer::singleShot(0, inspector, [&] {
            QTest::mouseClick(inspector->viewport(), Qt::LeftButton, {}, button.center());
        });
        script.Wait();
        ASSERT_TRUE(script.Done());
    }

    // A move-to ramp placed on the channel at `startMs` from the sequence window's add menu, then given
    // its target value and duration.
    TMoveToAniAction* PlaceRamp(TFrmeSequenceWindow& frame, int column, int startMs, double to,
                                int durationMs) {
        TSeqEditPanel* panel = frame.Panel();
        frame.Command("actAA" + std::string(TMoveToAniAction::kItemClass.xmlElementName))->trigger();
        const TSeqLayout& layout = panel->Layout();
        const int64_t entry = layout.FirstEntryNotBefore(startMs);
        EXPECT_EQ(layout.Entry(entry).time, startMs);
        TChannel& channel = *panel->Sequence()->Channels().At(column);
        const int before = channel.Actions().Count();
        PanelClick(panel, panel->PlaceAt(column, layout.Entry(entry).y) + QPoint(0, 2));
        if (channel.Actions().Count() != before + 1) return nullptr;
        auto* ramp = dynamic_cast<TMoveToAniAction*>(channel.Actions().At(before));
        if (!ramp) return nullptr;
        ramp->Gen().value = to;
        ramp->Gen().duration = durationMs;
        ramp->Changed(true, true);
        return ramp;
    }

    // A new channel of the main sequence whose target is the element at `path`, picked in the element list,
    // with a ramp to 90 over the first second and back to 0 over the next, placed in the sequence window.
    void RampThereAndBack(TSequence& sequence, const std::string& path, TChannel*& result) {
        if (sequence.Length() < 3000) sequence.SetLength(3000);
        TFrmeSequenceWindow* timeline = OpenSequenceWindow(main, sequence);
        ASSERT_NE(timeline, nullptr);
        const int column = sequence.Channels().Count();
        timeline->Command("actChAdd1")->trigger();
        ASSERT_EQ(sequence.Channels().Count(), column + 1);
        TChannel& channel = *sequence.Channels().At(column);
        // As a click on the channel's head does: the panel selects it and the tree (so the inspector) follows.
        QApplication::processEvents();
        timeline->Panel()->SelectChannel(&channel);
        main->SelectObject(&channel);
        PickTarget(channel, path);
        ASSERT_NE(channel.DefAnaTarget(), nullptr);
        ASSERT_EQ(channel.DefAnaTargetPath(), path);
        timeline->Panel()->SetTimeStep(250);
        QApplication::processEvents();
        TMoveToAniAction* there = PlaceRamp(*timeline, column, 0, 90, 1000);
        ASSERT_NE(there, nullptr);
        TMoveToAniAction* back = PlaceRamp(*timeline, column, 1000, 0, 1000);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(there->Offset(), 0);
        EXPECT_EQ(back->Offset(), 1000);
        EXPECT_EQ(back->Gen().targetPath, path) << "the ramp takes the channel's target";
        result = &channel;
    }

    // A third-person camera and a spot light from the containers' New commands; the camera set close on
    // the head, from the front and a little above, as typed into the inspector.
    void NewCameraAndSpot(TAnimation& animation, TThirdPersonCamera*& result) {
        TCamerasSubRoot& thirdPerson = animation.Cameras().SubRoot(ckThirdPerson);
        const int camerasBefore = thirdPerson.Count();
        CommandOf(thirdPerson, mkObjActNew)->handler(ws);
        ASSERT_EQ(thirdPerson.Count(), camerasBefore + 1);
        auto& orbit = static_cast<TThirdPersonCamera&>(*thirdPerson.At(camerasBefore));
        TLightsSubRoot& spots = animation.Lights().SubRootOfKind(lkSpot);
        CommandOf(spots, mkObjActNew)->handler(ws);
        ASSERT_EQ(spots.Count(), 1);
        EXPECT_EQ(animation.Lights().CountLights().total, 2);
        for (const auto& [record, part, text] :
             {std::tuple<TQVXObjectData*, int, const char*>{&orbit.LookAt(), 1, "-12"},
              {&orbit.Angles(), 0, "-20"},
              {&orbit.Angles(), 1, "30"}}) {
            auto& value = static_cast<TDoubleValueObjData&>(*record->ChildAt(part));
            ASSERT_TRUE(value.ChildAt(value.ValueIndex())->Edit(text));
            ASSERT_TRUE(value.ChildAt(value.RestIndex())->Edit(text));
        }
        ASSERT_TRUE(orbit.Distance().ChildAt(orbit.Distance().ValueIndex())->Edit("110"));
        ASSERT_TRUE(orbit.Distance().ChildAt(orbit.Distance().RestIndex())->Edit("110"));
        result = &orbit;
    }

    // The animation's monitor opened, the camera added to a slot by Insert and shown alone.
    void ShowInMonitor(TAnimation& animation, TCamera& camera, TFrmeMonitorWindow*& result) {
        TMonitor& monitor = *animation.Monitors().At(0);
        monitor.ShowWindow(ws);
        TFrmeMonitorWindow* frame = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            frame = main->findChild<TFrmeMonitorWindow*>();
            return frame && frame->Panel() && frame->Panel()->GLReady();
        }));
        TMonitorPanel* panel = frame->Panel();
        panel->setFocus();
        TModalScript script;
        script.Handle([&](QWidget* w) {
            auto* d = qobject_cast<TfrmSelectCameras*>(w);
            ASSERT_NE(d, nullptr);
            const QList<QListWidgetItem*> lines =
                d->List()->findItems(QString::fromStdString(camera.GetName()), Qt::MatchExactly);
            ASSERT_EQ(lines.size(), 1);
            lines[0]->setSelected(true);
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        qvtest::Key(panel, Qt::Key_Insert);
        script.Wait();
        const int slot = monitor.Cameras().Count() - 1;
        ASSERT_GE(slot, 1);
        EXPECT_EQ(monitor.Cameras().At(slot)->CameraName(), camera.GetName());
        frame->State().Select(slot);
        qvtest::Key(panel, Qt::Key_1);
        EXPECT_EQ(frame->State().FirstShown(), slot);
        result = frame;
    }

    QImage Picture(TFrmeMonitorWindow& frame) {
        frame.Panel()->update();
        QApplication::processEvents();
        return frame.Panel()->RenderedImage();
    }

    TFrmWorkSpace* main = nullptr;
    IWorkspace* ws = nullptr;
    TQVXPackage* package = nullptr;
};

TEST_F(NeckTurn, AnActorsNeckRampedThereAndBackTurnsTheHeadInTheMonitorsThirdPersonCamera) {
    // The starter library that ships with the studio has both parts.
    const fs::path library = qvtest::BinDir() / "ldraw-starter";
    main = Start(library);
    ASSERT_NE(main, nullptr);
    ws = WindowManager->CurrentWorkspace();
    package = &PackageManager->NewPackageIn(false);
    TActor* actor = BuildActor(library);
    ASSERT_NE(actor, nullptr);

    // A new animation brings its light, camera and monitor; New on its characters takes the only actor.
    auto& animations = *dynamic_cast<TAnimations*>(package->Container(TStdContainer::Animations));
    auto* animation = dynamic_cast<TAnimation*>(animations.NewItem(ws));
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->Lights().CountLights().total, 1);
    EXPECT_EQ(animation->Cameras().CountCameras().total, 1);
    ASSERT_EQ(animation->Monitors().Count(), 1);
    TCharacters& characters = animation->Characters();
    const TQVXCommand* newCharacter = CommandOf(characters, mkObjActNew);
    ASSERT_NE(newCharacter, nullptr);
    newCharacter->handler(ws);
    ASSERT_EQ(characters.Count(), 1);
    TCharacter& character = *characters.At(0);
    EXPECT_EQ(character.Actor(), actor);
    TCharacterJoint* neck = nullptr;
    for (int i = 0; i < character.Joints().Count(); ++i)
        if (character.Joints().At(i)->GetName() == "Neck") neck = character.Joints().At(i);
    ASSERT_NE(neck, nullptr);
    const std::string neckPath = character.GetName() + ".joint.Neck.angle.y";
    // Each frame starts from the rest values, so a move-to ramps evenly from where the frame began.
    TQVXObjectData& mainRecords = *character.RootData().ChildAt(0);
    for (int i = 0; i < mainRecords.ChildCount(); ++i) {
        if (mainRecords.ChildAt(i)->CaptionKey() == mkInitToRestValues) {
            ASSERT_TRUE(mainRecords.ChildAt(i)->Edit("true"));
        }
    }
    ASSERT_TRUE(character.IsInitToRest());

    TChannel* channel = nullptr;
    ASSERT_NO_FATAL_FAILURE(RampThereAndBack(*animation->MainSequence(), neckPath, channel));
    TThirdPersonCamera* orbit = nullptr;
    ASSERT_NO_FATAL_FAILURE(NewCameraAndSpot(*animation, orbit));
    TFrmeMonitorWindow* frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowInMonitor(*animation, *orbit, frame));

    // Played and paused at half a second, one second and two: the angle follows the ramps, the head's
    // pose follows the angle and the monitor's picture follows the head.
    auto& angle = static_cast<TAniElmAna&>(*channel->DefAnaTarget());
    TAnimationPlayback& playback = animation->Playback();
    TCharacterRenderHelper pose(character, *actor);
    const auto headMatrix = [&] {
        pose.Pose();
        return pose.InfoOf(neck->ActorJoint())->Matrix();
    };
    const TMatrix4 restHead = headMatrix();
    const QImage rest = Picture(*frame);
    struct TStop {
        double ms, angle;
    };
    std::vector<QImage> pictures;
    std::vector<TMatrix4> heads;
    for (const TStop stop : {TStop{500, 45}, TStop{1000, 90}, TStop{2000, 0}}) {
        const auto frameOf = static_cast<int32_t>(std::lround(stop.ms * playback.Fps() / 1000.0));
        playback.SetMode(pmPlay);
        ASSERT_TRUE(WaitFor([&] { return playback.CurrentFrame() >= frameOf; }, 20000)) << stop.ms;
        playback.SetMode(pmPause);
        // Playing runs on in real time: the paused frame is scrubbed back to the stop.
        playback.SetCurrentFrame(frameOf);
        ASSERT_TRUE(WaitFor([&] { return !animation->UpdatePending(); }));
        const double t = playback.CurrentTimeMs();
        const double expected = t <= 1000 ? 90 * t / 1000 : 90 - 90 * (t - 1000) / 1000;
        EXPECT_NEAR(angle.Value(), expected, 1e-9) << t;
        EXPECT_NEAR(angle.Value(), stop.angle, 4) << t;
        heads.push_back(headMatrix());
        pictures.push_back(Picture(*frame));
    }
    playback.SetMode(pmStop);
    fs::create_directories(qvtest::BinDir() / "screenshots");
    pictures[1].save(QString::fromStdString((qvtest::BinDir() / "screenshots/neck-turn-90.png").string()));
    const auto moved = [](const TMatrix4& a, const TMatrix4& b) {
        double sum = 0;
        for (int i = 0; i < 16; ++i)
            sum += std::abs(a[i] - b[i]);
        return sum;
    };
    EXPECT_GT(moved(restHead, heads[0]), 0.1) << "the head turned by half a second";
    EXPECT_GT(moved(heads[0], heads[1]), 0.1) << "and on by a second";
    EXPECT_LT(moved(restHead, heads[2]), 1e-6) << "and back at two";
    EXPECT_GT(Differing(rest, pictures[0]), 200);
    EXPECT_GT(Differing(pictures[0], pictures[1]), 200);
    EXPECT_GT(Differing(pictures[1], pictures[2]), 200);
}

} // namespace
