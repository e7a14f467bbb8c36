#pragma once
// The joint dialog's choices without the widgets: which parts and points its lists offer, the choices
// it makes for the user by the naming habit that a point is named after the part it connects to, and
// whether every field of a mode is chosen.

#include "rig/rig_dialogs.h"

#include <string>
#include <vector>

namespace qv {

// The fields of the joint dialog, in the order a change flows through them.
enum class TJointField : int {
    MainPart,
    Centre,
    FromPart,
    FromPoint,
    InsertPart,
    InsertFrom,
    InsertTo,
    ToPart,
    ToPoint
};

// The parts of the request's package, in package order.
std::vector<TPart*> JointChoiceParts(const TJointRequest& request);
// The points a list offers, in order: without passive points unless `withPassive` (the centre list).
std::vector<TPartPoint*> JointChoicePoints(const TPart* part, bool withPassive);
// Whether the mode shows the field, and whether the user may change it there.
bool JointFieldShown(TJointDialogMode mode, TJointField field);
bool JointFieldFixed(TJointDialogMode mode, TJointField field);
// Re-runs the choices that depend on `changed` (and those depending on them).
void PreselectAfter(TJointRequest& request, TJointField changed);
// The initial choices of a request whose given fields are set.
void PreselectAll(TJointRequest& request);
// Every field of the mode is chosen.
bool JointRequestComplete(const TJointRequest& request);

} // namespace qv
