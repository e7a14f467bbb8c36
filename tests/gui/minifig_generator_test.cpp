// The studio without any LDraw library set or found: it starts on the starter library without asking,
// says so on the library's information tab, and the actors' minifig command builds a minifig through
// the generator dialog, saved as a multi-part file beside the package.
#include "app/config.h"
#include "app/message_keys.h"
#include "model/object_manager.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "model/tree_nodes.h"
#include "rig/actors.h"
#include "rig/parts.h"
#include "tests/gui/modal_script.h"
#include "tests/support/test_env.h"
#include "ui/common/studio_managers.h"
#include "ui/rig/minifig_dialog.h"
#include "ui/rig/minifig_panel.h"
#include "ui/workspace/studio.h"
#include "ui/workspace/window_manager.h"
#include "ui/workspace/workspace_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;
using namespace qv;
using qvtest::TModalScript;

// Pumps the Qt event loop in slices of up to 20 ms until done returns true or timeoutMs has
// passed. It returns done() once more at the end, so the caller can assert on the outcome. With a
// timeout of 0, done is checked twice and no events are processed.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Members are built in declaration order, so the temporary directories and the three environment
// scopes exist before TStudio is constructed. QUARVENITH_HOME points at the temporary home,
// LDRAWDIR is unset and HOME points at home/home. The scopes are undone when the fixture is
// destroyed.
class MiniFigGenerator : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(home.Path() / "data");
        fs::create_directories(home.Path() / "home");
        // The config marks the online question as already asked and switched off; it is written
        // before the test body calls studio.Start, so start-up finds it and has nothing left to
        // ask.
        qvtest::WriteFile(home / "data/config.xml",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                          "<QuarvenithConfigFile strucVer=\"1.2\">\r\n <online asked=\"true\" "
                          "enabled=\"false\"/>\r\n</QuarvenithConfigFile>\r\n");
    }

    qvtest::TTempDir home, files;
    qvtest::TScopedEnv homeEnv{"QUARVENITH_HOME", home.Path().c_str()};
    qvtest::TScopedEnv noLibrary{"LDRAWDIR", nullptr};
    qvtest::TScopedEnv userHome{"HOME", (home.Path() / "home").c_str()};
    TStudio studio;
};

TEST_F(MiniFigGenerator, TheStarterLibraryIsEnoughToGenerateAMinifigThroughTheDialog) {
    // Start-up asks nothing: a question would stop here with no one to answer it.
    ASSERT_TRUE(studio.Start({}));
    TFrmWorkSpace* main = studio.MainWindow();
    // The workspace gets up to 10 s to finish initialising before the configuration and library
    // are checked.
    WaitFor([main] { return main->WorkspaceInitialized(); }, 10000);
    ASSERT_NE(Config, nullptr);
    EXPECT_TRUE(Config->UsingStarterLDraw());
    EXPECT_NE(Config->ldrawDir.find("ldraw-starter/"), std::string::npos);
    // The panel is created with no parent, so the unique_ptr owns it and deletes it at the end of
    // the test.
    std::unique_ptr<QWidget> info(CreateInfoPanel(ObjectManager->Library(), nullptr));
    ASSERT_NE(info, nullptr);
    auto* notice = info->findChild<QLabel*>("starterLibrary");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->text().contains("LDRAWDIR"));

    TQVXPackage& package = PackageManager->NewPackageIn(false);
    // The package is saved into the files directory first; the dialog's file browser is later
    // answered with that same directory.
    ASSERT_TRUE(package.SavePackageTo((files / "Figures.qpk").string()));
    TActors& actors = *ActorsOf(package);
    // Scans every command and keeps the last one whose caption key is the minifig generator's; the
    // test fails if none matches.
    const TQVXCommand* generate = nullptr;
    for (int i = 0; i < actors.CommandCount(); ++i)
        if (actors.CommandAt(i)->captionKey == mkGenMiniFigActor) generate = actors.CommandAt(i);
    ASSERT_NE(generate, nullptr);

    TModalScript script;
    script.Handle([&](QWidget* w) {
        auto* d = qobject_cast<TMiniFigDialog*>(w);
        ASSERT_NE(d, nullptr);
        // Fixes the dialog size, which is also the size of the screenshot grabbed below.
        d->resize(900, 640);
        // The police hat, a red torso colour for the clothes, the preview turned to a three-quarter view.
        d->SelectSlot(mfsHeadAso);
        auto* parts = d->findChild<QListWidget*>("parts");
        // Part lines end with the file name in parentheses, so matching the end of the text picks
        // exactly one entry for 3624.dat.
        const auto hat = parts->findItems("(3624.dat)", Qt::MatchEndsWith);
        ASSERT_EQ(hat.size(), 1);
        parts->setCurrentItem(hat[0]);
        EXPECT_EQ(d->Figure().states[mfsHeadAso].file, "3624.dat");
        d->SelectSlot(mfsTorso);
        // Colour 4 must show a mostly red swatch, with a centre pixel red above 150 and green
        // below 80, and the name "Red". Colour 1 must then give a blue channel above 120 and
        // "Blue" before 4 is set back for the torso.
        d->findChild<QSpinBox*>("color")->setValue(4);
        // The number comes with its colour: a swatch and the colour's name beside it.
        auto* swatch = d->findChild<QLabel*>("colorSwatch");
        ASSERT_NE(swatch, nullptr);
        const QImage sample = swatch->pixmap().toImage();
        ASSERT_FALSE(sample.isNull());
        const QColor middle = sample.pixelColor(sample.width() / 2, sample.height() / 2);
        EXPECT_GT(middle.red(), 150);
        EXPECT_LT(middle.green(), 80);
        EXPECT_EQ(d->findChild<QLabel*>("colorName")->text().toStdString(), "Red");
        d->findChild<QSpinBox*>("color")->setValue(1);
        // Samples the new pixmap at the centre computed from the first sample's size.
        EXPECT_GT(swatch->pixmap().toImage().pixelColor(sample.width() / 2, sample.height() / 2).blue(), 120);
        EXPECT_EQ(d->findChild<QLabel*>("colorName")->text().toStdString(), "Blue");
        d->findChild<QSpinBox*>("color")->setValue(4);
        // Rotation is switched off so the preview keeps the angle set next.
        d->findChild<QCheckBox*>("rotate")->setChecked(false);
        // A negative angle is stored wrapped into the full turn: -30 + 360 = 330.
        d->Preview()->SetAngle(-30);
        EXPECT_EQ(d->Preview()->Angle(), 330);
        d->findChild<QLineEdit*>("actorName")->setText("officer");
        // The screenshot is taken only after the GL view is ready and shows at least one instance,
        // so it never captures an empty preview.
        ASSERT_TRUE(WaitFor([d] { return d->Preview()->GLReady() && d->Preview()->InstanceCount() > 0; }));
        const fs::path shot = qvtest::BinDir() / "minifig-generator.png";
        EXPECT_TRUE(d->grab().save(QString::fromStdString(shot.string())));
        QPushButton* ok = d->findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok);
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
    });
    // Queues the answer for the file dialog that asks where to save the generated minifig: the
    // files directory and officer.mpd.
    script.Browse(files.Path().string() + "/", "officer.mpd");
    // Deferring the command by a zero timer lets script.Wait start pumping events before the modal
    // dialog opens, so the script can handle both the dialog and the file browser.
    QTimer::singleShot(0, main, [generate] { generate->handler(WindowManager->CurrentWorkspace()); });
    script.Wait(60000);
    ASSERT_TRUE(script.Done());

    ASSERT_TRUE(fs::is_regular_file(files / "officer.mpd"));
    TActor* actor = actors.FindActor("officer");
    ASSERT_NE(actor, nullptr);
    // The generated actor is expected to have seven joints.
    EXPECT_EQ(actor->JointCount(), 7);
    // The main part is addressed as a subfile inside the saved .mpd, after a "?" separator.
    EXPECT_EQ(actor->MainPart()->File(), (files / "officer.mpd").string() + "?torso.ldr");
    const std::string text = qvtest::ReadFile(files / "officer.mpd");
    // Expects a type-1 reference in colour 4 (the torso colour chosen above), with zero offset and
    // an identity matrix, to 973p01.dat.
    EXPECT_NE(text.find("1 4 0.0000 0.0000 0.0000 1.0000 0.0000 0.0000 0.0000 1.0000 0.0000 0.0000 0.0000 "
                        "1.0000 973p01.dat"),
              std::string::npos);
    EXPECT_NE(text.find("3624.dat"), std::string::npos);
}

} // namespace
