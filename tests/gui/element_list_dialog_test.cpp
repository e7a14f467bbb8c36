// The element list dialog driven through its widgets: ticking criteria narrows the list, the placeholder
// and OK follow the mode, a double click picks, and a template made in the strip (its name asked in the
// input dialog) is applied at once.
#include "anim/animation.h"
#include "anim/variables.h"
#include "tests/gui/english_texts.h"
#include "tests/gui/modal_script.h"
#include "ui/anim/element_list_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

using namespace qv;

// Each test builds its dialog over one animation holding two analogue variables (Speed, Height)
// and one binary variable (Lamp), with a template store shared across the dialog's strip.
class ElementListDialog : public ::testing::Test {
protected:
    ElementListDialog() {
        animation = std::make_unique<TAnimation>();
        animation->Initialize();
        for (const char* name : {"Speed", "Height"}) {
            auto& v = static_cast<TAnaVariable&>(animation->Variables().Analogue().AddVariable());
            v.SetItemName(name);
        }
        auto& lamp = static_cast<TBinVariable&>(animation->Variables().Binary().AddVariable());
        lamp.SetItemName("Lamp");
        // Runs after the names are set, so the elements whose paths come from them, such as
        // "Speed.value", are marked for a name refresh.
        animation->Elements().MarkNamesDirty();
    }
    // Rows in the order the dialog shows them, so tests compare against sorted lists: Height comes
    // before Speed although Speed was added first.
    static QStringList Listed(TfrmAniElmList& d) {
        QStringList list;
        for (int i = 0; i < d.Elements()->count(); ++i)
            list << d.Elements()->item(i)->text();
        return list;
    }
    // Asserting exactly one match makes a changed caption fail here instead of silently ticking
    // nothing; the assertion only leaves this helper, not the test.
    static void Tick(TfrmAniElmList& d, const QString& caption, bool on = true) {
        const auto found = d.Criteria()->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << caption.toStdString();
        found[0]->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    // Clicks the row's centre in viewport coordinates, so the dialog's own click handling sets the
    // choice rather than a direct selection call.
    static void ClickRow(TfrmAniElmList& d, const QString& text) {
        const auto found = d.Elements()->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        QTest::mouseClick(d.Elements()->viewport(), Qt::LeftButton, {},
                          d.Elements()->visualItemRect(found[0]).center());
    }

    // English texts, so captions like "Not bound" and "Placeholder" compare as written.
    qvtest::TEnglishTexts texts;
    std::unique_ptr<TAnimation> animation;
    TAniElmFilterTemplates templates;
};

TEST_F(ElementListDialog, CriteriaNarrowTheListAndThePlaceholderOrAClickedElementIsTheChoice) {
    // With an analogue filter, ticking Variable lists only the two analogue variables; Lamp is
    // left out.
    TAniElmFilter filter(TAniValueClass::Analogue);
    TfrmAniElmList d(TAniElmListMode::SingleOrNone, *animation, filter, templates, nullptr);
    d.show();
    EXPECT_EQ(d.windowTitle(), "Select Animation Element");
    Tick(d, "Variable");
    EXPECT_EQ(Listed(d), (QStringList{"Height.value", "Speed.value"}));
    EXPECT_EQ(d.Selection()->text(), "Not bound");
    EXPECT_FALSE(d.OkButton()->isEnabled());
    ClickRow(d, "Speed.value");
    EXPECT_EQ(d.Selection()->text(), "Speed.value");
    EXPECT_TRUE(d.OkButton()->isEnabled());
    // Choosing the placeholder clears the result to null and disables its own button until another
    // row is picked.
    d.DummyButton()->click();
    EXPECT_EQ(d.Selection()->text(), "Placeholder");
    EXPECT_FALSE(d.DummyButton()->isEnabled());
    EXPECT_EQ(d.Model().Result(), nullptr);
    d.findChild<QPushButton*>("showNone")->click();
    EXPECT_TRUE(Listed(d).isEmpty());
    d.findChild<QPushButton*>("showAll")->click();
    EXPECT_EQ(Listed(d).size(), 5) << "the light's colour too, but no binary element";
    // A double click picks and closes.
    const auto speed = d.Elements()->findItems("Speed.value", Qt::MatchExactly);
    const QPoint at = d.Elements()->visualItemRect(speed[0]).center();
    // The view takes a double click only on the line the button went down on.
    QTest::mouseClick(d.Elements()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(d.Elements()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Model().Result(), animation->Elements().FindElement("Speed.value"));
}

TEST_F(ElementListDialog, SeveralAreChosenInListOrderAndWithoutThePlaceholderOkNeedsAnElement) {
    // Single mode offers no placeholder, so OK stays disabled until an element is chosen.
    TAniElmFilter filter;
    TfrmAniElmList single(TAniElmListMode::Single, *animation, filter, templates, nullptr);
    EXPECT_TRUE(single.DummyButton()->isHidden());
    EXPECT_FALSE(single.OkButton()->isEnabled());

    TfrmAniElmList several(TAniElmListMode::Multiple, *animation, filter, templates, nullptr);
    several.show();
    EXPECT_EQ(several.windowTitle(), "Select Animation Elements");
    EXPECT_TRUE(several.findChild<QWidget*>("info")->isHidden());
    Tick(several, "Variable");
    // Row 2 (Speed) is selected before row 0 (Height), yet the result below comes back Height
    // first, by path.
    several.Elements()->item(2)->setSelected(true);
    EXPECT_TRUE(several.OkButton()->isEnabled());
    several.Elements()->item(0)->setSelected(true);
    std::vector<std::string> chosen;
    for (TAniElm* e : several.SelectedElements())
        chosen.push_back(e->GetPath());
    EXPECT_EQ(chosen, (std::vector<std::string>{"Height.value", "Speed.value"}))
        << "sorted by path; binary elements too";
    EXPECT_EQ(Listed(several), (QStringList{"Height.value", "Lamp.value", "Speed.value"}));
}

TEST_F(ElementListDialog, ANewTemplateIsNamedInTheInputDialogAndAppliedAtOnce) {
    TAniElmFilter filter;
    TfrmAniElmList d(TAniElmListMode::Single, *animation, filter, templates, nullptr);
    d.show();
    Tick(d, "Binary");
    // The Binary criterion brings in the ambient light's active flag besides Lamp.
    EXPECT_EQ(Listed(d), (QStringList{"ambientGlobalLight.active", "Lamp.value"}));
    TFrmeAniElmFilterTemplates& strip = *d.Strip();
    EXPECT_FALSE(strip.Button("tplDelete")->isEnabled());
    // The new-template button opens a modal input dialog; the click is queued with a zero timer so
    // it runs inside Wait, where the script can answer the dialog instead of blocking.
    qvtest::TModalScript script;
    script.Handle([](QWidget* w) {
        auto* input = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->windowTitle(), "New Template");
        input->setTextValue("Everything");
        input->accept();
    });
    QTimer::singleShot(0, &d, [&] { strip.Button("tplNew")->click(); });
    script.Wait();
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(strip.List()->currentText(), "Everything");
    EXPECT_TRUE(strip.Button("tplDelete")->isEnabled());
    // The new template is applied at once and, with nothing ticked, lists all seven elements.
    EXPECT_EQ(Listed(d).size(), 7) << "nothing checked: every element";
    // Typed as "Everything" but found under the lower-case name.
    ASSERT_NE(templates.Find("everything"), nullptr);
}

// Control mode shows the tag row and starts on the placeholder, with OK enabled though no element
// is bound.
TEST_F(ElementListDialog, AControlStartsOnThePlaceholderWithoutAnElementAndKeepsItsTagColour) {
    TAniElmFilter filter;
    TfrmAniElmList d(TAniElmListMode::Control, *animation, filter, templates, nullptr);
    d.show();
    EXPECT_EQ(d.windowTitle(), "Edit Control");
    EXPECT_TRUE(d.findChild<QWidget*>("tagRow")->isVisible());
    EXPECT_EQ(d.Selection()->text(), "Placeholder");
    EXPECT_TRUE(d.OkButton()->isEnabled());
    EXPECT_FALSE(d.DummyButton()->isEnabled());
    // A tag colour set before picking an element is kept after the click.
    d.SetTagColour(0x00FF80);
    ClickRow(d, "Lamp.value");
    EXPECT_TRUE(d.DummyButton()->isEnabled());
    EXPECT_EQ(d.Model().Result(), animation->Elements().FindElement("Lamp.value"));
    EXPECT_EQ(d.TagColour(), 0x00FF80u);

    // Outside control mode the tag row stays hidden.
    TfrmAniElmList single(TAniElmListMode::SingleOrNone, *animation, filter, templates, nullptr);
    EXPECT_TRUE(single.findChild<QWidget*>("tagRow")->isHidden());
}

} // namespace
