// The real widgets and Qt services, driven in-process.
#include "app/log.h"
#include "app/platform_headless.h"
#include "ui/about_window.h"
#include "ui/log_panel.h"
#include "ui/log_window.h"
#include "ui/qt_platform.h"
#include "ui/single_instance.h"
#include "ui/studio_application.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QUuid>

#include <thread>

namespace {

using namespace qv;

// A log for the duration of a test.
struct TScopedLog {
    TScopedLog() { Log = new TLog(); }
    ~TScopedLog() {
        delete Log;
        Log = nullptr;
    }
};

// Acts on the dialog that will be shown next, once it is up.
void WhenDialogShows(std::function<void(QMessageBox*)> act) {
    auto* timer = new QTimer();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(box);
        }
    });
    timer->start();
}

TEST(QtMessageDialog, ClosingTheWindowCountsAsTheEscapeButton) {
    struct Case {
        TMsgButtons buttons;
        TMsgButton expected;
    } cases[] = {
        {Buttons({TMsgButton::Yes, TMsgButton::No, TMsgButton::Cancel}), TMsgButton::Cancel},
        {Buttons({TMsgButton::Yes, TMsgButton::No}), TMsgButton::No}, // never read as a silent "save"
        {Buttons({TMsgButton::Ok}), TMsgButton::Ok},
    };
    TQtMessageDialog dialog;
    for (const Case& c : cases) {
        WhenDialogShows([](QMessageBox* box) { box->close(); });
        EXPECT_EQ(dialog.Show("Confirm", "Save changes to \"robot\"?", c.buttons, TMsgButton::Yes),
                  c.expected);
    }
}

TEST(QtMessageDialog, ReturnsTheButtonPressedIncludingAll) {
    TQtMessageDialog dialog;
    WhenDialogShows([](QMessageBox* box) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == "All") b->click();
    });
    EXPECT_EQ(dialog.Show("Confirm", "Delete the file?",
                          Buttons({TMsgButton::Yes, TMsgButton::No, TMsgButton::All}), TMsgButton::No),
              TMsgButton::All);
}

TEST(LogWindow, FontActionsStopAtTheirLimitsAndTheStatusCountsLines) {
    TScopedLog scoped;
    Log->Add(llWarning, "w");
    Log->Add(llError, "e");
    TFrmeLogWindow window;
    window.show();
    EXPECT_EQ(window.StatusText(), "Lines: 2, Errors: 1, Warnings: 1");
    for (int i = 0; i < 30; ++i)
        window.actFontInc->trigger();
    EXPECT_EQ(window.Panel()->FontSize(), TLogPanel::kMaxFontSize);
    EXPECT_FALSE(window.actFontInc->isEnabled());
    EXPECT_TRUE(window.actFontDec->isEnabled());
    for (int i = 0; i < 30; ++i)
        window.actFontDec->trigger();
    EXPECT_EQ(window.Panel()->FontSize(), TLogPanel::kMinFontSize);
    EXPECT_FALSE(window.actFontDec->isEnabled());
    Log->Add(llInfo, "more");
    EXPECT_EQ(window.StatusText(), "Lines: 3, Errors: 1, Warnings: 1");
    window.Panel()->SetFontSize(100);
    EXPECT_EQ(window.Panel()->FontSize(), 24);
}

struct TThrowingObject : QObject {
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("bad\rthing");
        return QObject::event(e);
    }
};

TEST(StudioApplication, ErrorsEscapingAnEventHandlerAreLoggedAndTheProgramGoesOn) {
    TScopedLog scoped;
    THeadlessPlatform platform;
    TThrowingObject object;
    QEvent e(QEvent::User);
    QApplication::sendEvent(&object, &e);
    EXPECT_EQ(Log->Lines().back().text.substr(TLog::kTimeWidth), "Error: Unhanded exception: \"bad thing\".");
    ASSERT_EQ(platform.dialog.Shown().size(), 1u);
    QEvent again(QEvent::User);
    QApplication::sendEvent(&object, &again);
    EXPECT_EQ(Log->ErrorCount(), 2);
}

TEST(SingleInstance, TheSecondStartFindsTheFirstAndHandsOverItsFile) {
    const QString key = QUuid::createUuid().toString();
    TQtSingleInstance first(key), second(key);
    ASSERT_EQ(first.Acquire(), ISingleInstance::TResult::Acquired);
    ASSERT_EQ(second.Acquire(), ISingleInstance::TResult::HeldByOther);
    std::vector<std::string> received;
    first.SetReceiver([&](const std::string& f) { received.push_back(f); });
    const std::string longPath = "/tmp/" + std::string(400, 'x') + "/ünïcode file.qpj"; // no 255 cap
    std::thread sender([&] { second.HandOver(longPath); });
    QElapsedTimer t;
    t.start();
    while (received.empty() && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    sender.join();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], longPath);
    first.Release();
    EXPECT_EQ(second.Acquire(), ISingleInstance::TResult::Acquired); // free again once released
    second.Release();
}

TEST(SingleInstance, HandOverToNobodyReturnsQuickly) {
    TQtSingleInstance lonely(QUuid::createUuid().toString());
    QElapsedTimer t;
    t.start();
    lonely.HandOver("/tmp/x.qpj");
    EXPECT_LT(t.elapsed(), TQtSingleInstance::kTimeoutMs + 1000);
}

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
