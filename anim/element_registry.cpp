#include "anim/element_registry.h"

#include "anim/ani_elements.h"
#include "anim/element_kinds.h"
#include "foundation/text_utils.h"
#include "model/qvx_object.h"

#include <algorithm>

namespace qv {

namespace {

using TEntries = std::vector<TElementRegistry::TEntry>;

bool KeyLess(const TElementRegistry::TEntry& a, const TElementRegistry::TEntry& b) {
    return a.key < b.key;
}

// Sorts the entries appended after the first `sorted` into place; among equal keys the earlier
// registered come first, as inserting each after its equals would place them.
void SortTail(TEntries& list, size_t& sorted) {
    if (sorted < list.size()) {
        const auto middle = list.begin() + static_cast<std::ptrdiff_t>(sorted);
        std::stable_sort(middle, list.end(), KeyLess);
        std::inplace_merge(list.begin(), middle, list.end(), KeyLess);
    }
    sorted = list.size();
}

TAniElm* Find(const TEntries& list, const std::string& key) {
    auto it = std::lower_bound(list.begin(), list.end(), TElementRegistry::TEntry{key, nullptr}, KeyLess);
    return it != list.end() && it->key == key ? it->element : nullptr;
}

} // namespace

void TElementRegistry::Register(TAniElm& element) {
    // Appended; sorted in at the next lookup, so registering many elements costs one sort. While names
    // are dirty every key is made again before the next lookup: the path is not built twice.
    (element.IsAnalogue() ? analogue_ : binary_)
        .push_back({namesDirty_ ? std::string() : UpperCase(element.GetPath()), &element});
    namesIndexed_ = false;
}

void TElementRegistry::Unregister(const TAniElm& element) {
    namesIndexed_ = false;
    // Dirty keys (empty ones among them) are all sorted again by the next lookup, in registration order.
    if (!namesDirty_) {
        SortTail(analogue_, sortedAnalogue_);
        SortTail(binary_, sortedBinary_);
    }
    for (TEntries* list : {&analogue_, &binary_})
        std::erase_if(*list, [&](const TEntry& e) { return e.element == &element; });
    sortedAnalogue_ = analogue_.size();
    sortedBinary_ = binary_.size();
}

void TElementRegistry::UnregisterItemElements(const IAniElmOwner& owner) {
    namesIndexed_ = false;
    // Dirty keys (empty ones among them) are all sorted again by the next lookup, in registration order.
    if (!namesDirty_) {
        SortTail(analogue_, sortedAnalogue_);
        SortTail(binary_, sortedBinary_);
    }
    for (TEntries* list : {&analogue_, &binary_})
        std::erase_if(*list, [&](const TEntry& e) { return &e.element->Owner() == &owner; });
    sortedAnalogue_ = analogue_.size();
    sortedBinary_ = binary_.size();
}

TAniElm* TElementRegistry::FindElement(std::string_view path) {
    RefreshKeys();
    const std::string key = UpperCase(path);
    if (TAniElm* e = Find(analogue_, key)) return e;
    return Find(binary_, key);
}

void TElementRegistry::ResolveElementRef(TAniElm*& ref, std::string& path) {
    if (ref) {
        path = ref->GetPath();
        return;
    }
    ref = FindElement(path);
    if (!ref && path.find('.') == std::string::npos) path.clear();
}

const std::vector<TElementRegistry::TEntry>& TElementRegistry::Analogue() {
    RefreshKeys();
    return analogue_;
}

const std::vector<TElementRegistry::TEntry>& TElementRegistry::Binary() {
    RefreshKeys();
    return binary_;
}

bool TElementRegistry::NameTaken(std::string_view name, const TQVXObject* excluded) {
    if (!namesIndexed_) {
        names_.clear();
        for (const TEntries* list : {&analogue_, &binary_}) {
            const TQVXObject* previous = nullptr;
            for (const TEntry& entry : *list) {
                const TQVXObject* named = entry.element->NamedObject();
                if (!named || named == previous) continue;
                previous = named;
                std::vector<const TQVXObject*>& bearers = names_[UpperCase(named->GetName())];
                if (std::find(bearers.begin(), bearers.end(), named) == bearers.end())
                    bearers.push_back(named);
            }
        }
        namesIndexed_ = true;
    }
    const auto it = names_.find(UpperCase(name));
    if (it == names_.end()) return false;
    for (const TQVXObject* named : it->second)
        if (named != excluded) return true;
    return false;
}

void TElementRegistry::RefreshKeys() {
    if (!namesDirty_) {
        SortTail(analogue_, sortedAnalogue_);
        SortTail(binary_, sortedBinary_);
        return;
    }
    for (TEntries* list : {&analogue_, &binary_}) {
        // An owner's elements stand side by side (registered together, or sorted by their common prefix),
        // so its prefix is asked for once per run: "prefix.element", upper-cased, as GetPath would give it.
        const IAniElmOwner* owner = nullptr;
        std::string prefix;
        for (TEntry& e : *list) {
            if (&e.element->Owner() != owner) {
                owner = &e.element->Owner();
                prefix = UpperCase(owner->GetElementPrefix()) + ".";
            }
            // GetElementName's text, appended in place.
            const TAniElm& element = *e.element;
            e.key.assign(prefix).append(AniElmKind(element.Kind()).name);
            if (!element.Component().empty()) e.key.append(".").append(element.Component());
            for (size_t i = prefix.size(); i < e.key.size(); ++i)
                e.key[i] = UpperChar(e.key[i]);
        }
        std::stable_sort(list->begin(), list->end(), KeyLess);
    }
    sortedAnalogue_ = analogue_.size();
    sortedBinary_ = binary_.size();
    namesDirty_ = false;
}

} // namespace qv
