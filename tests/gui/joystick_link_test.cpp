// A puppeteer's first steps with a joystick (an SDL virtual one): the Input Devices node lists it, the link
// dialog ties its first axis to the demo minifigure's head angle through the element list dialog, the
// panel puts Play and Stop on two buttons, and while the demo plays the head follows the stick. Started
// with -nojoysticks, the node says joysticks are not read.
#include "anim/ani_elements.h"
#include "anim/animation.h"
#include "anim/freehand_action.h"
#include "anim/sequences.h"
#include "app/message_keys.h"
#include "input/control_panel_nodes.h"
#include "input/control_panels.h"
#include "input/input_manager.h"
#include "model/inspector_items.h"
#include "model/object_manager.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "model/tree_nodes.h"
#include "tests/gui/modal_script.h"
#include "tests/gui/studio_test.h"
#include "tests/input/virtual_joystick.h"
#include "ui/anim/control_board.h"
#include "ui/anim/element_list_dialog.h"
#include "ui/common/property_inspector.h"
#include "ui/common/studio_managers.h"
#include "ui/input/input_devices_panel.h"
#include "ui/input/joystick_link_dialog.h"
#include "ui/workspace/window_manager.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace qv;
using qvtest::DemoAnimation;
using qvtest::HeadAngle;
using qvtest::WaitFor;

TFrmeInputDevices* OpenInputDevices(TFrmWorkSpace* main) {
    main->SelectObject(&ObjectManager->InputDevices());
    TFrmeInputDevices* panel = nullptr;
    WaitFor([&] { return (panel = main->findChild<TFrmeInputDevices*>()) != nullptr; }, 5000);
    return panel;
}

// The studio on a first start with a virtual stick (6 axes, 4 buttons, a hat) plugged in.
class JoystickLink : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sdl.ok);
        ASSERT_TRUE(stick.Ok());
        main = qvtest::StartFirstTime(studio);
        ASSERT_NE(main, nullptr);
    }

    qv::test::SdlJoystickSystem sdl;
    qv::test::VirtualJoystick stick{"Virtual Stick", 6, 4, 1};
    qvtest::TTempDir home;
    qvtest::TScopedEnv homeEnv{"QUARVENITH_HOME", home.Path().c_str()};
    const fs::path starter = qvtest::BinDir() / "ldraw-starter";
    qvtest::TScopedEnv ldrawEnv{"LDRAWDIR", starter.c_str()};
    TStudio studio;
    TFrmWorkSpace* main = nullptr;
};

TEST_F(JoystickLink, TheHeadFollowsTheStickAndButtonsPlayAndStop) {
    TInputManager* input = studio.Input();
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->ActiveCount(), 1) << "the virtual stick was found at start";
    TAnimation* demo = DemoAnimation();
    ASSERT_NE(demo, nullptr);
    TAniElmAna* head = HeadAngle(*demo);
    ASSERT_NE(head, nullptr);
    demo->Playback().SetMode(pmStop);

    TFrmeInputDevices* panel = OpenInputDevices(main);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->Status()->text().contains("1 joystick(s) connected"))
        << panel->Status()->text().toStdString();
    ASSERT_EQ(panel->List()->topLevelItemCount(), 1);
    EXPECT_EQ(panel->List()->topLevelItem(0)->text(0).toStdString(), "Virtual Stick");
    EXPECT_EQ(panel->List()->topLevelItem(0)->childCount(), 6 + 4);

    // Axis 1 to the head, through the link dialog and the element list dialog.
    panel->List()->setCurrentItem(panel->List()->topLevelItem(0)->child(0));
    const std::string path = head->GetPath();
    qvtest::TModalScript script;
    script.Handle([&](QWidget* w) {
        auto* d = qobject_cast<TfrmJoystickLink*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Inputs()->currentText().toStdString(), "Axis 1");
        EXPECT_EQ(d->CurrentAnimation(), demo);
        // The element row's label underlines its mnemonic rather than showing "&".
        int labels = 0;
        for (QLabel* l : d->findChildren<QLabel*>())
            if (l->text() == "&Element:") {
                EXPECT_EQ(l->buddy(), d->ChooseButton());
                ++labels;
            }
        EXPECT_EQ(labels, 1);
        stick.SetAxis(0, 32767);
        WaitFor([&] { return input->At(0).profile.axes[0].value == 1.0; }, 2000);
        if (const char* shot = std::getenv("QV_JOYSTICK_LINK_SHOT")) {
            QApplication::processEvents();
            d->grab().save(QString::fromUtf8(shot));
        }
        // The element list opens inside this dialog's own loop: once it closed, the choice shows here.
        QTimer::singleShot(0, d, [d, path] {
            d->ChooseButton()->click();
            EXPECT_EQ(d->Element()->text().toStdString(), path);
            d->OkButton()->click();
        });
    });
    script.Handle([&](QWidget* w) {
        auto* d = qobject_cast<TfrmAniElmList*>(w);
        ASSERT_NE(d, nullptr);
        d->findChild<QPushButton*>("showAll")->click();
        for (QListWidgetItem* criterion : d->Criteria()->findItems("Joint Angles", Qt::MatchExactly))
            criterion->setCheckState(Qt::Checked);
        const QList<QListWidgetItem*> lines =
            d->Elements()->findItems(QString::fromStdString(path), Qt::MatchExactly);
        ASSERT_EQ(lines.size(), 1) << path;
        d->Elements()->scrollToItem(lines[0]);
        QTest::mouseClick(d->Elements()->viewport(), Qt::LeftButton, {},
                          d->Elements()->visualItemRect(lines[0]).center());
        EXPECT_EQ(d->Selection()->text().toStdString(), path);
        d->OkButton()->click();
    });
    QTimer::singleShot(0, panel, [panel] { panel->LinkButton()->click(); });
    script.Wait();
    ASSERT_TRUE(script.Done());
    TJoystick& joystick = input->At(0);
    ASSERT_EQ(joystick.links.axes.size(), 1u);
    EXPECT_EQ(joystick.links.axes[0].element, path);
    EXPECT_EQ(joystick.links.animation.Get(), demo);

    // Play on button 1, Stop on button 2, in the panel's settings.
    panel = OpenInputDevices(main);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->CommandBox(0), nullptr);
    panel->CommandBox(0)->setCurrentIndex(jcPlay);
    panel->CommandBox(1)->setCurrentIndex(jcStop);
    EXPECT_EQ(joystick.profile.buttons[0].command, jcPlay);
    // A take armed on the joystick records the head while it plays.
    panel->List()->setCurrentItem(panel->List()->topLevelItem(0));
    ASSERT_TRUE(panel->RecordButton()->isEnabled());
    panel->RecordButton()->click();
    EXPECT_EQ(input->TakeArmedOn(), &joystick);
    TSequence* sequence = demo->MainSequence();
    ASSERT_NE(sequence, nullptr);
    const int channelsBefore = sequence->Channels().Count();

    stick.SetButton(0, true);
    ASSERT_TRUE(WaitFor([&] { return demo->Playback().Running(); }, 5000)) << "button 1 plays";
    stick.SetButton(0, false);
    const int32_t from = demo->Playback().CurrentFrame();
    for (const auto& [position, expected] : {std::pair{Sint16(-32768), head->Min()},
                                             {Sint16(32767), head->Max()},
                                             {Sint16(0), (head->Min() + head->Max()) / 2}}) {
        stick.SetAxis(0, position);
        EXPECT_TRUE(WaitFor([&] { return std::abs(head->Value() - expected) < 1e-6; }, 5000))
            << "the head follows the stick to " << expected << ", has " << head->Value();
        // Held for a few frames, so the take sees it.
        const int32_t at = demo->Playback().CurrentFrame();
        WaitFor([&] { return demo->Playback().CurrentFrame() >= at + 2; }, 2000);
    }
    EXPECT_GT(demo->Playback().CurrentFrame(), from) << "while the animation plays";
    stick.SetButton(1, true);
    EXPECT_TRUE(WaitFor([&] { return !demo->Playback().Running(); }, 5000)) << "button 2 stops";
    stick.SetButton(1, false);
    // The profile went to the configuration.
    EXPECT_EQ(input->At(0).profile.buttons[1].command, jcStop);
    // The stop wrote the take: a drawn curve of the head on a new channel, through both ends of its range.
    ASSERT_TRUE(WaitFor([&] { return input->TakeArmedOn() == nullptr; }, 5000)) << "the take is written";
    EXPECT_NE(input->TakeMessage().find("Take written: 1 curve(s)"), std::string::npos)
        << input->TakeMessage();
    ASSERT_EQ(sequence->Channels().Count(), channelsBefore + 1);
    TAniActions& actions = sequence->Channels().At(channelsBefore)->Actions();
    ASSERT_EQ(actions.Count(), 1);
    auto* take = dynamic_cast<TFreeHandAniAction*>(actions.At(0));
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(take->Gen().target, head);
    const std::vector<double>& samples = take->Samples().Samples();
    EXPECT_NEAR(*std::min_element(samples.begin(), samples.end()), head->Min(), 0.01);
    EXPECT_NEAR(*std::max_element(samples.begin(), samples.end()), head->Max(), 0.01);
}

// A panel of the demo: the tree shows its group and control below the animation's Control Panels, the
// control's record shows the head's range and value in the inspector, and the board's "Link to
// Joystick..." ties the group to the stick, whose first axis then turns the head.
TEST_F(JoystickLink, TheBoardLinksItsGroupAndTheTreeShowsThePanel) {
    TInputManager* input = studio.Input();
    ASSERT_NE(input, nullptr);
    TAnimation* demo = DemoAnimation();
    ASSERT_NE(demo, nullptr);
    TAniElmAna* head = HeadAngle(*demo);
    ASSERT_NE(head, nullptr);

    // Panel "Desk", group "Head" with the head's angle on its first fader, as the editor stores it.
    std::shared_ptr<TControlPanelSet> panels = input->Panels(*demo);
    TControlPanel& desk = panels->panels.emplace_back();
    desk.name = "Desk";
    TControlGroup& group = desk.groups.emplace_back();
    group.name = "Head";
    group.AddControl(demo->Elements(), head, 0x000000FF);
    ASSERT_TRUE(panels->Save(*demo));

    TControlPanels& container = demo->ControlPanels();
    ASSERT_TRUE(WaitFor([&] { return container.ChildCount() == 1; }, 5000)) << "the tree shows the panel";
    TQVXObject* groupNode = container.ChildAt(0)->ChildAt(0)->ChildAt(0);
    ASSERT_NE(groupNode, nullptr);
    EXPECT_EQ(groupNode->GetCaption(), "Control Group: Head");
    auto* control = dynamic_cast<TControlNode*>(groupNode->ChildAt(0)->ChildAt(0));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetName(), head->GetPath());

    main->SelectObject(control);
    TPropertyInspector* inspector = main->Inspector();
    ASSERT_NE(inspector, nullptr);
    QStringList captions;
    ASSERT_TRUE(WaitFor(
        [&] {
            captions.clear();
            for (QTreeWidgetItemIterator it(inspector); *it; ++it)
                captions << (*it)->text(0);
            return captions.contains("Tag Color");
        },
        5000));
    for (const char* caption : {"Element", "Tag Color", "Minimum", "Maximum", "Rest Value", "Value"})
        EXPECT_TRUE(captions.contains(caption)) << caption << " in " << captions.join(", ").toStdString();
    // The tag colour's button opens the colour dialog; the colour chosen is the control's.
    {
        TQVXObjectData* tag = nullptr;
        for (const TInspectorItem& item : BuildInspectorItems(control->RootData()))
            if (item.caption == "Tag Color") tag = item.record;
        ASSERT_NE(tag, nullptr);
        qvtest::TModalScript colour;
        colour.Handle([](QWidget* w) {
            auto* d = qobject_cast<QColorDialog*>(w);
            ASSERT_NE(d, nullptr);
            d->setCurrentColor(QColor(0, 128, 255));
            d->accept();
        });
        QTimer::singleShot(0, main, [tag] { tag->RunEditAction(); });
        colour.Wait();
        ASSERT_TRUE(colour.Done());
        EXPECT_EQ(panels->panels[0].groups[0].controls[0].tagColor, 0x00FF8000u);
    }
    if (const char* shot = std::getenv("QV_CONTROL_TREE_SHOT")) {
        QApplication::processEvents();
        main->grab().save(QString::fromUtf8(shot));
    }

    // The board of the demo's panels; its Link to Joystick picks the stick for the current group.
    container.ShowWindow(WindowManager->CurrentWorkspace());
    TFrmeControlPanelWindow* board = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            board = main->findChild<TFrmeControlPanelWindow*>();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (!board) board = qobject_cast<TFrmeControlPanelWindow*>(w);
            return board != nullptr;
        },
        5000));
    QPushButton* link = board->findChild<QPushButton*>("linkJoystick");
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(link->isVisible() && link->isEnabled());
    qvtest::TModalScript script;
    script.Handle([&](QWidget* w) {
        auto* d = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->comboBoxItems(), QStringList{"Virtual Stick"});
        d->setTextValue("Virtual Stick");
        d->accept();
    });
    QTimer::singleShot(0, link, [link] { link->click(); });
    script.Wait();
    ASSERT_TRUE(script.Done());
    TJoystick& joystick = input->At(0);
    EXPECT_EQ(joystick.links.animation.Get(), demo);
    EXPECT_TRUE(joystick.links.controlGroup.ends_with(":Desk:Head")) << joystick.links.controlGroup;
    ASSERT_EQ(input->LinkedGroup(joystick), &panels->panels[0].groups[0]);

    // Axis 1 drives control 1 of the group while the demo plays.
    demo->Playback().SetMode(pmPlay);
    for (const auto& [position, expected] :
         {std::pair{Sint16(32767), head->Max()}, {Sint16(-32768), head->Min()}}) {
        stick.SetAxis(0, position);
        EXPECT_TRUE(WaitFor([&] { return std::abs(head->Value() - expected) < 1e-6; }, 5000))
            << "the head follows the group's first axis to " << expected << ", has " << head->Value();
    }
    demo->Playback().SetMode(pmStop);
}

class JoystickSwitch : public qvtest::TStudioTest {};

TEST_F(JoystickSwitch, StartedWithNoJoysticksTheNodeSaysSo) {
    TFrmWorkSpace* main = Start({}, {"-nojoysticks"});
    ASSERT_NE(main, nullptr);
    ASSERT_NE(studio.Input(), nullptr);
    EXPECT_FALSE(studio.Input()->Live());
    TFrmeInputDevices* panel = OpenInputDevices(main);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->Status()->text().contains("-nojoysticks")) << panel->Status()->text().toStdString();
    EXPECT_FALSE(panel->LinkButton()->isEnabled()) << "nothing to link";
}

// An animation's own "Link to Joystick..." opens the link dialog on that animation.
TEST_F(JoystickSwitch, AnAnimationsLinkCommandOpensTheDialogOnIt) {
    TFrmWorkSpace* main = Start({}, {"-nojoysticks"});
    ASSERT_NE(main, nullptr);
    TQVXPackage& package = PackageManager->NewPackageIn(false);
    auto& animations = *dynamic_cast<TAnimations*>(package.Container(TStdContainer::Animations));
    auto* animation = dynamic_cast<TAnimation*>(animations.NewItem(WindowManager->CurrentWorkspace()));
    ASSERT_NE(animation, nullptr);
    const TQVXCommand* link = nullptr;
    for (int i = 0; i < animation->CommandCount(); ++i)
        if (animation->CommandAt(i)->captionKey == mkObjActLinkToJoystick) link = animation->CommandAt(i);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->IsEnabled());
    qvtest::TModalScript script;
    script.Handle([&](QWidget* w) {
        auto* d = qobject_cast<TfrmJoystickLink*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->CurrentAnimation(), animation);
        d->reject();
    });
    const auto handler = link->handler;
    QTimer::singleShot(0, main, [handler] { handler(nullptr); });
    script.Wait();
    EXPECT_TRUE(script.Done());
}

} // namespace
