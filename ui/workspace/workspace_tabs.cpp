/*
 * Drag and drop identifies desktops and windows by their addresses, written as decimal text under
 * two custom MIME types, and tab data holds the same addresses. A left-button press on a tab is
 * remembered. Once the pointer travels the platform drag distance, a move drag starts, and a drop
 * emits Dropped with the tab index under the pointer. An address read back is only a number until
 * the receiver finds a living object with it.
 */
#include "ui/workspace/workspace_tabs.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMouseEvent>

namespace qv {

const char* const kDesktopMime = "application/x-quarvenith-desktop";
const char* const kWindowMime = "application/x-quarvenith-window";

namespace {

// The caller gets a new QMimeData, which QDrag takes over in mouseMoveEvent.
QMimeData* AddressData(const char* type, const void* item) {
    auto* data = new QMimeData();
    data->setData(type, QByteArray::number(static_cast<qulonglong>(reinterpret_cast<quintptr>(item))));
    return data;
}

quintptr Address(const QMimeData* data, const char* type) {
    // Missing data or a missing format gives 0. Text that is not a number also gives 0 through
    // toULongLong.
    if (!data || !data->hasFormat(type)) return 0;
    return static_cast<quintptr>(data->data(type).toULongLong());
}

} // namespace

QMimeData* DesktopMimeData(const TDesktop* desktop) {
    return AddressData(kDesktopMime, desktop);
}

QMimeData* WindowMimeData(const TWindow* window) {
    return AddressData(kWindowMime, window);
}

quintptr DraggedDesktop(const QMimeData* data) {
    return Address(data, kDesktopMime);
}

quintptr DraggedWindow(const QMimeData* data) {
    return Address(data, kWindowMime);
}

TWorkspaceTabBar::TWorkspaceTabBar(TKind kind, QWidget* parent) : QTabBar(parent), kind_(kind) {
    setAcceptDrops(true);
    setDocumentMode(true);
    setExpanding(false);
    setElideMode(Qt::ElideRight);
    setUsesScrollButtons(true);
    setObjectName(kind == TKind::Desktops ? "desktopTabs" : "windowTabs");
}

void TWorkspaceTabBar::SetTabItem(int index, const void* item) {
    setTabData(index, QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<quintptr>(item))));
}

quintptr TWorkspaceTabBar::TabItem(int index) const {
    return static_cast<quintptr>(tabData(index).toULongLong());
}

void TWorkspaceTabBar::mousePressEvent(QMouseEvent* event) {
    pressPos_ = event->position().toPoint();
    // A press with another button, or a press outside any tab, leaves no drag candidate.
    pressIndex_ = event->button() == Qt::LeftButton ? tabAt(pressPos_) : -1;
    QTabBar::mousePressEvent(event);
}

void TWorkspaceTabBar::mouseMoveEvent(QMouseEvent* event) {
    if (pressIndex_ < 0 || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance()) {
        QTabBar::mouseMoveEvent(event);
        return;
    }
    const quintptr item = TabItem(pressIndex_);
    // The press is used up, so one press starts at most one drag. QTabBar never sees this move,
    // and exec blocks until the drop ends.
    pressIndex_ = -1;
    auto* drag = new QDrag(this);
    drag->setMimeData(kind_ == TKind::Desktops ? DesktopMimeData(reinterpret_cast<const TDesktop*>(item))
                                               : WindowMimeData(reinterpret_cast<const TWindow*>(item)));
    drag->exec(Qt::MoveAction);
}

void TWorkspaceTabBar::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    // Windows may land on either strip; desktops only on the desktop strip.
    if (data->hasFormat(kWindowMime) || (kind_ == TKind::Desktops && data->hasFormat(kDesktopMime)))
        event->acceptProposedAction();
}

void TWorkspaceTabBar::dragMoveEvent(QDragMoveEvent* event) {
    // Move events follow only an accepted dragEnterEvent, so every one of them is accepted.
    event->acceptProposedAction();
}

void TWorkspaceTabBar::dropEvent(QDropEvent* event) {
    // The index is -1 when the drop lands beside the tabs. The slot runs before the drop is
    // accepted.
    emit Dropped(event->mimeData(), tabAt(event->position().toPoint()));
    event->acceptProposedAction();
}

} // namespace qv
