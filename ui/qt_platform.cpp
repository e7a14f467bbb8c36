/*
 * Implements the platform services with Qt: UTF-8 conversion between std::string and QString, a
 * dispatcher that queues work to the application's thread, a timer service that hands out ids, a
 * message box that maps the program's buttons onto Qt's standard ones, a progress dialog scaled to
 * 0..1000, and the list of screens. TQtPlatform holds one of each and installs pointers to them
 * into Platform() when it is built. It puts the previous set back when it is destroyed, so it has
 * to outlive every use of the services through Platform().
 */
#include "ui/qt_platform.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace qv {

// Passes the byte count explicitly, so embedded NUL bytes are kept instead of ending the string.
QString ToQt(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string FromQt(const QString& s) {
    return s.toUtf8().toStdString();
}

void TQtDispatcher::Post(std::function<void()> work) {
    // Safe from any thread: the call is queued to the application object's (main) thread.
    QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

TQtTimerService::~TQtTimerService() {
    for (auto& [id, timer] : timers_)
        delete timer;
}

// Each timer has no parent and is owned through timers_. Ids start at 1 and only count up, so an
// id that was already stopped is not handed out again and simply finds nothing in Stop.
ITimerService::TTimerId TQtTimerService::Start(int intervalMs, std::function<void()> tick) {
    auto* timer = new QTimer();
    timer->setInterval(intervalMs);
    QObject::connect(timer, &QTimer::timeout, std::move(tick));
    timer->start();
    TTimerId id = nextId_++;
    timers_[id] = timer;
    return id;
}

// Unknown ids, and ids that were already stopped, are ignored.
void TQtTimerService::Stop(TTimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    it->second->deleteLater(); // the timer may be stopped from inside its own tick
    timers_.erase(it);
}

// For example, Yes|No|Cancel gives Cancel, Yes|No gives No, and Ok alone gives Ok.
TMsgButton TQtMessageDialog::EscapeButton(TMsgButtons buttons) {
    if (HasButton(buttons, TMsgButton::Cancel)) return TMsgButton::Cancel;
    if (HasButton(buttons, TMsgButton::No)) return TMsgButton::No;
    return TMsgButton::Ok;
}

TMsgButton TQtMessageDialog::Show(const std::string& caption, const std::string& text, TMsgButtons buttons,
                                  TMsgButton defaultButton) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(ToQt(caption));
    box.setText(ToQt(text));
    // Only a dialog whose buttons are exactly Ok gets the information icon; any other set counts
    // as a question.
    const bool question = buttons != Buttons({TMsgButton::Ok});
    box.setIcon(question ? QMessageBox::Question : QMessageBox::Information);
    struct TMap {
        TMsgButton button;
        QMessageBox::StandardButton standard;
    };
    // The table's order is the order in which the buttons are added to the box.
    static const TMap kMap[] = {{TMsgButton::Ok, QMessageBox::Ok},
                                {TMsgButton::Yes, QMessageBox::Yes},
                                {TMsgButton::No, QMessageBox::No},
                                {TMsgButton::All, QMessageBox::YesToAll},
                                {TMsgButton::Cancel, QMessageBox::Cancel}};
    // clickedButton returns a widget, so each added button is mapped back to the program's value
    // here.
    std::map<QAbstractButton*, TMsgButton> pressed;
    const TMsgButton escape = EscapeButton(buttons);
    for (const TMap& m : kMap) {
        if (!HasButton(buttons, m.button)) continue;
        QPushButton* b = box.addButton(m.standard);
        // Replaces the text of Qt's YesToAll button with "All".
        if (m.button == TMsgButton::All) b->setText(QObject::tr("All"));
        pressed[b] = m.button;
        if (m.button == defaultButton) box.setDefaultButton(b);
        if (m.button == escape) box.setEscapeButton(b);
    }
    box.exec();
    auto it = pressed.find(box.clickedButton());
    // No button (the window was closed): treat it as the Escape button, never as a silent "No".
    return it != pressed.end() ? it->second : escape;
}

TQtProgress::~TQtProgress() {
    delete dialog_;
}

void TQtProgress::Begin(const std::string& caption, int64_t maximum) {
    // Discards a dialog left open by an earlier Begin that had no End.
    delete dialog_;
    maximum_ = maximum;
    // The bar always runs from 0 to 1000 whatever the maximum is, and SetPosition scales into that
    // range. The dialog is window-modal to the active window and appears only after 300 ms.
    dialog_ =
        new QProgressDialog(ToQt(caption), QObject::tr("Cancel"), 0, 1000, QApplication::activeWindow());
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(300);
    dialog_->setValue(0);
}

void TQtProgress::SetPosition(int64_t position, const std::string& status) {
    if (!dialog_) return;
    if (!status.empty()) dialog_->setLabelText(ToQt(status));
    // Example: maximum 4000 and position 1000 give 250. The product is computed in 64 bits; a
    // maximum of zero or less shows 0, and the clamp pins out-of-range positions to the ends.
    int scaled = maximum_ > 0 ? static_cast<int>(position * 1000 / maximum_) : 0;
    dialog_->setValue(std::clamp(scaled, 0, 1000));
    // Handles pending events so the dialog repaints and its Cancel button can be pressed while the
    // caller's loop runs; other queued work can run during this call.
    QCoreApplication::processEvents();
}

// Returns false when no dialog is open.
bool TQtProgress::Cancelled() const {
    return dialog_ && dialog_->wasCanceled();
}

void TQtProgress::End() {
    delete dialog_;
    dialog_ = nullptr;
}

// Lists one entry per screen in Qt's order, with the full and the available (work area) geometry;
// the primary screen is found by comparing pointers.
std::vector<TMonitorInfo> TQtMonitorList::Monitors() const {
    std::vector<TMonitorInfo> list;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* s : QGuiApplication::screens()) {
        TMonitorInfo m;
        const QRect g = s->geometry(), a = s->availableGeometry();
        m.x = g.x(), m.y = g.y(), m.width = g.width(), m.height = g.height();
        m.workX = a.x(), m.workY = a.y(), m.workWidth = a.width(), m.workHeight = a.height();
        m.primary = s == primary;
        list.push_back(m);
    }
    return list;
}

// previous_ takes the current services in the initialiser list before the body overwrites
// Platform(), so the destructor can restore them.
TQtPlatform::TQtPlatform() : previous_(Platform()) {
    Platform() = TPlatform{&dispatcher_, &timers_, &dialog_, &progress_, &monitors_};
}

TQtPlatform::~TQtPlatform() {
    Platform() = previous_;
}

} // namespace qv
