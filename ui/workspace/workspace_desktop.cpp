// The desktop area of a workspace window: its tab strips for desktops and windows, the background and
// wallpaper, the caption panels of windowed desktops and the placement of windows, and tabs dropped on
// the strips.

#include "ui/workspace/workspace_window.h"

#include "app/config.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "app/resource_manager.h"
#include "model/object_data.h"
#include "model/qvx_object.h"
#include "ui/common/qt_platform.h"
#include "ui/common/resource_images.h"
#include "ui/workspace/window_manager.h"

#include <algorithm>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace {

// The caption panel of a window in windowed mode. Its close button asks for the window to close later,
// so that a window never disappears inside its own event handling.
class TCaptionPanelImpl : public QMdiSubWindow {
public:
    // The panel is kept alive after a close request because closeEvent refuses every close; it is
    // destroyed only through ReleasePanel's deleteLater. With rubber-band resizing turned off, the
    // content follows the mouse while the panel is resized.
    TCaptionPanelImpl(TFrmWorkSpace& owner, TWindow& window) : owner_(owner), window_(window) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        setOption(QMdiSubWindow::RubberBandResize, false);
        // A window whose state keeps its size gets neither resize borders nor a maximise button.
        if (!window.AllowsResize())
            setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) &
                           ~Qt::WindowMaximizeButtonHint);
    }

protected:
    // Refusing the event leaves the panel and its frame in place. The real close runs from the
    // event loop after this handler has returned. Because the timer's context is owner_, the call
    // is dropped if the workspace window is destroyed first.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        TWindow* w = &window_;
        QTimer::singleShot(0, &owner_, [w] {
            // The window may already have been closed by the time the timer fires, so the raw
            // pointer is used only after the window manager still finds it.
            if (WindowManager && WindowManager->FindWindow(*w)) WindowManager->CloseWindow(*w, true);
        });
    }

private:
    // Serves as the context object of the deferred close.
    TFrmWorkSpace& owner_;
    TWindow& window_;
};

} // namespace

// ---- Tab strips, background and wallpaper ---------------------------------------------------------------

void TFrmWorkSpace::ShowBackground() {
    // With no current desktop the empty page is shown; a windowed desktop shows the MDI area; any
    // other mode shows the tab host. The cast gives the two widget pointers of the inner
    // conditional a common type.
    TDesktop* d = CurrentDesktop();
    area_->setCurrentWidget(!d                                  ? emptyPage_
                            : d->mode == TDesktopMode::Windowed ? static_cast<QWidget*>(mdi_)
                                                                : tabHost_);
    UpdateWelcome();
}

void TFrmWorkSpace::UpdateWelcome() {
    TDesktop* d = CurrentDesktop();
    // The welcome card is wanted only when a current desktop exists and no window in the manager's
    // list belongs to it. Without a desktop, the card is hidden.
    bool empty = d != nullptr;
    for (const auto& owned : manager_.WindowList())
        if (owned->desktop == d) empty = false;
    if (!empty) {
        if (welcome_) welcome_->hide();
        return;
    }
    // The card lives on the widget that the current desktop mode shows, so a later mode switch
    // reparents it below.
    QWidget* host = d->mode == TDesktopMode::Windowed ? mdi_->viewport() : tabHost_;
    // The card is built once. Both possible hosts get this window as an event filter, so that
    // either one being resized re-centres the card through eventFilter.
    if (!welcome_) {
        welcome_ = new QFrame(host);
        welcome_->setObjectName("welcome");
        welcome_->setFrameShape(QFrame::StyledPanel);
        welcome_->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(welcome_);
        layout->setContentsMargins(20, 16, 20, 16);
        auto* title = new QLabel(welcome_);
        title->setObjectName("welcomeTitle");
        QFont f = title->font();
        f.setPointSizeF(f.pointSizeF() * 1.4);
        f.setBold(true);
        title->setFont(f);
        auto* text = new QLabel(welcome_);
        text->setObjectName("welcomeText");
        text->setWordWrap(true);
        layout->addWidget(title);
        layout->addWidget(text);
        mdi_->viewport()->installEventFilter(this);
        tabHost_->installEventFilter(this);
    }
    // Both texts are set again on every call, not only at creation, so they always show KeyText's
    // current result.
    welcome_->findChild<QLabel*>("welcomeTitle")->setText(ToQt(KeyText(mkWelcomeCaption)));
    welcome_->findChild<QLabel*>("welcomeText")->setText(ToQt(KeyText(mkWelcomeText)));
    if (welcome_->parentWidget() != host) welcome_->setParent(host);
    // The card is 40 pixels narrower than the host, but held between 200 and 560. A 1000 px host
    // gives 560, a 300 px host gives 260, and a 150 px host still gives 200, placed at x = -25.
    const int width = std::min(560, std::max(200, host->width() - 40));
    welcome_->setFixedWidth(width);
    welcome_->adjustSize();
    // The card is centred across the host. Vertically it sits a third of the way into the free
    // height, never less than 20 px from the top.
    welcome_->move((host->width() - width) / 2, std::max(20, (host->height() - welcome_->height()) / 3));
    welcome_->show();
    // Raising keeps the card above MDI panels and tabbed frames that share its parent.
    welcome_->raise();
}

void TFrmWorkSpace::ShowWallpaper() {
    TDesktop* d = CurrentDesktop();
    const TWorkspaceConfig* entry = manager_.ConfigEntry(workspace_->monitorIndex);
    // Without a config entry for this monitor, the first wallpaper is used. A negative index turns
    // the wallpaper off.
    const int index = entry ? entry->wallpaperIndex : 0;
    const bool show = d && d->mode == TDesktopMode::Windowed && index >= 0;
    if (!show) {
        // The dark brush is put back only when a wallpaper was shown, so repeated calls without a
        // wallpaper leave the background alone.
        if (wallpaperShown_) mdi_->setBackground(palette().brush(QPalette::Dark));
        wallpaperShown_ = false;
        return;
    }
    // The picture is taken from the list only when it changed.
    if (!wallpaperShown_ || index != shownWallpaper_) {
        // A missing resource manager, or a null pixmap from the list, falls back to the dark
        // palette brush. The index is still recorded as shown.
        const QPixmap tile =
            ResourceManager ? ListPixmap(ResourceManager->WallpaperImages(), index) : QPixmap();
        mdi_->setBackground(tile.isNull() ? palette().brush(QPalette::Dark) : QBrush(tile));
        shownWallpaper_ = index;
    }
    wallpaperShown_ = true;
}

// Every tab is thrown away and rebuilt in the manager's order. Each tab stores its desktop's
// address, which SelectDesktopTab and drops later match against.
void TFrmWorkSpace::RebuildDesktopTabs() {
    while (desktopTabs_->count() > 0)
        desktopTabs_->removeTab(0);
    for (TDesktop* d : manager_.DesktopsOf(*workspace_)) {
        const int i = desktopTabs_->addTab(ToQt(d->name));
        desktopTabs_->SetTabItem(i, d);
    }
    SelectDesktopTab();
}

// Only windows of the current desktop get tabs, with the object's path as the tooltip. An empty
// strip is hidden.
void TFrmWorkSpace::RebuildWindowTabs() {
    while (windowTabs_->count() > 0)
        windowTabs_->removeTab(0);
    if (TDesktop* d = CurrentDesktop())
        for (TWindow* w : manager_.WindowsOf(*d)) {
            const int i = windowTabs_->addTab(ToQt(w->Caption()));
            windowTabs_->SetTabItem(i, w);
            windowTabs_->setTabToolTip(i, ToQt(w->object->GetPath()));
        }
    windowTabs_->setVisible(windowTabs_->count() > 0);
    SelectWindowTab();
}

void TFrmWorkSpace::SelectDesktopTab() {
    // Tabs are matched by the stored address. When no tab matches, for example when there is no
    // current desktop, the current index is left as it was.
    for (int i = 0; i < desktopTabs_->count(); ++i)
        if (desktopTabs_->TabItem(i) == reinterpret_cast<quintptr>(CurrentDesktop()))
            desktopTabs_->setCurrentIndex(i);
}

void TFrmWorkSpace::SelectWindowTab() {
    for (int i = 0; i < windowTabs_->count(); ++i)
        if (windowTabs_->TabItem(i) == reinterpret_cast<quintptr>(CurrentWindow()))
            windowTabs_->setCurrentIndex(i);
}

// ---- Windows on the desktop area -----------------------------------------------------------------------

TDesktop* TFrmWorkSpace::CurrentDesktop() const {
    return workspace_ ? workspace_->currentDesktop : nullptr;
}

TWindow* TFrmWorkSpace::CurrentWindow() const {
    TDesktop* d = CurrentDesktop();
    return d ? d->current : nullptr;
}

// Turns an address from tab data or a drag payload back into a pointer, but only when a desktop in
// the manager's list still has that address. A stale address or 0 yields null.
TDesktop* TFrmWorkSpace::LiveDesktop(quintptr address) const {
    for (const auto& d : manager_.DesktopList())
        if (reinterpret_cast<quintptr>(d.get()) == address) return d.get();
    return nullptr;
}

// Same check for windows. An address is trusted only if it belongs to a window the manager still
// owns.
TWindow* TFrmWorkSpace::LiveWindow(quintptr address) const {
    for (const auto& w : manager_.WindowList())
        if (reinterpret_cast<quintptr>(w.get()) == address) return w.get();
    return nullptr;
}

// Finds the window that owns a panel by a linear scan. A panel no window points at gives null.
TWindow* TFrmWorkSpace::WindowOfPanel(const QMdiSubWindow* panel) const {
    for (const auto& w : manager_.WindowList())
        if (w->panel == panel) return w.get();
    return nullptr;
}

// The order matters. The placement is saved while the panel still has its geometry. The filter is
// removed before any teardown events arrive. The frame is detached so it outlives the panel.
// window.panel is cleared before deletion is only scheduled, so the panel may be the one whose
// event is being handled.
void TFrmWorkSpace::ReleasePanel(TWindow& window) {
    QMdiSubWindow* panel = window.panel;
    if (!panel) return;
    PanelMovedOrResized(window);
    panel->removeEventFilter(this);
    if (window.frame) {
        panel->setWidget(nullptr);
        window.frame->setParent(nullptr);
    }
    if (QMdiArea* area = panel->mdiArea()) area->removeSubWindow(panel);
    window.panel = nullptr;
    panel->deleteLater();
}

void TFrmWorkSpace::PanelMovedOrResized(TWindow& window) {
    QMdiSubWindow* panel = window.panel;
    // While updating_ is nonzero, geometry set by PlaceWindow or ArrangeWindows is not mistaken
    // for a user move.
    if (!panel || !window.frame || updating_) return;
    // The remembered placement is the content's: the panel's position and its size less its frame and
    // caption.
    const QMargins m = panel->contentsMargins();
    window.left = panel->x();
    window.top = panel->y();
    // For example, a 420x330 panel with margins of 5, 25, 5 and 5 stores content of 410x300. The
    // floor of 1 keeps the stored size positive.
    window.width = std::max(1, panel->width() - m.left() - m.right());
    window.height = std::max(1, panel->height() - m.top() - m.bottom());
}

// This is the reverse of PanelMovedOrResized: the stored content rectangle is grown by the panel's
// margins. updating_ stops the resulting move and resize events from overwriting the stored
// placement with the clamped one.
void TFrmWorkSpace::PlaceWindow(TWindow& window) {
    if (!window.panel) return;
    ++updating_;
    // Polishing first makes contentsMargins reflect the style before the panel has ever been
    // shown.
    window.panel->ensurePolished();
    const QMargins m = window.panel->contentsMargins();
    QRect r(window.left, window.top, window.width + m.left() + m.right(), window.height + m.top() + m.bottom());
    // A window never starts larger than the desktop or beyond its edges: its caption buttons must stay
    // reachable.
    if (const QSize area = mdi_->viewport()->size(); area.width() > 50 && area.height() > 50) {
        r.setWidth(std::min(r.width(), area.width()));
        r.setHeight(std::min(r.height(), area.height()));
        // Example: with an 800x600 viewport, content stored as 900 wide at left 300 becomes 800
        // wide at left 0. A viewport of 50 px or less in either direction leaves the rectangle as
        // stored.
        r.moveLeft(std::clamp(r.left(), 0, area.width() - r.width()));
        r.moveTop(std::clamp(r.top(), 0, area.height() - r.height()));
    }
    window.panel->setGeometry(r);
    --updating_;
}

bool TFrmWorkSpace::eventFilter(QObject* watched, QEvent* event) {
    // When the welcome card's host is resized, the card is laid out again once the resize has
    // finished, through a zero-delay timer.
    if (event->type() == QEvent::Resize && welcome_ && watched == welcome_->parentWidget() &&
        welcome_->isVisible())
        QTimer::singleShot(0, this, [this] { UpdateWelcome(); });
    // Moves and resizes of visible panels are saved as the window's placement. Hidden panels, such
    // as those of another desktop, are ignored. The event is always passed on, never consumed.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        if (auto* panel = qobject_cast<QMdiSubWindow*>(watched); panel && panel->isVisible())
            if (TWindow* w = WindowOfPanel(panel)) PanelMovedOrResized(*w);
    return QMainWindow::eventFilter(watched, event);
}

// Reconciles every framed window of this workspace with its desktop's mode. A windowed desktop
// wraps the frame in a caption panel in mdi_; any other mode puts the frame in tabHost_'s layout.
// On the current desktop, a windowed desktop shows all its windows, while another mode shows only
// the desktop's current window.
void TFrmWorkSpace::ArrangeWindows() {
    if (!workspace_) return;
    ++updating_;
    TDesktop* current = CurrentDesktop();
    for (const auto& owned : manager_.WindowList()) {
        TWindow& w = *owned;
        if (!w.desktop || w.desktop->workspace != workspace_ || !w.frame) continue;
        const bool windowed = w.desktop->mode == TDesktopMode::Windowed;
        const bool visible = w.desktop == current && (windowed || w.desktop->current == &w);
        if (windowed) {
            // A panel that belongs to another MDI area, as after a move from another workspace
            // window, is released and rebuilt here.
            if (w.panel && w.panel->mdiArea() != mdi_) ReleasePanel(w);
            if (!w.panel) {
                // Leaving the tab layout first keeps the layout from managing a frame that now
                // belongs to a panel.
                if (w.frame->parentWidget() == tabHost_) tabLayout_->removeWidget(w.frame);
                auto* panel = new TCaptionPanelImpl(*this, w);
                panel->setObjectName(ToQt(manager_.NextPanelName()));
                panel->setWidget(w.frame);
                mdi_->addSubWindow(panel);
                panel->installEventFilter(this);
                w.panel = panel;
                w.frame->show();
                // Placement comes after addSubWindow, so the stored rectangle is applied inside
                // mdi_'s viewport.
                PlaceWindow(w);
            }
            w.panel->setWindowTitle(ToQt(w.Caption()));
            w.panel->setVisible(visible);
        } else {
            if (w.panel) ReleasePanel(w);
            if (w.frame->parentWidget() != tabHost_) {
                w.frame->setParent(tabHost_);
                tabLayout_->addWidget(w.frame);
            }
            w.frame->setVisible(visible);
        }
    }
    if (current && current->mode == TDesktopMode::Windowed) {
        // Each raise puts a panel on top, so the last window in ZOrder ends up topmost.
        for (TWindow* w : manager_.ZOrder())
            if (w->desktop == current && w->panel) w->panel->raise();
        if (current->current && current->current->panel) mdi_->setActiveSubWindow(current->current->panel);
    }
    // The page is switched only after every frame has its new parent and visibility.
    ShowBackground();
    --updating_;
}

// ---- Drops ----------------------------------------------------------------------------------------------

void TFrmWorkSpace::HandleDrop(TWorkspaceTabBar::TKind strip, const QMimeData* data, int index) {
    if (!workspace_) return;
    // Both payloads are checked against living objects. When a window is carried, it takes
    // precedence over a desktop.
    TWindow* window = LiveWindow(DraggedWindow(data));
    TDesktop* desktop = LiveDesktop(DraggedDesktop(data));
    if (window && strip == TWorkspaceTabBar::TKind::Windows) {
        TDesktop* current = CurrentDesktop();
        // Dropping beside the tabs, or on a tab whose window is gone, gives a null target for
        // MoveWindowBefore.
        TWindow* target = index >= 0 ? LiveWindow(windowTabs_->TabItem(index)) : nullptr;
        if (window->desktop == current) {
            manager_.MoveWindowBefore(*window, target);
        } else if (current) {
            // A window from another desktop, possibly one shown in another workspace window, joins
            // the current desktop and becomes active.
            manager_.MoveWindow(*window, *current);
            manager_.ActivateWindow(*window);
        }
    } else if (window) {
        // A window dropped beside the desktop tabs goes to the current desktop. It is activated
        // even when it was already on the target.
        TDesktop* target = index >= 0 ? LiveDesktop(desktopTabs_->TabItem(index)) : CurrentDesktop();
        if (!target) return;
        if (window->desktop != target) manager_.MoveWindow(*window, *target);
        manager_.ActivateWindow(*window);
    } else if (desktop) {
        TDesktop* target = index >= 0 ? LiveDesktop(desktopTabs_->TabItem(index)) : nullptr;
        if (target && target != desktop) {
            const std::string text =
                FormatMsg(KeyText(mkConfirmMoveDesktopWindows), {desktop->name, target->name});
            IMessageDialog* dialog = Platform().dialog;
            // Without a dialog the move goes ahead unasked. Any answer other than Yes cancels it.
            if (dialog && dialog->Show(KeyText(mkConfirm), text,
                                       Buttons({TMsgButton::Yes, TMsgButton::No})) != TMsgButton::Yes)
                return;
            for (TWindow* w : manager_.WindowsOf(*desktop))
                manager_.MoveWindow(*w, *target);
            manager_.ActivateDesktop(*target);
        } else if (!target && desktop->workspace != workspace_) {
            manager_.MoveDesktop(*desktop, *workspace_);
        }
    }
}

} // namespace qv
