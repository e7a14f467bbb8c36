// The editors of the object and reference actions, as their windows show them: the item maps of a
// sequence reference added (a map reusing an item refused with its reason) and deleted, the stored
// values of an object-init action edited, copied and applied, and the maps of an object-follow action
// switched off; in the studio, the sequence window offers the kinds and opens their editors.
#include "anim/object_actions.h"
#include "anim/seqref_action.h"
#include "anim/sequences.h"
#include "anim/variables.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "tests/gui/studio_test.h"
#include "ui/anim/seq_edit_panel.h"
#include "ui/anim/sequence_window.h"
#include "ui/common/studio_managers.h"
#include "ui/workspace/window_manager.h"
#include "ui/workspace/workspace_window.h"

#include "app/language.h"
#include "app/message_keys.h"
#include "tests/anim/anim_bench.h"
#include "ui/anim/object_action_editors.h"
#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

using namespace qv;

// Fixture built on the animation bench: each test starts with the sequence-reference action, the
// object actions and their editors registered, the sequence from NewSequence(2, 4000) set as the
// animation's main sequence, and three variables named Ann, Bob and Cid to map between.
class ObjectActionEditors : public qv::test::AnimBench {
protected:
    ObjectActionEditors() {
        // The registrations run before any action or window is made; TheWindowClassesAreRegistered
        // checks what they leave behind.
        RegisterSeqRefAction();
        RegisterObjectActions();
        RegisterObjectActionEditors();
        main = &NewSequence(2, 4000);
        // The init and follow tests rely on animation->EvaluateAt reaching the actions they add to
        // this sequence.
        animation->SetMainSequence(main);
        ann = &NewVariable("Ann");
        bob = &NewVariable("Bob");
        cid = &NewVariable("Cid");
    }
    // Gives "(none)" for a cell with no item, so a missing item fails its comparison with readable
    // text instead of dereferencing null; an item with empty text gives "".
    static QString Cell(QTableWidget* grid, int row, int column) {
        QTableWidgetItem* item = grid->item(row, column);
        return item ? item->text() : QString("(none)");
    }

    TSequence* main = nullptr;
    TAnaVariable *ann = nullptr, *bob = nullptr, *cid = nullptr;
};

// Each frame name must be known, and each action class must name it as its window frame class,
// which is how the studio test below reaches each kind's editor.
TEST_F(ObjectActionEditors, TheWindowClassesAreRegistered) {
    for (const char* frame : {kSeqRefMapsFrame, kObjInitValuesFrame, kObjFollowMapsFrame})
        EXPECT_TRUE(HasWindowFrameClass(frame)) << frame;
    EXPECT_STREQ(TSeqRefAniAction::kClass.windowFrameClass, kSeqRefMapsFrame);
    EXPECT_STREQ(TObjInitAniAction::kClass.windowFrameClass, kObjInitValuesFrame);
    EXPECT_STREQ(TObjFollowAniAction::kClass.windowFrameClass, kObjFollowMapsFrame);
}

TEST_F(ObjectActionEditors, MapsArePickedAddedRefusedAndDeleted) {
    TSequence& wave = NewSequence(1, 1000);
    wave.SetName("Wave");
    auto& ref = Add<TSeqRefAniAction>(*main, 0, 0);
    ref.SetSequence(&wave);
    // The window works on the action itself, so the maps it adds or deletes show at once in
    // ref.Maps().
    TfrmeSeqRefMapsWindow window(ref);
    window.resize(500, 300);
    window.show();
    EXPECT_EQ(window.SequenceLabel()->text(), "Sequence: Wave");
    EXPECT_EQ(window.Grid()->rowCount(), 0);
    // Asserted first because setCurrentText on a text the choice lacks leaves the current entry as
    // it was, and the clicks below would then test the wrong pair.
    ASSERT_GE(window.FromChoice()->findText("Ann"), 0);
    window.FromChoice()->setCurrentText("Ann");
    window.ToChoice()->setCurrentText("Bob");
    QTest::mouseClick(window.AddButton(), Qt::LeftButton);
    ASSERT_EQ(window.Grid()->rowCount(), 1);
    EXPECT_EQ(Cell(window.Grid(), 0, 0), "Ann");
    EXPECT_EQ(Cell(window.Grid(), 0, 1), "Bob");
    // The third cell holds an item with empty text; Cell would give "(none)" if it had no item.
    EXPECT_EQ(Cell(window.Grid(), 0, 2), "");
    EXPECT_TRUE(window.Message()->text().isEmpty());
    // Ann is already the receiving item of a map.
    window.ToChoice()->setCurrentText("Cid");
    QTest::mouseClick(window.AddButton(), Qt::LeftButton);
    // The refused map is not added: the grid keeps its one row, and the message label holds the
    // text of mkObjErrMappingNotUnique.
    EXPECT_EQ(window.Grid()->rowCount(), 1);
    EXPECT_EQ(window.Message()->text().toStdString(), KeyText(mkObjErrMappingNotUnique));
    window.FromChoice()->setCurrentText("Cid");
    window.ToChoice()->setCurrentText("Cid");
    // AddChosen does what the Add button does but returns whether a map was added.
    EXPECT_FALSE(window.AddChosen()) << "an item cannot stand in for itself";
    window.ToChoice()->setCurrentText("Ann");
    // Cid -> Ann is accepted although Ann is in a map already; only the second map from Ann was
    // refused.
    EXPECT_TRUE(window.AddChosen());
    EXPECT_EQ(ref.Maps().Count(), 2);
    // Row 0 is Ann -> Bob; deleting it leaves Cid -> Ann at index 0, both in the action and in the
    // grid's first row, named "from -> to".
    window.Grid()->selectRow(0);
    EXPECT_TRUE(window.DeleteButton()->isEnabled());
    QTest::mouseClick(window.DeleteButton(), Qt::LeftButton);
    ASSERT_EQ(ref.Maps().Count(), 1);
    EXPECT_EQ(ref.Maps().At(0)->GetName(), "Cid -> Ann");
    EXPECT_EQ(Cell(window.Grid(), 0, 0), "Cid");
    // The maps' information view counts them.
    std::unique_ptr<QWidget> info(CreateInfoPanel(ref.Maps(), nullptr));
    ASSERT_NE(info, nullptr);
    auto* count = info->findChild<QLabel*>("InfoMapCount");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), "1");
}

TEST_F(ObjectActionEditors, InitValuesAreEditedCopiedAndApplied) {
    auto& init = Add<TObjInitAniAction>(*main, 0, 0);
    // Ann gets 5 before the target and the window are set, and the grid's first stored value then
    // reads 5.0000.
    ann->AnaElement().SetValue(5);
    init.SetTarget(ann);
    TfrmeObjInitValuesWindow window(init);
    window.resize(500, 300);
    window.show();
    EXPECT_EQ(window.TargetLabel()->text(), "Target: Ann");
    ASSERT_EQ(window.Grid()->rowCount(), 1);
    EXPECT_EQ(Cell(window.Grid(), 0, 0), "Ann.value");
    EXPECT_EQ(Cell(window.Grid(), 0, 2), "5.0000");
    // Editing the value cell writes straight to the stored value and the cell is shown again with
    // four decimals: "25" becomes "25.0000".
    window.Grid()->item(0, 2)->setText("25");
    EXPECT_DOUBLE_EQ(init.Values().At(0)->Value(), 25);
    EXPECT_EQ(Cell(window.Grid(), 0, 2), "25.0000");
    // Apply copies the stored values onto the target, so Ann goes from 5 to 25.
    QTest::mouseClick(window.ApplyButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(ann->AnaElement().Value(), 25);
    ann->AnaElement().SetValue(-3);
    // Copy current reads the target's value back into the stored value: Ann's -3 replaces 25 in
    // the grid.
    QTest::mouseClick(window.CopyCurrentButton(), Qt::LeftButton);
    EXPECT_EQ(Cell(window.Grid(), 0, 2), "-3.0000");
    // In this grid column 1 is the check box; clearing it clears Apply, so evaluating keeps Ann at
    // 1 instead of writing the stored -3.
    window.Grid()->item(0, 1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(init.Values().At(0)->Apply());
    ann->AnaElement().SetValue(1);
    animation->EvaluateAt(100);
    EXPECT_DOUBLE_EQ(ann->AnaElement().Value(), 1) << "switched off";
}

TEST_F(ObjectActionEditors, FollowMapsAreListedAndSwitchedOff) {
    auto& follow = Add<TObjFollowAniAction>(*main, 0, 0);
    follow.SetTarget(bob);
    TfrmeObjFollowMapsWindow window(follow);
    window.resize(500, 300);
    window.show();
    // Without a source there are no rows, and the items label carries the text of
    // mkObjErrSourceNotFound.
    EXPECT_EQ(window.Grid()->rowCount(), 0);
    EXPECT_TRUE(
        window.ItemsLabel()->text().contains(QString::fromStdString(KeyText(mkObjErrSourceNotFound))));
    follow.SetSource(ann);
    // The action is changed directly, so the test asks the window to read it again before
    // expecting the row.
    window.RefreshContent();
    ASSERT_EQ(window.Grid()->rowCount(), 1);
    EXPECT_EQ(Cell(window.Grid(), 0, 0), "Ann.value");
    EXPECT_EQ(Cell(window.Grid(), 0, 1), "Bob.value");
    ann->AnaElement().SetValue(30);
    // With the map on, evaluating copies Ann's 30 to Bob.
    animation->EvaluateAt(100);
    EXPECT_DOUBLE_EQ(bob->AnaElement().Value(), 30);
    // In this grid the check box is column 2; once cleared, Bob stays at 30 while Ann moves to 40.
    window.Grid()->item(0, 2)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(follow.Maps().At(0)->Apply());
    ann->AnaElement().SetValue(40);
    animation->EvaluateAt(100);
    EXPECT_DOUBLE_EQ(bob->AnaElement().Value(), 30);
}

} // namespace

// ---- In the studio ---------------------------------------------------------------------------------------

namespace {

using namespace qv;
using qvtest::WaitFor;

// Uses only what TStudioTest gives: Start and the studio helpers.
class ObjectActionStudio : public qvtest::TStudioTest {};

// The three kinds are in the sequence window's add menu, and its Edit command opens each one's editor.
TEST_F(ObjectActionStudio, TheSequenceWindowOffersTheKindsAndOpensTheirEditors) {
    TFrmWorkSpace* main = Start();
    ASSERT_NE(main, nullptr);
    IWorkspace* ws = WindowManager->CurrentWorkspace();
    TQVXPackage& package = PackageManager->NewPackageIn(false);
    auto* animations = dynamic_cast<TAnimations*>(package.Container(TStdContainer::Animations));
    auto* animation = dynamic_cast<TAnimation*>(animations->NewItem(ws));
    ASSERT_NE(animation, nullptr);
    TSequence& sequence = *animation->MainSequence();
    TFrmeSequenceWindow* timeline = qvtest::OpenSequenceWindow(main, sequence);
    ASSERT_NE(timeline, nullptr);
    // Each kind's add command is named "actAA" followed by the kind, and must be both found and
    // present in the add menu.
    for (const char* kind : {"aniActionSeqRef", "aniActionObjInit", "aniActionObjFollow"}) {
        QAction* add = timeline->Command(std::string("actAA") + kind);
        ASSERT_NE(add, nullptr) << kind;
        EXPECT_TRUE(timeline->AddMenu()->actions().contains(add)) << kind;
    }
    TAniActions& actions = sequence.Channels().At(0)->Actions();
    // The actions are made directly on the channel instead of through the add menu.
    TAniAction& ref = actions.CreateAction(ws, TSeqRefAniAction::kItemClass, 0, nullptr, 0);
    timeline->Panel()->SelectAction(&ref);
    QAction* open = timeline->Command("actAAOpen");
    ASSERT_NE(open, nullptr);
    // Waited for once, as the command is enabled through the window's events after the selection;
    // the later triggers do not wait again.
    ASSERT_TRUE(WaitFor([&] { return open->isEnabled(); }));
    open->trigger();
    // Searches all of the main window's descendants for an editor window of this type.
    ASSERT_TRUE(WaitFor([&] { return main->findChild<TfrmeSeqRefMapsWindow*>() != nullptr; }));
    TAniAction& init = actions.CreateAction(ws, TObjInitAniAction::kItemClass, 0, nullptr, 500);
    timeline->Panel()->SelectAction(&init);
    open->trigger();
    ASSERT_TRUE(WaitFor([&] { return main->findChild<TfrmeObjInitValuesWindow*>() != nullptr; }));
    TAniAction& follow =
        sequence.Channels().At(1)->Actions().CreateAction(ws, TObjFollowAniAction::kItemClass, 0, nullptr, 0);
    timeline->Panel()->SelectAction(&follow);
    open->trigger();
    ASSERT_TRUE(WaitFor([&] { return main->findChild<TfrmeObjFollowMapsWindow*>() != nullptr; }));
    package.SetModified(false);
}

} // namespace
