#pragma once
// The desktop and window tab strips of a workspace window. Tabs can be dragged within a strip, to the
// other strip and to the strips of another workspace window; the drop is handed to the workspace window,
// which knows what a drop means.

#include <QMimeData>
#include <QTabBar>

namespace qv {

class TDesktop;
class TWindow;

// What a dragged tab carries: the desktop or window it stands for.
extern const char* const kDesktopMime;
extern const char* const kWindowMime;
QMimeData* DesktopMimeData(const TDesktop* desktop);
QMimeData* WindowMimeData(const TWindow* window);
// The address carried, or 0 (the receiver checks it against the living desktops and windows).
quintptr DraggedDesktop(const QMimeData* data);
quintptr DraggedWindow(const QMimeData* data);

class TWorkspaceTabBar : public QTabBar {
    Q_OBJECT
public:
    enum class TKind { Desktops, Windows };
    TWorkspaceTabBar(TKind kind, QWidget* parent = nullptr);
    TKind Kind() const { return kind_; }
    // What a tab stands for (a TDesktop* or a TWindow*, kept as the tab's data).
    void SetTabItem(int index, const void* item);
    quintptr TabItem(int index) const;

signals:
    // Data dropped on the tab at `index` (-1: beside the tabs).
    void Dropped(const QMimeData* data, int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TKind kind_;
    QPoint pressPos_;
    int pressIndex_ = -1;
};

} // namespace qv
