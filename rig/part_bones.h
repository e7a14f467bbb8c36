#pragma once
// Bones: a link between two points of the same part, drawn as a thin prism from the first point to the
// second. The points are stored by name and bound after loading; before saving, a bone takes its
// points' current names, so renaming a point keeps its bones.

#include "model/object_handle.h"
#include "rig/bone_geometry.h"
#include "rig/part_points.h"

#include <array>
#include <string>

namespace qv {

class TOpenGLContext;

class TPartBone : public TPartItem {
    QV_PACKAGE_ITEM_CLASS
public:
    // Its part's windows show at once that it went.
    ~TPartBone() override;
    void InitItemClass() override;
    void AfterCreate2() override;
    void CreateData() override;
    void ExchangeData(bool loading) override;
    // Resolves the two point names among the part's points; a bone missing one is removed.
    void BindReferences() override;

    TPartPoint* PointA() const { return pointA_.As<TPartPoint>(); }
    TPartPoint* PointB() const { return pointB_.As<TPartPoint>(); }
    const std::string& PointAName() const { return pointAName_; }
    const std::string& PointBName() const { return pointBName_; }
    // Sets both points (recomputing the geometry) and notifies.
    void SetPoints(TPartPoint* a, TPartPoint* b);
    // True when `point` is one of its ends.
    bool Uses(const TPartPoint* point) const;
    // Asks for new points with the bone-points dialog; true when they changed.
    bool EditPoints();

    // The geometry, computed when first needed and after a point moved.
    const TBoneGeometry& Geometry();
    void InvalidateGeometry() { geometryValid_ = false; }
    // The middle of the bone in part coordinates.
    TVec3 Centre() { return Geometry().centre; }
    // Draws in `rgba` under the model-view matrix `view` (part coordinates to eye coordinates).
    void Draw(TOpenGLContext& context, const TMatrix4& view, const std::array<float, 4>& rgba);
    // The distance to the nearest hit of the ray (part coordinates) in front of its start, or -1.
    double Pick(const TVec3& start, const TVec3& end);

    // Set by the bind step when a point is missing: the bone list removes the bone.
    bool Incomplete() const { return incomplete_; }

    // Inspector texts of the two points.
    std::string fromText, toText;

private:
    bool incomplete_ = false;
    TObjectHandle pointA_, pointB_;
    std::string pointAName_, pointBName_;
    TBoneGeometry geometry_;
    bool geometryValid_ = false;
};

// What CheckPoints finds of a pair of points for a bone.
enum TBoneCheck : int {
    bcMissingPoint = 0, // a point is missing
    bcSamePoint = 1,    // both are the same point
    bcExists = 2,       // another bone already joins them
    bcValid = 3,
};

class TPartBones : public TPartItems {
    QV_PACKAGE_ITEM_CLASS
public:
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int) const override { return &TPartBone::kItemClass; }
    // A bone from a to b; when either is missing the bone-points dialog asks for them (none when it is
    // cancelled, or when the pair is not valid). The bone is named "Bone 1", "Bone 2", ...
    TPartBone* AddBone(TPartPoint* a, TPartPoint* b);
    TPackageItem* NewItem(IWorkspace* workspace) override;
    // Binds every bone, then removes the incomplete ones.
    void BindAll() override;
    // The bone joining the two points in either order, none when there is none.
    TPartBone* FindBone(const TPartPoint* a, const TPartPoint* b) const;
    // See TBoneCheck; `bone` (may be none) is the bone being edited, so it does not count as another.
    TBoneCheck CheckPoints(const TPartBone* bone, const TPartPoint* a, const TPartPoint* b) const;
    // Deletes every bone that has `point` as an end.
    void DeleteBonesUsing(const TPartPoint* point);
    // Recomputes the geometry of the bones that end in `point` (it moved).
    void PointMoved(const TPartPoint* point);
    int Count() const { return ChildCount(); }
    TPartBone* At(int i) const { return static_cast<TPartBone*>(ChildAt(i)); }
};

} // namespace qv
