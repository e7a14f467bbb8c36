// Element filters: which elements the checked criteria list, and the filters and templates as the
// configuration stores them.

#include "anim_bench.h"

#include "anim/element_filter.h"
#include "foundation/xml_document.h"

namespace qv::test {
namespace {

using ElementFilter = AnimBench;

// Three variables are built: Speed is an enabled analogue, Off a disabled analogue and Lamp a
// binary. An element is listed only when every checked criterion holds for it. With nothing
// checked, all three are listed. With Enabled and Disabled both checked, nothing is listed. Each
// expected vector puts the analogue elements before the binary ones.
TEST_F(ElementFilter, CheckedCriteriaAllHoldForAListedElement) {
    NewVariable("Speed");
    TAnaVariable& off = NewVariable("Off");
    off.Value().SetEnabled(false); // the Enabled row of its record
    auto& lamp = static_cast<TBinVariable&>(animation->Variables().Binary().AddVariable());
    lamp.SetItemName("Lamp");
    // Lamp got its name after it was added, so the names are marked dirty and the next lookup
    // builds its path as "Lamp.value".
    animation->Elements().MarkNamesDirty();

    TAniElmFilter f;
    using C = TAniFilterCriterion;
    struct Case {
        std::vector<std::pair<C, uint8_t>> checks;
        std::vector<std::string> listed;
    };
    for (const Case& c : {
             Case{{{C::Enabled, 0}}, {"Speed.value", "Lamp.value"}},
             Case{{}, {"Off.value", "Speed.value", "Lamp.value"}}, Case{{{C::Disabled, 0}}, {"Off.value"}},
             Case{{{C::Analog, 0}}, {"Off.value", "Speed.value"}},
             Case{{{C::Binary, 0}, {C::Enabled, 0}}, {"Lamp.value"}},
             Case{{{C::Group, ecVariable}, {C::GroupItem, ekVariableValue}},
                  {"Off.value", "Speed.value", "Lamp.value"}},
             Case{{{C::Group, ecLight}}, {}}, Case{{{C::Enabled, 0}, {C::Disabled, 0}}, {}}, // both must hold
         }) {
        // The filter is reused and a fresh one starts with Enabled ticked, so without this the
        // ticks of earlier cases would narrow later ones.
        f.UncheckAll();
        for (const auto& [criterion, value] : c.checks)
            f.Check(criterion, value);
        // Every animation has the ambient light; its elements are checked apart below.
        std::vector<std::string> listed = f.List(animation->Elements());
        std::erase_if(listed, [](const std::string& p) { return p.starts_with("ambientGlobalLight."); });
        // The count of checks is printed so that a failing case can be told apart.
        EXPECT_EQ(listed, c.listed) << c.checks.size();
    }
    f.UncheckAll();
    f.Check(C::Group, ecLight);
    // This listing also puts the analogue colour components before the binary active flag, unlike
    // the path-sorted list of the dialog model.
    EXPECT_EQ(f.List(animation->Elements()),
              (std::vector<std::string>{"ambientGlobalLight.color.b", "ambientGlobalLight.color.g",
                                        "ambientGlobalLight.color.r", "ambientGlobalLight.active"}));
    // A filter fixed to one class has no Analog or Binary items. It keeps only the two state
    // items, four more, and one item per element kind.
    EXPECT_EQ(TAniElmFilter(TAniValueClass::Analogue).Items().size(), 2u + 4u + kAniElmKindCount)
        << "no value classes";
}

// Each Check carries a "family" attribute that the reader does not know, and one groupItem names
// nothing.
TEST_F(ElementFilter, FiltersAndTemplatesRoundTripAsTheConfigurationStoresThem) {
    TKQXMLDoc doc;
    TKQXMLElement* templates = doc.AddElement("Templates");
    TKQXMLElement* t = templates->AddElement("Template");
    t->SetAttribute("name", "Lights on");
    for (const auto& [kind, attr, value] :
         {std::tuple{"group", "group", "light"}, std::tuple{"grpItem", "groupItem", "LightColor"},
          std::tuple{"grpItem", "groupItem", "nonsense"}, std::tuple{"binary", "", ""}}) {
        TKQXMLElement* c = t->AddElement("Check");
        c->SetAttribute("kind", kind);
        if (*attr) c->SetAttribute(attr, value);
        c->SetAttribute("family", "old");
    }
    TAniElmFilterTemplates list;
    list.Read(*templates);
    // Template names are matched without regard to case, so "LIGHTS ON" finds "Lights on". The
    // same rule holds for Rename, Store clashes and Remove below.
    TAniElmFilterTemplate* found = list.Find("LIGHTS ON");
    ASSERT_NE(found, nullptr);
    std::vector<std::string> checked;
    for (const TAniFilterItem& i : found->filter.Items())
        if (i.checked) checked.push_back(std::string(i.KindName()) + ":" + std::to_string(i.value));
    // The ticks read are the binary, group and grpItem items with their stored values, listed in
    // item order.
    EXPECT_EQ(checked, (std::vector<std::string>{"binary:0", "group:1", "grpItem:16"}))
        << "reading unchecks \"enabled\"; what names nothing is skipped";

    EXPECT_TRUE(list.Rename("lights on", "Lamps"));
    // Storing another template may move the list's entries: the ticks read are kept as they were.
    const TAniElmFilter read = found->filter;
    found = nullptr;
    list.Store("Plain", TAniElmFilter());
    // "LAMPS" clashes with "Lamps" once case is ignored, so the rename is refused.
    EXPECT_FALSE(list.Rename("Plain", "LAMPS"));
    TKQXMLDoc out;
    TKQXMLElement* written = out.AddElement("Templates");
    list.Write(*written);
    TAniElmFilterTemplates again;
    again.Read(*written);
    ASSERT_EQ(again.All().size(), 2u);
    EXPECT_EQ(again.All()[0].name, "Lamps");
    // Attributes the reader does not know are not written back.
    EXPECT_EQ(written->FirstChild()->FirstChild()->GetAttribute("family"), "");
    // The ticks survive a write and a read into a fresh list, item by item.
    for (size_t i = 0; i < again.All()[0].filter.Items().size(); ++i)
        EXPECT_EQ(again.All()[0].filter.Items()[i].checked, read.Items()[i].checked) << i;
    EXPECT_TRUE(again.Remove("PLAIN"));
    EXPECT_EQ(again.All().size(), 1u);
}

TEST_F(ElementFilter, TheConfigurationsFiltersKeepTheirClassesAndTicks) {
    TAniElmFilterSet set;
    set.binElms.Check(TAniFilterCriterion::Group, ecLight);
    set.allElms.UncheckAll();
    set.templates.Store("Lights", set.binElms);
    TKQXMLDoc doc;
    TKQXMLElement* section = doc.AddElement("AniElmFilters");
    set.Write(*section);
    // The child count stays at what a single Write produces, which is 5.
    set.Write(*section); // writing again replaces, never adds
    EXPECT_EQ(section->ChildCount(), 5);
    TAniElmFilterSet again;
    again.Read(*section);
    EXPECT_EQ(again.binElms.Classes(), TAniValueClass::Binary);
    EXPECT_EQ(again.binElms.List(animation->Elements()),
              (std::vector<std::string>{"ambientGlobalLight.active"}));
    // Even after a round trip, the analogue filter has no class criteria.
    EXPECT_EQ(again.anaElms.Items().size(), 2u + 4u + kAniElmKindCount) << "analogue only: no class criteria";
    // An all-unchecked filter reads back all unchecked, rather than with the default Enabled tick.
    EXPECT_FALSE(std::any_of(again.allElms.Items().begin(), again.allElms.Items().end(),
                             [](const TAniFilterItem& i) { return i.checked; }));
    ASSERT_NE(again.templates.Find("lights"), nullptr);
}

} // namespace
} // namespace qv::test
