#pragma once
// The modal window long tasks run in: a text line, a progress bar and a Cancel button.

#include "app/platform.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qv {

class TfrmProgress : public QDialog, public IProgressWindow {
    Q_OBJECT
public:
    static constexpr int kStartDelayMs = 250;

    explicit TfrmProgress(const QString& title, QWidget* parent = nullptr);

    void SetMax(int64_t maximum) override;
    void SetProgress(const std::string& text, int64_t position, bool keepBarHidden = false) override;
    void SetText(const std::string& text) override;
    bool ShouldContinue() override;

    bool Cancelled() const { return cancelled_; }
    QPushButton* CancelButton() const { return cancel_; }
    // Runs `task` 250 ms after the window appears and closes the window when it returns.
    bool Run(const IProgress::TTask& task);

protected:
    void reject() override; // Escape and the close button cancel

private:
    QLabel* text_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    int64_t maximum_ = 0;
    bool cancelled_ = false;
};

// Told when a long task (an export, a render) starts in a progress window (true) and when it ends
// (false); the studio pauses live input meanwhile. One observer; none by default.
void SetLongTaskObserver(std::function<void(bool running)> observer);

class TQtProgress : public IProgress {
public:
    bool RunWithProgress(const std::string& title, const TTask& task) override;
};

} // namespace qv
