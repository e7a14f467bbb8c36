// The containers' "New" in the object panel: the new item shows in the tree at once, selected, with
// its branch opened, while branches the user opened or closed elsewhere stay as they were; the control
// panels' "New" lays a panel out in the panel editor.
#include "anim/animation.h"
#include "app/message_keys.h"
#include "model/deferred_codes.h"
#include "model/object_manager.h"
#include "model/object_states.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "model/tree_nodes.h"
#include "tests/gui/modal_script.h"
#include "tests/gui/studio_test.h"
#include "foundation/xml_document.h"
#include "ui/anim/control_panel_editor.h"
#include "ui/common/studio_managers.h"
#include "ui/workspace/window_manager.h"
#include "ui/workspace/workspace_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QLabel>
#include <QToolBar>
#include <QTreeWidget>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace qv;
using qvtest::TModalScript;
using qvtest::WaitFor;

class TreeNewItems : public qvtest::TStudioTest {
protected:
    void SetUp() override {
        main = Start();
        ASSERT_NE(main, nullptr);
        package = &PackageManager->NewPackageIn(false);
        auto& animations = *dynamic_cast<TAnimations*>(package->Container(TStdContainer::Animations));
        IWorkspace* ws = WindowManager->CurrentWorkspace();
        first = dynamic_cast<TAnimation*>(animations.NewItem(ws));
        other = dynamic_cast<TAnimation*>(animations.NewItem(ws));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(other, nullptr);
        ObjectManager->RequestUpdate(ufRebuildTree);
        ASSERT_TRUE(WaitFor([this] { return main->NodeOf(first) && main->NodeOf(other); }, 5000));
    }

    // The user opens or closes a node (the tree records it, as a click on the arrow does).
    void SetExpanded(TQVXObject& o, bool on) {
        QTreeWidgetItem* node = main->NodeOf(&o);
        ASSERT_NE(node, nullptr);
        node->setExpanded(on);
    }
    bool Expanded(TQVXObject& o) const {
        const QTreeWidgetItem* node = main->NodeOf(&o);
        return node && node->isExpanded();
    }
    // The command bar's button of the current object that is captioned `key`.
    QAction* CommandButton(int key) const {
        for (QAction* a : main->CommandBar()->actions())
            if (a->text().toStdString() == KeyText(key)) return a;
        return nullptr;
    }

    TFrmWorkSpace* main = nullptr;
    TQVXPackage* package = nullptr;
    TAnimation *first = nullptr, *other = nullptr;
};

TEST_F(TreeNewItems, ANewItemShowsAtOnceSelectedInItsOpenedBranchAndOtherBranchesStayAsTheyWere) {
    // Elsewhere the user opened the second animation and its lights, and left its variables closed.
    SetExpanded(*other, true);
    SetExpanded(other->Lights(), true);
    SetExpanded(other->Variables(), false);
    QTreeWidgetItem* libraryNode = main->NodeOf(&ObjectManager->Library());
    const bool libraryOpen = libraryNode && libraryNode->isExpanded();

    struct TRow {
        const char* what;
        std::function<TQVXObject&()> container;
    };
    const std::vector<TRow> rows{
        {"analogue variable", [this]() -> TQVXObject& { return first->Variables().Analogue(); }},
        {"binary variable", [this]() -> TQVXObject& { return first->Variables().Binary(); }},
        {"channel", [this]() -> TQVXObject& { return first->MainSequence()->Channels(); }},
        {"sequence", [this]() -> TQVXObject& { return first->Sequences(); }},
        {"third-person camera", [this]() -> TQVXObject& { return first->Cameras().SubRoot(ckThirdPerson); }},
        {"spot light", [this]() -> TQVXObject& { return first->Lights().SubRootOfKind(lkSpot); }},
        {"monitor", [this]() -> TQVXObject& { return first->Monitors(); }},
        {"second analogue variable", [this]() -> TQVXObject& { return first->Variables().Analogue(); }},
    };
    ASSERT_NE(first->MainSequence(), nullptr);
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.what);
        TQVXObject& container = row.container();
        const int before = container.ChildCount();
        main->SelectObject(&container);
        SetExpanded(container, false); // closed, so opening it is the command's doing
        QAction* create = CommandButton(mkObjActNew);
        ASSERT_NE(create, nullptr);
        ASSERT_TRUE(create->isEnabled());
        TModalScript script; // a question nobody expects fails the test instead of waiting
        create->trigger();
        // One click, one item: it shows and is selected without a save or anything else.
        ASSERT_TRUE(WaitFor(
            [&] {
                TQVXObject* added =
                    container.ChildCount() == before + 1 ? container.ChildAt(before) : nullptr;
                return added && main->NodeOf(added) && main->CurrentObject() == added;
            },
            5000));
        EXPECT_EQ(container.ChildCount(), before + 1);
        TQVXObject* added = container.ChildAt(before);
        QTreeWidgetItem* node = main->NodeOf(added);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(main->Tree()->currentItem(), node);
        EXPECT_EQ(main->ObjectLabel()->text().toStdString(), added->GetName());
        for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
            EXPECT_TRUE(p->isExpanded()) << p->text(0).toStdString();
        EXPECT_TRUE(Expanded(container));
        // A rebuild later on (a save, another item) keeps the branch open.
        ObjectManager->RequestUpdate(ufRebuildTree);
        QApplication::processEvents();
        qvtest::WaitFor([] { return !ObjectManager->UpdatePending(); }, 2000);
        EXPECT_TRUE(Expanded(container));
        EXPECT_EQ(main->Tree()->currentItem(), main->NodeOf(added));
        // The branches the user set elsewhere are as they were.
        EXPECT_TRUE(Expanded(*other));
        EXPECT_TRUE(Expanded(other->Lights()));
        EXPECT_FALSE(Expanded(other->Variables()));
        libraryNode = main->NodeOf(&ObjectManager->Library());
        EXPECT_EQ(libraryNode && libraryNode->isExpanded(), libraryOpen);
    }
    EXPECT_EQ(first->Variables().Analogue().ChildCount(), 2);
    EXPECT_EQ(first->Variables().Binary().ChildCount(), 1);
    // The tree as the user sees it, for a look when asked.
    if (const char* out = std::getenv("QV_TREE_NEW_ITEMS_SHOT")) main->grab().save(out);
}

// "New" on Control Panels opens the animation's control panel window and lays a new panel out in the
// panel editor: Cancel makes nothing, OK stores the panel in the package.
TEST_F(TreeNewItems, NewOnControlPanelsLaysOutAPanelInTheEditor) {
    TQVXObject& panels = first->ControlPanels();
    main->SelectObject(&panels);
    QAction* create = CommandButton(mkObjActNew);
    ASSERT_NE(create, nullptr);
    EXPECT_TRUE(create->isEnabled());
    auto stored = [this]() -> TKQXMLElement* {
        TKQXMLElement* e = first->ControlPanels().Element();
        return e ? e->FindChild("controlPanel") : nullptr;
    };
    {
        TModalScript cancel;
        cancel.Handle([](QWidget* w) {
            auto* d = qobject_cast<TfrmEditControlPanel*>(w);
            ASSERT_NE(d, nullptr);
            d->Button("cancel")->click();
        });
        QTimer::singleShot(0, main, [create] { create->trigger(); });
        cancel.Wait();
        ASSERT_TRUE(cancel.Done());
    }
    EXPECT_EQ(stored(), nullptr) << "a cancelled editor makes no panel";

    TModalScript ok;
    ok.Handle([](QWidget* w) {
        auto* d = qobject_cast<TfrmEditControlPanel*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Groups()->currentText().toStdString(), KeyText(mkCtrlGrp) + " 1");
        d->Button("addDummy")->click();
        d->Button("ok")->click();
    });
    QTimer::singleShot(0, main, [create] { create->trigger(); });
    ok.Wait();
    ASSERT_TRUE(ok.Done());
    TKQXMLElement* panel = stored();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetAttribute("name"), KeyText(mkCtrlPanel) + " 1");
    EXPECT_TRUE(package->IsModified());
    EXPECT_NE(first->ControlPanels().CurrentWindowState(), nullptr) << "the board is open";
}

TEST_F(TreeNewItems, TheVariablesKindsHaveANewEachAndTheirContainerNone) {
    main->SelectObject(&first->Variables());
    EXPECT_EQ(CommandButton(mkObjActNew), nullptr);
    main->SelectObject(&first->Variables().Analogue());
    ASSERT_NE(CommandButton(mkObjActNew), nullptr);
    EXPECT_TRUE(CommandButton(mkObjActNew)->isEnabled());
}

} // namespace
