#pragma once
// What the editing windows' frames share: the panel's keys go to the window first (its own commands
// win over the views' keys), and the object chosen in the workspace's tree is handed to the window,
// which the frame can only connect to once it has been placed in its workspace.

#include "model/qvx_object.h"
#include "ui/workspace/window_manager.h"

#include <QWidget>

namespace qv {


class TEditWindowFrame : public QWidget, public IWindowFrame {
    Q_OBJECT
public:
    explicit TEditWindowFrame(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    // Routes the key presses of `panel` through HandleKey.
    void WatchKeys(QWidget* panel);
    // Connects TreeSelected to the workspace's tree (again after being placed; duplicates are ignored).
    void ConnectWorkspace();
    // A key of the window: true when it ran (or swallowed) a command.
    virtual bool HandleKey(QKeyEvent* event) = 0;
    // The tree's current object changed.
    virtual void TreeSelected(TQVXObject* object) = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* keySource_ = nullptr;
};

} // namespace qv
