/*
 * Resolves reference texts from actions to sequences and element-aware items, and builds the text
 * that names an item as seen from a given place. A text is split into ":" pieces; when the owning
 * package has a package manager, qualified texts are handed to it, otherwise LocalAnimation
 * accepts only an empty prefix or the own animation's name. Item lookups search AnimationObjects,
 * whose order decides which of two same-named items is found. Qualified works the other way,
 * adding the animation and package names only where they differ from those of `from`.
 */
#include "anim/object_refs.h"

#include "anim/animation.h"
#include "anim/sequences.h"
#include "foundation/text_utils.h"
#include "model/managers.h"
#include "model/package.h"
#include "model/package_manager.h"

namespace qv {

namespace {

// Null when the item has no package or the package has no managers.
TPackageManager* ManagerOf(const TPackageItem& item) {
    const TQVXPackage* package = item.OwningPackage();
    const TManagers* managers = package ? package->Managers() : nullptr;
    return managers ? managers->packages : nullptr;
}

TAnimation* OwnAnimation(const TPackageItem& item) {
    return dynamic_cast<TAnimation*>(AnimationOf(item));
}

// Element-aware items below `node`, not looking inside one found.
void CollectObjects(const TQVXObject& node, std::vector<TAnimationElmAwareItem*>& list) {
    // Depth-first in child order; recursion stops at each element-aware item, so element-aware
    // items nested inside another one are never listed.
    for (int i = 0; i < node.ChildCount(); ++i) {
        TQVXObject* child = node.ChildAt(i);
        if (auto* aware = dynamic_cast<TAnimationElmAwareItem*>(child))
            list.push_back(aware);
        else
            CollectObjects(*child, list);
    }
}

TAnimationElmAwareItem* ObjectNamed(const TAnimation& animation, const std::string& name) {
    if (name.empty()) return nullptr;
    // The first match in AnimationObjects order wins: characters before lights, cameras and
    // variables.
    for (TAnimationElmAwareItem* item : AnimationObjects(animation))
        if (SameText(item->GetName(), name)) return item;
    return nullptr;
}

// The animation that the first `count` pieces name from `from`, without a package manager: only none
// (the own one) or the own animation's name.
TAnimation* LocalAnimation(const TPackageItem& from, const std::vector<std::string>& pieces, size_t count) {
    TAnimation* own = OwnAnimation(from);
    if (count == 0) return own;
    // Example: "Walk:Bob" seen from an item of animation "walk" resolves here with count 1, while
    // "Pk:Walk:Bob" has count 2 and gives null.
    if (count == 1 && own && SameText(own->GetName(), pieces[0])) return own;
    return nullptr;
}

std::string Qualified(const TPackageItem& target, const std::string& name, const TPackageItem& from) {
    const TPackageItem* animation = TPackageManager::AnimationOf(target);
    // A target in another animation of the same package gets "animation:name", one in another
    // package gets "package:animation:name", and a target outside any animation keeps the plain
    // name.
    if (!animation || animation == TPackageManager::AnimationOf(from)) return name;
    std::string text = animation->GetName() + ":" + name;
    const TQVXPackage* package = target.OwningPackage();
    if (package && package != from.OwningPackage()) text = package->GetName() + ":" + text;
    return text;
}

} // namespace

std::vector<std::string> ReferencePieces(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t colon = text.find(':', start);
        // Empty pieces are kept: "a::b" gives "a", "", "b"; "" gives one empty piece; "a:" gives
        // "a", "". The result therefore always has at least one piece.
        pieces.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) return pieces;
        start = colon + 1;
    }
}

std::string RenamedRefText(const std::string& stored, const std::string& name) {
    const size_t colon = stored.rfind(':');
    // Example: "pkg:walk:Bob" with the name "Ann" gives "pkg:walk:Ann".
    return colon == std::string::npos ? name : stored.substr(0, colon + 1) + name;
}

std::vector<TAnimationElmAwareItem*> AnimationObjects(const TAnimation& animation) {
    std::vector<TAnimationElmAwareItem*> list;
    for (const TQVXObject* container : {static_cast<const TQVXObject*>(&animation.Characters()),
                                        static_cast<const TQVXObject*>(&animation.Lights()),
                                        static_cast<const TQVXObject*>(&animation.Cameras()),
                                        static_cast<const TQVXObject*>(&animation.Variables())})
        CollectObjects(*container, list);
    return list;
}

TSequence* FindSequenceRef(const TPackageItem& from, const std::string& text) {
    const std::string name = Trim(text);
    if (name.empty()) return nullptr;
    // With a manager, the whole trimmed text is resolved by it, even a plain name.
    if (const TPackageManager* manager = ManagerOf(from))
        return dynamic_cast<TSequence*>(manager->FindSequence(name, from));
    const std::vector<std::string> pieces = ReferencePieces(name);
    // pieces.size() is at least 1, so the prefix count cannot underflow; a plain name resolves in
    // the own animation.
    const TAnimation* animation = LocalAnimation(from, pieces, pieces.size() - 1);
    return animation ? animation->Sequences().Find(pieces.back()) : nullptr;
}

std::string SequenceRefText(const TSequence& sequence, const TPackageItem& from) {
    return Qualified(sequence, sequence.GetName(), from);
}

TAnimationElmAwareItem* FindObjectRef(const TPackageItem& from, const std::string& text) {
    const std::string name = Trim(text);
    if (name.empty()) return nullptr;
    const std::vector<std::string> pieces = ReferencePieces(name);
    TAnimation* animation = nullptr;
    // Unlike sequences, a plain item name is always looked up in the own animation, even when a
    // manager exists; only qualified texts go to the manager.
    if (pieces.size() == 1) {
        animation = OwnAnimation(from);
    } else if (const TPackageManager* manager = ManagerOf(from)) {
        return dynamic_cast<TAnimationElmAwareItem*>(manager->FindAnimationElement(name, from));
    } else {
        animation = LocalAnimation(from, pieces, pieces.size() - 1);
    }
    return animation ? ObjectNamed(*animation, pieces.back()) : nullptr;
}

std::string ObjectRefText(const TAnimationElmAwareItem& item, const TPackageItem& from) {
    return Qualified(item, item.GetName(), from);
}

} // namespace qv
