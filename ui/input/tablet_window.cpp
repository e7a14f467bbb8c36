#include "ui/input/tablet_window.h"

#include "ui/input/sheet_painter.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointingDevice>
#include <QPushButton>
#include <QTabletEvent>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

namespace {

QString StatusText(const TTablet& tablet) {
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

} // namespace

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
    setAttribute(Qt::WA_TabletTracking);
    auto* bar = new QHBoxLayout;
    auto* calibrate = new QPushButton(tr("Calibrate"), this);
    calibrate->setObjectName("calibrate");
    auto* cancel = new QPushButton(tr("Cancel calibration"), this);
    cancel->setObjectName("cancelCalibration");
    auto* print = new QPushButton(tr("Print to PDF…"), this);
    print->setObjectName("printPdf");
    status_ = new QLabel(this);
    status_->setObjectName("status");
    bar->addWidget(calibrate);
    bar->addWidget(cancel);
    bar->addWidget(print);
    bar->addWidget(status_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addStretch(1);
    connect(calibrate, &QPushButton::clicked, this, [this] {
        tablet_.StartCalibration();
        Refresh();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        tablet_.CancelCalibration();
        Refresh();
    });
    connect(print, &QPushButton::clicked, this, &TTabletWindow::PrintToPdf);
    tablet_.onChanged = [this] { Refresh(); };
    resize(1000, 720);
    Refresh();
}

TTabletWindow::~TTabletWindow() {
    tablet_.onChanged = nullptr;
}

void TTabletWindow::SetLinkedName(const QString& name) {
    linkedName_ = name;
}

void TTabletWindow::Refresh() {
    const QString linked = linkedName_.isEmpty()
                               ? tr("No animation linked: select an animation and open this window again.")
                               : tr("Animation: %1").arg(linkedName_);
    status_->setText(StatusText(tablet_) + "  " + linked);
    auto* calibrate = findChild<QPushButton*>("calibrate");
    calibrate->setEnabled(tablet_.DeviceReady() && tablet_.Sheet().loaded);
    calibrate->setToolTip(calibrate->isEnabled() ? QString() : tr("Needs a tablet and a valid sheet."));
    findChild<QPushButton*>("cancelCalibration")
        ->setEnabled(tablet_.State() == tsFirstPoint || tablet_.State() == tsSecondPoint);
    findChild<QPushButton*>("printPdf")->setEnabled(tablet_.Sheet().loaded);
    update();
}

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

QPoint TTabletWindow::ToTablet(QPointF p) const {
    return {static_cast<int>(std::lround(p.x() * kUnitsPerPixel)),
            static_cast<int>(std::lround((height() - p.y()) * kUnitsPerPixel))};
}

QPointF TTabletWindow::FromTablet(int32_t x, int32_t y) const {
    return {static_cast<double>(x) / kUnitsPerPixel, height() - static_cast<double>(y) / kUnitsPerPixel};
}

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

void TTabletWindow::tabletEvent(QTabletEvent* e) {
    tablet_.Packet(PacketOf(*e));
    e->accept();
}

bool TTabletWindow::event(QEvent* e) {
    if (e->type() == QEvent::TabletEnterProximity || e->type() == QEvent::TabletLeaveProximity) {
        tablet_.Proximity(e->type() == QEvent::TabletEnterProximity);
        return true;
    }
    return QWidget::event(e);
}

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
        k = std::min((width() - 20.0) / sheet.width, (height() - 60.0) / sheet.height);
        origin = QPointF((width() - sheet.width * k) / 2, 50);
    }
    PaintTabletSheet(p, sheet, origin, k, tablet_.Pen().underPen, tablet_.Pen().pressedObject);
    if (tablet_.Pen().inProximity) {
        p.setPen(Qt::red);
        const QPointF pen = FromTablet(tablet_.Pen().rawX, tablet_.Pen().rawY);
        p.drawEllipse(pen, 4, 4);
    }
}

void TTabletWindow::PrintToPdf() {
    const QString path = QFileDialog::getSaveFileName(this, tr("Print the tablet sheet to PDF"), QString(),
                                                      tr("PDF files (*.pdf)"));
    if (path.isEmpty()) return;
    QString error;
    if (!PrintTabletSheetToPdf(tablet_.Sheet(), path, 0, &error))
        QMessageBox::warning(this, tr("Tablet"), error + "\n" + tr("Choose another file or folder."));
}

} // namespace qv
