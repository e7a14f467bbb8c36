#pragma once
// The bases of everything that lives in an animation: items and item containers that can be told to get
// ready before an evaluation, and items that publish animation elements. An item's animation is its
// nearest ancestor that hosts elements; an item outside any animation registers its elements with a
// detached host of its own, so it works the same way but nothing finds its elements.

#include "anim/ani_elements.h"
#include "model/package_item.h"

#include <memory>
#include <string>
#include <vector>

namespace qv {

class IErrorReceiver;

// The nearest ancestor of `object` that hosts elements (an animation), or none.
IAniElmHost* AnimationOf(const TQVXObject& object);
// Pre-order: the node's BeforeEvaluate, then its children's, depth first.
void BroadcastBeforeEvaluate(TQVXObject& node);

// The name of the global ambient light, taken in every animation.
inline constexpr const char* kAmbientGlobalLightName = "ambientGlobalLight";

class TAnimationItem : public TPackageItem {
public:
    static const TQVXClassInfo kClass;
    const TQVXClassInfo& ClassInfo() const override { return kClass; }
    virtual void BeforeEvaluate() {}
    IAniElmHost* GetAnimation() const { return AnimationOf(*this); }
    // An element of the animation is about to go; items holding it drop it.
    virtual void ElementRemovedNotice(TAniElm& /*element*/) {}
    // Item names changed; items refresh the element paths they store.
    virtual void ElementsRenamedNotice() {}
};

// Delivers the element notices to every animation item below `node` (parents first).
void BroadcastElementRemoved(TQVXObject& node, TAniElm& element);
void BroadcastElementsRenamed(TQVXObject& node);

class TAnimationItems : public TPackageItems {
public:
    static const TQVXClassInfo kClass;
    const TQVXClassInfo& ClassInfo() const override { return kClass; }
    virtual void BeforeEvaluate() {}
    IAniElmHost* GetAnimation() const { return AnimationOf(*this); }
};

class TAnimationElmAwareItem : public TAnimationItem, public IAniElmOwner {
public:
    static const TQVXClassInfo kClass;
    const TQVXClassInfo& ClassInfo() const override { return kClass; }
    // The elements leave the registry before the item goes.
    ~TAnimationElmAwareItem() override;

    // ---- What concrete items say ----
    virtual std::string GetCategoryWord() const { return {}; }
    virtual void SetItemName(const std::string&) {}
    // What the item's made-up names are numbered after ("Variable 1", ...): the type's text by default.
    virtual std::string NameBase() const { return TypeText(); }
    // A stored item without a name gets the first free made-up one; a stored name is never changed.
    bool RepairName() override;
    // Creates the elements (with AddElement); the item's data records exist by then.
    virtual void CreateElements() = 0;
    // Binds each element to its value record, in element order (BindNextElement).
    virtual void BindElements() = 0;
    virtual bool IsInitToRest() const { return false; }
    virtual void GetSubItems(std::vector<TAnimationElmAwareItem*>&) const {}
    // Same class and as many elements.
    virtual bool IsLinkCompatible(const TAnimationElmAwareItem* other) const;
    // Element i of this item drives element i of `other` until Unlink.
    virtual void LinkTo(TAnimationElmAwareItem& other);
    virtual void Unlink();
    // Tells the item's views and the object manager; the base only marks the package modified.
    void ElementChanged(TAniElm& element) override;
    TQVXObject* OwnerObject() override { return this; }

    // Analogue or binary by `analogue`; registered at once under its current path.
    TAniElm& AddElement(bool analogue, const TAniElmSetup& setup);
    int ElementCount() const { return static_cast<int>(elements_.size()); }
    TAniElm& ElementAt(int index) const { return *elements_[static_cast<size_t>(index)]; }
    void BindNextElement(int& counter, TQVXObjectData& record);
    // Appends the elements not yet listed; with sub-items (when the item includes them) one level down.
    void CollectElements(std::vector<TAniElm*>& list, bool withSubItems) const;
    void StoreAllPrevious();
    void ResetAllReferences();
    // Copies every element's rest value into its current value when the item starts from rest.
    void BeforeEvaluate() override;
    // The element paths contain the item's name: their keys must be recomputed.
    void MarkNamesDirty();

    // ---- Names unique across the animation's named objects ----
    bool IsNameTakenInAnimation(const std::string& name) const;
    // `base` itself when `keepIfFree` and free, else the first free of base + " 1", base + " 2", ...
    std::string MakeUniqueAnimationName(const std::string& base, bool keepIfFree) const;
    // The name a new item takes: MakeUniqueAnimationName(NameBase(), false).
    std::string NewItemName() const;
    bool ValidateName(const std::string& text, IErrorReceiver* receiver) override;

protected:
    bool includeSubItems_ = false;

private:
    IAniElmHost& Host() const;

    std::vector<std::unique_ptr<TAniElm>> elements_;
    // Set when the elements were created outside any animation.
    mutable std::unique_ptr<IAniElmHost> detachedHost_;
};

} // namespace qv
