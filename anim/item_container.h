#pragma once
// The containers of animation items that come in kinds, one sub-container per kind: cameras (first
// person, third person, advanced), lights (directional, point, spot), and the kinds still to come.
// Adding and deleting an item go through one path, so every kind gets the same two hooks:
// - the generation is bumped whenever the set of items changes (ItemsChanged), so views that keep a
//   list of the items (the preview's lights, camera choices) build it again;
// - after a delete the animation resolves its stored names again (ResolveNamesAgain: main sequence,
//   output camera), so nothing keeps a name the delete made stale.
// A kind adds its own step before an item goes (ItemGoing): cameras move the output camera on.

#include "anim/animation_items.h"
#include "foundation/text_utils.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// What the template needs without knowing the item class; the hooks live here, once.
class TItemContainerBase : public TAnimationItems {
public:
    // Changes whenever the set of items changes (and when a kind says an item's visibility did).
    int Generation() const { return generation_; }
    void BumpGeneration() { ++generation_; }

protected:
    // Hook: the set of items changed (an item was added or deleted).
    void ItemsChanged();
    // Hook: the animation resolves the names it stores again, after a delete.
    void ResolveNamesAgain();
    // The kind's own step before `item` leaves (its elements are gone from the animation by then).
    virtual void ItemGoing(TAnimationElmAwareItem& /*item*/) {}

    // Adds an item to `sub` (of its child class), then the hooks of a new item.
    TAnimationElmAwareItem& AddItemTo(TAnimationItems& sub);
    // Takes `item` out of the animation and deletes it, then the hooks of a delete.
    void RemoveItem(TAnimationElmAwareItem& item);
    // The sub-container of `kind` among the children of the given class: the last one when none matches.
    template <class SubRoot> SubRoot& FindSubRoot(uint8_t kind) const {
        SubRoot* found = nullptr;
        for (int i = 0; i < ChildCount(); ++i)
            if (auto* sub = dynamic_cast<SubRoot*>(ChildAt(i))) {
                found = sub;
                if (sub->Kind() == kind) break;
            }
        return *found;
    }

private:
    int generation_ = 0;
};

// The sub-container of one kind: its "New" adds through the container, so the hooks run.
template <class Item, class Container> class TItemSubRoot : public TAnimationItems {
public:
    int ChildClassCount() const override { return 1; }
    virtual uint8_t Kind() const = 0;
    TPackageItem* NewItem(IWorkspace* /*workspace*/) override {
        auto* container = dynamic_cast<Container*>(Parent());
        return container ? &container->NewItemOfKind(Kind()) : nullptr;
    }
    int Count() const { return ChildCount(); }
    Item* At(int i) const { return static_cast<Item*>(ChildAt(i)); }
};

template <class Item, class SubRoot> class TItemContainer : public TItemContainerBase {
public:
    SubRoot& SubRootOfKind(uint8_t kind) const { return FindSubRoot<SubRoot>(kind); }
    // Every item: the kinds in child order, each kind's items in child order.
    std::vector<Item*> CollectItems() const {
        std::vector<Item*> list;
        for (int i = 0; i < ChildCount(); ++i)
            if (auto* sub = dynamic_cast<SubRoot*>(ChildAt(i)))
                for (int j = 0; j < sub->Count(); ++j)
                    list.push_back(sub->At(j));
        return list;
    }
    // Case-insensitive, in collection order.
    Item* FindItem(const std::string& name) const {
        for (Item* item : CollectItems())
            if (SameText(item->GetName(), name)) return item;
        return nullptr;
    }
    // Names are unique across the kinds.
    bool IsNameFree(const TQVXObject* excluded, const std::string& name) const override {
        for (Item* item : CollectItems())
            if (item != excluded && SameText(item->GetName(), name)) return false;
        return true;
    }
    Item& NewItemOfKind(uint8_t kind) { return static_cast<Item&>(AddItemTo(SubRootOfKind(kind))); }
    void DeleteItem(Item& item) { RemoveItem(item); }
    void DeleteAllItems() {
        for (Item* item : CollectItems())
            DeleteItem(*item);
    }
};

} // namespace qv
