// The wizards in the studio, as a user meets them in the demo: the move-to wizard of the sequence window
// poses ten joints of the demo figure in one dialog (the elements picked in the element list dialog, the
// values typed into the grid), and the sequence and channel wizard makes channels named after chosen
// elements, from the sequences' context command and from the sequence window.
#include "anim/animation.h"
#include "anim/characters.h"
#include "anim/gen_kinds.h"
#include "anim/seqref_action.h"
#include "anim/sequences.h"
#include "app/message_keys.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "tests/gui/modal_script.h"
#include "tests/gui/studio_test.h"
#include "ui/anim/element_list_dialog.h"
#include "ui/anim/seq_edit_panel.h"
#include "ui/anim/sequence_window.h"
#include "ui/common/studio_managers.h"
#include "ui/wizards/action_wizard_dialog.h"
#include "ui/wizards/channel_wizard_dialog.h"
#include "ui/workspace/window_manager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <cstdlib>
#include <set>

namespace {

using namespace qv;
using qvtest::TModalScript;
using qvtest::WaitFor;

// Searches the object's commands in order and returns the first whose caption key matches, or null
// when none does.
const TQVXCommand* CommandOf(TQVXObject& object, int captionKey) {
    for (int i = 0; i < object.CommandCount(); ++i)
        if (object.CommandAt(i)->captionKey == captionKey) return object.CommandAt(i);
    return nullptr;
}

class Wizards : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts as a first run, so the single package in the project group is the demo.
        main = qvtest::StartFirstTime(studio);
        ASSERT_NE(main, nullptr);
        ws = WindowManager->CurrentWorkspace();
        std::vector<TQVXPackage*> packages = PackageManager->Group(false).Packages();
        ASSERT_EQ(packages.size(), 1u);
        // The demo is the first animation of that package.
        demo = dynamic_cast<TAnimations*>(packages[0]->Container(TStdContainer::Animations))->At(0);
        ASSERT_NE(demo, nullptr);
        // Playback is stopped and pending updates drained, so element values are steady before a
        // test changes them.
        demo->Playback().SetMode(pmStop);
        WaitFor([&] { return !demo->UpdatePending(); }, 5000);
    }
    // The demo figure's angles: its enabled joint angles (some of which the demo's waves drive) and its
    // body's turn.
    std::vector<TAniElm*> FigureAngles() {
        // The figure is the last character with at least one joint, taken as the prefix "Name.".
        // With no such character, figure stays empty and so does the list.
        std::string figure;
        for (int i = 0; i < demo->Characters().Count(); ++i)
            if (demo->Characters().At(i)->Joints().Count() > 0)
                figure = demo->Characters().At(i)->GetName() + ".";
        std::vector<TAniElm*> list;
        for (const TElementRegistry::TEntry& e : demo->Elements().Analogue()) {
            const std::string path = e.element->GetPath();
            // Keeps enabled analogue elements under the figure whose path contains ".angle.".
            if (!figure.empty() && path.starts_with(figure) && path.find(".angle.") != std::string::npos &&
                e.element->Enabled())
                list.push_back(e.element);
        }
        return list;
    }

    // Members are built in declaration order: the temp home first, then the two environment
    // variables, then the studio. So the studio starts with QUARVENITH_HOME and LDRAWDIR already
    // set.
    qvtest::TTempDir home;
    qvtest::TScopedEnv homeEnv{"QUARVENITH_HOME", home.Path().c_str()};
    qvtest::TScopedEnv ldrawEnv{"LDRAWDIR", (qvtest::BinDir() / "ldraw-starter").c_str()};
    TStudio studio;
    TFrmWorkSpace* main = nullptr;
    IWorkspace* ws = nullptr;
    TAnimation* demo = nullptr;
};

// The moves go on new channels after the demo's own: applied after its waves, they win once they end.
TEST_F(Wizards, TheMoveToWizardPosesTheDemoFigureInOneDialog) {
    const std::vector<TAniElm*> joints = FigureAngles();
    ASSERT_EQ(joints.size(), 10u) << "seven joint angles and three body angles";
    TSequence& sequence = *demo->MainSequence();
    TFrmeSequenceWindow* frame = qvtest::OpenSequenceWindow(main, sequence);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->findChild<QMenu*>("wizardMenu"), nullptr) << "the window has a wizard menu";
    QAction* command = frame->Command("actWizAAMoveTo");
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text().toStdString(), "Move-To Wizard");
    const int channelsBefore = sequence.Channels().Count();
    // The targets alternate in sign and grow by 3: i = 0 gives 5, i = 1 gives -8, i = 2 gives 11,
    // and so on up to i = 9, which gives -32.
    std::vector<double> values;
    for (size_t i = 0; i < joints.size(); ++i)
        values.push_back(i % 2 ? -(5.0 + 3.0 * i) : 5.0 + 3.0 * i);

    // The wizard's Add click opens the element list modally. The second handler answers that list
    // while the first handler is still inside its click.
    TModalScript script;
    script.Handle([&](QWidget* w) {
        auto* d = qobject_cast<TFrmAniActionWizard*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle().toStdString(), "Move-To Wizard");
        EXPECT_FALSE(d->OkButton()->isEnabled()) << "no rows yet";
        EXPECT_TRUE(d->ViaNewSequence()->isChecked()) << "the move-to wizard's default";
        EXPECT_EQ(d->Length()->value(), 1000);
        d->AddButton()->click(); // the element list dialog, answered by the next step
        ASSERT_EQ(d->Rows()->rowCount(), 10);
        for (int r = 0; r < 10; ++r) {
            EXPECT_EQ(d->Rows()->item(r, 0)->text().toStdString(), joints[static_cast<size_t>(r)]->GetPath());
            d->Rows()->item(r, 1)->setText(QString::number(values[static_cast<size_t>(r)]));
        }
        // Text that is not a number is undone, so row 0 goes back to 5.
        d->Rows()->item(0, 1)->setText("not a number");
        EXPECT_EQ(d->Rows()->item(0, 1)->text().toDouble(), values[0]) << "a bad value is undone";
        // The default target, a new sequence, is switched to a new channel named "Pose" at offset
        // 0, with the length cut from 1000 to 800 ms.
        d->ViaNewSequence()->setChecked(false);
        d->NewChannel()->setChecked(true);
        d->ChannelName()->setText("Pose");
        d->AtOffset()->setChecked(true);
        d->Offset()->setValue(0);
        d->Length()->setValue(800);
        EXPECT_TRUE(d->OkButton()->isEnabled());
        d->ChannelName()->clear();
        EXPECT_FALSE(d->OkButton()->isEnabled()) << "a new channel needs its name";
        d->ChannelName()->setText("Pose");
        if (const char* shot = std::getenv("QV_WIZARD_SHOT")) d->grab().save(QString::fromUtf8(shot));
        d->OkButton()->click();
    });
    script.Handle([&](QWidget* w) {
        auto* d = qobject_cast<TfrmAniElmList*>(w);
        ASSERT_NE(d, nullptr);
        for (TAniElm* e : joints) {
            const QList<QListWidgetItem*> lines =
                d->Elements()->findItems(QString::fromStdString(e->GetPath()), Qt::MatchExactly);
            ASSERT_EQ(lines.size(), 1) << e->GetPath();
            lines[0]->setSelected(true);
        }
        d->OkButton()->click();
    });
    // The trigger is queued so that Wait is already running and its loop serves the modal dialogs.
    QTimer::singleShot(0, frame, [command] { command->trigger(); });
    script.Wait(30000);
    ASSERT_TRUE(script.Done());

    // Ten new channels at the end, the first named as asked, one move each.
    ASSERT_EQ(sequence.Channels().Count(), channelsBefore + 10);
    EXPECT_EQ(sequence.Channels().At(channelsBefore)->GetName(), "Pose");
    // The channels follow the grid's row order. Each holds one move-to on its row's joint, at
    // offset 0 and lasting 800 ms.
    for (int i = 0; i < 10; ++i) {
        TAniActions& actions = sequence.Channels().At(channelsBefore + i)->Actions();
        ASSERT_EQ(actions.Count(), 1);
        auto* move = dynamic_cast<TMoveToAniAction*>(actions.At(0));
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->Gen().target, joints[static_cast<size_t>(i)]);
        EXPECT_EQ(move->Offset(), 0);
        EXPECT_EQ(move->Duration(), 800);
    }

    // Played past the moves, the joints hold the pose.
    TAnimationPlayback& playback = demo->Playback();
    // Playing to 1000 ms passes the moves' 800 ms end. t must stay below the sequence's length, so
    // the demo's own waves have not started a new pass.
    playback.SetMode(pmPlay);
    ASSERT_TRUE(WaitFor([&] { return playback.CurrentTimeMs() >= 1000; }));
    playback.SetMode(pmPause);
    WaitFor([&] { return !demo->UpdatePending(); }, 5000);
    const double t = playback.CurrentTimeMs();
    ASSERT_LT(t, sequence.Length()) << "still in the first pass";
    for (size_t i = 0; i < joints.size(); ++i) {
        auto& angle = static_cast<TAniElmAna&>(*joints[i]);
        // The expected value is the typed value, clamped to the element's range.
        const double expected = AniClampToRange(angle.RangeMode(), angle.Min(), angle.Max(), values[i]);
        EXPECT_NEAR(angle.Value(), expected, 1e-6) << angle.GetPath() << " at " << t << " ms";
    }
    playback.SetMode(pmStop);
}

// A refused place is told and the form stays open; via a new sequence the values are set from a reference.
TEST_F(Wizards, TheInitWizardRefusesAnOccupiedOffsetThenPlaysItsActionsFromANewSequence) {
    const std::vector<TAniElm*> angles = FigureAngles();
    ASSERT_FALSE(angles.empty());
    TSequence& sequence = *demo->MainSequence();
    TFrmeSequenceWindow* frame = qvtest::OpenSequenceWindow(main, sequence);
    ASSERT_NE(frame, nullptr);
    // Selecting the first channel makes it the wizard's preselected channel. That channel already
    // has an action at 500 ms.
    TChannel* first = sequence.Channels().At(0);
    ASSERT_GT(first->Actions().Count(), 0);
    frame->Panel()->SelectChannel(first);
    const int sequencesBefore = demo->Sequences().Count();
    const int channelsBefore = sequence.Channels().Count();
    TModalScript script;
    script.Handle([&](QWidget* w) {
        auto* d = qobject_cast<TFrmAniActionWizard*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle().toStdString(), "Init Wizard");
        EXPECT_FALSE(d->ViaNewSequence()->isChecked()) << "the init wizards' default";
        EXPECT_EQ(d->Length(), nullptr) << "instant actions have no length";
        EXPECT_EQ(d->Channels()->currentText().toStdString(), first->GetName()) << "the selected channel";
        // AddElements fills the grid directly, without the element list dialog.
        d->AddElements({angles[0]});
        d->Rows()->item(0, 1)->setText("12.5");
        d->AtOffset()->setChecked(true);
        d->Offset()->setValue(500);
        // The message box that refuses offset 500 is answered by script.Answer below, and the form
        // stays up for a second try.
        d->OkButton()->click(); // refused: the demo's first action runs there
        EXPECT_TRUE(d->isVisible()) << "the form stays open";
        // The second try keeps offset 500. The main sequence gets a new channel, "Pose", holding a
        // reference at 500 ms to a new sequence, "Pose". That sequence sets the value at its own
        // offset 0.
        d->ViaNewSequence()->setChecked(true);
        d->SequenceName()->setText("Pose");
        d->NewChannel()->setChecked(true);
        d->ChannelName()->setText("Pose");
        d->OkButton()->click();
    });
    script.Answer("The actions cannot be created at offset 500 ms", TMsgButton::Ok);
    QTimer::singleShot(0, frame, [frame] { frame->Command("actWizAAInit")->trigger(); });
    script.Wait(30000);
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(first->Actions().Count(), 1) << "nothing was added to the refused channel";
    ASSERT_EQ(demo->Sequences().Count(), sequencesBefore + 1);
    TSequence* pose = demo->Sequences().Find("Pose");
    ASSERT_NE(pose, nullptr);
    ASSERT_EQ(sequence.Channels().Count(), channelsBefore + 1);
    TChannel& added = *sequence.Channels().At(channelsBefore);
    EXPECT_EQ(added.GetName(), "Pose");
    ASSERT_EQ(added.Actions().Count(), 1);
    auto* reference = dynamic_cast<TSeqRefAniAction*>(added.Actions().At(0));
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->Sequence(), pose);
    EXPECT_EQ(reference->Offset(), 500);
    ASSERT_GT(pose->Channels().Count(), 0);
    ASSERT_EQ(pose->Channels().At(0)->Actions().Count(), 1);
    auto* set = dynamic_cast<TMutateAniAction*>(pose->Channels().At(0)->Actions().At(0));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Offset(), 0);
    EXPECT_EQ(set->Gen().target, angles[0]);
    EXPECT_DOUBLE_EQ(set->Gen().value, 12.5);
    // Played past the reference's start, the new sequence sets the value.
    auto& angle = static_cast<TAniElmAna&>(*angles[0]);
    TAnimationPlayback& playback = demo->Playback();
    playback.SetMode(pmPlay);
    // By 700 ms playback is past the reference's start at 500 ms, so the set has run.
    ASSERT_TRUE(WaitFor([&] { return playback.CurrentTimeMs() >= 700; }));
    playback.SetMode(pmPause);
    WaitFor([&] { return !demo->UpdatePending(); }, 5000);
    EXPECT_NEAR(angle.Value(), AniClampToRange(angle.RangeMode(), angle.Min(), angle.Max(), 12.5), 1e-9)
        << angle.GetPath() << " at " << playback.CurrentTimeMs() << " ms";
    playback.SetMode(pmStop);
}

TEST_F(Wizards, TheSequenceWizardMakesChannelsNamedAfterTheirElements) {
    std::vector<TAniElm*> joints = FigureAngles();
    ASSERT_GE(joints.size(), 2u);
    // Only the first two angles are used.
    joints.resize(2);
    TSequences& sequences = demo->Sequences();
    const TQVXCommand* wizard = CommandOf(sequences, mkNewSequenceWizard);
    ASSERT_NE(wizard, nullptr) << "the sequences' context command";
    ASSERT_TRUE(wizard->IsEnabled());
    const int before = sequences.Count();
    {
        TModalScript script;
        script.Handle([&](QWidget* w) {
            auto* d = qobject_cast<TFrmNewSequenceWizard*>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle().toStdString(), "New Sequence Wizard");
            EXPECT_TRUE(d->SequenceGroup()->isVisible());
            EXPECT_TRUE(d->SequenceName()->text().startsWith("Sequence ")) << "caption and number";
            EXPECT_FALSE(d->Button("edit")->isEnabled());
            d->AddElements(joints);
            ASSERT_EQ(d->Grid()->rowCount(), 2);
            EXPECT_EQ(d->Grid()->item(0, 1)->text().toStdString(), ChannelNameOfElement(*joints[0]));
            EXPECT_EQ(d->Grid()->columnWidth(0), 150);
            EXPECT_TRUE(d->Button("up")->isEnabled());
            EXPECT_FALSE(d->Button("down")->isEnabled());
            d->SequenceName()->setText("Pose");
            // The second context action splits the name into words. It applies to the first row,
            // whose channel becomes SplitWords of the element's channel name.
            d->ContextMenu()->actions().at(1)->trigger(); // split words
            d->Grid()->item(1, 1)->setText("Second joint");
            // A grid edit is written straight into the model's row.
            EXPECT_EQ(d->Model().Rows()[1].name, "Second joint") << "edited in place";
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        // The command's handler is called directly with the workspace. It is queued so that Wait
        // is already running when the wizard opens.
        QTimer::singleShot(0, main, [wizard, this] { wizard->handler(ws); });
        script.Wait(20000);
        ASSERT_TRUE(script.Done());
    }
    ASSERT_EQ(sequences.Count(), before + 1);
    TSequence* pose = sequences.Find("Pose");
    ASSERT_NE(pose, nullptr);
    ASSERT_EQ(pose->Channels().Count(), 2);
    EXPECT_EQ(pose->Channels().At(0)->GetName(), SplitWords(ChannelNameOfElement(*joints[0])));
    EXPECT_EQ(pose->Channels().At(1)->GetName(), "Second joint");
    EXPECT_EQ(pose->Channels().At(0)->DefAnaTarget(), joints[0]);
    EXPECT_EQ(pose->Channels().At(1)->DefAnaTarget(), joints[1]);

    // From the sequence window, in channel mode: the channel goes after the sequence's own.
    TFrmeSequenceWindow* frame = nullptr;
    // Accepting the wizard opens a window for the new sequence. The window is found by polling the
    // main window's children for a panel showing pose.
    ASSERT_TRUE(WaitFor([&] {
        for (TFrmeSequenceWindow* f : main->findChildren<TFrmeSequenceWindow*>())
            if (f->Panel()->Sequence() == pose) frame = f;
        return frame != nullptr;
    })) << "the new sequence's window opened";
    QAction* channels = frame->Command("actChWiz");
    ASSERT_NE(channels, nullptr);
    TModalScript more;
    more.Handle([&](QWidget* w) {
        auto* d = qobject_cast<TFrmNewSequenceWizard*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle().toStdString(), "New Channels Wizard");
        // In channel mode the sequence group is hidden and OK stays disabled until a row exists.
        EXPECT_FALSE(d->SequenceGroup()->isVisible());
        QPushButton* ok = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        EXPECT_FALSE(ok->isEnabled()) << "no rows";
        d->AddElements({joints[1]});
        EXPECT_TRUE(ok->isEnabled());
        // Copy from the pose itself: a row per targeted channel, named as the channel; then one goes.
        d->Button("copyFrom")->click();
        ASSERT_EQ(d->Grid()->rowCount(), 3);
        EXPECT_EQ(d->Grid()->item(2, 1)->text().toStdString(), "Second joint");
        d->Grid()->setCurrentCell(1, 1);
        d->Button("delete")->click();
        ASSERT_EQ(d->Grid()->rowCount(), 2);
        ok->click();
    });
    more.Handle([&](QWidget* w) {
        auto* picker = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(picker, nullptr) << "the sequence picker";
        picker->setTextValue("Pose");
        picker->accept();
    });
    QTimer::singleShot(0, frame, [channels] { channels->trigger(); });
    more.Wait(20000);
    ASSERT_TRUE(more.Done());
    // Pose's two channels are joined by two more. Channel 3 is the copy of "Second joint", renamed
    // "Second joint 1" because that name was already taken.
    ASSERT_EQ(pose->Channels().Count(), 4);
    EXPECT_EQ(pose->Channels().At(2)->GetName(), ChannelNameOfElement(*joints[1]));
    EXPECT_EQ(pose->Channels().At(2)->DefAnaTarget(), joints[1]);
    EXPECT_EQ(pose->Channels().At(3)->GetName(), "Second joint 1") << "copied, and made unique";
    EXPECT_EQ(pose->Channels().At(3)->DefAnaTarget(), joints[1]);
}

} // namespace
