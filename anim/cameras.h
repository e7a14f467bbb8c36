#pragma once
// Cameras of an animation: first person (a position and a heading), third person (an orbit around a
// look-at point) and advanced (a position, a look-at point and a roll). Their placement is held in
// animatable values; whatever the kind, a camera yields an eye, a target, three view vectors and a view
// matrix. A camera has no projection: the view that shows it chooses one.

#include "anim/item_container.h"
#include "foundation/vector_math.h"
#include "model/value_records.h"

#include <array>
#include <string>
#include <vector>

namespace qv {

class TCameras;
class TKQXMLElement;

enum TCameraKindId : uint8_t { ckFirstPerson = 1, ckThirdPerson = 2, ckAdvanced = 3 };

// The POV-Ray focal-blur settings; out-of-range values are corrected after every load and edit.
struct TFocalBlur {
    bool enabled = false;
    double aperture = 5;
    int32_t blurSamples = 2;
    TVec3D focalPoint{};
    double confidence = 90, variance = 128;
    void Normalise();
    void Exchange(TKQXMLElement& element, bool loading);
};

// What a camera sees from, looks at, and its view vectors (right, up, forward).
struct TCameraView {
    TVec3D eye{}, target{};
    TVec3 right{}, up{}, forward{};
};

// The view matrix of eye and vectors: a point p maps to ((p - eye).right, (p - eye).up, -(p - eye).forward).
TMatrix4 CameraViewMatrix(const TCameraView& view);
// The three views, as pure functions of the values (angles in degrees).
TCameraView FirstPersonView(const TVec3D& position, const TVec3D& angles, double distance);
TCameraView ThirdPersonView(const TVec3D& lookAt, const TVec3D& angles, double distance);
// An advanced camera looking along the Y axis, or at its own position, still gets a usable frame: a
// stable reference axis replaces -Y (see the .cpp).
TCameraView AdvancedView(const TVec3D& position, const TVec3D& lookAt, double roll);

class TCamera : public TAnimationElmAwareItem {
public:
    static const TQVXClassInfo kClass;
    const TQVXClassInfo& ClassInfo() const override { return kClass; }

    void InitItemClass() override;
    void CreateData() override;
    std::string GetName() const override { return name_; }
    std::string GetIdSuffix() const override;
    std::string GetElementPrefix() const override { return name_; }
    std::string GetCategoryWord() const override { return "cameras"; }
    std::string NameBase() const override;
    void SetItemName(const std::string& name) override;
    bool IsInitToRest() const override { return initToRest_; }
    void SetInitToRest(bool on) { initToRest_ = on; }
    // The container of all kinds (the parent of the kind's sub-container).
    TCameras* Container() const;
    void ExchangeData(bool loading) override;
    void Changed() override;

    uint8_t Kind() const { return kind_; }
    TFocalBlur& FocalBlur() { return focalBlur_; }
    // The elements the mouse turns (none for advanced cameras).
    virtual TAniElmAna* GetPitchElement() const { return nullptr; }
    virtual TAniElmAna* GetYawElement() const { return nullptr; }
    TAniElmAna& AnaElementAt(int index) const { return static_cast<TAniElmAna&>(ElementAt(index)); }

    // ---- View products; each recomputes from the current values when asked ----
    const TCameraView& View(bool recompute = true);
    TMatrix4 GetViewMatrix(bool recompute = true);
    TVec3 GetTarget(bool recompute = true);

    std::string& NameField() { return name_; }

protected:
    explicit TCamera(uint8_t kind) : kind_(kind) {}
    // The kind's value records, each with its inspector callback.
    virtual void CreateRecords() = 0;
    virtual void ExchangeRecords(TKQXMLElement& element, bool loading) = 0;
    virtual TCameraView ComputeViewVectors() const = 0;
    // An XYZ record of three elements of `kind` named x, y, z, edits passed to them as user edits.
    TXYZDoubleValueObjData& AddXYZ(int captionKey, const TDoubleValueDefaults& defaults, int firstElement);
    TDoubleValueObjData& AddSingle(int captionKey, const TDoubleValueDefaults& defaults, int element);
    void AddXYZElements(uint8_t kind);
    static TVec3D Values(const TXYZDoubleValueObjData& r);

private:
    uint8_t kind_;
    std::string name_;
    bool initToRest_ = false;
    TFocalBlur focalBlur_;
    TCameraView view_;
};

class TFirstPersonCamera : public TCamera {
    QV_PACKAGE_ITEM_CLASS
public:
    TFirstPersonCamera() : TCamera(ckFirstPerson) {}
    void CreateElements() override;
    void BindElements() override;
    TAniElmAna* GetPitchElement() const override { return &AnaElementAt(3); }
    TAniElmAna* GetYawElement() const override { return &AnaElementAt(4); }
    TXYZDoubleValueObjData& Position() const { return *pos_; }
    TXYZDoubleValueObjData& Angles() const { return *angles_; }
    TDoubleValueObjData& Distance() const { return *distance_; }

protected:
    void CreateRecords() override;
    void ExchangeRecords(TKQXMLElement& element, bool loading) override;
    TCameraView ComputeViewVectors() const override;

private:
    TXYZDoubleValueObjData *pos_ = nullptr, *angles_ = nullptr;
    TDoubleValueObjData* distance_ = nullptr;
};

class TThirdPersonCamera : public TCamera {
    QV_PACKAGE_ITEM_CLASS
public:
    TThirdPersonCamera() : TCamera(ckThirdPerson) {}
    void CreateElements() override;
    void BindElements() override;
    TAniElmAna* GetPitchElement() const override { return &AnaElementAt(3); }
    TAniElmAna* GetYawElement() const override { return &AnaElementAt(4); }
    TXYZDoubleValueObjData& LookAt() const { return *lookAt_; }
    TXYZDoubleValueObjData& Angles() const { return *angles_; }
    TDoubleValueObjData& Distance() const { return *distance_; }

protected:
    void CreateRecords() override;
    void ExchangeRecords(TKQXMLElement& element, bool loading) override;
    TCameraView ComputeViewVectors() const override;

private:
    TXYZDoubleValueObjData *lookAt_ = nullptr, *angles_ = nullptr;
    TDoubleValueObjData* distance_ = nullptr;
};

class TAdvancedCamera : public TCamera {
    QV_PACKAGE_ITEM_CLASS
public:
    TAdvancedCamera() : TCamera(ckAdvanced) {}
    void CreateElements() override;
    void BindElements() override;
    TXYZDoubleValueObjData& Position() const { return *pos_; }
    TXYZDoubleValueObjData& LookAt() const { return *lookAt_; }
    TDoubleValueObjData& Roll() const { return *roll_; }

protected:
    void CreateRecords() override;
    void ExchangeRecords(TKQXMLElement& element, bool loading) override;
    TCameraView ComputeViewVectors() const override;

private:
    TXYZDoubleValueObjData *pos_ = nullptr, *lookAt_ = nullptr;
    TDoubleValueObjData* roll_ = nullptr;
};

class TCamerasSubRoot : public TItemSubRoot<TCamera, TCameras> {
public:
    static const TQVXClassInfo kClass;
    const TQVXClassInfo& ClassInfo() const override { return kClass; }
};

#define QV_CAMERA_SUBROOT(Name, Child, kind)                                                                 \
    class Name : public TCamerasSubRoot {                                                                    \
        QV_PACKAGE_ITEM_CLASS                                                                                \
    public:                                                                                                  \
        const TPackageItemClass* ChildClass(int) const override { return &Child::kItemClass; }               \
        uint8_t Kind() const override { return kind; }                                                       \
    };
QV_CAMERA_SUBROOT(TFirstPersonCameras, TFirstPersonCamera, ckFirstPerson)
QV_CAMERA_SUBROOT(TThirdPersonCameras, TThirdPersonCamera, ckThirdPerson)
QV_CAMERA_SUBROOT(TAdvancedCameras, TAdvancedCamera, ckAdvanced)
#undef QV_CAMERA_SUBROOT

struct TCameraCounts {
    int firstPerson = 0, thirdPerson = 0, advanced = 0, total = 0;
};

class TCameras : public TItemContainer<TCamera, TCamerasSubRoot> {
    QV_PACKAGE_ITEM_CLASS
public:
    void InitItemClass() override;
    void CreateData() override;
    int ChildClassCount() const override { return 3; }
    const TPackageItemClass* ChildClass(int index) const override;
    bool ReuseExisting(int) const override { return true; }

    TCamerasSubRoot& SubRoot(uint8_t kind) const { return SubRootOfKind(kind); }
    TCameraCounts CountCameras() const;
    int Count() const { return CountCameras().total; }
    // Case-insensitive, first person, then third person, then advanced.
    TCamera* FindCamera(const std::string& name) const { return FindItem(name); }
    // The first camera of the first non-empty kind, in that order.
    TCamera* DefaultCamera() const;
    // Every camera, first person first, each kind in child order.
    std::vector<TCamera*> CollectCameras() const { return CollectItems(); }
    // Names and cameras in that order, without those in `exclude`.
    std::vector<std::pair<std::string, TCamera*>>
    ListCameras(const std::vector<TCamera*>& exclude = {}) const;
    TCamera& NewCamera(uint8_t kind) { return NewItemOfKind(kind); }
    void DeleteCamera(TCamera& camera) { DeleteItem(camera); }
    void DeleteAllCameras() { DeleteAllItems(); }

protected:
    // The output camera moves on to the default camera; monitors showing the camera drop it.
    void ItemGoing(TAnimationElmAwareItem& camera) override;
};

} // namespace qv
