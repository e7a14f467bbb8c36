/*
 * Gives editing windows first refusal on key presses and links them to the workspace's tree.
 * WatchKeys makes the frame an event filter on the panel, so the panel's keys reach HandleKey
 * before the panel sees them. The frame's own keys take the same route through keyPressEvent. Each
 * showEvent tries again to connect the tree's current-object signal to TreeSelected.
 */
#include "ui/rig/edit_window_frame.h"

#include "ui/workspace/workspace_window.h"

#include <QKeyEvent>

namespace qv {

void TEditWindowFrame::WatchKeys(QWidget* panel) {
    keySource_ = panel;
    panel->installEventFilter(this);
}

void TEditWindowFrame::ConnectWorkspace() {
    // window() is the workspace only once the frame has been placed; before that the cast gives
    // null and nothing is connected. UniqueConnection keeps repeated shows from connecting twice.
    if (auto* workspace = qobject_cast<TFrmWorkSpace*>(window()))
        connect(workspace, &TFrmWorkSpace::CurrentObjectChanged, this, &TEditWindowFrame::TreeSelected,
                Qt::UniqueConnection);
}

bool TEditWindowFrame::eventFilter(QObject* watched, QEvent* event) {
    // Returning true consumes the key, so the panel never receives it.
    if (watched == keySource_ && event->type() == QEvent::KeyPress &&
        HandleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TEditWindowFrame::keyPressEvent(QKeyEvent* event) {
    if (!HandleKey(event)) QWidget::keyPressEvent(event);
}

void TEditWindowFrame::showEvent(QShowEvent* event) {
    ConnectWorkspace();
    QWidget::showEvent(event);
}

} // namespace qv
