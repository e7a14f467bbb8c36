/*
 * Drives the element list dialog from a filter held by reference, so check changes land in the
 * caller's filter. Lines show the filter's criteria: the fixed ones first in filter order, then
 * categories and kinds sorted by caption. The element list shows what the filter passes, sorted by
 * upper-cased path. Every check change rebuilds both through Refresh. The selection is either a
 * chosen element or, in control mode, a placeholder that means none.
 */
#include "anim/element_list_model.h"

#include "anim/ani_elements.h"
#include "anim/element_registry.h"
#include "app/language.h"
#include "app/message_keys.h"
#include "foundation/text_utils.h"
#include "model/object_data.h"

#include <algorithm>
#include <array>

namespace qv {

std::string AniFilterCriterionCaption(const TAniFilterItem& item) {
    constexpr std::array<int, 4> kCategoryKeys{mkCharacter, mkLight, mkCamera, mkVariable};
    switch (item.criterion) {
    case TAniFilterCriterion::Enabled:
        return KeyText(mkEnabled);
    case TAniFilterCriterion::Disabled:
        return KeyText(mkDisabled);
    case TAniFilterCriterion::Analog:
        return KeyText(mkAnalog);
    case TAniFilterCriterion::Binary:
        return KeyText(mkBinary);
    case TAniFilterCriterion::Group:
        // Categories past the key table give an empty caption.
        return item.value < kCategoryKeys.size() ? KeyText(kCategoryKeys[item.value]) : std::string();
    case TAniFilterCriterion::GroupItem:
        return KeyText(AniElmKind(item.value).captionKey);
    }
    return {};
}

// Control mode with no element starts on the placeholder. Multiple mode keeps no single choice.
TAniElmListModel::TAniElmListModel(TAniElmListMode mode, TElementRegistry& registry, TAniElmFilter& filter,
                                   TAniElm* chosen)
    : mode_(mode), registry_(registry), filter_(filter), chosen_(chosen),
      dummy_(mode == TAniElmListMode::Control && !chosen) {
    if (mode == TAniElmListMode::Multiple) chosen_ = nullptr;
    Refresh();
}

int TAniElmListModel::TitleKey() const {
    switch (mode_) {
    case TAniElmListMode::Multiple:
        return mkSelectAniElms;
    case TAniElmListMode::Control:
        return mkEditControl;
    default:
        return mkSelectAniElm;
    }
}

void TAniElmListModel::BuildLines() {
    lines_.clear();
    std::vector<TAniElmCheckLine> others;
    const std::vector<TAniFilterItem>& items = filter_.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        // Each line keeps the index of its filter item, which SetLineChecked uses to write back.
        const bool fixed = items[i].criterion != TAniFilterCriterion::Group &&
                           items[i].criterion != TAniFilterCriterion::GroupItem;
        (fixed ? lines_ : others).push_back({i, AniFilterCriterionCaption(items[i]), items[i].checked});
    }
    // The caption order depends on the language; a stable sort keeps equal captions in filter order.
    std::stable_sort(others.begin(), others.end(), [](const TAniElmCheckLine& a, const TAniElmCheckLine& b) {
        return UpperCase(a.caption) < UpperCase(b.caption);
    });
    lines_.insert(lines_.end(), others.begin(), others.end());
}

// The filter gives analogue then binary elements in registry order. Sorting by upper-cased path
// ignores case, so "a.x" comes before "B.y", and the stable sort keeps the filter's order for
// equal keys.
void TAniElmListModel::List() {
    elements_ = filter_.ListElements(registry_);
    std::vector<std::pair<std::string, TAniElm*>> keyed;
    keyed.reserve(elements_.size());
    for (TAniElm* e : elements_)
        keyed.emplace_back(UpperCase(e->GetPath()), e);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        elements_[i] = keyed[i].second;
}

void TAniElmListModel::Refresh() {
    BuildLines();
    List();
}

void TAniElmListModel::SetLineChecked(size_t line, bool on) {
    filter_.SetChecked(lines_.at(line).item, on);
    Refresh();
}

void TAniElmListModel::ShowAll() {
    filter_.UncheckAll();
    Refresh();
}

// Checking everything includes both enabled and disabled, so no element is listed.
void TAniElmListModel::ShowNone() {
    for (size_t i = 0; i < filter_.Items().size(); ++i)
        filter_.SetChecked(i, true);
    Refresh();
}

// Also -1 when the chosen element is filtered out of the list.
int TAniElmListModel::ChosenRow() const {
    if (!chosen_) return -1;
    const auto it = std::find(elements_.begin(), elements_.end(), chosen_);
    return it == elements_.end() ? -1 : static_cast<int>(it - elements_.begin());
}

// Ignored for null and when SingleChoice is false. A real choice clears the placeholder.
void TAniElmListModel::Choose(TAniElm* element) {
    if (!SingleChoice() || !element) return;
    chosen_ = element;
    dummy_ = false;
}

void TAniElmListModel::ChooseRow(int row) {
    if (row >= 0 && row < static_cast<int>(elements_.size())) Choose(elements_[static_cast<size_t>(row)]);
}

// Only where HasDummy allows. The placeholder replaces any chosen element.
void TAniElmListModel::PressDummy() {
    if (!HasDummy()) return;
    dummy_ = true;
    chosen_ = nullptr;
}

std::string TAniElmListModel::SelectionText() const {
    if (dummy_) return KeyText(mkDummy);
    if (chosen_) return chosen_->GetPath();
    return KeyText(mkUnbound);
}

// Multiple mode counts the dialog's selected rows. Single modes need a choice or the placeholder.
bool TAniElmListModel::OkEnabled(int selectedRows) const {
    if (mode_ == TAniElmListMode::Multiple) return selectedRows > 0;
    return chosen_ || dummy_;
}

} // namespace qv
