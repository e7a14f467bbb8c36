// The window manager's desktops (names, current desktop, modes, moves between workspaces) and windows
// (opening, closing, moving, current window and z-order).
#include "ui/common/studio_managers.h"
#include "ui/workspace/window_manager.h"

#include "app/message_keys.h"
#include "foundation/text_utils.h"
#include "model/object_data.h"
#include "model/project_manager.h"
#include "ui/common/qt_platform.h"
#include "ui/workspace/window_manager_internal.h"
#include "ui/workspace/workspace_window.h"

#include <QLabel>
#include <QMdiSubWindow>

#include <algorithm>

namespace qv {

using namespace wm;

// ---- Desktops ----

std::string TWindowManager::UniqueDesktopName(const std::string& base) const {
    // Names are compared with SameText, the same test RenameDesktop uses to reject a duplicate, so
    // a name that differs from a taken one only in the way SameText ignores still counts as taken.
    auto taken = [this](const std::string& name) {
        return std::any_of(desktops_.begin(), desktops_.end(),
                           [&](const std::unique_ptr<TDesktop>& d) { return SameText(d->name, name); });
    };
    // The base is returned unchanged when it is free; otherwise numbering starts at 2. For
    // example, with "Desktop" and "Desktop 2" taken, the loop tries "Desktop 2" and then returns
    // "Desktop 3".
    std::string name = base;
    for (int n = 2; taken(name); ++n)
        name = base + " " + std::to_string(n);
    return name;
}

TDesktop* TWindowManager::CreateDesktop(TWorkSpace& workspace, const std::string& name) {
    // Only an empty name gets a generated unique name; a given name is used as it is, with no
    // uniqueness check here.
    const std::string chosen = name.empty() ? UniqueDesktopName(KeyText(mkDesktop)) : name;
    LogOpen("Creating desktop \"" + chosen + "\"");
    auto owned = std::make_unique<TDesktop>();
    TDesktop& d = *owned;
    d.workspace = &workspace;
    d.name = chosen;
    // The manager owns the desktop through desktops_. The reference d stays valid after the move
    // because only the unique_ptr moves, not the TDesktop.
    desktops_.push_back(std::move(owned));
    // The new desktop becomes the workspace's current desktop before registration, Arrange and
    // Refresh, so the refreshed tabs select it.
    workspace.currentDesktop = &d;
    if (ProjectManager) ProjectManager->RegisterDesktop(d);
    LogDone();
    Arrange(workspace);
    Refresh(workspace, rfDesktopTabs | rfWindowTabs | rfSelectDesktop | rfSelectWindow);
    return &d;
}

// With a distinct target, the windows are moved onto it. With a null target, or the desktop itself
// as target, every window on the desktop is closed.
void TWindowManager::CloseDesktop(TDesktop& desktop, TDesktop* target, bool refresh) {
    LogOpen("Closing desktop \"" + desktop.name + "\"");
    TWorkSpace& ws = *desktop.workspace;
    // The list is copied first because CloseWindow erases entries from windows_, which would
    // invalidate a loop over windows_ itself.
    const std::vector<TWindow*> windows = WindowsOf(desktop);
    if (target && target != &desktop) {
        for (TWindow* w : windows)
            w->desktop = target;
        // The target keeps its own current window when the closed desktop had none.
        if (desktop.current) target->current = desktop.current;
        // Window states are registered again only when the windows cross into another workspace.
        if (target->workspace != &ws)
            if (IProjectManager* projects = ModelServices().projects)
                for (TWindow* w : windows)
                    if (TQVXWindowState* s = StateOf(*w)) projects->RegisterWindowState(*w->object, *s);
    } else {
        // refocus is false because the desktop is going away, so picking a new current window on
        // it would be wasted.
        for (TWindow* w : windows)
            CloseWindow(*w, false);
    }
    desktop.current = nullptr;
    if (ws.currentDesktop == &desktop) {
        ws.currentDesktop = nullptr;
        // This walks backwards cyclically from the closed desktop to the nearest earlier desktop
        // of the same workspace. For example, with 4 desktops and index 0, k=1 gives (0-1+4)%4 =
        // 3. When no other desktop belongs to the workspace, currentDesktop stays null.
        const int index = IndexIn(desktops_, &desktop);
        const int n = static_cast<int>(desktops_.size());
        for (int k = 1; k < n; ++k) {
            TDesktop* d = desktops_[(index - k + n) % n].get();
            if (d->workspace == &ws) {
                ws.currentDesktop = d;
                break;
            }
        }
    }
    if (ProjectManager) ProjectManager->RemoveDesktopElement(desktop);
    // The erase destroys the TDesktop, so from here on only ws and target may be used, never
    // desktop.
    desktops_.erase(desktops_.begin() + IndexIn(desktops_, &desktop));
    LogDone();
    // CloseAllDesktops passes false so it can arrange and refresh once after closing every
    // desktop.
    if (refresh) {
        Arrange(ws);
        if (target && target->workspace != &ws) Arrange(*target->workspace);
        RefreshAll(rfAll);
    }
}

TDesktop* TWindowManager::FindDesktop(const std::string& name, const TWorkSpace* workspace) const {
    // This is an exact name match, unlike the SameText checks used for uniqueness. A null
    // workspace searches all desktops.
    for (const auto& d : desktops_)
        if (d->name == name && (!workspace || d->workspace == workspace)) return d.get();
    return nullptr;
}

void TWindowManager::MoveDesktop(TDesktop& desktop, TWorkSpace& workspace) {
    TWorkSpace* old = desktop.workspace;
    if (old == &workspace) return;
    desktop.workspace = &workspace;
    // The desktop's workspace is already reassigned, so it is excluded here. The loop does not
    // break, so the last remaining desktop of the old workspace in desktops_ order becomes
    // current, or null if none is left.
    if (old->currentDesktop == &desktop) {
        old->currentDesktop = nullptr;
        for (auto& d : desktops_)
            if (d->workspace == old) old->currentDesktop = d.get();
    }
    workspace.currentDesktop = &desktop;
    if (ProjectManager) ProjectManager->RegisterDesktop(desktop);
    // All of the desktop's windows re-register their states because they now belong to another
    // workspace.
    if (IProjectManager* projects = ModelServices().projects)
        for (TWindow* w : WindowsOf(desktop))
            if (TQVXWindowState* s = StateOf(*w)) projects->RegisterWindowState(*w->object, *s);
    Arrange(*old);
    Arrange(workspace);
    RefreshAll(rfAll);
}

bool TWindowManager::RenameDesktop(TDesktop& desktop, const std::string& name) {
    // The rename fails, leaving the name untouched, when the trimmed name is empty or another
    // desktop has it under SameText. The desktop itself is skipped, so it may be renamed to a
    // variant of its own name.
    const std::string trimmed = Trim(name);
    if (trimmed.empty()) return false;
    for (const auto& d : desktops_)
        if (d.get() != &desktop && SameText(d->name, trimmed)) return false;
    desktop.name = trimmed;
    RefreshAll(rfDesktopTabs | rfSelectDesktop);
    return true;
}

void TWindowManager::SetDesktopMode(TDesktop& desktop, TDesktopMode mode) {
    desktop.mode = mode;
    Arrange(*desktop.workspace);
    Refresh(*desktop.workspace, rfBackground | rfSelectWindow);
}

void TWindowManager::ActivateDesktop(TDesktop& desktop) {
    desktop.workspace->currentDesktop = &desktop;
    Arrange(*desktop.workspace);
    Refresh(*desktop.workspace, rfSelectDesktop | rfWindowTabs | rfSelectWindow);
}

std::vector<TDesktop*> TWindowManager::DesktopsOf(const TWorkSpace& workspace) const {
    std::vector<TDesktop*> list;
    for (const auto& d : desktops_)
        if (d->workspace == &workspace) list.push_back(d.get());
    return list;
}

// The cycle runs in desktops_ order. When the current desktop is not in the list (for example
// null), the first desktop is returned. With 3 desktops and current at index 2, (2+1)%3 gives
// index 0.
TDesktop* TWindowManager::NextDesktop(const TWorkSpace& workspace) const {
    const std::vector<TDesktop*> list = DesktopsOf(workspace);
    if (list.empty()) return nullptr;
    const auto it = std::find(list.begin(), list.end(), workspace.currentDesktop);
    if (it == list.end()) return list.front();
    return list[(it - list.begin() + 1) % list.size()];
}

TDesktop* TWindowManager::PreviousDesktop(const TWorkSpace& workspace) const {
    const std::vector<TDesktop*> list = DesktopsOf(workspace);
    if (list.empty()) return nullptr;
    const auto it = std::find(list.begin(), list.end(), workspace.currentDesktop);
    if (it == list.end()) return list.back();
    // Adding size-1 instead of subtracting 1 keeps the unsigned arithmetic from going below zero.
    // Index 0 of 3 gives (0+3-1)%3 = 2, the last desktop.
    return list[(it - list.begin() + list.size() - 1) % list.size()];
}

// ---- Windows ----

TWindow* TWindowManager::OpenWindow(TWorkSpace& workspace, TDesktop* desktop, TQVXObject& object) {
    // An object without a window frame class gets no window, and the call returns null.
    if (!object.WindowFrameClass()) return nullptr;
    // An object that does not allow several windows reuses its existing window, which is activated
    // and returned instead of a new one being made.
    if (!object.SeveralWindows())
        for (const auto& w : windows_)
            if (w->object == &object) {
                ActivateWindow(*w);
                return w.get();
            }
    LogOpen("Opening new \"" + std::string(object.NameRecord() ? object.NameRecord()->typeId : "") +
            "\" window for object \"" + object.GetPath() + "\"");
    // The choice runs explicit desktop, then the workspace's current desktop, then a newly created
    // one. CreateDesktop also makes the new desktop current and arranges the workspace.
    TDesktop* d = desktop                    ? desktop
                  : workspace.currentDesktop ? workspace.currentDesktop
                                             : CreateDesktop(workspace);
    auto owned = std::make_unique<TWindow>(*this, object);
    TWindow& w = *owned;
    w.desktop = d;
    const auto factory = FrameClasses().find(object.WindowFrameClass());
    // The factory is looked up by the object's frame class name. A missing factory, or one that
    // returns null, falls back to a centered label showing the object's caption.
    QWidget* frame = factory != FrameClasses().end() ? factory->second(object, w) : nullptr;
    if (!frame) {
        auto* label = new QLabel(ToQt(object.GetCaption()));
        label->setAlignment(Qt::AlignCenter);
        frame = label;
    }
    frame->setObjectName(ToQt(NextFrameName()));
    w.frame = frame;
    windows_.push_back(std::move(owned));
    // A new window goes to the end of windows_ (last tab) and the end of zOrder_, which is the
    // front (see BringToFrontOfZOrder).
    zOrder_.push_back(&w);
    d->current = &w;
    TQVXWindowState& state = object.AttachWindow(w);
    // A non-positive width or height means the state has no usable placement, so the default
    // placement is computed and stored in the state before it is copied into the window.
    if (state.Width() <= 0 || state.Height() <= 0) {
        int l = 0, t = 0, wd = 0, h = 0;
        state.DefaultPlacement(l, t, wd, h);
        state.SetPlacement(l, t, wd, h);
    }
    w.left = state.Left(), w.top = state.Top(), w.width = state.Width(), w.height = state.Height();
    // Frames implementing IWindowFrame learn of their state only after the placement is settled.
    if (auto* f = dynamic_cast<IWindowFrame*>(frame)) f->StateAttached(state);
    LogDone();
    // The desktop's workspace is arranged, which can differ from the workspace argument when an
    // explicit desktop from another workspace was passed.
    Arrange(*d->workspace);
    Refresh(*d->workspace, rfWindowTabs | rfSelectWindow | rfSelectDesktop);
    return &w;
}

void TWindowManager::CloseWindow(TWindow& window, bool refocus) {
    LogOpen("Closing window for object \"" + window.object->GetPath() + "\"");
    TDesktop* d = window.desktop;
    window.object->DetachWindow(window);
    if (d && d->current == &window) {
        d->current = nullptr;
        if (refocus) {
            // The new current window is the nearest earlier window in windows_ on the same
            // desktop, wrapping around. MoveWindow searches forwards instead. If none is found,
            // the desktop is left with no current window.
            const int index = IndexIn(windows_, &window);
            const int n = static_cast<int>(windows_.size());
            for (int k = 1; k < n; ++k) {
                TWindow* w = windows_[(index - k + n) % n].get();
                if (w->desktop == d) {
                    d->current = w;
                    break;
                }
            }
        }
    }
    // The window leaves zOrder_ before FreeWindow destroys it. d was saved earlier because window
    // is invalid after FreeWindow.
    std::erase(zOrder_, &window);
    FreeWindow(window);
    LogDone();
    if (d) {
        Arrange(*d->workspace);
        Refresh(*d->workspace, rfWindowTabs | rfSelectWindow);
    }
}

void TWindowManager::FreeWindow(TWindow& window) {
    const auto it = std::find_if(windows_.begin(), windows_.end(),
                                 [&](const std::unique_ptr<TWindow>& w) { return w.get() == &window; });
    // Ownership is taken out of windows_ so the TWindow lives until the end of this method. It is
    // destroyed after its widgets are hidden and queued with deleteLater, which Qt deletes once
    // control returns to the event loop.
    std::unique_ptr<TWindow> owned = std::move(*it);
    windows_.erase(it);
    if (owned->panel) {
        owned->panel->hide();
        owned->panel->deleteLater();
    }
    if (owned->frame) {
        owned->frame->hide();
        owned->frame->deleteLater();
    }
}

void TWindowManager::MoveWindow(TWindow& window, TDesktop& desktop) {
    TDesktop* old = window.desktop;
    // When the window leaves a desktop where it was current, the next window forward in windows_
    // on that desktop, wrapping around, becomes current there.
    if (old != &desktop && old->current == &window) {
        old->current = nullptr;
        const int index = IndexIn(windows_, &window);
        const int n = static_cast<int>(windows_.size());
        for (int k = 1; k < n; ++k) {
            TWindow* w = windows_[(index + k) % n].get();
            if (w->desktop == old) {
                old->current = w;
                break;
            }
        }
    }
    window.desktop = &desktop;
    // The moved window becomes current on the target and frontmost in the z-order.
    desktop.current = &window;
    BringToFrontOfZOrder(window);
    // The state is re-registered only when the move crosses workspaces. Likewise only then is the
    // second workspace arranged.
    if (old->workspace != desktop.workspace)
        if (IProjectManager* projects = ModelServices().projects)
            if (TQVXWindowState* s = StateOf(window)) projects->RegisterWindowState(*window.object, *s);
    Arrange(*old->workspace);
    if (old->workspace != desktop.workspace) Arrange(*desktop.workspace);
    RefreshAll(rfDesktopTabs | rfWindowTabs | rfSelectDesktop | rfSelectWindow);
}

void TWindowManager::MoveWindowBefore(TWindow& window, TWindow* reference) {
    if (&window == reference) return;
    const auto it = std::find_if(windows_.begin(), windows_.end(),
                                 [&](const std::unique_ptr<TWindow>& w) { return w.get() == &window; });
    // The window is removed before the reference is searched, so the search runs on the shortened
    // list. A null or unknown reference yields end(), which appends the window. Only windows_ (tab
    // order) changes; zOrder_ is untouched.
    std::unique_ptr<TWindow> owned = std::move(*it);
    windows_.erase(it);
    const auto at = std::find_if(windows_.begin(), windows_.end(),
                                 [&](const std::unique_ptr<TWindow>& w) { return w.get() == reference; });
    windows_.insert(at, std::move(owned));
    if (window.desktop) Refresh(*window.desktop->workspace, rfWindowTabs);
}

void TWindowManager::BringToFrontOfZOrder(TWindow& window) {
    std::erase(zOrder_, &window);
    // The back of zOrder_ is the frontmost window.
    zOrder_.push_back(&window);
}

// Unlike ActivateWindow, this does not make the window's desktop the workspace's current desktop.
void TWindowManager::MakeCurrentInDesktop(TWindow& window) {
    if (!window.desktop) return;
    window.desktop->current = &window;
    BringToFrontOfZOrder(window);
    Arrange(*window.desktop->workspace);
    Refresh(*window.desktop->workspace, rfSelectWindow);
}

void TWindowManager::ActivateWindow(TWindow& window) {
    if (!window.desktop) return;
    TWorkSpace& ws = *window.desktop->workspace;
    const bool desktopChanged = ws.currentDesktop != window.desktop;
    ws.currentDesktop = window.desktop;
    window.desktop->current = &window;
    BringToFrontOfZOrder(window);
    Arrange(ws);
    // Window tabs are rebuilt only when the workspace's current desktop actually changed.
    Refresh(ws, rfSelectWindow | rfSelectDesktop | (desktopChanged ? unsigned(rfWindowTabs) : 0u));
}

std::vector<TWindow*> TWindowManager::WindowsOf(const TDesktop& desktop) const {
    std::vector<TWindow*> list;
    for (const auto& w : windows_)
        if (w->desktop == &desktop) list.push_back(w.get());
    return list;
}

TWindow* TWindowManager::FindWindow(const IObjectWindow& window) const {
    for (const auto& w : windows_)
        if (w.get() == &window) return w.get();
    return nullptr;
}

void TWindowManager::ArrangeByStoredOrder() {
    const size_t n = windows_.size();
    // Windows with a valid, untaken index take that place; the others fill the gaps in creation order.
    auto arrange = [n](const std::vector<TWindow*>& list, auto index) {
        std::vector<TWindow*> places(n, nullptr), others;
        for (TWindow* w : list) {
            const int i = index(*w);
            // Example with n=3: A has index 1, B also 1, C has -1. A takes place 1, while B and C
            // go to others and fill places 0 and 2, giving [B, A, C].
            if (i >= 0 && static_cast<size_t>(i) < n && !places[i])
                places[i] = w;
            else
                others.push_back(w);
        }
        size_t next = 0;
        for (TWindow*& place : places)
            if (!place) place = others[next++];
        return places;
    };
    std::vector<TWindow*> creation;
    for (auto& w : windows_)
        creation.push_back(w.get());
    const std::vector<TWindow*> order = arrange(creation, [](const TWindow& w) {
        const TQVXWindowState* s = StateOf(w);
        return s ? s->Order() : -1;
    });
    // zOrder_ is rebuilt from the same creation list, but by the stored ZOrder instead of Order.
    zOrder_ = arrange(creation, [](const TWindow& w) {
        const TQVXWindowState* s = StateOf(w);
        return s ? s->ZOrder() : -1;
    });
    std::vector<std::unique_ptr<TWindow>> sorted;
    // Moved-from entries are null, so each pointer in order is taken from windows_ only once.
    for (TWindow* w : order)
        for (auto& owned : windows_)
            if (owned.get() == w) sorted.push_back(std::move(owned));
    windows_ = std::move(sorted);
}

} // namespace qv
