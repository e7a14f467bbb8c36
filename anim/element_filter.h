#pragma once
// Element filters: an ordered checklist of criteria narrowing the elements the element lists of the
// dialogs show, and named filter templates. Checked criteria must all hold for an element to be listed.

#include "anim/element_kinds.h"

#include <string>
#include <vector>

namespace qv {

class TAniElm;
class TElementRegistry;
class TKQXMLElement;

enum class TAniFilterCriterion : uint8_t { Enabled, Disabled, Analog, Binary, Group, GroupItem };

struct TAniFilterItem {
    TAniFilterCriterion criterion;
    uint8_t value = 0; // the category of a Group item, the element kind of a GroupItem item
    bool checked = false;
    // "enabled", "disabled", "analog", "binary", "group", "grpItem".
    std::string_view KindName() const;
};

class TAniElmFilter {
public:
    // The value classes the filter covers; one covering both offers "analog" and "binary".
    explicit TAniElmFilter(TAniValueClass classes = TAniValueClass::Either);

    TAniValueClass Classes() const { return classes_; }
    const std::vector<TAniFilterItem>& Items() const { return items_; }
    void SetChecked(size_t index, bool on) { items_.at(index).checked = on; }
    void Check(TAniFilterCriterion criterion, uint8_t value = 0, bool on = true);
    void UncheckAll();
    // Only "enabled" checked.
    void Reset();
    // The paths of the listed elements: analogue ones unless "binary" is checked, then binary ones unless
    // "analog" is checked, each when every checked criterion holds, in the registry's order.
    std::vector<std::string> List(TElementRegistry& registry) const;
    // The same elements, unsorted, in the registry's order.
    std::vector<TAniElm*> ListElements(TElementRegistry& registry) const;
    // Checks exactly the criteria `other` checks (what it lacks stays unchecked): applying a template to
    // a filter, or storing a filter into a template, whatever classes either covers.
    void CopyChecksFrom(const TAniElmFilter& other);

    // The checked criteria as "Check" children ("kind", "group", "groupItem") of `e`. Reading unchecks
    // everything first and skips what names nothing; a legacy "family" attribute is dropped.
    void Write(TKQXMLElement& e) const;
    void Read(TKQXMLElement& e);

private:
    bool Holds(const TAniElm& element) const;
    bool IsChecked(TAniFilterCriterion criterion, uint8_t value = 0) const;
    std::vector<TAniFilterItem> items_;
    TAniValueClass classes_;
};

// A named filter.
struct TAniElmFilterTemplate {
    std::string name;
    TAniElmFilter filter;
};

// The templates of the configuration, found by name case-insensitively.
class TAniElmFilterTemplates {
public:
    TAniElmFilterTemplate* Find(const std::string& name);
    // Adds or replaces the template of that name with `filter`.
    TAniElmFilterTemplate& Store(const std::string& name, const TAniElmFilter& filter);
    bool Remove(const std::string& name);
    bool Rename(const std::string& from, const std::string& to);
    const std::vector<TAniElmFilterTemplate>& All() const { return templates_; }
    // "Template" children with their "name".
    void Write(TKQXMLElement& parent) const;
    void Read(TKQXMLElement& parent);

private:
    std::vector<TAniElmFilterTemplate> templates_;
};

// The configuration's filters, one per kind of pick, and its templates: the "AniElmFilters" section
// with children "BinElms", "AnaElms", "AllElms", "ControlEdit" and "Templates".
struct TAniElmFilterSet {
    TAniElmFilter binElms{TAniValueClass::Binary}, anaElms{TAniValueClass::Analogue}, allElms, controlEdit;
    TAniElmFilterTemplates templates;

    // A missing child leaves its filter as it is.
    void Read(TKQXMLElement& section);
    void Write(TKQXMLElement& section) const;
};

} // namespace qv
