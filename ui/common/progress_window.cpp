/*
 * Runs a task inside a modal progress window and reports whether the user cancelled it. Run
 * schedules the task on a single-shot timer and then enters exec, so the task runs inside the
 * window's own event loop once the window has shown. The task reports through SetMax, SetProgress
 * and SetText and polls ShouldContinue; each of these processes pending events, so Cancel clicks
 * reach the window. Cancelling only sets cancelled_, and the window closes when the task returns
 * and accept runs. A single file-wide observer is told when a task starts and ends.
 */
#include "ui/common/progress_window.h"

#include "app/key_text.h"
#include "ui/common/qt_platform.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

TfrmProgress::TfrmProgress(const QString& title, QWidget* parent) : QDialog(parent) {
    setWindowTitle(title);
    setObjectName("frmProgress");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    text_ = new QLabel(this);
    text_->setMinimumWidth(360);
    layout->addWidget(text_);
    bar_ = new QProgressBar(this);
    // Range 0..0 shows a busy indicator until SetMax gives a real maximum.
    bar_->setRange(0, 0);
    bar_->setTextVisible(false);
    layout->addWidget(bar_);
    cancel_ = new QPushButton(ToQt(TextOfKeyOr("Cancel", "Cancel")), this);
    auto* row = new QHBoxLayout();
    row->addStretch();
    row->addWidget(cancel_);
    layout->addLayout(row);
    // Because reject is overridden, Cancel, Escape and the close button only mark the run as
    // cancelled and leave the window open.
    connect(cancel_, &QPushButton::clicked, this, &TfrmProgress::reject);
}

void TfrmProgress::reject() {
    // The task notices at its next ShouldContinue and returns; the window closes then.
    cancelled_ = true;
    text_->setText(ToQt(TextOfKeyOr("Canceld", "Cancelled, finishing the current step...")));
    cancel_->setEnabled(false);
}

void TfrmProgress::SetMax(int64_t maximum) {
    maximum_ = maximum < 0 ? 0 : maximum;
    // QProgressBar counts in int; large maxima are scaled.
    bar_->setRange(0, static_cast<int>(std::min<int64_t>(maximum_, 1 << 30)));
}

void TfrmProgress::SetProgress(const std::string& text, int64_t position, bool keepBarHidden) {
    if (!cancelled_) text_->setText(ToQt(text));
    bar_->setVisible(!keepBarHidden);
    const int64_t limit = std::min<int64_t>(maximum_, 1 << 30);
    // Positions are scaled only above the cap: maximum 2^31 and position 2^30 give 2^29, half the
    // bar. The clamp pins out-of-range positions to the ends.
    const int64_t scaled = maximum_ > limit ? position * limit / std::max<int64_t>(1, maximum_) : position;
    bar_->setValue(static_cast<int>(std::clamp<int64_t>(scaled, 0, limit)));
    // Repainting at once and then processing events keeps the window current while the task holds
    // the thread.
    text_->repaint();
    bar_->repaint();
    QApplication::processEvents();
}

void TfrmProgress::SetText(const std::string& text) {
    bar_->setVisible(false);
    if (!cancelled_) text_->setText(ToQt(text));
    QApplication::processEvents();
}

bool TfrmProgress::ShouldContinue() {
    QApplication::processEvents();
    return !cancelled_;
}

namespace {

std::function<void(bool)>& LongTaskObserver() {
    static std::function<void(bool)> observer;
    return observer;
}

} // namespace

void SetLongTaskObserver(std::function<void(bool running)> observer) {
    LongTaskObserver() = std::move(observer);
}

bool TfrmProgress::Run(const IProgress::TTask& task) {
    // The timer is parented to the window, so it fires inside exec's event loop after
    // kStartDelayMs.
    QTimer::singleShot(kStartDelayMs, this, [this, &task] {
        // Reset at the start of each run, so a window run again starts uncancelled.
        cancelled_ = false;
        // The guard reports the end from its destructor, so the observer hears of it even when the
        // task leaves by an exception.
        struct TTold {
            TTold() {
                if (LongTaskObserver()) LongTaskObserver()(true);
            }
            ~TTold() {
                if (LongTaskObserver()) LongTaskObserver()(false);
            }
        } told;
        task(*this);
        accept();
    });
    exec();
    // True means the user cancelled, not that the task succeeded.
    return cancelled_;
}

bool TQtProgress::RunWithProgress(const std::string& title, const TTask& task) {
    TfrmProgress window(ToQt(title), QApplication::activeWindow());
    return window.Run(task);
}

} // namespace qv
