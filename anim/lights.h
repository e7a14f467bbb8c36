#pragma once
// Lights of an animation: one global ambient light and any number of directional, point and spot lights,
// all with animatable values (on/off, place, target, colour in percent, a spot's cone). The preview turns
// them into fixed-function OpenGL lights, as many as the context offers; the POV-Ray settings each light
// carries are corrected into their ranges after every load and edit.

#include "anim/item_container.h"
#include "foundation/vector_math.h"
#include "model/value_records.h"

#include <array>
#include <string>
#include <vector>

namespace qv {

class TKQXMLElement;
class TLights;

enum TLightKindId : uint8_t { lkDirectional = 0, lkPoint = 1, lkSpot = 2 };

struct TPovrayLightParams {
    bool shadowless = false, fadeOverDistance = false, mediaAttenuation = false, mediaInteraction = true;
    double fadePower = 2, fadeDistance = 20;
};
struct TPovrayAreaLight {
    bool enabled = false, jitter = false, circular = false, orient = false;
    double width = 10, height = 10;
    int32_t widthDens = 3, heightDens = 3, adaptiveLevel = 0;
};
struct TPovraySpotLight {
    double falloff = 50, tightness = 0;
    bool cylinder = false;
};
// A light's POV-Ray settings; which optional parts exist depends on the kind.
struct TPovrayLightData {
    TPovrayLightParams params;
    TPovrayAreaLight area;
    TPovraySpotLight spot;
    void Normalise();
    void Exchange(TKQXMLElement& element, uint8_t kind, bool loading);
};

// What one fixed-function OpenGL light is set to: colours 0..1, the position (w 0 for a light at
// infinity), and for spots the direction and the cutoff OpenGL accepts.
struct TGLLightParams {
    bool enabled = false;
    std::array<float, 4> ambient{0, 0, 0, 1}, diffuse{0, 0, 0, 1}, specular{0, 0, 0, 1}, position{0, 0, 1, 0};
    bool spot = false;
    std::array<float, 3> spotDirection{0, 0, -1};
    float spotCutoff = 180;
};
// OpenGL takes a spot cutoff of 0..90 or 180 only; anything else is refused and the previous cone stays.
// Wider cones are drawn as 90 (180 stays a plain point light). The stored radius keeps its range.
float GLSpotCutoff(double radius);

class TLight : public TAnimationElmAwareItem {
public:
    static const TQVXClassInfo kClass;
    const TQVXClassInfo& ClassInfo() const override { return kClass; }

    void InitItemClass() override;
    void CreateData() override;
    std::string GetName() const override { return name_; }
    std::string GetIdSuffix() const override;
    std::string GetElementPrefix() const override { return name_; }
    std::string GetCategoryWord() const override { return "lights"; }
    std::string NameBase() const override;
    void SetItemName(const std::string& name) override;
    bool IsInitToRest() const override { return initToRest_; }
    // The container of all kinds (the parent of the kind's sub-container).
    TLights* Container() const;
    void ExchangeData(bool loading) override;
    void Changed() override;
    void CreateElements() override;
    void BindElements() override;

    uint8_t Kind() const { return kind_; }
    bool HasPointAt() const { return kind_ != lkPoint; }
    bool Active() const { return active_->Value(); }
    void SetActive(bool on);
    bool RenderInPreview() const { return renderInPreview_; }
    // Bumps the lights' generation: the preview builds its list of lights again.
    void SetRenderInPreview(bool on);
    bool RenderInPovray() const { return renderInPovray_; }
    void SetRenderInPovray(bool on) { renderInPovray_ = on; }
    TBoolValueObjData& ActiveRecord() const { return *active_; }
    TXYZDoubleValueObjData& Position() const { return *position_; }
    TXYZDoubleValueObjData* PointAt() const { return pointAt_; }
    TRGBDoubleValueObjData& Color() const { return *color_; }
    TDoubleValueObjData* Radius() const { return radius_; }
    TPovrayLightData& Povray() { return povray_; }

    // Position, point-at (the origin for point lights) and colour ÷ scale with alpha 1.
    void GetLightValues(TVec3& position, TVec3& pointAt, double scale, TColorRGBA& colour) const;
    TGLLightParams GLParams() const;
    // "parallel", "//pointlight" (POV-Ray's default point light), "spotlight" or "cylinder".
    std::string GetPovrayLightType() const;
    bool IsAreaLight() const { return kind_ != lkPoint && povray_.area.enabled; }

protected:
    explicit TLight(uint8_t kind) : kind_(kind) {}

private:
    uint8_t kind_;
    std::string name_;
    bool initToRest_ = false, renderInPreview_ = true, renderInPovray_ = true;
    TBoolValueObjData* active_ = nullptr;
    TXYZDoubleValueObjData *position_ = nullptr, *pointAt_ = nullptr;
    TRGBDoubleValueObjData* color_ = nullptr;
    TDoubleValueObjData* radius_ = nullptr;
    TPovrayLightData povray_;
};

#define QV_LIGHT_KIND(Name, kind)                                                                            \
    class Name : public TLight {                                                                             \
        QV_PACKAGE_ITEM_CLASS                                                                                \
    public:                                                                                                  \
        Name() : TLight(kind) {}                                                                             \
    };
QV_LIGHT_KIND(TDirectionalLight, lkDirectional)
QV_LIGHT_KIND(TPointLight, lkPoint)
QV_LIGHT_KIND(TSpotLight, lkSpot)
#undef QV_LIGHT_KIND

// The animation's single ambient light (element prefix "ambientGlobalLight"); it cannot be deleted.
class TGlobalAmbientLight : public TAnimationElmAwareItem {
    QV_PACKAGE_ITEM_CLASS
public:
    void InitItemClass() override;
    void CreateData() override;
    std::string GetName() const override { return kAmbientGlobalLightName; }
    std::string GetElementPrefix() const override { return kAmbientGlobalLightName; }
    // It bears the reserved name itself.
    bool ValidateName(const std::string&, IErrorReceiver*) override { return true; }
    std::string GetCategoryWord() const override { return "lights"; }
    bool IsInitToRest() const override { return initToRest_; }
    void ExchangeData(bool loading) override;
    void CreateElements() override;
    void BindElements() override;
    TBoolValueObjData& ActiveRecord() const { return *active_; }
    TRGBDoubleValueObjData& Color() const { return *color_; }
    // (red, green, blue) ÷ scale with alpha 1 while active, else black.
    TColorRGBA GetAmbientColor(double scale) const;

private:
    bool initToRest_ = false;
    TBoolValueObjData* active_ = nullptr;
    TRGBDoubleValueObjData* color_ = nullptr;
};

class TLightsSubRoot : public TItemSubRoot<TLight, TLights> {
public:
    static const TQVXClassInfo kClass;
    const TQVXClassInfo& ClassInfo() const override { return kClass; }
};

#define QV_LIGHT_SUBROOT(Name, Child, kind)                                                                  \
    class Name : public TLightsSubRoot {                                                                     \
        QV_PACKAGE_ITEM_CLASS                                                                                \
    public:                                                                                                  \
        const TPackageItemClass* ChildClass(int) const override { return &Child::kItemClass; }               \
        uint8_t Kind() const override { return kind; }                                                       \
    };
QV_LIGHT_SUBROOT(TDirectionalLights, TDirectionalLight, lkDirectional)
QV_LIGHT_SUBROOT(TPointLights, TPointLight, lkPoint)
QV_LIGHT_SUBROOT(TSpotLights, TSpotLight, lkSpot)
#undef QV_LIGHT_SUBROOT

struct TLightCounts {
    int directional = 0, point = 0, spot = 0, total = 0;
};

class TLights : public TItemContainer<TLight, TLightsSubRoot> {
    QV_PACKAGE_ITEM_CLASS
public:
    void InitItemClass() override;
    void CreateData() override;
    // The Overview command: the light overview dialog.
    void AfterCreate2() override;
    int ChildClassCount() const override { return 4; }
    const TPackageItemClass* ChildClass(int index) const override;
    bool ReuseExisting(int) const override { return true; }
    // Packages before structure version 1.1 kept "GlobalLights": each becomes a directional light.
    void AfterExchange(bool loading) override;

    TGlobalAmbientLight& Ambient() const { return *FindChildOfClass<TGlobalAmbientLight>(); }
    TLightCounts CountLights() const;
    int Count() const { return CountLights().total; }
    // Directional, then point, then spot lights, each in child order (not the ambient light).
    std::vector<TLight*> CollectLights() const { return CollectItems(); }
    TLight& NewLight(uint8_t kind) { return NewItemOfKind(kind); }
    void DeleteLight(TLight& light) { DeleteItem(light); }
    void DeleteAllLights() { DeleteAllItems(); }

private:
    void ConvertOldLight(const TKQXMLElement& old);
};

// The lights the preview draws: those marked for it, in collection order, at most `hardwareLights` (a
// warning in the log when some are dropped; a negative count means unknown and drops none).
std::vector<TLight*> PreviewLights(const TLights& lights, int hardwareLights);

} // namespace qv
