// Suggestion mode in the part window, as a new user meets it: the program's own suggestion package is
// loaded at the first start, a 2 x 4 brick opened in the part window shows its eight stud points and its
// tube bottoms, and Insert takes them over as points of the part (Shift: all of them, Control: stay).
#include "app/key_text.h"
#include "app/message_keys.h"
#include "model/object_manager.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "model/tree_nodes.h"
#include "rig/part_window_state.h"
#include "rig/parts.h"
#include "sugdb/sugdb_manager.h"
#include "tests/gui/modal_script.h"
#include "tests/gui/studio_test.h"
#include "tests/support/test_env.h"
#include "ui/common/studio_managers.h"
#include "ui/rig/edit_panel.h"
#include "ui/rig/part_window.h"
#include "ui/workspace/suggestion_db.h"
#include "ui/workspace/window_manager.h"
#include "ui/workspace/workspace_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <cstdlib>

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace qv;
using qvtest::ClickAt;
using qvtest::Key;
using qvtest::TModalScript;
using qvtest::WaitFor;
using C = TPartEditCommand;

class SuggestionMode : public qvtest::TStudioTest {
protected:
    // A new package with the 2 x 4 brick of the real library, its part window open on the front view.
    TfrmePartWindow* OpenBrick(TFrmWorkSpace* main) {
        TQVXPackage& package = PackageManager->NewPackageIn(false);
        auto& parts = *dynamic_cast<TParts*>(package.Container(TStdContainer::Parts));
        {
            TModalScript script;
            // The library's own file, not a portable copy that refers to it.
            script.Browse(qvtest::LDrawDir().string() + "/parts/", "3001.dat")
                .Answer("This file is part of the LDraw library", TMsgButton::No);
            QTimer::singleShot(0, main, [&parts] {
                for (int i = 0; i < parts.CommandCount(); ++i)
                    if (parts.CommandAt(i)->captionKey == mkObjActNew)
                        parts.CommandAt(i)->handler(WindowManager->CurrentWorkspace());
            });
            script.Wait();
        }
        if (parts.Count() != 1) return nullptr;
        part = parts.At(0);
        part->ShowWindow(WindowManager->CurrentWorkspace());
        TfrmePartWindow* frame = nullptr;
        for (TfrmePartWindow* f : main->findChildren<TfrmePartWindow*>())
            if (f->State() && f->State()->Part() == part) frame = f;
        if (!frame || !WaitFor([frame] { return frame->Panel()->GLReady() && frame->State(); }))
            return nullptr;
        frame->Panel()->setFocus();
        frame->Panel()->SetLayout(TViewLayout::Single);
        frame->Panel()->ShowView(0);
        frame->Panel()->ResetView(true);
        QApplication::processEvents();
        return frame;
    }
    std::set<std::string> PointNames() const {
        std::set<std::string> names;
        for (int i = 0; i < part->Points().Count(); ++i)
            names.insert(part->Points().At(i)->Name());
        return names;
    }
    TPart* part = nullptr;
};

TEST_F(SuggestionMode, ShiftInsertTakesEveryPointOfTheBrick) {
    if (qvtest::LDrawDir().empty()) GTEST_SKIP() << "no LDraw library";
    TFrmWorkSpace* main = Start(qvtest::LDrawDir());
    ASSERT_NE(main, nullptr);
    // The shipped package was loaded at the first start and hangs below the library.
    ASSERT_NE(StudioSuggestionDB(), nullptr);
    ASSERT_GE(StudioSuggestionDB()->Database().PackageCount(), 1);
    EXPECT_EQ(ObjectManager->SuggestionDB()->Parent(), static_cast<TQVXObject*>(&ObjectManager->Library()));
    TfrmePartWindow* frame = OpenBrick(main);
    ASSERT_NE(frame, nullptr);
    TPackagePartWindowState& state = *frame->State();
    TEditPanel* panel = frame->Panel();
    EXPECT_TRUE(frame->Action(C::ModeSuggestion)->isEnabled());

    Key(panel, Qt::Key_C);
    ASSERT_EQ(state.Edit().Mode(), TPartEditMode::SugDB);
    // The brick alone is selected; its eight studs on top and the three tubes' bottoms are offered.
    ASSERT_EQ(state.Edit().SelectedInstance(), 0);
    const std::vector<const TPointDef*> offered = state.Suggestions(0);
    int studs = 0, bottoms = 0;
    for (const TPointDef* p : offered) {
        const std::string name = p->Owner()->PointDefName();
        if (name.rfind("stud ", 0) == 0) {
            ++studs;
            EXPECT_FLOAT_EQ(p->Position().y, -4) << name;
        } else if (name.rfind("antistud ", 0) == 0) {
            ++bottoms;
            EXPECT_FLOAT_EQ(p->Position().y, 24) << name;
        }
    }
    EXPECT_EQ(studs, 8);
    EXPECT_EQ(bottoms, 3);
    EXPECT_TRUE(frame->Action(C::SuggestionAccept)->isEnabled());
    // The picture of the docs: every view of the window with the brick's suggestion points.
    if (const char* out = std::getenv("QV_SUGGESTION_MODE_SHOT")) {
        panel->SetLayout(TViewLayout::Quad);
        frame->window()->resize(1000, 760);
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        frame->window()->grab().save(out);
        panel->SetLayout(TViewLayout::Single);
    }

    // Shift+Insert: every point, named and oriented as suggested.
    Key(panel, Qt::Key_Insert, Qt::ShiftModifier);
    ASSERT_EQ(part->Points().Count(), 11);
    std::set<std::string> expected;
    for (int i = 1; i <= 8; ++i)
        expected.insert("stud " + std::to_string(i));
    for (int i = 1; i <= 3; ++i)
        expected.insert("antistud " + std::to_string(i));
    EXPECT_EQ(PointNames(), expected);
    const TPartPoint* tube = part->Points().FindPoint("antistud 1");
    ASSERT_NE(tube, nullptr);
    EXPECT_FLOAT_EQ(tube->Position().y, 24);
    EXPECT_EQ(tube->Orientation(), MatrixIdentity()); // the brick's own axes: joined, bricks stack unturned
    const TPartPoint* stud = part->Points().FindPoint("stud 1");
    ASSERT_NE(stud, nullptr);
    EXPECT_EQ(stud->Orientation(), MatrixIdentity());
    // Without Control the window goes on in point mode with the last point selected.
    EXPECT_EQ(state.Edit().Mode(), TPartEditMode::Point);
    EXPECT_EQ(state.SelectedPoint(), part->Points().At(10));
}

TEST_F(SuggestionMode, InsertTakesOnePointAndControlStaysInTheMode) {
    if (qvtest::LDrawDir().empty()) GTEST_SKIP() << "no LDraw library";
    TFrmWorkSpace* main = Start(qvtest::LDrawDir());
    ASSERT_NE(main, nullptr);
    TfrmePartWindow* frame = OpenBrick(main);
    ASSERT_NE(frame, nullptr);
    TPackagePartWindowState& state = *frame->State();
    TEditPanel* panel = frame->Panel();

    // A click on the middle tube's marker (seen from the front, nothing hides it) makes it current.
    Key(panel, Qt::Key_C);
    ASSERT_EQ(state.Edit().SelectedInstance(), 0);
    const std::vector<const TPointDef*> offered = state.Suggestions(0);
    int middle = -1;
    for (int n = 0; n < static_cast<int>(offered.size()); ++n)
        if (offered[n]->Position().x == 0 && offered[n]->Position().y == 24) middle = n;
    ASSERT_GT(middle, 0);
    const TPointDef placed = state.PlacedSuggestion(0, middle);
    ClickAt(panel, TVec3D{placed.Position().x, placed.Position().y, placed.Position().z});
    EXPECT_EQ(state.Edit().SuggestionPoint(), middle);
    const std::string middleName = offered[middle]->Owner()->PointDefName();

    // Control+Insert: the point is added and the window stays in suggestion mode on the brick.
    Key(panel, Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(part->Points().Count(), 1);
    EXPECT_EQ(part->Points().At(0)->Name(), middleName);
    EXPECT_EQ(part->Points().At(0)->Orientation(), MatrixIdentity());
    EXPECT_EQ(state.Edit().Mode(), TPartEditMode::SugDB);
    EXPECT_EQ(state.Edit().SelectedInstance(), 0);

    // On to the next suggestion with the full stop, then Insert: one more point, kept as turned, and the
    // window goes on in point mode.
    Key(panel, Qt::Key_Period);
    ASSERT_EQ(state.Edit().SuggestionPoint(), middle + 1);
    const TPointDef* next = offered[middle + 1];
    const bool turned = !(next->Orientation() == MatrixIdentity());
    {
        TModalScript script;
        if (turned) script.Answer(KeyText(mkPartEditCorSugRotation), TMsgButton::No);
        QTimer::singleShot(0, panel, [panel] { Key(panel, Qt::Key_Insert); });
        if (turned) script.Wait();
        QApplication::processEvents();
    }
    ASSERT_EQ(part->Points().Count(), 2);
    EXPECT_EQ(part->Points().At(1)->Name(), next->Owner()->PointDefName());
    EXPECT_EQ(part->Points().At(1)->Orientation(), next->Orientation());
    EXPECT_EQ(state.Edit().Mode(), TPartEditMode::Point);
    EXPECT_EQ(state.SelectedPoint(), part->Points().At(1));
}

} // namespace
