/*
 * Gives each toy item and container class its two static descriptors, the class info and the
 * package item class, from a single macro line per class.
 */
#include "tests/model/package_fixture.h"

namespace qv::test {

// The stringized T becomes className. Containers pass a null name record. Each item class points
// back at its own kClass, so the two descriptors of a class always come in pairs.
#define QV_TOY_CLASS(T, Base, record, element)                                                               \
    const TQVXClassInfo T::kClass{.className = #T, .base = &Base::kClass, .nameRecord = record};             \
    const TPackageItemClass T::kItemClass{&T::kClass, element, &AddPackageItemOf<T>};

QV_TOY_CLASS(TToyPart, TPackageItem, &kToyPartName, "Part")
QV_TOY_CLASS(TToyJoint, TPackageItem, &kToyJointName, "Joint")
QV_TOY_CLASS(TToySequence, TPackageItem, &kToySequenceName, "Sequence")
QV_TOY_CLASS(TToyActor, TPackageItem, &kToyActorName, "Actor")
QV_TOY_CLASS(TToyAnimation, TPackageItem, &kToyAnimationName, "Animation")
QV_TOY_CLASS(TToyParts, TPackageItems, nullptr, "Parts")
QV_TOY_CLASS(TToyJoints, TPackageItems, nullptr, "Joints")
QV_TOY_CLASS(TToySequences, TPackageItems, nullptr, "Sequences")
QV_TOY_CLASS(TToyActors, TPackageItems, nullptr, "Actors")
QV_TOY_CLASS(TToyAnimations, TPackageItems, nullptr, "Animations")

} // namespace qv::test
