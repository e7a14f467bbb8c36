// The scene dialogs as widgets over a small scene: the aspect ratio with its presets, custom value and
// preview, choosing cameras, editing a monitor's cameras, and the light overview with its information
// line. Each saves a picture of itself (the light overview's goes to the documentation).

#include "anim/animation.h"
#include "app/message_keys.h"
#include "tests/rig/rig_fixture.h"
#include "ui/scene/light_overview_dialog.h"
#include "ui/scene/monitor_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Fixture on the rig bench. It loads the scene package from the test data and keeps its first
// animation. That pointer stays null if loading fails, and each test asserts on it first.
class SceneDialogs : public RigBench {
protected:
    SceneDialogs() {
        RegisterAnimClasses();
        // Texts are applied before any dialog is built, because the tests compare dialog texts
        // with KeyText.
        Config->ApplyTexts();
        package = manager.LoadPackageFile((qvtest::DataDir() / "packages/scene.qpk").string(), false, true);
        EXPECT_NE(package, nullptr);
        if (package)
            animation = dynamic_cast<TAnimations*>(package->Container(TStdContainer::Animations))->At(0);
    }
    // Shows the dialog as the user sees it and keeps a picture of it.
    static void Picture(QDialog& dialog, const std::filesystem::path& file) {
        dialog.show();
        // Processing events lets the shown dialog lay out and paint before it is grabbed.
        QApplication::processEvents();
        EXPECT_TRUE(dialog.grab().save(QString::fromStdString(file.string()))) << file;
    }
    static QStringList Items(const QListWidget* list) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items;
    }
    std::filesystem::path Shots() const {
        const auto folder = qvtest::BinDir() / "screenshots";
        std::filesystem::create_directories(folder);
        return folder;
    }
    TQVXPackage* package = nullptr;
    TAnimation* animation = nullptr;
};

TEST_F(SceneDialogs, TheAspectRatioDialogShowsPresetsAndTakesACustomValue) {
    TfrmAspectRatioSelect dialog(1.78);
    EXPECT_EQ(dialog.windowTitle().toStdString(), KeyText(mkSelectAspectRatio));
    QListWidget* list = dialog.List();
    // Eight rows: seven presets, then the Custom entry last.
    ASSERT_EQ(list->count(), 8);
    // A value equal to a preset selects that row and leaves the value edit read-only.
    EXPECT_EQ(list->currentItem()->text(), "1.78 (16:9)");
    EXPECT_EQ(list->item(7)->text().toStdString(), KeyText(mkCustom));
    EXPECT_TRUE(dialog.ValueEdit()->isReadOnly());
    EXPECT_EQ(dialog.Description()->text().toStdString(), KeyText(mkAspectDescr_1_78));
    EXPECT_DOUBLE_EQ(dialog.Preview()->Ratio(), 1.78);
    Picture(dialog, Shots() / "aspect-ratio.png");

    // Choosing Custom makes the value editable and clears the description.
    list->setCurrentRow(7);
    EXPECT_FALSE(dialog.ValueEdit()->isReadOnly());
    EXPECT_TRUE(dialog.Description()->text().isEmpty());
    dialog.ValueEdit()->selectAll();
    // Typing replaces the selected text, and the preview and value follow each keystroke.
    QTest::keyClicks(dialog.ValueEdit(), "2.2");
    EXPECT_DOUBLE_EQ(dialog.Preview()->Ratio(), 2.2);
    EXPECT_DOUBLE_EQ(dialog.Value(), 2.2);
    // Three backspaces remove "2.2" and leave the edit empty, which disables OK.
    QTest::keyClick(dialog.ValueEdit(), Qt::Key_Backspace);
    QTest::keyClick(dialog.ValueEdit(), Qt::Key_Backspace);
    QTest::keyClick(dialog.ValueEdit(), Qt::Key_Backspace);
    auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled()) << "no ratio, nothing to take";

    // 1.5 matches no preset, so Custom is selected and the value is shown with two decimals.
    TfrmAspectRatioSelect custom(1.5);
    EXPECT_EQ(custom.List()->currentRow(), 7);
    EXPECT_EQ(custom.ValueEdit()->text(), "1.50");
}

TEST_F(SceneDialogs, TheCameraDialogReturnsTheChosenCamerasInListOrder) {
    ASSERT_NE(animation, nullptr);
    // Adds a first-person camera named Eye to the scene's Orbit and Top, giving the three list
    // entries checked below.
    animation->Cameras().NewCamera(ckFirstPerson).SetItemName("Eye");
    TCameraChoice choice{.multiSelect = true, .offered = animation->Cameras().ListCameras()};
    TfrmSelectCameras dialog(choice);
    EXPECT_EQ(dialog.windowTitle().toStdString(), KeyText(mkSelectCameras));
    EXPECT_EQ(Items(dialog.List()), (QStringList{"Eye", "Orbit", "Top"}));
    // Only Top is selected here, yet the result also holds Eye. So Eye is already selected when
    // the dialog opens.
    dialog.List()->item(2)->setSelected(true);
    Picture(dialog, Shots() / "select-cameras.png");
    dialog.TakeChoice();
    EXPECT_EQ(choice.chosen, (std::vector<TCamera*>{animation->Cameras().FindCamera("Eye"),
                                                    animation->Cameras().FindCamera("Top")}));

    // Without multiSelect the title is the singular form, and picking row 1 gives Orbit only.
    TCameraChoice single{.offered = animation->Cameras().ListCameras()};
    TfrmSelectCameras one(single);
    EXPECT_EQ(one.windowTitle().toStdString(), KeyText(mkSelectCamera));
    one.List()->item(1)->setSelected(true);
    one.TakeChoice();
    EXPECT_EQ(single.chosen, (std::vector<TCamera*>{animation->Cameras().FindCamera("Orbit")}));
}

TEST_F(SceneDialogs, TheMonitorEditDialogRebuildsTheMonitorsCamerasOnOk) {
    ASSERT_NE(animation, nullptr);
    // The scene's first monitor uses the output entry and Top, which leaves only Orbit available.
    TMonitor& watch = *animation->Monitors().At(0);
    TfrmEditMonitor dialog(watch);
    EXPECT_EQ(dialog.windowTitle().toStdString(), KeyText(mkEditMonitor));
    const QString output = QString::fromStdString("[" + KeyText(mkOutput) + "]");
    EXPECT_EQ(Items(dialog.Avail()), (QStringList{"Orbit"}));
    EXPECT_EQ(Items(dialog.Used()), (QStringList{output, "Top"}));
    EXPECT_FALSE(dialog.Button("Add")->isEnabled());
    EXPECT_FALSE(dialog.Button("AddOutput")->isEnabled());
    EXPECT_FALSE(dialog.Button("Up")->isEnabled());

    // Selecting all available entries enables Add, which moves Orbit to the end of the used list.
    dialog.Button("AvailAll")->click();
    EXPECT_TRUE(dialog.Button("Add")->isEnabled());
    dialog.Button("Add")->click();
    EXPECT_EQ(Items(dialog.Used()), (QStringList{output, "Top", "Orbit"}));
    dialog.Used()->item(0)->setSelected(true);
    EXPECT_FALSE(dialog.Button("Up")->isEnabled());
    EXPECT_TRUE(dialog.Button("Down")->isEnabled());
    // Two clicks move the output entry from first to last, and the selection follows it.
    dialog.Button("Down")->click();
    dialog.Button("Down")->click();
    EXPECT_EQ(Items(dialog.Used()), (QStringList{"Top", "Orbit", output}));
    EXPECT_FALSE(dialog.Button("Down")->isEnabled()) << "the moved entry stays selected at the end";
    dialog.Used()->clearSelection();
    dialog.Used()->item(0)->setSelected(true);
    // Deleting Top returns it to the available list.
    dialog.Button("Delete")->click();
    EXPECT_EQ(Items(dialog.Avail()), (QStringList{"Top"}));
    Picture(dialog, Shots() / "edit-monitor.png");

    // exec runs its own event loop, so the OK click is queued before exec starts in order to
    // accept the dialog.
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    // Rebuilds the monitor's cameras from the used list, now Orbit then the output entry.
    dialog.Lists().Apply(watch);
    ASSERT_EQ(watch.Cameras().Count(), 2);
    EXPECT_EQ(watch.Cameras().At(0)->CameraName(), "Orbit");
    EXPECT_TRUE(watch.Cameras().At(1)->IsOutput());
}

TEST_F(SceneDialogs, TheLightOverviewListsTheLightsAndAppliesTheFlagsOnOk) {
    ASSERT_NE(animation, nullptr);
    TLights& lights = animation->Lights();
    // Three new lights plus the scene's Sun give the four grid rows.
    lights.NewLight(lkSpot).SetItemName("Beam");
    lights.NewLight(lkPoint).SetItemName("Bulb");
    lights.NewLight(lkSpot).SetItemName("Accent");
    // 3 is the number of OpenGL lights available for the preview.
    TfrmLightOverview dialog(lights, 3);
    EXPECT_EQ(dialog.windowTitle().toStdString(), KeyText(mkLightOverview));
    QTableWidget* grid = dialog.Grid();
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(grid->horizontalHeaderItem(4)->text(), "POV-Ray");
    // Rows are sorted by name: Accent, Beam, Bulb, Sun.
    EXPECT_EQ(grid->item(0, 0)->text(), "Accent") << "sorted by name";
    EXPECT_EQ(grid->item(1, 1)->text().toStdString(), KeyText(mkLightKindSpot));
    EXPECT_EQ(grid->item(2, 1)->text().toStdString(), KeyText(mkLightKindPoint));
    EXPECT_EQ(grid->item(3, 0)->text(), "Sun");
    EXPECT_EQ(grid->item(3, 2)->text().toStdString(), KeyText(mkTrue));
    // Four preview lights exceed the 3 available, so the info line warns and the tooMany property
    // is set.
    EXPECT_EQ(dialog.InfoLine()->text(),
              "4 OpenGL lights are needed for the preview, but only 3 are available.");
    EXPECT_TRUE(dialog.InfoLine()->property("tooMany").toBool());
    Picture(dialog, qvtest::BinDir() / "light-overview.png");

    // Unchecking Accent's preview cell leaves three lights, equal to the limit, which clears
    // tooMany.
    grid->item(0, TfrmLightOverview::colPreview)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(grid->item(0, TfrmLightOverview::colPreview)->text().toStdString(), KeyText(mkFalse));
    EXPECT_EQ(dialog.InfoLine()->text(), "3 of 3 available OpenGL lights are used for the preview.");
    EXPECT_FALSE(dialog.InfoLine()->property("tooMany").toBool());
    grid->item(3, TfrmLightOverview::colActive)->setCheckState(Qt::Unchecked);
    grid->item(2, TfrmLightOverview::colPovray)->setCheckState(Qt::Unchecked);
    ApplyLightOverview(dialog.Rows());
    // CollectLights keeps the scene's order, not the grid's: Sun, Bulb, Beam, Accent, as the
    // labels below show.
    const std::vector<TLight*> all = lights.CollectLights();
    EXPECT_FALSE(all[0]->Active()) << "Sun";
    EXPECT_FALSE(all[1]->RenderInPovray()) << "Bulb";
    EXPECT_FALSE(all[3]->RenderInPreview()) << "Accent";
    EXPECT_TRUE(all[2]->RenderInPreview()) << "Beam";

    // With -1 no limit is known, so the line only states how many lights are needed. That is now
    // 3, since Accent was dropped from the preview.
    TfrmLightOverview unknown(lights, -1);
    EXPECT_EQ(unknown.InfoLine()->text(), "3 OpenGL lights are needed for the preview.");
}

} // namespace
} // namespace qv::test
