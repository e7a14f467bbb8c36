// Looking at LDraw files in the studio, as a user would: opened from the Project menu through the file
// browser, dropped on the window or named by a hand-over; turned with the mouse, drawn in another render
// mode, a part picked (and named in the status bar), a screenshot saved through the browser; and the
// window kept consistent while the library reloads a file.
#include "app/config.h"
#include "app/message_keys.h"
#include "app/startup.h"
#include "ldraw/ld_library.h"
#include "model/object_data.h"
#include "model/object_manager.h"
#include "model/tree_nodes.h"
#include "tests/gui/modal_script.h"
#include "tests/support/test_env.h"
#include "ui/common/gl_panel.h"
#include "ui/browser/ldraw_view_panel.h"
#include "ui/browser/ldraw_viewer.h"
#include "ui/common/qt_platform.h"
#include "ui/common/studio_managers.h"
#include "ui/workspace/studio.h"
#include "ui/workspace/window_manager.h"
#include "ui/workspace/workspace_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QStatusBar>
#include <QUrl>
#include <QWheelEvent>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace qv;
using qvtest::TModalScript;

// A red 20 x 20 plate and a model placing it twice, side by side.
const char* kPlate = "0 Test Plate\n0 BFC CERTIFY CCW\n"
                     "4 16 -10 0 -10 -10 0 10 10 0 10 10 0 -10\n"
                     "4 16 -10 -8 -10 10 -8 -10 10 -8 10 -10 -8 10\n";
const char* kOnePlate = "0 Plates\n1 4 0 0 0 1 0 0 0 1 0 0 0 1 plate.dat\n";
const char* kTwoPlates = "0 Plates\n1 4 0 0 0 1 0 0 0 1 0 0 0 1 plate.dat\n"
                         "1 1 40 0 0 1 0 0 0 1 0 0 0 1 plate.dat\n";

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 60000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)),
                  type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class LDrawViewer : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(home.Path() / "data");
        qvtest::WriteFile(home / "data/config.xml",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                          "<QuarvenithConfigFile strucVer=\"1.2\">\r\n <online asked=\"true\" "
                          "enabled=\"false\"/>\r\n</QuarvenithConfigFile>\r\n");
        fs::create_directories(files.Path() / "shots");
    }
    // Starts the studio with `library` as the LDraw folder.
    TFrmWorkSpace* Start(const fs::path& library, const std::vector<std::string>& arguments = {}) {
        ldrawEnv.emplace("LDRAWDIR", library.c_str());
        if (!studio.Start(arguments)) return nullptr;
        TFrmWorkSpace* main = studio.MainWindow();
        main->resize(1200, 900);
        WaitFor([main] { return main->WorkspaceInitialized(); }, 10000);
        return main;
    }
    // A small library of one plate part, with the models in the files folder.
    fs::path SmallLibrary() {
        const fs::path lib = files.Path() / "ldraw";
        fs::create_directories(lib / "parts");
        fs::create_directories(lib / "p");
        qvtest::WriteFile(lib / "parts/plate.dat", kPlate);
        qvtest::WriteFile(files / "plates.ldr", kOnePlate);
        return lib;
    }
    static TLDrawViewerFrame* Viewer(TFrmWorkSpace* main) { return main->findChild<TLDrawViewerFrame*>(); }
    // Waits until the viewer drew its model.
    static bool Drawn(TLDrawViewerFrame* viewer) {
        return viewer && WaitFor([viewer] {
                   return viewer->Panel()->GLReady() && !viewer->Panel()->Instances().empty();
               });
    }
    void Trigger(QObject* owner, const char* action) {
        auto* a = owner->findChild<QAction*>(action);
        ASSERT_NE(a, nullptr) << action;
        QTimer::singleShot(0, a, &QAction::trigger);
    }

    qvtest::TTempDir home, files;
    qvtest::TScopedEnv homeEnv{"QUARVENITH_HOME", home.Path().c_str()};
    std::optional<qvtest::TScopedEnv> ldrawEnv;
    TStudio studio;
};

TEST_F(LDrawViewer, TheCarriageHouseIsOpenedTurnedRedrawnPickedAndPhotographed) {
    const fs::path library = qvtest::LDrawDir();
    const fs::path model = (qvtest::SharedDir() / "models/ldr_carriage_house_new.mpd").lexically_normal();
    if (library.empty() || !fs::exists(model)) GTEST_SKIP() << "no LDraw library or shared models";
    TFrmWorkSpace* main = Start(library);
    ASSERT_NE(main, nullptr);

    TModalScript script;
    script.Browse(model.parent_path().string() + "/", model.filename().string());
    Trigger(main, "actPrgOpenLDraw");
    script.Wait();
    TLDrawViewerFrame* viewer = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (viewer = Viewer(main)) != nullptr; }));
    ASSERT_TRUE(Drawn(viewer));
    TLDrawViewPanel* panel = viewer->Panel();
    EXPECT_GT(panel->Instances().size(), 1000u);
    // Its entry lives under the library's "LDraw Files" and is the current object.
    auto* entry = dynamic_cast<TLDrawFileObj*>(main->CurrentObject());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Path(), model.string());
    EXPECT_TRUE(entry->Parent()->IsA(TLDrawFilesObj::kClass));
    EXPECT_EQ(entry->Parent()->Parent(), &ObjectManager->Library());

    // A drag turns the model and changes the picture.
    const QImage before = panel->RenderedImage();
    const TQuaternion q0 = panel->TrackBall().Quaternion();
    const QPoint c(panel->width() / 2, panel->height() / 2);
    Mouse(panel, QEvent::MouseButtonPress, c, Qt::LeftButton);
    for (int i = 1; i <= 5; ++i)
        Mouse(panel, QEvent::MouseMove, c + QPoint(12 * i, 0), Qt::LeftButton);
    Mouse(panel, QEvent::MouseButtonRelease, c + QPoint(60, 0), Qt::LeftButton);
    EXPECT_NE(panel->TrackBall().Quaternion().w, q0.w);
    const QImage turned = panel->RenderedImage();
    EXPECT_NE(turned, before);
    EXPECT_EQ(panel->Picked(), -1) << "a drag is not a click";

    // Box per part, chosen in the render mode dialog.
    script.Answer(KeyText(mkRenderModeHint), TMsgButton::Ok, 2);
    Trigger(viewer, "actViewRenderMode");
    script.Wait();
    EXPECT_EQ(panel->RenderMode(), TRenderMode::RecBoxed);
    EXPECT_NE(panel->RenderedImage(), turned);

    // A click in the middle picks a part; the status bar names it.
    Mouse(panel, QEvent::MouseButtonPress, c, Qt::LeftButton);
    Mouse(panel, QEvent::MouseButtonRelease, c, Qt::LeftButton);
    ASSERT_GE(panel->Picked(), 0);
    const std::string name = panel->Instances()[static_cast<size_t>(panel->Picked())].content->Name();
    EXPECT_NE(main->statusBar()->currentMessage().toStdString().find(name), std::string::npos)
        << main->statusBar()->currentMessage().toStdString();
    // The picture of the window for the documentation, when asked for.
    if (const char* out = std::getenv("QV_VIEWER_WINDOW_SHOT")) {
        panel->SetRenderMode(TRenderMode::Full);
        QApplication::processEvents();
        main->grab().save(out);
        panel->SetRenderMode(TRenderMode::RecBoxed);
    }

    // A screenshot through the browser, named by the user; the extension is added.
    script.Browse((files.Path() / "shots").string() + "/", "house");
    Trigger(viewer, "actViewScreenshot");
    script.Wait();
    const QImage shot(ToQt((files.Path() / "shots/house.png").string()));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), panel->RenderedImage().size());
}

TEST_F(LDrawViewer, DroppedAndHandedOverFilesShareOneEntryPerFile) {
    TFrmWorkSpace* main = Start(SmallLibrary());
    ASSERT_NE(main, nullptr);
    // What the window does with a drop (a synthetic drop event does not pass Qt's drag manager).
    main->OpenFiles({QUrl::fromLocalFile(ToQt((files / "plates.ldr").string()))});
    TLDrawViewerFrame* viewer = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (viewer = Viewer(main)) != nullptr; }, 5000));
    ASSERT_TRUE(Drawn(viewer));
    EXPECT_EQ(viewer->Panel()->Instances().size(), 1u);

    // The same file again (as a second start hands it over): the same entry, no second window.
    Spine->ReceiveHandOver((files / "plates.ldr").string());
    QApplication::processEvents();
    EXPECT_EQ(main->findChildren<TLDrawViewerFrame*>().size(), 1);
    auto* node = ObjectManager->Library().FindChildOfClass<TLDrawFilesObj>();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->ChildCount(), 1);

    // The entry's Remove command closes its window and takes it out of the tree.
    TQVXObject* entry = node->ChildAt(0);
    ASSERT_EQ(entry->CommandCount(), 2);
    EXPECT_EQ(entry->CommandAt(1)->captionKey, mkObjActRemove);
    entry->CommandAt(1)->handler(WindowManager->CurrentWorkspace());
    EXPECT_TRUE(WaitFor([&] { return node->ChildCount() == 0 && Viewer(main) == nullptr; }, 5000));
}

TEST_F(LDrawViewer, AFileNamedOnTheCommandLineOpensWithTheStudioAndTheViewZoomsPansAndFits) {
    const fs::path library = SmallLibrary();
    TFrmWorkSpace* main = Start(library, {(files / "plates.ldr").string()});
    ASSERT_NE(main, nullptr);
    TLDrawViewerFrame* viewer = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (viewer = Viewer(main)) != nullptr; }, 5000));
    ASSERT_TRUE(Drawn(viewer));
    TLDrawViewPanel* panel = viewer->Panel();
    const TViewCamera fitted = panel->Camera();
    const QImage fittedImage = panel->RenderedImage();

    // The wheel brings the model closer; a right drag moves it; Fit All puts it back.
    const QPoint c(panel->width() / 2, panel->height() / 2);
    QWheelEvent wheel(QPointF(c), panel->mapToGlobal(QPointF(c)), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(panel, &wheel);
    const TViewCamera zoomed = panel->Camera();
    EXPECT_GT(zoomed.modelView(3, 2), fitted.modelView(3, 2)) << "nearer: the eye distance shrinks";
    Mouse(panel, QEvent::MouseButtonPress, c, Qt::RightButton);
    Mouse(panel, QEvent::MouseMove, c + QPoint(40, 0), Qt::RightButton);
    Mouse(panel, QEvent::MouseButtonRelease, c + QPoint(40, 0), Qt::RightButton);
    EXPECT_GT(panel->Camera().modelView(3, 0), zoomed.modelView(3, 0)) << "moved right";
    EXPECT_NE(panel->RenderedImage(), fittedImage);
    Trigger(viewer, "actViewFit");
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(panel->Camera().modelView(3, 0), fitted.modelView(3, 0));
    EXPECT_DOUBLE_EQ(panel->Camera().modelView(3, 2), fitted.modelView(3, 2));
    EXPECT_EQ(panel->RenderedImage(), fittedImage);
}

TEST_F(LDrawViewer, TheNearSideOfTheModelFollowsTheMouse) {
    TFrmWorkSpace* main = Start(SmallLibrary());
    ASSERT_NE(main, nullptr);
    ASSERT_NE(OpenLDrawFile((files / "plates.ldr").string()), nullptr);
    TLDrawViewerFrame* viewer = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (viewer = Viewer(main)) != nullptr; }, 5000));
    ASSERT_TRUE(Drawn(viewer));
    TLDrawViewPanel* panel = viewer->Panel();
    // The box corner nearest to the eye, and where it lands on the screen (y up) for a camera.
    const std::vector<TVec3> corners = InstanceBoxCorners(panel->Instances());
    auto nearest = [&](const TViewCamera& cam) {
        TVec3D best{};
        double bestZ = -1e300;
        for (const TVec3& c : corners) {
            TVec3D e{c.x, c.y, c.z};
            MatrixTransformPoint(e, cam.modelView);
            if (e.z > bestZ) bestZ = e.z, best = {c.x, c.y, c.z};
        }
        return best;
    };
    auto screen = [](const TViewCamera& cam, TVec3D p) {
        MatrixTransformPoint(p, MatrixMultiply(cam.modelView, cam.projection));
        return p;
    };
    struct TCase {
        QPoint drag;
        bool horizontal;
    };
    for (const TCase& t :
         {TCase{{30, 0}, true}, TCase{{-30, 0}, true}, TCase{{0, -30}, false}, TCase{{0, 30}, false}}) {
        const TViewCamera before = panel->Camera();
        const TVec3D p = nearest(before), a = screen(before, p);
        const QPoint c(panel->width() / 2, panel->height() / 2);
        Mouse(panel, QEvent::MouseButtonPress, c, Qt::LeftButton);
        Mouse(panel, QEvent::MouseMove, c + t.drag, Qt::LeftButton);
        Mouse(panel, QEvent::MouseButtonRelease, c + t.drag, Qt::LeftButton);
        const TVec3D b = screen(panel->Camera(), p);
        // Widget y grows downwards, screen y upwards.
        const double moved = t.horizontal ? (b.x - a.x) * t.drag.x() : (b.y - a.y) * -t.drag.y();
        EXPECT_GT(moved, 0) << t.drag.x() << "," << t.drag.y();
    }
}

TEST_F(LDrawViewer, TheViewKeepsDrawingWhenItsDesktopSwitchesBetweenTabsAndPanels) {
    TFrmWorkSpace* main = Start(SmallLibrary());
    ASSERT_NE(main, nullptr);
    ASSERT_NE(OpenLDrawFile((files / "plates.ldr").string()), nullptr);
    TLDrawViewerFrame* viewer = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (viewer = Viewer(main)) != nullptr; }, 5000));
    ASSERT_TRUE(Drawn(viewer));
    for (const char* mode : {"ActDskWin", "actDskTab"}) {
        Trigger(main, mode);
        QApplication::processEvents();
        ASSERT_TRUE(WaitFor([&] { return (viewer = Viewer(main)) != nullptr && viewer->isVisible(); }, 5000));
        EXPECT_TRUE(Drawn(viewer)) << mode;
        const QImage image = viewer->Panel()->RenderedImage();
        EXPECT_NE(image.pixelColor(image.width() / 2, image.height() / 2), QColor(230, 230, 230)) << mode;
    }
}

TEST_F(LDrawViewer, TheWindowWaitsWhileTheLibraryReloadsAndShowsTheNewFileAfterwards) {
    TFrmWorkSpace* main = Start(SmallLibrary());
    ASSERT_NE(main, nullptr);
    ASSERT_NE(OpenLDrawFile((files / "plates.ldr").string()), nullptr);
    TLDrawViewerFrame* viewer = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (viewer = Viewer(main)) != nullptr; }, 5000));
    ASSERT_TRUE(Drawn(viewer));
    TLDrawViewPanel* panel = viewer->Panel();

    qvtest::WriteFile(files / "plates.ldr", kTwoPlates);
    LDLibrary->BeginUpdate();
    EXPECT_TRUE(panel->Frozen());
    panel->Model()->Reload();
    LDLibrary->RefreshDependants();
    panel->repaint(); // a paint in the middle of the reload keeps away from the contents
    EXPECT_EQ(panel->PickAt(panel->width() / 2, panel->height() / 2), -1);
    LDLibrary->EndUpdate();
    EXPECT_FALSE(panel->Frozen());
    ASSERT_TRUE(WaitFor([panel] { return panel->Instances().size() == 2; }, 5000));
}

TEST_F(LDrawViewer, AFileThatDoesNotLoadIsReportedAndGetsNoEntry) {
    TFrmWorkSpace* main = Start(SmallLibrary());
    ASSERT_NE(main, nullptr);
    TModalScript script;
    script.Answer(KeyText(mkFileLoadFail), TMsgButton::Ok);
    QTimer::singleShot(0, main, [this] { OpenLDrawFile((files / "missing.ldr").string()); });
    script.Wait();
    EXPECT_EQ(Viewer(main), nullptr);
    EXPECT_EQ(ObjectManager->Library().FindChildOfClass<TLDrawFilesObj>(), nullptr);
}

// Pixels of exactly the caption's grey in the bottom-left band of the view.
int CaptionPixels(const QImage& image) {
    int n = 0;
    for (int y = image.height() - 30; y < image.height(); ++y)
        for (int x = 0; x < std::min(image.width(), 260); ++x) {
            const QColor p = image.pixelColor(x, y);
            n += std::abs(p.red() - 38) <= 2 && p.red() == p.green() && p.green() == p.blue();
        }
    return n;
}

TEST_F(LDrawViewer, TheCaptionNamesTheModeOrThePickedPartAndADragDrawsTheLowDetail) {
    TFrmWorkSpace* main = Start(SmallLibrary());
    ASSERT_NE(main, nullptr);
    ASSERT_NE(OpenLDrawFile((files / "plates.ldr").string()), nullptr);
    TLDrawViewerFrame* viewer = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (viewer = Viewer(main)) != nullptr; }, 5000));
    ASSERT_TRUE(Drawn(viewer));
    TLDrawViewPanel* panel = viewer->Panel();
    ASSERT_TRUE(panel->GL().FontReady()) << "the resource pack's font";
    EXPECT_EQ(panel->CaptionText(), "full  1 part");
    EXPECT_GT(CaptionPixels(panel->RenderedImage()), 40);

    // While the left button drags, the view is moving and the caption gives the frame rate.
    const QPoint c(panel->width() / 2, panel->height() / 2);
    Mouse(panel, QEvent::MouseButtonPress, c, Qt::LeftButton);
    EXPECT_FALSE(panel->Moving()) << "not before the mouse moves";
    Mouse(panel, QEvent::MouseMove, c + QPoint(30, 0), Qt::LeftButton);
    EXPECT_TRUE(panel->Moving());
    EXPECT_NE(panel->CaptionText().find(" fps"), std::string::npos) << panel->CaptionText();
    EXPECT_GT(CaptionPixels(panel->RenderedImage()), 40);
    Mouse(panel, QEvent::MouseButtonRelease, c + QPoint(30, 0), Qt::LeftButton);
    EXPECT_FALSE(panel->Moving());
    EXPECT_EQ(panel->CaptionText(), "full  1 part");

    // A picked part is named.
    Trigger(viewer, "actViewFit");
    QApplication::processEvents();
    ASSERT_EQ(panel->PickAt(c.x(), c.y()), 0);
    EXPECT_EQ(panel->CaptionText(), "plate.dat");
}

TEST_F(LDrawViewer, ReloadedMaterialsRecolourAnOpenView) {
    const fs::path library = SmallLibrary();
    qvtest::WriteFile(library / "LDConfig.ldr", "0 !COLOUR Test_Red CODE 4 VALUE #FF0000 EDGE #333333\n");
    TFrmWorkSpace* main = Start(library);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(OpenLDrawFile((files / "plates.ldr").string()), nullptr);
    TLDrawViewerFrame* viewer = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (viewer = Viewer(main)) != nullptr; }, 5000));
    ASSERT_TRUE(Drawn(viewer));
    TLDrawViewPanel* panel = viewer->Panel();
    auto centre = [panel] {
        const QImage image = panel->RenderedImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    const QColor red = centre();
    EXPECT_GT(red.red(), red.green() + 60) << red.name().toStdString();

    // The colour file changes and the library reloads its materials (as the settings dialog and the
    // change watcher do): the open view shows the new colour without being reopened.
    qvtest::WriteFile(library / "LDConfig.ldr", "0 !COLOUR Test_Red CODE 4 VALUE #00FF00 EDGE #333333\n");
    LDLibrary->ReloadMaterials();
    const QColor green = centre();
    EXPECT_GT(green.green(), green.red() + 60) << green.name().toStdString();
    EXPECT_EQ(panel->Instances().size(), 1u);
}

// A panel whose context cannot be made current.
class TNoContextPanel : public TQVXOpenGlPanel {
public:
    int created = 0;

protected:
    void CreateGLResources() override { ++created; }
    void FreeGLResources() override {}
    bool SetupView() override { return true; }
    void RenderScene() override {}
    int ContextFailure() const override { return 5; }
};

TEST(GLPanel, WithoutAContextThePanelSaysSoInRedOnBlackAndCreatesNothing) {
    TNoContextPanel panel;
    panel.resize(400, 200);
    panel.show();
    const QImage image = panel.grabFramebuffer();
    EXPECT_FALSE(panel.GLReady());
    EXPECT_EQ(panel.created, 0);
    ASSERT_FALSE(image.isNull());
    int red = 0, black = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            red += p.red() > 200 && p.green() < 60 && p.blue() < 60;
            black += p.red() < 20 && p.green() < 20 && p.blue() < 20;
        }
    EXPECT_GT(red, 100) << "the notice text";
    EXPECT_GT(black, image.width() * image.height() / 2);
    EXPECT_FALSE(panel.SaveScreenshot("/nonexistent/x.png"));
}

// A panel with a context that draws nothing: what a screenshot is saved from.
class TPlainPanel : public TQVXOpenGlPanel {
public:
    ~TPlainPanel() override { DoneGL(); }

protected:
    void CreateGLResources() override {}
    void FreeGLResources() override {}
    bool SetupView() override { return true; }
    void RenderScene() override {}
};

TEST(GLPanel, AScreenshotIsSavedLikeEveryFileALinkStaysALink) {
    qvtest::TTempDir dir;
    TPlainPanel panel;
    panel.resize(64, 48);
    panel.show();
    ASSERT_FALSE(panel.grabFramebuffer().isNull());
    if (!panel.GLReady()) GTEST_SKIP() << "no OpenGL context here";
    // The picture goes to the file the link names, in the format of the link's name.
    fs::create_symlink("pictures/shot.data", dir / "shot.png");
    fs::create_directory(dir / "pictures");
    ASSERT_TRUE(panel.SaveScreenshot((dir / "shot.png").string()));
    EXPECT_TRUE(fs::is_symlink(dir / "shot.png"));
    EXPECT_EQ(qvtest::ReadFile(dir / "pictures" / "shot.data").substr(0, 4), "\x89PNG");
    fs::create_directory(dir / "folder.bmp");
    EXPECT_FALSE(panel.SaveScreenshot((dir / "folder.bmp").string()));
    EXPECT_TRUE(fs::is_directory(dir / "folder.bmp"));
}

} // namespace
