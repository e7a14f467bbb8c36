// The real widgets and Qt services, driven in-process.
#include "app/config.h"
#include "app/log.h"
#include "app/paths.h"
#include "app/platform_headless.h"
#include "tests/gui/picture_checks.h"
#include "tests/support/test_env.h"
#include "ui/workspace/about_window.h"
#include "ui/workspace/log_panel.h"
#include "ui/workspace/log_window.h"
#include "ui/browser/missing_files_dialog.h"
#include "ui/common/progress_window.h"
#include "ui/common/qt_platform.h"
#include "ui/workspace/single_instance.h"
#include "ui/workspace/studio_application.h"
#include "ui/common/universal_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QUuid>

#include <filesystem>
#include <thread>

namespace {

using namespace qv;

// A log for the duration of a test.
struct TScopedLog {
    // Installs a fresh log as the global Log, so a test reads and counts only its own lines. The
    // destructor deletes it and sets Log back to null, so nothing later keeps a freed log.
    TScopedLog() { Log = new TLog(); }
    ~TScopedLog() {
        delete Log;
        Log = nullptr;
    }
};

// Acts on the dialog that will be shown next, once it is up.
template <typename TDialog> void WhenDialogShows(std::function<void(TDialog*)> act) {
    // The dialog is modal, so the call that shows it blocks in its own event loop. The action must
    // therefore be armed before that call. This parentless timer checks every 20 ms and fires
    // inside that modal loop.
    auto* timer = new QTimer();
    timer->setInterval(20);
    // The timer is stopped and queued for deletion before act runs. A second modal dialog that act
    // opens, or the same box still up on the next tick, is not acted on again.
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // qobject_cast gives null when no modal widget is up or when it is of another type. The
        // timer then just waits for its next tick.
        if (auto* box = qobject_cast<TDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(box);
        }
    });
    timer->start();
}

// The box is closed by its window, not by a button. The result must be the escape button among
// those offered: Cancel when present, else No, and Ok for an Ok-only box. It is never the Yes
// passed as the fourth argument.
TEST(QtMessageDialog, ClosingTheWindowCountsAsTheEscapeButton) {
    struct Case {
        TMsgButtons buttons;
        TMsgButton expected;
    } cases[] = {
        {Buttons({TMsgButton::Yes, TMsgButton::No, TMsgButton::Cancel}), TMsgButton::Cancel},
        {Buttons({TMsgButton::Yes, TMsgButton::No}), TMsgButton::No}, // never read as a silent "save"
        {Buttons({TMsgButton::Ok}), TMsgButton::Ok},
    };
    // One dialog object serves all three cases. A fresh WhenDialogShows is armed before each Show,
    // because Show returns only once the box has closed.
    TQtMessageDialog dialog;
    for (const Case& c : cases) {
        WhenDialogShows<TfrmUniversalDialog>([](TfrmUniversalDialog* box) { box->close(); });
        EXPECT_EQ(dialog.Show("Confirm", "Save changes to \"robot\"?", c.buttons, TMsgButton::Yes),
                  c.expected);
    }
}

// Covers the same dialog in three forms: a plain row of buttons, an input line, and a set of radio
// choices.
TEST(QtMessageDialog, ButtonsInputAndChoiceForms) {
    TQtMessageDialog dialog;
    WhenDialogShows<TfrmUniversalDialog>(
        [](TfrmUniversalDialog* box) { box->Button(TMsgButton::All)->click(); });
    EXPECT_EQ(dialog.Show("Confirm", "Delete the file?",
                          Buttons({TMsgButton::Yes, TMsgButton::No, TMsgButton::All})),
              TMsgButton::All);

    // Run writes the edited text back into the request. input goes in as "Robot" and comes back as
    // "Robot 2" after the handler rewrites it.
    TDialogRequest input;
    input.caption = "New Name";
    input.text = "Enter the new name:";
    input.buttons = Buttons({TMsgButton::Ok, TMsgButton::Cancel});
    input.hasInput = true;
    input.input = "Robot";
    WhenDialogShows<TfrmUniversalDialog>([](TfrmUniversalDialog* box) {
        // The input can hold focus only while the box is the active window. When the run has no
        // active window, the second term lets the check pass.
        EXPECT_TRUE(box->Input()->hasFocus() || !box->isActiveWindow());
        box->Input()->setText("Robot 2");
        box->Button(TMsgButton::Ok)->click();
    });
    EXPECT_EQ(dialog.Run(input), TMsgButton::Ok);
    EXPECT_EQ(input.input, "Robot 2");

    TDialogRequest choice;
    choice.caption = "Add Package";
    choice.text = "Where do you want to add the package?";
    choice.buttons = Buttons({TMsgButton::Ok, TMsgButton::Cancel});
    // Each choice becomes a radio button, and choice 0 starts selected. The handler checks the
    // second radio, which relies on findChildren listing radios in the order of the choices, so
    // choice comes back as 1.
    choice.choices = {"Project", "Library"};
    WhenDialogShows<TfrmUniversalDialog>([](TfrmUniversalDialog* box) {
        EXPECT_EQ(box->Choice(), 0); // the pre-selected choice
        QList<QRadioButton*> radios = box->findChildren<QRadioButton*>();
        radios[1]->setChecked(true);
        box->Button(TMsgButton::Ok)->click();
    });
    EXPECT_EQ(dialog.Run(choice), TMsgButton::Ok);
    EXPECT_EQ(choice.choice, 1);
}

// RunWithProgress shows the window before calling the task and returns true when the user
// cancelled.
TEST(ProgressWindow, RunsTheTaskAfterItAppearsAndCancelStopsIt) {
    TQtProgress progress;
    int steps = 0;
    bool visibleDuringTask = false;
    // The click comes after SetProgress for i = 5. The body has then run six times (i = 0 to 5),
    // ++steps makes steps 6, and the next ShouldContinue is false, so the loop ends at 6.
    bool cancelled = progress.RunWithProgress("Rebuilding cache", [&](IProgressWindow& w) {
        auto* window = dynamic_cast<TfrmProgress*>(&w);
        visibleDuringTask = window && window->isVisible();
        w.SetMax(1000);
        for (int i = 0; i < 1000 && w.ShouldContinue(); ++i, ++steps) {
            w.SetProgress("Processing file " + std::to_string(i), i);
            if (i == 5) window->CancelButton()->click();
        }
    });
    EXPECT_TRUE(visibleDuringTask);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(steps, 6);
    // A short task that is never cancelled returns false.
    EXPECT_FALSE(progress.RunWithProgress("Quick", [](IProgressWindow& w) { w.SetText("done"); }));
}

// The warning and the error are logged before the window exists, so the status must count lines
// that were already in the log.
TEST(LogWindow, FontActionsStopAtTheirLimitsAndTheStatusCountsLines) {
    TScopedLog scoped;
    Log->Add(llWarning, "w");
    Log->Add(llError, "e");
    TFrmeLogWindow window;
    window.show();
    EXPECT_EQ(window.StatusText(), "Messages: 2, Errors: 1, Warnings: 1");
    // Thirty presses drive the size to the top limit, where the increase action is disabled and
    // the decrease action is enabled. The thirty presses down then mirror this at the bottom
    // limit.
    for (int i = 0; i < 30; ++i)
        window.actFontInc->trigger();
    EXPECT_EQ(window.Panel()->FontSize(), TLogPanel::kMaxFontSize);
    EXPECT_FALSE(window.actFontInc->isEnabled());
    EXPECT_TRUE(window.actFontDec->isEnabled());
    for (int i = 0; i < 30; ++i)
        window.actFontDec->trigger();
    EXPECT_EQ(window.Panel()->FontSize(), TLogPanel::kMinFontSize);
    EXPECT_FALSE(window.actFontDec->isEnabled());
    // The status follows the live log: one info line makes 3 messages, and the error and warning
    // counts stay at 1.
    Log->Add(llInfo, "more");
    EXPECT_EQ(window.StatusText(), "Messages: 3, Errors: 1, Warnings: 1");
    // SetFontSize clamps its argument, so 100 comes back as 24.
    window.Panel()->SetFontSize(100);
    EXPECT_EQ(window.Panel()->FontSize(), 24);
}

// Throws only on QEvent::User and passes every other event to QObject. The message holds a
// carriage return, which the expected log line shows as a space.
struct TThrowingObject : QObject {
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("bad\rthing");
        return QObject::event(e);
    }
};

// sendEvent goes through the application, which catches the escaping error, logs it and shows one
// dialog through the headless platform. The second send shows that events are still delivered
// afterwards, and the error count then reaches 2.
TEST(StudioApplication, ErrorsEscapingAnEventHandlerAreLoggedAndTheProgramGoesOn) {
    TScopedLog scoped;
    THeadlessPlatform platform;
    TThrowingObject object;
    QEvent e(QEvent::User);
    QApplication::sendEvent(&object, &e);
    // Each log line starts with a timestamp kTimeWidth characters wide. substr skips it so only
    // the text is compared.
    EXPECT_EQ(Log->Lines().back().text.substr(TLog::kTimeWidth), "Error: Unhanded exception: \"bad thing\".");
    ASSERT_EQ(platform.dialog.Shown().size(), 1u);
    QEvent again(QEvent::User);
    QApplication::sendEvent(&object, &again);
    EXPECT_EQ(Log->ErrorCount(), 2);
}

TEST(SingleInstance, TheSecondStartFindsTheFirstAndHandsOverItsFile) {
    // A fresh UUID key keeps this pair apart from any other instance or earlier run.
    const QString key = QUuid::createUuid().toString();
    TQtSingleInstance first(key), second(key);
    ASSERT_EQ(first.Acquire(), ISingleInstance::TResult::Acquired);
    ASSERT_EQ(second.Acquire(), ISingleInstance::TResult::HeldByOther);
    std::vector<std::string> received;
    first.SetReceiver([&](const std::string& f) { received.push_back(f); });
    const std::string longPath = "/tmp/" + std::string(400, 'x') + "/ünïcode file.qpj"; // no 255 cap
    // HandOver runs on its own thread because this thread must keep pumping events for first's
    // receiver. The loop pumps for up to 5 s, or until the path arrives.
    std::thread sender([&] { second.HandOver(longPath); });
    QElapsedTimer t;
    t.start();
    while (received.empty() && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    sender.join();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], longPath);
    first.Release();
    // Once first releases the key, second can acquire it.
    EXPECT_EQ(second.Acquire(), ISingleInstance::TResult::Acquired); // free again once released
    second.Release();
}

// With no holder for the key, HandOver must give up within its timeout, plus one second of slack.
TEST(SingleInstance, HandOverToNobodyReturnsQuickly) {
    TQtSingleInstance lonely(QUuid::createUuid().toString());
    QElapsedTimer t;
    t.start();
    lonely.HandOver("/tmp/x.qpj");
    EXPECT_LT(t.elapsed(), TQtSingleInstance::kTimeoutMs + 1000);
}

// The splash window stays on top and shows the log in a 7-point panel. FreeSplash destroys the
// window and clears Window.
TEST(Splash, ShowsTheLiveLogUnderTheLogo) {
    TScopedLog scoped;
    TQtSplashHost host;
    host.CreateSplash();
    ASSERT_NE(host.Window(), nullptr);
    EXPECT_TRUE(host.Window()->isVisible());
    EXPECT_TRUE(host.Window()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(host.Window()->LogPanel()->FontSize(), 7);
    host.FreeSplash();
    EXPECT_EQ(host.Window(), nullptr);
}

} // namespace

namespace {

// Pictures of the dialogs as users see them, kept in the build tree (build/screenshots/) for review.
TEST(Screenshots, MessageDialogAndProgressWindow) {
    // Pictures are written to a screenshots folder beside the binary directory, created if absent.
    const std::filesystem::path dir = qvtest::BinDir().parent_path() / "screenshots";
    std::filesystem::create_directories(dir);
    qv::TDialogRequest r;
    r.caption = "Confirm";
    r.text = "The package \"Robots\" has unsaved changes. Do you want to save it?";
    r.buttons =
        qv::Buttons({qv::TMsgButton::Yes, qv::TMsgButton::No, qv::TMsgButton::All, qv::TMsgButton::Cancel});
    qv::TfrmUniversalDialog dialog(r);
    dialog.show();
    QApplication::processEvents();
    const QImage shot = dialog.grab().toImage();
    EXPECT_GT(shot.width(), 300);
    // The question's text and its icon, and the four buttons, each with its caption.
    int labels = 0;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->isVisible()) continue;
        ++labels;
        // Each kind of widget has its own InkOnOwnBackground threshold: more than 80 for labels,
        // 40 for buttons and 150 for the progress text line.
        EXPECT_GT(qvtest::InkOnOwnBackground(shot, qvtest::RectIn(&dialog, label, shot)), 80)
            << label->text().toStdString();
    }
    EXPECT_GE(labels, 2);
    int buttons = 0;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (!button->isVisible()) continue;
        ++buttons;
        EXPECT_GT(qvtest::InkOnOwnBackground(shot, qvtest::RectIn(&dialog, button, shot)), 40)
            << button->text().toStdString();
    }
    // Four buttons: Yes, No, All and Cancel.
    EXPECT_EQ(buttons, 4);
    EXPECT_TRUE(shot.save(QString::fromStdString((dir / "message-dialog.png").string())));
    qv::TfrmProgress progress("Rebuilding the LDraw cache");
    progress.show();
    progress.SetMax(100);
    progress.SetProgress("Processing file 42 of 100: 3001.dat", 42);
    QApplication::processEvents();
    const QImage bar = progress.grab().toImage();
    auto* text = progress.findChild<QLabel*>();
    auto* meter = progress.findChild<QProgressBar*>();
    ASSERT_TRUE(text && meter);
    EXPECT_GT(qvtest::InkOnOwnBackground(bar, qvtest::RectIn(&progress, text, bar)), 150)
        << "the file's line";
    // The bar is filled up to 42 %: its first fifth looks unlike its last fifth.
    const QRect m = qvtest::RectIn(&progress, meter, bar);
    // Both samples are a fifth of the bar wide, inset 4 px from the ends and 3 px from top and
    // bottom. With a 200 px bar, they span x+4 to x+44 and x+155 to x+195. At 42 % the first lies
    // in the filled part and the last in the empty part.
    const QRect first(m.x() + 4, m.y() + 3, m.width() / 5, m.height() - 6),
        last(m.right() - 4 - m.width() / 5, m.y() + 3, m.width() / 5, m.height() - 6);
    // More than half of the first sample's pixels must differ from the last sample's most common
    // colour.
    EXPECT_GT(qvtest::InkPixels(bar, first, qvtest::CommonColour(bar, last)),
              first.width() * first.height() / 2);
    EXPECT_TRUE(bar.save(QString::fromStdString((dir / "progress-window.png").string())));
}

} // namespace

namespace {

// Config is a global pointer. It is pointed at a config with defaults under a temporary home, and
// the previous pointer is put back at the end.
TEST(MissingLDrawFiles, ListsEachPairAndKeepsItsSizeInTheSettings) {
    qvtest::TTempDir home;
    qv::TConfigFolders folders;
    folders.programFolder = qv::ProgramFolder();
    folders.dataRoot = home.Path().string() + "/";
    qv::TConfig config(folders);
    config.LoadDefaults();
    qv::TConfig* previous = qv::Config;
    qv::Config = &config;
    // The column width is set before the dialog is built, so the dialog must read it from the
    // config.
    config.missingDlgFnColW = 150;
    {
        qv::TFrmMissingLDrawFiles dialog(
            {{"3001p11.dat", "/models/house.ldr"}, {"s/3002s01.dat", "3002.dat"}});
        dialog.show();
        QApplication::processEvents();
        ASSERT_EQ(dialog.Grid()->topLevelItemCount(), 2);
        EXPECT_EQ(dialog.Grid()->topLevelItem(1)->text(0), "s/3002s01.dat");
        EXPECT_EQ(dialog.Grid()->topLevelItem(1)->text(1), "3002.dat");
        EXPECT_EQ(dialog.Grid()->columnWidth(0), 150); // restored
        // The dialog is accepted, then destroyed at the end of the block. Afterwards its size of
        // 640 × 300 and its first column's width of 180 must be in the config.
        dialog.resize(640, 300);
        dialog.Grid()->setColumnWidth(0, 180);
        dialog.accept();
    }
    EXPECT_EQ(config.missingDlgW, 640);
    EXPECT_EQ(config.missingDlgH, 300);
    EXPECT_EQ(config.missingDlgFnColW, 180);
    qv::Config = previous;
}

} // namespace
