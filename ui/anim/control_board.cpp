/*
 * Shows one control group of an animation's control panel as a row of fixed-width strips that the
 * user moves with the mouse, the wheel and the keys, inside a window that chooses the panel, group
 * and pose and runs the commands on them. The board holds no group or registry of its own: it asks
 * the window's two callbacks for them on every paint and every input, and writes each move
 * straight into the resolved element before emitting valueEdited. The window keeps a panel set
 * shared with other users or loaded for itself, rebuilds its combo boxes and tabs in Refresh under
 * the refreshing_ guard, and calls Store after every change. While playback runs it remembers each
 * edited value in held_ and reapplies it on every live-input pass, clearing the list once playback
 * stops.
 */
#include "ui/anim/control_board.h"

#include "anim/ani_elements.h"
#include "anim/element_chooser.h"
#include "anim/element_registry.h"
#include "app/language.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "input/control_panels.h"
#include "input/take_recorder.h"
#include "ui/anim/control_panel_editor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// The name this window is registered under with the window frame registry.
constexpr const char* kFrameClass = "TFrmeControlPanelWindow";
// Strip layout in pixels: a title band at the top, a value box at the bottom, and a margin on each
// side of the fader track between them.
constexpr int kTitleHeight = 34, kValueHeight = 22, kMargin = 10;

// QString::fromStdString reads the bytes as UTF-8.
QString Qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Tag colours are stored as red + 256 green + 65536 blue.
QColor TagColour(uint32_t c) {
    // For example 0x00FF80 gives red 0x80 (128), green 0xFF (255) and blue 0.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Walks back from the end and cuts after the third dot; a path with fewer than three dots is
// returned whole. Without an element the placeholder text is shown.
std::string ShortName(TControl& control, TAniElm* e) {
    if (e) {
        std::string path = e->GetPath();
        // The item's name and the element: "Bob.joint.Neck.angle.x" shows "Neck.angle.x".
        int dots = 0;
        for (size_t i = path.size(); i-- > 0;)
            if (path[i] == '.' && ++dots == 3) return path.substr(i + 1);
        return path;
    }
    return KeyText(mkDummy);
}

} // namespace

double BoardStep(Qt::KeyboardModifiers modifiers) {
    // Ctrl+Alt is tested first so that the pair is not taken for Alt alone.
    const bool ctrl = modifiers & Qt::ControlModifier, alt = modifiers & Qt::AltModifier;
    if (ctrl && alt) return 0.1;
    if (alt) return 100.0;
    if (ctrl) return 10.0;
    return 1.0;
}

double FaderValueAt(int y, int top, int bottom, double min, double max) {
    // A track with no height gives the minimum instead of dividing by zero.
    if (bottom <= top) return min;
    // Measured up from the bottom and clamped, so a pointer dragged past either end pins the value
    // at min or max. With top 44, bottom 144, y 94 and a range 0 to 10: t = 50 / 100 = 0.5, value
    // 5.
    const double t = std::clamp(double(bottom - y) / double(bottom - top), 0.0, 1.0);
    return min + (max - min) * t;
}

// Inverse of FaderValueAt. With value 2.5 in 0 to 10 and the same track: t = 0.25, 0.25 * 100
// rounds to 25, pixel 144 - 25 = 119.
int FaderPixelOf(double value, int top, int bottom, double min, double max) {
    // An empty or inverted range puts the knob at the bottom.
    if (max <= min) return bottom;
    const double t = std::clamp((value - min) / (max - min), 0.0, 1.0);
    return bottom - int(std::lround(t * (bottom - top)));
}

// ---- The board -----------------------------------------------------------------------------------------

TControlBoard::TControlBoard(std::function<TControlGroup*()> group,
                             std::function<TElementRegistry*()> registry, QWidget* parent)
    : QWidget(parent), group_(std::move(group)), registry_(std::move(registry)) {
    // Strong focus lets a click or Tab give the board the keyboard, which keyPressEvent needs.
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills its whole rectangle first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Resolved again on every call, so a control whose element has gone yields null and is drawn as a
// placeholder.
TAniElm* TControlBoard::ElementOf(TControl& control) const {
    TElementRegistry* r = registry_ ? registry_() : nullptr;
    return r ? control.Resolve(*r) : nullptr;
}

QSize TControlBoard::sizeHint() const {
    const TControlGroup* g = Group();
    // One strip width per control, at least one. Five controls ask for 5 * 72 = 360 pixels; the
    // scroll area scrolls when the window is narrower.
    return {std::max(1, g ? int(g->controls.size()) : 1) * kStripWidth, 300};
}

QSize TControlBoard::minimumSizeHint() const {
    return {kStripWidth, 160};
}

void TControlBoard::SetCurrent(int index) {
    TControlGroup* g = Group();
    // An empty group leaves current_ as it was.
    if (!g || int(g->controls.size()) == 0) return;
    // Out-of-range indices are clamped, so Left on the first strip and Right on the last do
    // nothing.
    current_ = std::clamp(index, 0, int(g->controls.size()) - 1);
    update();
}

QRect TControlBoard::StripRect(int index) const {
    return {index * kStripWidth, 0, kStripWidth, height()};
}

QRect TControlBoard::TrackRect(int index) const {
    const QRect s = StripRect(index);
    // A 6-pixel track centred in the strip. At height 300 it starts at y 44 and is 300 - 34 - 22 -
    // 20 = 224 pixels tall; it is never less than 1.
    return {s.center().x() - 3, kTitleHeight + kMargin, 6,
            std::max(1, height() - kTitleHeight - kValueHeight - 2 * kMargin)};
}

int TControlBoard::StripAt(const QPoint& p) const {
    TControlGroup* g = Group();
    // Integer division truncates toward zero, so x = -10 would give strip 0; the p.x() >= 0 test
    // below rules that out. Any point past the last strip gives -1.
    const int i = p.x() / kStripWidth;
    return g && p.x() >= 0 && i < int(g->controls.size()) ? i : -1;
}

void TControlBoard::Edited(int index) {
    // Every user move goes through here: the board repaints, then the window hears of the edit
    // through valueEdited.
    update();
    emit valueEdited(index);
}

void TControlBoard::SetFader(TControl& control, double value) {
    auto* e = dynamic_cast<TAniElmAna*>(ElementOf(control));
    // Only unlocked analogue elements move; the value is clamped into the element's own min and
    // max, so steps past an end stop there. Callers emit the edit themselves.
    if (!e || e->IsLocked()) return;
    control.SetAnalogue(*registry_(), std::clamp(value, e->Min(), e->Max()));
}

void TControlBoard::StepControl(int index, double steps, double step) {
    TControlGroup* g = Group();
    // Zero steps and indices outside the group do nothing.
    if (!g || index < 0 || index >= int(g->controls.size()) || steps == 0) return;
    TControl& c = g->controls[index];
    TAniElm* e = ElementOf(c);
    // Locked elements are left alone and no edit is emitted.
    if (!e || e->IsLocked()) return;
    // A fader moves by steps * step: Page Up with Ctrl is 10 * 10 = 100 units before clamping. Any
    // other element is set on for positive steps and off for negative ones.
    if (auto* a = dynamic_cast<TAniElmAna*>(e))
        SetFader(c, a->Value() + steps * step);
    else
        c.SetBinary(*registry_(), steps > 0);
    Edited(index);
}

void TControlBoard::DragTo(int y) {
    TControlGroup* g = Group();
    // dragging_ is checked against the group again because the group may have changed since the
    // press.
    if (!g || dragging_ < 0 || dragging_ >= int(g->controls.size())) return;
    TControl& c = g->controls[dragging_];
    auto* a = dynamic_cast<TAniElmAna*>(ElementOf(c));
    // The press starts a drag from the control's kind, but only an element that resolves as
    // analogue is moved.
    if (!a) return;
    const QRect t = TrackRect(dragging_);
    SetFader(c, FaderValueAt(y, t.top(), t.bottom(), a->Min(), a->Max()));
    Edited(dragging_);
}

void TControlBoard::mousePressEvent(QMouseEvent* event) {
    const int i = StripAt(event->position().toPoint());
    // Only the left button over a strip acts; the press also makes that strip current.
    if (i < 0 || event->button() != Qt::LeftButton) return;
    SetCurrent(i);
    // Group() cannot be null here: StripAt returns a strip only when a group exists.
    TControl& c = Group()->controls[i];
    // A switch toggles on the press itself, while a fader starts a drag and jumps the knob to the
    // pointer at once.
    if (auto* b = dynamic_cast<TAniElmBin*>(ElementOf(c))) {
        if (!b->IsLocked()) {
            c.SetBinary(*registry_(), !b->Value());
            Edited(i);
        }
    } else if (c.kind == TControlKind::Analogue) {
        dragging_ = i;
        DragTo(event->position().toPoint().y());
    }
}

void TControlBoard::mouseMoveEvent(QMouseEvent* event) {
    // The fader follows the pointer only while a drag from a press is running.
    if (dragging_ >= 0) DragTo(event->position().toPoint().y());
}

void TControlBoard::mouseReleaseEvent(QMouseEvent*) {
    // Ends any drag whatever the button; later moves are then ignored.
    dragging_ = -1;
}

void TControlBoard::wheelEvent(QWheelEvent* event) {
    int i = StripAt(event->position().toPoint());
    // A wheel turned outside the strips moves the current control.
    if (i < 0) i = current_;
    // With Alt held, Qt turns the wheel sideways.
    const QPoint d = event->angleDelta();
    // Only the sign is used, so each wheel event moves the control by exactly one step, whatever
    // the size of the delta.
    const int delta = d.y() != 0 ? d.y() : d.x();
    if (delta == 0) return;
    SetCurrent(i);
    StepControl(i, delta > 0 ? 1 : -1, BoardStep(event->modifiers()));
    event->accept();
}

void TControlBoard::keyPressEvent(QKeyEvent* event) {
    TControlGroup* g = Group();
    // With no controls the keys go to the base class, so the parent can still use them.
    if (!g || int(g->controls.size()) == 0) return QWidget::keyPressEvent(event);
    const double step = BoardStep(event->modifiers());
    switch (event->key()) {
    case Qt::Key_Left:
        SetCurrent(current_ - 1);
        return;
    case Qt::Key_Right:
        SetCurrent(current_ + 1);
        return;
    case Qt::Key_Up:
        StepControl(current_, 1, step);
        return;
    case Qt::Key_Down:
        StepControl(current_, -1, step);
        return;
    case Qt::Key_PageUp:
        StepControl(current_, 10, step);
        return;
    case Qt::Key_PageDown:
        StepControl(current_, -10, step);
        return;
    case Qt::Key_Space:
        // Space only toggles switches; pressing it on a fader does nothing.
        if (auto* b = dynamic_cast<TAniElmBin*>(ElementOf(g->controls[current_])); b && !b->IsLocked()) {
            g->controls[current_].SetBinary(*registry_(), !b->Value());
            Edited(current_);
        }
        return;
    case Qt::Key_Home:
        // The rest value, held to the fader's range.
        if (auto* a = dynamic_cast<TAniElmAna*>(ElementOf(g->controls[current_]))) {
            SetFader(g->controls[current_], a->Rest());
            Edited(current_);
        } else if (ElementOf(g->controls[current_])) {
            g->controls[current_].ResetElement(*registry_());
            Edited(current_);
        }
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TControlBoard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The background is painted first, which the opaque-paint attribute set in the constructor
    // relies on.
    p.fillRect(rect(), QColor(58, 60, 64));
    TControlGroup* g = Group();
    if (!g || int(g->controls.size()) == 0) {
        p.setPen(QColor(200, 200, 200));
        // An empty board shows the group label with a count of zero.
        p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, Qs(KeyText(mkCtrlGrp)) + ": 0");
        return;
    }
    QFont small = font();
    // Titles use 85% of the widget font, never below 6 points.
    small.setPointSizeF(std::max(6.0, font().pointSizeF() * 0.85));
    for (int i = 0; i < int(g->controls.size()); ++i) {
        TControl& c = g->controls[i];
        TAniElm* e = ElementOf(c);
        const QRect s = StripRect(i);
        // The current strip is lit only while the board has focus, so the highlight also shows
        // where the keys will go.
        p.fillRect(s.adjusted(1, 0, -1, 0),
                   i == current_ && hasFocus() ? QColor(74, 78, 86) : QColor(66, 68, 72));
        // Tag colour band and title.
        p.fillRect(QRect(s.left() + 2, 2, s.width() - 4, 6),
                   c.tagColor ? TagColour(c.tagColor) : QColor(90, 90, 90));
        p.setPen(QColor(230, 230, 230));
        p.setFont(small);
        const QRect title(s.left() + 2, 9, s.width() - 4, kTitleHeight - 10);
        p.drawText(title, Qt::AlignCenter | Qt::TextWordWrap,
                   p.fontMetrics().elidedText(Qs(ShortName(c, e)), Qt::ElideLeft, 2 * (s.width() - 4)));
        const QRect t = TrackRect(i);
        const QRect valueBox(s.left() + 2, height() - kValueHeight - 2, s.width() - 4, kValueHeight);
        if (!e) {
            // A placeholder: a grey cross.
            p.setPen(QPen(QColor(140, 140, 140), 2));
            // A square cross inset 16 pixels from each side of the strip, 20 pixels below the top
            // of the track.
            const QRect x = QRect(s.left() + 16, t.top() + 20, s.width() - 32, s.width() - 32);
            p.drawLine(x.topLeft(), x.bottomRight());
            p.drawLine(x.topRight(), x.bottomLeft());
            p.setPen(QColor(170, 170, 170));
            p.drawText(valueBox, Qt::AlignCenter, "????");
            continue;
        }
        const bool locked = e->IsLocked();
        if (auto* a = dynamic_cast<TAniElmAna*>(e)) {
            // Scale: eight divisions, the middle one longer.
            p.setPen(QColor(150, 150, 150));
            for (int k = 0; k <= 8; ++k) {
                // Ticks at k = 0 to 8 share the track height: with the track from 44 to 267, k = 4
                // falls at 267 - 223 * 4 / 8 = 156. k = 0, 4 and 8 give the 14-pixel ticks at the
                // bottom, middle and top; the rest are 7.
                const int y = t.bottom() - (t.height() - 1) * k / 8;
                const int len = k % 4 == 0 ? 14 : 7;
                p.drawLine(t.left() - len - 3, y, t.left() - 3, y);
                p.drawLine(t.right() + 3, y, t.right() + len + 3, y);
            }
            p.fillRect(t, QColor(25, 25, 25));
            const int y = FaderPixelOf(a->Value(), t.top(), t.bottom(), a->Min(), a->Max());
            const QColor tag = c.tagColor ? TagColour(c.tagColor) : QColor(200, 200, 200);
            // The track is filled from the knob down to its bottom in a darker tag colour, so the
            // level reads like a bar.
            p.fillRect(QRect(t.left(), y, t.width(), t.bottom() - y + 1), tag.darker(130));
            // A 14-pixel knob centred on the value's pixel, with a line across it at that exact
            // height.
            const QRect knob(s.left() + 14, y - 7, s.width() - 28, 14);
            p.setPen(QColor(20, 20, 20));
            // A locked element keeps its knob grey.
            p.setBrush(locked ? QColor(120, 120, 120) : QColor(220, 222, 226));
            p.drawRoundedRect(knob, 3, 3);
            p.drawLine(knob.left() + 3, y, knob.right() - 3, y);
            p.setBrush(Qt::NoBrush);
            p.setPen(QColor(230, 230, 230));
            p.drawText(valueBox, Qt::AlignCenter, Qs(e->GetValueText()));
        } else if (auto* b = dynamic_cast<TAniElmBin*>(e)) {
            const QRect sw(s.left() + 18, t.center().y() - 30, s.width() - 36, 60);
            p.setPen(QColor(20, 20, 20));
            p.setBrush(QColor(30, 30, 30));
            p.drawRoundedRect(sw, 6, 6);
            // The lever sits in the upper half of the switch when on and in the lower half when
            // off.
            const QRect lever = b->Value() ? sw.adjusted(3, 3, -3, -sw.height() / 2)
                                           : sw.adjusted(3, sw.height() / 2, -3, -3);
            // Grey for locked comes first, then green for on and light grey for off.
            p.setBrush(locked       ? QColor(120, 120, 120)
                       : b->Value() ? QColor(90, 200, 110)
                                    : QColor(170, 170, 170));
            p.drawRoundedRect(lever, 4, 4);
            p.setBrush(Qt::NoBrush);
            p.setPen(QColor(230, 230, 230));
            p.drawText(valueBox, Qt::AlignCenter, Qs(e->GetValueText()));
        }
    }
}

// ---- The window -----------------------------------------------------------------------------------------

TFrmeControlPanelWindow::TFrmeControlPanelWindow(TAnimation& animation, const TControlPanelServices& services,
                                                 QWidget* parent)
    : QWidget(parent), animation_(&animation), services_(services),
      recorder_(std::make_unique<TTakeRecorder>()) {
    // A shared set from the services wins, so joystick links and this window drive the same
    // groups; otherwise the window loads its own copy from the animation.
    if (services_.panels) set_ = services_.panels(animation);
    if (!set_) {
        set_ = std::make_shared<TControlPanelSet>();
        set_->Load(animation);
    }
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    panels_ = new QComboBox(this);
    panels_->setToolTip(Qs(KeyText(mkCtrlPanel)));
    auto* newPanel = new QPushButton(Qs(KeyText(mkNew) + " " + KeyText(mkCtrlPanel)), this);
    newPanel->setObjectName("newPanel");
    edit_ = new QPushButton(Qs(KeyText(mkEdit)) + "...", this);
    edit_->setObjectName("editPanel");
    edit_->setToolTip(Qs(KeyText(mkCtrlPanelEditPanelHint)));
    newGroup_ = new QPushButton(Qs(KeyText(mkNew) + " " + KeyText(mkCtrlGrp)), this);
    addControl_ = new QPushButton("+", this);
    reset_ = new QPushButton(Qs(KeyText(mkReset)), this);
    top->addWidget(panels_, 1);
    for (QPushButton* b : {newPanel, edit_, newGroup_, addControl_, reset_})
        top->addWidget(b);
    layout->addLayout(top);
    groups_ = new QTabBar(this);
    layout->addWidget(groups_);
    // Both callbacks look through the object handle at every use, so the board shows nothing once
    // the animation is gone instead of reaching a deleted object.
    board_ = new TControlBoard([this] { return CurrentGroup(); },
                               [this]() -> TElementRegistry* {
                                   auto* a = animation_.As<TAnimation>();
                                   return a ? &a->Elements() : nullptr;
                               },
                               this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(board_);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll, 1);
    auto* poses = new QHBoxLayout;
    poses_ = new QComboBox(this);
    poses_->setObjectName("poses");
    poses_->setToolTip(Qs(KeyText(mkManagePoses)));
    storePose_ = new QPushButton(Qs(KeyText(mkSave)), this);
    storePose_->setObjectName("storePose");
    applyPose_ = new QPushButton(Qs(KeyText(mkLoad)), this);
    applyPose_->setObjectName("applyPose");
    deletePose_ = new QPushButton(Qs(KeyText(mkDelete)), this);
    deletePose_->setObjectName("deletePose");
    auto* newPose = new QPushButton(Qs(KeyText(mkNewPose)), this);
    newPose->setObjectName("newPose");
    poses->addWidget(poses_, 1);
    for (QPushButton* b : {newPose, storePose_, applyPose_, deletePose_})
        poses->addWidget(b);
    layout->addLayout(poses);
    auto* bottom = new QHBoxLayout;
    record_ = new QPushButton(tr("Record"), this);
    record_->setObjectName("record");
    record_->setCheckable(true);
    link_ = new QPushButton(Qs(KeyText(mkObjActLinkToJoystick)), this);
    link_->setObjectName("linkJoystick");
    link_->setToolTip(Qs(KeyText(mkCtrlPanelLinkJoystickHint)));
    link_->setVisible(bool(services_.linkJoystick));
    status_ = new QLabel(this);
    status_->setObjectName("status");
    status_->setWordWrap(true);
    bottom->addWidget(record_);
    bottom->addWidget(link_);
    bottom->addWidget(status_, 1);
    layout->addLayout(bottom);

    // Refresh clears and refills the combo boxes and tabs, which emits these signals again; the
    // refreshing_ guard stops that from recursing.
    connect(panels_, &QComboBox::currentIndexChanged, this, [this] {
        if (!refreshing_) Refresh();
    });
    connect(groups_, &QTabBar::currentChanged, this, [this] {
        if (!refreshing_) Refresh();
    });
    connect(newPanel, &QPushButton::clicked, this, &TFrmeControlPanelWindow::NewPanel);
    connect(edit_, &QPushButton::clicked, this, &TFrmeControlPanelWindow::EditPanel);
    connect(newGroup_, &QPushButton::clicked, this, &TFrmeControlPanelWindow::NewGroup);
    connect(addControl_, &QPushButton::clicked, this, &TFrmeControlPanelWindow::AddControl);
    connect(reset_, &QPushButton::clicked, this, [this] {
        // Reset is not stored: it changes the elements' values, not the panels.
        if (TControlGroup* g = CurrentGroup(); g && animation_.As<TAnimation>())
            g->ResetElements(animation_.As<TAnimation>()->Elements());
        board_->update();
    });
    // The "new pose" button names and creates a pose; the save button below instead overwrites the
    // selected pose with the current values.
    connect(newPose, &QPushButton::clicked, this, &TFrmeControlPanelWindow::StorePose);
    connect(storePose_, &QPushButton::clicked, this, [this] {
        if (TControlGroup* g = CurrentGroup(); g && poses_->currentIndex() >= 0) {
            g->CapturePose(animation_.As<TAnimation>()->Elements(), poses_->currentIndex());
            Store();
        }
    });
    connect(applyPose_, &QPushButton::clicked, this, &TFrmeControlPanelWindow::ApplyPose);
    connect(deletePose_, &QPushButton::clicked, this, &TFrmeControlPanelWindow::DeletePose);
    connect(poses_, &QComboBox::currentIndexChanged, this, [this] {
        if (!refreshing_) Refresh();
    });
    connect(record_, &QPushButton::toggled, this, &TFrmeControlPanelWindow::Record);
    connect(link_, &QPushButton::clicked, this, [this] {
        auto* a = animation_.As<TAnimation>();
        const int p = panels_->currentIndex();
        TControlGroup* g = CurrentGroup();
        if (a && g && p >= 0 && services_.linkJoystick)
            services_.linkJoystick(*a, set_->panels[static_cast<size_t>(p)].name + ":" + g->name, this);
    });
    // A control moved while the animation plays holds its value until playback stops.
    connect(board_, &TControlBoard::valueEdited, this, [this](int index) {
        auto* a = animation_.As<TAnimation>();
        TControlGroup* g = CurrentGroup();
        // Edits made while playback is stopped are not held; they stay in the elements as ordinary
        // values.
        if (!a || !g || index < 0 || index >= int(g->controls.size()) || !a->Playback().Running()) return;
        TAniElm* e = g->controls[static_cast<size_t>(index)].Resolve(a->Elements());
        if (auto* ana = dynamic_cast<TAniElmAna*>(e))
            held_[e->GetPath()] = ana->Value();
        else if (auto* bin = dynamic_cast<TAniElmBin*>(e))
            held_[e->GetPath()] = bin->Value() ? 1.0 : 0.0;
    });
    // The recorder calls back when a take has been written at the end of playback.
    recorder_->onTake = [this](const TTakeResult& take) { TakeWritten(take); };
    // Registered as a view so evaluations repaint the board; the destructor removes it again.
    animation.AddView(*this);
    Refresh();
}

TFrmeControlPanelWindow::~TFrmeControlPanelWindow() {
    // The recorder, whose onTake calls back into this window, is released before the window stops
    // being a view.
    recorder_.reset();
    if (auto* a = animation_.As<TAnimation>()) a->RemoveView(*this);
}

void TFrmeControlPanelWindow::AnimationEvaluated(TAnimation&) {
    board_->update();
}

void TFrmeControlPanelWindow::ApplyLiveInput(TAnimation& animation) {
    // Once playback stops every held value is forgotten, so the next run plays the actions again.
    if (!animation.Playback().Running()) {
        held_.clear();
        return;
    }
    // On each pass while playing, every held value is written back over what the actions set;
    // paths that no longer resolve are skipped.
    for (const auto& [path, value] : held_) {
        TAniElm* e = animation.Elements().FindElement(path);
        if (auto* ana = dynamic_cast<TAniElmAna*>(e))
            ana->SetValue(value);
        else if (auto* bin = dynamic_cast<TAniElmBin*>(e))
            bin->SetValue(value != 0.0);
        else
            continue;
        e->CheckChange(true);
    }
}

void TFrmeControlPanelWindow::Notify(int code) {
    // Only the new-panel notice is handled; other codes are ignored.
    if (code == kNewControlPanelNotice) NewPanel();
}

void TFrmeControlPanelWindow::Store() {
    if (auto* a = animation_.As<TAnimation>()) set_->Save(*a);
}

TControlGroup* TFrmeControlPanelWindow::CurrentGroup() const {
    if (!animation_.As<TAnimation>()) return nullptr;
    TControlPanelSet& set = *set_;
    const int p = panels_->currentIndex(), g = groups_->currentIndex();
    // Empty combo boxes and tabs report -1, which ends up here as no group.
    if (p < 0 || p >= int(set.panels.size()) || g < 0 || g >= int(set.panels[p].groups.size()))
        return nullptr;
    return &set.panels[p].groups[g];
}

void TFrmeControlPanelWindow::Refresh() {
    auto* a = animation_.As<TAnimation>();
    refreshing_ = true;
    // The old selections are taken before clearing, because clearing resets them to -1; std::max
    // turns -1 into 0.
    const int panel = std::max(0, panels_->currentIndex()), group = std::max(0, groups_->currentIndex()),
              pose = std::max(0, poses_->currentIndex());
    panels_->clear();
    while (groups_->count() > 0)
        groups_->removeTab(0);
    poses_->clear();
    if (a) {
        TControlPanelSet& set = *set_;
        for (const TControlPanel& p : set.panels)
            panels_->addItem(Qs(p.name));
        // The old index is clamped to the new count: panel 3 with two panels left selects panel 1,
        // and with no panels min gives -1, which selects nothing.
        panels_->setCurrentIndex(std::min(panel, int(set.panels.size()) - 1));
        if (panels_->currentIndex() >= 0) {
            TControlPanel& p = set.panels[panels_->currentIndex()];
            for (const TControlGroup& g : p.groups)
                groups_->addTab(Qs(g.name));
            groups_->setCurrentIndex(std::min(group, int(p.groups.size()) - 1));
        }
    }
    TControlGroup* g = CurrentGroup();
    if (g)
        for (const std::string& name : g->poses)
            poses_->addItem(Qs(name));
    // The pose index is only set when there are poses, leaving an empty pose combo with no
    // selection.
    if (g && !g->poses.empty()) poses_->setCurrentIndex(std::min(pose, int(g->poses.size()) - 1));
    refreshing_ = false;
    const bool hasPanel = panels_->currentIndex() >= 0;
    edit_->setEnabled(hasPanel);
    newGroup_->setEnabled(hasPanel);
    addControl_->setEnabled(g != nullptr);
    addControl_->setToolTip(Qs(g ? KeyText(mkNew) + " " + KeyText(mkCtrlPanel) : KeyText(mkCtrlGrp) + ": 0"));
    reset_->setEnabled(g != nullptr);
    const bool hasPose = g && poses_->currentIndex() >= 0;
    for (QPushButton* b : {storePose_, applyPose_, deletePose_})
        b->setEnabled(hasPose);
    const bool analogue =
        g && std::any_of(g->controls.begin(), g->controls.end(),
                         [](const TControl& c) { return c.kind == TControlKind::Analogue; });
    // Stays enabled while checked so that a take armed on a group that has lost its faders can
    // still be disarmed.
    record_->setEnabled(analogue || record_->isChecked());
    record_->setToolTip(analogue ? tr("Arm recording: while the animation plays, the group's faders are "
                                      "recorded; stopping playback writes them as drawn curves on new "
                                      "channels of the main sequence.")
                                 : tr("Recording needs a control group with at least one fader."));
    link_->setEnabled(g != nullptr);
    // The board's size hint follows its control count, so the scroll area is told when a group of
    // a different size is shown.
    board_->adjustSize();
    board_->updateGeometry();
    board_->update();
}

void TFrmeControlPanelWindow::NewPanel() {
    auto* a = animation_.As<TAnimation>();
    if (!a) return;
    TControlPanelSet& set = *set_;
    TControlPanel panel;
    // Counts up from the panel count until the name is free. With panels "… 1" and "… 3", n starts
    // at 3, collides, and the new panel gets "… 4".
    for (int n = int(set.panels.size()) + 1; panel.name.empty() || set.FindPanel(panel.name); ++n)
        panel.name = KeyText(mkCtrlPanel) + " " + std::to_string(n);
    // Every new panel starts with one group, so the editor always has a group to open on.
    panel.groups.emplace_back().name = KeyText(mkCtrlGrp) + " 1";
    // Cancel in the editor: no panel.
    if (!EditControlPanel(*a, panel, 0, this)) return;
    set.panels.push_back(std::move(panel));
    Store();
    // The new panel is selected without a Refresh per signal; the single Refresh below then
    // rebuilds the tabs from the stored indices, now pointing at the last panel.
    refreshing_ = true;
    panels_->addItem(Qs(set.panels.back().name));
    panels_->setCurrentIndex(panels_->count() - 1);
    groups_->setCurrentIndex(0);
    refreshing_ = false;
    Refresh();
}

void TFrmeControlPanelWindow::EditPanel() {
    auto* a = animation_.As<TAnimation>();
    const int p = panels_->currentIndex();
    if (!a || p < 0 || p >= int(set_->panels.size())) return;
    // The editor opens on the current group; only OK stores the changes and refreshes.
    if (!EditControlPanel(*a, set_->panels[static_cast<size_t>(p)], std::max(0, groups_->currentIndex()), this))
        return;
    Store();
    Refresh();
}

void TFrmeControlPanelWindow::NewGroup() {
    auto* a = animation_.As<TAnimation>();
    const int p = panels_->currentIndex();
    if (!a || p < 0) return;
    TControlPanel& panel = set_->panels[p];
    std::string name;
    // Same naming scheme as NewPanel, counted inside this panel only.
    for (int n = int(panel.groups.size()) + 1; name.empty() || panel.FindGroup(name); ++n)
        name = KeyText(mkCtrlGrp) + " " + std::to_string(n);
    panel.groups.emplace_back().name = name;
    Store();
    refreshing_ = true;
    groups_->addTab(Qs(name));
    groups_->setCurrentIndex(groups_->count() - 1);
    refreshing_ = false;
    Refresh();
}

void TFrmeControlPanelWindow::AddControl() {
    auto* a = animation_.As<TAnimation>();
    TControlGroup* g = CurrentGroup();
    IAniElmChooser* chooser = AniElmChooser();
    if (!a || !g || !chooser) return;
    TAniElm* element = nullptr;
    uint32_t colour = 0;
    // The chooser hands back the element and its tag colour; cancelling it adds nothing.
    if (!chooser->ChooseControlElement(*a, element, colour)) return;
    g->AddControl(a->Elements(), element, colour);
    Store();
    // The new control is made current before the refresh so it is highlighted at once.
    board_->SetCurrent(int(g->controls.size()) - 1);
    Refresh();
}

void TFrmeControlPanelWindow::StorePose() {
    auto* a = animation_.As<TAnimation>();
    TControlGroup* g = CurrentGroup();
    if (!a || !g) return;
    QString name;
    // Asks until a name is unique; a duplicate warns and asks again with the typed name kept,
    // while cancel or an empty name aborts.
    for (;;) {
        bool ok = false;
        name = QInputDialog::getText(this, Qs(KeyText(mkNewPose)), Qs(KeyText(mkName)), QLineEdit::Normal,
                                     name, &ok);
        if (!ok || name.trimmed().isEmpty()) return;
        if (g->FindPose(name.toStdString()) < 0) break;
        QMessageBox::warning(this, Qs(KeyText(mkNewPose)), Qs(KeyText(mkNameMustBeUnique)));
    }
    const int added = g->AddPose(name.toStdString());
    // The new pose is captured from the elements' current values right after it is added.
    g->CapturePose(a->Elements(), added);
    Store();
    refreshing_ = true;
    poses_->addItem(name);
    poses_->setCurrentIndex(poses_->count() - 1);
    refreshing_ = false;
    Refresh();
}

void TFrmeControlPanelWindow::ApplyPose() {
    TControlGroup* g = CurrentGroup();
    if (auto* a = animation_.As<TAnimation>(); a && g && poses_->currentIndex() >= 0)
        g->ApplyPose(a->Elements(), poses_->currentIndex());
    board_->update();
}

void TFrmeControlPanelWindow::DeletePose() {
    auto* a = animation_.As<TAnimation>();
    TControlGroup* g = CurrentGroup();
    const int i = poses_->currentIndex();
    if (!a || !g || i < 0) return;
    // Asks for confirmation with the pose's name before deleting.
    if (QMessageBox::question(this, Qs(KeyText(mkManagePoses)),
                              Qs(FormatMsg(KeyText(mkPoseDelSure), {g->poses[i]}))) != QMessageBox::Yes)
        return;
    g->DeletePose(i);
    Store();
    Refresh();
}

void TFrmeControlPanelWindow::Record(bool on) {
    auto* a = animation_.As<TAnimation>();
    TControlGroup* g = CurrentGroup();
    // Unchecking, or losing the animation or group, disarms; the status only says so if a take was
    // actually armed.
    if (!on || !a || !g) {
        if (recorder_->Armed()) status_->setText(tr("Recording disarmed: nothing was written."));
        recorder_->Disarm();
        return;
    }
    std::vector<std::string> paths;
    // Only controls whose element resolves now are passed to the recorder, by their stored path.
    for (TControl& c : g->controls)
        if (c.Resolve(a->Elements())) paths.push_back(c.path);
    recorder_->Arm(*a, paths);
    status_->setText(tr("Recording armed: play the animation and move the faders; stopping playback "
                        "writes the take."));
}

void TFrmeControlPanelWindow::TakeWritten(const TTakeResult& take) {
    // Blocked so that unchecking the button here does not call Record(false), which would disarm
    // and overwrite the take's status text.
    const QSignalBlocker block(record_);
    record_->setChecked(false);
    // With no curves written, the recorder's own message is shown.
    if (take.actions.empty())
        status_->setText(Qs(take.message));
    else
        status_->setText(tr("Take written: %n curve(s) on new channels of the main sequence.", "",
                            int(take.actions.size())));
    Refresh();
}

void RegisterControlPanelWindow(TControlPanelServices services) {
    // The factory only builds a window when the object is a control panels node whose animation
    // resolves; otherwise it returns null.
    RegisterWindowFrameClass(kFrameClass, [services](TQVXObject& object, TWindow&) -> QWidget* {
        auto* panels = dynamic_cast<TControlPanels*>(&object);
        auto* animation = panels ? dynamic_cast<TAnimation*>(panels->GetAnimation()) : nullptr;
        return animation ? new TFrmeControlPanelWindow(*animation, services) : nullptr;
    });
}

} // namespace qv
