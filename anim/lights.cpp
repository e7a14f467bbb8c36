/*
 * Builds each light's value records and animation elements, stores them in the package XML, and
 * turns their current values into OpenGL and POV-Ray terms. TLight::CreateData creates the records
 * in a fixed order, wires each record's change callback to an element index, and then creates and
 * binds the elements in that same order, so the three sequences must stay in step. TLights owns
 * the ambient light and one sub-container per kind, and `CountLights`, `CollectLights` and
 * `NewLight` go through those sub-containers. When an older package is loaded, TLights turns each
 * of its "GlobalLights" entries into a directional light and then removes the old section.
 */
#include "anim/lights.h"

#include "anim/animation.h"
#include "anim/element_kinds.h"
#include "app/language.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "model/deferred_codes.h"
#include "model/object_manager.h"
#include "model/package.h"
#include "rig/joints.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Each record pairs an element or XML name with a message key; the class infos below point at
// them.
const TNameRecord kLightsName{"lights", mkLights};
const TNameRecord kAmbientName{"ambientGlobalLight", mkAmbientGlobalLight};
const TNameRecord kDirLightsName{"directionalLights", mkDirectionalLights};
const TNameRecord kPointLightsName{"pointLights", mkPointLights};
const TNameRecord kSpotLightsName{"spotLights", mkSpotLights};
const TNameRecord kDirLightName{"directionalLight", mkDirectionalLight};
const TNameRecord kPointLightName{"pointLight", mkPointLight};
const TNameRecord kSpotLightName{"spotLight", mkSpotLight};
const TNameRecord kLightName{"light", mkLight};

// Used for position, point-at and colour, so each record's rest value is kept equal to its value.
constexpr TDoubleValueSettings kRestFollows{.kind = TDoubleValueObjData::kFull, .restFollowsValue = true};

// Three enabled, unrestricted defaults limited to -9999..9999, one per axis; for example, Place(0,
// -250, 0) is the point light's default spot.
std::array<TDoubleValueDefaults, 3> Place(double x, double y, double z) {
    const TDoubleValueDefaults d{.enabled = true, .rangeMode = rmUnrestricted, .min = -9999, .max = 9999};
    std::array<TDoubleValueDefaults, 3> a{d, d, d};
    a[0].value = x;
    a[1].value = y;
    a[2].value = z;
    return a;
}

// Colour channels wrap into 0..100 (a channel driven to 130 shows 30).
TRGBDoubleValueObjData& AddColour(TQVXObject* owner, TQVXObjectData& root, double grey) {
    // Every channel starts at the same grey: 100 for lights and 15 for the ambient light. Each
    // channel's range mode is switched to wrapping after the record is created.
    auto& c = root.AddTyped<TRGBDoubleValueObjData>(owner, std::array<double, 3>{grey, grey, grey}, true,
                                                    kRestFollows, mkColor);
    for (int i = 0; i < 3; ++i)
        c.Part(i)->SetRangeMode(rmMod);
    return c;
}

// Adds one element per component name, in the given order, which must match the part order that
// BindParts walks.
void AddChannelElements(TAnimationElmAwareItem& item, TQVXObject* group, uint8_t kind,
                        std::initializer_list<const char*> components) {
    for (const char* c : components)
        item.AddElement(true, {.kind = kind, .category = ecLight, .component = c, .groupObject = group});
}

// `counter` is shared across calls, so successive BindParts and BindNextElement calls take
// consecutive elements.
void BindParts(TAnimationElmAwareItem& item, int& counter, TMultiDoubleValueObjData& r) {
    for (int i = 0; i < r.PartCount(); ++i)
        item.BindNextElement(counter, *r.Part(i));
}

void ExchangeChild(TKQXMLElement& e, const char* name, bool loading,
                   const std::function<void(TKQXMLElement&)>& exchange) {
    ExchangeRecordChild(e, name, loading, exchange);
}

std::array<float, 4> Four(float a, float b, float c, float d) {
    return {a, b, c, d};
}

} // namespace

// Worked values: a radius of 120 gives 90, 180 or more gives 180, and -5 gives 0.
float GLSpotCutoff(double radius) {
    if (radius >= 180) return 180;
    return static_cast<float>(std::clamp(radius, 0.0, 90.0));
}

// ---- POV-Ray settings ---------------------------------------------------------------------------------

void TPovrayLightData::Normalise() {
    // Runs after every load and after each edit of the generic parameters. For example, a
    // fadePower of 0.5 becomes 1 and a widthDens of 0 becomes 1.
    params.fadePower = std::clamp(params.fadePower, 1.0, 25.0);
    params.fadeDistance = std::clamp(params.fadeDistance, 0.0, 1000.0);
    area.width = std::clamp(area.width, 0.0, 10000.0);
    area.height = std::clamp(area.height, 0.0, 10000.0);
    area.widthDens = std::clamp(area.widthDens, 1, 100);
    area.heightDens = std::clamp(area.heightDens, 1, 100);
    area.adaptiveLevel = std::clamp(area.adaptiveLevel, 0, 25);
    spot.falloff = std::clamp(spot.falloff, 0.0, 100.0);
    spot.tightness = std::clamp(spot.tightness, 0.0, 180.0);
}

// The defaults given here equal the struct's initial values. A missing attribute therefore reads
// back the same value that a new light starts with.
void TPovrayLightData::Exchange(TKQXMLElement& e, uint8_t kind, bool loading) {
    ExchangeChild(e, "Params", loading, [&](TKQXMLElement& p) {
        p.ExchangeBool("shadowless", false, true, loading, params.shadowless);
        p.ExchangeBool("fadeOverDistance", false, true, loading, params.fadeOverDistance);
        p.ExchangeFloat("fadeDistance", 20, true, loading, params.fadeDistance, 4);
        p.ExchangeFloat("fadePower", 2, true, loading, params.fadePower, 4);
        p.ExchangeBool("mediaAttenuation", false, true, loading, params.mediaAttenuation);
        p.ExchangeBool("mediaInteraction", true, true, loading, params.mediaInteraction);
    });
    // Point lights have no Area section, and spot settings exist only for spots. Sections that are
    // skipped keep their in-memory values.
    if (kind != lkPoint)
        ExchangeChild(e, "Area", loading, [&](TKQXMLElement& a) {
            a.ExchangeBool("enabled", false, true, loading, area.enabled);
            a.ExchangeFloat("width", 10, true, loading, area.width, 4);
            a.ExchangeFloat("height", 10, true, loading, area.height, 4);
            a.ExchangeInt("widthDens", 3, true, loading, area.widthDens);
            a.ExchangeInt("heightDens", 3, true, loading, area.heightDens);
            a.ExchangeInt("adaptiveLevel", 0, true, loading, area.adaptiveLevel);
            a.ExchangeBool("jitter", false, true, loading, area.jitter);
            a.ExchangeBool("circular", false, true, loading, area.circular);
            a.ExchangeBool("orient", false, true, loading, area.orient);
        });
    if (kind == lkSpot)
        ExchangeChild(e, "Spot", loading, [&](TKQXMLElement& s) {
            s.ExchangeFloat("falloff", 50, true, loading, spot.falloff, 4);
            s.ExchangeFloat("tightness", 0, true, loading, spot.tightness, 4);
            s.ExchangeBool("cylinder", false, true, loading, spot.cylinder);
        });
    // File values may lie outside the ranges, so they are clamped only when loading.
    if (loading) Normalise();
}

// ---- Light ----------------------------------------------------------------------------------------------

const TQVXClassInfo TLight::kClass{
    .className = "TLight", .base = &TAnimationElmAwareItem::kClass, .nameRecord = &kLightName};
// All three light kinds share the XML name "Light"; only the class name and name record differ.
#define QV_LIGHT_CLASS(Name, record)                                                                         \
    const TQVXClassInfo Name::kClass{.className = #Name, .base = &TLight::kClass, .nameRecord = &record};    \
    const TPackageItemClass Name::kItemClass{&Name::kClass, "Light", &AddPackageItemOf<Name>};
QV_LIGHT_CLASS(TDirectionalLight, kDirLightName)
QV_LIGHT_CLASS(TPointLight, kPointLightName)
QV_LIGHT_CLASS(TSpotLight, kSpotLightName)
#undef QV_LIGHT_CLASS

void TLight::InitItemClass() {
    TAnimationElmAwareItem::InitItemClass();
    deleteCode_ = dcDeleteLight;
    duplicateNameKey_ = mkObjectNameMustBeUniqueInAnimation;
}

// The order matters: records are added first, then elements are created and bound in the same
// order. An element's index is its position in that sequence.
void TLight::CreateData() {
    initToRest_ = SettingsOf(*this).LightDefInitToRest();
    auto& main = RootData().AddCategory(mkMain);
    main.AddValue(mkName, &name_);
    main.AddValue(mkInitToRestValues, &initToRest_);
    main.AddValue(mkRenderInPreview, &renderInPreview_);
    main.AddValue(mkRenderInPovray, &renderInPovray_);
    // Main indexes follow the AddValue order: 0 name, 1 init-to-rest, 2 render-in-preview, 3
    // render-in-POV-Ray. A rename refreshes the element names, and indexes 1 and 2 request an
    // animation update. Only index 2 bumps the generation, which rebuilds the preview's light
    // list; index 3 triggers nothing here.
    main.SetOnChange([this](TQVXObjectData&, int index) {
        if (index == 0) Changed();
        IAniElmHost* host = GetAnimation();
        if (host && (index == 1 || index == 2)) host->RequestUpdate();
        if (auto* lights = index == 2 ? Container() : nullptr) lights->BumpGeneration();
    });
    active_ = &RootData().AddTyped<TBoolValueObjData>(this, TBoolValueObjData::kFull, mkActive);
    // The active record is always bound to element 0.
    active_->SetOnValueChange([this](TBoolValueObjData&) { ElementAt(0).SetByUser(); });
    auto& povray = RootData().AddCategory("POV-Ray");
    auto& params = povray.AddCategory(mkGeneric);
    params.AddValue(mkShadowless, &povray_.params.shadowless);
    params.AddValue(mkFadeOverDistance, &povray_.params.fadeOverDistance);
    params.AddValue(mkFadePower, &povray_.params.fadePower);
    params.AddValue(mkFadeDistance, &povray_.params.fadeDistance);
    params.AddValue(mkMediaAttenuation, &povray_.params.mediaAttenuation);
    params.AddValue(mkMediaInteraction, &povray_.params.mediaInteraction);
    // Only the generic POV-Ray parameters are exposed here, and any edit among them clamps the
    // whole settings block.
    params.SetOnChange([this](TQVXObjectData&, int) { povray_.Normalise(); });
    const bool spot = kind_ == lkSpot;
    position_ = &RootData().AddTyped<TXYZDoubleValueObjData>(
        this, true, kind_ == lkPoint ? Place(0, -250, 0) : Place(-150, -250, -250), kRestFollows, mkPosition);
    if (kind_ != lkPoint)
        pointAt_ =
            &RootData().AddTyped<TXYZDoubleValueObjData>(this, true, Place(0, 0, 0), kRestFollows, mkPointAt);
    color_ = &AddColour(this, RootData(), 100);
    // The spot radius wraps within 0..180 and starts at 30; the other kinds have no radius record.
    if (spot)
        radius_ = &RootData().AddTyped<TDoubleValueObjData>(
            this, TDoubleValueObjData::kFull, true,
            TDoubleValueDefaults{.enabled = true, .rangeMode = rmMod, .min = 0, .max = 180, .value = 30},
            mkRadius);
    // Record edits reach the elements as user edits; element indexes follow the creation order.
    int first = 1;
    // Missing records are skipped without advancing `first`. A spot thus gets position 1-3,
    // point-at 4-6, colour 7-9 and radius 10. A point light gets position 1-3 and colour 4-6.
    for (TMultiDoubleValueObjData* r :
         {static_cast<TMultiDoubleValueObjData*>(position_), static_cast<TMultiDoubleValueObjData*>(pointAt_),
          static_cast<TMultiDoubleValueObjData*>(color_)}) {
        if (!r) continue;
        r->SetOnPartChange(
            [this, first](TMultiDoubleValueObjData&, int part) { ElementAt(first + part).SetByUser(); });
        first += 3;
    }
    if (radius_)
        radius_->SetOnValueChange([this, first](TDoubleValueObjData&) { ElementAt(first).SetByUser(); });
    // Both calls must follow the record order used above, or the callbacks would mark the wrong
    // elements.
    CreateElements();
    BindElements();
    StoreAllPrevious();
    // `name_` is still empty at this point, so SetItemName does not report a rename to the host.
    SetItemName(NewItemName());
}

std::string TLight::NameBase() const {
    return KeyText(mkLight);
}

void TLight::CreateElements() {
    // Elements are grouped under Parent(), the kind's sub-container; the active element is added
    // with `false` where the value elements pass `true`.
    AddElement(false, {.kind = ekLightActive, .category = ecLight, .groupObject = Parent()});
    AddChannelElements(*this, Parent(), ekLightPosition, {"x", "y", "z"});
    if (pointAt_) AddChannelElements(*this, Parent(), ekLightPointAt, {"x", "y", "z"});
    AddChannelElements(*this, Parent(), ekLightColor, {"r", "g", "b"});
    if (radius_) AddElement(true, {.kind = ekLightSpotRadius, .category = ecLight, .groupObject = Parent()});
}

// The binding order must match CreateElements: active, position, point-at if present, colour,
// radius if present.
void TLight::BindElements() {
    int counter = 0;
    BindNextElement(counter, *active_);
    BindParts(*this, counter, *position_);
    if (pointAt_) BindParts(*this, counter, *pointAt_);
    BindParts(*this, counter, *color_);
    if (radius_) BindNextElement(counter, *radius_);
}

// Without a container, the suffix is ":" followed by the name.
std::string TLight::GetIdSuffix() const {
    const TPackageItem* parent = Container();
    return (parent ? parent->GetIdSuffix() : std::string()) + ":" + name_;
}

// Parent() is the kind's sub-container, and its parent is TLights. The result is null if either
// level is missing or the grandparent is of another type.
TLights* TLight::Container() const {
    TQVXObject* sub = Parent();
    return sub ? dynamic_cast<TLights*>(sub->Parent()) : nullptr;
}

void TLight::SetItemName(const std::string& name) {
    // A rename counts only when a previous name existed and differs, so the first naming never
    // notifies the host. The names are marked dirty in every case.
    const bool renamed = !name_.empty() && name_ != name;
    name_ = name;
    MarkNamesDirty();
    if (IAniElmHost* host = renamed ? GetAnimation() : nullptr) host->ElementsRenamed();
}

void TLight::Changed() {
    TAnimationElmAwareItem::Changed();
    MarkNamesDirty();
    if (IAniElmHost* host = GetAnimation()) host->ElementsRenamed();
}

void TLight::SetActive(bool on) {
    // The early return keeps element 0 from being marked as user-set when nothing changes.
    if (active_->Value() == on) return;
    active_->SetValue(on);
    ElementAt(0).SetByUser();
}

void TLight::SetRenderInPreview(bool on) {
    if (renderInPreview_ == on) return;
    renderInPreview_ = on;
    if (IAniElmHost* host = GetAnimation()) host->RequestUpdate();
    // Same effect as editing index 2 in the main category.
    if (auto* lights = Container()) lights->BumpGeneration();
}

// Point-at and radius are read and written only when their records exist, so a point light's XML
// has neither section. After a load, the names are marked dirty and the previous values are stored
// again.
void TLight::ExchangeData(bool loading) {
    TAnimationElmAwareItem::ExchangeData(loading);
    TKQXMLElement* e = Element();
    if (!e) return;
    e->ExchangeStr("name", "", false, loading, name_);
    e->ExchangeBool("init2Rest", false, true, loading, initToRest_);
    e->ExchangeBool("renderInPreview", true, true, loading, renderInPreview_);
    e->ExchangeBool("renderInPovray", true, true, loading, renderInPovray_);
    ExchangeChild(*e, "Active", loading, [&](TKQXMLElement& c) { active_->ExchangeBools(c, loading); });
    ExchangeChild(*e, "Povray", loading, [&](TKQXMLElement& p) { povray_.Exchange(p, kind_, loading); });
    ExchangeChild(*e, "Position", loading, [&](TKQXMLElement& c) { position_->ExchangeXYZ(c, loading); });
    if (pointAt_)
        ExchangeChild(*e, "PointAt", loading, [&](TKQXMLElement& c) { pointAt_->ExchangeXYZ(c, loading); });
    if (radius_)
        ExchangeChild(*e, "Radius", loading, [&](TKQXMLElement& c) { radius_->ExchangeValue(c, loading); });
    ExchangeChild(*e, "Color", loading, [&](TKQXMLElement& c) { color_->ExchangeRGB(c, loading); });
    if (loading) {
        MarkNamesDirty();
        StoreAllPrevious();
    }
}

// Each part is cast to float. For example, a colour of (100, 50, 0) with scale 100 gives (1, 0.5,
// 0, 1).
void TLight::GetLightValues(TVec3& position, TVec3& pointAt, double scale, TColorRGBA& colour) const {
    const auto v = [](const TMultiDoubleValueObjData& r) {
        return Vec3(static_cast<float>(r.Part(0)->Value()), static_cast<float>(r.Part(1)->Value()),
                    static_cast<float>(r.Part(2)->Value()));
    };
    position = v(*position_);
    pointAt = pointAt_ ? v(*pointAt_) : Vec3Zero();
    const TVec3 c = v(*color_);
    const auto s = static_cast<float>(scale);
    colour = {c.x / s, c.y / s, c.z / s, 1};
}

// An inactive light returns the default parameters with `enabled` false, and its ambient term
// always stays black.
TGLLightParams TLight::GLParams() const {
    TGLLightParams p;
    if (!Active()) return p;
    p.enabled = true;
    TVec3 pos, at;
    TColorRGBA c;
    GetLightValues(pos, at, 100, c);
    p.diffuse = p.specular = Four(c.red, c.green, c.blue, 1);
    // A directional light uses w = 0 and the vector from target to light. For example, position
    // (-150, -250, -250) aiming at the origin gives (-150, -250, -250, 0).
    if (kind_ == lkDirectional)
        p.position = Four(pos.x - at.x, pos.y - at.y, pos.z - at.z, 0);
    else
        p.position = Four(pos.x, pos.y, pos.z, 1);
    // The spot direction runs from the light toward its target, normalised; the cutoff is limited
    // to values OpenGL accepts.
    if (kind_ == lkSpot) {
        p.spot = true;
        TVec3 d = Vec3Sub(at, pos);
        Vec3Normalize(d);
        p.spotDirection = {d.x, d.y, d.z};
        p.spotCutoff = GLSpotCutoff(radius_->Value());
    }
    return p;
}

// Every kind other than directional and point is treated as a spot, and the cylinder flag picks
// between the two spot forms.
std::string TLight::GetPovrayLightType() const {
    switch (kind_) {
    case lkDirectional:
        return "parallel";
    case lkPoint:
        return "//pointlight";
    default:
        return povray_.spot.cylinder ? "cylinder" : "spotlight";
    }
}

// ---- Ambient light --------------------------------------------------------------------------------------

const TQVXClassInfo TGlobalAmbientLight::kClass{
    .className = "TGlobalAmbientLight", .base = &TAnimationElmAwareItem::kClass, .nameRecord = &kAmbientName};
const TPackageItemClass TGlobalAmbientLight::kItemClass{&TGlobalAmbientLight::kClass, "GlobalAmbientLight",
                                                        &AddPackageItemOf<TGlobalAmbientLight>};

void TGlobalAmbientLight::InitItemClass() {
    TAnimationElmAwareItem::InitItemClass();
    // The ambient light cannot be deleted.
    deletable_ = false;
}

// The main category holds only init-to-rest, so any edit in it requests an animation update. The
// active record is element 0 and the colour channels are elements 1-3.
void TGlobalAmbientLight::CreateData() {
    initToRest_ = SettingsOf(*this).LightDefInitToRest();
    auto& main = RootData().AddCategory(mkMain);
    main.AddValue(mkInitToRestValues, &initToRest_);
    main.SetOnChange([this](TQVXObjectData&, int) {
        if (IAniElmHost* host = GetAnimation()) host->RequestUpdate();
    });
    active_ = &RootData().AddTyped<TBoolValueObjData>(this, TBoolValueObjData::kFull, mkActive);
    active_->SetOnValueChange([this](TBoolValueObjData&) { ElementAt(0).SetByUser(); });
    color_ = &AddColour(this, RootData(), 15);
    color_->SetOnPartChange([this](TMultiDoubleValueObjData&, int part) { ElementAt(1 + part).SetByUser(); });
    CreateElements();
    BindElements();
    StoreAllPrevious();
}

void TGlobalAmbientLight::CreateElements() {
    AddElement(false, {.kind = ekLightActive, .category = ecLight});
    // The colour elements are grouped under the ambient light itself, while the active element has
    // no group object.
    AddChannelElements(*this, this, ekLightColor, {"r", "g", "b"});
}

void TGlobalAmbientLight::BindElements() {
    int counter = 0;
    BindNextElement(counter, *active_);
    BindParts(*this, counter, *color_);
}

// No name is stored, because the ambient light's name is fixed.
void TGlobalAmbientLight::ExchangeData(bool loading) {
    TAnimationElmAwareItem::ExchangeData(loading);
    TKQXMLElement* e = Element();
    if (!e) return;
    e->ExchangeBool("init2Rest", false, true, loading, initToRest_);
    ExchangeChild(*e, "Active", loading, [&](TKQXMLElement& c) { active_->ExchangeBools(c, loading); });
    ExchangeChild(*e, "Color", loading, [&](TKQXMLElement& c) { color_->ExchangeRGB(c, loading); });
    if (loading) StoreAllPrevious();
}

// For example, the default grey of 15 with scale 100 gives 0.15 per channel.
TColorRGBA TGlobalAmbientLight::GetAmbientColor(double scale) const {
    if (!active_->Value()) return {0, 0, 0, 1};
    const auto s = static_cast<float>(scale);
    return {static_cast<float>(color_->Part(0)->Value()) / s,
            static_cast<float>(color_->Part(1)->Value()) / s,
            static_cast<float>(color_->Part(2)->Value()) / s, 1};
}

// ---- Containers -----------------------------------------------------------------------------------------

const TQVXClassInfo TLightsSubRoot::kClass{.className = "TLightsSubRoot", .base = &TAnimationItems::kClass};
// Each sub-container kind gets a class info based on TLightsSubRoot and an item class with its own
// XML name.
#define QV_SUBROOT_CLASS(Name, record, xml)                                                                  \
    const TQVXClassInfo Name::kClass{                                                                        \
        .className = #Name, .base = &TLightsSubRoot::kClass, .nameRecord = &record};                         \
    const TPackageItemClass Name::kItemClass{&Name::kClass, xml, &AddPackageItemOf<Name>};
QV_SUBROOT_CLASS(TDirectionalLights, kDirLightsName, "DirectionalLights")
QV_SUBROOT_CLASS(TPointLights, kPointLightsName, "PointLights")
QV_SUBROOT_CLASS(TSpotLights, kSpotLightsName, "SpotLights")
#undef QV_SUBROOT_CLASS
const TQVXClassInfo TLights::kClass{
    .className = "TLights", .base = &TAnimationItems::kClass, .nameRecord = &kLightsName};
const TPackageItemClass TLights::kItemClass{&TLights::kClass, "Lights", &AddPackageItemOf<TLights>};

// The container can be neither deleted nor created anew by the user.
void TLights::InitItemClass() {
    TAnimationItems::InitItemClass();
    deletable_ = false;
    canCreateNew_ = false;
}

// The child order matches the ChildClass table: 0 ambient, 1 directional, 2 point, 3 spot.
void TLights::CreateData() {
    AddChild<TGlobalAmbientLight>();
    AddChild<TDirectionalLights>();
    AddChild<TPointLights>();
    AddChild<TSpotLights>();
}

const TPackageItemClass* TLights::ChildClass(int index) const {
    static const TPackageItemClass* const kinds[] = {&TGlobalAmbientLight::kItemClass,
                                                     &TDirectionalLights::kItemClass,
                                                     &TPointLights::kItemClass, &TSpotLights::kItemClass};
    // Any index outside 0..3 yields null.
    return index >= 0 && index < 4 ? kinds[index] : nullptr;
}

TLightCounts TLights::CountLights() const {
    // The ambient light is not counted; `total` is the sum of the three kinds.
    TLightCounts c{.directional = SubRootOfKind(lkDirectional).Count(),
                   .point = SubRootOfKind(lkPoint).Count(),
                   .spot = SubRootOfKind(lkSpot).Count()};
    c.total = c.directional + c.point + c.spot;
    return c;
}

void TLights::AfterExchange(bool loading) {
    TAnimationItems::AfterExchange(loading);
    TKQXMLElement* e = Element();
    const TQVXPackage* package = OwningPackage();
    // The conversion runs only on load, and only when the package's structure version is below
    // 1.1. The version is rounded to hundredths first, so 1.0 gives 100 and converts while 1.1
    // gives 110 and is skipped, even if the stored double is slightly off.
    if (!loading || !e || !package || std::lround(package->StrucVer() * 100) >= 110) return;
    TKQXMLElement* old = e->FindChild("GlobalLights");
    if (!old) return;
    std::vector<TKQXMLElement*> entries;
    old->ChildrenNamed("Light", entries);
    // Every "Light" entry becomes a directional light. The user message is sent only for the first
    // entry, while the package is marked modified once per entry.
    for (size_t i = 0; i < entries.size(); ++i) {
        ConvertOldLight(*entries[i]);
        if (i == 0) {
            const TQVXObject* animation = Parent();
            const std::string text =
                FormatMsg(KeyText(mkOldLightConvertedCheckDeps),
                          {animation ? animation->GetName() : std::string(), package->GetName()});
            // The user is told once the load is over; a run without the object tree has only the log.
            if (TObjectManager* objects = ManagersOf(*this).objects)
                objects->QueueError(nullptr, text);
            else
                Logger().Add(llWarning, text);
        }
        MarkPackageModified();
    }
    // The old section is removed after every entry has been converted, so a later save holds only
    // the new lights.
    e->Remove(old);
}

void TLights::ConvertOldLight(const TKQXMLElement& old) {
    // liOpen here and liClose at the end group this light's log lines.
    Logger().Add(
        llWarning,
        "Converting pre 1.1 version global light object to directional light object, You will need to "
        "check your light setup and animation dependencies.",
        liOpen);
    // A missing Direction or axis element, an empty value or an unparsable value all yield the
    // fallback.
    const auto axisValue = [&](const char* axis, double fallback) {
        const TKQXMLElement* direction = old.FindChild("Direction");
        const TKQXMLElement* a = direction ? direction->FindChild(axis) : nullptr;
        double v = fallback;
        if (a && !a->GetAttribute("value").empty() && !TryStrToFloat(a->GetAttribute("value"), v))
            v = fallback;
        return v;
    };
    // Fallbacks of X -60 and Y 45 degrees apply when the old entry gives no direction.
    const double ax = axisValue("X", -60), ay = axisValue("Y", 45);
    // R = Ry x Rx: a point is turned about Y first, then about X; the light stands 500 units back along
    // the turned +Z axis.
    TMatrix4 r = ax != 0 ? MatrixAxisAngle(true, ax, 1, 0, 0) : MatrixIdentity();
    if (ay != 0) r = MatrixMultiply(MatrixAxisAngle(true, ay, 0, 1, 0), r);
    // A point 100 along +Z is turned and then scaled by -5. With no rotation, this places the
    // light at (0, 0, -500).
    TVec3D p{0, 0, 100};
    MatrixTransformPoint(p, r);
    TLight& light = NewLight(lkDirectional);
    TLightsSubRoot& sub = SubRootOfKind(lkDirectional);
    // A new light without an XML element gets a "Light" child under its sub-container's element,
    // giving its data a place to be saved.
    if (!light.Element() && sub.Element()) light.SetElement(sub.Element()->AddElement("Light"));
    // The trimmed old name is made unique within the animation.
    light.SetItemName(light.MakeUniqueAnimationName(Trim(old.GetAttribute("name")), true));
    const double pos[3] = {p.x * -5, p.y * -5, p.z * -5};
    // Value and rest are set together so that the converted light rests where it was placed.
    for (int i = 0; i < 3; ++i) {
        light.Position().Part(i)->SetValue(pos[i]);
        light.Position().Part(i)->SetRest(pos[i]);
    }
    const TKQXMLElement* colour = old.FindChild("Color");
    const char* channels[3] = {"R", "G", "B"};
    // With no Color element, every channel is 100. With a Color element, a missing channel element
    // gives 0.
    for (int i = 0; i < 3; ++i) {
        double v = 100;
        if (colour) {
            v = 0;
            const TKQXMLElement* c = colour->FindChild(channels[i]);
            if (c) TryStrToFloat(c->GetAttribute("value"), v);
        }
        light.Color().Part(i)->SetValue(v);
        light.Color().Part(i)->SetRest(v);
    }
    light.StoreAllPrevious();
    Logger().AddFmt(
        llInfo,
        "Done, added the light as directional light \"%1\", the old object has been removed from the "
        "package file.",
        liClose, {light.GetName()});
}

// Lights are chosen by their render-in-preview flag, not by whether they are active, so inactive
// lights still take slots. Because collection order is kept, directional lights are kept first
// when the list is cut. For example, 10 marked lights with 8 slots drop the last two and log the
// warning once.
std::vector<TLight*> PreviewLights(const TLights& lights, int hardwareLights) {
    std::vector<TLight*> list;
    for (TLight* l : lights.CollectLights())
        if (l->RenderInPreview()) list.push_back(l);
    if (hardwareLights >= 0 && static_cast<int>(list.size()) > hardwareLights) {
        Logger().AddFmt(llWarning, "Too many active lights, only %1 will be rendered.", liOnce,
                        {std::to_string(hardwareLights)});
        list.resize(static_cast<size_t>(hardwareLights));
    }
    return list;
}

} // namespace qv
