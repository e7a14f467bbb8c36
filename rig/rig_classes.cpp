/*
 * Sets the standard Parts and Actors container classes on every call. The information counts are
 * registered only once, by the initializer of a function-local static, so a second call adds no
 * duplicate counts.
 */
#include "rig/rig_classes.h"

#include "app/message_keys.h"
#include "model/package.h"
#include "rig/actors.h"
#include "rig/parts.h"

namespace qv {

void RegisterRigClasses() {
    SetStdContainerClass(TStdContainer::Parts, &TParts::kItemClass);
    SetStdContainerClass(TStdContainer::Actors, &TActors::kItemClass);
    static const bool counted = [] {
        RegisterInfoCount(mkInfoPartCount, &TPart::kClass);
        RegisterInfoCount(mkInfoPartPointCount, &TPartPoint::kClass);
        RegisterInfoCount(mkInfoPartBoneCount, &TPartBone::kClass);
        RegisterInfoCount(mkInfoActorCount, &TActor::kClass);
        RegisterInfoCount(mkInfoJointCount, &TJoint::kClass);
        RegisterInfoCount(mkInfoSpringCount, &TSpring::kClass);
        return true;
    }();
    (void)counted;
}

} // namespace qv
