/*
 * Provides the camera mathematics, the POV-Ray focal blur settings, the camera base with its three
 * kinds, and the container tree. The view functions turn a kind's values (position, angles and
 * distance, or look-at, angles and distance, or position, look-at and roll) into eye, target and
 * right, up and forward vectors, which CameraViewMatrix turns into a matrix. CreateData builds the
 * main and POV-Ray categories, then runs CreateRecords, CreateElements and BindElements in that
 * order. Each kind creates its records and its elements in the same order, and BindElements pairs
 * them one to one with a running counter, so element indices 0–2, 3–5 and 6 match the indices
 * given to AddXYZ and AddSingle. TCameras holds one sub-root per kind and passes a camera that is
 * going on to its animation.
 */
#include "anim/cameras.h"

#include "anim/animation.h"
#include "anim/element_kinds.h"
#include "app/language.h"
#include "app/message_keys.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "model/deferred_codes.h"
#include "model/package.h"
#include "rig/joints.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

const TNameRecord kCamerasName{"cameras", mkCameras};
const TNameRecord kFPSCamsName{"firstPersonCameras", mkFPSCams};
const TNameRecord kTPSCamsName{"thirdPersonCameras", mkTPSCams};
const TNameRecord kADVCamsName{"advancedCameras", mkADVCams};
const TNameRecord kFPSCamName{"firstPersonCamera", mkFPSCam};
const TNameRecord kTPSCamName{"thirdPersonCamera", mkTPSCam};
const TNameRecord kAdvCamName{"advancedCamera", mkAdvCam};
const TNameRecord kCameraName{"camera", mkCamera};

// Positions are unrestricted within ±9999.
constexpr TDoubleValueDefaults kPlace{
    .enabled = true, .rangeMode = rmUnrestricted, .min = -9999, .max = 9999};
// Angles wrap into −180…180.
constexpr TDoubleValueDefaults kAngle{.enabled = true, .rangeMode = rmMod, .min = -180, .max = 180};
// Distances have a minimum of 0 and default to 250.
constexpr TDoubleValueDefaults kDistance{
    .enabled = true, .rangeMode = rmMin, .min = 0, .max = 9999, .value = 250};

TVec3 Apply(const TVec3& v, const TMatrix4& m) {
    TVec3 p = v;
    MatrixTransformPoint(p, m);
    return p;
}

TVec3D Add(const TVec3D& a, const TVec3D& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

void SetVectors(TCameraView& v, const TMatrix4& r) {
    // Camera-space up is −Y, forward +Z and right +X; each is rotated by r into world space.
    v.up = Apply(Vec3(0, -1, 0), r);
    v.forward = Apply(Vec3(0, 0, 1), r);
    v.right = Apply(Vec3(1, 0, 0), r);
}

TMatrix4 AxisRotation(double degrees, double x, double y, double z) {
    return MatrixAxisAngle(true, degrees, x, y, z);
}

std::string FocalPointText(const TVec3D& p) {
    return FloatToStrF(p.x, 4) + ", " + FloatToStrF(p.y, 4) + ", " + FloatToStrF(p.z, 4);
}

} // namespace

// ---- View mathematics -------------------------------------------------------------------------------

TMatrix4 CameraViewMatrix(const TCameraView& v) {
    // Puts right, up and −forward into columns 0, 1 and 2, one world axis per row, with the
    // translation in row 3 as minus the eye dotted with each column. For an eye at (0,0,−250)
    // looking along +Z, column 2 is (0,0,−1), so m(3,2) = −(−250 × −1) = −250.
    TMatrix4 m = MatrixIdentity();
    const float r[3] = {v.right.x, v.right.y, v.right.z}, u[3] = {v.up.x, v.up.y, v.up.z},
                f[3] = {v.forward.x, v.forward.y, v.forward.z};
    for (int i = 0; i < 3; ++i) {
        m(i, 0) = r[i];
        m(i, 1) = u[i];
        m(i, 2) = -f[i];
    }
    const double e[3] = {v.eye.x, v.eye.y, v.eye.z};
    for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int i = 0; i < 3; ++i)
            sum += e[i] * m(i, c);
        m(3, c) = -sum;
    }
    return m;
}

TCameraView FirstPersonView(const TVec3D& position, const TVec3D& angles, double distance) {
    TCameraView v;
    // The target lies distance along the rotated +Z from the position. With zero angles, position
    // (0,0,−250) and distance 250, the target is the origin.
    const TMatrix4 r = MatrixFromEuler(angles.x, angles.y, angles.z);
    TVec3D t{0, 0, distance};
    MatrixTransformPoint(t, r);
    v.eye = position;
    v.target = Add(t, position);
    SetVectors(v, r);
    return v;
}

TCameraView ThirdPersonView(const TVec3D& lookAt, const TVec3D& angles, double distance) {
    TCameraView v;
    // Composes the rotation about Y, then X, then Z, skipping zero angles. The eye stands distance
    // back along the rotated −Z from the look-at point: with zero angles and distance 250 around
    // the origin, the eye is at (0,0,−250).
    TMatrix4 r = angles.y != 0 ? AxisRotation(angles.y, 0, 1, 0) : MatrixIdentity();
    if (angles.x != 0) r = MatrixMultiply(AxisRotation(angles.x, 1, 0, 0), r);
    if (angles.z != 0) r = MatrixMultiply(AxisRotation(angles.z, 0, 0, 1), r);
    TVec3D e{0, 0, -distance};
    MatrixTransformPoint(e, r);
    v.eye = Add(e, lookAt);
    v.target = lookAt;
    SetVectors(v, r);
    return v;
}

TCameraView AdvancedView(const TVec3D& position, const TVec3D& lookAt, double roll) {
    TCameraView v;
    v.eye = position;
    v.target = lookAt;
    TVec3 f = Vec3(static_cast<float>(lookAt.x - position.x), static_cast<float>(lookAt.y - position.y),
                   static_cast<float>(lookAt.z - position.z));
    // A camera at its own look-at point has no direction: it keeps looking along +Z.
    if (!Vec3Normalize(f)) f = Vec3(0, 0, 1);
    // Right comes from forward × (0,−1,0), so it is zero when forward is parallel to Y.
    TVec3 r = Vec3Cross(f, Vec3(0, -1, 0));
    // Looking straight up or down, -Y gives no right vector; the frame the camera would have had when
    // pitched there from looking along +Z is used instead, so a top-down shot still draws.
    if (Vec3Length(r) < 1e-6f) r = Vec3Cross(f, Vec3(0, 0, f.y > 0 ? 1.0f : -1.0f));
    Vec3Normalize(r);
    // Up is rebuilt from right × forward, so the three vectors stay orthogonal.
    TVec3 u = Vec3Cross(r, f);
    Vec3Normalize(u);
    if (roll != 0) {
        // Roll turns up and right about the forward axis by roll degrees.
        const TMatrix4 q = AxisRotation(roll, f.x, f.y, f.z);
        u = Apply(u, q);
        r = Apply(r, q);
    }
    v.right = r;
    v.up = u;
    v.forward = f;
    return v;
}

// ---- Focal blur ---------------------------------------------------------------------------------------

void TFocalBlur::Normalise() {
    // The negated comparison also catches NaN, not only negative apertures.
    if (!(aperture >= 0)) aperture = 0;
    blurSamples = std::max(blurSamples, 0);
    confidence = std::clamp(confidence, 0.0, 100.0);
    // A variance of 1 or below falls back to 128, the value loading defaults to.
    if (variance <= 1) variance = 128;
}

void TFocalBlur::Exchange(TKQXMLElement& e, bool loading) {
    e.ExchangeBool("enabled", false, true, loading, enabled);
    e.ExchangeFloat("aperture", 5, true, loading, aperture, 4);
    e.ExchangeInt("blurSamples", 2, true, loading, blurSamples);
    // The focal point is stored as one "x, y, z" string with four decimals. On load, each of the
    // three parts that parses replaces its axis; missing or unparsable parts keep the current
    // value.
    std::string point = FocalPointText(focalPoint);
    e.ExchangeStr("focalPoint", FocalPointText({}), true, loading, point);
    if (loading) {
        std::vector<std::string> parts;
        SplitText(point, ",", parts, false);
        double* axes[3] = {&focalPoint.x, &focalPoint.y, &focalPoint.z};
        for (size_t i = 0; i < 3; ++i)
            if (double v = 0; i < parts.size() && TryStrToFloat(Trim(parts[i]), v)) *axes[i] = v;
    }
    e.ExchangeFloat("confidence", 90, true, loading, confidence, 4);
    e.ExchangeFloat("variance", 128, true, loading, variance, 4);
    // Loaded values are normalised like edited ones.
    if (loading) Normalise();
}

// ---- Camera -------------------------------------------------------------------------------------------

const TQVXClassInfo TCamera::kClass{
    .className = "TCamera", .base = &TAnimationElmAwareItem::kClass, .nameRecord = &kCameraName};
// Defines class info and item class for each kind; all three kinds share the XML name "Camera".
#define QV_CAMERA_CLASS(Name, record)                                                                        \
    const TQVXClassInfo Name::kClass{.className = #Name, .base = &TCamera::kClass, .nameRecord = &record};   \
    const TPackageItemClass Name::kItemClass{&Name::kClass, "Camera", &AddPackageItemOf<Name>};
QV_CAMERA_CLASS(TFirstPersonCamera, kFPSCamName)
QV_CAMERA_CLASS(TThirdPersonCamera, kTPSCamName)
QV_CAMERA_CLASS(TAdvancedCamera, kAdvCamName)
#undef QV_CAMERA_CLASS

void TCamera::InitItemClass() {
    TAnimationElmAwareItem::InitItemClass();
    deleteCode_ = dcDeleteCamera;
    duplicateNameKey_ = mkObjectNameMustBeUniqueInAnimation;
}

void TCamera::CreateData() {
    // The init-to-rest default comes from the settings before the row is bound to it.
    initToRest_ = SettingsOf(*this).CameraDefInitToRest();
    auto& main = RootData().AddCategory(mkMain);
    main.AddValue(mkName, &name_);
    main.AddValue(mkInitToRestValues, &initToRest_);
    // Row 0 (the name) marks the camera changed, and row 1 (init to rest) asks the animation for
    // an update.
    main.SetOnChange([this](TQVXObjectData&, int index) {
        if (index == 0) Changed();
        if (IAniElmHost* host = index == 1 ? GetAnimation() : nullptr) host->RequestUpdate();
    });
    auto& povray = RootData().AddCategory("POV-Ray");
    auto& blur = povray.AddCategory(mkFocalBlur);
    blur.AddValue(mkEnabled, &focalBlur_.enabled);
    blur.AddValue(mkAperture, &focalBlur_.aperture);
    blur.AddValue(mkBlurSamples, &focalBlur_.blurSamples);
    blur.AddValue(mkConfidence, &focalBlur_.confidence);
    blur.AddValue(mkVariance, &focalBlur_.variance);
    // Any blur edit is normalised at once, so the rows never keep out-of-range values.
    blur.SetOnChange([this](TQVXObjectData&, int) { focalBlur_.Normalise(); });
    // Records are created before elements, so value changes made in CreateRecords find no element
    // to mark yet.
    CreateRecords();
    CreateElements();
    BindElements();
    StoreAllPrevious();
    // Naming comes last; name_ is still empty, so SetItemName sends no rename notice.
    SetItemName(NewItemName());
}

std::string TCamera::NameBase() const {
    return KeyText(mkCamera);
}

std::string TCamera::GetIdSuffix() const {
    const TPackageItem* parent = Container();
    // The id suffix is the container's suffix, then ":" and the camera's name.
    return (parent ? parent->GetIdSuffix() : std::string()) + ":" + name_;
}

void TCamera::SetItemName(const std::string& name) {
    // Only a change away from a non-empty name counts as a rename, so the first naming reaches no
    // host.
    const bool renamed = !name_.empty() && name_ != name;
    name_ = name;
    MarkNamesDirty();
    if (IAniElmHost* host = renamed ? GetAnimation() : nullptr) host->ElementsRenamed();
}

void TCamera::Changed() {
    TAnimationElmAwareItem::Changed();
    MarkNamesDirty();
    // Unlike SetItemName, every Changed notifies the host of renamed elements.
    if (IAniElmHost* host = GetAnimation()) host->ElementsRenamed();
}

TCameras* TCamera::Container() const {
    // A camera's parent is its kind's sub-root, whose parent is the TCameras container.
    TQVXObject* sub = Parent();
    return sub ? dynamic_cast<TCameras*>(sub->Parent()) : nullptr;
}

void TCamera::ExchangeData(bool loading) {
    TAnimationElmAwareItem::ExchangeData(loading);
    TKQXMLElement* e = Element();
    if (!e) return;
    e->ExchangeStr("name", "", true, loading, name_);
    e->ExchangeBool("init2Rest", false, true, loading, initToRest_);
    // Focal blur lives in a FocalBlur child inside a Povray child of the camera's element.
    ExchangeRecordChild(*e, "Povray", loading, [&](TKQXMLElement& p) {
        ExchangeRecordChild(p, "FocalBlur", loading,
                            [&](TKQXMLElement& b) { focalBlur_.Exchange(b, loading); });
    });
    ExchangeRecords(*e, loading);
    // After loading, names are marked dirty and the loaded values are stored as previous.
    if (loading) {
        MarkNamesDirty();
        StoreAllPrevious();
    }
}

const TCameraView& TCamera::View(bool recompute) {
    // Without recompute, the view from the last recomputation is returned; GetViewMatrix and
    // GetTarget pass the flag through.
    if (recompute) view_ = ComputeViewVectors();
    return view_;
}

TMatrix4 TCamera::GetViewMatrix(bool recompute) {
    return CameraViewMatrix(View(recompute));
}

TVec3 TCamera::GetTarget(bool recompute) {
    const TVec3D& t = View(recompute).target;
    return Vec3(static_cast<float>(t.x), static_cast<float>(t.y), static_cast<float>(t.z));
}

TXYZDoubleValueObjData& TCamera::AddXYZ(int captionKey, const TDoubleValueDefaults& d, int firstElement) {
    auto& r = RootData().AddTyped<TXYZDoubleValueObjData>(
        this, true, std::array<TDoubleValueDefaults, 3>{d, d, d},
        TDoubleValueSettings{.kind = TDoubleValueObjData::kFull, .restFollowsValue = true}, captionKey);
    r.SetOnPartChange([this, firstElement](TMultiDoubleValueObjData&, int part) {
        // Part p of the record marks element firstElement + p as set by the user. The bounds check
        // covers changes made before CreateElements has run.
        if (firstElement + part < ElementCount()) ElementAt(firstElement + part).SetByUser();
    });
    return r;
}

TDoubleValueObjData& TCamera::AddSingle(int captionKey, const TDoubleValueDefaults& d, int element) {
    auto& r = RootData().AddTyped<TDoubleValueObjData>(this, TDoubleValueObjData::kFull, true, d, captionKey);
    r.SetOnValueChange([this, element](TDoubleValueObjData&) {
        if (element < ElementCount()) ElementAt(element).SetByUser();
    });
    return r;
}

void TCamera::AddXYZElements(uint8_t kind) {
    for (const char* axis : {"x", "y", "z"})
        AddElement(true, {.kind = kind, .category = ecCamera, .component = axis, .groupObject = Parent()});
}

TVec3D TCamera::Values(const TXYZDoubleValueObjData& r) {
    return {r.Part(0)->Value(), r.Part(1)->Value(), r.Part(2)->Value()};
}

namespace {

void BindXYZ(TAnimationElmAwareItem& item, int& counter, TXYZDoubleValueObjData& r) {
    for (int i = 0; i < 3; ++i)
        item.BindNextElement(counter, *r.Part(i));
}

void ExchangeXYZChild(TKQXMLElement& e, const char* name, TXYZDoubleValueObjData& r, bool loading) {
    ExchangeRecordChild(e, name, loading, [&](TKQXMLElement& c) { r.ExchangeXYZ(c, loading); });
}

void ExchangeSingleChild(TKQXMLElement& e, const char* name, TDoubleValueObjData& r, bool loading) {
    ExchangeRecordChild(e, name, loading, [&](TKQXMLElement& c) { r.ExchangeValue(c, loading); });
}

} // namespace

// ---- The three kinds ----------------------------------------------------------------------------------

void TFirstPersonCamera::CreateRecords() {
    pos_ = &AddXYZ(mkPosition, kPlace, 0);
    angles_ = &AddXYZ(mkAngles, kAngle, 3);
    distance_ = &AddSingle(mkDistance, kDistance, 6);
    // A fresh camera stands back from the origin; its rest stays at the origin.
    pos_->Part(2)->SetValue(-250);
}

void TFirstPersonCamera::CreateElements() {
    AddXYZElements(ekCameraPosition);
    AddXYZElements(ekCameraAngle);
    AddElement(true, {.kind = ekCameraDistance, .category = ecCamera, .groupObject = Parent()});
}

void TFirstPersonCamera::BindElements() {
    int counter = 0;
    BindXYZ(*this, counter, *pos_);
    BindXYZ(*this, counter, *angles_);
    BindNextElement(counter, *distance_);
}

// The XML child names used here are Pos, Angle and Distance.
void TFirstPersonCamera::ExchangeRecords(TKQXMLElement& e, bool loading) {
    ExchangeXYZChild(e, "Pos", *pos_, loading);
    ExchangeXYZChild(e, "Angle", *angles_, loading);
    ExchangeSingleChild(e, "Distance", *distance_, loading);
}

TCameraView TFirstPersonCamera::ComputeViewVectors() const {
    return FirstPersonView(Values(*pos_), Values(*angles_), distance_->Value());
}

void TThirdPersonCamera::CreateRecords() {
    lookAt_ = &AddXYZ(mkLookAt, kPlace, 0);
    angles_ = &AddXYZ(mkAngles, kAngle, 3);
    distance_ = &AddSingle(mkDistance, kDistance, 6);
}

void TThirdPersonCamera::CreateElements() {
    AddXYZElements(ekCameraLookAt);
    AddXYZElements(ekCameraAngle);
    AddElement(true, {.kind = ekCameraDistance, .category = ecCamera, .groupObject = Parent()});
}

void TThirdPersonCamera::BindElements() {
    int counter = 0;
    BindXYZ(*this, counter, *lookAt_);
    BindXYZ(*this, counter, *angles_);
    BindNextElement(counter, *distance_);
}

void TThirdPersonCamera::ExchangeRecords(TKQXMLElement& e, bool loading) {
    ExchangeXYZChild(e, "LookAt", *lookAt_, loading);
    ExchangeXYZChild(e, "Angle", *angles_, loading);
    ExchangeSingleChild(e, "Distance", *distance_, loading);
}

TCameraView TThirdPersonCamera::ComputeViewVectors() const {
    return ThirdPersonView(Values(*lookAt_), Values(*angles_), distance_->Value());
}

void TAdvancedCamera::CreateRecords() {
    pos_ = &AddXYZ(mkPosition, kPlace, 0);
    lookAt_ = &AddXYZ(mkLookAt, kPlace, 3);
    roll_ = &AddSingle(mkRoll, kAngle, 6);
    // As with the first-person kind, a fresh camera stands 250 units back on z.
    pos_->Part(2)->SetValue(-250);
}

void TAdvancedCamera::CreateElements() {
    AddXYZElements(ekCameraPosition);
    AddXYZElements(ekCameraLookAt);
    AddElement(true, {.kind = ekCameraRoll, .category = ecCamera, .groupObject = Parent()});
}

void TAdvancedCamera::BindElements() {
    int counter = 0;
    BindXYZ(*this, counter, *pos_);
    BindXYZ(*this, counter, *lookAt_);
    BindNextElement(counter, *roll_);
}

void TAdvancedCamera::ExchangeRecords(TKQXMLElement& e, bool loading) {
    ExchangeXYZChild(e, "Pos", *pos_, loading);
    ExchangeXYZChild(e, "LookAt", *lookAt_, loading);
    // Files keep the roll in an element named "Distance".
    ExchangeSingleChild(e, "Distance", *roll_, loading);
}

TCameraView TAdvancedCamera::ComputeViewVectors() const {
    return AdvancedView(Values(*pos_), Values(*lookAt_), roll_->Value());
}

// ---- Containers ---------------------------------------------------------------------------------------

const TQVXClassInfo TCamerasSubRoot::kClass{.className = "TCamerasSubRoot", .base = &TAnimationItems::kClass};
#define QV_SUBROOT_CLASS(Name, record, xml)                                                                  \
    const TQVXClassInfo Name::kClass{                                                                        \
        .className = #Name, .base = &TCamerasSubRoot::kClass, .nameRecord = &record};                        \
    const TPackageItemClass Name::kItemClass{&Name::kClass, xml, &AddPackageItemOf<Name>};
QV_SUBROOT_CLASS(TFirstPersonCameras, kFPSCamsName, "FirstPersonCameras")
QV_SUBROOT_CLASS(TThirdPersonCameras, kTPSCamsName, "ThirdPersonCameras")
QV_SUBROOT_CLASS(TAdvancedCameras, kADVCamsName, "AdvancedCameras")
#undef QV_SUBROOT_CLASS
const TQVXClassInfo TCameras::kClass{
    .className = "TCameras", .base = &TAnimationItems::kClass, .nameRecord = &kCamerasName};
const TPackageItemClass TCameras::kItemClass{&TCameras::kClass, "Cameras", &AddPackageItemOf<TCameras>};

void TCameras::InitItemClass() {
    TAnimationItems::InitItemClass();
    // The container itself can be neither deleted nor created by the user.
    deletable_ = false;
    canCreateNew_ = false;
}

void TCameras::CreateData() {
    // This child order matches ChildClass: first-person, third-person, advanced.
    AddChild<TFirstPersonCameras>();
    AddChild<TThirdPersonCameras>();
    AddChild<TAdvancedCameras>();
}

const TPackageItemClass* TCameras::ChildClass(int index) const {
    static const TPackageItemClass* const kinds[] = {
        &TFirstPersonCameras::kItemClass, &TThirdPersonCameras::kItemClass, &TAdvancedCameras::kItemClass};
    // Any index outside 0–2 gives no class.
    return index >= 0 && index < 3 ? kinds[index] : nullptr;
}

TCameraCounts TCameras::CountCameras() const {
    TCameraCounts c{.firstPerson = SubRoot(ckFirstPerson).Count(),
                    .thirdPerson = SubRoot(ckThirdPerson).Count(),
                    .advanced = SubRoot(ckAdvanced).Count()};
    c.total = c.firstPerson + c.thirdPerson + c.advanced;
    return c;
}

TCamera* TCameras::DefaultCamera() const {
    const std::vector<TCamera*> all = CollectCameras();
    // The default is the first camera CollectCameras returns, or null when there is none.
    return all.empty() ? nullptr : all.front();
}

std::vector<std::pair<std::string, TCamera*>>
TCameras::ListCameras(const std::vector<TCamera*>& exclude) const {
    std::vector<std::pair<std::string, TCamera*>> list;
    // Keeps CollectCameras' order and drops every excluded camera.
    for (TCamera* c : CollectCameras())
        if (std::find(exclude.begin(), exclude.end(), c) == exclude.end()) list.emplace_back(c->GetName(), c);
    return list;
}

void TCameras::ItemGoing(TAnimationElmAwareItem& camera) {
    // The notice reaches the animation only when the container's parent is a TAnimation.
    if (auto* animation = dynamic_cast<TAnimation*>(Parent()))
        animation->CameraGoing(static_cast<TCamera&>(camera));
}

} // namespace qv
