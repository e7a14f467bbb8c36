#pragma once
// The elements of one animation, found by path: two lists (analogue, binary) keyed by the upper-cased
// element path and kept sorted. Paths contain item names, so a rename only marks the keys dirty; the
// next lookup recomputes them. Entries do not own their elements.

#include <string>
#include <string_view>
#include <vector>

namespace qv {

class IAniElmOwner;
class TAniElm;

class TElementRegistry {
public:
    struct TEntry {
        std::string key;
        TAniElm* element;
    };

    // Under the element's current path; duplicates are kept.
    void Register(TAniElm& element);
    void Unregister(const TAniElm& element);
    // Every entry of the owner's elements, from both lists.
    void UnregisterItemElements(const IAniElmOwner& owner);
    void MarkNamesDirty() { namesDirty_ = true; }
    bool NamesDirty() const { return namesDirty_; }

    // Case-insensitive; the analogue list first. None for an unknown path.
    TAniElm* FindElement(std::string_view path);
    // A set reference refreshes the stored path (renames reach it); otherwise the path is looked up, and
    // an unknown path without "." is cleared (a dotted one is kept to resolve later).
    void ResolveElementRef(TAniElm*& ref, std::string& path);

    // Up to date and sorted.
    const std::vector<TEntry>& Analogue();
    const std::vector<TEntry>& Binary();
    int Count() const { return static_cast<int>(analogue_.size() + binary_.size()); }

private:
    void RefreshKeys();

    std::vector<TEntry> analogue_, binary_;
    bool namesDirty_ = false;
};

} // namespace qv
