/*
 * Dialog that links one joystick input to an element of an animation, plus a helper that links a
 * control group. The dialog lists the joysticks, every animation found in the packages, and the
 * inputs of the chosen joystick. ShowLink re-reads the existing link whenever a choice changes,
 * and a 50 ms timer shows the live input on a 0..1000 bar. The input manager is changed only when
 * OK runs Apply.
 */
#include "ui/input/joystick_link_dialog.h"

#include "anim/ani_elements.h"
#include "anim/animation.h"
#include "anim/element_chooser.h"
#include "input/input_manager.h"
#include "model/managers.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "ui/common/qt_platform.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

// Collects project packages first, then library packages. A child that is not a TQVXPackage, or
// has no animations container, is skipped. With no package manager the list is empty. The order of
// this list fixes the animation combo's indices.
std::vector<TAnimation*> AllAnimations(const TManagers& managers) {
    std::vector<TAnimation*> list;
    if (!managers.packages) return list;
    for (bool library : {false, true}) {
        TQVXPackages& group = managers.packages->Group(library);
        for (int p = 0; p < group.ChildCount(); ++p) {
            auto* package = dynamic_cast<TQVXPackage*>(group.ChildAt(p));
            auto* animations =
                package ? dynamic_cast<TAnimations*>(package->Container(TStdContainer::Animations)) : nullptr;
            for (int i = 0; animations && i < animations->Count(); ++i)
                list.push_back(animations->At(i));
        }
    }
    return list;
}

namespace {

QString AnimationText(TAnimation& animation) {
    return ToQt(TInputManager::AnimationPath(animation));
}

} // namespace

TfrmJoystickLink::TfrmJoystickLink(TInputManager& input, const TManagers& managers, TJoystick* joystick,
                                   int inputIndex, QWidget* parent)
    : QDialog(parent), input_(input), animationList_(AllAnimations(managers)) {
    setObjectName("joystickLink");
    setWindowTitle(tr("Link Joystick"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    joysticks_ = new QComboBox;
    joysticks_->setObjectName("joysticks");
    // Preselects the given joystick. If none is given, the first active one is chosen; if nothing
    // matches, the first entry.
    int chosen = -1;
    for (int i = 0; i < input.Count(); ++i) {
        TJoystick& j = input.At(i);
        joysticks_->addItem(ToQt(j.profile.name) + (j.profile.active ? QString() : tr(" (not connected)")),
                            i);
        if (&j == joystick || (!joystick && chosen < 0 && j.profile.active)) chosen = i;
    }
    joysticks_->setCurrentIndex(chosen >= 0 ? chosen : 0);
    form->addRow(tr("&Joystick:"), joysticks_);

    animations_ = new QComboBox;
    animations_->setObjectName("animations");
    for (TAnimation* a : animationList_)
        animations_->addItem(AnimationText(*a));
    form->addRow(tr("&Animation:"), animations_);

    inputs_ = new QComboBox;
    inputs_->setObjectName("inputs");
    form->addRow(tr("&Input:"), inputs_);
    live_ = new QProgressBar;
    live_->setObjectName("liveValue");
    live_->setRange(0, 1000);
    live_->setTextVisible(false);
    form->addRow(tr("Position:"), live_);

    auto* row = new QHBoxLayout;
    element_ = new QLineEdit;
    element_->setObjectName("element");
    element_->setReadOnly(true);
    element_->setPlaceholderText(tr("not linked"));
    element_->setMinimumWidth(260);
    choose_ = new QPushButton(tr("&Choose..."));
    choose_->setObjectName("choose");
    clear_ = new QPushButton(tr("&Remove"));
    clear_->setObjectName("removeLink");
    row->addWidget(element_, 1);
    row->addWidget(choose_);
    row->addWidget(clear_);
    // A row of widgets has no buddy of its own: the label's mnemonic goes to the choose button.
    auto* elementLabel = new QLabel(tr("&Element:"));
    elementLabel->setBuddy(choose_);
    form->addRow(elementLabel, row);

    hint_ = new QLabel;
    hint_->setObjectName("hint");
    hint_->setWordWrap(true);
    layout->addWidget(hint_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    // Apply runs before accept, so the link is written before exec returns to the caller.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The joystick's animation starts chosen.
    if (TJoystick* j = CurrentJoystick())
        if (TAnimation* a = j->links.animation.As<TAnimation>())
            for (size_t i = 0; i < animationList_.size(); ++i)
                if (animationList_[i] == a) animations_->setCurrentIndex(static_cast<int>(i));
    // The initial selections are made before the change handlers are connected, so they neither
    // clear the element field nor call ShowLink repeatedly.
    FillInputs();
    // An index outside the filled list keeps the input FillInputs chose.
    if (inputIndex >= 0 && inputIndex < inputs_->count()) inputs_->setCurrentIndex(inputIndex);
    connect(joysticks_, &QComboBox::currentIndexChanged, this, [this] {
        FillInputs();
        ShowLink();
    });
    connect(inputs_, &QComboBox::currentIndexChanged, this, [this] { ShowLink(); });
    connect(animations_, &QComboBox::currentIndexChanged, this, [this] {
        // The field is cleared first, because ShowLink fills it only when the chosen animation is
        // the one the joystick already drives.
        element_->clear();
        ShowLink();
    });
    connect(choose_, &QPushButton::clicked, this, [this] { Choose(); });
    // Only the text is cleared. On OK, Apply passes the empty path to the manager.
    connect(clear_, &QPushButton::clicked, this, [this] { element_->clear(); });
    ShowLink();
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { ShowLive(); });
    timer_->start(50);
}

TJoystick* TfrmJoystickLink::CurrentJoystick() const {
    const int i = joysticks_->currentIndex();
    // The index is below zero only when the manager has no joysticks; the result is then null.
    return i < 0 ? nullptr : &input_.At(joysticks_->itemData(i).toInt());
}

TAnimation* TfrmJoystickLink::CurrentAnimation() const {
    const int i = animations_->currentIndex();
    return i < 0 ? nullptr : animationList_[static_cast<size_t>(i)];
}

// An animation that is not in the list leaves the selection unchanged.
void TfrmJoystickLink::SetAnimation(TAnimation* animation) {
    for (size_t i = 0; i < animationList_.size(); ++i)
        if (animationList_[i] == animation) animations_->setCurrentIndex(static_cast<int>(i));
}

// Signals are blocked, so clearing and refilling the combo does not call ShowLink partway through;
// callers call it afterwards. The previous position is kept if it is still in range, otherwise the
// first input is chosen. For example, position 5 is kept when switching to a joystick with 8
// inputs, but reset to 0 for one with 4.
void TfrmJoystickLink::FillInputs() {
    const int keep = inputs_->currentIndex();
    inputs_->blockSignals(true);
    inputs_->clear();
    if (TJoystick* j = CurrentJoystick()) {
        // A profile that never met its device still offers every input it can store.
        const int axes = j->profile.axisCount > 0 ? j->profile.axisCount : TJoystickProfile::kMaxAxes;
        const int buttons =
            j->profile.buttonCount > 0 ? j->profile.buttonCount : TJoystickProfile::kMaxButtons;
        for (int a = 0; a < axes; ++a)
            inputs_->addItem(tr("Axis %1").arg(a + 1), a);
        // Items are ordered axes first, then buttons, each carrying its input code.
        // OpenLinkDialog's index arithmetic depends on this order.
        for (int b = 0; b < buttons; ++b)
            inputs_->addItem(tr("Button %1").arg(b + 1), 100 + b);
    }
    inputs_->setCurrentIndex(keep >= 0 && keep < inputs_->count() ? keep : 0);
    inputs_->blockSignals(false);
}

void TfrmJoystickLink::ShowLink() {
    TJoystick* j = CurrentJoystick();
    const int code = inputs_->currentData().toInt();
    element_->clear();
    // An existing link is shown only when the chosen animation is the joystick's current one. The
    // code % 100 turns button code 103 into link number 3.
    if (j && CurrentAnimation() == j->links.animation.As<TAnimation>()) {
        const auto& list = code >= 100 ? j->links.buttons : j->links.axes;
        for (const TJoystickElementLink& link : list)
            if (link.nr == code % 100) element_->setText(ToQt(link.element));
    }
    // Choose, Remove and OK all need both a joystick and an animation.
    const bool ready = j && CurrentAnimation();
    choose_->setEnabled(ready);
    clear_->setEnabled(ready);
    ok_->setEnabled(ready);
    if (!j)
        hint_->setText(tr("No joystick is known yet. Connect one: it is found while the studio runs."));
    else if (!CurrentAnimation())
        hint_->setText(tr("There is no animation to link. Open a project with an animation first."));
    else if (!j->profile.active)
        hint_->setText(
            tr("This joystick is not connected. The link is kept and works once it is plugged in."));
    else
        hint_->setText(tr("Move the stick or press the button to see it above. Playback commands on buttons "
                          "are set in the Input Devices panel."));
    // Refreshes the bar at once instead of waiting for the next tick.
    ShowLive();
}

void TfrmJoystickLink::ShowLive() {
    TJoystick* j = CurrentJoystick();
    const int code = inputs_->currentData().toInt();
    double v = 0.0;
    // A disconnected joystick shows 0. An axis value of 0.4 becomes 400.5, truncated to 400; a
    // pressed button shows the full 1000.
    if (j && j->profile.active)
        v = code >= 100 ? (j->profile.buttons[code % 100].now ? 1.0 : 0.0) : j->profile.axes[code].value;
    live_->setValue(static_cast<int>(v * 1000.0 + 0.5));
}

void TfrmJoystickLink::Choose() {
    TAnimation* animation = CurrentAnimation();
    IAniElmChooser* chooser = AniElmChooser();
    if (!animation || !chooser) return;
    // The chooser starts from the element whose path is in the field. On success the field gets
    // the chosen element's path, or an empty string if the chooser returned none.
    TAniElm* element = animation->Elements().FindElement(FromQt(element_->text()));
    if (chooser->ChooseElement(*animation, element, true, TAniElmFilterUse::AllElms))
        element_->setText(element ? ToQt(element->GetPath()) : QString());
}

void TfrmJoystickLink::Apply() {
    TJoystick* j = CurrentJoystick();
    TAnimation* animation = CurrentAnimation();
    if (!j || !animation) return;
    // Switching the joystick to another animation first drops its axis and button links, since
    // those name elements of the old animation.
    if (j->links.animation.As<TAnimation>() != animation) {
        j->links.axes.clear();
        j->links.buttons.clear();
        input_.LinkAnimation(*j, animation);
    }
    // Only the currently selected input is linked. Other links of the same joystick are kept
    // unless the animation changed above.
    const int code = inputs_->currentData().toInt();
    const std::string path = FromQt(element_->text());
    if (code >= 100)
        input_.LinkButton(*j, code % 100, path);
    else
        input_.LinkAxis(*j, code, path);
}

// With no joystick known, shows a message and returns. Otherwise the user picks a joystick by
// name. The preselected entry is the last joystick that already has a control group on this
// animation, or the first entry.
void LinkGroupToJoystick(TInputManager& input, TAnimation& animation, const std::string& group,
                         QWidget* parent) {
    const QString title = QObject::tr("Link to Joystick");
    if (input.Count() == 0) {
        QMessageBox::information(parent, title,
                                 QObject::tr("No joystick is known yet. Connect one: it is found while the "
                                             "studio runs."));
        return;
    }
    QStringList names;
    int current = 0;
    for (int i = 0; i < input.Count(); ++i) {
        TJoystick& j = input.At(i);
        names << ToQt(j.profile.name) + (j.profile.active ? QString() : QObject::tr(" (not connected)"));
        if (!j.links.controlGroup.empty() && j.links.animation.Get() == &animation) current = i;
    }
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(parent, title, QObject::tr("Joystick whose axes drive the group's controls in "
                                                         "order:"),
                              names, current, false, &ok);
    if (!ok) return;
    // The chosen text is mapped back with indexOf, so of two joysticks listed with identical text,
    // the first is used.
    TJoystick& j = input.At(static_cast<int>(names.indexOf(chosen)));
    if (j.links.animation.As<TAnimation>() != &animation) {
        // Element links name elements of the animation the joystick drove before.
        j.links.axes.clear();
        j.links.buttons.clear();
        input.LinkAnimation(j, &animation);
    }
    // Runs after LinkAnimation, so the group is linked on the joystick's new animation.
    input.LinkControlGroup(j, group);
}

} // namespace qv
