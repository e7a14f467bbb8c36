// The script action in the studio, as a new user meets it: the kind offered in the sequence window's add
// menu, its editor window, a damped oscillation typed in, a typo found at its line when applied, the
// variable mapped through the element list dialog and renamed in the grid, a test run, and playing; the
// saved package evaluates the same in qvx.
#include "anim/animation.h"
#include "anim/script_action.h"
#include "anim/sequences.h"
#include "anim/variables.h"
#include "app/config.h"
#include "app/key_text.h"
#include "app/message_keys.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "tests/gui/modal_script.h"
#include "tests/gui/studio_test.h"
#include "tests/support/test_env.h"
#include "ui/common/studio_managers.h"
#include "ui/anim/element_list_dialog.h"
#include "ui/anim/sequence_window.h"
#include "ui/script/script_action_window.h"
#include "ui/script/script_edit.h"
#include "ui/script/script_highlighter.h"
#include "ui/script/script_var_array_map.h"
#include "ui/workspace/window_manager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidget>

#include <charconv>
#include <cmath>
#include <sstream>

namespace {

using namespace qv;
using qvtest::WaitFor;

// Picks `paths` in the element list dialog (the variables' criterion ticked) and presses OK.
void Pick(QWidget* w, const std::vector<QString>& paths) {
    // ASSERT_* inside this void helper returns only from Pick, so a dialog of another type or a
    // path that is not found leaves OK unpressed.
    auto* list = qobject_cast<TfrmAniElmList*>(w);
    ASSERT_NE(list, nullptr);
    // Ticking the Variable criterion comes before the lookups below, so that variable elements
    // such as "Spring.value" are among the listed elements; if no criterion of that exact text
    // exists, the loop simply does nothing.
    for (QListWidgetItem* c : list->Criteria()->findItems("Variable", Qt::MatchExactly))
        c->setCheckState(Qt::Checked);
    for (const QString& path : paths) {
        const auto found = list->Elements()->findItems(path, Qt::MatchExactly);
        // Each path must match exactly one entry. The failing path is printed, because the name
        // list depends on the variables made in the test.
        ASSERT_EQ(found.size(), 1) << path.toStdString();
        found[0]->setSelected(true);
    }
    // OK is pressed once, after all selections, so the dialog hands over the whole multi-selection
    // in one go.
    list->OkButton()->click();
}

class ScriptEditor : public qvtest::TStudioTest {
protected:
    // Replaces the editor's text by typing it, line by line, as a user would.
    static void Type(TScriptEdit* editor, const std::vector<QString>& lines) {
        // The focus must be on the editor before selectAll and Delete, so the synthetic key events
        // reach it and wipe the old "begin/end." text.
        editor->setFocus();
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        for (size_t i = 0; i < lines.size(); ++i) {
            // Return goes only between lines, never after the last: five lines give four Returns
            // and no trailing empty block, so block numbers match the line indices used later.
            if (i) QTest::keyClick(editor, Qt::Key_Return);
            QTest::keyClicks(editor, lines[i]);
        }
    }
    // Runs the command-line tool from the test binary folder and waits up to 60 s. EXPECT rather
    // than ASSERT lets a failed run still return its stdout, with stderr shown on a non-zero exit.
    static std::string Qvx(const QStringList& args) {
        QProcess qvx;
        qvx.start(QString::fromStdString((qvtest::BinDir() / "qvx").string()), args);
        EXPECT_TRUE(qvx.waitForFinished(60000));
        EXPECT_EQ(qvx.exitCode(), 0) << qvx.readAllStandardError().toStdString();
        return qvx.readAllStandardOutput().toStdString();
    }
    // The reference curve, with t in ms: 10·cos(2πt/1000)·e^(−t/1000), one cycle per second,
    // decaying by a factor of e per second. It is compared with the script's cos(360 * t / 1000),
    // whose 360 stands for the 2π here. At t = 400 the result is 10·cos(144°)·e^(−0.4) ≈
    // 10·(−0.809)·0.670 ≈ −5.423.
    static double Expected(double t) { return 10 * std::cos(2 * M_PI * t / 1000) * std::exp(-t / 1000); }
};

TEST_F(ScriptEditor, ADampedOscillationIsWrittenCompiledMappedTestedAndPlayed) {
    TFrmWorkSpace* main = Start();
    ASSERT_NE(main, nullptr);
    IWorkspace* ws = WindowManager->CurrentWorkspace();
    TQVXPackage& package = PackageManager->NewPackageIn(false);
    auto* animations = dynamic_cast<TAnimations*>(package.Container(TStdContainer::Animations));
    auto* animation = dynamic_cast<TAnimation*>(animations->NewItem(ws));
    ASSERT_NE(animation, nullptr);
    TSequence& sequence = *animation->MainSequence();
    // A 3000 ms main sequence sets how many frames the playback and frame-by-frame loops below
    // cover.
    sequence.SetLength(3000);
    auto& spring = *dynamic_cast<TAnaVariable*>(animation->Variables().Analogue().NewItem(ws));
    spring.SetItemName("Spring");
    // The names are marked dirty after the rename and before the element list dialog looks up
    // "Spring.value" by that exact text.
    animation->Elements().MarkNamesDirty();

    // The sequence window offers the kind.
    TFrmeSequenceWindow* timeline = qvtest::OpenSequenceWindow(main, sequence);
    ASSERT_NE(timeline, nullptr);
    QAction* add = timeline->Command("actAAaniActionScript");
    ASSERT_NE(add, nullptr);
    // The command must sit in the add menu itself, with its caption taken from the message key
    // rather than hard-coded.
    EXPECT_TRUE(timeline->AddMenu()->actions().contains(add));
    EXPECT_EQ(add->text().toStdString(), KeyText(mkAAScriptCap));
    // The action is created directly on channel 0 at offset 0 instead of through the menu's place
    // mode. A new script action starts with the two-line source "begin" / "end.".
    auto& action = static_cast<TScriptAniAction&>(
        sequence.Channels().At(0)->Actions().CreateAction(ws, TScriptAniAction::kItemClass, 0, nullptr, 0));
    EXPECT_EQ(action.Source(), (std::vector<std::string>{"begin", "end."}));

    action.ShowWindow(ws);
    TfrmeScriptAniActionWindow* window = nullptr;
    // ShowWindow does not hand back the window, so it is found by polling main's children until it
    // appears or WaitFor gives up.
    ASSERT_TRUE(
        WaitFor([&] { return (window = main->findChild<TfrmeScriptAniActionWindow*>()) != nullptr; }));
    TScriptEdit* editor = window->Editor();
    EXPECT_EQ(editor->toPlainText(), "begin\nend.");
    EXPECT_GT(window->Functions()->count(), 19);
    EXPECT_EQ(window->Constants()->count(), 7) << "@pi and the six host constants";

    // Written with a typo on the third line: Apply compiles, and points at it.
    Type(editor, {"begin", "  // 1 Hz, dying away over a second",
                  "  sprnig := 10 * cos(360 * @relFrameTime / 1000) *",
                  "    2.718281828459045 ^ (-@relFrameTime / 1000);", "end."});
    window->Command("actScriptApply")->trigger();
    EXPECT_FALSE(action.Compiled());
    // The cursor lands on zero-based block 2, which is the third line, at column 2, where "sprnig"
    // starts after the two-space indent. MarkedLine is one-based, hence 3.
    EXPECT_EQ(editor->textCursor().blockNumber(), 2);
    EXPECT_EQ(editor->textCursor().positionInBlock(), 2);
    EXPECT_EQ(editor->MarkedLine(), 3);
    EXPECT_NE(window->Message()->text().toStdString().find("sprnig"), std::string::npos)
        << window->Message()->text().toStdString();
    // The highlighting follows the configured colours: the comment line in the comment colour.
    const TScriptColours colours = ScriptColoursOf(*Config);
    const QTextBlock comment = editor->document()->findBlockByNumber(1);
    ASSERT_FALSE(comment.layout()->formats().isEmpty());
    // Only the last format range of block 1, the comment line, is checked. StyleOf maps that
    // format back to a style under the configured colours, so a change of colours does not break
    // the check.
    EXPECT_EQ(TScriptHighlighter::StyleOf(comment.layout()->formats().last().format, colours),
              TScriptStyle::Comment);

    // Mapped through the element list dialog, then named in the grid as the script calls it.
    {
        // The modal script answers the element list dialog that the command opens. Wait returns
        // once the scripted steps have run, and Done confirms that every one of them was used.
        qvtest::TModalScript modal;
        modal.Handle([](QWidget* w) { Pick(w, {"Spring.value"}); });
        window->Command("actScriptAddMap")->trigger();
        modal.Wait();
        ASSERT_TRUE(modal.Done());
    }
    ASSERT_EQ(action.Vars().Count(), 1);
    EXPECT_EQ(window->Grid()->item(0, 1)->text(), "Spring.value");
    // Editing the name cell writes straight through to the action's variable; no Apply is needed
    // for the mapping name.
    window->Grid()->item(0, 0)->setText("spring");
    EXPECT_EQ(action.Vars().At(0)->GetName(), "spring");

    // The typo fixed: it compiles, and a test run at frame 10 shows the value.
    QTextCursor c(editor->document()->findBlockByNumber(2));
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 2);
    c.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 6);
    editor->setTextCursor(c);
    QTest::keyClicks(editor, "spring");
    EXPECT_EQ(editor->MarkedLine(), 0) << "typing takes the mark away";
    window->Fps()->setValue(25);
    window->Frame()->setValue(10);
    // At 25 fps, frame 10 with start offset 0 is 10/25 s = 400 ms, which is why the value is
    // compared with Expected(400).
    window->StartOffset()->setValue(0);
    {
        qvtest::TModalScript ok;
        // A successful test run ends in a message with the mkScriptTestOk text. Answering Ok
        // closes it, so the checks below run after it.
        ok.Answer(KeyText(mkScriptTestOk), TMsgButton::Ok);
        window->Command("actScriptTest")->trigger();
        ok.Wait();
        ASSERT_TRUE(ok.Done());
    }
    // Grid column 3 shows the tested value to four decimals, so the reference is rounded the same
    // way, e.g. −5.42302… becomes −5.423.
    EXPECT_EQ(window->Grid()->item(0, 3)->text().toDouble(), std::round(Expected(400) * 1e4) / 1e4);
    // The test run compiles the editor text without storing it: the source keeps the typo and the
    // status stays not ok until Apply writes the text back.
    EXPECT_NE(action.Source()[2].find("sprnig"), std::string::npos) << "a test leaves the source alone";
    EXPECT_FALSE(action.GetStatus().ok);
    window->Command("actScriptApply")->trigger();
    EXPECT_TRUE(action.Compiled()) << window->Message()->text().toStdString();
    EXPECT_EQ(action.Source()[2].find("sprnig"), std::string::npos);
    EXPECT_TRUE(action.GetStatus().ok);

    // Played, the value follows the oscillation.
    TAnimationPlayback& playback = animation->Playback();
    playback.SetMode(pmPlay);
    // The playback runs for real time until frame 12 is reached. It is then paused, and pending
    // events and updates are drained, so the element holds the value for CurrentTimeMs before it
    // is compared to 1e-9.
    ASSERT_TRUE(WaitFor([&] { return playback.CurrentFrame() >= 12; }));
    playback.SetMode(pmPause);
    QApplication::processEvents();
    WaitFor([&] { return !animation->UpdatePending(); });
    EXPECT_NEAR(spring.AnaElement().Value(), Expected(playback.CurrentTimeMs()), 1e-9);

    // Frame by frame in the studio, and in qvx on the saved package.
    playback.SetMode(pmStop);
    // Stopped and in simulate mode, frames are set one by one. Every fifth frame from 0 is
    // evaluated after its update has settled.
    playback.SetSimulate(true);
    std::string studio;
    for (int32_t f = 0; f < playback.FrameCount(); f += 5) {
        playback.SetCurrentFrame(f);
        WaitFor([&] { return !animation->UpdatePending(); });
        char buffer[32];
        // std::to_chars gives the shortest text that reads back to the same double, so the
        // studio's values can be compared byte for byte with the table that qvx prints.
        studio +=
            std::string(buffer,
                        std::to_chars(buffer, buffer + sizeof buffer, spring.AnaElement().Value()).ptr) +
            "\n";
    }
    // Only when the environment variable names a file is a picture of the editor window saved
    // there, after grid column 2 is set to "0" and the window resized to 1000×640.
    if (const char* shot = std::getenv("QV_SCRIPT_EDITOR_SHOT")) {
        window->Grid()->item(0, 2)->setText("0");
        window->resize(1000, 640);
        QApplication::processEvents();
        window->grab().save(QString::fromUtf8(shot));
    }
    const std::string file = (files.Path() / "spring.qpk").string();
    ASSERT_TRUE(package.SavePackageTo(file));
    // qvx evaluates the one element over the saved package's named animation and prints a
    // tab-separated table.
    const std::string table =
        Qvx({"anim", "eval", QString::fromStdString(file), "--animation",
             QString::fromStdString(animation->GetName()), "--element", "Spring.value"});
    std::istringstream lines(table);
    std::string line, headless;
    // The first two lines of the table are skipped before the data rows begin.
    std::getline(lines, line);
    std::getline(lines, line);
    for (int f = 0; std::getline(lines, line); ++f)
        if (f % 5 == 0) headless += line.substr(line.rfind('\t') + 1) + "\n";
    EXPECT_EQ(headless, studio);
    EXPECT_NE(studio, std::string(studio.size() / 2, '0')) << "it moved";
}

TEST_F(ScriptEditor, SeveralElementsOfOneKindAreMappedAsOneArray) {
    TFrmWorkSpace* main = Start();
    ASSERT_NE(main, nullptr);
    IWorkspace* ws = WindowManager->CurrentWorkspace();
    TQVXPackage& package = PackageManager->NewPackageIn(false);
    auto* animations = dynamic_cast<TAnimations*>(package.Container(TStdContainer::Animations));
    auto* animation = dynamic_cast<TAnimation*>(animations->NewItem(ws));
    ASSERT_NE(animation, nullptr);
    for (const char* name : {"Left", "Right"}) {
        auto& v = *dynamic_cast<TAnaVariable*>(animation->Variables().Analogue().NewItem(ws));
        v.SetItemName(name);
    }
    animation->Elements().MarkNamesDirty();
    auto& action =
        static_cast<TScriptAniAction&>(animation->MainSequence()->Channels().At(0)->Actions().CreateAction(
            ws, TScriptAniAction::kItemClass, 0, nullptr, 0));
    action.ShowWindow(ws);
    TfrmeScriptAniActionWindow* window = nullptr;
    ASSERT_TRUE(
        WaitFor([&] { return (window = main->findChild<TfrmeScriptAniActionWindow*>()) != nullptr; }));

    {
        // Three modal steps in order: the element list with two picks, the question whether
        // several elements of one kind should become an array (answered Yes), and then the array
        // mapping dialog.
        qvtest::TModalScript modal;
        modal.Handle([](QWidget* w) {
                 Pick(w, {"Left.value", "Right.value"});
             })
            .Answer(KeyText(mkMapChosenElmsToArrayVar), TMsgButton::Yes)
            .Handle([](QWidget* w) {
                auto* map = qobject_cast<TFrmScriptVarArrayMap*>(w);
                ASSERT_NE(map, nullptr);
                map->BaseName()->setText("arm");
                // Start index 1 with two elements gives the range 1..2, and the untouched minimum
                // follows the start.
                map->StartIndex()->setValue(1);
                EXPECT_EQ(map->MinIndex()->value(), 1) << "follows the start";
                EXPECT_EQ(map->MaxIndex()->value(), 2);
                // Once the minimum has been edited it no longer follows the start: with start 2
                // the two elements take indices 2 and 3, so the maximum becomes 3 while the
                // minimum stays 0.
                map->MinIndex()->setValue(0);
                map->StartIndex()->setValue(2);
                EXPECT_EQ(map->MinIndex()->value(), 0) << "edited: stays";
                EXPECT_EQ(map->MaxIndex()->value(), 3);
                map->List()->setCurrentRow(1);
                // Row 1 holds Right in the picked order. Moving it up one place gives Right the
                // start index 2 and Left index 3.
                map->Move(-1); // Right first
                map->accept();
            });
        window->Command("actScriptAddMap")->trigger();
        modal.Wait();
        ASSERT_TRUE(modal.Done());
    }
    ASSERT_EQ(action.Vars().Count(), 2);
    // Only the first entry carries the declared range in braces; its neighbour is named by index
    // alone.
    EXPECT_EQ(action.Vars().At(0)->GetName(), "arm[2 {0..3}]");
    EXPECT_EQ(action.Vars().At(0)->ElementPath(), "Right.value");
    EXPECT_EQ(action.Vars().At(1)->GetName(), "arm[3]");
    // arm[0] is unmapped but lies within the declared range 0..3, so Apply has to accept reading
    // it.
    window->Editor()->setPlainText("begin\n  arm[3] := arm[0] + 1;\nend.");
    EXPECT_TRUE(window->Apply()) << window->Message()->text().toStdString();
    // Deleting asks first.
    window->Grid()->selectRow(0);
    {
        // Deleting the selected mapping asks first. Yes removes it from both the action and the
        // grid, leaving one of the two.
        qvtest::TModalScript sure;
        sure.Answer(KeyText(mkDelScriptMapsSure), TMsgButton::Yes);
        window->Command("actScriptDelMap")->trigger();
        sure.Wait();
        ASSERT_TRUE(sure.Done());
    }
    EXPECT_EQ(action.Vars().Count(), 1);
    EXPECT_EQ(window->Grid()->rowCount(), 1);
}

} // namespace
