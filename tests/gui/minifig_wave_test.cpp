// A user makes a generated minifig wave in the demo: the generator dialog builds a second minifig, the
// demo animation gets it as a character (New asks which actor), the element list dialog picks its arm's
// joint angle as a new channel's default target from the inspector, a wave from the sequence window
// lands on that channel, and playing moves the arm with the wave.
#include "anim/animation.h"
#include "anim/characters.h"
#include "anim/element_filter.h"
#include "anim/gen_formulas.h"
#include "anim/gen_kinds.h"
#include "app/config.h"
#include "app/message_keys.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "model/value_records.h"
#include "rig/actors.h"
#include "tests/gui/modal_script.h"
#include "tests/gui/studio_test.h"
#include "ui/anim/element_list_dialog.h"
#include "ui/common/studio_managers.h"
#include "ui/rig/minifig_dialog.h"
#include "ui/scene/monitor_window.h"
#include "ui/common/property_inspector.h"
#include "ui/anim/seq_edit_panel.h"
#include "ui/anim/sequence_window.h"
#include "ui/workspace/window_manager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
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

// Returns the first command whose caption key matches, or nullptr when the object has none.
const TQVXCommand* CommandOf(TQVXObject& object, int captionKey) {
    for (int i = 0; i < object.CommandCount(); ++i)
        if (object.CommandAt(i)->captionKey == captionKey) return object.CommandAt(i);
    return nullptr;
}

// Sends a synthetic mouse event straight to the panel's viewport, at the same point in local and
// global coordinates. Press and release report LeftButton as the acting button and moves report
// none; buttons is the held-button state. sendEvent delivers it synchronously.
void PanelMouse(TSeqEditPanel* panel, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    QWidget* v = panel->viewport();
    QMouseEvent e(type, QPointF(pos), v->mapToGlobal(QPointF(pos)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(v, &e);
}

TEST(MinifigWave, AGeneratedMinifigWavesItsArmThroughATargetPickedInTheElementList) {
    qvtest::TTempDir home, files;
    qvtest::TScopedEnv homeEnv{"QUARVENITH_HOME", home.Path().c_str()};
    fs::create_directories(home.Path() / "home");
    qvtest::TScopedEnv userHome{"HOME", (home.Path() / "home").c_str()};
    const fs::path starter = qvtest::BinDir() / "ldraw-starter";
    // Unlike the generator test, LDRAWDIR points at the starter library copied beside the test
    // binary.
    qvtest::TScopedEnv ldrawEnv{"LDRAWDIR", starter.c_str()};
    TStudio studio;
    TFrmWorkSpace* main = nullptr;
    {
        // No config file is written here, so start-up asks about online checks; the script answers
        // No. The block ends the script once the workspace is up.
        TModalScript script;
        script.Answer("check online for new versions", TMsgButton::No);
        ASSERT_TRUE(studio.Start({}));
        main = studio.MainWindow();
        main->resize(1280, 1000);
        ASSERT_TRUE(WaitFor([main] { return main->WorkspaceInitialized(); }, 20000));
    }
    IWorkspace* ws = WindowManager->CurrentWorkspace();
    std::vector<TQVXPackage*> packages = PackageManager->Group(false).Packages();
    // Exactly one package, the demo, is expected in the group.
    ASSERT_EQ(packages.size(), 1u);
    TQVXPackage& package = *packages[0];
    TAnimation& demo = *dynamic_cast<TAnimations*>(package.Container(TStdContainer::Animations))->At(0);
    // Playback is stopped so the demo does not advance while the setup below runs.
    demo.Playback().SetMode(pmStop);
    TActors& actors = *ActorsOf(package);
    const int actorsBefore = actors.ChildCount();

    // A second minifig from the generator.
    {
        const TQVXCommand* generate = CommandOf(actors, mkGenMiniFigActor);
        ASSERT_NE(generate, nullptr);
        TModalScript script;
        script.Handle([](QWidget* w) {
            auto* d = qobject_cast<TMiniFigDialog*>(w);
            ASSERT_NE(d, nullptr);
            d->findChild<QLineEdit*>("actorName")->setText("waver");
            d->findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok)->click();
        });
        script.Browse(files.Path().string() + "/", "waver.mpd");
        // Zero-timer deferral again, so the handler's modal dialogs open inside script.Wait.
        QTimer::singleShot(0, main, [generate, ws] { generate->handler(ws); });
        script.Wait(60000);
        ASSERT_TRUE(script.Done());
    }
    TActor* waver = actors.FindActor("waver");
    ASSERT_NE(waver, nullptr);
    ASSERT_EQ(actors.ChildCount(), actorsBefore + 1);

    // New on the animation's characters asks which actor: the new one.
    TCharacters& characters = demo.Characters();
    const int charactersBefore = characters.Count();
    {
        TModalScript script;
        // The waver's line among the offered actors.
        std::vector<TActor*> offered;
        // The offered list keeps only the children that are actors, in child order. The answer's
        // index is the waver's position there; if it were absent, the index would equal the list
        // size.
        for (int i = 0; i < actors.ChildCount(); ++i)
            if (auto* actor = dynamic_cast<TActor*>(actors.ChildAt(i))) offered.push_back(actor);
        const int choice =
            static_cast<int>(std::find(offered.begin(), offered.end(), waver) - offered.begin());
        script.Answer("Select an Actor", TMsgButton::Ok, choice);
        QTimer::singleShot(0, main, [&characters, ws] { characters.NewItem(ws); });
        script.Wait();
        ASSERT_TRUE(script.Done());
    }
    ASSERT_EQ(characters.Count(), charactersBefore + 1);
    // The new character is appended, so it sits at the old count.
    TCharacter& character = *characters.At(charactersBefore);
    EXPECT_EQ(character.Actor(), waver);
    // Beside the demo's figure, as typed into the inspector's position rows.
    auto& z = static_cast<TDoubleValueObjData&>(*character.Position().ChildAt(2));
    ASSERT_TRUE(z.ChildAt(z.ValueIndex())->Edit("-60"));
    ASSERT_TRUE(z.ChildAt(z.RestIndex())->Edit("-60"));
    TCharacterJoint* arm = nullptr;
    // Takes the first joint whose name contains "rm".
    for (int i = 0; i < character.Joints().Count() && !arm; ++i)
        if (character.Joints().At(i)->GetName().find("rm") != std::string::npos)
            arm = character.Joints().At(i);
    ASSERT_NE(arm, nullptr);
    // Element list lines for this joint's angle start with this prefix; the test picks the one
    // that ends in ".x".
    const std::string armPrefix = character.GetName() + ".joint." + arm->GetName() + ".angle.";

    // A new channel in the main sequence's window, selected; its default target picked from the inspector.
    TSequence& sequence = *demo.MainSequence();
    TFrmeSequenceWindow* frame = OpenSequenceWindow(main, sequence);
    ASSERT_NE(frame, nullptr);
    const int channelsBefore = sequence.Channels().Count();
    // The add command appends one channel, so it is found at the old channel count.
    frame->Command("actChAdd1")->trigger();
    ASSERT_EQ(sequence.Channels().Count(), channelsBefore + 1);
    TChannel& channel = *sequence.Channels().At(channelsBefore);
    frame->Panel()->SelectChannel(&channel);
    TPropertyInspector* inspector = main->Inspector();
    // Child 2 of the root data's first child must be the default analog target row; the
    // caption-key assertion guards that position.
    TQVXObjectData* defAna = channel.RootData().ChildAt(0)->ChildAt(2);
    ASSERT_EQ(defAna->CaptionKey(), mkDefAnaTarget);
    QTreeWidgetItem* row = nullptr;
    // The inspector fills in after the selection, so the row is polled for up to 5 s; the lambda
    // stores the row it finds.
    ASSERT_TRUE(WaitFor([&] { return (row = inspector->ItemOf(defAna)) != nullptr; }, 5000))
        << "the inspector shows the selected channel";
    // The row is scrolled into view before its edit button's rectangle is read, so the rectangle
    // is a visible position that can be clicked.
    inspector->scrollToItem(row);
    const QRect button = inspector->EditButtonRect(row);
    ASSERT_FALSE(button.isEmpty()) << "the default target has a \"...\" button";
    std::string picked;
    {
        TModalScript script;
        script.Handle([&](QWidget* w) {
            auto* d = qobject_cast<TfrmAniElmList*>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), "Select Animation Element");
            // Only the joint angles, then the arm's line.
            d->findChild<QPushButton*>("showAll")->click();
            for (const char* caption : {"Enabled", "Joint Angles"})
                d->Criteria()->findItems(caption, Qt::MatchExactly).at(0)->setCheckState(Qt::Checked);
            QListWidgetItem* line = nullptr;
            for (int i = 0; i < d->Elements()->count(); ++i) {
                const std::string text = d->Elements()->item(i)->text().toStdString();
                EXPECT_NE(text.find(".angle."), std::string::npos) << text;
                if (!line && text.starts_with(armPrefix) && text.ends_with(".x"))
                    line = d->Elements()->item(i);
            }
            std::string all;
            // Collects every line so that a failed search prints what the list did contain.
            for (int i = 0; i < d->Elements()->count(); ++i)
                all += d->Elements()->item(i)->text().toStdString() + " ";
            ASSERT_NE(line, nullptr) << armPrefix << " in " << all;
            d->Elements()->scrollToItem(line);
            // A real click at the item's centre must also update the selection field to the same
            // text.
            QTest::mouseClick(d->Elements()->viewport(), Qt::LeftButton, {},
                              d->Elements()->visualItemRect(line).center());
            picked = line->text().toStdString();
            EXPECT_EQ(d->Selection()->text().toStdString(), picked);
            if (const char* shot = std::getenv("QV_ELEMENT_LIST_SHOT"))
                d->grab().save(QString::fromUtf8(shot));
            d->OkButton()->click();
        });
        // The click on the "..." button is deferred so that the modal element list opens while
        // script.Wait is processing events.
        QTimer::singleShot(0, inspector, [&] {
            QTest::mouseClick(inspector->viewport(), Qt::LeftButton, {}, button.center());
        });
        script.Wait();
        ASSERT_TRUE(script.Done());
    }
    ASSERT_NE(channel.DefAnaTarget(), nullptr);
    EXPECT_EQ(channel.DefAnaTargetPath(), picked);
    EXPECT_EQ(row->text(1).toStdString(), picked) << "the inspector shows the new target";
    // The ticks are the configuration's, kept for the next pick and saved with it.
    {
        TAniElmFilterSet saved;
        // The filter set is read back from the configuration, and the ticked items must be exactly
        // the two ticked in the dialog, written as kind name and value.
        saved.Read(*Config->AniElmFiltersElement());
        std::vector<std::string> ticked;
        for (const TAniFilterItem& i : saved.anaElms.Items())
            if (i.checked) ticked.push_back(std::string(i.KindName()) + ":" + std::to_string(i.value));
        EXPECT_EQ(ticked, (std::vector<std::string>{"enabled:0", "grpItem:4"}));
    }

    // A wave put on the channel from the sequence window's add menu.
    TSeqEditPanel* panel = frame->Panel();
    // The events are processed after the time step changes, so the layout used by PlaceAt below is
    // up to date.
    panel->SetTimeStep(250);
    QApplication::processEvents();
    QAction* addWave = frame->Command("actAAaniActionFreqGen");
    ASSERT_NE(addWave, nullptr);
    addWave->trigger();
    const TSeqLayout& layout = panel->Layout();
    // Targets the new channel's row at the first layout entry not before time 0, moved 2 px down
    // so the point falls inside the row.
    const QPoint at =
        panel->PlaceAt(channelsBefore, layout.Entry(layout.FirstEntryNotBefore(0)).y) + QPoint(0, 2);
    // The move, press and release at one point place the armed wave there, which gives exactly one
    // action at offset 0.
    PanelMouse(panel, QEvent::MouseMove, at, Qt::NoButton);
    PanelMouse(panel, QEvent::MouseButtonPress, at, Qt::LeftButton);
    PanelMouse(panel, QEvent::MouseButtonRelease, at, Qt::NoButton);
    ASSERT_EQ(channel.Actions().Count(), 1);
    auto* wave = dynamic_cast<TFreqGenAniAction*>(channel.Actions().At(0));
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->Offset(), 0);
    EXPECT_EQ(wave->Gen().targetPath, picked) << "it takes the channel's target";
    // The amplitude is raised to 60 and the action is marked changed, so the animation picks up
    // the new wave.
    wave->Data().Params().wave.amp = 60;
    wave->Changed(true, true);

    // Played, the arm's angle follows the wave and the arm part turns.
    TAniElmAna& angle = static_cast<TAniElmAna&>(*channel.DefAnaTarget());
    TCharacterRenderHelper pose(character, *waver);
    TAnimationPlayback& playback = demo.Playback();
    playback.SetMode(pmPlay);
    std::vector<TMatrix4> armMatrices;
    // For each of the two samples, playback runs at least 6 more frames and then pauses. Once the
    // demo has no update pending, the angle must match WaveValue at the current time within 1e-6,
    // and the arm joint's posed matrix is recorded.
    for (int sample = 0; sample < 2; ++sample) {
        const int32_t from = playback.CurrentFrame();
        ASSERT_TRUE(WaitFor([&] { return playback.CurrentFrame() >= from + 6; }));
        playback.SetMode(pmPause);
        WaitFor([&] { return !demo.UpdatePending(); });
        const double t = playback.CurrentTimeMs();
        EXPECT_NEAR(angle.Value(), WaveValue(wave->Data().Params().wave, t), 1e-6) << t;
        pose.Pose();
        armMatrices.push_back(pose.InfoOf(arm->ActorJoint())->Matrix());
        // The monitor screenshot is taken only for the second sample, and only when QV_WAVE_SHOT
        // is set.
        if (const char* shot = std::getenv("QV_WAVE_SHOT"); shot && sample == 1)
            if (auto* monitor = main->findChild<TFrmeMonitorWindow*>())
                monitor->grab().save(QString::fromUtf8(shot));
        playback.SetMode(pmPlay);
    }
    playback.SetMode(pmStop);
    double moved = 0;
    // All 16 entries of the two arm matrices are compared; their summed absolute difference must
    // exceed 1e-3 to show that the arm moved.
    for (int i = 0; i < 16; ++i)
        moved += std::abs(armMatrices[0][i] - armMatrices[1][i]);
    EXPECT_GT(moved, 1e-3) << "the arm part turned between the two frames";
}

} // namespace
