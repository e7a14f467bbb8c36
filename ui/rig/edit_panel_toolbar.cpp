/*
 * Turns the edit panel's commands into Qt actions and places them on a tool bar or in a menu. The
 * constructor builds four exclusive groups from the text tables: layouts, view kinds, mouse modes
 * and the shown view. Each group has one action per index, wired to the matching panel setter with
 * the index cast to its enum. The plain switches and commands follow. The panel's Changed signal
 * drives Refresh, which checks the actions that match the panel's current state. AddToToolBar and
 * FillMenu only place these same actions, so a tool bar and a menu stay in step.
 */
#include "ui/rig/edit_panel_toolbar.h"

#include "app/message_keys.h"
#include "app/platform.h"
#include "model/object_data.h"
#include "ui/rig/edit_panel.h"
#include "rig/edit_window_state.h"
#include "ui/common/qt_platform.h"
#include "ui/common/resource_images.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace qv {

namespace {

// Text keys and icon of one command: caption and hint are message keys read through KeyText, and
// image is the resource name handed to CommandIcon.
struct TCommandText {
    int caption, hint;
    const char* image;
};

// Indexed by TViewLayout: entry i becomes the action that calls SetLayout with layout i, so the
// order must follow the enum. All layouts share one hint.
constexpr TCommandText kLayoutTexts[kLayoutCount] = {
    {mkVPOSingle, mkViewPortOriHint, "RC_24_EDITVPO1"},
    {mkVPODualHor, mkViewPortOriHint, "RC_24_EDITVPO2HOR"},
    {mkVPODualVer, mkViewPortOriHint, "RC_24_EDITVPO2VER"},
    {mkVPOThreeTop, mkViewPortOriHint, "RC_24_EDITVPO3TOP"},
    {mkVPOThreeBottom, mkViewPortOriHint, "RC_24_EDITVPO3BOTTOM"},
    {mkVPOThreeLeft, mkViewPortOriHint, "RC_24_EDITVPO3LEFT"},
    {mkVPOThreeRight, mkViewPortOriHint, "RC_24_EDITVPO3RIGHT"},
    {mkVPOFour, mkViewPortOriHint, "RC_24_EDITVPO4"},
};
// Indexed by TViewKind in the same way; entry i becomes the action that calls SetKind with kind i.
constexpr TCommandText kKindTexts[kViewKindCount] = {
    {mkVKFront, mkViewKindHint, "RC_24_EDITVIEWKINDFRONT"},
    {mkVKBack, mkViewKindHint, "RC_24_EDITVIEWKINDBACK"},
    {mkVKLeft, mkViewKindHint, "RC_24_EDITVIEWKINDLEFT"},
    {mkVKRight, mkViewKindHint, "RC_24_EDITVIEWKINDRIGHT"},
    {mkVKTop, mkViewKindHint, "RC_24_EDITVIEWKINDTOP"},
    {mkVKBottom, mkViewKindHint, "RC_24_EDITVIEWKINDBOTTOM"},
    {mkVKPerspective, mkViewKindHint, "RC_24_EDITVIEWKINDPERSPECTIVE"},
};
// Indexed by TMouseMode; unlike layouts and kinds, each mode has a hint of its own.
constexpr TCommandText kModeTexts[kMouseModeCount] = {
    {mkMouseModeAuto, mkMouseModeAutoHint, "RC_24_EDITMOUSEMODEAUTO"},
    {mkMouseModeSel, mkMouseModeSelHint, "RC_24_EDITMOUSEMODESELECT"},
    {mkMouseModeMove, mkMouseModeMoveHint, "RC_24_EDITMOUSEMODEMOVE"},
    {mkMouseRotate, mkMouseRotateHint, "RC_24_EDITMOUSEMODEROTATE"},
    {mkMouseModeDepth, mkMouseModeDepthHint, "RC_24_EDITMOUSEMODEDEPTH"},
};
// Only icons for the shown-view actions: they all share the mkView caption, and the constructor
// appends the view's number to it.
constexpr const char* kViewImages[kEditViewCount] = {"RC_24_EDITVIEW1", "RC_24_EDITVIEW2", "RC_24_EDITVIEW3",
                                                     "RC_24_EDITVIEW4", "RC_24_EDITVIEW5", "RC_24_EDITVIEW6"};

// A tool button that drops down a group's actions and shows the checked one.
QToolButton* DropDown(QToolBar& bar, const std::vector<QAction*>& actions) {
    // Parented to the bar, so the tool bar owns and deletes the button.
    auto* button = new QToolButton(&bar);
    auto* menu = new QMenu(button);
    for (QAction* a : actions)
        menu->addAction(a);
    button->setMenu(menu);
    // InstantPopup opens the menu on any click instead of running the default action.
    button->setPopupMode(QToolButton::InstantPopup);
    // Makes the checked action the button's default action, so the button shows that action's icon
    // and text. The vector is captured by value so the lambda outlives the argument.
    auto follow = [button, actions] {
        for (QAction* a : actions)
            if (a->isChecked()) button->setDefaultAction(a);
    };
    // Toggled fires both for the action being checked and for the one being unchecked. Because
    // follow scans the whole group, the checked one wins in either order. Using the button as
    // context drops the connections when the button goes.
    for (QAction* a : actions)
        QObject::connect(a, &QAction::toggled, button, follow);
    // Initial sync; if no action is checked yet, the button has no default action.
    follow();
    button->setMenu(menu);
    bar.addWidget(button);
    return button;
}

} // namespace

// ask_ may be null, in which case StoreDefaults saves without asking.
TEditViewActions::TEditViewActions(TEditPanel& panel, IMessageDialog* ask, QObject* parent)
    : QObject(parent), panel_(panel), ask_(ask) {
    // The group is owned by this, and QActionGroup is exclusive by default, so checking one action
    // unchecks the rest.
    auto* group = new QActionGroup(this);
    for (int i = 0; i < kLayoutCount; ++i) {
        const TCommandText& t = kLayoutTexts[i];
        // Stored at index i so that LayoutAction(layout) finds it again.
        QAction* a = layouts_[static_cast<size_t>(i)] = NewAction(t.caption, t.hint, t.image, group);
        // Connected to triggered, not toggled, so Refresh's setChecked calls don't feed back into
        // the panel.
        connect(a, &QAction::triggered, this, [this, i] { panel_.SetLayout(static_cast<TViewLayout>(i)); });
    }
    // The variable is reused; the previous group stays alive as a child of this.
    group = new QActionGroup(this);
    for (int i = 0; i < kViewKindCount; ++i) {
        const TCommandText& t = kKindTexts[i];
        QAction* a = kinds_[static_cast<size_t>(i)] = NewAction(t.caption, t.hint, t.image, group);
        connect(a, &QAction::triggered, this, [this, i] { panel_.SetKind(static_cast<TViewKind>(i)); });
    }
    group = new QActionGroup(this);
    for (int i = 0; i < kMouseModeCount; ++i) {
        const TCommandText& t = kModeTexts[i];
        QAction* a = modes_[static_cast<size_t>(i)] = NewAction(t.caption, t.hint, t.image, group);
        connect(a, &QAction::triggered, this, [this, i] { panel_.SetMouseMode(static_cast<TMouseMode>(i)); });
    }
    group = new QActionGroup(this);
    for (int i = 0; i < kEditViewCount; ++i) {
        // For example, i = 0 gives the caption followed by " 1". The tooltip was set inside
        // NewAction, so it keeps the caption without the number.
        QAction* a = views_[static_cast<size_t>(i)] = NewAction(mkView, mkViewHint, kViewImages[i], group);
        a->setText(a->text() + " " + QString::number(i + 1));
        connect(a, &QAction::triggered, this, [this, i] { panel_.ShowView(i); });
    }
    // Not in a group, so NewAction leaves it uncheckable; it is made checkable here and triggered
    // delivers the new checked state.
    actGrid = NewAction(mkShowGrid, mkEdit3DShowGridHint, "RC_24_EDITGRID");
    actGrid->setCheckable(true);
    connect(actGrid, &QAction::triggered, this, [this](bool on) { panel_.SetShowGrid(on); });
    actSyncZoom = NewAction(mkSyncZoom, mkEdit3DSyncZoomHint, "RC_24_EDITSYNCZOOM");
    actSyncZoom->setCheckable(true);
    connect(actSyncZoom, &QAction::triggered, this, [this](bool on) { panel_.SetSyncZoom(on); });
    actCentre = NewAction(mkCenter, mkEdit3DCenterLookAtHint, "RC_24_EDITCENTER");
    // Centres the views through the panel's TEditViews, then asks the panel to repaint.
    connect(actCentre, &QAction::triggered, this, [this] {
        panel_.Views().Centre();
        panel_.update();
    });
    actResetView = NewAction(mkReset, mkEdit3DResetViewportHint, "RC_24_EDITRESET");
    // The bool argument is the only difference between this command and Reset all.
    connect(actResetView, &QAction::triggered, this, [this] { panel_.ResetView(false); });
    actResetAll = NewAction(mkResetAll, mkEdit3DResetAllHint, "RC_24_EDITRESETALL");
    connect(actResetAll, &QAction::triggered, this, [this] { panel_.ResetView(true); });
    actStoreDefaults = NewAction(mkEdit3DSaveDefs, mkEdit3DSaveDefsHint, "RC_24_EDITDEFCFGSAVE");
    connect(actStoreDefaults, &QAction::triggered, this, &TEditViewActions::StoreDefaults);
    actLoadDefaults = NewAction(mkEdit3DLoadDefs, mkEdit3DLoadDefsHint, "RC_24_EDITDEFCFGLOAD");
    connect(actLoadDefaults, &QAction::triggered, this, &TEditViewActions::LoadDefaults);
    // From here on every panel change re-syncs the check states; the Refresh call below handles
    // the initial state.
    connect(&panel_, &TEditPanel::Changed, this, &TEditViewActions::Refresh);
    Refresh();
}

// Every action is owned by this. The tooltip puts the caption and the hint on two lines, and the
// status bar shows only the hint. Giving a group makes the action checkable and exclusive within
// that group.
QAction* TEditViewActions::NewAction(int captionKey, int hintKey, const char* image, QActionGroup* group) {
    auto* a = new QAction(CommandIcon(image), ToQt(KeyText(captionKey)), this);
    const QString hint = ToQt(KeyText(hintKey));
    a->setToolTip(a->text() + "\n" + hint);
    a->setStatusTip(hint);
    if (group) {
        a->setCheckable(true);
        group->addAction(a);
    }
    return a;
}

// setChecked on a group member unchecks its siblings and emits toggled, which updates the
// drop-down buttons, but not triggered, so the panel isn't called back. Storing and loading
// defaults need the panel's provider state, so both are disabled without one.
void TEditViewActions::Refresh() {
    const TEditViews& v = panel_.Views();
    const TView& view = v.CurrentView();
    LayoutAction(v.Layout())->setChecked(true);
    KindAction(view.kind)->setChecked(true);
    MouseModeAction(view.mouseMode)->setChecked(true);
    ShowViewAction(view.index)->setChecked(true);
    actGrid->setChecked(v.ShowGrid());
    actSyncZoom->setChecked(v.SyncZoom());
    const bool provider = panel_.Provider() != nullptr;
    actStoreDefaults->setEnabled(provider);
    actLoadDefaults->setEnabled(provider);
}

void TEditViewActions::AddToToolBar(QToolBar& bar) {
    // The three larger groups collapse into drop-down buttons that show their checked member; the
    // mouse modes below stay as separate buttons.
    DropDown(bar, {layouts_.begin(), layouts_.end()});
    DropDown(bar, {views_.begin(), views_.end()});
    DropDown(bar, {kinds_.begin(), kinds_.end()});
    bar.addSeparator();
    for (QAction* a : modes_)
        bar.addAction(a);
    bar.addSeparator();
    for (QAction* a : {actGrid, actSyncZoom, actCentre, actResetView, actResetAll})
        bar.addAction(a);
    bar.addSeparator();
    bar.addAction(actStoreDefaults);
    bar.addAction(actLoadDefaults);
}

void TEditViewActions::FillMenu(QMenu& menu) {
    // Generic lambda, so it accepts any of the action arrays; each submenu is owned by menu.
    auto sub = [&](int captionKey, auto& actions) {
        QMenu* m = menu.addMenu(ToQt(KeyText(captionKey)));
        for (QAction* a : actions)
            m->addAction(a);
    };
    sub(mkViewPortOri, layouts_);
    sub(mkViews, views_);
    sub(mkViewKind, kinds_);
    sub(mkMouseMode, modes_);
    menu.addSeparator();
    for (QAction* a : {actGrid, actSyncZoom, actCentre, actResetView, actResetAll})
        menu.addAction(a);
    menu.addSeparator();
    menu.addAction(actStoreDefaults);
    menu.addAction(actLoadDefaults);
}

// Does nothing without a provider. With ask_, it goes on only when the answer is Yes, which is
// also the default button.
void TEditViewActions::StoreDefaults() {
    TEditWindowState* state = panel_.Provider();
    if (!state) return;
    if (ask_ && ask_->Show(KeyText(mkConfirm), KeyText(mkEdit3DWindowSaveDefsSure),
                           Buttons({TMsgButton::Yes, TMsgButton::No}), TMsgButton::Yes) != TMsgButton::Yes)
        return;
    // false copies the current views into the defaults. The panel itself doesn't change, so no
    // Refresh is needed.
    state->ApplyViewDefaults(false);
}

// Loading asks no confirmation. Applying the defaults can change the layout, kinds and modes, so
// the panel is redrawn and the actions are refreshed directly.
void TEditViewActions::LoadDefaults() {
    TEditWindowState* state = panel_.Provider();
    if (!state) return;
    state->ApplyViewDefaults(true);
    panel_.Redraw();
    Refresh();
}

} // namespace qv
