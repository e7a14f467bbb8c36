// A new user's first tablet session in the real studio: Window > Tablet... opens the tablet window with the
// default sheet, the sheet prints to a PDF file, two pen taps calibrate it, the window links the sheet to
// the demo animation and a control group on the minifigure's head, a pen stroke on the printed play
// button starts playback, and a stroke on the sheet's first analogue control turns the head.
#include "anim/ani_elements.h"
#include "anim/animation.h"
#include "anim/playback.h"
#include "app/config.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform_headless.h"
#include "input/control_panels.h"
#include "input/input_manager.h"
#include "input/tablet_links.h"
#include "model/object_data.h"
#include "model/object_manager.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "model/project_manager.h"
#include "model/tree_nodes.h"
#include "tests/gui/studio_test.h"
#include "ui/common/property_inspector.h"
#include "ui/common/studio_managers.h"
#include "ui/input/sheet_painter.h"
#include "ui/input/tablet_node.h"
#include "ui/input/tablet_studio.h"
#include "ui/input/tablet_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointingDevice>
#include <QPushButton>
#include <QTabletEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace qv;
using qvtest::DemoAnimation;
using qvtest::HeadAngle;
using qvtest::WaitFor;



const QPointingDevice* Pen() {
    static auto* pen = new QPointingDevice(
        "Test pen", 4343, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    return pen;
}

void Send(QWidget& w, QEvent::Type type, QPointF pos, double pressure) {
    QTabletEvent e(type, Pen(), pos, w.mapToGlobal(pos), pressure, 0, 0, 0, 0, 0, Qt::NoModifier,
                   type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton,
                   type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
    QApplication::sendEvent(&w, &e);
}

void Tap(QWidget& w, QPointF pos) {
    Send(w, QEvent::TabletPress, pos, 0.8);
    Send(w, QEvent::TabletRelease, pos, 0.0);
}

TTabletWindow* TabletWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "TabletWindow") return dynamic_cast<TTabletWindow*>(w);
    return nullptr;
}

// Each session starts the studio for the first time in a fresh home, on the starter library.
class TabletPuppet : public ::testing::Test {
protected:
    qvtest::TTempDir home;
    qvtest::TScopedEnv homeEnv{"QUARVENITH_HOME", home.Path().c_str()};
    const fs::path starter = qvtest::BinDir() / "ldraw-starter";
    qvtest::TScopedEnv ldrawEnv{"LDRAWDIR", starter.c_str()};
    TStudio studio;
};

TEST_F(TabletPuppet, PrintCalibrateLinkThenPlayAndTurnTheHeadWithThePen) {
    TFrmWorkSpace* main = qvtest::StartFirstTime(studio);
    ASSERT_NE(main, nullptr);
    TAnimation* demo = DemoAnimation();
    ASSERT_NE(demo, nullptr);
    TAniElmAna* head = HeadAngle(*demo);
    ASSERT_NE(head, nullptr);
    demo->Playback().SetMode(pmStop);
    ASSERT_NE(studio.Input()->Tablet(), nullptr) << "the input manager started the tablet";

    // A control group with the head as its first control, as the control panel window stores it.
    {
        TControlPanelSet panels;
        panels.Load(*demo);
        panels.panels.emplace_back();
        panels.panels.back().name = "Puppet";
        panels.panels.back().groups.emplace_back();
        TControlGroup& group = panels.panels.back().groups.back();
        group.name = "Head";
        group.AddControl(demo->Elements(), head, 0);
        ASSERT_TRUE(panels.Save(*demo));
    }

    auto* open = main->findChild<QAction*>("actWinTablet");
    ASSERT_NE(open, nullptr);
    open->trigger();
    TTabletWindow* window = TabletWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }, 5000));
    window->resize(1000, 720);
    QApplication::processEvents();
    TTablet& tablet = *studio.Input()->Tablet();
    ASSERT_TRUE(tablet.Sheet().loaded) << "the shipped default sheet";
    EXPECT_STREQ(tablet.StatusKey(), "TabletNeedsCalibration");

    // Printed to PDF, as the print menu's PDF entry writes it.
    const QString pdf = QString::fromStdString((home.Path() / "sheet.pdf").string());
    ASSERT_TRUE(PrintTabletSheetToPdf(tablet.Sheet(), pdf));
    EXPECT_GT(QFile(pdf).size(), 1000);

    // The paper lies below the window's bars at 3 pixels per millimetre; its marks are 5 mm in.
    const double k = 3;
    const QPointF corner(40, window->findChild<QWidget*>("bars")->geometry().bottom() + 20);
    auto at = [&](double xMm, double yMm) { return corner + QPointF(xMm * k, yMm * k); };
    window->findChild<QPushButton*>("calibrate")->click();
    EXPECT_STREQ(tablet.StatusKey(), "TabCalibrationCircles");
    Tap(*window, at(5, 5));
    Tap(*window, at(205, 143));
    ASSERT_EQ(tablet.State(), tsCalibrated);

    // Links: the demo animation and, for the sheet's first group, the head's control group.
    TTabletLinks& links = *studio.Input()->TabletLinks();
    QComboBox* animation = window->AnimationBox();
    const int demoRow = animation->findText(QString::fromStdString(TInputManager::AnimationPath(*demo)));
    ASSERT_GT(demoRow, 0);
    animation->setCurrentIndex(demoRow);
    EXPECT_EQ(links.Animation(), demo);
    QComboBox* group = window->GroupBox(0);
    ASSERT_NE(group, nullptr);
    const int groupRow =
        group->findText(QString::fromStdString(TTabletLinks::GroupPath(*demo, "Puppet:Head")));
    ASSERT_GT(groupRow, 0);
    group->setCurrentIndex(groupRow);
    ASSERT_EQ(links.Groups().SlotCount(), 1);
    EXPECT_TRUE(window->findChild<QLabel*>("status")->text().contains("Demo"));

    // The play button (92, 2) + 16 x 14 inside the 10 mm margin: a stroke starts playback.
    Send(*window, QEvent::TabletPress, at(10 + 100, 10 + 9), 0.7);
    Send(*window, QEvent::TabletMove, at(10 + 101, 10 + 9), 0.7);
    Send(*window, QEvent::TabletRelease, at(10 + 101, 10 + 9), 0.0);
    EXPECT_EQ(demo->Playback().Mode(), pmPlay);
    demo->Playback().SetMode(pmStop);

    // The first analogue control (4, 52) + 12 x 70, vertical: its slider zone starts 55% down. A stroke
    // from there down to 16.5 mm below the zone's edge sets the head to 1 - 16.5 / 31.5 of its range.
    const double before = head->Value();
    Send(*window, QEvent::TabletPress, at(10 + 10, 10 + 92), 0.7);
    for (double y = 92; y <= 52 + 38.5 + 16.5; y += 1.5)
        Send(*window, QEvent::TabletMove, at(10 + 10, 10 + y), 0.7);
    Send(*window, QEvent::TabletRelease, at(10 + 10, 10 + 52 + 38.5 + 16.5), 0.0);
    const double expected = head->Min() + (1 - 16.5 / 31.5) * (head->Max() - head->Min());
    EXPECT_NEAR(head->Value(), expected, 0.5);
    EXPECT_GT(std::abs(head->Value() - before), 1.0) << "the head turned";

    window->update();
    QApplication::processEvents();
    if (const char* shot = std::getenv("QV_TABLET_PUPPET_SHOT")) window->grab().save(QString::fromUtf8(shot));
}

// What the object tree's context menu of an object offers under an action's name.
struct TMenuCommand {
    bool found = false, enabled = false, beforePlayback = false;
    QString tip;
};

// Opens the object's context menu in the tree and triggers the action `name` when it is enabled.
TMenuCommand RunTreeCommand(TFrmWorkSpace& main, TQVXObject& object, const QString& name) {
    main.SelectObject(&object);
    auto* tree = main.findChild<QTreeWidget*>("objectTree");
    QTreeWidgetItem* node = main.NodeOf(&object);
    TMenuCommand command;
    if (!tree || !node) return command;
    tree->scrollToItem(node);
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        const QList<QAction*> actions = menu->actions();
        QAction* action = menu->findChild<QAction*>(name);
        if (action) {
            command.found = true;
            command.enabled = action->isEnabled();
            command.tip = action->toolTip();
            const QString playback = QString::fromStdString(KeyText(mkPlaybackControl));
            const auto at = std::find_if(actions.begin(), actions.end(),
                                         [&](QAction* a) { return a->menu() && a->text() == playback; });
            command.beforePlayback = at != actions.end() && actions.indexOf(action) < actions.indexOf(*at);
        }
        // The first menu only: the command as a user with a tablet sees it.
        if (const char* shot = std::getenv("QV_TABLET_LINK_MENU_SHOT");
            shot && action && !QFile::exists(shot))
            menu->grab().save(QString::fromUtf8(shot));
        menu->close();
        if (action && action->isEnabled()) action->trigger();
    });
    emit tree->customContextMenuRequested(tree->visualItemRect(node).center());
    return command;
}

// The demo animation's "Link to Tablet..." in the object tree: the animation, then a control group into
// the sheet's second group; a cancel in the group choice links nothing; off with -notablet.
TEST_F(TabletPuppet, LinkToTabletCommandOfTheDemoAnimation) {
    TFrmWorkSpace* main = qvtest::StartFirstTime(studio);
    ASSERT_NE(main, nullptr);
    TAnimation* demo = DemoAnimation();
    ASSERT_NE(demo, nullptr);
    TAniElmAna* head = HeadAngle(*demo);
    ASSERT_NE(head, nullptr);
    TTablet& tablet = *studio.Input()->Tablet();
    TTabletLinks& links = *studio.Input()->TabletLinks();
    ASSERT_GE(tablet.Sheet().GroupCount(), 2) << "the default sheet names two groups";
    int groupChoice = 0; // the Puppet:Head group comes last
    {
        TControlPanelSet panels;
        panels.Load(*demo);
        for (const TControlPanel& p : panels.panels)
            groupChoice += static_cast<int>(p.groups.size());
        panels.panels.emplace_back();
        panels.panels.back().name = "Puppet";
        panels.panels.back().groups.emplace_back();
        panels.panels.back().groups.back().name = "Head";
        panels.panels.back().groups.back().AddControl(demo->Elements(), head, 0);
        ASSERT_TRUE(panels.Save(*demo));
        ++groupChoice;
    }

    TScriptedMessageDialog dialog;
    struct TScope {
        IMessageDialog* saved = Platform().dialog;
        ~TScope() { Platform().dialog = saved; }
    } scope;
    Platform().dialog = &dialog;

    // The animation itself: linked, and the tablet (not calibrated yet) says it is not ready.
    dialog.Answer(TMsgButton::Ok, {}, 0);
    const TMenuCommand link = RunTreeCommand(*main, *demo, "actLinkToTablet");
    ASSERT_TRUE(link.found);
    EXPECT_TRUE(link.enabled);
    EXPECT_TRUE(link.beforePlayback) << "beside the animation's other commands, above its playback ones";
    EXPECT_EQ(links.Animation(), demo);
    ASSERT_EQ(dialog.Shown().size(), 2u);
    EXPECT_EQ(dialog.Shown()[1].text, FormatMsg(KeyText(mkTabletLinkedButNotReady),
                                                {demo->GetName(), TabletStatusText(tablet).toStdString()}));
    EXPECT_EQ(dialog.UnusedAnswers(), 0u);

    // The tablet window shows the link in its animation choice and its status line.
    TTabletWindow* window = TabletWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->AnimationBox()->currentText().toStdString(), TInputManager::AnimationPath(*demo));
    main->SelectObject(demo->Parent()); // the window alone links nothing
    main->findChild<QAction*>("actWinTablet")->trigger();
    ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }, 5000));
    EXPECT_TRUE(
        window->findChild<QLabel*>("status")->text().contains(QString::fromStdString(demo->GetName())));

    // A control group: the user picks the sheet's second group for it.
    dialog.Answer(TMsgButton::Ok, {}, groupChoice);
    dialog.Answer(TMsgButton::Ok, {}, 1);
    ASSERT_TRUE(RunTreeCommand(*main, *demo, "actLinkToTablet").found);
    const std::string groupPath = TTabletLinks::GroupPath(*demo, "Puppet:Head");
    ASSERT_GE(links.Groups().SlotCount(), 2);
    EXPECT_EQ(links.Groups().Slot(1).path, groupPath);
    ASSERT_NE(window->GroupBox(1), nullptr);
    EXPECT_EQ(window->GroupBox(1)->currentText().toStdString(), groupPath);
    ASSERT_EQ(dialog.Shown().size(), 5u);
    EXPECT_EQ(dialog.Shown()[3].caption, KeyText(mkSelectGroup));
    EXPECT_EQ(dialog.Shown()[4].text, FormatMsg(KeyText(mkTabletLinkedButNotReady),
                                                {"Head", TabletStatusText(tablet).toStdString()}));

    // Cancelled in the group choice: nothing more is linked and nothing is said.
    links.Groups().Unlink(1);
    dialog.Answer(TMsgButton::Ok, {}, groupChoice);
    dialog.Answer(TMsgButton::Cancel, {}, 0);
    RunTreeCommand(*main, *demo, "actLinkToTablet");
    EXPECT_TRUE(links.Groups().SlotCount() < 1 || links.Groups().Slot(0).path.empty());
    EXPECT_TRUE(links.Groups().SlotCount() < 2 || links.Groups().Slot(1).path.empty());
    EXPECT_EQ(dialog.Shown().size(), 7u);
    EXPECT_EQ(dialog.UnusedAnswers(), 0u);

    // Tablet input switched off (-notablet): the command is there, disabled, and says why.
    tablet.Initialise(false, nullptr);
    const TMenuCommand off = RunTreeCommand(*main, *demo, "actLinkToTablet");
    EXPECT_TRUE(off.found);
    EXPECT_FALSE(off.enabled);
    EXPECT_TRUE(off.tip.contains("-notablet")) << off.tip.toStdString();
    EXPECT_EQ(dialog.Shown().size(), 7u);
    tablet.Initialise(true, window);
}

// Answers the list of control groups to unlink each time it shows: unchecks the rows `uncheck`, then OK
// (or Cancel); counts how often it showed.
struct TGroupListAnswer {
    std::vector<int> uncheck;
    bool ok = true;
    int shown = 0;
    QStringList rows;
    QTimer timer;
    TGroupListAnswer() {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<QDialog*>(w);
                if (!d || d->objectName() != "selectControlGroupsToUnlink" || !d->isVisible()) continue;
                ++shown;
                auto* list = d->findChild<QListWidget*>("groups");
                rows.clear();
                for (int i = 0; list && i < list->count(); ++i)
                    rows << list->item(i)->text();
                for (int i : uncheck)
                    if (list && i < list->count()) list->item(i)->setCheckState(Qt::Unchecked);
                if (ok)
                    d->accept();
                else
                    d->reject();
            }
        });
        timer.start();
    }
};

// "Unlink from Tablet..." of the demo animation asks before each link goes: the animation link, then its
// control groups (one confirmed, several chosen in a list); a cancel stops every further question. The
// tablet window's choices set to "(none)" ask as well.
TEST_F(TabletPuppet, UnlinkFromTabletAsksAndACancelStopsTheChain) {
    TFrmWorkSpace* main = qvtest::StartFirstTime(studio);
    ASSERT_NE(main, nullptr);
    TAnimation* demo = DemoAnimation();
    ASSERT_NE(demo, nullptr);
    TAniElmAna* head = HeadAngle(*demo);
    ASSERT_NE(head, nullptr);
    TTabletLinks& links = *studio.Input()->TabletLinks();
    {
        TControlPanelSet panels;
        panels.Load(*demo);
        panels.panels.emplace_back();
        panels.panels.back().name = "Puppet";
        for (const char* name : {"Head", "Nod"}) {
            panels.panels.back().groups.emplace_back();
            panels.panels.back().groups.back().name = name;
            panels.panels.back().groups.back().AddControl(demo->Elements(), head, 0);
        }
        ASSERT_TRUE(panels.Save(*demo));
    }
    const std::string headPath = TTabletLinks::GroupPath(*demo, "Puppet:Head");
    const std::string nodPath = TTabletLinks::GroupPath(*demo, "Puppet:Nod");
    auto linkAll = [&] {
        links.LinkAnimation(demo);
        ASSERT_TRUE(links.LinkGroup(0, headPath));
        ASSERT_TRUE(links.LinkGroup(1, nodPath));
    };
    auto slotPath = [&](int slot) {
        return slot < links.Groups().SlotCount() ? links.Groups().Slot(slot).path : std::string();
    };

    TScriptedMessageDialog dialog;
    struct TScope {
        IMessageDialog* saved = Platform().dialog;
        ~TScope() { Platform().dialog = saved; }
    } scope;
    Platform().dialog = &dialog;
    TGroupListAnswer list;

    // Nothing linked: the command is there and says why it cannot act.
    const TMenuCommand none = RunTreeCommand(*main, *demo, "actUnlinkFromTablet");
    EXPECT_TRUE(none.found);
    EXPECT_FALSE(none.enabled);
    EXPECT_FALSE(none.tip.isEmpty());

    // A cancel at the animation's question: every link stays, no further question.
    linkAll();
    dialog.Answer(TMsgButton::Cancel);
    EXPECT_TRUE(RunTreeCommand(*main, *demo, "actUnlinkFromTablet").enabled);
    ASSERT_EQ(dialog.Shown().size(), 1u);
    EXPECT_NE(dialog.Shown()[0].text.find(KeyText(mkConfirmRemoveAnimationLink)), std::string::npos);
    EXPECT_EQ(links.Animation(), demo);
    EXPECT_EQ(slotPath(0), headPath);
    EXPECT_EQ(slotPath(1), nodPath);
    EXPECT_EQ(list.shown, 0);

    // No keeps the animation; of two groups the list unlinks the checked ones.
    dialog.Answer(TMsgButton::No);
    list.uncheck = {0};
    RunTreeCommand(*main, *demo, "actUnlinkFromTablet");
    EXPECT_EQ(dialog.Shown().size(), 2u);
    EXPECT_EQ(list.shown, 1);
    EXPECT_EQ(list.rows, QStringList({QString::fromStdString(headPath), QString::fromStdString(nodPath)}));
    EXPECT_EQ(links.Animation(), demo);
    EXPECT_EQ(slotPath(0), headPath);
    EXPECT_EQ(slotPath(1), "");

    // Yes unlinks the animation; the one group left is confirmed, and a cancel there keeps it.
    dialog.Answer(TMsgButton::Yes);
    dialog.Answer(TMsgButton::Cancel);
    RunTreeCommand(*main, *demo, "actUnlinkFromTablet");
    ASSERT_EQ(dialog.Shown().size(), 4u);
    EXPECT_NE(dialog.Shown()[3].text.find(KeyText(mkConfirmRemoveControlGroupLink)), std::string::npos);
    EXPECT_EQ(links.Animation(), nullptr);
    EXPECT_EQ(slotPath(0), headPath);
    dialog.Answer(TMsgButton::Yes);
    RunTreeCommand(*main, *demo, "actUnlinkFromTablet");
    EXPECT_EQ(dialog.Shown().size(), 5u);
    EXPECT_EQ(slotPath(0), "");
    EXPECT_FALSE(RunTreeCommand(*main, *demo, "actUnlinkFromTablet").enabled);

    // A cancel in the list keeps both groups.
    linkAll();
    list.ok = false;
    dialog.Answer(TMsgButton::No);
    RunTreeCommand(*main, *demo, "actUnlinkFromTablet");
    EXPECT_EQ(list.shown, 2);
    EXPECT_EQ(slotPath(0), headPath);
    EXPECT_EQ(slotPath(1), nodPath);

    // The tablet window: "(none)" in a choice asks; a cancel shows the link again, yes removes it.
    main->findChild<QAction*>("actWinTablet")->trigger();
    TTabletWindow* window = TabletWindow();
    ASSERT_NE(window, nullptr);
    window->FillLinks();
    ASSERT_NE(window->GroupBox(1), nullptr);
    const size_t asked = dialog.Shown().size();
    dialog.Answer(TMsgButton::Cancel);
    window->AnimationBox()->setCurrentIndex(0);
    EXPECT_EQ(links.Animation(), demo);
    EXPECT_EQ(window->AnimationBox()->currentText().toStdString(), TInputManager::AnimationPath(*demo));
    dialog.Answer(TMsgButton::Yes);
    window->AnimationBox()->setCurrentIndex(0);
    EXPECT_EQ(links.Animation(), nullptr);
    dialog.Answer(TMsgButton::Cancel);
    window->GroupBox(1)->setCurrentIndex(0);
    EXPECT_EQ(slotPath(1), nodPath);
    EXPECT_EQ(window->GroupBox(1)->currentText().toStdString(), nodPath);
    dialog.Answer(TMsgButton::Yes);
    window->GroupBox(1)->setCurrentIndex(0);
    EXPECT_EQ(slotPath(1), "");
    ASSERT_EQ(dialog.Shown().size(), asked + 4);
    EXPECT_EQ(dialog.Shown()[asked].text, KeyText(mkConfirmRemoveAnimationLink));
    EXPECT_EQ(dialog.Shown()[asked + 2].text, KeyText(mkConfirmRemoveControlGroupLink));
    EXPECT_EQ(dialog.UnusedAnswers(), 0u);
}

// The tablet is a node below the input devices in the object tree: selected, the inspector shows its
// settings by their captions; a threshold edited to 0 becomes 1 in the inspector, the tablet and the
// configuration, and switching the tablet off there reaches the tablet.
TEST_F(TabletPuppet, TabletNodeShowsItsSettingsInTheInspector) {
    TFrmWorkSpace* main = qvtest::StartFirstTime(studio);
    ASSERT_NE(main, nullptr);
    TTablet& tablet = *studio.Input()->Tablet();
    TInputDevices& devices = StudioManagers().objects->InputDevices();
    TTabletObj* node = nullptr;
    for (int i = 0; i < devices.ChildCount(); ++i)
        if (auto* t = dynamic_cast<TTabletObj*>(devices.ChildAt(i))) node = t;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(&node->Tablet(), &tablet);
    EXPECT_EQ(node->GetCaption(), KeyText(mkTablet));

    // Selected in the object tree, below the input devices.
    auto* tree = main->findChild<QTreeWidget*>("objectTree");
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem* row = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0).toStdString() == KeyText(mkTablet) && (*it)->parent() &&
            (*it)->parent()->text(0).toStdString() == KeyText(mkInputDevs))
            row = *it;
    ASSERT_NE(row, nullptr) << "the tablet node shows below the input devices";
    tree->setCurrentItem(row);
    QApplication::processEvents();
    TPropertyInspector& inspector = *main->Inspector();
    TQVXObjectData& data = *node->RootData().ChildAt(0);
    ASSERT_EQ(data.ChildCount(), 3);
    struct Case {
        int index, key;
        std::string value;
        bool readOnly;
    } cases[] = {
        {0, mkEnabled, tablet.enabled ? "true" : "false", false},
        {1, mkSheet, tablet.sheetName, true},
        {2, mkTabPressureThreshold, std::to_string(tablet.ThresholdPercent()), false},
    };
    for (const Case& c : cases) {
        TQVXObjectData& record = *data.ChildAt(c.index);
        QTreeWidgetItem* item = inspector.ItemOf(&record);
        ASSERT_NE(item, nullptr) << KeyText(c.key);
        EXPECT_EQ(item->text(0).toStdString(), KeyText(c.key));
        EXPECT_EQ(record.ValueText(), c.value) << KeyText(c.key);
        if (c.index > 0) {
            EXPECT_EQ(item->text(1).toStdString(), c.value) << KeyText(c.key);
        }
        EXPECT_EQ(record.IsReadOnly(), c.readOnly) << KeyText(c.key);
    }

    // The threshold typed as 0 in the inspector becomes 1 everywhere.
    TQVXObjectData& threshold = *data.ChildAt(2);
    QTreeWidgetItem* thresholdRow = inspector.ItemOf(&threshold);
    inspector.setCurrentItem(thresholdRow, 1);
    if (!inspector.viewport()->findChild<QLineEdit*>()) inspector.editItem(thresholdRow, 1);
    auto* line = inspector.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->setText("0");
    inspector.EndEdit();
    EXPECT_EQ(tablet.ThresholdPercent(), 1);
    EXPECT_TRUE(WaitFor([&] { return inspector.ItemOf(&threshold)->text(1) == "1"; }, 5000))
        << inspector.ItemOf(&threshold)->text(1).toStdString();
    if (const char* shot = std::getenv("QV_TABLET_NODE_SHOT")) main->grab().save(QString::fromUtf8(shot));
    TKQXMLElement* settings = Config->Root()->FindOrAddChild("Tablet");
    EXPECT_EQ(node->Settings(), settings);
    EXPECT_EQ(settings->GetAttribute("tabPressureThreshold"), "1");

    // Switched off in the inspector: the tablet ignores its pen.
    const bool was = tablet.enabled;
    EXPECT_TRUE(data.ChildAt(0)->Edit(was ? "false" : "true"));
    EXPECT_EQ(tablet.enabled, !was);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The project is saved with the tablet's links, its sheet file goes missing, and the project opened and
// saved again still holds every link: links are only resolved while a sheet is loaded.
TEST_F(TabletPuppet, ProjectLinksSurviveAMissingSheet) {
    ASSERT_NE(qvtest::StartFirstTime(studio), nullptr);
    TAnimation* demo = DemoAnimation();
    ASSERT_NE(demo, nullptr);
    demo->Playback().SetMode(pmStop);
    TTablet& tablet = *studio.Input()->Tablet();
    TTabletLinks& links = *studio.Input()->TabletLinks();
    ASSERT_TRUE(tablet.Sheet().loaded);
    const std::string animationPath = TInputManager::AnimationPath(*demo);
    const std::string groupPath = animationPath + ":Desk:Faces";
    links.LinkAnimation(demo);
    links.Groups().SetPath(1, groupPath);
    const std::string file = ProjectManager->FileName();
    ASSERT_TRUE(ProjectManager->SaveProject(false, file));
    for (const std::string& link :
         {"animationName=\"" + animationPath + "\"", "controlGroupName=\"" + groupPath + "\""})
        ASSERT_NE(ReadText(file).find(link), std::string::npos) << link;

    tablet.sheetName = "removed.xml";
    tablet.LoadSheet();
    ASSERT_FALSE(tablet.Sheet().loaded);
    ASSERT_TRUE(ProjectManager->OpenProject(nullptr, file, false, false));
    EXPECT_EQ(links.Animation(), nullptr) << "not resolved without a sheet";
    EXPECT_EQ(links.AnimationPath(), animationPath);
    ASSERT_TRUE(ProjectManager->SaveProject(false, file));
    const std::string saved = ReadText(file);
    for (const std::string& link :
         {"animationName=\"" + animationPath + "\"", "controlGroupName=\"" + groupPath + "\""})
        EXPECT_NE(saved.find(link), std::string::npos) << link;
    EXPECT_NE(saved.find("index=\"1\""), std::string::npos);
}

} // namespace
