// The POV-Ray export in the studio: the dialog's pages show and keep every option, the monitor keeps its
// options in its window state, the settings' pages edit the settings' options, and a new user's walk:
// the demo's monitor exports to POV-Ray, POV-Ray renders the frames into the chosen folder, and a second
// export that is cancelled at the overwrite question stops the whole chain.
#include "anim/animation.h"
#include "anim/monitors.h"
#include "anim/output_path.h"
#include "app/config.h"
#include "app/message_keys.h"
#include "export/povray_render.h"
#include "foundation/xml_document.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "tests/gui/english_texts.h"
#include "tests/gui/modal_script.h"
#include "tests/gui/studio_test.h"
#include "ui/common/studio_managers.h"
#include "ui/common/universal_dialog.h"
#include "ui/export/picture_dims_dialog.h"
#include "ui/export/povray_export_dialog.h"
#include "ui/export/povray_settings.h"
#include "ui/scene/monitor_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace qv;
using namespace qv::exporter;

// Looks up the named descendant and records a non-fatal failure naming it when absent, yet still
// returns null, so a caller that goes on to use the control must check the result itself, as the
// loop below does with ASSERT_NE.
template <class T> T* Find(QWidget* root, const char* name) {
    T* w = root->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// English texts, the Qt message dialog, and settings over a temporary data root.
class PovrayDialogTest : public ::testing::Test {
protected:
    // Copies the whole platform before pointing its dialog at this fixture's message dialog, so
    // TearDown can put back exactly what was there.
    void SetUp() override {
        saved_ = Platform();
        Platform().dialog = &messages_;
        // The settings' program and data folders lie under the temporary home, so loading defaults
        // and later stores touch nothing outside it.
        config_ = std::make_unique<TConfig>(
            TConfigFolders{home_.Path().string() + "/program/", home_.Path().string() + "/data/"});
        config_->LoadDefaults();
        // The page context only borrows the settings; it stays valid while config_ lives, which is
        // the fixture's lifetime.
        context_.config = config_.get();
    }
    // Restoring the saved copy drops the pointer to messages_, which is destroyed with the
    // fixture.
    void TearDown() override { Platform() = saved_; }

    qvtest::TTempDir home_;
    qvtest::TEnglishTexts texts_;
    TQtMessageDialog messages_;
    TPlatform saved_;
    std::unique_ptr<TConfig> config_;
    TPovPageContext context_;
};

// Every option away from its default, so a control that drops or mixes one up shows.
TPovrayOptions Unusual() {
    TPovrayOptions o;
    o.exportRange = TExportRange::Interval;
    o.dir = "/tmp/a b/pov/";
    o.fileName = "scene x.pov";
    o.overwriteMode = TOverwriteMode::Clear;
    o.conversionType = TPovConversion::OneOnOne;
    o.forceRatio = true;
    o.bgColor = 0x00336699;
    o.lightMul = 2.5;
    o.colorPrefix = "col";
    o.springRes = 700;
    o.maxTrace = 17;
    o.maxInter = 99;
    o.assumedGamma = 1.8;
    o.disAreaLights = true;
    o.radiosity = true;
    o.radMedia = false;
    o.radAlwaysSample = false;
    o.radLimitSample = true;
    o.radMaxSample = 4.25;
    o.radBrightness = 3.5;
    o.radRecLimit = 7;
    o.includes = {{"colors.inc", TPovIncludeKind::Free, TPovIncludeLocation::AfterConsts},
                  {"/opt/my.inc", TPovIncludeKind::Abs, TPovIncludeLocation::AfterGlobal}};
    o.qLevel = 6;
    o.forceDims = true;
    o.dimW = 320;
    o.dimH = 240;
    o.picFormat = TPovPicFormat::Tga;
    o.colDepth = TPovColDepth::Bit8;
    o.antialias = true;
    o.recSamp = true;
    o.aaThreshold = 0.75;
    o.aaDepth = 5;
    o.genINI = true;
    o.genBAT = true;
    o.launch = false;
    o.launchExit = false;
    o.iniName = "r.ini";
    o.iniUsrTxt = "Display=Off\nVerbose=On";
    o.batName = "r.sh";
    o.cmdParams = "+WT2";
    return o;
}

// The first dialog is built and rejected inside its own scope, so its destructor has run before
// the options are compared.
TEST_F(PovrayDialogTest, ItsPagesShowAndKeepEveryOption) {
    const TPovPageContext& context = context_;
    const TPovrayOptions unusual = Unusual();
    TPovrayOptions options = unusual;
    {
        // The options are passed by reference, with default-constructed options as the settings'
        // defaults and no run callback.
        TfrmPOVRayExport dialog(options, TPovrayOptions{}, context, {});
        ASSERT_EQ(dialog.Tabs()->count(), 5);
        EXPECT_EQ(dialog.Tabs()->tabText(0), "Conversion");
        EXPECT_EQ(dialog.Tabs()->tabText(4), "Launch Options");
        dialog.reject();
    }
    // Nothing was touched, so every control must have shown its option and handed the same value
    // back, including the two include entries and the multi-line INI text.
    EXPECT_TRUE(options == unusual) << "shown and read back unchanged";

    // Each control writes its own option.
    struct Case {
        // The control's object name, as Find looks it up.
        const char* control;
        std::function<void(QWidget*)> change;
        std::function<bool(const TPovrayOptions&)> changed;
    } cases[] = {
        {"exportRange", [](QWidget* w) { static_cast<QComboBox*>(w)->setCurrentIndex(0); },
         [](const TPovrayOptions& o) { return o.exportRange == TExportRange::All; }},
        {"dir", [](QWidget* w) { static_cast<QLineEdit*>(w)->setText("/srv/out/"); },
         [](const TPovrayOptions& o) { return o.dir == "/srv/out/"; }},
        {"springRes", [](QWidget* w) { static_cast<QSpinBox*>(w)->setValue(1200); },
         [](const TPovrayOptions& o) { return o.springRes == 1200; }},
        {"radBrightness", [](QWidget* w) { static_cast<QDoubleSpinBox*>(w)->setValue(0.5); },
         [](const TPovrayOptions& o) { return o.radBrightness == 0.5; }},
        {"qLevel", [](QWidget* w) { static_cast<QComboBox*>(w)->setCurrentIndex(11); },
         [](const TPovrayOptions& o) { return o.qLevel == 11; }},
        {"dimH", [](QWidget* w) { static_cast<QSpinBox*>(w)->setValue(180); },
         [](const TPovrayOptions& o) { return o.dimH == 180; }},
        {"aaThreshold", [](QWidget* w) { static_cast<QDoubleSpinBox*>(w)->setValue(1.5); },
         [](const TPovrayOptions& o) { return o.aaThreshold == 1.5; }},
        {"genBAT", [](QWidget* w) { static_cast<QCheckBox*>(w)->setChecked(false); },
         [](const TPovrayOptions& o) { return !o.genBAT; }},
        {"iniUsrTxt", [](QWidget* w) { static_cast<QPlainTextEdit*>(w)->setPlainText("Verbose=Off"); },
         [](const TPovrayOptions& o) { return o.iniUsrTxt == "Verbose=Off"; }},
        {"cmdParams", [](QWidget* w) { static_cast<QLineEdit*>(w)->setText("+WT4"); },
         [](const TPovrayOptions& o) { return o.cmdParams == "+WT4"; }},
    };
    // Each case starts again from the unusual options, so only the changed control can explain a
    // difference.
    for (const Case& c : cases) {
        options = unusual;
        TfrmPOVRayExport dialog(options, TPovrayOptions{}, context, {});
        QWidget* w = Find<QWidget>(&dialog, c.control);
        ASSERT_NE(w, nullptr);
        c.change(w);
        // The option is checked after a reject, so each control writes into the options as it
        // changes, not only when OK is pressed.
        dialog.reject();
        EXPECT_TRUE(c.changed(options)) << c.control;
    }

    // Default takes the settings' options; OK with a missing name says why and stays open.
    options = unusual;
    // A width of 640 differs from the unusual 320, so the Default button's effect shows in the
    // dimW control.
    TPovrayOptions defaults;
    defaults.dimW = 640;
    int runs = 0;
    TOutputPathNames names;
    names.prjDir = home_.Path().string() + "/";
    names.prjName = "walk";
    TPovPageContext withNames = context;
    withNames.names = &names;
    // The callback counts runs and returns true, so the first successful OK both runs it and
    // accepts the dialog.
    TfrmPOVRayExport dialog(options, defaults, withNames,
                            [&](const TPovrayOptions&, bool) { return ++runs > 0; });
    dialog.Button("Default")->click();
    EXPECT_EQ(Find<QSpinBox>(&dialog, "dimW")->value(), 640);
    Find<QLineEdit>(&dialog, "fileName")->setText("");
    // The script answers the empty-name message with OK; runs stays 0 and the dialog stays
    // visible, showing the check happens before the callback.
    qvtest::TModalScript script;
    script.Answer("No file name has been given", TMsgButton::Ok);
    dialog.show();
    dialog.Button("Ok")->click();
    script.Wait();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(dialog.isVisible());
    Find<QLineEdit>(&dialog, "fileName")->setText("ok.pov");
    dialog.Button("Ok")->click();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Expanded() gives the options with the macros resolved against the names: the INI name comes
    // from prjName "walk", the folder from prjDir.
    EXPECT_EQ(dialog.Expanded().fileName, "ok.pov");
    EXPECT_EQ(dialog.Expanded().iniName, "walk.ini") << "the macros filled in";
    EXPECT_EQ(dialog.Expanded().dir, names.prjDir + "exports/pov/");
}

TEST_F(PovrayDialogTest, EnableRulesAndTheMonitorsAspectRatio) {
    TPovPageContext context = context_;
    // The default 800 x 450 gives 800 / 450 = 1.777…, shown as 1.78, the same as this monitor, so
    // the tooltip only states the ratio.
    context.monitorAspect = 1.78;
    TPovrayOptions options; // 800 x 450
    TfrmPOVRayExport dialog(options, TPovrayOptions{}, context, {});
    auto* width = Find<QSpinBox>(&dialog, "dimW");
    EXPECT_EQ(width->toolTip(), "Aspect Ratio: 1.78");
    // 1600 / 450 = 3.56 no longer matches 1.78: the tooltip becomes a warning and a style sheet
    // marks the field.
    width->setValue(800 * 2);
    EXPECT_EQ(
        width->toolTip(),
        "The aspect ratio of these dimensions (3.56) differs from the aspect ratio of the monitor (1.78).");
    EXPECT_NE(width->styleSheet(), "");
    // Unticking forceDims disables both the width and the button that opens the picture size list.
    Find<QCheckBox>(&dialog, "forceDims")->setChecked(false);
    EXPECT_FALSE(width->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(&dialog, "btnPictureDims")->isEnabled());
    Find<QCheckBox>(&dialog, "antialias")->setChecked(false);
    EXPECT_FALSE(Find<QDoubleSpinBox>(&dialog, "aaThreshold")->isEnabled());
    // The cluster is offered beside Launch and says why it cannot be used.
    auto* page = dialog.PageOf<TPovLaunchPage>();
    // A non-empty state disables the cluster box and becomes its tooltip; an empty one enables it,
    // but only while Launch is ticked.
    page->SetSlurmState("no controller answers");
    EXPECT_FALSE(page->SlurmBox()->isEnabled());
    EXPECT_EQ(page->SlurmBox()->toolTip(), "no controller answers");
    page->SetSlurmState("");
    EXPECT_TRUE(page->SlurmBox()->isEnabled());
    Find<QCheckBox>(&dialog, "launch")->setChecked(false);
    EXPECT_FALSE(page->SlurmBox()->isEnabled());
    dialog.reject();
}

TEST_F(PovrayDialogTest, PictureDimensions) {
    // The last argument, 1.5, is the monitor's aspect ratio used by HeightFromMonitor.
    TfrmPictureDims dialog(BuiltInPictureSizes(), 800, 450, 1.5);
    ASSERT_EQ(dialog.List()->count(), 7);
    EXPECT_EQ(dialog.List()->item(2)->text(), "800x450 (1.78)");
    // Each item packs its size as width * 65536 + height: 800 * 65536 + 450 = 52429250.
    EXPECT_EQ(dialog.List()->item(2)->data(Qt::UserRole).toLongLong(), 800 * 65536 + 450);
    // The list opens on the entry matching the given 800 x 450, which is why Add starts disabled.
    EXPECT_EQ(dialog.List()->currentRow(), 2);
    EXPECT_FALSE(dialog.Button("Add")->isEnabled()) << "already listed";
    // 800 / 1.5 = 533.33, kept as 533; that size is not listed, so Add becomes enabled.
    dialog.HeightFromMonitor();
    EXPECT_EQ(dialog.Height(), 533);
    EXPECT_TRUE(dialog.Button("Add")->isEnabled());
    dialog.Button("Add")->click();
    ASSERT_EQ(dialog.Sizes().size(), 8u);
    // 800 / 533 = 1.5009, shown with two decimals as 1.50.
    EXPECT_EQ(dialog.List()->item(7)->text(), "800x533 (1.50)");
    // Delete removes the selected entry, the one just added, back to seven sizes.
    dialog.Button("Delete")->click();
    EXPECT_EQ(dialog.Sizes().size(), 7u);
    EXPECT_EQ(dialog.List()->currentRow(), 6) << "the selection moves to the last";
    // With no row selected the width reads 1 and OK is disabled.
    dialog.List()->setCurrentRow(-1);
    EXPECT_EQ(dialog.Width(), 1);
    EXPECT_FALSE(dialog.Button("Ok")->isEnabled());
}

TEST_F(PovrayDialogTest, TheMonitorKeepsItsOwnCopyBesideTheSettings) {
    TConfig& config = *config_;
    TPovrayOptions settings;
    settings.dimW = 1024;
    settings.includes = {{"colors.inc", TPovIncludeKind::Free, TPovIncludeLocation::AfterHead}};
    StoreConfigPovrayOptions(config, settings);
    EXPECT_TRUE(ConfigPovrayOptions(config) == settings);
    TKQXMLElement window("Window");
    // An element with no Exports/POV child falls back to the options stored in the settings.
    EXPECT_TRUE(MonitorPovrayOptions(&window, config) == settings)
        << "a monitor without its own follows the settings";
    TPovrayOptions own = Unusual();
    // Storing writes the options under Exports/POV in the window's element; reading then prefers
    // them over the settings.
    StoreMonitorPovrayOptions(window, own, config);
    EXPECT_NE(window.FindChild("Exports")->FindChild("POV"), nullptr);
    EXPECT_TRUE(MonitorPovrayOptions(&window, config) == own);
}

// ---- The new user's walk ----------------------------------------------------------------------------------

int CountFrames(const fs::path& folder) {
    int n = 0;
    std::error_code ec;
    // The error_code overload makes a missing folder count as 0 frames instead of throwing.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".png") ++n;
    return n;
}

TEST(PovrayExportWalk, TheDemosMonitorExportsAndPovRayRendersTheFrames) {
    if (TConfig::FindPovray().empty())
        GTEST_SKIP() << "POV-Ray is not installed (Debian: apt-get install povray)";
    qvtest::TTempDir home, out;
    // Both variables are scoped: the program's home and its LDraw library point at temporary or
    // bundled folders only for this test.
    qvtest::TScopedEnv homeEnv{"QUARVENITH_HOME", home.Path().c_str()};
    const fs::path starter = qvtest::BinDir() / "ldraw-starter";
    ASSERT_TRUE(fs::exists(starter / "parts/973.dat"));
    qvtest::TScopedEnv ldrawEnv{"LDRAWDIR", starter.c_str()};
    TStudio studio;
    ASSERT_NE(qvtest::StartFirstTime(studio), nullptr);
    auto* monitor = studio.MainWindow()->findChild<TFrmeMonitorWindow*>();
    ASSERT_NE(monitor, nullptr);
    std::vector<TQVXPackage*> packages = PackageManager->Group(false).Packages();
    ASSERT_EQ(packages.size(), 1u);
    TAnimation& demo = *dynamic_cast<TAnimations*>(packages[0]->Container(TStdContainer::Animations))->At(0);
    // A few frames of the walk: the interval.
    demo.Playback().SetInterval(20, 23);
    demo.Playback().SetIntervalEnabled(true);
    QAction* command = monitor->Command("actExpPOV");
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->isEnabled()) << command->toolTip().toStdString();
    EXPECT_EQ(command->text(), "Export to POV-Ray...");

    const fs::path folder = out.Path() / "demo frames";
    bool shown = false;
    // Runs when the export dialog opens modally; the script hands it the dialog so it can fill it
    // in as a user would.
    auto fillIn = [&](QWidget* w) {
        auto* dialog = qobject_cast<TfrmPOVRayExport*>(w);
        ASSERT_NE(dialog, nullptr) << "the export dialog";
        shown = true;
        // The demo's monitor starts with the whole walk at 640x360 (and its floor).
        EXPECT_EQ(Find<QComboBox>(dialog, "exportRange")->currentIndex(), 0);
        EXPECT_EQ(Find<QSpinBox>(dialog, "dimW")->value(), 640);
        Find<QLineEdit>(dialog, "dir")->setText(QString::fromStdString(folder.string() + "/"));
        Find<QComboBox>(dialog, "exportRange")->setCurrentIndex(1); // the interval
        // Saves a picture of the dialog next to the test binary.
        dialog->grab().save(QString::fromStdString((qvtest::BinDir() / "povray-export-dialog.png").string()));
        // A small 80 x 60 frame with quality index 5 and no antialiasing keeps the real render
        // short.
        Find<QSpinBox>(dialog, "dimW")->setValue(80);
        Find<QSpinBox>(dialog, "dimH")->setValue(60);
        Find<QComboBox>(dialog, "qLevel")->setCurrentIndex(5);
        Find<QCheckBox>(dialog, "antialias")->setChecked(false);
        EXPECT_TRUE(Find<QCheckBox>(dialog, "launch")->isChecked()) << "POV-Ray starts by default";
        // Beside Launch: the cluster, usable only where Slurm answers, and saying why not otherwise.
        QCheckBox* slurm = dialog->PageOf<TPovLaunchPage>()->SlurmBox();
        // Waits up to 60 seconds for the Slurm search to finish and replace its "looking" tooltip
        // before judging the box.
        EXPECT_TRUE(
            qvtest::WaitFor([&] { return slurm->toolTip() != "Looking for a Slurm cluster..."; }, 60000));
        if (!SlurmAvailable()) {
            EXPECT_FALSE(slurm->isEnabled());
            EXPECT_TRUE(slurm->toolTip().contains("Slurm is not available"))
                << slurm->toolTip().toStdString();
        }
        dialog->Button("Ok")->click();
        // The dialog closes itself once the frames are rendered.
    };
    {
        qvtest::TModalScript script;
        // The completion message is answered No; the dialog closes itself after the run.
        script.Handle(fillIn).Answer("POV-Ray rendered 4 frames", TMsgButton::No);
        command->trigger();
        // Up to two minutes for POV-Ray to render the four frames.
        script.Wait(120000);
    }
    ASSERT_TRUE(shown);
    EXPECT_TRUE(fs::exists(folder / "demo.pov"));
    EXPECT_TRUE(fs::exists(folder / "demo.ini"));
    ASSERT_EQ(CountFrames(folder), 4) << "one picture per frame of the interval";
    // The pictures show something in front of the background: the figure.
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".png") continue;
        const QImage image(QString::fromStdString(entry.path().string()));
        ASSERT_EQ(image.size(), QSize(80, 60)) << entry.path();
        // The top-left pixel stands for the background; a frame must differ from it in more than
        // 80 * 60 / 50 = 96 pixels, 2% of 4800.
        const QRgb corner = image.pixel(0, 0);
        int differing = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                differing += image.pixel(x, y) != corner;
        EXPECT_GT(differing, 80 * 60 / 50) << entry.path();
    }

    // Again with the monitor's options as it kept them: the script exists, and a Cancel at the overwrite
    // question ends the run there: no INI written, POV-Ray not started.
    const auto iniTime = fs::last_write_time(folder / "demo.ini");
    fs::path frame;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".png") frame = entry.path();
    const auto frameTime = fs::last_write_time(frame);
    bool kept = false;
    {
        qvtest::TModalScript script;
        script
            .Handle([&](QWidget* w) {
                auto* dialog = qobject_cast<TfrmPOVRayExport*>(w);
                ASSERT_NE(dialog, nullptr);
                // An 80 width and the interval range mean the monitor reopened the dialog with the
                // options kept from the first run.
                kept = Find<QSpinBox>(dialog, "dimW")->value() == 80 &&
                       Find<QComboBox>(dialog, "exportRange")->currentIndex() == 1;
                // OK leads to the overwrite question, answered Cancel, then to the cancellation
                // notice; only after both does the dialog get its own Cancel.
                dialog->Button("Ok")->click();
                EXPECT_TRUE(dialog->isVisible()) << "a cancelled run leaves the dialog open";
                dialog->Button("Cancel")->click();
            })
            .Answer("already exists", TMsgButton::Cancel)
            .Answer("The export was canceled.", TMsgButton::Ok);
        command->trigger();
        script.Wait(60000);
        // seen holds the texts of the messages the script answered, in order; the first, the
        // overwrite question, must name demo.pov.
        ASSERT_GE(script.seen.size(), 1u);
        EXPECT_NE(script.seen[0].find("demo.pov"), std::string::npos) << script.seen[0];
    }
    EXPECT_TRUE(kept) << "the monitor keeps its options";
    // Unchanged times show that neither the INI nor any frame was written again after the cancel.
    EXPECT_EQ(fs::last_write_time(folder / "demo.ini"), iniTime);
    EXPECT_EQ(fs::last_write_time(frame), frameTime);
    demo.Playback().SetMode(pmStop);
}

} // namespace
