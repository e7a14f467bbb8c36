/*
 * Checks sequences, channels and the actions on them through the AnimBench fixture. It covers the
 * defaults of a new sequence, name rules, where an action may stand on a channel, and the tree's
 * New commands. It also covers sort order and moves, channel order, channel default targets and
 * the rules of the generic value fields. Each test builds its own sequences and variables with the
 * fixture's helpers and checks one rule through the public calls. THeadlessPlatform records the
 * dialog shown when a new action is refused.
 */
#include "anim_bench.h"

#include "app/platform_headless.h"

namespace qv::test {
namespace {

using Sequences = AnimBench;

// CreateSequence without a name gives 4000 ms, non-stop, four channels numbered from 1, and a name
// numbered 1.
TEST_F(Sequences, ANewSequenceHasTheConfiguredLengthAndNumberedChannels) {
    TSequence& s = animation->Sequences().CreateSequence(nullptr, true);
    EXPECT_EQ(s.Length(), 4000);
    EXPECT_TRUE(s.NonStop());
    ASSERT_EQ(s.Channels().Count(), 4);
    EXPECT_EQ(s.Channels().At(0)->GetName(), KeyText(mkChannel) + " 1");
    EXPECT_EQ(s.Channels().At(3)->GetName(), KeyText(mkChannel) + " 4");
    EXPECT_EQ(s.GetName(), KeyText(mkSeq) + " 1");
    // Asking for a name that is already taken appends " 1" to it.
    EXPECT_EQ(animation->Sequences().CreateSequence(nullptr, false, 0, s.GetName(), false).GetName(),
              KeyText(mkSeq) + " 1 1");
    // Lengths below 1 are stored as 1, so 0 and -5 both give 1.
    for (auto [given, stored] : {std::pair{0, 1}, std::pair{-5, 1}, std::pair{2500, 2500}}) {
        s.SetLength(given);
        EXPECT_EQ(s.Length(), stored) << given;
    }
}

TEST_F(Sequences, ActionNamesAreUniquePerSequenceAcrossChannels) {
    TSequence& a = NewSequence();
    TSequence& b = NewSequence();
    TAniAction& turn = Add<TSetTestAction>(a, 0, 0);
    turn.SetName("Turn");
    TAniAction& other = Add<TSetTestAction>(a, 1, 0);
    TAniAction& elsewhere = Add<TSetTestAction>(b, 0, 0);
    // Names clash within one sequence across channels, in any letter case ("turn" against "Turn").
    // The same name is free in another sequence, and an action may keep its own name.
    EXPECT_FALSE(other.ValidateName("turn", nullptr));
    EXPECT_TRUE(elsewhere.ValidateName("Turn", nullptr));
    EXPECT_TRUE(turn.ValidateName("Turn", nullptr));
    EXPECT_NE(other.GetName(), turn.GetName()); // new actions get a free name
    TAniAction& third = Add<TSetTestAction>(a, 1, 0);
    EXPECT_NE(third.GetName(), other.GetName());
}

TEST_F(Sequences, PlacementOnAChannel) {
    TSequence& s = NewSequence(2);
    TAnaVariable& v = NewVariable("V");
    AddOn<TRampTestAction>(s, 0, 0, v, 1, 1000);
    AddOn<TRampTestAction>(s, 0, 2000, v, 1, 1000);
    AddOn<TRampTestAction>(s, 1, 3000, v, 1, -1);
    // Channel 0 has ramps at 0–1000 and 2000–3000; channel 1 has a non-stop ramp from 3000. The
    // gap is the next action's offset minus the given offset (2000 - 1000 = 1000, 3000 - 0 =
    // 3000), or -1 when nothing follows. Touching ends fit. 1500 for 1000 ms runs into 2000, -1
    // and 4000 fall off the timeline, and 3500 lies inside the non-stop run. At 4000 on channel 1
    // the non-stop key comes back, not the range key.
    struct Case {
        int channel;
        int32_t offset, duration;
        bool ok;
        int32_t gap;
        int key;
    };
    for (const Case& c :
         {Case{0, 1000, 1000, true, 1000, mkOk}, Case{0, 1500, 1000, false, -1, mkOverlaps},
          Case{0, 500, 1000, false, -1, mkOverlaps}, Case{0, 1000, 1500, false, 1000, mkOverlaps},
          Case{0, 3000, 500, true, -1, mkOk}, Case{0, -1, 0, false, -1, mkOutOfRange},
          Case{0, 4000, 0, false, -1, mkOutOfRange}, Case{1, 3500, 0, false, -1, mkOverlaps},
          Case{1, 4000, 0, false, -1, mkLastActionIsNonStop}, Case{1, 0, 3000, true, 3000, mkOk}}) {
        const TAniPlacement p =
            s.Channels().At(c.channel)->Actions().ValidatePlacement(c.offset, c.duration, nullptr, nullptr);
        EXPECT_EQ(p.ok, c.ok) << c.channel << "@" << c.offset;
        EXPECT_EQ(p.messageKey, c.key) << c.channel << "@" << c.offset;
        // The gap is only compared for accepted placements.
        if (p.ok) EXPECT_EQ(p.gap, c.gap) << c.offset;
    }
}

TEST_F(Sequences, TheTreesNewOffersEveryKindAndRefusesAPlaceOffTheTimeline) {
    THeadlessPlatform platform;
    TSequence& s = NewSequence(2);
    TAnaVariable& v = NewVariable("V");
    TAniActions& actions = s.Channels().At(0)->Actions();
    int parent = -1, kinds = 0;
    // Counts the commands whose parent is the New command; there must be one per registered action
    // class.
    for (int i = 0; i < actions.CommandCount(); ++i) {
        const TQVXCommand& c = *actions.CommandAt(i);
        if (c.captionKey == mkObjActNew) parent = i;
        if (parent >= 0 && c.parentCommand == parent) ++kinds;
    }
    ASSERT_GE(parent, 0);
    EXPECT_EQ(kinds, AniActionClasses().Count());

    // Instant actions take no time: both stand at 0.
    ASSERT_NE(actions.NewActionAtEnd(nullptr, TSetTestAction::kItemClass), nullptr);
    ASSERT_NE(actions.NewActionAtEnd(nullptr, TSetTestAction::kItemClass), nullptr);
    EXPECT_EQ(actions.Count(), 2);
    EXPECT_EQ(actions.At(1)->Offset(), 0);
    // A non-stop action runs to the end: nothing fits after it.
    AddOn<TRampTestAction>(s, 0, 3000, v, 1, -1);
    // Once a non-stop action closes the channel, NewActionAtEnd returns null, adds nothing, and
    // shows one dialog with the conflict message.
    EXPECT_EQ(actions.NewActionAtEnd(nullptr, TSetTestAction::kItemClass), nullptr);
    EXPECT_EQ(actions.Count(), 3);
    ASSERT_EQ(platform.dialog.Shown().size(), 1u);
    EXPECT_EQ(platform.dialog.Shown()[0].text,
              FormatMsg(KeyText(mkObjErrAAOfsConflicts), {KeyText(mkLastActionIsNonStop)}));
}

TEST_F(Sequences, ActionsStaySortedAndInstantOnesMoveAmongEquals) {
    TSequence& s = NewSequence(2);
    TAnaVariable& v = NewVariable("V");
    // Late is added first, but the list stays sorted by offset, so early comes first.
    auto& late = AddOn<TRampTestAction>(s, 0, 2000, v, 1, 500);
    auto& early = AddOn<TRampTestAction>(s, 0, 0, v, 1, 500);
    TAniActions& actions = s.Channels().At(0)->Actions();
    EXPECT_EQ(actions.At(0), &early);
    EXPECT_EQ(late.GapToNext(), -1);
    // GapToNext is the offset distance to the next action (2000 - 0), or -1 for the last action.
    EXPECT_EQ(early.GapToNext(), 2000);
    // SetDurationChecked brings 5000 down to the 2000 ms gap. Asking for -1 also leaves 2000.
    early.Gen().SetDurationChecked(5000);
    EXPECT_EQ(early.Gen().duration, 2000);
    early.Gen().SetDurationChecked(-1);
    EXPECT_EQ(early.Gen().duration, 2000);
    auto& i1 = Add<TSetTestAction>(s, 1, 1000);
    auto& i2 = Add<TSetTestAction>(s, 1, 1000);
    // Instant actions at the same offset swap places. i1 is already first, i2 moves above it, and
    // early, which takes time, cannot move.
    EXPECT_FALSE(i1.CanMoveUp());
    EXPECT_TRUE(i2.MoveUp());
    EXPECT_EQ(s.Channels().At(1)->Actions().At(0), &i2);
    EXPECT_FALSE(early.CanMoveDown()); // not instant
    std::vector<TAniAction*> order;
    // Time order across channels: 0, then the two actions at 1000 in channel 1's own order, then
    // 2000.
    s.ActionsInTimeOrder(order);
    EXPECT_EQ(order, (std::vector<TAniAction*>{&early, &i2, &i1, &late}));
    // Moving early to channel 1 at 3000 puts it after the two instant actions and leaves late
    // alone on channel 0.
    early.MoveTo(s.Channels().At(1), 3000, nullptr);
    EXPECT_EQ(s.Channels().At(1)->Actions().At(2), &early);
    EXPECT_EQ(actions.Count(), 1);
}

TEST_F(Sequences, ChannelsMoveWithinTheirSequence) {
    TSequence& s = NewSequence(3);
    TChannels& channels = s.Channels();
    TChannel *a = channels.At(0), *b = channels.At(1), *c = channels.At(2);
    // MoveInto(x) places the channel before x; nullptr places it last.
    c->MoveInto(a);
    EXPECT_EQ(channels.At(0), c);
    a->MoveInto(nullptr);
    EXPECT_EQ(channels.At(2), a);
    EXPECT_EQ(channels.At(1), b);
    // The elements follow, so the saved order is the one shown.
    EXPECT_EQ(s.Counts().channels, 3);
    channels.DeleteChannel(*b);
    EXPECT_EQ(channels.Count(), 2);
}

TEST_F(Sequences, DefaultTargetsFollowRenamesAndRemovals) {
    TSequence& s = NewSequence(1);
    TAnaVariable& v = NewVariable("Speed");
    TChannel& c = *s.Channels().At(0);
    // The channel shows its default target by path, and a new ramp on the channel takes that
    // target as its own.
    c.SetDefaultTarget(v.ValueElement());
    EXPECT_EQ(c.DefAnaTargetPath(), "Speed.value");
    auto& a = Add<TRampTestAction>(s, 0, 0);
    EXPECT_EQ(a.Gen().target, &v.ValueElement()); // taken from the channel
    EXPECT_TRUE(a.GetStatus().ok);
    // Renaming the variable updates both the channel's path and the action's stored path.
    v.SetItemName("Pace");
    EXPECT_EQ(c.DefAnaTargetPath(), "Pace.value");
    EXPECT_EQ(a.Gen().targetPath, "Pace.value");
    // Deleting the variable clears both paths, and the action turns inactive with the
    // target-not-found key.
    animation->Variables().DeleteVariable(v);
    EXPECT_EQ(c.DefAnaTarget(), nullptr);
    EXPECT_EQ(c.DefAnaTargetPath(), "");
    EXPECT_EQ(a.Gen().targetPath, "");
    EXPECT_FALSE(a.IsActive());
    EXPECT_EQ(a.GetStatus().messageKey, mkObjErrTargetNotFound);
}

TEST_F(Sequences, GenericFieldsValueRules) {
    TSequence& s = NewSequence(1);
    auto& a = Add<TRampTestAction>(s, 0, 0);
    // A value of 0 turns into 1 when the operation becomes aoDiv, and SetValue(0) under aoDiv
    // keeps 1.
    a.Gen().value = 0;
    a.Gen().SetOperation(aoDiv);
    EXPECT_EQ(a.Gen().value, 1.0);
    a.Gen().SetValue(0);
    EXPECT_EQ(a.Gen().value, 1.0);
    // Every operation's name maps back to the same operation. "Plus" is not a known name and gives
    // -1.
    for (int op = 0; op < kAniOperationCount; ++op)
        EXPECT_EQ(AniOperationByName(AniOperationName(op)), op);
    EXPECT_EQ(AniOperationName(aoAboveEqual), "aboveEqual");
    EXPECT_EQ(AniOperationCaptionKey(aoBelowEqual), mkOppBelowOrEqual);
    EXPECT_EQ(AniOperationByName("Plus"), -1);
}

} // namespace
} // namespace qv::test
