/*
 * The studio's main window: a logo with a drop hint, File, View and Help menus and a toolbar, with
 * the real work passed on to the application spine. The first show sets off workspace
 * initialisation and the opening of a start file from the event loop, dropped local files are
 * opened through the spine, and the first close deinitialises the application. The shown_ and
 * closing_ flags make each of these steps happen once.
 */
#include "ui/main_window.h"

#include "app/startup.h"
#include "app/version.h"
#include "ui/about_window.h"
#include "ui/log_window.h"
#include "ui/qt_platform.h"
#include "ui/resource_images.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace qv {

TMainWindow::TMainWindow(TApplicationSpine& spine, QWidget* parent) : QMainWindow(parent), spine_(spine) {
    setWindowTitle(kProductName);
    setObjectName("mainWindow");
    setAcceptDrops(true);
    resize(1200, 800);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* logo = new QLabel(central);
    logo->setPixmap(QuarvenithLogo(150));
    logo->setAlignment(Qt::AlignCenter);
    auto* hint = new QLabel(tr("Drop a project, package or LDraw file here to open it."), central);
    hint->setAlignment(Qt::AlignCenter);
    hint->setEnabled(false);
    layout->addStretch(2);
    layout->addWidget(logo);
    layout->addWidget(hint);
    layout->addStretch(3);
    setCentralWidget(central);

    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* quit = file->addAction(tr("&Quit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);
    QMenu* view = menuBar()->addMenu(tr("&View"));
    QAction* log = view->addAction(tr("&Log"), this, &TMainWindow::ShowLogWindow);
    log->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    QAction* aboutAction = help->addAction(tr("&About %1").arg(kProductName), this, [this] {
        TFrmAbout about(TFrmAbout::TForm::About, this);
        about.exec();
    });
    quit->setIcon(CommandIcon("RC_24_APPEXIT"));
    aboutAction->setIcon(CommandIcon("RC_24_APPINFO"));
    QToolBar* tools = addToolBar(tr("Main"));
    tools->setObjectName("mainToolBar");
    tools->setIconSize(QSize(24, 24));
    tools->addAction(aboutAction);
    tools->addAction(quit);
    statusBar()->showMessage(tr("Ready"));
}

// The log window has no parent, so Qt does not delete it with this window.
TMainWindow::~TMainWindow() {
    delete logWindow_;
}

void TMainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // showEvent comes at every show, such as after a restore, but start-up must run only once.
    if (shown_) return;
    shown_ = true;
    // Finish start-up once the window is on screen, from the event loop rather than inside the show.
    QTimer::singleShot(0, this, &TMainWindow::FirstShow);
}

// InitializeWorkspace fills in the start file and its kind; fkNone means there is nothing to open.
// WorkspaceReady is emitted only after that file has been opened.
void TMainWindow::FirstShow() {
    std::string fileName;
    TFileKind kind = fkNone;
    spine_.InitializeWorkspace(fileName, kind);
    workspaceInitialized_ = true;
    if (kind != fkNone) spine_.OpenFileByKind(fileName, kind);
    emit WorkspaceReady();
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    // A second close is accepted at once, so the application is not deinitialised twice.
    if (closing_) {
        event->accept();
        return;
    }
    // Unsaved work is asked about here once projects exist; until then closing is always allowed.
    closing_ = true;
    if (logWindow_) logWindow_->close();
    spine_.DeinitializeApplication();
    event->accept();
}

void TMainWindow::BringToFront() {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

void TMainWindow::ShowLogWindow() {
    if (!logWindow_) {
        logWindow_ = new TFrmeLogWindow();
        logWindow_->setWindowTitle(tr("Log - %1").arg(kProductName));
        // Default placement: 90% of the available width, centred, half the height, at the top.
        const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800);
        const int w = area.width() * 9 / 10;
        logWindow_->setGeometry(area.x() + (area.width() - w) / 2, area.y(), w, area.height() / 2);
    }
    logWindow_->show();
    logWindow_->raise();
    logWindow_->activateWindow();
}

void TMainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry URLs are accepted, so the drop handler always has URLs to look at.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainWindow::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) spine_.OpenFileByKind(FromQt(url.toLocalFile()), fkNone);
    event->acceptProposedAction();
}

} // namespace qv
