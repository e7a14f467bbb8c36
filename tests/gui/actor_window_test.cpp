// Building an actor in the studio, as a user would: a minifig head and torso with a neck point each, the
// actor made and its neck joint appended through the joint dialog, the actor window showing it, the
// neck's test angle turning the head, the package saved and loaded again, and qvx posing and rendering
// the saved actor.
#include "app/config.h"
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
#include "ui/rig/edit_panel.h"
#include "ui/rig/joint_dialog.h"
#include "ui/common/qt_platform.h"
#include "ui/rig/spring_dialog.h"
#include "ui/workspace/studio.h"
#include "ui/workspace/window_manager.h"
#include "ui/workspace/workspace_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace qv;
using qvtest::TModalScript;
using C = TActorCommand;

using qvtest::ClickAt;
using qvtest::Key;
using qvtest::WaitFor;

std::string Current(TfrmEditJoint* d, TJointField f) {
    return d->Box(f)->currentText().toStdString();
}

void Choose(TfrmEditJoint* d, TJointField f, const std::string& text) {
    QComboBox* box = d->Box(f);
    box->setCurrentIndex(box->findText(QString::fromStdString(text)));
}

void Accept(TfrmEditJoint* d) {
    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

// Pixels that differ between two grabs of the same size.
int Differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
}

int RunProgram(const fs::path& program, const QStringList& args, std::string& output) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QString::fromStdString(program.string()), args);
    if (!p.waitForFinished(120000)) return -1;
    output = p.readAll().toStdString();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

class ActorWindow : public qvtest::TStudioTest {
protected:
    static TParts& PartsOf(TQVXPackage& package) {
        return *dynamic_cast<TParts*>(package.Container(TStdContainer::Parts));
    }
    TfrmeActorWindow* Open(TFrmWorkSpace* main, TActor& actor) {
        actor.ShowWindow(WindowManager->CurrentWorkspace());
        TfrmeActorWindow* frame = nullptr;
        for (TfrmeActorWindow* f : main->findChildren<TfrmeActorWindow*>())
            if (f->State() && f->State()->Actor() == &actor) frame = f;
        if (!frame || !WaitFor([frame] { return frame->Panel()->GLReady() && frame->State(); }))
            return nullptr;
        frame->Panel()->setFocus();
        QApplication::processEvents();
        return frame;
    }
    static QImage Picture(TfrmeActorWindow* frame) {
        frame->Panel()->update();
        QApplication::processEvents();
        return frame->Panel()->grabFramebuffer();
    }
};

// A chain of one plate: joints appended by key through the dialog, the same joint appended again, the
// joints walked by key, a spring added and deleted, and a joint deleted with the one below it.
TEST_F(ActorWindow, KeysBuildAChainOfOnePartAndCommandsFollowTheSelection) {
    const fs::path lib = files.Path() / "ldraw";
    fs::create_directories(lib / "parts");
    fs::create_directories(lib / "p");
    qvtest::WriteFile(lib / "parts/plate.dat", "0 Test Plate\n4 16 -10 0 -10 -10 0 10 10 0 10 10 0 -10\n"
                                               "4 16 -10 -8 -10 10 -8 -10 10 -8 10 -10 -8 10\n");
    qvtest::WriteFile(files / "link.ldr", "0 Link\n1 4 0 0 0 1 0 0 0 1 0 0 0 1 plate.dat\n");
    TFrmWorkSpace* main = Start(lib);
    ASSERT_NE(main, nullptr);
    IWorkspace* ws = WindowManager->CurrentWorkspace();
    TQVXPackage& package = PackageManager->NewPackageIn(false);
    TPart* link = PartsOf(package).AddParts(ws, (files / "link.ldr").string());
    ASSERT_NE(link, nullptr);
    TPartPoint& centre = link->Points().AddPoint(KeyText(mkCenter), {0, -4, 0}, false);
    link->Points().AddPoint("End", {12, 0, 0}, false);
    link->Points().AddPoint("Start", {-12, 0, 0}, false);
    TActor* actor = ActorsOf(package)->AddActor(link, &centre, "Chain");
    ASSERT_NE(actor, nullptr);
    TfrmeActorWindow* frame = Open(main, *actor);
    ASSERT_NE(frame, nullptr);
    TActorWindowState& state = *frame->State();
    TEditPanel* panel = frame->Panel();

    // Insert appends from the first free point (End) to the point the user picks (Start).
    const auto appendByKey = [&] {
        TModalScript script;
        script.Handle([](QWidget* w) {
            auto* d = qobject_cast<TfrmEditJoint*>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(Current(d, TJointField::FromPoint), "End");
            EXPECT_EQ(Current(d, TJointField::ToPart), "link");
            Choose(d, TJointField::ToPoint, "Start");
            Accept(d);
        });
        QTimer::singleShot(0, panel, [panel] { Key(panel, Qt::Key_Insert); });
        script.Wait();
    };
    appendByKey();
    TJoint* first = actor->FindJoint("End");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(state.SelectedJoint(), first);
    EXPECT_FALSE(frame->Action(C::AppendSameJoint)->isEnabled()) << "it hangs on the main part";
    appendByKey();
    ASSERT_EQ(actor->JointCount(), 2);
    TJoint* second = state.SelectedJoint();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ParentJoint(), first);
    ASSERT_TRUE(frame->Action(C::AppendSameJoint)->isEnabled());
    Key(panel, Qt::Key_Insert, Qt::AltModifier);
    ASSERT_EQ(actor->JointCount(), 3);
    TJoint* third = state.SelectedJoint();
    EXPECT_EQ(third->ParentJoint(), second);
    EXPECT_EQ(third->Name(), NextNumberedName(second->Name()));
    // The chain reaches three plates further along X.
    EXPECT_GT(state.Helper()->Bounds().radius, 30);

    // Full stop and comma walk the joints depth first, wrapping around.
    Key(panel, Qt::Key_Period);
    EXPECT_EQ(state.SelectedJoint(), first);
    Key(panel, Qt::Key_Comma);
    EXPECT_EQ(state.SelectedJoint(), third);

    // A spring from the main part to the last joint, chosen in the spring dialog, is added, selected, and
    // deleted after the question.
    {
        TModalScript script;
        bool okBefore = true, okAfter = false;
        script.Handle([&](QWidget* w) {
            auto* d = qobject_cast<TfrmEditSpring*>(w);
            ASSERT_NE(d, nullptr);
            // Both ends start on the main part's first point: the same point twice is no spring.
            okBefore = d->OkEnabled();
            d->JointBox(1)->setCurrentIndex(d->JointBox(1)->findText(ToQt(third->Name())));
            okAfter = d->OkEnabled();
            d->accept();
        });
        QTimer::singleShot(0, frame, [frame] { frame->Run(C::AddSpring); });
        script.Wait();
        EXPECT_FALSE(okBefore);
        EXPECT_TRUE(okAfter);
    }
    ASSERT_EQ(actor->Springs().Count(), 1);
    EXPECT_EQ(actor->Springs().At(0)->From().Joint(), nullptr);
    EXPECT_EQ(actor->Springs().At(0)->To().Joint(), third);
    EXPECT_TRUE(actor->Springs().At(0)->Complete());
    {
        // Edit on the selected spring shows its ends pre-selected; Cancel keeps them.
        TModalScript script;
        std::string toJoint;
        script.Handle([&](QWidget* w) {
            auto* d = qobject_cast<TfrmEditSpring*>(w);
            ASSERT_NE(d, nullptr);
            toJoint = FromQt(d->JointBox(1)->currentText());
            d->reject();
        });
        QTimer::singleShot(0, frame, [frame] { frame->Run(C::Edit); });
        script.Wait();
        EXPECT_EQ(toJoint, third->Name());
        EXPECT_EQ(actor->Springs().At(0)->To().Joint(), third);
    }
    EXPECT_EQ(state.SelectionKind(), 3);
    EXPECT_FALSE(frame->Action(C::DeleteJoint)->isEnabled());
    {
        TModalScript script;
        script.Answer(actor->Springs().At(0)->DeleteQuestion(), TMsgButton::Yes);
        QTimer::singleShot(0, frame, [frame] { frame->Run(C::DeleteSpring); });
        script.Wait();
    }
    EXPECT_TRUE(WaitFor([actor] { return actor->Springs().Count() == 0; }, 5000));
    EXPECT_EQ(state.SelectionKind(), 0);

    // Delete takes the selected joint with the one below it.
    state.SelectJoint(second);
    {
        TModalScript script;
        script.Answer(second->DeleteQuestion(), TMsgButton::Yes);
        QTimer::singleShot(0, panel, [panel] { Key(panel, Qt::Key_Delete); });
        script.Wait();
    }
    EXPECT_TRUE(WaitFor([actor] { return actor->JointCount() == 1; }, 5000));
    EXPECT_EQ(state.SelectionKind(), 0);

    // Shift+Insert without a selected joint puts a new main part in front of the old one.
    {
        TModalScript script;
        script.Handle([](QWidget* w) {
            auto* d = qobject_cast<TfrmEditJoint*>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle().toStdString(), KeyText(mkInsertMainpart));
            EXPECT_EQ(Current(d, TJointField::Centre), KeyText(mkCenter));
            EXPECT_FALSE(d->Box(TJointField::ToPart)->isEnabled());
            Choose(d, TJointField::FromPoint, "End");
            Choose(d, TJointField::ToPoint, "Start");
            Accept(d);
        });
        QTimer::singleShot(0, panel, [panel] { Key(panel, Qt::Key_Insert, Qt::ShiftModifier); });
        script.Wait();
    }
    ASSERT_EQ(actor->Joints().JointCount(), 1);
    TJoint* top = actor->Joints().JointAt(0);
    EXPECT_EQ(first->ParentJoint(), top);
    EXPECT_EQ(state.SelectedJoint(), top);

    // The show switches are checked while set.
    EXPECT_TRUE(frame->Action(C::ShowSelected)->isChecked());
    ASSERT_TRUE(frame->Run(C::ShowSelected));
    EXPECT_FALSE(state.Helper()->showSelected);
    EXPECT_FALSE(frame->Action(C::ShowSelected)->isChecked());
    // Stored as the default arrangement, the switches go to the configuration with it.
    ASSERT_TRUE(frame->Run(C::ShowOrientation));
    state.ApplyViewDefaults(false);
    EXPECT_FALSE(Config->defShowSelected);
    EXPECT_TRUE(Config->defShowJointOri);
}

TEST_F(ActorWindow, AMinifigNeckBuiltInTheJointDialogTurnsTheHeadAndSurvivesSaving) {
    const fs::path library = qvtest::LDrawDir();
    if (library.empty() || !fs::exists(library / "parts/973.dat") ||
        !fs::exists(library / "parts/3626bp01.dat"))
        GTEST_SKIP() << "no LDraw library";
    TFrmWorkSpace* main = Start(library);
    ASSERT_NE(main, nullptr);
    IWorkspace* ws = WindowManager->CurrentWorkspace();
    TQVXPackage& package = PackageManager->NewPackageIn(false);
    TParts& parts = PartsOf(package);
    TPart *head = nullptr, *torso = nullptr;
    {
        TModalScript script;
        script.Answer(KeyText(mkDirectLDrawPartAddWantRedirect), TMsgButton::No)
            .Answer(KeyText(mkDirectLDrawPartAddWantRedirect), TMsgButton::No);
        QTimer::singleShot(0, main, [&] {
            head = parts.AddParts(ws, (library / "parts/3626bp01.dat").string());
            torso = parts.AddParts(ws, (library / "parts/973.dat").string());
        });
        script.Wait();
    }
    ASSERT_TRUE(head && torso);
    // The head sits 24 units above the torso's top in a minifig; the torso's centre is half way down.
    head->Points().AddPoint("Neck", {0, 24, 0}, false);
    torso->Points().AddPoint(KeyText(mkCenter), {0, 16, 0}, false);
    torso->Points().AddPoint("Neck", {0, 0, 0}, false);

    // A new actor: the dialog offers the first part with a point; choosing the torso centres it on the
    // point named Center.
    TActors* actors = ActorsOf(package);
    ASSERT_NE(actors, nullptr);
    TActor* actor = nullptr;
    {
        TModalScript script;
        script.Handle([](QWidget* w) {
            auto* d = qobject_cast<TfrmEditJoint*>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle().toStdString(), KeyText(mkSelectActorMainpart));
            EXPECT_EQ(Current(d, TJointField::MainPart), "3626bp01");
            EXPECT_EQ(Current(d, TJointField::Centre), "Neck");
            Choose(d, TJointField::MainPart, "973");
            EXPECT_EQ(Current(d, TJointField::Centre), KeyText(mkCenter));
            EXPECT_TRUE(d->OkEnabled());
            Accept(d);
        });
        // Then the actor's window is offered.
        script.Answer(KeyText(mkActorEditAskOpen), TMsgButton::Yes);
        QTimer::singleShot(0, main, [&] { actor = dynamic_cast<TActor*>(actors->NewItem(ws)); });
        script.Wait();
    }
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->MainPart(), torso);
    EXPECT_EQ(actor->CenterPoint()->Name(), KeyText(mkCenter));

    TfrmeActorWindow* frame = Open(main, *actor);
    ASSERT_NE(frame, nullptr);
    TActorWindowState& state = *frame->State();
    EXPECT_TRUE(state.AllowsSkeleton());
    EXPECT_FALSE(frame->Action(C::DeleteJoint)->isEnabled());
    EXPECT_TRUE(frame->Action(C::AppendJoint)->isEnabled());

    // The neck: from the torso's free point Neck to the part of that name... there is none, so the first
    // part (the head) and its point named like the from point. Only the Y angle stays free.
    {
        TModalScript script;
        script.Handle([](QWidget* w) {
            auto* d = qobject_cast<TfrmEditJoint*>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle().toStdString(), KeyText(mkAppendJoint));
            EXPECT_EQ(Current(d, TJointField::FromPart), "973");
            EXPECT_FALSE(d->Box(TJointField::FromPart)->isEnabled());
            EXPECT_EQ(Current(d, TJointField::FromPoint), "Neck") << "the centre is not a joint's place";
            EXPECT_EQ(Current(d, TJointField::ToPart), "3626bp01");
            EXPECT_EQ(Current(d, TJointField::ToPoint), "Neck");
            for (const char* name : {"AngleX", "AngleZ", "MoveX", "MoveY", "MoveZ"})
                d->findChild<QCheckBox*>(name)->setChecked(false);
            if (const char* out = std::getenv("QV_JOINT_DIALOG_SHOT")) d->grab().save(out);
            Accept(d);
        });
        QTimer::singleShot(0, frame, [frame] { frame->Run(C::AppendJoint); });
        script.Wait();
    }
    ASSERT_EQ(actor->JointCount(), 1);
    TJoint* neck = actor->FindJoint("Neck");
    ASSERT_NE(neck, nullptr);
    EXPECT_EQ(neck->ToPart(), head);
    EXPECT_EQ(neck->Freedom(), (TJointFreedom{false, true, false, false, false, false}));
    EXPECT_EQ(state.SelectedJoint(), neck);
    EXPECT_TRUE(frame->Action(C::DeleteJoint)->isEnabled());
    EXPECT_FALSE(frame->Action(C::AppendSameJoint)->isEnabled()) << "the neck does not repeat a link";
    EXPECT_FALSE(frame->TestValueBox(0)->isEnabled());
    ASSERT_TRUE(frame->TestValueBox(1)->isEnabled());

    // A click on the head selects the neck, a click on nothing clears the selection, and a joint chosen
    // in the tree is selected in the window.
    TEditPanel* panel = frame->Panel();
    const TActorBounds headBox = state.Helper()->Bounds(true);
    state.ClearSelection();
    ClickAt(panel, {headBox.centre.x, headBox.centre.y, headBox.centre.z});
    EXPECT_EQ(state.SelectedJoint(), neck);
    ClickAt(panel, QPointF(panel->width() - 12, panel->height() - 12));
    EXPECT_EQ(state.SelectionKind(), 0);
    EXPECT_FALSE(frame->Action(C::DeleteJoint)->isEnabled());
    WindowManager->SelectObject(*ws, *neck);
    QApplication::processEvents();
    EXPECT_EQ(state.SelectedJoint(), neck);

    // The neck's test angle turns the head in the picture.
    const QImage before = Picture(frame);
    frame->TestValueBox(1)->setValue(45);
    EXPECT_DOUBLE_EQ(state.SelectedInfo()->values.angles[1], 45);
    const QImage after = Picture(frame);
    EXPECT_GT(Differing(before, after), 100);
    if (const char* out = std::getenv("QV_ACTOR_WINDOW_SHOT")) frame->window()->grab().save(out);
    // Resetting the angles brings the rest pose back.
    ASSERT_TRUE(frame->Run(C::ResetAngles));
    EXPECT_DOUBLE_EQ(state.SelectedInfo()->values.angles[1], 0);
    EXPECT_EQ(frame->TestValueBox(1)->value(), 0);

    // A nudge of the only free angle goes to Y whatever axis it was meant for.
    EXPECT_TRUE(state.Nudge(false, 5, 0, 0));
    EXPECT_DOUBLE_EQ(state.SelectedInfo()->values.angles[1], 5);
    // The test values are stored with the window.
    state.Exchange(false);
    state.SelectedInfo()->values.angles[1] = 0;
    state.Exchange(true);
    EXPECT_DOUBLE_EQ(state.SelectedInfo()->values.angles[1], 5);

    // Editing the neck frees its X angle too; its to part may change, as nothing hangs on the head.
    {
        TModalScript script;
        script.Handle([](QWidget* w) {
            auto* d = qobject_cast<TfrmEditJoint*>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle().toStdString(), KeyText(mkEditJoint));
            EXPECT_TRUE(d->Box(TJointField::ToPart)->isEnabled());
            EXPECT_EQ(Current(d, TJointField::ToPoint), "Neck");
            d->findChild<QCheckBox*>("AngleX")->setChecked(true);
            Accept(d);
        });
        QTimer::singleShot(0, frame, [frame] { frame->Run(C::Edit); });
        script.Wait();
    }
    EXPECT_EQ(neck->Freedom(), (TJointFreedom{true, true, false, false, false, false}));
    EXPECT_EQ(neck->ToPart(), head);
    EXPECT_TRUE(frame->TestValueBox(0)->isEnabled());

    // Stepping wraps around the one joint; the actor's own entry in the tree follows a click on nothing.
    ASSERT_TRUE(frame->Run(C::Next));
    EXPECT_EQ(state.SelectedJoint(), neck);

    // Saved through the browser and loaded again: the actor and its neck are there.
    const fs::path folder = files.Path() / "saved";
    fs::create_directories(folder);
    {
        TModalScript script;
        script.Browse(folder.string() + "/", "Minifig");
        QTimer::singleShot(0, main, [&package] { package.SavePackage(false); });
        script.Wait();
    }
    ASSERT_TRUE(fs::is_regular_file(folder / "Minifig.qpk"));
    fs::copy_file(folder / "Minifig.qpk", folder / "Again.qpk");
    TQVXPackage* again = PackageManager->LoadPackageFile((folder / "Again.qpk").string(), false, true);
    ASSERT_NE(again, nullptr);
    TActors* loadedActors = ActorsOf(*again);
    ASSERT_NE(loadedActors, nullptr);
    TActor* loaded = loadedActors->FindActor(actor->Name());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->MainPart()->GetName(), "973");
    TJoint* loadedNeck = loaded->FindJoint("Neck");
    ASSERT_NE(loadedNeck, nullptr);
    EXPECT_EQ(loadedNeck->ToPart()->GetName(), "3626bp01");
    EXPECT_EQ(loadedNeck->Freedom(), (TJointFreedom{true, true, false, false, false, false}));
    TfrmeActorWindow* reopened = Open(main, *loaded);
    ASSERT_NE(reopened, nullptr);
    EXPECT_GT(reopened->State()->Helper()->InfoCount(), 1);

    // qvx poses the saved actor and renders the result.
    std::string output;
    const fs::path ldr = files.Path() / "posed.ldr", png = files.Path() / "posed.png";
    ASSERT_EQ(RunProgram(qvtest::BinDir() / "qvx",
                         {"actor", "pose", QString::fromStdString((folder / "Minifig.qpk").string()),
                          "--actor", QString::fromStdString(actor->Name()), "--set", "Neck=0,45,0", "--ldr",
                          QString::fromStdString(ldr.string()), "--library",
                          QString::fromStdString(library.string())},
                         output),
              0)
        << output;
    ASSERT_TRUE(fs::is_regular_file(ldr));
    ASSERT_EQ(RunProgram(qvtest::BinDir() / "qvx",
                         {"render", QString::fromStdString(ldr.string()), "--out",
                          QString::fromStdString(png.string()), "--library",
                          QString::fromStdString(library.string())},
                         output),
              0)
        << output;
    QImage rendered(QString::fromStdString(png.string()));
    ASSERT_FALSE(rendered.isNull());
    EXPECT_GT(rendered.width(), 0);
}

} // namespace
