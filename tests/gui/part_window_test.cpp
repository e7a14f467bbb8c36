// Rigging a part in its window, as a user would: parts added to a new package, the part window opened,
// instances dug away and shown again by key, points added on a picked instance and moved in steps, two
// points picked with the mouse and joined by a bone, the package saved and loaded again.
#include "app/config.h"
#include "app/message_keys.h"
#include "foundation/numconv.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "model/vector_records.h"
#include "render/marker_size.h"
#include "rig/part_bones.h"
#include "rig/part_records.h"
#include "rig/parts.h"
#include "tests/gui/modal_script.h"
#include "tests/gui/studio_test.h"
#include "tests/support/test_env.h"
#include "ui/workspace/suggestion_db.h"
#include "ui/common/studio_managers.h"
#include "ui/rig/edit_panel.h"
#include "ui/rig/part_window.h"
#include "rig/part_window_state.h"
#include "ui/common/property_inspector.h"
#include "ui/workspace/studio.h"
#include "ui/workspace/window_manager.h"
#include "ui/workspace/workspace_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>

#include <cmath>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace qv;
using qvtest::TModalScript;
using C = TPartEditCommand;

// A 20 x 20 plate and a model placing it three times in a row.
const char* kPlate = "0 Test Plate\n0 BFC CERTIFY CCW\n"
                     "4 16 -10 0 -10 -10 0 10 10 0 10 10 0 -10\n"
                     "4 16 -10 -8 -10 10 -8 -10 10 -8 10 -10 -8 10\n"
                     "4 16 -10 0 -10 10 0 -10 10 -8 -10 -10 -8 -10\n"
                     "4 16 -10 0 10 -10 -8 10 10 -8 10 10 0 10\n";
const char* kThreePlates = "0 Plates\n1 4 -40 0 0 1 0 0 0 1 0 0 0 1 plate.dat\n"
                           "1 1 0 0 0 1 0 0 0 1 0 0 0 1 plate.dat\n"
                           "1 2 40 0 0 1 0 0 0 1 0 0 0 1 plate.dat\n";

using qvtest::ClickAt;
using qvtest::Key;
using qvtest::WaitFor;

class PartWindow : public qvtest::TStudioTest {
protected:
    fs::path SmallLibrary() {
        const fs::path lib = files.Path() / "ldraw";
        fs::create_directories(lib / "parts");
        fs::create_directories(lib / "p");
        qvtest::WriteFile(lib / "parts/plate.dat", kPlate);
        qvtest::WriteFile(files / "plates.ldr", kThreePlates);
        return lib;
    }
    static TParts& PartsOf(TQVXPackage& package) {
        return *dynamic_cast<TParts*>(package.Container(TStdContainer::Parts));
    }
    // Opens the part's window and waits until its views drew the part.
    TfrmePartWindow* Open(TFrmWorkSpace* main, TPart& part) {
        part.ShowWindow(WindowManager->CurrentWorkspace());
        TfrmePartWindow* frame = nullptr;
        for (TfrmePartWindow* f : main->findChildren<TfrmePartWindow*>())
            if (f->State() && f->State()->Part() == &part) frame = f;
        if (!frame || !WaitFor([frame] { return frame->Panel()->GLReady() && frame->State(); }))
            return nullptr;
        frame->Panel()->setFocus();
        QApplication::processEvents();
        return frame;
    }
    static TVec3D D(const TVec3& v) { return {v.x, v.y, v.z}; }
};

TEST_F(PartWindow, DiggingHidesClickedInstancesAndKeysBringThemBack) {
    TFrmWorkSpace* main = Start(SmallLibrary());
    ASSERT_NE(main, nullptr);
    TQVXPackage& package = PackageManager->NewPackageIn(false);
    // The Parts entry's New command asks for the files in the file browser.
    TParts& parts = PartsOf(package);
    const TQVXCommand* create = nullptr;
    for (int i = 0; i < parts.CommandCount(); ++i)
        if (parts.CommandAt(i)->captionKey == mkObjActNew) create = parts.CommandAt(i);
    ASSERT_NE(create, nullptr);
    {
        TModalScript script;
        script.Browse(files.Path().string() + "/", "plates.ldr");
        QTimer::singleShot(0, main, [create] { create->handler(WindowManager->CurrentWorkspace()); });
        script.Wait();
    }
    ASSERT_EQ(parts.Count(), 1);
    TPart* part = parts.At(0);
    EXPECT_EQ(part->File(), (files / "plates.ldr").string());
    TfrmePartWindow* frame = Open(main, *part);
    ASSERT_NE(frame, nullptr);
    TPackagePartWindowState& state = *frame->State();
    ASSERT_EQ(state.Instances().size(), 3u);
    TEditPanel* panel = frame->Panel();

    Key(panel, Qt::Key_D);
    EXPECT_EQ(state.Edit().Mode(), TPartEditMode::Dig);
    EXPECT_TRUE(frame->Action(C::ModeDig)->isChecked());
    // Click the plates one after the other, from the top, where each shows in the front view.
    panel->SetLayout(TViewLayout::Single);
    panel->ShowView(0);
    panel->ResetView(true);
    QApplication::processEvents();
    for (double x : {-40.0, 0.0, 40.0})
        ClickAt(panel, {x, -4, 0});
    EXPECT_EQ(state.Edit().Hidden(), (std::vector<int>{0, 1, 2}));
    Key(panel, Qt::Key_Backspace);
    EXPECT_TRUE(state.Edit().Instances()[2].visible);
    EXPECT_FALSE(state.Edit().Instances()[1].visible);
    Key(panel, Qt::Key_U);
    for (const auto& inst : state.Edit().Instances())
        EXPECT_TRUE(inst.visible);
    EXPECT_FALSE(frame->Action(C::DigUndo)->isEnabled());
    // Suggestion mode can be used exactly when a suggestion package is loaded: a new user has the one
    // the program ships.
    EXPECT_TRUE(StudioSuggestionsAvailable());
    EXPECT_EQ(frame->Action(C::ModeSuggestion)->isEnabled(), StudioSuggestionsAvailable());
    // Shift+S still chooses the views' select mode here.
    Key(panel, Qt::Key_S, Qt::ShiftModifier);
    EXPECT_EQ(panel->Views().CurrentView().mouseMode, TMouseMode::Select);
    EXPECT_EQ(state.Edit().Mode(), TPartEditMode::Dig);

    // A point placed on the middle plate goes again with Delete, after the question.
    Key(panel, Qt::Key_P);
    ClickAt(panel, {0, -4, 0});
    ASSERT_EQ(state.Edit().SelectedInstance(), 1);
    Key(panel, Qt::Key_Insert);
    TPartPoint* point = state.SelectedPoint();
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(part->Points().Count(), 1);
    EXPECT_NEAR(point->Position().x, 0, 0.5); // where the plate was clicked
    {
        TModalScript script;
        script.Answer(point->DeleteQuestion(), TMsgButton::Yes);
        QTimer::singleShot(0, panel, [panel] { Key(panel, Qt::Key_Delete); });
        script.Wait();
    }
    EXPECT_TRUE(WaitFor([part] { return part->Points().Count() == 0; }, 5000));
    EXPECT_EQ(state.SelectedPoint(), nullptr);
    // The window follows once the deletion is over.
    EXPECT_TRUE(WaitFor([frame] { return !frame->Action(C::PointDelete)->isEnabled(); }, 5000));
}

// Points go where the user clicks the part; their markers keep one size on the screen at every zoom; the
// inspector shows a point's position and rotation and takes typed values; a new window moves a point by
// the finest step.
TEST_F(PartWindow, InsertPutsAPointWhereTheClickHitAndTheInspectorEditsItsPlace) {
    TFrmWorkSpace* main = Start(SmallLibrary());
    ASSERT_NE(main, nullptr);
    TQVXPackage& package = PackageManager->NewPackageIn(false);
    TParts& parts = PartsOf(package);
    {
        TModalScript script;
        script.Browse(files.Path().string() + "/", "plates.ldr");
        QTimer::singleShot(0, main, [&parts] {
            for (int i = 0; i < parts.CommandCount(); ++i)
                if (parts.CommandAt(i)->captionKey == mkObjActNew)
                    parts.CommandAt(i)->handler(WindowManager->CurrentWorkspace());
        });
        script.Wait();
    }
    ASSERT_EQ(parts.Count(), 1);
    TPart* part = parts.At(0);
    TfrmePartWindow* frame = Open(main, *part);
    ASSERT_NE(frame, nullptr);
    TPackagePartWindowState& state = *frame->State();
    TEditPanel* panel = frame->Panel();
    panel->SetLayout(TViewLayout::Single);
    panel->ShowView(0); // the front view looks along +Z: the plates' front faces are at z = -10
    panel->ResetView(true);
    QApplication::processEvents();
    Key(panel, Qt::Key_P);
    ASSERT_EQ(state.Edit().Mode(), TPartEditMode::Point);

    // Two clicks on two plates, each followed by Insert: two points on the faces that were clicked.
    const TVec3D clicks[2] = {{-43, -5, 0}, {36, -3, 0}};
    TPartPoint* points[2] = {};
    for (int i = 0; i < 2; ++i) {
        ClickAt(panel, clicks[i]);
        ASSERT_GE(state.Edit().SelectedInstance(), 0) << i;
        Key(panel, Qt::Key_Insert);
        points[i] = state.SelectedPoint();
        ASSERT_NE(points[i], nullptr) << i;
        const TVec3& at = points[i]->Position();
        EXPECT_NEAR(at.x, clicks[i].x, 0.5) << i;
        EXPECT_NEAR(at.y, clicks[i].y, 0.5) << i;
        EXPECT_NEAR(at.z, -10, 1e-3) << i << ": on the plate's front face";
    }
    EXPECT_EQ(part->Points().Count(), 2);
    EXPECT_GT(points[1]->Position().x - points[0]->Position().x, 70);

    // The markers cover the same pixels at every zoom: their size follows the view's scale, and at the
    // fitted zoom the cross is smaller than the plates.
    const int port = panel->Views().CurrentViewPort();
    const double fitted = state.MarkerScale(port);
    EXPECT_LT(120 * fitted, state.ContentRadius()) << "the cross is narrower than half the part";
    const double worldPerPixel =
        WorldPerPixel(panel->Views().ViewPort(port).projection, panel->Views().ViewPort(port).modelView,
                      panel->Views().ViewPort(port).rect.width, state.PartCentre());
    EXPECT_NEAR(120 * fitted / worldPerPixel, kMarkerPixels, 0.5);
    const double fittedWidth = panel->Views().ViewPort(port).VisibleWidth();
    for (const double zoom : {2.0, 0.5}) {
        panel->Views().CurrentView().zoom *= zoom;
        panel->Views().Update();
        const double width = panel->Views().ViewPort(port).VisibleWidth();
        EXPECT_NE(width, fittedWidth);
        EXPECT_NEAR(state.MarkerScale(port) / fitted, width / fittedWidth, 1e-6) << zoom;
        panel->Views().CurrentView().zoom /= zoom;
        panel->Views().Update();
    }

    // The inspector shows the selected point's position and rotation and edits them.
    TPropertyInspector* inspector = main->Inspector();
    TPartPoint* point = points[1];
    ASSERT_TRUE(WaitFor([&] { return inspector->Root() == &point->RootData(); }, 5000));
    TQVXObjectData& data = *point->RootData().ChildAt(0);
    TQVXObjectData* position = data.ChildAt(TPartPointData::ciPosition);
    TQVXObjectData* rotation = data.ChildAt(TPartPointData::ciRotation);
    ASSERT_TRUE(position && rotation);
    EXPECT_EQ(position->Caption(), KeyText(mkPosition));
    EXPECT_EQ(rotation->Caption(), KeyText(mkRotation));
    TQVXObjectData* angles = rotation->ChildAt(TRotationData::ciAngles);
    for (int axis = 0; axis < 3; ++axis) {
        ASSERT_NE(inspector->ItemOf(position->ChildAt(axis)), nullptr) << axis;
        ASSERT_NE(inspector->ItemOf(angles->ChildAt(axis)), nullptr) << axis;
    }
    const auto shown = [&](TQVXObjectData* record) {
        return inspector->ItemOf(record)->text(1).toStdString();
    };
    EXPECT_EQ(shown(position->ChildAt(0)), FloatToStrF(point->Position().x, 3));
    EXPECT_TRUE(inspector->EditValue(*position->ChildAt(1), "-12.5"));
    EXPECT_FLOAT_EQ(point->Position().y, -12.5f);
    EXPECT_TRUE(package.ModifiedFlag());
    EXPECT_FALSE(inspector->EditValue(*position->ChildAt(2), "deep")) << "not a number";
    EXPECT_NEAR(point->Position().z, -10, 1e-3);
    // A quarter turn about Y takes the point's X axis to -Z.
    EXPECT_TRUE(inspector->EditValue(*angles->ChildAt(1), "90"));
    TVec3 xAxis{1, 0, 0};
    MatrixTransformPoint(xAxis, point->Orientation());
    EXPECT_NEAR(std::abs(xAxis.z), 1, 1e-4);
    EXPECT_NEAR(xAxis.x, 0, 1e-4);
    QApplication::processEvents();
    EXPECT_EQ(shown(angles->ChildAt(1)), FloatToStrF(90, 3));

    // A new window's movement step is the finest: one unit a press, and the inspector follows.
    EXPECT_EQ(state.Edit().MoveStep(), 0);
    const float x = point->Position().x;
    ASSERT_TRUE(frame->Run(C::MoveXPos));
    EXPECT_FLOAT_EQ(point->Position().x, x + 1);
    EXPECT_TRUE(WaitFor([&] { return shown(position->ChildAt(0)) == FloatToStrF(x + 1, 3); }, 5000));

    // A passive point has no rotation to type.
    data.ChildAt(TPartPointData::ciPassive)->Edit("true");
    QApplication::processEvents();
    inspector->ReRead();
    EXPECT_TRUE(angles->IsReadOnly());
    EXPECT_FALSE(inspector->EditValue(*angles->ChildAt(0), "10"));

    panel->update();
    QApplication::processEvents();
    frame->window()->grab().save(
        QString::fromStdString((qvtest::BinDir() / "part-window-points.png").string()));
}

TEST_F(PartWindow, AMinifigTorsoGetsPointsAndABoneThatSurviveSavingAndLoading) {
    const fs::path library = qvtest::LDrawDir();
    if (library.empty() || !fs::exists(library / "parts/973.dat")) GTEST_SKIP() << "no LDraw library";
    TFrmWorkSpace* main = Start(library);
    ASSERT_NE(main, nullptr);
    TQVXPackage& package = PackageManager->NewPackageIn(false);
    TParts& parts = PartsOf(package);
    TPart *head = nullptr, *torso = nullptr;
    {
        // Taken straight from the library, without stand-in files.
        TModalScript script;
        script.Answer(KeyText(mkDirectLDrawPartAddWantRedirect), TMsgButton::No)
            .Answer(KeyText(mkDirectLDrawPartAddWantRedirect), TMsgButton::No);
        QTimer::singleShot(0, main, [&] {
            IWorkspace* ws = WindowManager->CurrentWorkspace();
            head = parts.AddParts(ws, (library / "parts/3626bp01.dat").string());
            torso = parts.AddParts(ws, (library / "parts/973.dat").string());
        });
        script.Wait();
    }
    ASSERT_TRUE(head && torso);

    // The head: a neck point on the picked part, two steps down.
    TfrmePartWindow* frame = Open(main, *head);
    ASSERT_NE(frame, nullptr);
    TPackagePartWindowState* state = frame->State();
    Key(frame->Panel(), Qt::Key_P);
    ASSERT_EQ(state->Edit().Mode(), TPartEditMode::Point);
    EXPECT_FALSE(frame->Action(C::PointAdd)->isEnabled()) << "a point goes on a selected part";
    ClickAt(frame->Panel(), state->PartCentre());
    ASSERT_GE(state->Edit().SelectedInstance(), 0);
    Key(frame->Panel(), Qt::Key_Insert);
    TPartPoint* neck = state->SelectedPoint();
    ASSERT_NE(neck, nullptr);
    neck->SetName("Neck");
    const TVec3 start = neck->Position();
    ASSERT_TRUE(frame->Run(C::MoveYPos));
    EXPECT_FLOAT_EQ(neck->Position().y,
                    start.y + Config->moveSteps[static_cast<size_t>(Config->moveDefStep)].y);

    // The torso: two points in quad layout, joined by a bone picked with the mouse in bone mode.
    frame = Open(main, *torso);
    ASSERT_NE(frame, nullptr);
    state = frame->State();
    TEditPanel* panel = frame->Panel();
    panel->SetLayout(TViewLayout::Quad);
    panel->Views().SetCurrentViewPort(panel->Views().LayoutViewPorts()[3]);
    QApplication::processEvents();
    frame->Run(C::ModePoints);
    TPartPoint* points[2] = {};
    float placedY = 0;
    for (int i = 0; i < 2; ++i) {
        // Beside the middle of the torso, away from the marker of the point placed before.
        const TVec3D c = state->PartCentre();
        ClickAt(panel, {c.x + (i == 0 ? 6 : -6), c.y + (i == 0 ? 4 : 10), c.z});
        ASSERT_GE(state->Edit().SelectedInstance(), 0) << i;
        ASSERT_TRUE(frame->Run(C::PointAdd)) << i;
        points[i] = state->SelectedPoint();
        ASSERT_NE(points[i], nullptr);
        placedY = points[i]->Position().y;
        // Control+F4 picks the fourth movement step; the second point goes 24 + 24 down.
        Key(panel, Qt::Key_F4, Qt::ControlModifier);
        for (int k = 0; k < 2 * i; ++k)
            frame->Run(C::MoveYPos);
    }
    points[0]->SetName("Neck");
    points[1]->SetName("Waist");
    EXPECT_FLOAT_EQ(points[1]->Position().y - placedY, 2.0f * Config->moveSteps[3].y);

    Key(panel, Qt::Key_B);
    ASSERT_EQ(state->Edit().Mode(), TPartEditMode::Bone);
    panel->update();
    QApplication::processEvents();
    ClickAt(panel, D(points[0]->Position()));
    ClickAt(panel, D(points[1]->Position()));
    ASSERT_EQ(state->SelectedPoint(), points[1]);
    ASSERT_EQ(state->BoneStart(), points[0]);
    Key(panel, Qt::Key_Insert);
    ASSERT_EQ(torso->Bones().Count(), 1);
    const TPartBone* bone = torso->Bones().At(0);
    EXPECT_EQ(bone->PointA(), points[0]);
    EXPECT_EQ(bone->PointB(), points[1]);
    {
        // The same two points again: the user is told the bone exists.
        ClickAt(panel, D(points[0]->Position()));
        ClickAt(panel, D(points[1]->Position()));
        TModalScript script;
        script.Answer(KeyText(mkBoneEditExists), TMsgButton::Ok);
        QTimer::singleShot(0, frame, [frame] { frame->Run(C::BoneAdd); });
        script.Wait();
        EXPECT_EQ(torso->Bones().Count(), 1);
    }
    // Choosing a point in the tree selects it in the window.
    WindowManager->SelectObject(*WindowManager->CurrentWorkspace(), *points[0]);
    QApplication::processEvents();
    EXPECT_EQ(state->SelectedPoint(), points[0]);
    if (const char* out = std::getenv("QV_PART_WINDOW_SHOT")) {
        panel->update();
        QApplication::processEvents();
        frame->window()->grab().save(out);
    }

    // Saved through the browser and loaded again: the points and the bone are where they were.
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
    TPart* loaded = PartsOf(*again).FindByName("973", false, false);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->Points().Count(), 2);
    EXPECT_TRUE(Vec3SameWithin(loaded->Points().FindPoint("waist")->Position(), points[1]->Position(), 1e-4));
    ASSERT_EQ(loaded->Bones().Count(), 1);
    EXPECT_EQ(loaded->Bones().At(0)->PointA()->Name(), "Neck");
    EXPECT_EQ(loaded->Bones().At(0)->PointB()->Name(), "Waist");
    TPart* loadedHead = PartsOf(*again).FindByName("3626bp01", false, false);
    ASSERT_NE(loadedHead, nullptr);
    ASSERT_EQ(loadedHead->Points().Count(), 1);
    EXPECT_EQ(loadedHead->Points().At(0)->Name(), "Neck");
}

} // namespace
