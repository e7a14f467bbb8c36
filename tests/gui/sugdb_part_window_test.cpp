// The suggestion database in the studio, as a user works with it: a part of a new suggestion package
// opened from its tree command, its points added, renamed, placed, moved and turned in steps and deleted
// in the part's editing window; and the quit that asks to save a modified package (Cancel keeps the
// program open).
#include "app/config.h"
#include "app/key_text.h"
#include "app/message_keys.h"
#include "model/object_manager.h"
#include "sugdb/sugdb_manager.h"
#include "tests/gui/modal_script.h"
#include "tests/gui/studio_test.h"
#include "tests/support/test_env.h"
#include "ui/common/studio_managers.h"
#include "ui/rig/edit_panel.h"
#include "ui/rig/sugdb_part_window.h"
#include "ui/workspace/suggestion_db.h"
#include "ui/workspace/window_manager.h"
#include "ui/workspace/workspace_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace qv;
using qvtest::ClickAt;
using qvtest::Key;
using qvtest::TModalScript;
using qvtest::WaitFor;
using B = TMsgButton;

// A 20 x 20 plate, 8 high.
const char* kPlate = "0 Test Plate\n0 BFC CERTIFY CCW\n"
                     "4 16 -10 0 -10 -10 0 10 10 0 10 10 0 -10\n"
                     "4 16 -10 -8 -10 10 -8 -10 10 -8 10 -10 -8 10\n"
                     "4 16 -10 0 -10 10 0 -10 10 -8 -10 -10 -8 -10\n"
                     "4 16 -10 0 10 -10 -8 10 10 -8 10 10 0 10\n";

class SugDBPartWindow : public qvtest::TStudioTest {
protected:
    fs::path SmallLibrary() {
        const fs::path lib = files.Path() / "ldraw";
        fs::create_directories(lib / "parts");
        fs::create_directories(lib / "p");
        qvtest::WriteFile(lib / "parts/plate.dat", kPlate);
        return lib;
    }
    // A new package with the plate, its part's window opened by the part's Edit command of the tree.
    TfrmeSugDBPartWindow* OpenPlate(TFrmWorkSpace* main, const fs::path& lib) {
        TSuggestionDBManager* manager = StudioSuggestionDB();
        if (!manager) return nullptr;
        package = &manager->NewPackage();
        part = manager->AddParts(*package, {(lib / "parts/plate.dat").string()});
        if (!part) return nullptr;
        for (int i = 0; i < part->CommandCount(); ++i)
            if (part->CommandAt(i)->captionKey == mkObjActEdit)
                part->CommandAt(i)->handler(WindowManager->CurrentWorkspace());
        TfrmeSugDBPartWindow* frame = nullptr;
        WaitFor([&] {
            for (TfrmeSugDBPartWindow* f : main->findChildren<TfrmeSugDBPartWindow*>())
                if (f->State() && f->State()->Part() == part) frame = f;
            return frame && frame->Panel()->GLReady();
        });
        if (!frame) return nullptr;
        frame->Panel()->setFocus();
        frame->Panel()->SetLayout(TViewLayout::Single);
        frame->Panel()->ShowView(0);
        frame->Panel()->ResetView(true);
        QApplication::processEvents();
        return frame;
    }
    static void Trigger(QWidget* frame, const char* action) {
        QAction* a = frame->findChild<QAction*>(action);
        ASSERT_NE(a, nullptr) << action;
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
    }
    TSuggestionDBPackage* package = nullptr;
    TSuggestionDBPart* part = nullptr;
};

TEST_F(SugDBPartWindow, EditsThePointsOfAPart) {
    const fs::path lib = SmallLibrary();
    TFrmWorkSpace* main = Start(lib);
    ASSERT_NE(main, nullptr);
    TfrmeSugDBPartWindow* frame = OpenPlate(main, lib);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(part->name, "Test Plate"); // named after the file's title
    TSuggestionDBPartWindowState& state = *frame->State();
    TEditPanel* panel = frame->Panel();
    EXPECT_FALSE(frame->NameEdit()->isEnabled()); // nothing selected yet

    // Insert: a point at the origin, selected, its name in the editors.
    Key(panel, Qt::Key_Insert);
    ASSERT_EQ(part->PointCount(), 1);
    TSuggestionDBPoint* point = part->Point(0);
    EXPECT_EQ(state.SelectedPoint(), point);
    EXPECT_EQ(frame->NameEdit()->text().toStdString(), point->name);

    // Renamed and placed in the editors.
    frame->NameEdit()->setText("stud top");
    emit frame->NameEdit()->editingFinished();
    EXPECT_EQ(point->name, "stud top");
    frame->PositionEdit(1)->setValue(-8);
    EXPECT_FLOAT_EQ(point->Def().Position().y, -8);

    // Control+F3 takes the third movement step (12 along Y): one step up.
    Key(panel, Qt::Key_F3, Qt::ControlModifier);
    Trigger(frame, "actSugPointMoveYNeg");
    EXPECT_FLOAT_EQ(point->Def().Position().y, -20);
    EXPECT_DOUBLE_EQ(frame->PositionEdit(1)->value(), -20);
    // Alt+F4 the fourth rotation step; turned about X, then reset.
    Key(panel, Qt::Key_F4, Qt::AltModifier);
    Trigger(frame, "actSugPointRotXPos");
    EXPECT_FALSE(point->Def().Orientation() == MatrixIdentity());
    Trigger(frame, "actSugRotReset");
    EXPECT_EQ(point->Def().Orientation(), MatrixIdentity());
    EXPECT_TRUE(StudioSuggestionDB()->IsModified(*package));

    // A second point may not take the first one's name.
    Key(panel, Qt::Key_Insert);
    ASSERT_EQ(part->PointCount(), 2);
    TSuggestionDBPoint* second = part->Point(1);
    ASSERT_EQ(state.SelectedPoint(), second);
    {
        TModalScript script;
        script.Answer(KeyText(mkObjectNameMustBeUnique), B::Ok);
        frame->NameEdit()->setText("stud top");
        emit frame->NameEdit()->editingFinished();
        script.Wait();
    }
    EXPECT_NE(second->name, "stud top");
    EXPECT_EQ(frame->NameEdit()->text().toStdString(), second->name);

    // A click on the first point's marker selects it; Delete asks and removes it.
    ClickAt(panel, TVec3D{0, -20, 0});
    EXPECT_EQ(state.SelectedPoint(), point);
    EXPECT_EQ(frame->NameEdit()->text().toStdString(), "stud top");
    // The picture of the docs: the window with its two points, the first one selected.
    if (const char* out = std::getenv("QV_SUGDB_PART_WINDOW_SHOT")) {
        frame->window()->resize(1000, 700);
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        frame->window()->grab().save(out);
    }
    {
        TModalScript script;
        script.Answer(KeyText(mkDelConfirmSugDBPoint), B::Yes);
        QTimer::singleShot(0, panel, [panel] { Key(panel, Qt::Key_Delete); });
        script.Wait();
    }
    ASSERT_EQ(part->PointCount(), 1);
    EXPECT_EQ(part->Point(0), second);
    EXPECT_EQ(state.SelectedPoint(), nullptr);
}

// Closing the studio asks about a modified suggestion package after the project, in one series: Cancel
// keeps the program open with the package as it was, No lets it close.
TEST_F(SugDBPartWindow, QuitAsksToSaveAModifiedPackage) {
    QPointer<TFrmWorkSpace> main = Start(SmallLibrary());
    ASSERT_NE(main, nullptr);
    ASSERT_NE(StudioSuggestionDB(), nullptr);
    TSuggestionDBPackage& fresh = StudioSuggestionDB()->NewPackage();
    const int packages = StudioSuggestionDB()->Database().PackageCount();
    const std::string question = "The suggestion package \"" + fresh.GetName() + "\" has been modified";
    {
        TModalScript script;
        // The project is asked about first, in the same series.
        script.Answer("The project \"", B::No).Answer(question, B::Cancel);
        QTimer::singleShot(0, main, [main] { main->close(); });
        script.Wait();
        EXPECT_TRUE(script.Done());
    }
    WaitFor([] { return false; }, 300);
    ASSERT_TRUE(main && main->isVisible()) << "the program stays open";
    EXPECT_EQ(StudioSuggestionDB()->Database().PackageCount(), packages);
    EXPECT_TRUE(fresh.fileName.empty());
    {
        TModalScript script;
        script.Answer("The project \"", B::No).Answer(question, B::No);
        QTimer::singleShot(0, main, [main] { main->close(); });
        script.Wait();
        EXPECT_TRUE(script.Done());
    }
    WaitFor([&] { return !main || !main->isVisible(); }, 5000);
    EXPECT_TRUE(!main || !main->isVisible());
}

} // namespace
