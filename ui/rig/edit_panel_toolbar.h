#pragma once
// The commands every editing window offers for its edit panel, as actions for a tool bar and a menu:
// the eight layouts, the current view's kind and mouse mode, which view the current viewport shows,
// grid, sync zoom, centre and reset, and storing or reloading the arrangement as the window kind's
// default. The actions follow the panel's changes.

#include "app/view_arrangement.h"

#include <QObject>

#include <array>

class QAction;
class QActionGroup;
class QMenu;
class QToolBar;

namespace qv {

class IMessageDialog;
class TEditPanel;

class TEditViewActions : public QObject {
    Q_OBJECT
public:
    // `ask` confirms storing the default arrangement; without it the arrangement is stored unasked.
    TEditViewActions(TEditPanel& panel, IMessageDialog* ask, QObject* parent = nullptr);

    void AddToToolBar(QToolBar& bar);
    // A "Views" menu's items: layouts, kinds, views, mouse modes, then the switches and commands.
    void FillMenu(QMenu& menu);
    // Checks the actions that match the panel.
    void Refresh();

    QAction* LayoutAction(TViewLayout layout) const { return layouts_[static_cast<size_t>(layout)]; }
    QAction* KindAction(TViewKind kind) const { return kinds_[static_cast<size_t>(kind)]; }
    QAction* MouseModeAction(TMouseMode mode) const { return modes_[static_cast<size_t>(mode)]; }
    QAction* ShowViewAction(int view) const { return views_.at(static_cast<size_t>(view)); }
    QAction* actGrid = nullptr;
    QAction* actSyncZoom = nullptr;
    QAction* actCentre = nullptr;
    QAction* actResetView = nullptr;
    QAction* actResetAll = nullptr;
    QAction* actStoreDefaults = nullptr;
    QAction* actLoadDefaults = nullptr;

private:
    QAction* NewAction(int captionKey, int hintKey, const char* image, QActionGroup* group = nullptr);
    void StoreDefaults();
    void LoadDefaults();

    TEditPanel& panel_;
    IMessageDialog* ask_;
    std::array<QAction*, kLayoutCount> layouts_{};
    std::array<QAction*, kViewKindCount> kinds_{};
    std::array<QAction*, kMouseModeCount> modes_{};
    std::array<QAction*, kEditViewCount> views_{};
};

} // namespace qv
