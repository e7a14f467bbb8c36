#pragma once
// The elements of one animation, found by path: two lists (analogue, binary) keyed by the upper-cased
// element path and kept sorted. Paths contain item names, so a rename only marks the keys dirty; the
// next lookup recomputes them. Entries do not own their elements.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qv {

class IAniElmOwner;
class TAniElm;
class TQVXObject;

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
    void MarkNamesDirty() {
        namesDirty_ = true;
        namesIndexed_ = false;
    }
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

    // Whether the named object of an element, other than `excluded`, bears `name` (case-insensitive).
    // The names are gathered once and kept until elements come or go or names change.
    bool NameTaken(std::string_view name, const TQVXObject* excluded);

private:
    void RefreshKeys();

    std::vector<TEntry> analogue_, binary_;
    // Entries registered since the last lookup stand unsorted at the end of their list.
    size_t sortedAnalogue_ = 0, sortedBinary_ = 0;
    bool namesDirty_ = false;
    // The named objects by upper-cased name.
    std::unordered_map<std::string, std::vector<const TQVXObject*>> names_;
    bool namesIndexed_ = false;
};

} // namespace qv
