/*
 * Works out the joint dialog's lists, which fields each mode shows or locks, and the choices that
 * cascade when a field changes. PreselectAfter follows the field order downwards and recurses into
 * the fields that depend on the changed one. It picks points by matching the names of the parts or
 * points on the other side of the link. PreselectAll starts that cascade from the first field a
 * mode lets the user set, and JointRequestComplete checks the fields the mode needs.
 */
#include "rig/joint_choice.h"

#include "app/key_text.h"
#include "app/message_keys.h"
#include "foundation/text_utils.h"
#include "model/package.h"
#include "rig/actors.h"
#include "rig/parts.h"

#include <algorithm>

namespace qv {

namespace {

using F = TJointField;
using M = TJointDialogMode;

const TParts* PartsOf(const TJointRequest& r) {
    // An explicit package wins over the actor's owning package; with neither, no parts are found
    // and every list comes out empty.
    const TQVXPackage* package = r.package ? r.package : r.actor ? r.actor->OwningPackage() : nullptr;
    return package ? dynamic_cast<const TParts*>(package->Container(TStdContainer::Parts)) : nullptr;
}

// The listed point named `name` (ignoring case); else the first listed point, none for an empty list.
TPartPoint* PointNamed(const TPart* part, bool withPassive, const std::vector<std::string>& names) {
    const std::vector<TPartPoint*> list = JointChoicePoints(part, withPassive);
    // Names are tried in the given order, each against the whole list, so an earlier name wins
    // over a later one; empty names are skipped.
    for (const std::string& name : names)
        for (TPartPoint* p : list)
            if (!name.empty() && SameText(p->Name(), name)) return p;
    return list.empty() ? nullptr : list.front();
}

std::string NameOf(const TPart* part) {
    return part ? part->GetName() : std::string();
}

std::string NameOf(const TPartPoint* point) {
    return point ? point->Name() : std::string();
}

// The part a point leads to: found by the point's name (exact, then prefix, then contained); else the
// first part.
TPart* PartFor(const TJointRequest& r, const TPartPoint* point) {
    const TParts* parts = PartsOf(r);
    if (!parts || parts->Count() == 0) return nullptr;
    if (point)
        if (TPart* found = parts->FindByName(point->Name(), true, true)) return found;
    // With no point, or no part matching its name, the package's first part is chosen, so a
    // non-empty package always yields a part.
    return parts->At(0);
}

bool Uses(std::initializer_list<F> fields, F field) {
    return std::find(fields.begin(), fields.end(), field) != fields.end();
}

} // namespace

std::vector<TPart*> JointChoiceParts(const TJointRequest& request) {
    std::vector<TPart*> list;
    if (const TParts* parts = PartsOf(request))
        for (int i = 0; i < parts->Count(); ++i)
            list.push_back(parts->At(i));
    return list;
}

std::vector<TPartPoint*> JointChoicePoints(const TPart* part, bool withPassive) {
    std::vector<TPartPoint*> list;
    if (!part) return list;
    for (int i = 0; i < part->Points().Count(); ++i)
        if (TPartPoint* p = part->Points().At(i); withPassive || !p->Passive()) list.push_back(p);
    return list;
}

bool JointFieldShown(M mode, F field) {
    switch (mode) {
    case M::SelectMainPart:
    case M::EditMainPart:
        return Uses({F::MainPart, F::Centre}, field);
    case M::InsertMainPart:
        return Uses({F::MainPart, F::Centre, F::FromPart, F::FromPoint, F::ToPart, F::ToPoint}, field);
    case M::AppendJoint:
    case M::EditJoint:
        return Uses({F::FromPart, F::FromPoint, F::ToPart, F::ToPoint}, field);
    case M::InsertJoint:
        // Only InsertJoint shows InsertPart, InsertFrom and InsertTo.
        return field != F::MainPart && field != F::Centre;
    }
    return false;
}

bool JointFieldFixed(M mode, F field) {
    switch (mode) {
    case M::InsertMainPart:
        return field == F::FromPart || field == F::ToPart; // the new and the old main part
    case M::EditMainPart:
        return field == F::MainPart;
    case M::AppendJoint:
        // The window has no point selection: the from point is offered on the given part.
        return field == F::FromPart;
    case M::InsertJoint:
        return field == F::FromPart || field == F::FromPoint || field == F::ToPart;
    case M::EditJoint:
        return field == F::FromPart || field == F::FromPoint; // the caller fixes the to part when needed
    case M::SelectMainPart:
        break;
    }
    return false;
}

void PreselectAfter(TJointRequest& r, F changed) {
    const M mode = r.mode;
    switch (changed) {
    case F::MainPart:
        // Example: choosing main part P sets the centre to P's point named by the mkCenter text,
        // passive points included, or else to P's first point. In InsertMainPart, P then becomes
        // the from part and the cascade continues.
        r.centre = PointNamed(r.mainPart, true, {KeyText(mkCenter)});
        if (mode == M::InsertMainPart) {
            r.fromPart = r.mainPart;
            PreselectAfter(r, F::FromPart);
        }
        break;
    case F::FromPart:
        // Only the inserted main part is chosen here: it hangs the old one on the point named after it.
        if (mode == M::InsertMainPart) {
            // The from point is the new main part's point named after the old main part (toPart),
            // or else its first non-passive point.
            r.fromPoint = PointNamed(r.fromPart, false, {NameOf(r.toPart)});
            PreselectAfter(r, F::ToPart);
        }
        break;
    case F::FromPoint:
        if (mode == M::AppendJoint || mode == M::EditJoint) {
            r.toPart = PartFor(r, r.fromPoint);
            PreselectAfter(r, F::ToPart);
        } else if (mode == M::InsertJoint) {
            r.insertPart = PartFor(r, r.fromPoint);
            PreselectAfter(r, F::InsertPart);
        } else if (mode == M::InsertMainPart) {
            // In InsertMainPart the to part is fixed to the old main part, so only its point is
            // chosen again.
            PreselectAfter(r, F::ToPart);
        }
        break;
    case F::InsertPart:
        // The inserted part's points are matched to the names on either side: insertFrom by the
        // from part or the from point, insertTo by the to part.
        r.insertFrom = PointNamed(r.insertPart, false, {NameOf(r.fromPart), NameOf(r.fromPoint)});
        r.insertTo = PointNamed(r.insertPart, false, {NameOf(r.toPart)});
        PreselectAfter(r, F::ToPart);
        break;
    case F::InsertTo:
        if (mode == M::InsertJoint) PreselectAfter(r, F::ToPart);
        break;
    case F::ToPart:
        // In InsertJoint the to part hangs from the inserted part, so its point is looked up by
        // the names of the inserted part and of insertTo.
        if (mode == M::InsertJoint)
            r.toPoint = PointNamed(r.toPart, false, {NameOf(r.insertPart), NameOf(r.insertTo)});
        else
            r.toPoint = PointNamed(r.toPart, false, {NameOf(r.fromPart), NameOf(r.fromPoint)});
        break;
    case F::Centre:
    case F::InsertFrom:
    case F::ToPoint:
        break;
    }
}

void PreselectAll(TJointRequest& r) {
    switch (r.mode) {
    case M::SelectMainPart:
    case M::InsertMainPart: {
        // A main part that is already given is kept.
        if (!r.mainPart) {
            const std::vector<TPart*> parts = JointChoiceParts(r);
            if (!parts.empty()) r.mainPart = parts.front();
        }
        PreselectAfter(r, F::MainPart);
        break;
    }
    case M::EditMainPart:
        // A centre that is already set is kept; in this mode the cascade changes nothing but the
        // centre.
        if (!r.centre) PreselectAfter(r, F::MainPart);
        break;
    case M::AppendJoint:
    case M::InsertJoint:
        PreselectAfter(r, F::FromPoint);
        break;
    case M::EditJoint:
        // An edited joint that has a to part keeps its links; only a missing to part makes the
        // cascade choose the to part and the to point from the from point.
        if (!r.toPart) PreselectAfter(r, F::FromPoint);
        break;
    }
}

bool JointRequestComplete(const TJointRequest& r) {
    // The four link fields are required by every mode except the two main part modes.
    const bool link = r.fromPart && r.fromPoint && r.toPart && r.toPoint;
    switch (r.mode) {
    case M::SelectMainPart:
    case M::EditMainPart:
        return r.mainPart && r.centre;
    case M::InsertMainPart:
        return r.mainPart && r.centre && link;
    case M::AppendJoint:
    case M::EditJoint:
        return link;
    case M::InsertJoint:
        return link && r.insertPart && r.insertFrom && r.insertTo;
    }
    return false;
}

} // namespace qv
