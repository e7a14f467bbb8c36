// Cameras and lights: the view mathematics with hand-checked values, the degenerate advanced camera, the
// lights' defaults and OpenGL parameters, the spot cutoff, the preview light limit, and the items inside an
// animation (element paths, names, order, XML round trips and the corrections applied on load).

#include "anim/animation.h"
#include "anim/scene_render.h"
#include "foundation/xml_document.h"
#include "tests/rig/rig_fixture.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace qv::test {
namespace {

// MatrixTransformPoint changes the point it is given, so it works on the by-value copy and returns
// that copy.
TVec3 Apply(TVec3 p, const TMatrix4& m) {
    MatrixTransformPoint(p, m);
    return p;
}

// Subtracts the double-precision points and narrows each component to float so the float vector
// comparisons apply.
TVec3 Diff(const TVec3D& a, const TVec3D& b) {
    return Vec3(static_cast<float>(a.x - b.x), static_cast<float>(a.y - b.y), static_cast<float>(a.z - b.z));
}

// The first-person camera stands at (0, 0, -250), the third-person one orbits the origin at
// distance 250, and the advanced one stands at (0, 0, -250) looking at the origin unrolled; all
// three must agree on eye, axes and view matrix, with -Y as up.
TEST(CameraMath, TheThreeDefaultCamerasGiveOneViewFromMinus250) {
    const TCameraView views[] = {FirstPersonView({0, 0, -250}, {}, 250), ThirdPersonView({}, {}, 250),
                                 AdvancedView({0, 0, -250}, {}, 0)};
    const TMatrix4 first = CameraViewMatrix(views[0]);
    for (const TCameraView& v : views) {
        EXPECT_TRUE(Vec3SameWithin(Diff(v.eye, {}), Vec3(0, 0, -250), 1e-4));
        EXPECT_TRUE(Vec3SameWithin(v.up, Vec3(0, -1, 0), 1e-6));
        EXPECT_TRUE(Vec3SameWithin(v.forward, Vec3(0, 0, 1), 1e-6));
        EXPECT_TRUE(Vec3SameWithin(v.right, Vec3(1, 0, 0), 1e-6));
        EXPECT_TRUE(MatrixSameWithin(CameraViewMatrix(v), first, 6));
    }
    // The origin, 250 units in front of the eye, lands at z = -250 in view space.
    EXPECT_TRUE(Vec3SameWithin(Apply(Vec3(0, 0, 0), first), Vec3(0, 0, -250), 1e-4));
}

// Each third-person row gives eye minus target at distance 100: unrotated, the eye sits on -Z of
// the target; 90 in the second angle swings it to -X; 90 in the first angle moves it to +Y, below
// the target since -Y is up.
TEST(CameraMath, OrbitsAndHeadingsTurnAsCheckedByHand) {
    struct Case {
        TCameraView view;
        TVec3 eyeMinusTarget;
    } cases[] = {
        {ThirdPersonView({10, 0, 0}, {}, 100), Vec3(0, 0, -100)},
        {ThirdPersonView({5, 5, 5}, {0, 90, 0}, 100), Vec3(-100, 0, 0)},
        {ThirdPersonView({5, 5, 5}, {90, 0, 0}, 100), Vec3(0, 100, 0)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Vec3SameWithin(Diff(c.view.eye, c.view.target), c.eyeMinusTarget, 1e-3));
    // The same 90 in the second angle turns a first-person camera's forward from +Z to +X and its
    // right from +X to -Z.
    const TCameraView fp = FirstPersonView({}, {0, 90, 0}, 250);
    EXPECT_TRUE(Vec3SameWithin(fp.forward, Vec3(1, 0, 0), 1e-6));
    EXPECT_TRUE(Vec3SameWithin(fp.right, Vec3(0, 0, -1), 1e-6));
    // A roll of 90 turns up from -Y to +X and right from +X to +Y.
    const TCameraView rolled = AdvancedView({0, 0, -250}, {}, 90);
    EXPECT_TRUE(Vec3SameWithin(rolled.up, Vec3(1, 0, 0), 1e-6));
    EXPECT_TRUE(Vec3SameWithin(rolled.right, Vec3(0, 1, 0), 1e-6));
}

// Covers the eye straight above, straight below and on the target, and the below case rolled 45;
// each must still give unit right and up vectors orthogonal to forward and a view matrix of
// determinant 1, a rotation without reflection.
TEST(CameraMath, AnAdvancedCameraLookingAlongYOrAtItselfKeepsAnOrthonormalFrame) {
    const TCameraView views[] = {AdvancedView({0, 200, 0}, {}, 0), AdvancedView({0, -200, 0}, {}, 0),
                                 AdvancedView({3, 4, 5}, {3, 4, 5}, 0), AdvancedView({0, -200, 0}, {}, 45)};
    for (const TCameraView& v : views) {
        EXPECT_NEAR(Vec3Length(v.right), 1, 1e-5);
        EXPECT_NEAR(Vec3Length(v.up), 1, 1e-5);
        EXPECT_NEAR(Vec3Dot(v.right, v.forward), 0, 1e-5);
        EXPECT_NEAR(Vec3Dot(v.up, v.forward), 0, 1e-5);
        EXPECT_NEAR(MatrixDeterminant(CameraViewMatrix(v)), 1, 1e-4);
    }
    // Looking down from above (-Y is up), the top of the picture points along +Z as when tilting down.
    EXPECT_TRUE(Vec3SameWithin(views[1].up, Vec3(0, 0, 1), 1e-5));
}

// Radii from 0 to 90 pass through, anything above 90 and below 180 is clamped to 90, and 180
// passes as OpenGL's value that turns the cone off.
TEST(LightMath, SpotCutoffsReachOpenGLOnlyWithinItsRange) {
    const std::pair<double, float> cases[] = {{30, 30}, {0, 0}, {90, 90}, {120, 90}, {179.9, 90}, {180, 180}};
    for (const auto& [radius, cutoff] : cases)
        EXPECT_FLOAT_EQ(GLSpotCutoff(radius), cutoff) << radius;
}

// Field of view 90, aspect 2, near 1, far 3: cot 45° = 1 gives 1/2 = 0.5 and 1; (far + near)/(near
// - far) = 4/-2 = -2; 2·far·near/(near - far) = 6/-2 = -3; the -1 is the entry that copies -z into
// w.
TEST(LightMath, PerspectiveMatchesGluPerspective) {
    const TMatrix4 m = PerspectiveMatrix(90, 2, 1, 3);
    EXPECT_DOUBLE_EQ(m(0, 0), 0.5);
    EXPECT_NEAR(m(1, 1), 1, 1e-12);
    EXPECT_DOUBLE_EQ(m(2, 2), -2);
    EXPECT_DOUBLE_EQ(m(2, 3), -1);
    EXPECT_DOUBLE_EQ(m(3, 2), -3);
}

// Each test starts with the animation classes registered and one animation added to a new package
// named Scene.
class SceneItems : public RigBench {
protected:
    SceneItems() {
        RegisterAnimClasses();
        package = &NewPackage("Scene");
        auto* animations = dynamic_cast<TAnimations*>(package->Container(TStdContainer::Animations));
        animation = &animations->AddAnimation();
    }
    // Every package is closed before loading, so the returned package is read afresh; a failed
    // save or load is only reported and the null pointer still returned.
    TQVXPackage* SaveAndReload() {
        const std::string file = (tmp / "prj" / "Scene.qpk").string();
        EXPECT_TRUE(package->SavePackageTo(file));
        manager.CloseAll(true, true, false, nullptr);
        TQVXPackage* p = manager.LoadPackageFile(file, false, true);
        EXPECT_NE(p, nullptr);
        return p;
    }
    static TAnimation& FirstAnimation(TQVXPackage& p) {
        return *dynamic_cast<TAnimations*>(p.Container(TStdContainer::Animations))->At(0);
    }
    TQVXPackage* package = nullptr;
    TAnimation* animation = nullptr;
};

// The default camera is the first-person one though the advanced one came first, and the list
// omits the excluded camera, first-person before advanced. Element paths are camera name, dot,
// element, found regardless of case; a name one camera holds cannot go to another of a different
// kind, in any case.
TEST_F(SceneItems, CamerasPublishTheirElementsAndKeepNamesUniqueAcrossKinds) {
    TCameras& cameras = animation->Cameras();
    TCamera& adv = cameras.NewCamera(ckAdvanced);
    TCamera& fp = cameras.NewCamera(ckFirstPerson);
    TCamera& tp = cameras.NewCamera(ckThirdPerson);
    EXPECT_EQ(cameras.DefaultCamera(), &fp);
    const auto list = cameras.ListCameras({&tp});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].second, &fp);
    EXPECT_EQ(list[1].second, &adv);
    tp.SetItemName("Cam1");
    EXPECT_NE(animation->Elements().FindElement("Cam1.lookat.x"), nullptr);
    EXPECT_NE(animation->Elements().FindElement("cam1.distance"), nullptr);
    EXPECT_NE(animation->Elements().FindElement(adv.GetName() + ".roll"), nullptr);
    EXPECT_FALSE(fp.ValidateName("CAM1", nullptr));
    EXPECT_EQ(cameras.FindCamera("cam1"), &tp);
    // A fresh first-person camera stands back; its rest stays at the origin.
    EXPECT_TRUE(Vec3SameWithin(Diff(fp.View().eye, {}), Vec3(0, 0, -250), 1e-6));
    EXPECT_EQ(static_cast<TFirstPersonCamera&>(fp).Position().Part(2)->Rest(), 0);
    EXPECT_TRUE(MatrixSameWithin(fp.GetViewMatrix(), tp.GetViewMatrix(), 6));
    EXPECT_TRUE(MatrixSameWithin(adv.GetViewMatrix(), tp.GetViewMatrix(), 6));
}

// The spot radius of 120 exceeds OpenGL's range, so after the reload the cutoff reads 90 while the
// radius stays 120; the output camera resolves to the reloaded camera named Top.
TEST_F(SceneItems, CamerasAndLightsSurviveSaveAndLoad) {
    auto& adv = static_cast<TAdvancedCamera&>(animation->Cameras().NewCamera(ckAdvanced));
    adv.SetItemName("Top");
    adv.Roll().SetValue(30);
    adv.FocalBlur().focalPoint = {1, 2, 0};
    adv.FocalBlur().enabled = true;
    TLight& spot = animation->Lights().NewLight(lkSpot);
    spot.SetItemName("Beam");
    spot.Povray().spot.cylinder = true;
    spot.Radius()->SetValue(120);
    animation->SetOutputCamera(&adv);
    TAnimation& loaded = FirstAnimation(*SaveAndReload());
    auto* top = dynamic_cast<TAdvancedCamera*>(loaded.Cameras().FindCamera("Top"));
    ASSERT_NE(top, nullptr);
    EXPECT_DOUBLE_EQ(top->Roll().Value(), 30);
    EXPECT_TRUE(top->FocalBlur().enabled);
    EXPECT_DOUBLE_EQ(top->FocalBlur().focalPoint.y, 2);
    EXPECT_EQ(loaded.OutputCamera(), top);
    ASSERT_EQ(loaded.Lights().CollectLights().size(), 1u);
    TLight& beam = *loaded.Lights().CollectLights()[0];
    EXPECT_EQ(beam.GetName(), "Beam");
    EXPECT_EQ(beam.GetPovrayLightType(), "cylinder");
    EXPECT_FLOAT_EQ(beam.GLParams().spotCutoff, 90);
    EXPECT_DOUBLE_EQ(beam.Radius()->Value(), 120) << "the stored radius keeps its range";
}

// Out-of-range values come back corrected: a two-number focal point gets z = 0, confidence 150
// becomes 100, a negative aperture 0, variance 1 reads as 128, width density 0 becomes 1,
// tightness 200 is capped at 180 and fade power 0.5 raised to 1.
TEST_F(SceneItems, FocalBlurAndPovraySettingsAreCorrectedOnLoad) {
    TKQXMLDoc doc;
    TKQXMLElement& blur = *doc.AddElement("FocalBlur");
    blur.SetAttribute("focalPoint", "3.5, -2");
    blur.SetAttribute("variance", "1");
    blur.SetAttribute("confidence", "150");
    blur.SetAttribute("aperture", "-4");
    TFocalBlur b;
    b.Exchange(blur, true);
    EXPECT_DOUBLE_EQ(b.focalPoint.x, 3.5);
    EXPECT_DOUBLE_EQ(b.focalPoint.y, -2);
    EXPECT_DOUBLE_EQ(b.focalPoint.z, 0);
    EXPECT_DOUBLE_EQ(b.variance, 128);
    EXPECT_DOUBLE_EQ(b.confidence, 100);
    EXPECT_DOUBLE_EQ(b.aperture, 0);

    TKQXMLElement& povray = *doc.AddElement("Povray");
    povray.AddElement("Area")->SetAttribute("widthDens", "0");
    povray.AddElement("Spot")->SetAttribute("tightness", "200");
    povray.AddElement("Params")->SetAttribute("fadePower", "0.5");
    TPovrayLightData d;
    d.Exchange(povray, lkSpot, true);
    EXPECT_EQ(d.area.widthDens, 1);
    EXPECT_DOUBLE_EQ(d.spot.tightness, 180);
    EXPECT_DOUBLE_EQ(d.params.fadePower, 1);
}

// A directional light has 10 elements, a point light 7, a spot light 11 and the ambient light 4.
// In the OpenGL parameters the directional position has w = 0, a direction, and the point light's
// w = 1, a location; a fresh spot's cutoff is 30.
TEST_F(SceneItems, LightsHaveTheirDefaultsElementsAndOpenGLParameters) {
    TLights& lights = animation->Lights();
    TLight& sun = lights.NewLight(lkDirectional);
    TLight& bulb = lights.NewLight(lkPoint);
    TLight& spot = lights.NewLight(lkSpot);
    EXPECT_EQ(sun.ElementCount(), 10);
    EXPECT_EQ(bulb.ElementCount(), 7);
    EXPECT_EQ(spot.ElementCount(), 11);
    EXPECT_EQ(lights.Ambient().ElementCount(), 4);
    EXPECT_NE(animation->Elements().FindElement("ambientGlobalLight.color.r"), nullptr);
    EXPECT_NE(animation->Elements().FindElement(spot.GetName() + ".spotRadius"), nullptr);
    const TGLLightParams s = sun.GLParams();
    EXPECT_EQ(s.position, (std::array<float, 4>{-150, -250, -250, 0}));
    EXPECT_EQ(s.diffuse, (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(s.ambient, (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(bulb.GLParams().position, (std::array<float, 4>{0, -250, 0, 1}));
    const TGLLightParams p = spot.GLParams();
    EXPECT_NEAR(p.spotDirection[0], 0.3906, 1e-4);
    EXPECT_NEAR(p.spotDirection[1], 0.6509, 1e-4);
    EXPECT_FLOAT_EQ(p.spotCutoff, 30);
    EXPECT_EQ(bulb.GetPovrayLightType(), "//pointlight");
    // Colour channels wrap into 0..100.
    auto& red = static_cast<TAniElmAna&>(sun.ElementAt(7));
    red.SetValue(130);
    red.CheckChange(true);
    EXPECT_DOUBLE_EQ(sun.Color().Part(0)->Value(), 30);
    // An inactive light is disabled in its OpenGL parameters.
    sun.SetActive(false);
    EXPECT_FALSE(sun.GLParams().enabled);
    EXPECT_EQ(lights.Ambient().GetAmbientColor(100), (TColorRGBA{0.15f, 0.15f, 0.15f, 1}));
}

// Ten lights, one kept out of the preview, leave nine candidates for eight slots; the one at index
// 9 of CollectLights is dropped and the warning logged once.
TEST_F(SceneItems, MorePreviewLightsThanTheContextOffersDropTheLastWithAWarning) {
    TLights& lights = animation->Lights();
    for (int i = 0; i < 6; ++i)
        lights.NewLight(lkSpot);
    for (int i = 0; i < 4; ++i)
        lights.NewLight(lkDirectional);
    lights.CollectLights()[1]->SetRenderInPreview(false);
    const std::vector<TLight*> shown = PreviewLights(lights, 8);
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown[0], lights.CollectLights()[0]);
    EXPECT_EQ(shown[1], lights.CollectLights()[2]);
    EXPECT_EQ(shown[7], lights.CollectLights()[8]) << "the last spot lights are dropped";
    EXPECT_EQ(logScope.Count("Too many active lights, only 8 will be rendered."), 1);
}

// The old file has two global lights; the spaces around the first Sun are trimmed, and the second
// Sun is renamed Sun 1 to stay unique. Both become directional lights and mark the package
// modified.
TEST_F(SceneItems, AnOldGlobalLightBecomesADirectionalLight) {
    const std::string file = (tmp / "prj" / "old.qpk").string();
    qvtest::WriteFile(
        file, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<QuarvenithPackage strucVer=\"1.0\">\n <Animations>\n  <animation name=\"Old\">\n"
              "   <Lights>\n    <GlobalLights>\n     <Light name=\" Sun \"/>\n"
              "     <Light name=\"Sun\"><Color><R value=\"50\"/></Color></Light>\n    </GlobalLights>\n"
              "   </Lights>\n  </animation>\n </Animations>\n</QuarvenithPackage>\n");
    TQVXPackage* p = manager.LoadPackageFile(file, false, true);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->ModifiedFlag());
    const std::vector<TLight*> lights = FirstAnimation(*p).Lights().CollectLights();
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0]->GetName(), "Sun");
    EXPECT_EQ(lights[1]->GetName(), "Sun 1");
    TVec3 pos, at;
    TColorRGBA colour;
    lights[0]->GetLightValues(pos, at, 1, colour);
    // The converted position lies 500 from the origin: 353.55² + 306.19² + 176.78² = 125000 +
    // 93750 + 31250 = 250000.
    EXPECT_TRUE(Vec3SameWithin(pos, Vec3(-353.5534f, -306.1862f, -176.7767f), 1e-3));
    // The first light gets 100 in each colour channel; the second states only red = 50, so green
    // and blue read 0.
    EXPECT_EQ(colour, (TColorRGBA{100, 100, 100, 1}));
    lights[1]->GetLightValues(pos, at, 1, colour);
    EXPECT_EQ(colour, (TColorRGBA{50, 0, 0, 1}));
    // Each converted light logs the conversion, and only the renamed one logs its new name.
    EXPECT_EQ(logScope.Count("Converting pre 1.1 version global light object to directional light object"),
              2);
    EXPECT_EQ(logScope.Count("Done, added the light as directional light \"Sun 1\""), 1);
    ASSERT_TRUE(p->SavePackageTo(file));
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The save writes the lights in the new layout, with no GlobalLights element left.
    EXPECT_EQ(text.str().find("GlobalLights"), std::string::npos);
    EXPECT_NE(text.str().find("<Light name=\"Sun 1\">"), std::string::npos) << text.str();
}

// The container hooks, once for both kinds: cameras and lights add and delete through one template.
template <class Container> struct Kinds;
// Each trait gives the animation's container and its first and last item kinds, so the typed tests
// below run once for cameras and once for lights.
template <> struct Kinds<TCameras> {
    static TCameras& Of(TAnimation& a) { return a.Cameras(); }
    static constexpr uint8_t kFirst = ckFirstPerson, kLast = ckAdvanced;
};
template <> struct Kinds<TLights> {
    static TLights& Of(TAnimation& a) { return a.Lights(); }
    static constexpr uint8_t kFirst = lkDirectional, kLast = lkSpot;
};

template <class Container> class ItemContainerHooks : public SceneItems {
protected:
    Container& Items() { return Kinds<Container>::Of(*animation); }
};
using ContainerKinds = ::testing::Types<TCameras, TLights>;
TYPED_TEST_SUITE(ItemContainerHooks, ContainerKinds);

// bumped compares with the last generation seen, then takes the new one as baseline, so each check
// sees only its own step. A delete also drops the item's element paths from the animation, and the
// package ends up modified.
TYPED_TEST(ItemContainerHooks, EveryAddAndDeleteBumpsTheGeneration) {
    TypeParam& items = this->Items();
    int generation = items.Generation();
    auto bumped = [&] {
        const bool changed = items.Generation() != generation;
        generation = items.Generation();
        return changed;
    };
    auto& first = items.NewItemOfKind(Kinds<TypeParam>::kFirst);
    EXPECT_TRUE(bumped()) << "a new item";
    // The tree's "New" of a kind's sub-container goes the same way.
    TPackageItem* fromTree = items.SubRootOfKind(Kinds<TypeParam>::kLast).NewItem(nullptr);
    ASSERT_NE(fromTree, nullptr);
    EXPECT_TRUE(bumped()) << "a new item from the tree";
    EXPECT_EQ(items.CollectItems().back(), fromTree);
    const std::string name = first.GetName(), path = first.ElementAt(0).GetPath();
    EXPECT_NE(this->animation->Elements().FindElement(path), nullptr);
    items.DeleteItem(first);
    EXPECT_TRUE(bumped()) << "a deleted item";
    EXPECT_EQ(items.FindItem(name), nullptr);
    EXPECT_EQ(this->animation->Elements().FindElement(path), nullptr);
    items.DeleteAllItems();
    EXPECT_TRUE(bumped()) << "all deleted";
    EXPECT_TRUE(items.CollectItems().empty());
    EXPECT_TRUE(this->package->ModifiedFlag());
}

// Deleting an item of either container, even one unrelated to the output camera, makes the
// animation resolve its stored names, so the renamed camera's new name is stored and the pointer
// kept.
TYPED_TEST(ItemContainerHooks, ADeleteResolvesTheAnimationsStoredNamesAgain) {
    TAnimation& animation = *this->animation;
    TCamera& output = animation.Cameras().NewCamera(ckThirdPerson);
    output.SetItemName("Out");
    animation.SetOutputCamera(&output);
    // A rename reaches the stored name only when the animation resolves its names again.
    output.SetItemName("Renamed");
    ASSERT_EQ(animation.OutputCameraName(), "Out");
    TypeParam& items = this->Items();
    items.DeleteItem(items.NewItemOfKind(Kinds<TypeParam>::kLast));
    EXPECT_EQ(animation.OutputCameraName(), "Renamed");
    EXPECT_EQ(animation.OutputCamera(), &output);
}

} // namespace
} // namespace qv::test
