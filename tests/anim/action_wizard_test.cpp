// The action wizards: where their actions go, what they refuse, and what the created actions do.
#include "anim/action_wizard.h"
#include "anim/seqref_action.h"
#include "anim/sequences.h"
#include "anim/variables.h"
#include "gen_kinds_fixture.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Three variables A, B and C, each created with 0.0; Options fills its rows in this order.
class ActionWizard : public GenKindsBench {
protected:
    ActionWizard() {
        for (const char* name : {"A", "B", "C"})
            vars.push_back(&Var(name, 0.0, false));
    }
    // Starts from the kind's defaults on the main sequence for the given channel and forces direct
    // placement, so only viaNewSequence tests go through a new sequence.
    TAniWizardOptions Options(TAniWizardKind kind, TChannel* channel) {
        TAniWizardOptions o = DefaultAniWizardOptions(kind, *main, channel, true);
        o.viaNewSequence = false;
        double v = 10;
        for (TAnaVariable* var : vars) {
            TAniWizardRow row = AniWizardRowOf(var->AnaElement());
            // Assigns first and then steps up, so A gets 10, B 20 and C 30.
            row.value = v, v += 10;
            o.rows.push_back(row);
        }
        return o;
    }
    // Counts the actions on every channel of main, for checking that a refused run added none.
    int ActionCount() const { return main->Channels().ActionCount(); }

    std::vector<TAnaVariable*> vars;
    const TAniSeqRefMaker& maker = AniSeqRefMaker();
};

TEST_F(ActionWizard, OpensWithTheDefaultsOfEachKind) {
    // main has four channels, and At(3) is its last one.
    TChannel* last = main->Channels().At(3);
    TAniWizardOptions init = DefaultAniWizardOptions(TAniWizardKind::Init, *main, nullptr, true);
    EXPECT_FALSE(init.viaNewSequence);
    EXPECT_EQ(init.channel, last) << "no selected channel: the sequence's last one";
    EXPECT_FALSE(init.offset.has_value()) << "append";
    EXPECT_EQ(init.length, 1000);
    EXPECT_EQ(init.sequenceName, "Sequence 2") << "the main sequence is \"Sequence 1\"";
    TAniWizardOptions moveTo =
        DefaultAniWizardOptions(TAniWizardKind::MoveTo, *main, main->Channels().At(1), true);
    EXPECT_TRUE(moveTo.viaNewSequence);
    EXPECT_EQ(moveTo.channel, main->Channels().At(1));
    EXPECT_FALSE(DefaultAniWizardOptions(TAniWizardKind::MoveTo, *main, nullptr, false).viaNewSequence)
        << "without sequence references there is no new sequence to play";
    // A sequence with no channels, which leaves the wizard nothing to default to.
    TSequence& empty = NewSequence(0);
    EXPECT_EQ(DefaultAniWizardOptions(TAniWizardKind::Init, empty, nullptr, true).channel, nullptr)
        << "a sequence without channels gets a new one";
}

TEST_F(ActionWizard, OkNeedsRowsAndTheNamesOfWhatIsNew) {
    TAniWizardOptions o = Options(TAniWizardKind::Init, main->Channels().At(0));
    EXPECT_TRUE(AniWizardCanRun(o));
    // A null channel means a new one, which then needs a name; a name of only a space counts as
    // missing.
    o.channel = nullptr;
    o.channelName = " ";
    EXPECT_FALSE(AniWizardCanRun(o));
    o.channelName = "Pose";
    EXPECT_TRUE(AniWizardCanRun(o));
    // A new sequence likewise needs a non-empty name.
    o.viaNewSequence = true;
    o.sequenceName = "";
    EXPECT_FALSE(AniWizardCanRun(o));
    o.sequenceName = "Pose";
    EXPECT_TRUE(AniWizardCanRun(o));
    // Even with every name given, a run without rows is refused.
    o.rows.clear();
    EXPECT_FALSE(AniWizardCanRun(o));
}

TEST_F(ActionWizard, InitAppendsItsActionsAtTheEndOfTheChannelInRowOrder) {
    TChannel& channel = *main->Channels().At(1);
    // The existing move-to on channel 1 runs from 500 to 2000, so the appended actions start where
    // it ends.
    AddOn<TMoveToAniAction>(*main, 1, 500, *vars[0], 5, 1500); // ends at 2000
    TAniWizardResult r = RunAniWizard(*main, Options(TAniWizardKind::Init, &channel), nullptr, maker);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.actions.size(), 3u);
    // The existing move-to plus the three new ones, which are therefore found at indices 1 to 3.
    ASSERT_EQ(channel.Actions().Count(), 4);
    for (int i = 0; i < 3; ++i) {
        auto* a = dynamic_cast<TMutateAniAction*>(channel.Actions().At(i + 1));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Offset(), 2000);
        EXPECT_EQ(a->Gen().target, &vars[static_cast<size_t>(i)]->AnaElement()) << "row order";
        EXPECT_EQ(a->Gen().operation, aoSet);
        EXPECT_DOUBLE_EQ(a->Gen().value, 10.0 * (i + 1));
    }
    // The channel count stays at main's four.
    EXPECT_EQ(main->Channels().Count(), 4) << "instant actions share one channel";
    Frame(60);
    EXPECT_DOUBLE_EQ(Value(*vars[2]), 30.0);
}

// Three move-to rows need three channels starting at the chosen one; channel 3 is the last of
// four, so channels 4 and 5 are added, giving 6.
TEST_F(ActionWizard, MoveToOnTheLastChannelAddsTheChannelsItNeeds) {
    TChannel* last = main->Channels().At(3);
    TAniWizardOptions o = Options(TAniWizardKind::MoveTo, last);
    o.offset = 400;
    TAniWizardResult r = RunAniWizard(*main, o, nullptr, maker);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(main->Channels().Count(), 6) << "two more at the end";
    for (int i = 0; i < 3; ++i) {
        TAniActions& actions = main->Channels().At(3 + i)->Actions();
        ASSERT_EQ(actions.Count(), 1);
        auto* a = dynamic_cast<TMoveToAniAction*>(actions.At(0));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Offset(), 400);
        // The duration comes from the default length, 1000 ms, the same length the Init defaults
        // show.
        EXPECT_EQ(a->Duration(), 1000);
        EXPECT_EQ(a->Gen().target, &vars[static_cast<size_t>(i)]->AnaElement());
    }
    // The ramps run from 400 to 1400 ms and hold their values.
    ExpectRows(*vars[1], {{0, 0.0}, {10, 0.0}});
    Frame(20);
    EXPECT_GT(Value(*vars[1]), 0.0);
    EXPECT_LT(Value(*vars[1]), 20.0);
    ExpectRows(*vars[1], {{35, 20.0}, {80, 20.0}});
}

TEST_F(ActionWizard, AnOffsetInsideAnActionRefusesAndCreatesNothing) {
    // Channel 0 is busy from 1000 to 2000 ms, so offset 1500 lands inside that action.
    AddOn<TMoveToAniAction>(*main, 0, 1000, *vars[0], 5, 1000);
    TAniWizardOptions o = Options(TAniWizardKind::MoveTo, main->Channels().At(0));
    o.offset = 1500;
    const int before = ActionCount();
    TAniWizardResult r = RunAniWizard(*main, o, nullptr, maker);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message,
              "The actions cannot be created at offset 1500 ms (The action would overlap another action on "
              "the same channel.).");
    // The refusal leaves everything as it was: no actions and no channels added.
    EXPECT_EQ(ActionCount(), before);
    EXPECT_EQ(main->Channels().Count(), 4);
    // The same on a later channel of the n the move-to needs.
    AddOn<TMoveToAniAction>(*main, 2, 1000, *vars[0], 5, 1000);
    o.channel = main->Channels().At(1);
    o.offset = 1200;
    r = RunAniWizard(*main, o, nullptr, maker);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("1200"), std::string::npos);
    EXPECT_EQ(ActionCount(), before + 1);
    // New channels are empty, yet the offset must lie within the sequence.
    o.channel = nullptr;
    o.offset = 20000;
    r = RunAniWizard(*main, o, nullptr, maker);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(main->Channels().Count(), 4);
}

TEST_F(ActionWizard, MoveToViaANewSequencePlaysItFromAReference) {
    TChannel& channel = *main->Channels().At(2);
    TAniWizardOptions o = Options(TAniWizardKind::MoveTo, &channel);
    o.viaNewSequence = true;
    o.sequenceName = "Pose";
    // The reference plays at 200 for 800 ms; inside the new sequence each move-to starts at 0 with
    // that same length.
    o.offset = 200;
    o.length = 800;
    const int sequences = animation->Sequences().Count();
    TAniWizardResult r = RunAniWizard(*main, o, nullptr, maker);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(animation->Sequences().Count(), sequences + 1);
    TSequence* pose = animation->Sequences().Find("Pose");
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(r.sequence, pose);
    ASSERT_EQ(channel.Actions().Count(), 1);
    auto* ref = dynamic_cast<TSeqRefAniAction*>(channel.Actions().At(0));
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->Offset(), 200);
    EXPECT_EQ(ref->Sequence(), pose);
    EXPECT_EQ(ref->Duration(), 800);
    EXPECT_EQ(main->Channels().ActionCount(), 1) << "nothing else in the sequence";
    ASSERT_GE(pose->Channels().Count(), 3);
    for (int i = 0; i < 3; ++i) {
        TAniActions& actions = pose->Channels().At(i)->Actions();
        ASSERT_EQ(actions.Count(), 1);
        EXPECT_EQ(actions.At(0)->Offset(), 0);
        EXPECT_EQ(actions.At(0)->Duration(), 800);
        EXPECT_TRUE(dynamic_cast<TMoveToAniAction*>(actions.At(0)));
    }
    // Played through the reference, the moves end at 1000 ms on their values.
    ExpectRows(*vars[0], {{5, 0.0}, {25, 10.0}});
    EXPECT_DOUBLE_EQ(Value(*vars[2]), 30.0);
    // A new channel for the reference when none is chosen, named as asked.
    o.channel = nullptr;
    o.channelName = "Poses";
    o.sequenceName = "Pose";
    r = RunAniWizard(*main, o, nullptr, maker);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(main->Channels().Count(), 5);
    EXPECT_EQ(main->Channels().At(4)->GetName(), "Poses");
    EXPECT_EQ(r.sequence->GetName(), "Pose 1") << "made unique";
}

TEST_F(ActionWizard, BinaryInitSetsBinaryElementsOnANewChannel) {
    TBinVariable& on = BinVar("On");
    TAniWizardOptions o = DefaultAniWizardOptions(TAniWizardKind::BinInit, *main, nullptr, false);
    o.channel = nullptr;
    o.channelName = "Switches";
    TAniWizardRow row = AniWizardRowOf(on.BinElement());
    // A fresh binary row prints as "false"; parsing accepts "True" but rejects text that is not a
    // truth value.
    EXPECT_EQ(AniWizardValueText(row, true), "false");
    ASSERT_TRUE(AniWizardParseValue("True", true, row));
    EXPECT_FALSE(AniWizardParseValue("maybe", true, row));
    o.rows.push_back(row);
    TAniWizardResult r = RunAniWizard(*main, o, nullptr, maker);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(main->Channels().At(4)->GetName(), "Switches");
    ASSERT_EQ(r.actions.size(), 1u);
    EXPECT_TRUE(dynamic_cast<TBinMutateAniAction*>(r.actions[0]));
    // The binary set takes effect by the first frame.
    Frame(1);
    EXPECT_TRUE(Bool(on));
}

// Values are parsed with a dot and may carry spaces around them or an exponent; a comma or empty
// text is refused. When printed, whole numbers lose their ".0", so 30.0 prints as "30".
TEST(ActionWizardValues, AreReadAndWrittenWithADot) {
    TAniWizardRow row;
    for (const auto& [text, value] : {std::pair{"12.5", 12.5}, {" -3 ", -3.0}, {"1e2", 100.0}}) {
        ASSERT_TRUE(AniWizardParseValue(text, false, row)) << text;
        EXPECT_DOUBLE_EQ(row.value, value);
    }
    for (const char* bad : {"", "12,5", "abc"})
        EXPECT_FALSE(AniWizardParseValue(bad, false, row)) << bad;
    for (const auto& [value, text] : {std::pair{12.5, "12.5"}, {30.0, "30"}, {-0.25, "-0.25"}, {0.0, "0"}}) {
        row.value = value;
        EXPECT_EQ(AniWizardValueText(row, false), text);
    }
}

} // namespace
} // namespace qv::test
