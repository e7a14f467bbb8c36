// The sequence and channel wizard: channel names from elements, the name transforms, the rows and the
// channels it creates.
#include "anim/channel_wizard.h"
#include "anim/sequences.h"
#include "anim/variables.h"
#include "anim_bench.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

struct TNameCase {
    const char* in;
    const char* out;
};

// SplitWords, going by the rows: it breaks before each capital, turns underscores into spaces,
// lowercases every word and capitalises the first letter. A leading underscore vanishes ("_2nd"
// gives "2nd"), a run of three underscores leaves two spaces, and empty input stays empty.
TEST(ChannelNames, SplitWordsTable) {
    for (const TNameCase& c :
         std::initializer_list<TNameCase>{{"BobJointNeckAngleY", "Bob joint neck angle y"},
                                          {"arm_left", "Arm left"},
                                          {"A_B", "A b"},
                                          {"x", "X"},
                                          {"", ""},
                                          {"_2nd", "2nd"},
                                          {"a___b", "A  b"}})
        EXPECT_EQ(SplitWords(c.in), c.out) << c.in;
}

// RemoveSpaces joins the words camel-case with the first word lowercased. "ONE two" shows that the
// rest of each word is lowercased too, "arm_2 left" loses its "_2" part, and input made only of
// spaces gives an empty string.
TEST(ChannelNames, RemoveSpacesTable) {
    for (const TNameCase& c :
         std::initializer_list<TNameCase>{{"Bob joint neck angle y", "bobJointNeckAngleY"},
                                          {"arm_2 left", "armLeft"},
                                          {"  ", ""},
                                          {"ONE two", "oneTwo"},
                                          {"x", "x"}})
        EXPECT_EQ(RemoveSpaces(c.in), c.out) << c.in;
}

// RemoveCommonPrefix compares without regard to case: "abcX", "ABCy" and "AbZ" share only "ab", so
// each loses two characters. A name may become empty ("Arm" of "Arm", "Arms"). A single name,
// names with no shared start and an empty list all stay unchanged.
TEST(ChannelNames, RemovePrefixTable) {
    struct TCase {
        std::vector<std::string> in, out;
    };
    for (const TCase& c :
         std::initializer_list<TCase>{{{"BobJointNeckAngleX", "BobJointNeckAngleY"}, {"X", "Y"}},
                                      {{"Arm", "Arms"}, {"", "s"}},
                                      {{"Single"}, {"Single"}},
                                      {{"abcX", "ABCy", "AbZ"}, {"cX", "Cy", "Z"}},
                                      {{"Left", "Right"}, {"Left", "Right"}},
                                      {{}, {}}}) {
        // A copy is taken because RemoveCommonPrefix edits the vector in place and the table entry
        // is const.
        std::vector<std::string> names = c.in;
        RemoveCommonPrefix(names);
        EXPECT_EQ(names, c.out);
    }
}

// Both an empty name and a name holding a colon are refused.
TEST(ChannelNames, ValidNames) {
    EXPECT_TRUE(IsValidWizardName("Neck"));
    EXPECT_FALSE(IsValidWizardName(""));
    EXPECT_FALSE(IsValidWizardName("a:b"));
}

// Fixture on AnimBench. Var creates an analogue variable, and the wizard rows point at that
// variable's element.
class ChannelWizard : public AnimBench {
protected:
    TAnaVariable& Var(const std::string& name) { return NewVariable(name); }
    TSequences& Sequences() { return animation->Sequences(); }
};

TEST_F(ChannelWizard, NamesChannelsAfterTheirElements) {
    TAnaVariable& x = Var("Bob joint Neck angle x");
    TAnaVariable& y = Var("Bob joint Neck angle y");
    // The channel name drops the spaces, capitalises each word and appends "Value". The row path
    // is the variable name followed by ".value".
    EXPECT_EQ(ChannelNameOfElement(x.AnaElement()), "BobJointNeckAngleXValue");
    TChannelWizardModel m(TChannelWizardModel::TMode::Channels);
    m.Add({&x.AnaElement(), &y.AnaElement()});
    ASSERT_EQ(m.RowCount(), 2);
    EXPECT_EQ(m.Rows()[0].path, "Bob joint Neck angle x.value");
    EXPECT_EQ(m.Rows()[1].name, "BobJointNeckAngleYValue");
    // Both rows start with "BobJointNeckAngle", so only "XValue" and "YValue" remain.
    m.RemovePrefix();
    EXPECT_EQ(m.Rows()[0].name, "XValue");
    EXPECT_EQ(m.Rows()[1].name, "YValue");
    m.SplitNames();
    EXPECT_EQ(m.Rows()[0].name, "X value");
    // This works on the split form, so "Y value" becomes "yValue" with the first letter
    // lowercased.
    m.RemoveNameSpaces();
    EXPECT_EQ(m.Rows()[1].name, "yValue");
}

TEST_F(ChannelWizard, RowCommandsAndEnableRules) {
    TAnaVariable &a = Var("A"), &b = Var("B"), &c = Var("C");
    TChannelWizardModel m(TChannelWizardModel::TMode::Sequence);
    // With no rows, every command is disabled even though the sequence name is valid.
    TChannelWizardModel::TEnables e = m.Enables("Walk");
    EXPECT_FALSE(e.ok || e.edit || e.remove || e.up || e.down);
    m.Add({&a.AnaElement(), &b.AnaElement(), &c.AnaElement()});
    // Adding rows makes the last one added current: three rows give index 2.
    EXPECT_EQ(m.Current(), 2);
    e = m.Enables("Walk");
    EXPECT_TRUE(e.ok && e.edit && e.remove && e.up);
    EXPECT_FALSE(e.down) << "the last row";
    // A name of only spaces counts as no name.
    EXPECT_FALSE(m.Enables("  ").ok) << "sequence mode needs a name";
    // Up swaps the current row with the one above it, and the current index follows it: "CValue"
    // goes from row 2 to row 1.
    m.Up();
    EXPECT_EQ(m.Current(), 1);
    EXPECT_EQ(m.Rows()[1].name, "CValue");
    m.SetCurrent(0);
    // The top row has nowhere to move up to.
    EXPECT_FALSE(m.Enables("Walk").up);
    // Down from row 0 swaps rows 0 and 1, which brings "CValue" to the top.
    m.Down();
    EXPECT_EQ(m.Rows()[0].name, "CValue");
    m.SetName(0, "Own");
    m.SetCurrent(0);
    // Edit points the current row at another element and rewrites its path. A name the user set
    // with SetName is kept.
    m.Edit(b.AnaElement());
    EXPECT_EQ(m.Rows()[0].path, "B.value");
    EXPECT_EQ(m.Rows()[0].name, "Own") << "the name stays";
    // Delete removes the current row, so three rows become two.
    m.Delete();
    EXPECT_EQ(m.RowCount(), 2);
    // In channel mode the sequence name is not checked, so even an empty one leaves OK enabled.
    TChannelWizardModel channels(TChannelWizardModel::TMode::Channels);
    channels.Add({&a.AnaElement()});
    EXPECT_TRUE(channels.Enables("").ok) << "channel mode has no sequence name";
}

TEST_F(ChannelWizard, ProposesTheFirstFreeNumberedName) {
    Sequences().CreateSequence(nullptr, false, 0, "Sequence 1", false);
    Sequences().CreateSequence(nullptr, false, 0, "Sequence 2", false);
    // "Sequence 1" and "Sequence 2" already exist, so the next number is proposed.
    EXPECT_EQ(ProposedSequenceName(Sequences()), "Sequence 3");
}

TEST_F(ChannelWizard, CreatesTheSequenceWithOneTargetedChannelPerRow) {
    TAnaVariable &a = Var("Arm"), &b = Var("Leg");
    auto& on = static_cast<TBinVariable&>(animation->Variables().Binary().AddVariable());
    on.SetItemName("Lamp");
    animation->Elements().MarkNamesDirty();
    TChannelWizardModel m(TChannelWizardModel::TMode::Sequence);
    // Surrounding spaces are trimmed on Create: "  Walk " gives "Walk".
    m.sequenceName = "  Walk ";
    m.duration = 2500;
    m.nonStop = false;
    m.Add({&a.AnaElement(), &b.AnaElement(), &on.BinElement()});
    // Given the sequence list and no target sequence, Create makes a new sequence holding only the
    // rows' channels.
    TChannelWizardModel::TResult r = m.Create(&Sequences(), nullptr, nullptr);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_NE(r.sequence, nullptr);
    EXPECT_EQ(r.sequence->GetName(), "Walk");
    EXPECT_EQ(r.sequence->Length(), 2500);
    EXPECT_FALSE(r.sequence->NonStop());
    TChannels& channels = r.sequence->Channels();
    ASSERT_EQ(channels.Count(), 3) << "no default channels";
    EXPECT_EQ(channels.At(0)->GetName(), "ArmValue");
    EXPECT_EQ(channels.At(0)->DefAnaTarget(), &a.AnaElement());
    EXPECT_EQ(channels.At(1)->DefAnaTargetPath(), "Leg.value");
    // The binary row gets a binary default target and no analogue one.
    EXPECT_EQ(channels.At(2)->DefBinTarget(), &on.BinElement());
    EXPECT_EQ(channels.At(2)->DefAnaTarget(), nullptr);
}

TEST_F(ChannelWizard, AnInvalidNameIsRefusedAndNothingIsCreated) {
    TAnaVariable &arm = Var("Arm"), &arms = Var("Arms");
    TChannelWizardModel m(TChannelWizardModel::TMode::Sequence);
    m.sequenceName = "Walk";
    m.Add({&arm.AnaElement(), &arms.AnaElement()});
    // The names are set so that the shared prefix "Arm" empties row 0 and leaves "s" in row 1.
    m.SetName(0, "Arm");
    m.SetName(1, "Arms");
    m.RemovePrefix();
    EXPECT_EQ(m.Rows()[0].name, "");
    EXPECT_EQ(m.Rows()[1].name, "s");
    // The count is kept so that each refused Create can be shown to add no sequence.
    const int before = Sequences().Count();
    TChannelWizardModel::TResult r = m.Create(&Sequences(), nullptr, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "\"\" is not a valid object name.");
    EXPECT_EQ(Sequences().Count(), before);
    m.SetName(0, "Left:Arm");
    r = m.Create(&Sequences(), nullptr, nullptr);
    EXPECT_EQ(r.message, "\"Left:Arm\" is not a valid object name.");
    EXPECT_EQ(Sequences().Count(), before);
    // With row names "Left" and "s" both valid, only the sequence name "a:b" can be reported.
    m.SetName(0, "Left");
    m.sequenceName = "a:b";
    r = m.Create(&Sequences(), nullptr, nullptr);
    EXPECT_EQ(r.message, "\"a:b\" is not a valid object name.") << "the sequence name first";
}

TEST_F(ChannelWizard, CopyFromTakesTheChannelsWithTargets) {
    TAnaVariable &a = Var("A"), &c = Var("C");
    // The source has three channels. Channel 1 gets no default target, so CopyFrom skips it and
    // makes rows from channels 0 and 2, with their names and target elements.
    TSequence& source = NewSequence(3);
    source.Channels().At(0)->SetDefaultTarget(a.AnaElement());
    source.Channels().At(2)->SetDefaultTarget(c.AnaElement());
    source.Channels().At(0)->SetName("First");
    source.Channels().At(2)->SetName("Third");
    TChannelWizardModel m(TChannelWizardModel::TMode::Channels);
    m.CopyFrom(source);
    ASSERT_EQ(m.RowCount(), 2);
    EXPECT_EQ(m.Rows()[0].name, "First");
    EXPECT_EQ(m.Rows()[1].element, &c.AnaElement());
    EXPECT_EQ(m.Rows()[1].name, "Third");
}

TEST_F(ChannelWizard, ChannelModeAppendsToTheSequence) {
    TAnaVariable& a = Var("A");
    TSequence& target = NewSequence(2);
    TChannelWizardModel m(TChannelWizardModel::TMode::Channels);
    m.Add({&a.AnaElement()});
    // With a single row there is no shared prefix to strip.
    m.RemovePrefix();
    EXPECT_EQ(m.Rows()[0].name, "AValue") << "one row: unchanged";
    // With no sequence list and a target sequence, Create appends after the target's two existing
    // channels, so the new channel lands at index 2.
    TChannelWizardModel::TResult r = m.Create(nullptr, &target, nullptr);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(target.Channels().Count(), 3);
    EXPECT_EQ(target.Channels().At(2)->GetName(), "AValue");
    EXPECT_EQ(target.Channels().At(2)->DefAnaTarget(), &a.AnaElement());
}

} // namespace
} // namespace qv::test
