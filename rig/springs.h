#pragma once
// Springs: coil springs generated between two points of an actor. Each end names a joint (whose to part
// holds the point; none for the main part) and a point on that part. Ends that do not resolve stay
// empty and the spring is not drawn, but it stays in the package with its stored names.

#include "model/object_handle.h"
#include "model/package_item.h"
#include "rig/spring_mesh.h"

#include <string>

namespace qv {

class TActor;
class TJoint;
class TPart;
class TPartPoint;

struct TSpringEnd {
    std::string jointName, pointName; // as stored
    int staticWindings = 2;
    TObjectHandle joint, point;
    TJoint* Joint() const;
    TPartPoint* Point() const;
};

class TSpring : public TPackageItem {
    QV_PACKAGE_ITEM_CLASS
public:
    // Tells the views of its actor that it is gone.
    ~TSpring() override;
    void InitItemClass() override;
    void AfterCreate() override;
    void CreateData() override;
    std::string GetName() const override { return name_; }
    bool RepairName() override;
    void ExchangeData(bool loading) override;
    void BindReferences() override;

    TActor* Actor() const;
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    // Takes the values of the settings' spring defaults.
    void ApplyDefaults();
    // Holds every value to its range (the windings last, as they depend on each other).
    void Clamp();
    // After an edit of one end's static windings: at most total - 1 - the other end's.
    void SetStaticWindings(bool from, int windings);

    // Each end: a joint (none: the main part) and a point of that joint's to part.
    void SetEnds(TJoint* fromJoint, TPartPoint* fromPoint, TJoint* toJoint, TPartPoint* toPoint);
    // Clears the ends that refer to `object` (a deleted joint or point).
    void ClearEnd(const TQVXObject* object);
    const TSpringEnd& From() const { return from_; }
    const TSpringEnd& To() const { return to_; }
    // Both ends have a point.
    bool Complete() const { return from_.Point() && to_.Point(); }
    // The part an end's point lies on.
    TPart* EndPart(const TSpringEnd& end) const;

    // Geometry is rebuilt at its next use.
    void Invalidate() { ++generation_; }
    int Generation() const { return generation_; }
    // The shape to mesh (capped; a capped shape logs one warning per spring).
    TSpringShape Shape();

    // Stored values (clamped by Clamp).
    double innerDiameter = 12, rollAngle = 0, thickness = 2;
    int resolution = 16, totWindings = 14, wireResolution = 8;
    int32_t color = 150;

    // Inspector texts.
    std::string fromJointText, fromPointText, toJointText, toPointText;

private:
    void ExchangeEnd(TKQXMLElement& e, const char* child, TSpringEnd& end, bool loading);
    bool ResolveEnd(TSpringEnd& end);

    std::string name_;
    TSpringEnd from_, to_;
    TObjectHandle actor_;
    int generation_ = 0;
    bool capWarned_ = false;
};

class TSprings : public TPackageItems {
    QV_PACKAGE_ITEM_CLASS
public:
    void InitItemClass() override;
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int) const override { return &TSpring::kItemClass; }
    // A spring with the settings' defaults, named "Spring" made unique.
    TSpring& AddSpring();
    int Count() const { return ChildCount(); }
    TSpring* At(int i) const { return static_cast<TSpring*>(ChildAt(i)); }
    // Clears the ends of every spring that refer to `object`.
    void ClearEnds(const TQVXObject* object);
};

} // namespace qv
