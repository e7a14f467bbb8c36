#include "anim/element_registry.h"

#include "anim/ani_elements.h"
#include "foundation/text_utils.h"

#include <algorithm>

namespace qv {

namespace {

using TEntries = std::vector<TElementRegistry::TEntry>;

bool KeyLess(const TElementRegistry::TEntry& a, const TElementRegistry::TEntry& b) {
    return a.key < b.key;
}

void Insert(TEntries& list, TAniElm& element) {
    TElementRegistry::TEntry entry{UpperCase(element.GetPath()), &element};
    list.insert(std::upper_bound(list.begin(), list.end(), entry, KeyLess), std::move(entry));
}

TAniElm* Find(const TEntries& list, const std::string& key) {
    auto it = std::lower_bound(list.begin(), list.end(), TElementRegistry::TEntry{key, nullptr}, KeyLess);
    return it != list.end() && it->key == key ? it->element : nullptr;
}

} // namespace

void TElementRegistry::Register(TAniElm& element) {
    Insert(element.IsAnalogue() ? analogue_ : binary_, element);
}

void TElementRegistry::Unregister(const TAniElm& element) {
    for (TEntries* list : {&analogue_, &binary_})
        std::erase_if(*list, [&](const TEntry& e) { return e.element == &element; });
}

void TElementRegistry::UnregisterItemElements(const IAniElmOwner& owner) {
    for (TEntries* list : {&analogue_, &binary_})
        std::erase_if(*list, [&](const TEntry& e) { return &e.element->Owner() == &owner; });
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

void TElementRegistry::RefreshKeys() {
    if (!namesDirty_) return;
    for (TEntries* list : {&analogue_, &binary_}) {
        for (TEntry& e : *list)
            e.key = UpperCase(e.element->GetPath());
        std::stable_sort(list->begin(), list->end(), KeyLess);
    }
    namesDirty_ = false;
}

} // namespace qv
