// Where elements are picked: an action's target and sources and a channel's default targets open the
// element list dialog from their rows' edit buttons, with the configuration's filter of the right class.

#include "gen_kinds_fixture.h"

#include "anim/element_chooser.h"
#include "anim/sequences.h"

namespace qv::test {
namespace {

// Answers every pick with the next scripted element and records which filter it was asked with.
struct FakeChooser : IAniElmChooser {
    std::vector<std::pair<TAniElm*, bool>> answers; // element, OK
    std::vector<std::string> asked;
    bool ChooseElement(IAniElmHost&, TAniElm*& element, bool withNone, TAniElmFilterUse filter) override {
        asked.push_back(std::to_string(int(filter)) + (withNone ? "+none" : "") + " from " +
                        (element ? element->GetPath() : std::string("-")));
        auto [answer, ok] = answers.front();
        answers.erase(answers.begin());
        if (ok) element = answer;
        return ok;
    }
    bool ChooseElements(IAniElmHost&, std::vector<TAniElm*>&, TAniElmFilterUse) override { return false; }
};

class ElementChooser : public GenKindsBench {
protected:
    ElementChooser() { SetAniElmChooser(&chooser); }
    ~ElementChooser() override { SetAniElmChooser(nullptr); }
    // The edit button of the main record's row with that caption.
    static bool PressEdit(TQVXObjectData& main, int captionKey) {
        for (int i = 0; i < main.ChildCount(); ++i)
            if (main.ChildAt(i)->CaptionKey() == captionKey) return main.ChildAt(i)->RunEditAction();
        return false;
    }
    FakeChooser chooser;
};

TEST_F(ElementChooser, ActionTargetsAndSourcesArePickedNotTyped) {
    TAnaVariable& a = Var("A");
    TAnaVariable& b = Var("B");
    TBinVariable& flag = BinVar("Flag");
    auto& compare = Add<TCompareAniAction>(*main, 0, 0);
    TGenImpAniActionMainData& g = compare.Gen();
    chooser.answers = {
        {&flag.ValueElement(), true}, {&a.ValueElement(), true}, {&b.ValueElement(), false}, {nullptr, true}};
    EXPECT_TRUE(PressEdit(g, mkTarget));
    EXPECT_TRUE(PressEdit(g, mkSourceA));
    EXPECT_TRUE(PressEdit(g, mkSourceB)); // cancelled
    EXPECT_TRUE(PressEdit(g, mkSourceA)); // the placeholder unbinds it
    EXPECT_EQ(chooser.asked, (std::vector<std::string>{"0 from -", "2+none from -", "2+none from -",
                                                       "2+none from A.value"}));
    EXPECT_EQ(g.target, &flag.ValueElement());
    EXPECT_EQ(g.targetPath, "Flag.value");
    EXPECT_EQ(g.sourceA, nullptr);
    EXPECT_EQ(g.sourceAPath, "");
    EXPECT_EQ(g.sourceBPath, "");
    // A typed path is refused: the row keeps the picked element.
    for (int i = 0; i < g.ChildCount(); ++i)
        if (g.ChildAt(i)->CaptionKey() == mkTarget) EXPECT_FALSE(g.ChildAt(i)->Edit("A.value"));
    EXPECT_EQ(g.targetPath, "Flag.value");
}

TEST_F(ElementChooser, AChannelsDefaultTargetsArePickedByClassAndAWrongClassIsIgnored) {
    TAnaVariable& a = Var("A");
    TBinVariable& flag = BinVar("Flag");
    TChannel& channel = *main->Channels().At(1);
    TQVXObjectData& data = *channel.RootData().ChildAt(0);
    chooser.answers = {{&a.ValueElement(), true}, {&a.ValueElement(), true}, {&flag.ValueElement(), true}};
    EXPECT_TRUE(PressEdit(data, mkDefAnaTarget));
    EXPECT_TRUE(PressEdit(data, mkDefBinTarget)); // an analogue answer for the binary target
    EXPECT_TRUE(PressEdit(data, mkDefBinTarget));
    EXPECT_EQ(chooser.asked, (std::vector<std::string>{"1+none from -", "0+none from -", "0+none from -"}));
    EXPECT_EQ(channel.DefAnaTarget(), &a.ValueElement());
    EXPECT_EQ(channel.DefBinTargetPath(), "Flag.value");
    // A new action on the channel takes the picked target.
    auto& wave = Add<TFreqGenAniAction>(*main, 1, 0);
    EXPECT_EQ(wave.Gen().targetPath, "A.value");
}

} // namespace
} // namespace qv::test
