// Textual references between items: "actor", "package:actor", "animation:sequence", ... Names match
// case-insensitively; a package being closed resolves nothing.

#include "foundation/text_utils.h"
#include "model/package.h"
#include "model/package_manager.h"

namespace qv {

// A single function-local instance, created on first use and shared by every finder and by the
// item classes that register into it.
TReferenceHooks& ReferenceHooks() {
    static TReferenceHooks hooks;
    return hooks;
}

namespace {

// The pieces between the ":"s, empty ones kept (so "a::b" has three parts).
std::vector<std::string> ReferenceParts(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) return parts;
        start = colon + 1;
    }
}

TPackageItem* ChildItemNamed(const TQVXObject* parent, const std::string& name) {
    // An empty name finds nothing, so a reference with an empty part resolves to none.
    if (!parent || name.empty()) return nullptr;
    return dynamic_cast<TPackageItem*>(parent->FindChildByName(name, nullptr, true));
}

TPackageItem* InContainer(const TQVXPackage* package, TStdContainer which, const std::string& name) {
    // A package being closed, or no package at all, resolves nothing.
    if (!package || package->Closing()) return nullptr;
    return ChildItemNamed(package->Container(which), name);
}

// The sequences of an animation: the hook's answer, else its child stored as "Sequences".
TPackageItem* SequencesOf(TPackageItem& animation) {
    // A registered hook's answer is final, even when it is none; the child search is used only
    // without a hook.
    if (ReferenceHooks().sequences) return ReferenceHooks().sequences(animation);
    for (int i = 0; i < animation.ChildCount(); ++i)
        if (auto* c = dynamic_cast<TPackageItem*>(animation.ChildAt(i));
            c && SameText(c->XmlElementName(), "Sequences"))
            return c;
    return nullptr;
}

} // namespace

// Closing packages are skipped, and the first match in group order wins.
TQVXPackage* TPackageManager::FindPackage(const std::string& name, bool library) const {
    for (TQVXPackage* p : Group(library).Packages())
        if (!p->Closing() && SameText(p->GetName(), name)) return p;
    return nullptr;
}

// Climbs the parents until it reaches the object whose parent is the package's animations
// container. Items outside that container give none.
TPackageItem* TPackageManager::AnimationOf(const TPackageItem& item) {
    const TQVXPackage* package = item.OwningPackage();
    const TPackageItems* animations = package ? package->Container(TStdContainer::Animations) : nullptr;
    if (!animations) return nullptr;
    for (const TQVXObject* o = &item; o; o = o->Parent())
        if (o->Parent() == animations) return const_cast<TPackageItem*>(static_cast<const TPackageItem*>(o));
    return nullptr;
}

// One part searches the current package. Two parts search the library first, then the project only
// for items of project packages. Three or more parts leave no package and find nothing.
TPackageItem* TPackageManager::FindActor(const std::string& text, const TPackageItem& from) const {
    const std::vector<std::string> parts = ReferenceParts(text);
    const TQVXPackage* current = from.OwningPackage();
    const TQVXPackage* package = nullptr;
    if (parts.size() == 2) {
        // Library packages cannot see project packages: the library outlives every project.
        package = FindPackage(parts[0], true);
        if (!package && current && !current->IsLibraryPackage()) package = FindPackage(parts[0], false);
    } else if (parts.size() == 1) {
        package = current;
    }
    return InContainer(package, TStdContainer::Actors, parts.back());
}

// The reverse of FindActor: project packages are searched first, and library packages see only the
// library.
TQVXPackage* TPackageManager::FindPackageForAnimation(const std::string& name,
                                                      const TQVXPackage* current) const {
    if (current && current->IsLibraryPackage()) return FindPackage(name, true);
    if (TQVXPackage* p = FindPackage(name, false)) return p;
    return FindPackage(name, true);
}

// The animation named by the first `count` parts (package:animation, animation, or none: the current).
TPackageItem* TPackageManager::ResolveAnimation(const std::vector<std::string>& parts, size_t count,
                                                const TPackageItem& from) const {
    const TQVXPackage* current = from.OwningPackage();
    if (current && current->Closing()) return nullptr;
    switch (count) {
    case 0:
        return AnimationOf(from);
    case 1:
        return InContainer(current, TStdContainer::Animations, parts[0]);
    case 2:
        return InContainer(FindPackageForAnimation(parts[0], current), TStdContainer::Animations, parts[1]);
    default:
        return nullptr;
    }
}

TPackageItem* TPackageManager::FindSequence(const std::string& text, const TPackageItem& from) const {
    const std::vector<std::string> parts = ReferenceParts(text);
    // size() is at least one, so count is never negative.
    TPackageItem* animation = ResolveAnimation(parts, parts.size() - 1, from);
    return animation ? ChildItemNamed(SequencesOf(*animation), parts.back()) : nullptr;
}

TPackageItem* TPackageManager::FindAnimationElement(const std::string& text, const TPackageItem& from) const {
    const std::vector<std::string> parts = ReferenceParts(text);
    TPackageItem* animation = ResolveAnimation(parts, parts.size() - 1, from);
    if (!animation || !ReferenceHooks().findElement || parts.back().empty()) return nullptr;
    return ReferenceHooks().findElement(*animation, parts.back());
}

// Builds the shortest text that resolves back to the element. A bare name is used inside the
// current animation, an animation prefix otherwise, and a package prefix only when the package
// also differs. Example: element "arm" of animation "walk" in the current package, seen from
// another animation, gives "walk:arm".
std::string TPackageManager::AnimationElementReferenceText(TPackageItem& element,
                                                           const TQVXPackage* currentPackage,
                                                           const TPackageItem* currentAnimation) const {
    if (!ReferenceHooks().elementName) return {};
    std::string text = ReferenceHooks().elementName(element);
    if (text.empty()) return {};
    const TPackageItem* animation = AnimationOf(element);
    if (animation && animation != currentAnimation) {
        text = animation->GetName() + ":" + text;
        const TQVXPackage* package = element.OwningPackage();
        if (package && package != currentPackage) text = package->GetName() + ":" + text;
    }
    return text;
}

// There is no current item here, so only the two-part form is accepted, and the library is
// searched before the project.
TPackageItem* TPackageManager::FindAnimation(const std::string& text) const {
    const std::vector<std::string> parts = ReferenceParts(text);
    if (parts.size() != 2) return nullptr;
    const TQVXPackage* package = FindPackage(parts[0], true);
    if (!package) package = FindPackage(parts[0], false);
    return InContainer(package, TStdContainer::Animations, parts[1]);
}

// Exactly four parts. Both container hooks must be registered, or nothing is found.
TPackageItem* TPackageManager::FindControlGroup(const std::string& text) const {
    const std::vector<std::string> parts = ReferenceParts(text);
    if (parts.size() != 4) return nullptr;
    TPackageItem* animation = FindAnimation(parts[0] + ":" + parts[1]);
    const TReferenceHooks& hooks = ReferenceHooks();
    if (!animation || !hooks.controlPanels || !hooks.controlGroups) return nullptr;
    TPackageItem* panel = ChildItemNamed(hooks.controlPanels(*animation), parts[2]);
    return panel ? ChildItemNamed(hooks.controlGroups(*panel), parts[3]) : nullptr;
}

} // namespace qv
