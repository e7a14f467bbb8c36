#pragma once
// What the element list dialog shows and decides, without widgets: the filter's criteria as check lines,
// the elements it lists sorted by path, and the choice (an element, or the placeholder where a mode
// offers it) with the state of the placeholder and OK buttons.

#include "anim/element_filter.h"

#include <string>
#include <vector>

namespace qv {

class TAniElm;
class TElementRegistry;

// The dialog's modes, numbered as the dialog knows them.
enum class TAniElmListMode : int {
    Single = 0,       // one element
    Multiple = 1,     // several elements
    Control = 2,      // one element or the placeholder, with a tag colour
    SingleOrNone = 3, // one element or the placeholder (none)
};

struct TAniElmCheckLine {
    size_t item; // index into the filter's items
    std::string caption;
    bool checked;
};

// The user text of a criterion: its kind, category or fixed caption.
std::string AniFilterCriterionCaption(const TAniFilterItem& item);

class TAniElmListModel {
public:
    // `chosen`: the element the dialog starts on (none: nothing chosen; in the control mode the
    // placeholder).
    TAniElmListModel(TAniElmListMode mode, TElementRegistry& registry, TAniElmFilter& filter,
                     TAniElm* chosen = nullptr);

    TAniElmListMode Mode() const { return mode_; }
    int TitleKey() const;
    bool SingleChoice() const { return mode_ != TAniElmListMode::Multiple; }
    bool HasDummy() const {
        return mode_ == TAniElmListMode::Control || mode_ == TAniElmListMode::SingleOrNone;
    }
    bool ShowsInfo() const { return mode_ != TAniElmListMode::Multiple; }
    bool ShowsTagColour() const { return mode_ == TAniElmListMode::Control; }

    // The fixed criteria in the filter's order, then the others by caption.
    const std::vector<TAniElmCheckLine>& CheckLines() const { return lines_; }
    // Ticks a line and lists again.
    void SetLineChecked(size_t line, bool on);
    // Unchecks every criterion (everything of the covered classes is listed) / checks every one (nothing).
    void ShowAll();
    void ShowNone();
    // Reads the filter again (after a template was applied to it) and lists again.
    void Refresh();

    // The listed elements, sorted by path.
    const std::vector<TAniElm*>& Elements() const { return elements_; }
    // The row of the chosen element, -1 when it is not listed.
    int ChosenRow() const;

    // Single modes: a clicked line chooses its element and drops the placeholder.
    void Choose(TAniElm* element);
    void ChooseRow(int row);
    void PressDummy();
    TAniElm* Chosen() const { return chosen_; }
    bool Dummy() const { return dummy_; }
    bool DummyEnabled() const { return HasDummy() && !dummy_; }
    // The current-selection text: the placeholder's, the chosen path, or "not bound".
    std::string SelectionText() const;
    // `selectedRows`: in the multiple mode, how many lines are selected.
    bool OkEnabled(int selectedRows = 0) const;
    // What OK returns in a single mode: the chosen element, none after the placeholder.
    TAniElm* Result() const { return dummy_ ? nullptr : chosen_; }

private:
    void BuildLines();
    void List();

    TAniElmListMode mode_;
    TElementRegistry& registry_;
    TAniElmFilter& filter_;
    std::vector<TAniElmCheckLine> lines_;
    std::vector<TAniElm*> elements_;
    TAniElm* chosen_;
    bool dummy_;
};

} // namespace qv
