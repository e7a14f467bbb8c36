/*
 * Tests the element registry that an animation keeps. Three elements of two fake items are
 * registered, and the tests look them up by path without regard to case and read the separate
 * analogue and binary lists. A renamed item is only found under its new path after the names are
 * marked dirty. References are resolved both ways between element and path, and elements are
 * removed one at a time or by item. Two elements whose paths differ only in case may both be
 * registered.
 */
#include "anim/element_kinds.h"
#include "anim/element_registry.h"
#include "anim_fixture.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakeAnimation;
using test::FakeItem;

// Each element's path is its item's name, the kind's word and any component, so lampRed is found
// as "Lamp.color.r". SetUp registers all three, which gives two analogue elements and one binary
// element.
struct Registry : ::testing::Test {
    FakeAnimation animation;
    FakeItem speed{"Speed"}, lamp{"Lamp"};
    TAniElmAna speedValue{animation, speed, {.kind = ekVariableValue, .category = ecVariable}};
    TAniElmBin lampActive{animation, lamp, {.kind = ekLightActive, .category = ecLight}};
    TAniElmAna lampRed{animation, lamp, {.kind = ekLightColor, .category = ecLight, .component = "r"}};

    void SetUp() override {
        for (TAniElm* e : std::initializer_list<TAniElm*>{&speedValue, &lampActive, &lampRed})
            animation.registry.Register(*e);
    }
};

TEST_F(Registry, FindsPathsIgnoringCase) {
    for (const char* path : {"Speed.VALUE", "speed.value", "SPEED.Value"})
        EXPECT_EQ(animation.registry.FindElement(path), &speedValue) << path;
    EXPECT_EQ(animation.registry.FindElement("lamp.active"), &lampActive);
    EXPECT_EQ(animation.registry.FindElement("Lamp.color.r"), &lampRed);
    EXPECT_EQ(animation.registry.FindElement("Lamp.color.g"), nullptr);
    EXPECT_EQ(animation.registry.Analogue().size(), 2u);
    EXPECT_EQ(animation.registry.Binary().size(), 1u);
}

// After MarkNamesDirty the next lookup rebuilds the paths from the current names, so the old path
// finds nothing and the dirty flag is cleared.
TEST_F(Registry, RenamesTakeEffectAtTheNextLookupOnceMarked) {
    speed.name = "Pace";
    animation.registry.MarkNamesDirty();
    EXPECT_EQ(animation.registry.FindElement("Pace.value"), &speedValue);
    EXPECT_EQ(animation.registry.FindElement("Speed.value"), nullptr);
    EXPECT_FALSE(animation.registry.NamesDirty());
}

// When the reference is null, the path is looked up. When a reference is set, the path is
// rewritten from the element's current name, so "Speed.value" becomes "Pace.value".
TEST_F(Registry, ResolvingReferencesRefreshesOrKeepsPaths) {
    TAniElm* ref = nullptr;
    std::string path = "Speed.value";
    animation.registry.ResolveElementRef(ref, path);
    EXPECT_EQ(ref, &speedValue);
    speed.name = "Pace";
    animation.registry.ResolveElementRef(ref, path);
    EXPECT_EQ(path, "Pace.value");

    struct Case {
        std::string path, after;
    };
    // An unknown path that has a dot is kept as it is, but a path with no dot at all is cleared to
    // "".
    for (const Case& c : {Case{"Later.value", "Later.value"}, Case{"nodot", ""}}) {
        TAniElm* none = nullptr;
        std::string p = c.path;
        animation.registry.ResolveElementRef(none, p);
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(p, c.after);
    }
}

// Lamp owns two of the three elements, so removing it by item leaves a count of 1.
TEST_F(Registry, UnregisteringAnItemRemovesAllItsElements) {
    animation.registry.UnregisterItemElements(lamp);
    EXPECT_EQ(animation.registry.Count(), 1);
    EXPECT_EQ(animation.registry.FindElement("Lamp.active"), nullptr);
    animation.registry.Unregister(speedValue);
    EXPECT_EQ(animation.registry.Count(), 0);
}

// "speed.value" clashes with "Speed.value" once case is ignored, yet both stay registered and the
// lookup still finds an element.
TEST_F(Registry, DuplicatePathsAreKept) {
    FakeItem twin("speed");
    TAniElmAna twinValue{animation, twin, {.kind = ekVariableValue}};
    animation.registry.Register(twinValue);
    EXPECT_EQ(animation.registry.Analogue().size(), 3u);
    EXPECT_NE(animation.registry.FindElement("SPEED.VALUE"), nullptr);
}

} // namespace
} // namespace qv
