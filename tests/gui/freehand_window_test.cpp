// The free-hand action's window in the studio: opened from the action's Edit command and from the
// sequence window, its commands (enabled only when they can act, with a hint saying why not), the window
// state, the action's icon and information plot, and a new user drawing a curve for the demo figure's
// arm that the arm then follows while the animation plays.
#include "anim/animation.h"
#include "anim/characters.h"
#include "anim/freehand_action.h"
#include "anim/freehand_window_state.h"
#include "anim/sequences.h"
#include "app/message_keys.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "tests/gui/modal_script.h"
#include "tests/gui/studio_test.h"
#include "tests/support/test_env.h"
#include "ui/anim/freehand_info_plot.h"
#include "ui/anim/freehand_panel.h"
#include "ui/anim/freehand_window.h"
#include "ui/anim/seq_action_look.h"
#include "ui/anim/seq_edit_panel.h"
#include "ui/anim/sequence_window.h"
#include "ui/common/resource_images.h"
#include "ui/common/studio_managers.h"
#include "ui/workspace/window_manager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace qv;
using qvtest::WaitFor;

const TQVXCommand* CommandOf(TQVXObject& object, int captionKey) {
    for (int i = 0; i < object.CommandCount(); ++i)
        if (object.CommandAt(i)->captionKey == captionKey) return object.CommandAt(i);
    return nullptr;
}

TFrmeFreeHandAniActionWindow* WaitForWindow(TFrmWorkSpace* main, TFreeHandAniAction& action) {
    TFrmeFreeHandAniActionWindow* frame = nullptr;
    WaitFor([&] {
        for (auto* f : main->findChildren<TFrmeFreeHandAniActionWindow*>())
            if (f->State() && f->Panel()->Store() == &action.Samples() &&
                f->Panel()->View().Plot().Width() > 100)
                frame = f;
        return frame != nullptr;
    });
    return frame;
}

void PanelMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class FreeHandWindow : public qvtest::TStudioTest {
protected:
    void SetUp() override {
        main = Start();
        ASSERT_NE(main, nullptr);
        package = &PackageManager->NewPackageIn(false);
        auto* animations = dynamic_cast<TAnimations*>(package->Container(TStdContainer::Animations));
        TAnimation& animation = animations->AddAnimation();
        sequence =
            &animation.Sequences().CreateSequence(WindowManager->CurrentWorkspace(), false, 4000, "Draw");
        action = &static_cast<TFreeHandAniAction&>(sequence->Channels().At(0)->Actions().CreateAction(
            nullptr, TFreeHandAniAction::kItemClass, 0, nullptr, 0));
    }
    TFrmWorkSpace* main = nullptr;
    TQVXPackage* package = nullptr;
    TFreeHandAniAction* action = nullptr;
    TSequence* sequence = nullptr;
};

TEST_F(FreeHandWindow, OpensFromEditWithCommandsThatSayWhyTheyCannotActAndKeepsItsState) {
    const TQVXCommand* edit = CommandOf(*action, mkObjActEdit);
    ASSERT_NE(edit, nullptr) << "the action's context menu has Edit";
    edit->handler(WindowManager->CurrentWorkspace());
    TFrmeFreeHandAniActionWindow* frame = WaitForWindow(main, *action);
    ASSERT_NE(frame, nullptr);
    TFreeHandSamples& store = action->Samples();

    // Without a selection the selection commands are off and their hints say what to do.
    QAction* zoomSel = frame->Command("actFHZoomSel");
    EXPECT_FALSE(zoomSel->isEnabled());
    EXPECT_NE(zoomSel->toolTip().indexOf("drag across the plot"), -1) << zoomSel->toolTip().toStdString();
    EXPECT_FALSE(frame->Command("actFHSelIns")->isEnabled());
    EXPECT_FALSE(frame->Command("actFHSelDel")->isEnabled());
    EXPECT_NE(frame->Status()->text().indexOf("No samples selected"), -1);
    store.Select(20, 40);
    EXPECT_TRUE(zoomSel->isEnabled());
    EXPECT_TRUE(frame->Command("actFHSelDel")->isEnabled());
    EXPECT_NE(frame->Status()->text().indexOf("20..40 (100..200 ms)"), -1)
        << frame->Status()->text().toStdString();

    // The generators change the selected range and mark the package modified.
    package->SetModified(false);
    frame->FillRange(33.33);
    EXPECT_EQ(store.Sample(20), 33.3);
    EXPECT_EQ(store.Sample(40), 33.3);
    EXPECT_EQ(store.Sample(41), 0.0);
    EXPECT_TRUE(package->IsModified());
    // The same from the Generate menu, through its form.
    {
        qvtest::TModalScript script;
        script.Handle([](QWidget* w) {
            auto* d = qobject_cast<TFreeHandParamsDialog*>(w);
            ASSERT_NE(d, nullptr);
            d->findChild<QDoubleSpinBox*>("value")->setValue(-12.34);
            d->findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok)->click();
        });
        QTimer::singleShot(0, frame, [frame] { frame->Command("actFHFill")->trigger(); });
        script.Wait();
        ASSERT_TRUE(script.Done());
    }
    EXPECT_EQ(store.Sample(30), -12.3);
    EXPECT_EQ(store.Sample(41), 0.0);
    frame->FillWave(wkSin, 5.0, 90, 10, 20, 1);
    EXPECT_NEAR(store.Sample(20), 30, 1e-9) << "the wave starts at the range's first sample";
    ASSERT_TRUE(frame->SetSamplesText("1, 2, 3", true));
    EXPECT_EQ(store.Sample(22), 3.0);
    EXPECT_EQ(store.Sample(23), 0.0) << "fewer values than samples: the rest value";
    EXPECT_FALSE(frame->SetSamplesText("1, x", true));
    const fs::path file = files.Path() / "curve.txt";
    ASSERT_TRUE(frame->SaveSamples(file.string()));
    store.ClearSelection();
    frame->FillRange(0);
    store.Select(20, 40);
    ASSERT_TRUE(frame->LoadSamples(file.string()));
    EXPECT_EQ(store.Sample(21), 2.0);
    // A place (one end) lets rest values in.
    store.Select(10, -1);
    EXPECT_TRUE(frame->Command("actFHSelIns")->isEnabled());
    frame->InsertAtSelection(5, 7);
    EXPECT_EQ(store.Sample(10), 7.0);
    EXPECT_EQ(store.Sample(14), 7.0);
    EXPECT_EQ(store.SelFirst(), 10);
    EXPECT_EQ(store.SelLast(), 14);
    frame->RandomWalk(1, 5, 5);
    EXPECT_EQ(store.Sample(12), 5.0) << "a target every sample, all of them 5";

    // Zoom, scroll, selection and drawing are stored with the window and come back.
    frame->Command("actFHMouseSampling")->trigger();
    frame->Command("actFHZoomHorIn")->trigger();
    TFreehandSamplesPanel* panel = frame->Panel();
    panel->SetScrollPos(30, 1);
    TFreeHandWindowState* state = frame->State();
    EXPECT_TRUE(state->mouseSampling);
    EXPECT_DOUBLE_EQ(state->zoomW, panel->ZoomW());
    EXPECT_GT(state->zoomW, 1.0);
    EXPECT_EQ(state->ofsX, 30);
    EXPECT_EQ(state->selStart, 10);
    EXPECT_EQ(state->selEnd, 14);
    TFreeHandWindowState stored;
    stored.mouseSampling = false;
    stored.zoomW = 1.25;
    stored.zoomH = 2;
    stored.ofsX = 11;
    stored.ofsY = 21;
    stored.selStart = 3;
    stored.selEnd = 8;
    frame->StateAttached(stored);
    EXPECT_FALSE(panel->MouseSampling());
    EXPECT_FALSE(frame->Command("actFHMouseSampling")->isChecked());
    EXPECT_DOUBLE_EQ(panel->ZoomW(), 1.25);
    EXPECT_DOUBLE_EQ(panel->ZoomH(), 2.0);
    EXPECT_EQ(panel->ScrollPosX(), 11);
    EXPECT_EQ(panel->ScrollPosY(), 21);
    EXPECT_EQ(store.SelFirst(), 3);
    EXPECT_EQ(store.SelLast(), 8);
    frame->StateAttached(*state);

    // Deleting the action closes its window; the panel never reaches for the store that went with it.
    QPointer<TFrmeFreeHandAniActionWindow> watch(frame);
    action->Container()->DeleteAction(*action);
    EXPECT_EQ(panel->Store(), nullptr) << "let go at once";
    panel->update();
    EXPECT_TRUE(WaitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return watch.isNull();
        },
        5000));
}

TEST_F(FreeHandWindow, TheKindHasItsIconAndItsInformationShowsTheCurve) {
    const QImage icon = ActionClassImage(&TFreeHandAniAction::kItemClass).toImage();
    EXPECT_FALSE(icon.isNull());
    EXPECT_NE(icon, CommandIcon("RC_24_SEQUENCE").pixmap(24, 24).toImage()) << "not the fallback image";
    action->Gen().duration = 1500;
    action->Changed(false, false);
    const std::vector<QString> lines = ActionInfoLines(*action);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Duration: 1500ms"), lines.end());
    // A curve from the bottom to the top: the plot's blue runs from its lower left to its upper right.
    TFreeHandSamples& store = action->Samples();
    for (int i = 0; i <= 100; ++i)
        store.SetSample(i, -180 + 3.6 * i);
    QImage image(200, kFreeHandInfoPlotHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        PaintFreeHandInfoPlot(p, image.rect(), store);
    }
    const auto blueRow = [&](int x) {
        for (int y = 0; y < image.height(); ++y)
            if (QColor(image.pixel(x, y)).blue() > 200 && QColor(image.pixel(x, y)).red() < 100) return y;
        return -1;
    };
    EXPECT_NEAR(blueRow(5), image.height() - 5, 6);
    EXPECT_NEAR(blueRow(100), image.height() / 2, 6);
    EXPECT_NEAR(blueRow(195), 5, 6);

    // The sequence window's information box over the action shows that curve: another curve, another box.
    TFrmeSequenceWindow* timeline = qvtest::OpenSequenceWindow(main, *sequence);
    ASSERT_NE(timeline, nullptr);
    TSeqEditPanel* seqPanel = timeline->Panel();
    seqPanel->SetShowInfo(true);
    seqPanel->SetTimeStep(250);
    timeline->resize(900, 700);
    QApplication::processEvents();
    const QPoint hover = seqPanel->ActionRect(action).center() - QPoint(20, 8);
    const auto boxPicture = [&] {
        PanelMouse(seqPanel->viewport(), QEvent::MouseMove, hover, Qt::NoButton);
        seqPanel->viewport()->repaint();
        return seqPanel->viewport()->grab().toImage();
    };
    const QImage rising = boxPicture();
    store.FillRange(store.Rest());
    const QImage flat = boxPicture();
    ASSERT_EQ(rising.size(), flat.size());
    int differing = 0;
    for (int y = 0; y < flat.height(); ++y)
        for (int x = 0; x < flat.width(); ++x)
            differing += rising.pixel(x, y) != flat.pixel(x, y);
    EXPECT_GT(differing, 100);
    if (const char* shot = std::getenv("QV_FREEHAND_INFO_SHOT")) rising.save(QString::fromUtf8(shot));
}

// A new user draws a curve for the demo figure's left arm in the free-hand panel, plays it, and the arm
// follows the drawing.
TEST(FreeHandDemo, ANewUserDrawsACurveForTheMinifigsArmAndTheArmFollowsIt) {
    qvtest::TTempDir home;
    qvtest::TScopedEnv homeEnv{"QUARVENITH_HOME", home.Path().c_str()};
    const fs::path starter = qvtest::BinDir() / "ldraw-starter";
    qvtest::TScopedEnv ldrawEnv{"LDRAWDIR", starter.c_str()};
    TStudio studio;
    TFrmWorkSpace* main = qvtest::StartFirstTime(studio);
    ASSERT_NE(main, nullptr);
    std::vector<TQVXPackage*> packages = PackageManager->Group(false).Packages();
    ASSERT_EQ(packages.size(), 1u);
    TQVXPackage& package = *packages[0];
    TAnimation& demo = *dynamic_cast<TAnimations*>(package.Container(TStdContainer::Animations))->At(0);
    demo.Playback().SetMode(pmStop);
    TCharacter* figure = nullptr;
    for (int i = 0; i < demo.Characters().Count() && !figure; ++i)
        for (int j = 0; j < demo.Characters().At(i)->Joints().Count(); ++j)
            if (demo.Characters().At(i)->Joints().At(j)->GetName() == "leftArm")
                figure = demo.Characters().At(i);
    ASSERT_NE(figure, nullptr);
    // The demo swings the arm forwards and back; the drawing, on a later channel, has the last word.
    const std::string path = figure->GetName() + ".joint.leftArm.angle.x";

    // A new channel in the main sequence, and a free-hand action at 0 ms placed from the add menu.
    TSequence& sequence = *demo.MainSequence();
    TCharacterJoint* arm = nullptr;
    for (int j = 0; j < figure->Joints().Count(); ++j)
        if (figure->Joints().At(j)->GetName() == "leftArm") arm = figure->Joints().At(j);
    ASSERT_NE(arm, nullptr);
    ASSERT_NE(figure->Actor(), nullptr);
    TFrmeSequenceWindow* timeline = qvtest::OpenSequenceWindow(main, sequence);
    ASSERT_NE(timeline, nullptr);
    const int column = sequence.Channels().Count();
    timeline->Command("actChAdd1")->trigger();
    ASSERT_EQ(sequence.Channels().Count(), column + 1);
    TChannel& channel = *sequence.Channels().At(column);
    TSeqEditPanel* seqPanel = timeline->Panel();
    seqPanel->SetTimeStep(250);
    QApplication::processEvents();
    QAction* add = timeline->Command("actAA" + std::string(TFreeHandAniAction::kItemClass.xmlElementName));
    ASSERT_NE(add, nullptr);
    add->trigger();
    const TSeqLayout& layout = seqPanel->Layout();
    const QPoint at = seqPanel->PlaceAt(column, layout.Entry(layout.FirstEntryNotBefore(0)).y) + QPoint(0, 2);
    for (auto [type, buttons] : {std::pair{QEvent::MouseMove, Qt::MouseButtons(Qt::NoButton)},
                                 {QEvent::MouseButtonPress, Qt::MouseButtons(Qt::LeftButton)},
                                 {QEvent::MouseButtonRelease, Qt::MouseButtons(Qt::NoButton)}})
        PanelMouse(seqPanel->viewport(), type, at, buttons);
    ASSERT_EQ(channel.Actions().Count(), 1);
    auto* action = dynamic_cast<TFreeHandAniAction*>(channel.Actions().At(0));
    ASSERT_NE(action, nullptr);
    // Its target and length, as set in the inspector.
    action->Gen().targetPath = path;
    action->Gen().duration = 2000;
    action->Changed(true, true);
    ASSERT_NE(action->Gen().target, nullptr) << path;

    // Opened from the sequence window, drawing switched on from the tool bar.
    seqPanel->SelectAction(action);
    timeline->Command("actAAOpen")->trigger();
    TFrmeFreeHandAniActionWindow* frame = WaitForWindow(main, *action);
    ASSERT_NE(frame, nullptr);
    frame->Command("actFHMouseSampling")->trigger();
    TFreehandSamplesPanel* panel = frame->Panel();
    const TFreeHandView& view = panel->View();
    // One quick stroke: up to 60 degrees at the middle and down to 0 at the end, a mouse event every 10
    // samples. It starts a little beside the first point, which a press right on it would drag instead.
    package.SetModified(false);
    const auto draw = [&](int i) {
        const double value = i <= 50 ? 60.0 * i / 50 : 60.0 * (100 - i) / 50;
        return QPoint(view.XOf(i), view.YOf(value));
    };
    ASSERT_EQ(panel->ModeAt(draw(0), Qt::NoModifier), TFreeHandMode::MovePoint);
    ASSERT_EQ(panel->ModeAt(draw(0) + QPoint(3, 0), Qt::NoModifier), TFreeHandMode::Draw);
    PanelMouse(panel, QEvent::MouseButtonPress, draw(0) + QPoint(3, 0), Qt::LeftButton);
    for (int i = 10; i <= 100; i += 10)
        PanelMouse(panel, QEvent::MouseMove, draw(i), Qt::LeftButton);
    PanelMouse(panel, QEvent::MouseButtonRelease, draw(100), Qt::NoButton);
    EXPECT_TRUE(package.IsModified()) << "the drawing modified the package";
    const double pixel = view.StepsPerPixel() * action->Samples().RoundTo();
    for (int i = 0; i <= 100; i += 5)
        EXPECT_NEAR(action->Samples().Sample(i), i <= 50 ? 1.2 * i : 1.2 * (100 - i), pixel + 0.05) << i;

    // Played and paused at a few moments: the arm's angle follows the drawing.
    auto& angle = static_cast<TAniElmAna&>(*action->Gen().target);
    TAnimationPlayback& playback = demo.Playback();
    TCharacterRenderHelper pose(*figure, *figure->Actor());
    std::vector<TMatrix4> armMatrices;
    for (const double ms : {400.0, 1000.0, 1600.0}) {
        const auto frameOf = static_cast<int32_t>(std::lround(ms * playback.Fps() / 1000.0));
        playback.SetMode(pmPlay);
        ASSERT_TRUE(WaitFor([&] { return playback.CurrentFrame() >= frameOf; }, 20000)) << ms;
        playback.SetMode(pmPause);
        playback.SetCurrentFrame(frameOf);
        ASSERT_TRUE(WaitFor([&] { return !demo.UpdatePending(); }));
        const double t = playback.CurrentTimeMs();
        const double drawn = t <= 1000 ? 60 * t / 1000 : 60 * (2000 - t) / 1000;
        EXPECT_NEAR(angle.Value(), action->Samples().ValueAt(t, 2000), 1e-9) << t;
        EXPECT_NEAR(angle.Value(), drawn, pixel + 0.05) << t;
        pose.Pose();
        armMatrices.push_back(pose.InfoOf(arm->ActorJoint())->Matrix());
    }
    playback.SetMode(pmStop);
    const auto moved = [](const TMatrix4& a, const TMatrix4& b) {
        double sum = 0;
        for (int i = 0; i < 16; ++i)
            sum += std::abs(a[i] - b[i]);
        return sum;
    };
    EXPECT_GT(moved(armMatrices[0], armMatrices[1]), 1e-3) << "the arm part turned on to the drawing's top";
    EXPECT_LT(moved(armMatrices[0], armMatrices[2]), 1e-6) << "and back to where it was at 400 ms";
    if (const char* shot = std::getenv("QV_FREEHAND_SHOT")) {
        // The drawn curve in a window of its own, with a run of samples selected.
        TFrmeFreeHandAniActionWindow window(*action);
        window.resize(1000, 560);
        window.show();
        action->Samples().Select(60, 80);
        QApplication::processEvents();
        window.grab().save(QString::fromUtf8(shot));
        action->Samples().ClearSelection();
    }
}

} // namespace
