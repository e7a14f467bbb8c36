/*
 * Panel listing the input manager's joysticks in a two-level tree: one line per profile, with
 * child lines for its axes and buttons. Below the tree it shows a settings grid for the current
 * profile, a link button that opens TfrmJoystickLink, and a record toggle. A 100 ms timer polls
 * the manager. If the number of joysticks or of active ones differs from what is shown, the whole
 * tree is rebuilt; otherwise only the values are refreshed. Tree items store a profile index and
 * an input code, which CurrentJoystick and CurrentInput read back.
 */
#include "ui/input/input_devices_panel.h"

#include "app/message_keys.h"
#include "input/input_manager.h"
#include "ui/common/qt_platform.h"
#include "ui/input/joystick_link_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qv {

// Indexed by command number, so the array order must match the command enumeration. A number
// outside 0..jcCount-1 gives an empty string. QT_TR_NOOP only marks each text; tr translates it
// when called.
QString JoystickCommandText(int command) {
    static const char* const texts[jcCount] = {QT_TR_NOOP("none"),
                                               QT_TR_NOOP("Stop"),
                                               QT_TR_NOOP("Pause"),
                                               QT_TR_NOOP("Play"),
                                               QT_TR_NOOP("Play backwards"),
                                               QT_TR_NOOP("Fast forward"),
                                               QT_TR_NOOP("Fast backwards"),
                                               QT_TR_NOOP("Slow forward"),
                                               QT_TR_NOOP("Slow backwards"),
                                               QT_TR_NOOP("First frame"),
                                               QT_TR_NOOP("Last frame"),
                                               QT_TR_NOOP("Next frame"),
                                               QT_TR_NOOP("Previous frame"),
                                               QT_TR_NOOP("Interval start"),
                                               QT_TR_NOOP("Interval end"),
                                               QT_TR_NOOP("Clear interval"),
                                               QT_TR_NOOP("Interval on/off"),
                                               QT_TR_NOOP("Loop on/off"),
                                               QT_TR_NOOP("Simulate on/off")};
    return command >= 0 && command < jcCount ? QObject::tr(texts[command]) : QString();
}

namespace {

// Data roles on column 0 of each tree item: the profile's index in the input manager, and the
// input code. The code is -1 for the profile line, n for axis n and 100 + n for button n.
enum : int { kInputRole = Qt::UserRole, kProfileRole = Qt::UserRole + 1 };

// Returns the element of the first link with that input number, or an empty string when the input
// has no link.
QString LinkText(const std::vector<TJoystickElementLink>& links, int nr) {
    for (const TJoystickElementLink& l : links)
        if (l.nr == nr) return ToQt(l.element);
    return {};
}

} // namespace

// The constructor builds the widgets and connects them, then calls Rebuild and ShowRecord before
// starting the timer, so the panel has content before the first tick.
TFrmeInputDevices::TFrmeInputDevices(TInputManager& input, const TManagers& managers, QWidget* parent)
    : QWidget(parent), input_(input), managers_(managers) {
    setObjectName("inputDevicesInfo");
    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel;
    status_->setObjectName("joystickStatus");
    status_->setWordWrap(true);
    layout->addWidget(status_);
    list_ = new QTreeWidget;
    list_->setObjectName("joystickList");
    list_->setColumnCount(4);
    list_->setHeaderLabels({tr("Joystick"), tr("Value"), tr("Command"), tr("Drives")});
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(list_, 1);
    auto* row = new QHBoxLayout;
    link_ = new QPushButton(tr("&Link to Element..."));
    link_->setObjectName("linkJoystick");
    row->addWidget(link_);
    record_ = new QPushButton(tr("&Record Take"));
    record_->setObjectName("recordTake");
    record_->setCheckable(true);
    row->addWidget(record_);
    row->addStretch(1);
    layout->addLayout(row);
    settings_ = new QWidget;
    settings_->setObjectName("profileSettings");
    settingsGrid_ = new QGridLayout(settings_);
    layout->addWidget(settings_);
    tablet_ = new QLabel(ToQt(KeyText(mkThereIsNoTabletActive)));
    tablet_->setWordWrap(true);
    layout->addWidget(tablet_);
    connect(link_, &QPushButton::clicked, this, [this] { OpenLinkDialog(); });
    // Checking the button arms a take on the current joystick. Unchecking it, or checking it with
    // no current joystick, disarms. ShowRecord then sets the check state from the manager, so
    // checking with nothing selected leaves the button unchecked.
    connect(record_, &QPushButton::toggled, this, [this](bool on) {
        TJoystick* j = CurrentJoystick();
        if (on && j)
            input_.ArmTake(*j);
        else
            input_.DisarmTake();
        ShowRecord();
    });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] { ShowSettings(); });
    Rebuild();
    ShowRecord();
    timer_ = new QTimer(this);
    // A change in either count means profiles came or went, and the stored item indices may be
    // wrong, so the tree is rebuilt instead of patched.
    connect(timer_, &QTimer::timeout, this, [this] {
        if (shownCount_ != input_.Count() || shownActive_ != input_.ActiveCount())
            Rebuild();
        else
            ShowLive();
        ShowRecord();
    });
    timer_->start(100);
}

// The status text is chosen in this order: joysticks disabled by the switch, the backend failed to
// start, no joystick active, otherwise the active count. Linking is allowed as soon as any profile
// exists, even one whose device is not connected.
void TFrmeInputDevices::ShowStatus() {
    QString text;
    if (!input_.JoysticksEnabled())
        text = tr("Joysticks are not read: the studio was started with -nojoysticks. Start it without that "
                  "switch to use them; the profiles below can still be edited.");
    else if (!input_.Live())
        text = tr("The joystick system could not start (%1). Joysticks are not read.")
                   .arg(ToQt(input_.BackendError()));
    else if (input_.ActiveCount() == 0)
        text = ToQt(KeyText(mkThereAreNoActiveJoysticks));
    else
        text = tr("%n joystick(s) connected. Link an axis or a button to an element to drive it live.", "",
                  input_.ActiveCount());
    status_->setText(text);
    const bool any = input_.Count() > 0;
    link_->setEnabled(any);
    link_->setToolTip(any ? tr("Link the chosen axis or button to an element of an animation")
                          : tr("Connect a joystick first: there is nothing to link yet."));
}

// Remembers the current joystick's address and input code before clearing the tree, then selects
// the matching item in the new tree. The match is by the address At returns, so it is found again
// only if the same object is still listed. If there is no match, the first profile line is
// selected.
void TFrmeInputDevices::Rebuild() {
    TJoystick* keep = CurrentJoystick();
    const int keepInput = CurrentInput();
    // Stores the counts the tree was built from, which the timer compares against on each tick.
    shownCount_ = input_.Count();
    shownActive_ = input_.ActiveCount();
    list_->clear();
    QTreeWidgetItem* current = nullptr;
    for (int i = 0; i < input_.Count(); ++i) {
        TJoystick& j = input_.At(i);
        auto* top = new QTreeWidgetItem(list_);
        top->setText(0, ToQt(j.profile.name));
        top->setData(0, kProfileRole, i);
        top->setData(0, kInputRole, -1);
        top->setText(1, j.profile.active ? tr("connected") : tr("not connected"));
        if (TAnimation* a = j.links.animation.As<TAnimation>())
            top->setText(3, ToQt(TInputManager::AnimationPath(*a)));
        if (&j == keep && keepInput == -1) current = top;
        for (int a = 0; a < j.profile.axisCount; ++a) {
            auto* item = new QTreeWidgetItem(top);
            item->setText(0, tr("Axis %1").arg(a + 1));
            item->setData(0, kProfileRole, i);
            item->setData(0, kInputRole, a);
            if (&j == keep && keepInput == a) current = item;
        }
        for (int b = 0; b < j.profile.buttonCount; ++b) {
            auto* item = new QTreeWidgetItem(top);
            item->setText(0, tr("Button %1").arg(b + 1));
            item->setData(0, kProfileRole, i);
            // Button codes are offset by 100 so they stay apart from axis indices while a profile
            // has fewer than 100 axes.
            item->setData(0, kInputRole, 100 + b);
            if (&j == keep && keepInput == 100 + b) current = item;
        }
        top->setExpanded(true);
    }
    if (!current && list_->topLevelItemCount() > 0) current = list_->topLevelItem(0);
    if (current) list_->setCurrentItem(current);
    ShowStatus();
    ShowLive();
    // ShowSettings returns early when the current joystick has not changed, so a rebuild keeps the
    // existing grid widgets.
    ShowSettings();
}

TJoystick* TFrmeInputDevices::CurrentJoystick() const {
    const QTreeWidgetItem* item = list_->currentItem();
    if (!item) return nullptr;
    const int i = item->data(0, kProfileRole).toInt();
    // The stored index is checked against the manager's current count, because the tree can be
    // stale until the next timer tick.
    return i >= 0 && i < input_.Count() ? &input_.At(i) : nullptr;
}

int TFrmeInputDevices::CurrentInput() const {
    const QTreeWidgetItem* item = list_->currentItem();
    // Gives -1 both when nothing is selected and when the profile line is selected.
    return item ? item->data(0, kInputRole).toInt() : -1;
}

// Updates texts in place without rebuilding. A profile line whose index is no longer in the
// manager is skipped.
void TFrmeInputDevices::ShowLive() {
    for (int t = 0; t < list_->topLevelItemCount(); ++t) {
        QTreeWidgetItem* top = list_->topLevelItem(t);
        const int i = top->data(0, kProfileRole).toInt();
        if (i >= input_.Count()) continue;
        TJoystick& j = input_.At(i);
        top->setText(1, j.profile.active ? tr("connected") : tr("not connected"));
        TAnimation* animation = j.links.animation.As<TAnimation>();
        top->setText(3,
                     animation ? ToQt(TInputManager::AnimationPath(*animation)) : tr("no animation linked"));
        for (int c = 0; c < top->childCount(); ++c) {
            QTreeWidgetItem* item = top->child(c);
            const int code = item->data(0, kInputRole).toInt();
            // A code of 100 or more is a button: code 103 reads buttons[3].
            if (code >= 100) {
                const TJoystickButton& button = j.profile.buttons[code - 100];
                item->setText(1, button.now ? tr("pressed") : tr("released"));
                // Command 0 ("none") is shown as an empty cell.
                item->setText(2, button.command ? JoystickCommandText(button.command) : QString());
                item->setText(3, LinkText(j.links.buttons, code - 100));
            } else {
                // Axis values are shown with two decimals: -0.5 shows as "-0.50".
                item->setText(1, QString::number(j.profile.axes[code].value, 'f', 2));
                item->setText(3, LinkText(j.links.axes, code));
            }
        }
    }
}

// Found by object name, so this returns a widget only while the grid holds the current profile's
// settings, and null otherwise.
QCheckBox* TFrmeInputDevices::ReversedBox(int axis) const {
    return settings_->findChild<QCheckBox*>(QString("reversed%1").arg(axis));
}

QComboBox* TFrmeInputDevices::CommandBox(int button) const {
    return settings_->findChild<QComboBox*>(QString("command%1").arg(button));
}

// Rebuilds the settings grid only when the current joystick changes. A null joystick always
// empties the grid.
void TFrmeInputDevices::ShowSettings() {
    TJoystick* j = CurrentJoystick();
    if (j == settingsOf_ && j) return;
    settingsOf_ = j;
    // Repeated takeAt(0) empties the grid. Deleting each widget also disconnects the lambdas made
    // for it, so none of them outlives its widget.
    while (QLayoutItem* item = settingsGrid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!j) return;
    TJoystickProfile& p = j->profile;
    settingsGrid_->addWidget(new QLabel(tr("Settings of \"%1\":").arg(ToQt(p.name))), 0, 0, 1, 4);
    int row = 1;
    // Row 0 holds the title, then one row per axis: with 3 axes, the axis rows are 1 to 3.
    for (int a = 0; a < p.axisCount; ++a, ++row) {
        settingsGrid_->addWidget(new QLabel(tr("Axis %1").arg(a + 1)), row, 0);
        auto* reversed = new QCheckBox(tr("Reversed"));
        reversed->setObjectName(QString("reversed%1").arg(a));
        reversed->setChecked(p.axes[a].reversed);
        settingsGrid_->addWidget(reversed, row, 1);
        auto* zone = new QSpinBox;
        zone->setObjectName(QString("deadZone%1").arg(a));
        zone->setRange(TJoystickAxis::kMinDeadZone, TJoystickAxis::kMaxDeadZone);
        zone->setSuffix(" %");
        zone->setPrefix(tr("Dead zone "));
        zone->setValue(p.axes[a].deadzonePerc);
        settingsGrid_->addWidget(zone, row, 2);
        // Each change is saved at once through SaveProfiles. No separate apply step exists.
        connect(reversed, &QCheckBox::toggled, this, [this, j, a](bool on) {
            j->profile.SetReversed(a, on);
            input_.SaveProfiles();
        });
        connect(zone, &QSpinBox::valueChanged, this, [this, j, a](int v) {
            j->profile.SetDeadZone(a, v);
            input_.SaveProfiles();
        });
    }
    for (int b = 0; b < p.buttonCount; ++b) {
        // Buttons go two per row after the axes. With 3 axes, row starts at 4, so button 5 gets r
        // = 4 + 5 / 2 = 6 and c = 2: label in column 2, combo in column 3.
        const int r = row + b / 2, c = (b % 2) * 2;
        settingsGrid_->addWidget(new QLabel(tr("Button %1").arg(b + 1)), r, c);
        auto* command = new QComboBox;
        command->setObjectName(QString("command%1").arg(b));
        for (int k = 0; k < jcCount; ++k)
            command->addItem(JoystickCommandText(k), k);
        // The combo index equals the command number, because the items were added in order
        // 0..jcCount-1.
        command->setCurrentIndex(p.buttons[b].command);
        command->setToolTip(tr("The playback command this button runs on the linked animation"));
        settingsGrid_->addWidget(command, r, c + 1);
        connect(command, &QComboBox::currentIndexChanged, this, [this, j, b](int k) {
            j->profile.buttons[b].command = k;
            input_.SaveProfiles();
        });
    }
}

// Turns the tree's input code into the link dialog's combo index, which lists all axes before the
// buttons. With 4 axes, button code 102 becomes index 4 + 2 = 6. An axis keeps its own number. The
// profile line (-1) and axis 0 both give index 0.
void TFrmeInputDevices::OpenLinkDialog() {
    TJoystick* j = CurrentJoystick();
    const int code = CurrentInput();
    int index = 0;
    if (j && code >= 100)
        index = j->profile.axisCount + (code - 100);
    else if (code > 0)
        index = code;
    TfrmJoystickLink dialog(input_, managers_, j, index, this);
    dialog.exec();
    // Rebuilt after the dialog closes, because accepting it can change the joystick's animation
    // and links.
    Rebuild();
}

// The joystick counts as driving something when it has an animation and at least one axis, button
// or control group link. The button stays enabled while checked, so an armed take can still be
// disarmed after its links are gone.
void TFrmeInputDevices::ShowRecord() {
    TJoystick* j = CurrentJoystick();
    TJoystick* armed = input_.TakeArmedOn();
    const bool drives = j && j->links.animation &&
                        (!j->links.axes.empty() || !j->links.buttons.empty() || !j->links.controlGroup.empty());
    // Blocks the toggled signal so that setting the check state here does not re-run the arm and
    // disarm handler.
    const QSignalBlocker block(record_);
    record_->setChecked(armed != nullptr && armed == j);
    record_->setEnabled(drives || record_->isChecked());
    QString tip = drives ? tr("Arm recording: while the linked animation plays, what this joystick drives is "
                              "recorded; stopping playback writes it as drawn curves on new channels of the "
                              "main sequence.")
                         : tr("Link an axis, a button or a control group of an animation to this joystick "
                              "first: there is nothing to record yet.");
    // Any message from the manager about the take is added to the tooltip on its own line.
    if (!input_.TakeMessage().empty()) tip += "\n" + ToQt(input_.TakeMessage());
    record_->setToolTip(tip);
}

} // namespace qv
