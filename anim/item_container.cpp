/*
 * Runs the shared add and delete paths of item containers. Adding creates the item through the
 * sub-container's first child class and asks the managers for an update. Deleting detaches the
 * item's elements from the animation, runs the kind's own step, deletes the item and resolves
 * names again.
 */
#include "anim/item_container.h"

#include "anim/animation.h"
#include "model/managers.h"

namespace qv {

void TItemContainerBase::ItemsChanged() {
    BumpGeneration();
    MarkPackageModified();
}

void TItemContainerBase::ResolveNamesAgain() {
    if (auto* animation = dynamic_cast<TAnimation*>(Parent())) animation->ResolveNames();
}

TAnimationElmAwareItem& TItemContainerBase::AddItemTo(TAnimationItems& sub) {
    auto& item = static_cast<TAnimationElmAwareItem&>(sub.ChildClass(0)->add(sub));
    ItemsChanged();
    ManagersOf(*this).RequestUpdate(1);
    return item;
}

void TItemContainerBase::RemoveItem(TAnimationElmAwareItem& item) {
    ManagersOf(*this).ForgetObject(item);
    if (IAniElmHost* host = item.GetAnimation())
        for (int i = 0; i < item.ElementCount(); ++i)
            host->ElementRemoved(item.ElementAt(i));
    // Runs after the elements are removed, so the kind sees the item already gone from the
    // animation.
    ItemGoing(item);
    if (TQVXObject* holder = item.Parent()) holder->DeleteChild(&item);
    ItemsChanged();
    ResolveNamesAgain();
}

} // namespace qv
