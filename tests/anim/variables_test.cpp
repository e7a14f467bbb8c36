/*
 * Tests the variables container against the smallest animation that can host it. TToyAnimation
 * joins TAnimationItems with the test FakeAnimation, and the animation's registry indexes the
 * variables' elements. CreateData gives the animation a TVariables child. The fixture builds the
 * animation with Initialize before binding references to that child and to the registry. The tests
 * cover numbering and the wrap range, counts, rename rules, init-to-rest, the XML round trip and
 * the stored element names.
 */
#include "anim/element_registry.h"
#include "anim/variables.h"
#include "anim_fixture.h"
#include "app/message_keys.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The smallest animation: it hosts the elements and owns a variables container.
class TToyAnimation : public TAnimationItems, public test::FakeAnimation {
    QV_PACKAGE_ITEM_CLASS
public:
    // The items leave the registry while it still exists.
    ~TToyAnimation() override { DeleteAllChildren(); }
    void CreateData() override { AddChild<TVariables>(); }
    // Variables() dereferences the child that CreateData adds, so it needs CreateData to have run.
    TVariables& Variables() const { return *FindChildOfClass<TVariables>(); }
};

const TNameRecord kToyAnimationName{"animation", mkAnimation};
const TQVXClassInfo TToyAnimation::kClass{
    .className = "TToyAnimation", .base = &TAnimationItems::kClass, .nameRecord = &kToyAnimationName};
// No factory is given; the fixture creates the animation itself.
const TPackageItemClass TToyAnimation::kItemClass{&TToyAnimation::kClass, "animation", nullptr};

// Declaration order matters here: variables and registry are bound from animation, which must be
// built first.
struct Variables : ::testing::Test {
    static std::unique_ptr<TToyAnimation> MakeAnimation() {
        auto a = std::make_unique<TToyAnimation>();
        a->Initialize();
        return a;
    }
    std::unique_ptr<TToyAnimation> animation = MakeAnimation();
    TVariables& variables = animation->Variables();
    TElementRegistry& registry = animation->registry;

    // AddVariable's result is cast to the kind held by its container.
    TAnaVariable& NewAnalogue() { return static_cast<TAnaVariable&>(variables.Analogue().AddVariable()); }
    TBinVariable& NewBinary() { return static_cast<TBinVariable&>(variables.Binary().AddVariable()); }
};

TEST_F(Variables, ANewAnalogueVariableIsNumberedAndWrapsIntoItsRange) {
    TAnaVariable& v = NewAnalogue();
    const std::string caption = KeyText(mkVariable);
    EXPECT_EQ(v.GetName(), caption + " 1");
    EXPECT_EQ(v.Value().RangeMode(), rmMod);
    EXPECT_EQ(v.Value().Min(), -180);
    EXPECT_EQ(v.Value().Max(), 180);
    EXPECT_EQ(v.Value().Value(), 0);
    EXPECT_EQ(v.Value().Rest(), 0);
    // Once the animation applies the write, 200 wraps in the -180..180 range to 200 - 360 = -160.
    v.AnaElement().SetValue(200);
    v.AnaElement().SetByAnimation(animation.get());
    EXPECT_DOUBLE_EQ(v.Value().Value(), -160);
    // Analogue and binary variables share one numbering, so the binary after number 1 gets 2.
    EXPECT_EQ(NewBinary().GetName(), caption + " 2");
    // The registry lookup ignores letter case, so ".VALUE" finds the value element.
    EXPECT_EQ(registry.FindElement(caption + " 1.VALUE"), &v.ValueElement());
    // A number taken under another letter case is skipped as well.
    NewAnalogue().SetItemName(UpperCase(caption) + " 3");
    EXPECT_EQ(NewBinary().GetName(), caption + " 4");
    v.SetItemName("Free");
    // Renaming the first variable frees number 1, which is given out again.
    EXPECT_EQ(NewAnalogue().GetName(), caption + " 1");
}

TEST_F(Variables, CountsPerContainerAndDeletionEmptiesTheRegistry) {
    auto counts = [&] {
        TVariableCounts c = variables.Counts();
        return std::tuple{c.analogue, c.binary, c.total};
    };
    EXPECT_EQ(counts(), std::tuple(0, 0, 0));
    NewAnalogue();
    NewAnalogue();
    NewBinary();
    // Total is analogue plus binary, and each variable is one registry entry.
    EXPECT_EQ(counts(), std::tuple(2, 1, 3));
    EXPECT_EQ(registry.Count(), 3);
    variables.DeleteAll();
    EXPECT_EQ(counts(), std::tuple(0, 0, 0));
    EXPECT_EQ(registry.Count(), 0);
}

TEST_F(Variables, RenamesAreCheckedAcrossTheAnimation) {
    TAnaVariable& speed = NewAnalogue();
    speed.SetItemName("Speed");
    TBinVariable& flag = NewBinary();
    EXPECT_TRUE(flag.ValidateName("Pace", nullptr));
    // A dot, the name "AMBIENTGLOBALLIGHT", and an existing name in other letter case are all
    // refused.
    for (const char* refused : {"a.b", "AMBIENTGLOBALLIGHT", "SPEED"})
        EXPECT_FALSE(flag.ValidateName(refused, nullptr)) << refused;
    EXPECT_TRUE(speed.ValidateName("speed", nullptr)); // its own name
    speed.SetItemName("Pace");
    // After a rename the new name is found in any letter case and the old name is gone.
    EXPECT_EQ(registry.FindElement("pace.value"), &speed.ValueElement());
    EXPECT_EQ(registry.FindElement("Speed.value"), nullptr);
}

TEST_F(Variables, InitToRestCopiesTheRestBeforeEachEvaluation) {
    TAnaVariable& v = NewAnalogue();
    v.Value().SetRest(5);
    v.AnaElement().SetValue(7);
    // Without the flag the broadcast leaves 7; with it, the value goes back to the rest, 5.
    BroadcastBeforeEvaluate(*animation);
    EXPECT_EQ(v.Value().Value(), 7);
    v.SetInitToRest(true);
    BroadcastBeforeEvaluate(*animation);
    EXPECT_EQ(v.Value().Value(), 5);
}

// Writes v into a fresh "variable" element and returns the XML text. v is detached before the
// local document goes away.
std::string Saved(TVariable& v) {
    TKQXMLDoc doc;
    TKQXMLElement* e = doc.AddElement("variable");
    v.SetElement(e);
    v.ExchangeData(false);
    v.SetElement(nullptr);
    return doc.ToString();
}

TEST_F(Variables, XmlRoundTripKeepsNameFlagAndValues) {
    TAnaVariable& a = NewAnalogue();
    a.SetItemName("Speed");
    a.SetInitToRest(true);
    a.Value().SetRangeMode(rmMinMax);
    a.Value().SetValue(12.5);
    a.Value().SetRest(3);
    TBinVariable& b = NewBinary();
    b.SetItemName("Switch");
    b.Value().SetValue(false);
    // Each variable is saved, parsed, read into a new variable of the same kind and saved again.
    // Identical text shows that nothing was lost on the way.
    for (TVariable* written : std::initializer_list<TVariable*>{&a, &b}) {
        const std::string xml = Saved(*written);
        TKQXMLDoc doc;
        ASSERT_EQ(doc.Parse(xml), kXmlOk) << xml;
        TVariable& read = written == &a ? static_cast<TVariable&>(NewAnalogue()) : NewBinary();
        read.SetElement(doc.FirstChild());
        read.ExchangeData(true);
        read.SetElement(nullptr);
        EXPECT_EQ(Saved(read), xml);
        EXPECT_EQ(read.GetName(), written->GetName());
    }
    // Name and init2Rest are written in this order.
    EXPECT_NE(Saved(a).find("name=\"Speed\" init2Rest=\"true\""), std::string::npos) << Saved(a);
}

// Element names are checked letter for letter as packages store them, anaVarialbes and
// binVarialbes included.
TEST(VariableContainers, KeepTheirStoredElementNames) {
    EXPECT_STREQ(TVariables::kItemClass.xmlElementName, "variables");
    EXPECT_STREQ(TAnaVariables::kItemClass.xmlElementName, "anaVarialbes");
    EXPECT_STREQ(TBinVariables::kItemClass.xmlElementName, "binVarialbes");
    EXPECT_STREQ(TAnaVariable::kItemClass.xmlElementName, "variable");
}

} // namespace
} // namespace qv
