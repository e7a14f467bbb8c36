// The object panel and the caption panels as a user works them: the inspector's collapsed vectors and
// colours, multi-line texts, edit buttons and read-only rows; the information tab's counts; caption
// panels that can or cannot be resized.
#include "tests/gui/workspace_fixture.h"
#include "ui/common/studio_managers.h"

#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

namespace {

using namespace qvtest;

void Mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void Click(QWidget* target, QPoint at) {
    Mouse(target, QEvent::MouseButtonPress, at, Qt::LeftButton);
    Mouse(target, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

void DoubleClick(QWidget* target, QPoint at) {
    Click(target, at);
    Mouse(target, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    Mouse(target, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// Handles the next modal dialog once it is up (the caller then opens it); reports whether one came.
void WhenDialogOpens(bool& came, std::function<void(QDialog&)> handle) {
    came = false;
    QTimer::singleShot(0, [&came, handle] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            came = true;
            handle(*dialog);
        }
    });
}

// "caption value" for every row of the information tab.
QStringList InfoRows(const TFrmWorkSpace& window) {
    QStringList rows;
    for (auto* form : window.ObjectTabs()->widget(1)->findChildren<QFormLayout*>())
        for (int r = 0; r < form->rowCount(); ++r) {
            if (QLayoutItem* whole = form->itemAt(r, QFormLayout::SpanningRole)) {
                rows << qobject_cast<QLabel*>(whole->widget())->text();
                continue;
            }
            auto* label = qobject_cast<QLabel*>(form->itemAt(r, QFormLayout::LabelRole)->widget());
            auto* value = qobject_cast<QLabel*>(form->itemAt(r, QFormLayout::FieldRole)->widget());
            rows << label->text() + " " + value->text();
        }
    return rows;
}

class WorkspacePanels : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        Window().show();
        Window().resize(1400, 860);
        Window().SelectObject(&Animation(0));
        Pump();
    }
    TPropertyInspector& Inspector() { return *Window().Inspector(); }
    TQVXObjectData& Record(std::initializer_list<int> path) {
        TQVXObjectData* r = &Animation(0).RootData();
        for (int i : path)
            r = r->ChildAt(i);
        return *r;
    }
    QTreeWidgetItem* Row(std::initializer_list<int> path) { return Inspector().ItemOf(&Record(path)); }
    void ShowRow(QTreeWidgetItem* row) {
        Inspector().scrollToItem(row);
        Pump();
    }
};

TEST_F(WorkspacePanels, VectorsAndColoursStartCollapsedAndRememberTheUsersChoice) {
    struct Case {
        std::initializer_list<int> path;
        bool expanded;
    } cases[] = {
        {{0}, true},     // a category
        {{0, 5}, false}, // a colour
        {{0, 6}, false}, // a vector
        {{0, 7}, true},  // a category inside a category
        {{1}, true},
    };
    for (const Case& c : cases) {
        ASSERT_NE(Row(c.path), nullptr);
        EXPECT_EQ(Row(c.path)->isExpanded(), c.expanded) << Row(c.path)->text(0).toStdString();
    }
    // The parts are there for the user to open; opening is kept when the object is shown again.
    ASSERT_EQ(Row({0, 5})->childCount(), 3);
    Row({0, 5})->setExpanded(true);
    Window().SelectObject(&Animation(1));
    Window().SelectObject(&Animation(0));
    EXPECT_TRUE(Row({0, 5})->isExpanded());
    EXPECT_FALSE(Row({0, 6})->isExpanded());
    EXPECT_EQ(Row({0, 6})->text(1), "(0.000, 0.000, 0.000)");
}

TEST_F(WorkspacePanels, AMultiLineTextIsEditedInADialog) {
    QTreeWidgetItem* source = Row({1, 0});
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->text(1), "wave() \u2026");        // the first line stands for the text
    EXPECT_FALSE(source->flags() & Qt::ItemIsEditable); // no inline editor that would flatten it
    struct Case {
        const char* how;
        bool ok;
        QString typed;
        std::string result;
    } cases[] = {
        {"double click", true, "walk()\nturn(90)", "walk()\nturn(90)"},
        {"button", false, "lost", "walk()\nturn(90)"},
        {"button", true, "jump()", "jump()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QTreeWidgetItem* row = Row({1, 0});
        ShowRow(row);
        bool came = false;
        QString shown;
        const QString before = QString::fromStdString(Animation(0).source_);
        WhenDialogOpens(came, [&](QDialog& dialog) {
            auto* text = dialog.findChild<QPlainTextEdit*>("text");
            shown = text->toPlainText();
            text->setPlainText(c.typed);
            c.ok ? dialog.accept() : dialog.reject();
        });
        const QRect cell = Inspector().visualItemRect(row);
        if (std::string(c.how) == "button")
            Click(Inspector().viewport(), Inspector().EditButtonRect(row).center());
        else
            DoubleClick(Inspector().viewport(),
                        QPoint(cell.left() + Inspector().columnWidth(0) + 20, cell.center().y()));
        EXPECT_TRUE(came);
        EXPECT_EQ(shown, before); // the whole text, line breaks and all
        EXPECT_EQ(Animation(0).source_, c.result);
    }
}

TEST_F(WorkspacePanels, TheEditButtonRunsTheRecordsActionAndReadOnlyRowsHaveNone) {
    struct Case {
        std::initializer_list<int> path;
        bool button;
    } cases[] = {
        {{1, 0}, true},     // multi-line text
        {{1, 1}, true},     // a record with an edit action
        {{1, 2}, false},    // flagged, but without an action
        {{0, 0}, false},    // a plain text
        {{0, 7, 1}, false}, // a read-only multi-line text
    };
    for (const Case& c : cases) {
        QTreeWidgetItem* row = Row(c.path);
        ASSERT_NE(row, nullptr);
        ShowRow(row);
        EXPECT_EQ(!Inspector().EditButtonRect(row).isEmpty(), c.button) << row->text(0).toStdString();
    }
    QTreeWidgetItem* log = Row({0, 7, 1});
    EXPECT_FALSE(log->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(Inspector().EditMultiLine(log));

    // Clicking the button of a row that is not being edited runs the action.
    QTreeWidgetItem* actor = Row({1, 1});
    ShowRow(actor);
    Click(Inspector().viewport(), Inspector().EditButtonRect(actor).center());
    EXPECT_EQ(Animation(0).actor_, "Robot 1");
    EXPECT_EQ(Row({1, 1})->text(1), "Robot 1");

    // While the row is edited inline its editor carries the button; what was typed is dropped for the
    // action's choice.
    actor = Row({1, 1});
    Inspector().setCurrentItem(actor, 1); // a shown inspector opens the editor on the current row
    if (!Inspector().viewport()->findChild<QToolButton*>("editButton")) Inspector().editItem(actor, 1);
    auto* button = Inspector().viewport()->findChild<QToolButton*>("editButton");
    ASSERT_NE(button, nullptr);
    if (auto* line = Inspector().viewport()->findChild<QLineEdit*>()) line->setText("typed");
    button->click();
    Pump();
    EXPECT_EQ(Animation(0).actor_, "Robot 2");
    Inspector().EndEdit();
    EXPECT_EQ(Animation(0).actor_, "Robot 2");
}

TEST_F(WorkspacePanels, TheInformationTabCountsPackagesAndItems) {
    auto& projectPackages = *static_cast<TQVXPackages*>(ObjectManager->PackageGroup(false));
    TQVXPackage& package = projectPackages.AddChild<TQVXPackage>();
    package.NewPackage(true);
    projectPackages.AddChild<TQVXPackage>().NewPackage(true);
    Window().RebuildTree();
    struct Case {
        TQVXObject* object;
        QStringList rows; // empty: no information tab
    } cases[] = {
        // No LDraw library here: the tab says how to set one. No suggestion database yet: no row for it.
        {&ObjectManager->Library(), {QString::fromStdString(KeyText(mkNoLDrawLibrarySet)), "Packages: 0"}},
        {&ObjectManager->Project(), {"Packages: 2"}},
        {&projectPackages, {"Packages: 2"}},
        {ObjectManager->PackageGroup(true), {"Packages: 0"}},
        {&package, {}}, // no item kind has registered a count
        {&Animation(0), {}},
    };
    for (const Case& c : cases) {
        Window().SelectObject(c.object);
        SCOPED_TRACE(c.object->GetPath());
        EXPECT_EQ(Window().ObjectTabs()->isTabVisible(1), !c.rows.isEmpty());
        if (!c.rows.isEmpty()) {
            EXPECT_EQ(InfoRows(Window()), c.rows);
        }
    }
    // The counts follow the tree while the node stays current.
    Window().SelectObject(&ObjectManager->Project());
    projectPackages.DeleteChild(&package);
    Window().RebuildTree();
    EXPECT_EQ(InfoRows(Window()), QStringList{"Packages: 1"});
}

TEST_F(WorkspacePanels, ACaptionPanelResizesOnlyWhenItsWindowStateAllows) {
    TTestPalette& palette = animations->AddChild<TTestPalette>();
    WindowManager->SetDesktopMode(*Main().currentDesktop, TDesktopMode::Windowed);
    struct Case {
        TQVXObject* object;
        bool resizes;
    } cases[] = {{&Animation(0), true}, {&palette, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object->GetName());
        TWindow* w = WindowManager->OpenWindow(Main(), nullptr, *c.object);
        ASSERT_NE(w, nullptr);
        w->SetPlacement(40, 40, 300, 200);
        Pump();
        QMdiSubWindow* panel = w->panel;
        ASSERT_NE(panel, nullptr);
        const QSize before = panel->size();
        // Drag the lower right corner outwards.
        const QPoint corner(panel->width() - 2, panel->height() - 2);
        Mouse(panel, QEvent::MouseMove, corner, Qt::NoButton);
        Mouse(panel, QEvent::MouseButtonPress, corner, Qt::LeftButton);
        Mouse(panel, QEvent::MouseMove, corner + QPoint(60, 40), Qt::LeftButton);
        Mouse(panel, QEvent::MouseButtonRelease, corner + QPoint(60, 40), Qt::NoButton);
        Pump();
        EXPECT_EQ(panel->size() != before, c.resizes);
        EXPECT_EQ(w->width != 300, c.resizes); // the remembered placement follows the panel
    }
}

TEST_F(WorkspacePanels, AWindowLargerThanItsDesktopOpensInsideIt) {
    WindowManager->SetDesktopMode(*Main().currentDesktop, TDesktopMode::Windowed);
    TWindow* w = WindowManager->OpenWindow(Main(), nullptr, Animation(0));
    ASSERT_NE(w, nullptr);
    // Remembered from a larger screen: wider and taller than the desktop, and partly beyond it.
    w->SetPlacement(700, 500, 3000, 2000);
    Pump();
    ASSERT_NE(w->panel, nullptr);
    ASSERT_NE(w->panel->mdiArea(), nullptr);
    const QRect desktop = w->panel->mdiArea()->viewport()->rect();
    EXPECT_TRUE(desktop.contains(w->panel->geometry()))
        << "panel " << w->panel->geometry().x() << "," << w->panel->geometry().y() << " " << w->panel->width()
        << "x" << w->panel->height() << " in " << desktop.width() << "x" << desktop.height();
}

} // namespace
