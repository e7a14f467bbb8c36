#pragma once
// The named points of a part: a position and an orientation in the coordinates of the part's LDraw
// model. A passive point has no orientation of its own (bones end in it; joints never use it).

#include "ldraw/ld_content.h"
#include "model/package_item.h"

#include <string>
#include <utility>
#include <vector>

namespace qv {

class TPart;
class TPartBones;
class TQVXPackage;

// Notices a package's items receive when a part or point of the package is about to be freed (the
// object is the part or point; its own subtree is still whole).
enum : int { kNoticePartDeleted = 3, kNoticePointDeleted = 4 };
// Sends such a notice through the package, unless the package is closing or being freed.
void NoticeRigRemoval(TQVXPackage* package, int code, TQVXObject* about);

// Base of the two lists a part owns; they belong to their part and are never deleted on their own.
class TPartItems : public TPackageItems {
public:
    static const TQVXClassInfo kClass;
    const TQVXClassInfo& ClassInfo() const override { return kClass; }
    void InitItemClass() override;
    TPart* Part() const;
};

// Base of points and bones: a named item of a part.
class TPartItem : public TPackageItem {
public:
    static const TQVXClassInfo kClass;
    const TQVXClassInfo& ClassInfo() const override { return kClass; }
    std::string GetName() const override { return name_; }
    TPart* Part() const;
    const std::string& Name() const { return name_; }
    // Renames without checks (callers validate first).
    void SetName(const std::string& name);
    bool RepairName() override;
    // Point changed, then part changed.
    void NotifyChanged();

protected:
    friend class TPartItemData;
    std::string name_;
};

class TPartPoint : public TPartItem {
    QV_PACKAGE_ITEM_CLASS
public:
    TPartPoint();
    ~TPartPoint() override;
    void InitItemClass() override;
    void AfterCreate() override;
    void CreateData() override;
    void ExchangeData(bool loading) override;

    bool Passive() const { return passive_; }
    void SetPassive(bool on);
    const TPointDef& PointDef() const { return def_; }
    const TVec3& Position() const { return def_.Position(); }
    const TMatrix4& Orientation() const { return def_.Orientation(); }
    // Sets position and orientation (ignored for a passive point) and notifies.
    void Set(const TVec3& position, const TMatrix4* orientation);
    void Translate(float dx, float dy, float dz);
    // Turns about Z, then Y, then X (degrees); does nothing for a passive point.
    void Rotate(double ax, double ay, double az);
    void ResetOrientation();

private:
    friend class TPartPointData;
    friend class TPartPoints;
    TPointDef def_;
    bool passive_ = false;
    TObjectHandle part_; // the part, which a point being freed no longer reaches through its parent
};

class TPartPoints : public TPartItems {
    QV_PACKAGE_ITEM_CLASS
public:
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int) const override { return &TPartPoint::kItemClass; }
    // A point named `name`, made unique ("Point 1" style numbering when taken).
    TPartPoint& AddPoint(const std::string& name, const TVec3& position, bool passive,
                         const TMatrix4* orientation = nullptr);
    // A point at the n-th part instance's place of a suggestion point: the suggestion transformed by
    // that instance's transform (`instance` = the instance's matrix).
    TPartPoint& AddPointFromSuggestion(const TMatrix4& instance, const std::string& name,
                                       const TPointDef& point);
    // Interactive creation: a normal point, or a passive one while the part window edits bones.
    TPackageItem* NewItem(IWorkspace* workspace) override;
    // The name and object of every point, in order.
    std::vector<std::pair<std::string, TPartPoint*>> ListPoints() const;
    // Ignores case; none when missing.
    TPartPoint* FindPoint(const std::string& name) const;
    int Count() const { return ChildCount(); }
    TPartPoint* At(int i) const { return static_cast<TPartPoint*>(ChildAt(i)); }
};

// Whether the part window of this point list edits bones (new points are passive then); installed by
// the part window.
using TBoneModeQuery = bool (*)(const TPartPoints& points, IWorkspace* workspace);
void SetBoneModeQuery(TBoneModeQuery query);

} // namespace qv
