#pragma once
// The main window until the workspace window takes its place: its first show finishes start-up
// (libraries, first project) and its close starts shut-down.

#include <QMainWindow>

namespace qv {

class TApplicationSpine;
class TFrmeLogWindow;

class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainWindow(TApplicationSpine& spine, QWidget* parent = nullptr);
    ~TMainWindow() override;

    // Brings the window to the front (a file was handed over by a second start).
    void BringToFront();
    void ShowLogWindow();
    TFrmeLogWindow* LogWindow() const { return logWindow_; }
    bool WorkspaceInitialized() const { return workspaceInitialized_; }

signals:
    void WorkspaceReady();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FirstShow();

    TApplicationSpine& spine_;
    TFrmeLogWindow* logWindow_ = nullptr;
    bool shown_ = false, workspaceInitialized_ = false, closing_ = false;
};

} // namespace qv
