#pragma once
// Answers the modal windows a command opens, one step per window, the way a user would: the test lists
// what it expects (a question, the file browser) and what to do there. A modal window nobody expected
// fails the test and is closed, so a test never hangs on a dialog.

#include "ui/browser/file_browser_window.h"
#include "ui/common/progress_window.h"
#include "ui/common/universal_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace qvtest {

class TModalScript {
public:
    TModalScript() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }
    ~TModalScript() { EXPECT_TRUE(steps_.empty()) << steps_.size() << " expected windows never opened"; }

    // A question or notice of the universal dialog whose text contains `text`: press `button`.
    TModalScript& Answer(const std::string& text, qv::TMsgButton button, int choice = -1,
                         const std::string& input = {}) {
        steps_.push_back([=, this](QWidget* w) {
            auto* d = qobject_cast<qv::TfrmUniversalDialog*>(w);
            if (!d) return Fail(w, "a message dialog \"" + text + "\"");
            std::string shown;
            for (QLabel* l : d->findChildren<QLabel*>())
                shown += l->text().toStdString() + "\n";
            if (shown.find(text) == std::string::npos) return Fail(w, "a message dialog \"" + text + "\"");
            seen.push_back(shown);
            if (choice >= 0) d->findChildren<QRadioButton*>().at(choice)->setChecked(true);
            if (!input.empty() && d->Input()) d->Input()->setText(QString::fromStdString(input));
            d->Button(button)->click();
        });
        return *this;
    }
    // The file browser: go to `folder`, take `name` (typed in a save browser, the row otherwise), Select.
    TModalScript& Browse(const std::string& folder, const std::string& name = {}) {
        steps_.push_back([=, this](QWidget* w) {
            auto* b = qobject_cast<qv::TFrmFileBrowser*>(w);
            if (!b) return Fail(w, "the file browser");
            seen.push_back("browser: " + b->windowTitle().toStdString());
            const bool typed = b->FileNameEdit() && b->FileNameEdit()->isVisible();
            b->GoToPath(folder, typed ? std::string() : name);
            if (typed) b->FileNameEdit()->setText(QString::fromStdString(name));
            b->SelectAsked();
        });
        return *this;
    }
    TModalScript& CancelBrowser() {
        steps_.push_back([this](QWidget* w) {
            auto* b = qobject_cast<qv::TFrmFileBrowser*>(w);
            if (!b) return Fail(w, "the file browser");
            b->CancelButton()->click();
        });
        return *this;
    }
    // Any other modal window, handled by `handle` (it must close the window).
    TModalScript& Handle(std::function<void(QWidget*)> handle) {
        steps_.push_back(std::move(handle));
        return *this;
    }
    bool Done() const { return steps_.empty(); }
    // Runs the event loop until every step ran (or the time is up).
    void Wait(int timeoutMs = 10000) {
        QElapsedTimer t;
        t.start();
        while (!steps_.empty() && t.elapsed() < timeoutMs)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    std::vector<std::string> seen;

private:
    void Poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) return;
        // A progress window asks nothing: it closes by itself when its work is done.
        if (qobject_cast<qv::TfrmProgress*>(w)) return;
        // A window handled before shows again as the active one while a window it opened closes.
        for (const QPointer<QWidget>& h : handled_)
            if (h == w) return;
        handled_.push_back(w);
        if (steps_.empty()) return Fail(w, "no window");
        auto step = std::move(steps_.front());
        steps_.pop_front();
        // Out of the timer, so the window's own loop handles the click.
        QTimer::singleShot(0, w, [step, w] { step(w); });
    }
    void Fail(QWidget* w, const std::string& expected) {
        std::string text;
        for (QLabel* l : w->findChildren<QLabel*>())
            text += l->text().toStdString() + " ";
        ADD_FAILURE() << "expected " << expected << ", but \"" << w->windowTitle().toStdString()
                      << "\" opened: " << text;
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    }
    QTimer timer_;
    std::vector<QPointer<QWidget>> handled_; // freed ones turn null, so a new window at their address counts
    std::deque<std::function<void(QWidget*)>> steps_;
};

} // namespace qvtest
