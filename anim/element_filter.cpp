/*
 * Keeps each filter as a fixed-order checklist of criteria and lists the registry's elements that
 * pass every checked one. The analog and binary criteria are not tested per element; they choose
 * which registry lists are scanned. Filters are saved as "Check" children naming each checked
 * criterion. Templates are whole filter copies matched by SameText, and TAniElmFilterSet maps four
 * filters and the templates onto fixed child names of one section.
 */
#include "anim/element_filter.h"

#include "anim/ani_elements.h"
#include "anim/element_registry.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"

#include <algorithm>
#include <array>

namespace qv {

namespace {

// Indexed by category number, ecCharacter 0 to ecVariable 3. These strings are stored in files, so
// if an entry is renamed, older stored checks name nothing.
constexpr std::array<std::string_view, 4> kCategoryNames{"character", "light", "camera", "variable"};
// Indexed by TAniElmKind number, so the entries must follow that enum's order.
constexpr std::array<std::string_view, kAniElmKindCount> kKindNames{
    "charAngles",   "charPos",    "charVis",         "charRecHide", "jointAngles",
    "jointMove",    "jointVis",   "jointRecHide",    "camLookat",   "camPos",
    "camRoll",      "camDist",    "camAngles",       "lightActive", "lightPos",
    "lightPointAt", "LightColor", "lightSpotRadius", "varValue"};

// Linear search. It gives -1 when the name is absent, which matches no item value because values
// are never negative.
int IndexOf(std::string_view name, const auto& names) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

} // namespace

std::string_view TAniFilterItem::KindName() const {
    switch (criterion) {
    case TAniFilterCriterion::Enabled:
        return "enabled";
    case TAniFilterCriterion::Disabled:
        return "disabled";
    case TAniFilterCriterion::Analog:
        return "analog";
    case TAniFilterCriterion::Binary:
        return "binary";
    case TAniFilterCriterion::Group:
        return "group";
    case TAniFilterCriterion::GroupItem:
        return "grpItem";
    }
    return {};
}

// Builds the items in the order the dialog and files rely on: enabled, disabled, analog and binary
// (only for a filter covering both classes), the 4 categories, then the 19 kinds. An Either filter
// thus has 27 items and a single-class filter 25.
TAniElmFilter::TAniElmFilter(TAniValueClass classes) : classes_(classes) {
    items_.push_back({TAniFilterCriterion::Enabled});
    items_.push_back({TAniFilterCriterion::Disabled});
    if (classes == TAniValueClass::Either) {
        items_.push_back({TAniFilterCriterion::Analog});
        items_.push_back({TAniFilterCriterion::Binary});
    }
    for (uint8_t c = 0; c < kCategoryNames.size(); ++c)
        items_.push_back({TAniFilterCriterion::Group, c});
    for (uint8_t k = 0; k < kAniElmKindCount; ++k)
        items_.push_back({TAniFilterCriterion::GroupItem, k});
    Reset();
}

// Sets every item with this criterion and value. Non-group criteria only have value 0, so the
// default fits them. A criterion the filter lacks, such as analog in a binary filter, changes
// nothing.
void TAniElmFilter::Check(TAniFilterCriterion criterion, uint8_t value, bool on) {
    for (TAniFilterItem& i : items_)
        if (i.criterion == criterion && i.value == value) i.checked = on;
}

void TAniElmFilter::UncheckAll() {
    for (TAniFilterItem& i : items_)
        i.checked = false;
}

void TAniElmFilter::Reset() {
    UncheckAll();
    Check(TAniFilterCriterion::Enabled);
}

// Every checked criterion must hold. Checking two categories, or both enabled and disabled,
// therefore lets no element through, and with nothing checked every element holds.
bool TAniElmFilter::Holds(const TAniElm& element) const {
    for (const TAniFilterItem& i : items_) {
        if (!i.checked) continue;
        switch (i.criterion) {
        case TAniFilterCriterion::Enabled:
            if (!element.Enabled()) return false;
            break;
        case TAniFilterCriterion::Disabled:
            if (element.Enabled()) return false;
            break;
        case TAniFilterCriterion::Group:
            if (element.Category() != i.value) return false;
            break;
        case TAniFilterCriterion::GroupItem:
            if (element.Kind() != i.value) return false;
            break;
        default:
            break; // the value classes choose the lists
        }
    }
    return true;
}

bool TAniElmFilter::IsChecked(TAniFilterCriterion criterion, uint8_t value) const {
    return std::any_of(items_.begin(), items_.end(), [&](const TAniFilterItem& i) {
        return i.criterion == criterion && i.value == value && i.checked;
    });
}

// For a filter covering both classes, checking binary skips the analogue list and checking analog
// skips the binary list, so with both checked the result is empty. A single-class filter has no
// such items, so only its own class's list is scanned.
std::vector<TAniElm*> TAniElmFilter::ListElements(TElementRegistry& registry) const {
    std::vector<TAniElm*> elements;
    auto scan = [&](const std::vector<TElementRegistry::TEntry>& list) {
        for (const TElementRegistry::TEntry& e : list)
            if (Holds(*e.element)) elements.push_back(e.element);
    };
    if (classes_ != TAniValueClass::Binary && !IsChecked(TAniFilterCriterion::Binary))
        scan(registry.Analogue());
    if (classes_ != TAniValueClass::Analogue && !IsChecked(TAniFilterCriterion::Analog))
        scan(registry.Binary());
    return elements;
}

std::vector<std::string> TAniElmFilter::List(TElementRegistry& registry) const {
    std::vector<std::string> paths;
    for (const TAniElm* e : ListElements(registry))
        paths.push_back(e->GetPath());
    return paths;
}

// Items the other filter lacks count as unchecked. Copying a binary-only template into an Either
// filter therefore clears analog and binary.
void TAniElmFilter::CopyChecksFrom(const TAniElmFilter& other) {
    for (TAniFilterItem& i : items_)
        i.checked = other.IsChecked(i.criterion, i.value);
}

// Old Check children are removed first so repeated writes do not pile up. Only checked items are
// written; for example, a checked camera-distance kind becomes kind="grpItem" groupItem="camDist".
void TAniElmFilter::Write(TKQXMLElement& e) const {
    std::vector<TKQXMLElement*> old;
    e.ChildrenNamed("Check", old);
    for (TKQXMLElement* c : old)
        e.Remove(c);
    for (const TAniFilterItem& i : items_) {
        if (!i.checked) continue;
        TKQXMLElement* c = e.AddElement("Check");
        c->SetAttribute("kind", i.KindName());
        if (i.criterion == TAniFilterCriterion::Group) c->SetAttribute("group", kCategoryNames[i.value]);
        if (i.criterion == TAniFilterCriterion::GroupItem) c->SetAttribute("groupItem", kKindNames[i.value]);
    }
}

// Each Check turns on every item whose kind word matches. For category and kind items the stored
// name must also map back to the item's number, so an unknown name checks nothing. The family
// attribute is removed from the XML element itself.
void TAniElmFilter::Read(TKQXMLElement& e) {
    UncheckAll();
    std::vector<TKQXMLElement*> checks;
    e.ChildrenNamed("Check", checks);
    for (TKQXMLElement* c : checks) {
        c->RemoveAttribute("family");
        const std::string_view kind = c->GetAttribute("kind");
        for (TAniFilterItem& i : items_) {
            if (i.KindName() != kind) continue;
            if (i.criterion == TAniFilterCriterion::Group &&
                IndexOf(c->GetAttribute("group"), kCategoryNames) != i.value)
                continue;
            if (i.criterion == TAniFilterCriterion::GroupItem &&
                IndexOf(c->GetAttribute("groupItem"), kKindNames) != i.value)
                continue;
            i.checked = true;
        }
    }
}

// The returned pointer points into the vector, so a later Store that appends can invalidate it.
TAniElmFilterTemplate* TAniElmFilterTemplates::Find(const std::string& name) {
    for (TAniElmFilterTemplate& t : templates_)
        if (SameText(t.name, name)) return &t;
    return nullptr;
}

// Replacing copies the whole filter, value classes included, and keeps the template's position and
// its stored name spelling.
TAniElmFilterTemplate& TAniElmFilterTemplates::Store(const std::string& name, const TAniElmFilter& filter) {
    if (TAniElmFilterTemplate* t = Find(name)) {
        t->filter = filter;
        return *t;
    }
    return templates_.emplace_back(TAniElmFilterTemplate{name, filter});
}

bool TAniElmFilterTemplates::Remove(const std::string& name) {
    return std::erase_if(templates_, [&](const TAniElmFilterTemplate& t) { return SameText(t.name, name); }) >
           0;
}

// Fails on a missing source, an empty new name, or a name another template holds. Changing only
// the case of a template's own name is allowed, because the clash found is the template itself.
bool TAniElmFilterTemplates::Rename(const std::string& from, const std::string& to) {
    TAniElmFilterTemplate* t = Find(from);
    const TAniElmFilterTemplate* clash = Find(to);
    if (!t || to.empty() || (clash && clash != t)) return false;
    t->name = to;
    return true;
}

void TAniElmFilterTemplates::Write(TKQXMLElement& parent) const {
    std::vector<TKQXMLElement*> old;
    parent.ChildrenNamed("Template", old);
    for (TKQXMLElement* e : old)
        parent.Remove(e);
    for (const TAniElmFilterTemplate& t : templates_) {
        TKQXMLElement* e = parent.AddElement("Template");
        e->SetAttribute("name", t.name);
        t.filter.Write(*e);
    }
}

// Clears first. Going through Store means a name repeated in the file keeps its first position but
// takes the later filter. Each filter is read into a default filter covering both classes.
void TAniElmFilterTemplates::Read(TKQXMLElement& parent) {
    templates_.clear();
    std::vector<TKQXMLElement*> list;
    parent.ChildrenNamed("Template", list);
    for (TKQXMLElement* e : list) {
        TAniElmFilter filter;
        filter.Read(*e);
        Store(std::string(e->GetAttribute("name")), filter);
    }
}

void TAniElmFilterSet::Read(TKQXMLElement& section) {
    for (auto [name, filter] : {std::pair{"BinElms", &binElms}, std::pair{"AnaElms", &anaElms},
                                std::pair{"AllElms", &allElms}, std::pair{"ControlEdit", &controlEdit}})
        if (TKQXMLElement* e = section.FindChild(name)) filter->Read(*e);
    if (TKQXMLElement* e = section.FindChild("Templates")) templates.Read(*e);
}

// Reuses an existing child of that name or adds one, so other content of the section survives.
void TAniElmFilterSet::Write(TKQXMLElement& section) const {
    auto child = [&](const char* name) {
        TKQXMLElement* e = section.FindChild(name);
        return e ? e : section.AddElement(name);
    };
    for (auto [name, filter] : {std::pair{"BinElms", &binElms}, std::pair{"AnaElms", &anaElms},
                                std::pair{"AllElms", &allElms}, std::pair{"ControlEdit", &controlEdit}})
        filter->Write(*child(name));
    templates.Write(*child("Templates"));
}

} // namespace qv
