/*
 * Implements the shared helpers of the whole-studio GUI tests: polling the Qt event loop until a
 * condition holds, sending synthetic mouse clicks and key presses straight to widgets, opening a
 * sequence window, and starting the studio with its workspace laid out. The fixture's constructor
 * writes a configuration into the temporary home before any start, and Start points LDRAWDIR at a
 * library folder before starting. DemoAnimation and HeadAngle only find something once a start has
 * loaded a project package.
 */
#include "tests/gui/studio_test.h"

#include "anim/ani_elements.h"
#include "anim/animation.h"
#include "anim/element_registry.h"
#include "anim/sequences.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "tests/gui/modal_script.h"
#include "ui/anim/seq_edit_panel.h"
#include "ui/anim/sequence_window.h"
#include "ui/common/studio_managers.h"
#include "ui/workspace/window_manager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>

namespace qvtest {

namespace fs = std::filesystem;

// done() is checked once more after the loop, so a condition met during the last round of events
// still counts as success; each round processes events for at most 20 ms.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The press carries the left button in its button state and the release carries none, matching
// Qt's state after each event; sendEvent delivers both synchronously.
void ClickAt(qv::TEditPanel* panel, const QPointF& pos) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, pos, panel->mapToGlobal(pos), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &e);
    }
}

// Project gives framebuffer pixels with Y counted from the bottom, so they are divided by the
// pixel ratio and Y is flipped: with ratio 2, y 400 and height 500, the click lands at 500 - 200 =
// 300.
void ClickAt(qv::TEditPanel* panel, const qv::TVec3D& world) {
    const qv::TEditViews& views = panel->Views();
    double x = 0, y = 0, depth = 0;
    // On failure the assertion returns from this function without clicking.
    ASSERT_TRUE(views.Project(views.CurrentViewPort(), world, x, y, depth));
    const qreal dpr = panel->devicePixelRatioF();
    ClickAt(panel, QPointF(x / dpr, panel->height() - y / dpr));
}

// Only a press is sent, never a release.
void Key(QWidget* w, int key, Qt::KeyboardModifiers mods) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
}

qv::TFrmeSequenceWindow* OpenSequenceWindow(qv::TFrmWorkSpace* main, qv::TSequence& sequence) {
    sequence.ShowWindow(qv::WindowManager->CurrentWorkspace());
    qv::TFrmeSequenceWindow* frame = nullptr;
    // Uses WaitFor's default 30 s; the last matching frame found wins, and nullptr comes back on
    // timeout.
    WaitFor([&] {
        for (qv::TFrmeSequenceWindow* f : main->findChildren<qv::TFrmeSequenceWindow*>())
            if (f->State() && f->Panel()->Sequence() == &sequence) frame = f;
        return frame != nullptr;
    });
    return frame;
}

TStudioTest::TStudioTest() {
    // Online information was asked about already, so start-up asks nothing.
    fs::create_directories(home.Path() / "data");
    WriteFile(home / "data/config.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                                        "<QuarvenithConfigFile strucVer=\"1.2\">\r\n <online asked=\"true\" "
                                        "enabled=\"false\"/>\r\n</QuarvenithConfigFile>\r\n");
}

qv::TFrmWorkSpace* StartFirstTime(qv::TStudio& studio) {
    TModalScript script;
    script.Answer("check online for new versions", qv::TMsgButton::No);
    if (!studio.Start({})) return nullptr;
    qv::TFrmWorkSpace* main = studio.MainWindow();
    main->resize(1280, 1000);
    // Unlike Start, a workspace that does not initialise within 20 s yields nullptr.
    return WaitFor([main] { return main->WorkspaceInitialized(); }, 20000) ? main : nullptr;
}

qv::TFrmWorkSpace* TStudioTest::Start(const fs::path& library, const std::vector<std::string>& arguments) {
    fs::path folder = library;
    if (folder.empty()) {
        folder = files.Path() / "ldraw";
        fs::create_directories(folder / "parts");
        fs::create_directories(folder / "p");
    }
    // Set before studio.Start so the studio sees this folder.
    ldrawEnv.emplace("LDRAWDIR", folder.c_str());
    if (!studio.Start(arguments)) return nullptr;
    qv::TFrmWorkSpace* main = studio.MainWindow();
    main->resize(1280, 1000);
    // The wait's result is ignored: main is returned even if the workspace never initialised.
    WaitFor([main] { return main->WorkspaceInitialized(); }, 10000);
    return main;
}

qv::TAnimation* DemoAnimation() {
    std::vector<qv::TQVXPackage*> packages = qv::PackageManager->Group(false).Packages();
    if (packages.empty()) return nullptr;
    // dynamic_cast gives nullptr when the container is not TAnimations, which is then reported as
    // no animation.
    auto* animations = dynamic_cast<qv::TAnimations*>(packages[0]->Container(qv::TStdContainer::Animations));
    return animations && animations->Count() > 0 ? animations->At(0) : nullptr;
}

qv::TAniElmAna* HeadAngle(qv::TAnimation& demo) {
    // Only analogue elements are searched, which is why the static_cast below treats the match as
    // TAniElmAna.
    for (const qv::TElementRegistry::TEntry& e : demo.Elements().Analogue())
        if (e.element->GetPath().ends_with(".joint.head.angle.y"))
            return static_cast<qv::TAniElmAna*>(e.element);
    return nullptr;
}

} // namespace qvtest
