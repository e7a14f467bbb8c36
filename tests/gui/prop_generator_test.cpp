// On the starter library: the actors' single-part command makes props from the sub-models of a
// multi-part file through its dialog, and the minifig dialog keeps figures as named templates in the
// configuration.
#include "app/config.h"
#include "app/message_keys.h"
#include "foundation/xml_document.h"
#include "ldraw/ld_library.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "rig/actors.h"
#include "rig/parts.h"
#include "tests/gui/modal_script.h"
#include "tests/gui/studio_test.h"
#include "ui/common/studio_managers.h"
#include "ui/rig/minifig_dialog.h"
#include "ui/rig/single_part_actor_dialog.h"
#include "ui/workspace/window_manager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace qv;
using qvtest::TModalScript;

// Fixture on the studio test base. It gives each test a started studio with a saved empty package,
// and a lookup of push buttons by their object name.
class PropGenerator : public qvtest::TStudioTest {
protected:
    // Starts the studio on the starter library from the build tree, makes a new package and saves
    // it as Props.qpk in the test's files folder. EXPECT is used instead of ASSERT because the
    // function returns a reference and cannot return early.
    TQVXPackage& StartWithPackage() {
        EXPECT_NE(Start(qvtest::BinDir() / "ldraw-starter"), nullptr);
        TQVXPackage& package = PackageManager->NewPackageIn(false);
        EXPECT_TRUE(package.SavePackageTo((files / "Props.qpk").string()));
        return package;
    }
    // Yields null when no button of that object name exists. Callers dereference the result at
    // once, so a renamed button fails the test by a crash, not by an assertion.
    static QPushButton* Button(QWidget* w, const char* name) { return w->findChild<QPushButton*>(name); }
};

// The workshop file has three sub-models: bench.ldr, which places the other two, crate.ldr with
// two bricks and post.ldr with one brick. So the dialog's sub-model list is expected to hold three
// entries.
TEST_F(PropGenerator, SubModelsOfAFileBecomePropsThroughTheDialog) {
    qvtest::WriteFile(files / "workshop.mpd", "0 FILE bench.ldr\r\n"
                                              "1 16 0 0 0 1 0 0 0 1 0 0 0 1 crate.ldr\r\n"
                                              "1 16 0 0 60 1 0 0 0 1 0 0 0 1 post.ldr\r\n"
                                              "0 FILE crate.ldr\r\n1 4 0 0 0 1 0 0 0 1 0 0 0 1 3001.dat\r\n"
                                              "1 14 0 -24 0 1 0 0 0 1 0 0 0 1 3003.dat\r\n"
                                              "0 FILE post.ldr\r\n1 1 0 0 0 1 0 0 0 1 0 0 0 1 3005.dat\r\n");
    TQVXPackage& package = StartWithPackage();
    TActors& actors = *ActorsOf(package);
    const TQVXCommand* generate = nullptr;
    // The command is found by its caption key, not by its position in the command list. If no key
    // matches it stays null, and the next assertion stops the test.
    for (int i = 0; i < actors.CommandCount(); ++i)
        if (actors.CommandAt(i)->captionKey == mkGenSinglePartProp) generate = actors.CommandAt(i);
    ASSERT_NE(generate, nullptr);

    // The script answers modal windows in the order they open: first the generator dialog through
    // this handler, then the file browser it opens, then the message about the invalid name.
    TModalScript script;
    script.Handle([&](QWidget* w) {
        auto* d = qobject_cast<TFrmSinglePartActorGen*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Single-Part Actor Generator");
        QPushButton* ok = Button(d, "generate");
        EXPECT_FALSE(ok->isEnabled()) << "no file yet";
        // The browse click is answered by script.Browse with workshop.mpd. After it returns, the
        // sub-model list is already filled from that file.
        Button(d, "browse")->click(); // the file browser, answered by the next step
        auto* subs = d->findChild<QListWidget*>("subModels");
        ASSERT_EQ(subs->count(), 3);
        EXPECT_TRUE(d->findChild<QCheckBox*>("useSubModels")->isChecked());
        Button(d, "none")->click();
        EXPECT_FALSE(ok->isEnabled()) << "no sub-model chosen";
        Button(d, "all")->click();
        // Unchecks the first entry, bench, so only crate and post stay chosen. That is why exactly
        // two actors exist afterwards.
        subs->item(0)->setCheckState(Qt::Unchecked);
        EXPECT_TRUE(ok->isEnabled());
        d->findChild<QLineEdit*>("name")->setText("shop");
        d->findChild<QLineEdit*>("centerName")->setText("base");
        d->findChild<QDoubleSpinBox*>("y")->setValue(24);
        d->resize(520, 480);
        const fs::path shot = qvtest::BinDir() / "prop-generator.png";
        EXPECT_TRUE(d->grab().save(QString::fromStdString(shot.string())));
        // The colon makes the generated name "shop:Crate" invalid. The dialog must refuse it, stay
        // open and create no actor. The script answers the resulting message.
        d->findChild<QLineEdit*>("name")->setText("shop:");
        ok->click(); // refused: the message comes next
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(actors.Count(), 0);
        d->findChild<QLineEdit*>("name")->setText("shop");
        ok->click();
    });
    script.Browse(files.Path().string() + "/", "workshop.mpd");
    script.Answer("\"shop:Crate\" is not a valid object name.", TMsgButton::Ok);
    // The handler is queued on the main window with a zero timer so that this function reaches
    // script.Wait. Wait runs the events while the modal windows are answered.
    QTimer::singleShot(0, studio.MainWindow(),
                       [generate] { generate->handler(WindowManager->CurrentWorkspace()); });
    script.Wait(60000);
    ASSERT_TRUE(script.Done());

    // One actor is made for each checked sub-model. The name is the prefix "shop" followed by the
    // capitalised sub-model name, for example crate.ldr gives "shopCrate".
    ASSERT_EQ(actors.Count(), 2);
    TActor* crate = actors.FindActor("shopCrate");
    ASSERT_NE(crate, nullptr);
    // A sub-model part is referred to by the file path, a question mark and the sub-model's name
    // inside the file.
    EXPECT_EQ(crate->MainPart()->File(), (files / "workshop.mpd").string() + "?crate.ldr");
    ASSERT_NE(crate->CenterPoint(), nullptr);
    EXPECT_EQ(crate->CenterPoint()->GetName(), "base");
    // The y value of 24 set in the dialog becomes the centre point's position.
    EXPECT_EQ(crate->CenterPoint()->Position().y, 24);
    EXPECT_NE(actors.FindActor("shopPost"), nullptr);
    EXPECT_EQ(Config->singlePartCenterName, "base") << "remembered for the next time";
}

TEST_F(PropGenerator, MinifigTemplatesAreAddedAppliedRenamedAndKeptInTheConfiguration) {
    TQVXPackage& package = StartWithPackage();
    TMiniFigGenMan& man = MiniFigGenManager();
    // Fills the part lists for each slot from the generator file and the minifig parts folder, so
    // that the dialog has parts to choose from.
    man.BuildPartLists(TMiniFigGenMan::GeneratorFile(*Config), MiniFigPartsFolder(), LDLibrary->FolderIndex(),
                       Logger());
    // Drops any templates loaded from the configuration. The size checks and the saved first
    // template below rely on starting with none.
    man.templates.clear();
    // Held in a unique_ptr so it can be destroyed at a chosen point, before the configuration is
    // read back.
    auto dialog = std::make_unique<TMiniFigDialog>(package, man);
    TMiniFigDialog& d = *dialog;
    d.show();
    auto* parts = d.findChild<QListWidget*>("parts");
    d.SelectSlot(mfsHeadAso);
    // The hat is picked by its part file name at the end of the item text, and exactly one item
    // must match.
    const auto hat = parts->findItems("(3624.dat)", Qt::MatchEndsWith);
    ASSERT_EQ(hat.size(), 1);
    parts->setCurrentItem(hat[0]);
    EXPECT_FALSE(Button(&d, "applyTemplate")->isEnabled()) << "no template yet";

    {
        TModalScript script;
        // The two answers are used in order: "Police" for the new template's name, then "Officer"
        // when the template is renamed.
        script.Answer("Name", TMsgButton::Ok, -1, "Police");
        script.Answer("New Name", TMsgButton::Ok, -1, "Officer");
        // Clicked from a queued timer so that WaitFor can process events while the name prompt is
        // answered by the script.
        QTimer::singleShot(0, &d, [&] { Button(&d, "addTemplate")->click(); });
        ASSERT_TRUE(qvtest::WaitFor([&] { return man.templates.size() == 1; }, 20000));
        EXPECT_EQ(man.templates[0].name, "Police");
        EXPECT_EQ(man.templates[0].file[mfsHeadAso], "3624.dat");
        EXPECT_EQ(d.findChild<QComboBox*>("templates")->currentText(), "Police");

        // Another hat, then the template puts the police hat back.
        parts->setCurrentRow(parts->count() - 1); // "(None)"
        EXPECT_EQ(d.Figure().states[mfsHeadAso].index, -1);
        Button(&d, "applyTemplate")->click();
        EXPECT_EQ(d.Figure().states[mfsHeadAso].file, "3624.dat");
        // Applying the template selects the hat again in the parts list, not only in the figure.
        EXPECT_EQ(parts->currentItem()->text().toStdString().find("(3624.dat)") != std::string::npos, true);

        QTimer::singleShot(0, &d, [&] { Button(&d, "renameTemplate")->click(); });
        script.Wait(20000);
        ASSERT_TRUE(script.Done());
        EXPECT_EQ(man.templates[0].name, "Officer");
    }

    // A file that is not in the list selects none.
    man.templates[0].file[mfsHeadAso] = "NOSUCHHAT.dat";
    Button(&d, "applyTemplate")->click();
    EXPECT_EQ(d.Figure().states[mfsHeadAso].index, -1);
    EXPECT_TRUE(d.Figure().states[mfsHeadAso].file.empty());
    // Restored so that the configuration written on close holds the real hat.
    man.templates[0].file[mfsHeadAso] = "3624.dat";

    dialog.reset(); // closing writes the settings back
    // The saved form is a Templates element with one Template child per template. Each slot is a
    // child named after it, such as HeadAso, with the part file in LDPartName.
    const TKQXMLElement* saved = Config->MiniFigGenElement()->FindChild("Templates")->FindChild("Template");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetAttribute("name"), "Officer");
    EXPECT_EQ(saved->FindChild("HeadAso")->GetAttribute("LDPartName"), "3624.dat");

    // Delete asks first.
    TMiniFigDialog again(package, man);
    again.show();
    EXPECT_EQ(again.findChild<QComboBox*>("templates")->currentText(), "Officer");
    TModalScript confirm;
    confirm.Answer("delete the template \"Officer\"", TMsgButton::Yes);
    QTimer::singleShot(0, &again, [&] { Button(&again, "deleteTemplate")->click(); });
    confirm.Wait(20000);
    ASSERT_TRUE(confirm.Done());
    EXPECT_TRUE(man.templates.empty());
    // With no template left, delete is disabled.
    EXPECT_FALSE(Button(&again, "deleteTemplate")->isEnabled());
}

} // namespace
