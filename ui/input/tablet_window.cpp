/*
 * Turns Qt tablet events over this window into the tablet's packets, paints the tablet's loaded
 * sheet with the pen, and lets the user calibrate, print the sheet and link animations and control
 * groups. The constructor builds the bars of buttons and choices and sets the tablet's onChanged
 * to Refresh; the destructor clears it again. SetLinks hands in the links object and the supplier
 * of animations, and FillLinks rebuilds every choice from them and from the sheet's groups. Each
 * edit goes through the links and ends in Refresh, which redraws the status and the button states.
 * Positions convert both ways through kUnitsPerPixel with y flipped.
 */
#include "ui/input/tablet_window.h"

#include "anim/animation.h"
#include "app/config.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "input/control_panels.h"
#include "input/input_manager.h"
#include "input/tablet_links.h"
#include "model/object_data.h"
#include "ui/input/sheet_painter.h"
#include "ui/input/sheet_printer.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointingDevice>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabletEvent>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

// Each known status key maps to its own sentence; any other key, including one not listed here,
// falls through to the "calibrated but disabled" text.
QString TabletStatusText(const TTablet& tablet) {
    const std::string key = tablet.StatusKey();
    if (key == "TabletNotFound") return QObject::tr("No tablet found: tablet input is off or not supported.");
    if (key == "TabletNotReady")
        return QObject::tr("The tablet is not ready: connect it and restart the studio.");
    if (key == "InvalidSheet") return QObject::tr("The tablet sheet is not valid: choose another sheet.");
    if (key == "TabCalibrationCircles")
        return QObject::tr("Tap the centre of the top-left circle, then of the bottom-right circle.");
    if (key == "TabletNeedsCalibration")
        return QObject::tr("The tablet needs calibration: press \"Calibrate\".");
    if (key == "TabletEnabled") return QObject::tr("The tablet is calibrated and enabled.");
    return QObject::tr("The tablet is calibrated but disabled.");
}

// Any pointer type other than pen or eraser, such as a puck, gives cursor 0.
int TabletCursorOf(const QTabletEvent& event) {
    switch (event.pointerType()) {
    case QPointingDevice::PointerType::Pen:
        return 1;
    case QPointingDevice::PointerType::Eraser:
        return 2;
    default:
        return 0;
    }
}

TTabletWindow::TTabletWindow(TTablet& tablet, QWidget* parent) : QWidget(parent), tablet_(tablet) {
    setWindowTitle(tr("Tablet"));
    setObjectName("TabletWindow");
    // With tablet tracking the window gets tablet move events while the pen hovers, not only while
    // it presses, so the pen can be drawn before it touches.
    setAttribute(Qt::WA_TabletTracking);
    bars_ = new QWidget(this);
    bars_->setObjectName("bars");
    bars_->setAutoFillBackground(true);
    auto* bar = new QHBoxLayout;
    auto* calibrate = new QPushButton(tr("Calibrate"), bars_);
    calibrate->setObjectName("calibrate");
    auto* cancel = new QPushButton(tr("Cancel calibration"), bars_);
    cancel->setObjectName("cancelCalibration");
    auto* print = new QPushButton(tr("Print…"), bars_);
    print->setObjectName("print");
    // The print button opens this menu instead of printing itself, so the user picks printer or
    // PDF.
    auto* printMenu = new QMenu(print);
    QAction* toPrinter = printMenu->addAction(tr("On a printer…"));
    toPrinter->setObjectName("printPrinter");
    QAction* toPdf = printMenu->addAction(tr("To a PDF file…"));
    toPdf->setObjectName("printPdf");
    print->setMenu(printMenu);
    fullScreen_ = new QPushButton(tr("Full screen"), bars_);
    fullScreen_->setObjectName("fullScreen");
    fullScreen_->setCheckable(true);
    fullScreen_->setToolTip(tr("Fills the screen the window is on: move it to the tablet's screen first. "
                               "Esc leaves full screen."));
    status_ = new QLabel(bars_);
    status_->setObjectName("status");
    status_->setWordWrap(true);
    bar->addWidget(calibrate);
    bar->addWidget(cancel);
    bar->addWidget(print);
    bar->addWidget(fullScreen_);
    bar->addWidget(status_, 1);
    auto* links = new QHBoxLayout;
    links->addWidget(new QLabel(tr("Animation:"), bars_));
    animationBox_ = new QComboBox(bars_);
    animationBox_->setObjectName("animation");
    animationBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    links->addWidget(animationBox_);
    groupRow_ = new QHBoxLayout;
    links->addLayout(groupRow_);
    links->addStretch(1);
    auto* bars = new QVBoxLayout(bars_);
    bars->addLayout(bar);
    bars->addLayout(links);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bars_);
    layout->addStretch(1);
    // Both calibration buttons change the tablet's state, and Refresh then recomputes which of
    // them is enabled.
    connect(calibrate, &QPushButton::clicked, this, [this] {
        tablet_.StartCalibration();
        Refresh();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        tablet_.CancelCalibration();
        Refresh();
    });
    connect(toPdf, &QAction::triggered, this, &TTabletWindow::PrintToPdf);
    connect(toPrinter, &QAction::triggered, this, &TTabletWindow::PrintToPrinter);
    connect(fullScreen_, &QPushButton::toggled, this, &TTabletWindow::SetFullScreen);
    // Index 0 is "(none)" and index i > 0 is animationList_[i - 1]. Choosing none while an
    // animation is linked asks first; on a refusal the box is put back under a QSignalBlocker so
    // that setCurrentIndex does not re-enter this handler. Example: the linked animation is
    // animationList_[2], so the box goes back to index 3.
    connect(animationBox_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!links_) return;
        if (i <= 0 && links_->Animation() && !ConfirmUnlink(KeyText(mkConfirmRemoveAnimationLink))) {
            // Kept: the choice shows the linked animation again.
            const auto at = std::find(animationList_.begin(), animationList_.end(), links_->Animation());
            const QSignalBlocker block(animationBox_);
            animationBox_->setCurrentIndex(
                at == animationList_.end() ? 0 : static_cast<int>(at - animationList_.begin()) + 1);
            return;
        }
        // An index outside 1..size links nullptr, which is how "(none)" drops the animation link.
        links_->LinkAnimation(i > 0 && i <= static_cast<int>(animationList_.size())
                                  ? animationList_[static_cast<size_t>(i - 1)]
                                  : nullptr);
        Refresh();
    });
    // Every change of the tablet repaints this window; the destructor clears the callback so the
    // tablet never calls into a destroyed window.
    tablet_.onChanged = [this] { Refresh(); };
    resize(1000, 720);
    // Before SetLinks, links_ is null, so this leaves only "(none)" in the animation box and any
    // group boxes disabled.
    FillLinks();
    Refresh();
}

TTabletWindow::~TTabletWindow() {
    tablet_.onChanged = nullptr;
}

void TTabletWindow::SetLinkedName(const QString& name) {
    linkedName_ = name;
}

// Passing null links turns the choices off; each call rebuilds the choices, because the set of
// animations may have changed.
void TTabletWindow::SetLinks(TTabletLinks* links, std::function<std::vector<TAnimation*>()> animations) {
    links_ = links;
    animations_ = std::move(animations);
    FillLinks();
    Refresh();
}

// Gives nullptr for a slot below 0 or past the group boxes that FillLinks built.
QComboBox* TTabletWindow::GroupBox(int slot) const {
    return slot >= 0 && slot < static_cast<int>(groupBoxes_.size()) ? groupBoxes_[static_cast<size_t>(slot)]
                                                                    : nullptr;
}

void TTabletWindow::FillLinks() {
    // The supplier is called only while links are set, so without links the list stays empty.
    animationList_ = links_ && animations_ ? animations_() : std::vector<TAnimation*>{};
    {
        // Blocked so that clearing and refilling the box does not fire currentIndexChanged and
        // relink the animation.
        const QSignalBlocker block(animationBox_);
        animationBox_->clear();
        animationBox_->addItem(tr("(none)"));
        for (TAnimation* a : animationList_)
            animationBox_->addItem(QString::fromStdString(TInputManager::AnimationPath(*a)));
        // With no links, or with a linked animation not in the list, the search ends at end() and
        // the box shows "(none)".
        const auto at =
            std::find(animationList_.begin(), animationList_.end(), links_ ? links_->Animation() : nullptr);
        animationBox_->setCurrentIndex(
            at == animationList_.end() ? 0 : static_cast<int>(at - animationList_.begin()) + 1);
        animationBox_->setEnabled(links_ != nullptr);
        animationBox_->setToolTip(
            links_ ? tr("The animation the sheet's buttons, bar and speed controls drive")
                   : tr("Open the tablet from the studio's Window menu to link animations."));
    }
    // One choice per sheet group: every control group of every animation, by its full path.
    QStringList groups;
    // An animation whose control panels fail to load is skipped. Each group is offered by the full
    // path that TTabletLinks::GroupPath builds from the animation and "panel:group".
    if (links_)
        for (TAnimation* a : animationList_) {
            TControlPanelSet panels;
            if (!panels.Load(*a)) continue;
            for (const TControlPanel& p : panels.panels)
                for (const TControlGroup& g : p.groups)
                    groups << QString::fromStdString(TTabletLinks::GroupPath(*a, p.name + ":" + g.name));
        }
    // Removes the previous labels and group boxes before rebuilding; deleting each widget also
    // drops its connection to LinkGroup.
    while (QLayoutItem* item = groupRow_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    groupBoxes_.clear();
    const TTabletSheet& sheet = tablet_.Sheet();
    // Without a loaded sheet there are no sheet groups, so no group boxes are built.
    if (!sheet.loaded) return;
    for (int slot = 0; slot < sheet.GroupCount(); ++slot) {
        auto* label =
            new QLabel(QString::fromStdString(sheet.groupNames[static_cast<size_t>(slot)]) + ":", bars_);
        auto* box = new QComboBox(bars_);
        box->setObjectName(QString("group%1").arg(slot));
        box->addItem(tr("(none)"));
        box->addItems(groups);
        // Slots at or past the links' SlotCount stay at "(none)". A linked path that no loaded
        // animation offers is added as its own item so the box still shows it; an empty path
        // matches no item, and max(0, -1) selects "(none)".
        if (links_ && slot < links_->Groups().SlotCount()) {
            const QString linked = QString::fromStdString(links_->Groups().Slot(slot).path);
            if (!linked.isEmpty() && box->findText(linked) < 0) box->addItem(linked); // not resolved yet
            box->setCurrentIndex(std::max(0, box->findText(linked)));
        }
        // A box is usable only with links and at least one control group to offer.
        box->setEnabled(links_ != nullptr && !groups.isEmpty());
        box->setToolTip(!links_ ? tr("Open the tablet from the studio's Window menu to link control groups.")
                        : groups.isEmpty()
                            ? tr("No animation has a control group yet: make one in a control panel.")
                            : tr("The control group this sheet group's element controls drive"));
        // The connection is made after the box is filled and set, so filling it never calls
        // LinkGroup; the slot is captured by value, so each box reports its own slot.
        connect(box, &QComboBox::currentIndexChanged, this, [this, slot](int i) { LinkGroup(slot, i); });
        groupRow_->addWidget(label);
        groupRow_->addWidget(box);
        groupBoxes_.push_back(box);
    }
}

// Without a platform dialog nothing is confirmed and the answer is no, so the link is kept.
bool TTabletWindow::ConfirmUnlink(const std::string& question) {
    IMessageDialog* dialog = Platform().dialog;
    return dialog && dialog->Show(KeyText(mkTablet), question,
                                  Buttons({TMsgButton::Yes, TMsgButton::Cancel})) == TMsgButton::Yes;
}

// Choice 0 (or a missing box) unlinks the slot, asking first only when it holds a path; a refusal
// puts the box back on that path without firing the handler. Any other choice links the item's
// text as a group path.
void TTabletWindow::LinkGroup(int slot, int choice) {
    if (!links_) return;
    QComboBox* box = GroupBox(slot);
    if (choice <= 0 || !box) {
        const bool linked = slot < links_->Groups().SlotCount() && !links_->Groups().Slot(slot).path.empty();
        if (linked && !ConfirmUnlink(KeyText(mkConfirmRemoveControlGroupLink))) {
            if (box) {
                const QSignalBlocker block(box);
                box->setCurrentIndex(
                    std::max(0, box->findText(QString::fromStdString(links_->Groups().Slot(slot).path))));
            }
            return;
        }
        links_->Groups().Unlink(slot);
    } else if (!links_->LinkGroup(slot, box->itemText(choice).toStdString()))
        status_->setText(tr("The control group \"%1\" is not found.").arg(box->itemText(choice)));
    Refresh();
}

// The signal blocker lets Esc uncheck the button without toggled calling SetFullScreen again.
void TTabletWindow::SetFullScreen(bool on) {
    if (on)
        showFullScreen();
    else
        showNormal();
    const QSignalBlocker block(fullScreen_);
    fullScreen_->setChecked(on);
}

// Esc leaves full screen; in a normal window it goes to QWidget as usual.
void TTabletWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && isFullScreen()) {
        SetFullScreen(false);
        return;
    }
    QWidget::keyPressEvent(e);
}

// With links set, the name comes from the linked animation; without them it is linkedName_ from
// SetLinkedName. The status line is the tablet's text, two spaces, then the link text.
void TTabletWindow::Refresh() {
    TAnimation* animation = links_ ? links_->Animation() : nullptr;
    const QString name =
        links_ ? (animation ? QString::fromStdString(animation->GetName()) : QString()) : linkedName_;
    const QString linked =
        name.isEmpty() ? tr("No animation linked: choose one below.") : tr("Animation: %1").arg(name);
    status_->setText(TabletStatusText(tablet_) + "  " + linked);
    // The buttons are found by the object names the constructor gave them, so those names must
    // stay in step.
    auto* calibrate = findChild<QPushButton*>("calibrate");
    calibrate->setEnabled(tablet_.DeviceReady() && tablet_.Sheet().loaded);
    calibrate->setToolTip(calibrate->isEnabled() ? QString() : tr("Needs a tablet and a valid sheet."));
    findChild<QPushButton*>("cancelCalibration")
        ->setEnabled(tablet_.State() == tsFirstPoint || tablet_.State() == tsSecondPoint);
    findChild<QPushButton*>("print")->setEnabled(tablet_.Sheet().loaded);
    update();
}

// The surface is the whole window in tablet units: a 1000 × 720 window gives 10000 × 7200, with
// pressure 0..1023.
TTabletExtents TTabletWindow::Extents() const {
    TTabletExtents e;
    e.width = width() * kUnitsPerPixel;
    e.height = height() * kUnitsPerPixel;
    e.pressureMin = 0;
    e.pressureMax = kPressureMax;
    e.deviceName = "Qt tablet";
    e.deviceId = "window";
    return e;
}

// Window y grows downwards and tablet y upwards, so y is measured from the bottom. Example: height
// 720 and position (100.04, 20) give x = lround(1000.4) = 1000 and y = lround(700 × 10) = 7000.
QPoint TTabletWindow::ToTablet(QPointF p) const {
    return {static_cast<int>(std::lround(p.x() * kUnitsPerPixel)),
            static_cast<int>(std::lround((height() - p.y()) * kUnitsPerPixel))};
}

// The inverse of ToTablet: with height 720, (1000, 7000) gives (100, 720 − 700 = 20).
QPointF TTabletWindow::FromTablet(int32_t x, int32_t y) const {
    return {static_cast<double>(x) / kUnitsPerPixel, height() - static_cast<double>(y) / kUnitsPerPixel};
}

// A release always carries pressure 0; otherwise the pressure is clamped to 0..1 and scaled, so
// 0.5 gives lround(511.5) = 512. An event only arrives while the pen is near, so proximity is
// always true.
TTabletPacket TTabletWindow::PacketOf(const QTabletEvent& e) const {
    TTabletPacket packet;
    const QPoint t = ToTablet(e.position());
    packet.x = t.x();
    packet.y = t.y();
    const bool released = e.type() == QEvent::TabletRelease;
    packet.pressure =
        released ? 0 : static_cast<int32_t>(std::lround(std::clamp(e.pressure(), 0.0, 1.0) * kPressureMax));
    packet.cursor = TabletCursorOf(e);
    packet.proximity = true;
    return packet;
}

// Ignoring the event makes Qt deliver it again as a mouse event, which is what the buttons and
// boxes react to.
void TTabletWindow::tabletEvent(QTabletEvent* e) {
    // Over the buttons and choices the pen works them as a mouse would.
    if (bars_->geometry().contains(e->position().toPoint())) {
        e->ignore();
        return;
    }
    tablet_.Packet(PacketOf(*e));
    e->accept();
}

// Proximity enter and leave go to the tablet and are consumed here; every other event goes to
// QWidget.
bool TTabletWindow::event(QEvent* e) {
    if (e->type() == QEvent::TabletEnterProximity || e->type() == QEvent::TabletLeaveProximity) {
        tablet_.Proximity(e->type() == QEvent::TabletEnterProximity);
        return true;
    }
    return QWidget::event(e);
}

// When calibrated, the sheet is drawn where the calibration rectangle's corner lies in window
// pixels, at the tablet's scale per pixel. Otherwise it is fitted under the bars with 10-pixel
// margins and centred: width 1000, height 720 and a bars bottom at 90 give top 100, and a 297 ×
// 210 sheet gets k = min(980/297, 610/210) ≈ 2.90.
void TTabletWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const TTabletSheet& sheet = tablet_.Sheet();
    if (!sheet.loaded) return;
    p.setRenderHint(QPainter::Antialiasing);
    QPointF origin;
    double k = 0;
    if (tablet_.State() == tsCalibrated) {
        // Where the paper lies on the surface.
        const TTablet::TRect& r = tablet_.CalibrationRect();
        origin = FromTablet(r.left, r.top);
        k = tablet_.ScaleX() / kUnitsPerPixel;
    } else {
        const double top = bars_->geometry().bottom() + 10.0;
        k = std::min((width() - 20.0) / sheet.width, (height() - top - 10) / sheet.height);
        origin = QPointF((width() - sheet.width * k) / 2, top);
    }
    PaintTabletSheet(p, sheet, origin, k, tablet_.Pen().underPen, tablet_.Pen().pressedObject);
    // The pen's raw position is converted back to window pixels and marked with a red circle of
    // radius 4.
    if (tablet_.Pen().inProximity) {
        p.setPen(Qt::red);
        const QPointF pen = FromTablet(tablet_.Pen().rawX, tablet_.Pen().rawY);
        p.drawEllipse(pen, 4, 4);
    }
}

void TTabletWindow::PrintToPdf() {
    const QString path = QFileDialog::getSaveFileName(this, tr("Print the tablet sheet to PDF"), QString(),
                                                      tr("PDF files (*.pdf)"));
    // An empty path means the user cancelled the file dialog.
    if (path.isEmpty()) return;
    QString error;
    if (!PrintTabletSheetToPdf(tablet_.Sheet(), path, 0, &error))
        QMessageBox::warning(this, tr("Tablet"), error + "\n" + tr("Choose another file or folder."));
}

void TTabletWindow::PrintToPrinter() {
    // The orientation, the size limit and the margin from the paper's edge are the configuration's
    // printer settings; the dialog's "Tablet sheet" page edits them.
    QPrinter printer(QPrinter::HighResolution);
    // Without a configuration the orientation follows the sheet: landscape when it is wider than
    // tall.
    const bool landscape = Config ? Config->printerLandscape : tablet_.Sheet().width > tablet_.Sheet().height;
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(tr("Print the tablet sheet"));
    auto* options = new TSheetPrintOptions;
    if (Config)
        options->Set(Config->printerLimitTo, Config->printerLimitW, Config->printerLimitH,
                     Config->printerMargin);
    dialog.setOptionTabs({options});
    if (dialog.exec() != QDialog::Accepted) return;
    // The settings go back to the configuration only after the dialog is accepted, and before
    // printing, so they are kept even when printing then fails.
    if (Config) {
        Config->printerLandscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
        Config->printerLimitTo = options->LimitTo();
        Config->printerLimitW = options->UserWidth();
        Config->printerLimitH = options->UserHeight();
        Config->printerMargin = options->Margin();
    }
    PrintWith(printer, *options);
}

bool TTabletWindow::PrintWith(QPrinter& printer, const TSheetPrintOptions& options) {
    // Messages use the platform dialog when there is one and fall back to a Qt message box.
    auto tell = [this](const QString& text) {
        if (IMessageDialog* dialog = Platform().dialog)
            dialog->Show(tr("Tablet").toStdString(), text.toStdString(), Buttons({TMsgButton::Ok}));
        else
            QMessageBox::information(this, tr("Tablet"), text);
    };
    QSizeF limit;
    QString error;
    // A limit that needs a size and has none prints nothing.
    if (!options.LimitBox(limit, &error)) {
        tell(error);
        return false;
    }
    if (!PrintTabletSheet(tablet_.Sheet(), printer, options.Margin(), &error, limit)) {
        tell(error);
        return false;
    }
    // On success the status line and a message both say the sheet was sent.
    const QString sent = QString::fromStdString(KeyText(mkTabletSheetHasBeenSentToPrinter));
    status_->setText(sent);
    tell(sent);
    return true;
}

} // namespace qv
