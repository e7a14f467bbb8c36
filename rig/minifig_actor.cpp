// Generating the minifig actor: the file first (nothing is created when it cannot be written), then
// one part per sub-model, the points where the parts meet, the actor on the torso and the joints.

#include "app/language.h"
#include "foundation/safe_write.h"
#include "model/object_data.h"
#include "model/package.h"
#include "rig/actors.h"
#include "rig/minifig.h"
#include "rig/parts.h"

#include <map>

namespace qv {

namespace {

TMatrix4 Inverse(TMatrix4 m) {
    MatrixInvert(m);
    return m;
}

TPartPoint& AddFramePoint(TPart& part, const std::string& name, const TMatrix4& frame) {
    const TMatrix4 rotation = MatrixRotationOnly(frame);
    return part.Points().AddPoint(name, MatrixGetTranslation(frame), false, &rotation);
}

// A movable slot: the slot its part hangs from, the names of its part, its joint, the point on its
// parent (named after it) and its own point (named after the parent).
struct TMovable {
    int slot, parent;
    int joint, parentPointName, ownPointName;
};
constexpr TMovable kMovables[] = {
    {mfsHead, mfsTorso, mjnHead, mpnHead, mpnTorso},
    {mfsHeadClipOn, mfsHead, mjnHeadExt, mpnHeadExt, mpnHead},
    {mfsLeftArm, mfsTorso, mjnLeftArm, mpnLeftArm, mpnTorso},
    {mfsLeftHand, mfsLeftArm, mjnLeftHand, mpnHand, mpnArm},
    {mfsRightArm, mfsTorso, mjnRightArm, mpnRightArm, mpnTorso},
    {mfsRightHand, mfsRightArm, mjnRightHand, mpnHand, mpnArm},
    // The two legs keep their own point names on the torso even when they share one part.
    {mfsLeftLeg, mfsTorso, mjnLeftLeg, mpnLeftLeg, mpnTorso},
    {mfsRightLeg, mfsTorso, mjnRightLeg, mpnRightLeg, mpnTorso},
};

int PartNameOf(const std::string& sub) {
    static const std::map<std::string, int> names{{"torso.ldr", mpnTorso},
                                                  {"head.ldr", mpnHead},
                                                  {"headClipon.ldr", mpnHeadExt},
                                                  {"leftArm.ldr", mpnLeftArm},
                                                  {"rightArm.ldr", mpnRightArm},
                                                  {"leftHand.ldr", mpnLeftHand},
                                                  {"rightHand.ldr", mpnRightHand},
                                                  {"hand.ldr", mpnHand},
                                                  {"leftLeg.ldr", mpnLeftLeg},
                                                  {"rightLeg.ldr", mpnRightLeg},
                                                  {"leg.ldr", mpnLeg}};
    return names.at(sub);
}

void ApplyJointRot(TJoint& joint, const TMiniFigJointRot& rot) {
    if (rot.axis < 0) {
        joint.SetFreedom({true, true, true, false, false, false});
        return;
    }
    TJointFreedom freedom{};
    freedom[static_cast<size_t>(rot.axis)] = true;
    joint.SetFreedom(freedom);
    TDoubleValueObjData& angle = *joint.Angles().Part(rot.axis);
    angle.SetEnabled(true);
    const bool hasMin = rot.min != 9999, hasMax = rot.max != 9999;
    angle.SetRangeMode(hasMin && hasMax ? rmMinMax : hasMin ? rmMin : hasMax ? rmMax : rmMod);
    if (hasMin) angle.SetMin(rot.min);
    if (hasMax) angle.SetMax(rot.max);
}

} // namespace

TMiniFigResult GenerateMiniFigActor(const TMiniFig& fig, const TMiniFigNames& names, TQVXPackage& package,
                                    const std::string& mpdPath) {
    TMiniFigResult result;
    auto* parts = dynamic_cast<TParts*>(package.Container(TStdContainer::Parts));
    TActors* actors = ActorsOf(package);
    if (!fig.Ready() || !fig.states[mfsTorso].placed || !parts || !actors) {
        result.error = "The minifig is not assembled.";
        return result;
    }
    if (!SafeWriteFile(mpdPath, MiniFigMPDText(fig), &result.error)) return result;

    const std::string actorName = actors->UniqueChildName(MiniFigActorName(names));
    // Each placed slot's part and the frame of that part in figure coordinates.
    std::array<TPart*, mfsCount> partOf{};
    std::array<TMatrix4, mfsCount> frameOf{};
    for (const TMiniFigSubModel& sub : MiniFigSubModels(fig)) {
        const std::string name = actorName + MiniFigPartName(names, PartNameOf(sub.name));
        TPart& part = parts->AddPart(mpdPath + "?" + sub.name, &name);
        for (int slot : sub.members) {
            partOf[static_cast<size_t>(slot)] = &part;
            frameOf[static_cast<size_t>(slot)] = sub.Frame();
        }
        if (sub.placements.size() > 1) { // the shared right side: the same part at its own place
            const int right = sub.members[0] == mfsLeftHand ? mfsRightHand : mfsRightLeg;
            partOf[static_cast<size_t>(right)] = &part;
            frameOf[static_cast<size_t>(right)] = sub.placements[1];
        }
    }
    TPart& torso = *partOf[mfsTorso];
    const auto& s = fig.states;
    TVec3 centre{};
    for (int leg : {mfsLeftLeg, mfsRightLeg})
        if (s[static_cast<size_t>(leg)].placed) {
            centre = MatrixGetTranslation(s[static_cast<size_t>(leg)].attach);
            centre.x = 0;
            break;
        }
    TPartPoint& centrePoint = torso.Points().AddPoint(KeyText(mkCenter), centre, true);

    // Points first (a shared part gets its point once), then the actor and its joints.
    std::array<TPartPoint*, mfsCount> parentPoint{}, ownPoint{};
    for (const TMovable& m : kMovables) {
        const TMiniFigSlotState& st = s[static_cast<size_t>(m.slot)];
        TPart* parent = partOf[static_cast<size_t>(m.parent)];
        TPart* own = partOf[static_cast<size_t>(m.slot)];
        if (!st.placed || !parent || !own) continue;
        const TMatrix4 at = MatrixMultiply(st.attach, Inverse(frameOf[static_cast<size_t>(m.parent)]));
        parentPoint[static_cast<size_t>(m.slot)] =
            &AddFramePoint(*parent, MiniFigPartName(names, m.parentPointName), at);
        const std::string ownName = MiniFigPartName(names, m.ownPointName);
        TPartPoint* existing = own->Points().FindPoint(ownName);
        ownPoint[static_cast<size_t>(m.slot)] =
            existing ? existing : &AddFramePoint(*own, ownName, fig.Candidate(m.slot)->attach[0].Matrix());
    }
    TActor* actor = actors->AddActor(&torso, &centrePoint, actorName);
    if (!actor) return result;
    actor->SetName(actors->UniqueChildName(actorName, actor));
    std::array<TJointAware*, mfsCount> hostOf{};
    hostOf[mfsTorso] = &actor->Joints();
    for (const TMovable& m : kMovables) {
        TJointAware* host = hostOf[static_cast<size_t>(m.parent)];
        if (!host || !parentPoint[static_cast<size_t>(m.slot)]) continue;
        TJoint& joint =
            host->AddJoint(parentPoint[static_cast<size_t>(m.slot)], partOf[static_cast<size_t>(m.slot)],
                           ownPoint[static_cast<size_t>(m.slot)], MiniFigJointName(names, m.joint));
        ApplyJointRot(joint, fig.Candidate(m.slot)->jointRot);
        hostOf[static_cast<size_t>(m.slot)] = &joint;
    }
    result.ok = true;
    result.actor = actor;
    return result;
}

} // namespace qv
