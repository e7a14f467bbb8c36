/*
 * Draws the product logo, builds the about dialog in two forms and shows it as a start-up splash.
 * In the splash form a small frameless log panel sits under the logo and version; in the plain
 * form a line of text does. TQtSplashHost owns the single splash it creates and deletes it on
 * FreeSplash or when the host is destroyed.
 */
#include "ui/workspace/about_window.h"

#include "app/version.h"
#include "ui/workspace/log_panel.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QVBoxLayout>

namespace qv {

QPixmap QuarvenithLogo(int height) {
    // A red two-by-four brick seen from the side, studs on top, the name beside it.
    const qreal unit = height / 5.0;
    QFont f = QApplication::font();
    f.setPixelSize(static_cast<int>(unit * 1.9));
    f.setBold(true);
    const int textWidth = QFontMetrics(f).horizontalAdvance(kProductName);
    const int width = static_cast<int>(unit * 5.6) + textWidth + static_cast<int>(unit * 0.4);
    QPixmap pm(width, height);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(unit * 0.4, unit * 1.6, unit * 4.6, unit * 2.6);
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, QColor(230, 40, 40));
    g.setColorAt(1, QColor(150, 10, 10));
    p.setPen(QPen(QColor(90, 0, 0), unit * 0.08));
    // Four studs spaced 1.1 units apart reach 0.05 unit below the body top. They are drawn first,
    // so the body covers their lower edge.
    for (int i = 0; i < 4; ++i) {
        QRectF stud(body.left() + unit * (0.35 + i * 1.1), body.top() - unit * 0.55, unit * 0.8, unit * 0.6);
        p.setBrush(QColor(210, 30, 30));
        p.drawRoundedRect(stud, unit * 0.12, unit * 0.12);
    }
    p.setBrush(g);
    p.drawRoundedRect(body, unit * 0.2, unit * 0.2);
    p.setFont(f);
    p.setPen(QColor(40, 40, 48));
    p.drawText(QRectF(unit * 5.6, 0, textWidth + unit * 0.4, height), Qt::AlignVCenter | Qt::AlignLeft,
               kProductName);
    return pm;
}

TFrmAbout::TFrmAbout(TForm form, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("About %1").arg(kProductName));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* logo = new QLabel(this);
    logo->setPixmap(QuarvenithLogo(110));
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);
    auto* version = new QLabel(tr("Version %1").arg(kVersion), this);
    version->setAlignment(Qt::AlignCenter);
    layout->addWidget(version);
    // The splash has no frame and stays on top; its log panel shows start-up messages without
    // times or scroll bars.
    if (form == TForm::Splash) {
        setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setStyleSheet("TFrmAbout { background: white; border: 1px solid #888; }");
        logPanel_ = new TLogPanel(this);
        logPanel_->SetFontSize(7);
        logPanel_->SetHideTime(true);
        logPanel_->SetScrollBars(false, false);
        logPanel_->SetRepaintAtOnce(true);
        logPanel_->setFixedHeight(110);
        layout->addWidget(logPanel_);
        resize(560, 300);
    } else {
        auto* thanks = new QLabel(tr("A studio for animating models built from LDraw parts.\n"
                                     "LDraw is a trademark of the Estate of James Jessiman."),
                                  this);
        thanks->setAlignment(Qt::AlignCenter);
        layout->addWidget(thanks);
    }
}

TQtSplashHost::~TQtSplashHost() {
    FreeSplash();
}

void TQtSplashHost::CreateSplash() {
    // A second call does nothing while a splash exists.
    if (splash_) return;
    splash_ = new TFrmAbout(TFrmAbout::TForm::Splash);
    splash_->show();
    splash_->repaint(); // shown at once, before the start-up work blocks the loop
    // Lets the splash paint while user input is kept out.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TQtSplashHost::FreeSplash() {
    delete splash_;
    splash_ = nullptr;
}

void TQtSplashHost::Sleep(int ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
}

} // namespace qv
