// The element list dialog's logic without widgets: the criteria as check lines, the listing sorted by
// path, the choice with its placeholder and OK, and the filter template strip with its name questions.

#include "anim_bench.h"

#include "anim/element_list_model.h"
#include "anim/filter_template_strip.h"
#include "app/message_keys.h"
#include "foundation/text_utils.h"

#include <deque>
#include <optional>

namespace qv::test {
namespace {

// Besides the four ambient light elements every animation has, the fixture adds Speed (enabled),
// "off" (disabled) and the binary Lamp, which makes 7 elements in all.
class ElementList : public AnimBench {
protected:
    ElementList() {
        NewVariable("Speed");
        NewVariable("off").Value().SetEnabled(false);
        auto& lamp = static_cast<TBinVariable&>(animation->Variables().Binary().AddVariable());
        lamp.SetItemName("Lamp");
        animation->Elements().MarkNamesDirty();
    }
    static std::vector<std::string> Paths(const TAniElmListModel& m) {
        std::vector<std::string> paths;
        for (const TAniElm* e : m.Elements())
            paths.push_back(e->GetPath());
        return paths;
    }
    // Ticks the line of that caption.
    static void Tick(TAniElmListModel& m, const std::string& caption) {
        // The line is found by caption. A missing caption fails the test instead of silently
        // ticking nothing.
        for (size_t i = 0; i < m.CheckLines().size(); ++i)
            if (m.CheckLines()[i].caption == caption) return m.SetLineChecked(i, true);
        ADD_FAILURE() << "no line " << caption;
    }
    // The path must exist, because the lookup result is dereferenced unchecked.
    TAniElm& Element(const std::string& path) { return *animation->Elements().FindElement(path); }
};

// Each case starts from a fresh filter of its class, shows all and then applies its ticks. The
// listing is sorted by path without regard to case. "off.value" falls between "Lamp" and "Speed",
// although plain byte order would put "Speed" before "off". "active" comes before "color".
TEST_F(ElementList, TheTickedCriteriaNarrowTheListSortedByPath) {
    const std::vector<std::string> light{"ambientGlobalLight.active", "ambientGlobalLight.color.b",
                                         "ambientGlobalLight.color.g", "ambientGlobalLight.color.r"};
    auto with = [&](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        TAniValueClass classes;
        std::vector<std::string> ticks; // after Show all; "*" stands for Show none
        std::vector<std::string> listed;
    };
    for (const Case& c : {
             Case{TAniValueClass::Either, {}, with(light, {"Lamp.value", "off.value", "Speed.value"})},
             Case{TAniValueClass::Either, {"Enabled"}, with(light, {"Lamp.value", "Speed.value"})},
             Case{TAniValueClass::Either, {"Enabled", "Light"}, light},
             Case{TAniValueClass::Either, {"Disabled"}, {"off.value"}},
             Case{TAniValueClass::Either, {"Light", "Variable"}, {}}, // one category per element
             Case{TAniValueClass::Either, {"*"}, {}},
             Case{TAniValueClass::Either, {"Binary", "Enabled"}, {"ambientGlobalLight.active", "Lamp.value"}},
             Case{TAniValueClass::Analogue, {"Variable"}, {"off.value", "Speed.value"}},
             Case{TAniValueClass::Binary, {}, {"ambientGlobalLight.active", "Lamp.value"}},
         }) {
        TAniElmFilter filter(c.classes);
        TAniElmListModel m(TAniElmListMode::Single, animation->Elements(), filter);
        m.ShowAll();
        for (const std::string& t : c.ticks)
            t == "*" ? m.ShowNone() : Tick(m, t);
        EXPECT_EQ(Paths(m), c.listed) << testing::PrintToString(c.ticks);
    }
}

// The check lines start with the fixed criteria: Enabled and Disabled, followed by Analog and
// Binary when both classes are allowed. The remaining lines are sorted by caption without regard
// to case.
TEST_F(ElementList, FixedCriteriaComeFirstThenTheOthersByCaption) {
    for (TAniValueClass classes : {TAniValueClass::Either, TAniValueClass::Analogue}) {
        TAniElmFilter filter(classes);
        TAniElmListModel m(TAniElmListMode::Multiple, animation->Elements(), filter);
        std::vector<std::string> fixed{"Enabled", "Disabled"};
        if (classes == TAniValueClass::Either) fixed.insert(fixed.end(), {"Analog", "Binary"});
        const auto& lines = m.CheckLines();
        ASSERT_EQ(lines.size(), fixed.size() + 4 + kAniElmKindCount);
        for (size_t i = 0; i < fixed.size(); ++i)
            EXPECT_EQ(lines[i].caption, fixed[i]);
        // The loop starts one past the fixed lines, so the first comparison is between the first
        // two sorted lines.
        for (size_t i = fixed.size() + 1; i < lines.size(); ++i)
            EXPECT_LE(UpperCase(lines[i - 1].caption), UpperCase(lines[i].caption)) << i;
        EXPECT_TRUE(lines[0].checked) << "by default only Enabled is ticked";
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.checked; }), 1);
    }
}

// Single has no placeholder, so pressing it changes nothing and OK waits for an element.
// SingleOrNone and Control accept the placeholder, which gives a null result. Control starts on
// the placeholder with OK already enabled. The placeholder button is enabled only once an element
// is chosen.
TEST_F(ElementList, ThePlaceholderAndOkFollowTheMode) {
    using M = TAniElmListMode;
    TAniElm& speed = Element("Speed.value");
    struct Case {
        M mode;
        TAniElm* start;
        bool pressDummy, chooseSpeed;
        std::string text;
        bool ok, dummyEnabled;
        TAniElm* result;
    };
    for (const Case& c : {
             Case{M::Single, nullptr, false, false, "Not bound", false, false, nullptr},
             Case{M::Single, nullptr, true, false, "Not bound", false, false, nullptr}, // no placeholder
             Case{M::Single, nullptr, false, true, "Speed.value", true, false, &speed},
             Case{M::SingleOrNone, &speed, true, false, "Placeholder", true, false, nullptr},
             Case{M::SingleOrNone, nullptr, true, true, "Speed.value", true, true, &speed},
             Case{M::Control, nullptr, false, false, "Placeholder", true, false, nullptr},
             Case{M::Control, &speed, false, false, "Speed.value", true, true, &speed},
         }) {
        TAniElmFilter filter;
        TAniElmListModel m(c.mode, animation->Elements(), filter, c.start);
        if (c.pressDummy) m.PressDummy();
        // A starting element is already chosen, so its row is reused. Otherwise Speed's row is
        // looked up in the current list.
        if (c.chooseSpeed)
            m.ChooseRow(m.ChosenRow() >= 0 ? m.ChosenRow() : [&] {
                const auto& list = m.Elements();
                return static_cast<int>(std::find(list.begin(), list.end(), &speed) - list.begin());
            }());
        const std::string label = std::to_string(int(c.mode)) + " " + c.text;
        EXPECT_EQ(m.SelectionText(), c.text) << label;
        EXPECT_EQ(m.OkEnabled(), c.ok) << label;
        EXPECT_EQ(m.DummyEnabled(), c.dummyEnabled) << label;
        EXPECT_EQ(m.Result(), c.result) << label;
    }
    TAniElmFilter filter;
    TAniElmListModel several(M::Multiple, animation->Elements(), filter);
    // For Multiple, OK depends on how many elements are picked: none disables it, two enable it.
    EXPECT_FALSE(several.OkEnabled(0));
    EXPECT_TRUE(several.OkEnabled(2));
    EXPECT_EQ(several.TitleKey(), mkSelectAniElms);

    // The chosen element is found again after each refresh while it is listed.
    TAniElmListModel single(M::Single, animation->Elements(), filter, &speed);
    EXPECT_EQ(single.Elements()[static_cast<size_t>(single.ChosenRow())], &speed);
    Tick(single, "Binary");
    EXPECT_EQ(single.ChosenRow(), -1);
    EXPECT_EQ(single.Result(), &speed) << "filtering it out does not drop the choice";
}

// Answers the strip's questions from a script and records what it was asked.
struct StripScript {
    // Each question takes the next entry from the front of its script. A std::nullopt name acts as
    // a cancelled name question. The asked log records the title text with the proposed name, each
    // yes/no question and each notice, in the order they came.
    std::deque<std::optional<std::string>> names;
    std::deque<bool> answers;
    std::vector<std::string> asked;
    TFilterTemplateQuestions Questions() {
        return {.askName =
                    [this](int title, const std::string& proposed) {
                        asked.push_back(KeyText(title) + ":" + proposed);
                        auto n = names.front();
                        names.pop_front();
                        return n;
                    },
                .askYesNo =
                    [this](const std::string& q) {
                        asked.push_back(q);
                        const bool a = answers.front();
                        answers.pop_front();
                        return a;
                    },
                .notice = [this](const std::string& text) { asked.push_back(text); }};
    }
};

TEST_F(ElementList, TemplatesAreMadeSavedAppliedRenamedAndDeletedFromTheStrip) {
    TAniElmFilterTemplates templates;
    templates.Store("Zoo", TAniElmFilter());
    TAniElmFilter filter;
    TAniElmListModel m(TAniElmListMode::Single, animation->Elements(), filter);
    StripScript script;
    TFilterTemplateStripModel strip(templates, script.Questions());
    std::vector<std::string> requests;
    // Applying copies the template's ticks into the dialog's filter, and storing copies them the
    // other way. Either way, the model is refreshed afterwards.
    strip.Attach([&](TAniElmFilterTemplate& t, bool apply) {
        requests.push_back((apply ? "apply " : "store ") + t.name);
        if (apply)
            filter.CopyChecksFrom(t.filter);
        else
            t.filter.CopyChecksFrom(filter);
        m.Refresh();
    });
    // While nothing is selected, Save as, Rename and Delete stay disabled.
    EXPECT_EQ(strip.Selected(), -1);
    EXPECT_FALSE(strip.SaveAsEnabled() || strip.RenameEnabled() || strip.DeleteEnabled());

    // A new template starts empty and is applied at once: everything is listed.
    script.names = {std::string("lights")};
    strip.New();
    // Names are sorted without regard to case, so "lights" comes before "Zoo".
    EXPECT_EQ(strip.Names(), (std::vector<std::string>{"lights", "Zoo"}));
    EXPECT_EQ(strip.Selected(), 0);
    EXPECT_TRUE(strip.SaveAsEnabled() && strip.RenameEnabled() && strip.DeleteEnabled());
    // The new template has nothing ticked, and applying it lists all 7 elements.
    EXPECT_EQ(m.Elements().size(), 7u);

    // Save into it, apply another, then it again: its ticks come back.
    Tick(m, "Enabled");
    Tick(m, "Light");
    strip.Save();
    strip.Choose(1);
    // Zoo's default filter ticks only Enabled, so "off" is dropped and 6 remain. The saved Enabled
    // and Light ticks of "lights" leave the 4 light elements.
    EXPECT_EQ(m.Elements().size(), 6u) << "Zoo: only Enabled";
    strip.Choose(0);
    EXPECT_EQ(m.Elements().size(), 4u);
    EXPECT_EQ(requests,
              (std::vector<std::string>{"apply lights", "store lights", "apply Zoo", "apply lights"}));

    // A name in use (any case) is refused with a notice and asked again; renaming to its own name is fine.
    script.names = {std::string("ZOO"), std::string("Cams")};
    // "ZOO" clashes with Zoo, so a notice is shown and the name is asked again, now with "ZOO"
    // proposed, before "Cams" is accepted.
    strip.SaveAs();
    EXPECT_EQ(strip.Names()[static_cast<size_t>(strip.Selected())], "Cams");
    EXPECT_EQ(requests.back(), "store Cams") << "Save as stores without applying";
    script.names = {std::string("CAMS")};
    // Renaming to its own name in another case is allowed. The list is sorted again and the
    // selection follows the entry to index 0.
    strip.Rename();
    EXPECT_EQ(strip.Names(), (std::vector<std::string>{"CAMS", "lights", "Zoo"}));
    EXPECT_EQ(strip.Selected(), 0);

    // A cancelled Save as stores nothing, not even into the selected template.
    requests.clear();
    script.names = {std::nullopt};
    strip.SaveAs();
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(strip.Names().size(), 3u);

    // Deleting asks; the last entry gives way to the one before it.
    strip.Choose(2);
    // The first delete is answered no and keeps all three. The second is answered yes. Zoo was the
    // last entry, so the selection moves to index 1.
    script.answers = {false, true};
    strip.Delete();
    EXPECT_EQ(strip.Names().size(), 3u);
    strip.Delete();
    EXPECT_EQ(strip.Names(), (std::vector<std::string>{"CAMS", "lights"}));
    EXPECT_EQ(strip.Selected(), 1);
    EXPECT_EQ(templates.Find("zoo"), nullptr);
    EXPECT_EQ(script.asked,
              (std::vector<std::string>{
                  "New Template:", "Save Template:", "This name is already in use. Enter a different name.",
                  "Save Template:ZOO", "Rename Template:Cams",
                  "Save Template:", "Are you sure you want to delete the template \"Zoo\"?",
                  "Are you sure you want to delete the template \"Zoo\"?"}));
}

} // namespace
} // namespace qv::test
