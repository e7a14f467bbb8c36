// The object actions: stored values written into every enabled element of an item, and one character
// following another by the element paths after the item name (joints the leader lacks are left alone),
// holding the leader's values of its end time once it has ended; both in package files and in qvx.

#include "anim/characters.h"
#include "anim/object_actions.h"
#include "anim_bench.h"
#include "app/message_keys.h"
#include "model/package.h"
#include "rig/rig_classes.h"
#include "tests/anim/package_files_fixture.h"
#include "tests/support/qvx_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qv::test {
namespace {

// ---- Object-init -----------------------------------------------------------------------------------------

class ObjInit : public AnimBench {
protected:
    // The object actions are registered before any is added, and the new sequence becomes the
    // animation's main sequence, so that EvaluateAt plays whatever the tests add to it.
    ObjInit() {
        RegisterObjectActions();
        main = &NewSequence(2, 4000);
        animation->SetMainSequence(main);
    }
    // Points at the bench's sequence created in the constructor; every action in this fixture is
    // added to it.
    TSequence* main = nullptr;
};

// An init action holds one stored value per enabled element of its target item and writes those
// values once it is due.
TEST_F(ObjInit, HoldsAValuePerEnabledElementAndWritesThemAll) {
    TAnaVariable& x = NewVariable("X");
    TAnaVariable& y = NewVariable("Y");
    x.AnaElement().SetValue(12);
    auto& init = Add<TObjInitAniAction>(*main, 0, 1000);
    // Without a target the action is inactive and its status carries the target-not-found key.
    EXPECT_FALSE(init.IsActive());
    EXPECT_EQ(init.GetStatus().messageKey, mkObjErrTargetNotFound);
    // The lower-case name "x" finds the variable "X", and the value is named after the item and
    // the element.
    EXPECT_TRUE(init.SetTargetByName("x"));
    EXPECT_TRUE(init.GetStatus().ok);
    ASSERT_EQ(init.Values().Count(), 1);
    TObjInitValue& v = *init.Values().At(0);
    EXPECT_EQ(v.GetName(), "X.value");
    EXPECT_DOUBLE_EQ(v.Value(), 12) << "a new value takes the element's current value";
    // The value text shows four decimals, so 12 reads "12.0000".
    EXPECT_EQ(v.ValueText(), "12.0000");

    // The element is cleared first so that a later 12 can only come from the action.
    x.AnaElement().SetValue(0);
    // The action was added with 0 and 1000: at 500 it has not written yet, and at 1500 it has.
    animation->EvaluateAt(500);
    EXPECT_DOUBLE_EQ(Value(x), 0) << "not yet due";
    animation->EvaluateAt(1500);
    EXPECT_DOUBLE_EQ(Value(x), 12);
    // A value with apply off is skipped during evaluation, so the element keeps the 3 set by hand.
    v.SetApply(false);
    x.AnaElement().SetValue(3);
    animation->EvaluateAt(1500);
    EXPECT_DOUBLE_EQ(Value(x), 3) << "not applied";
    v.SetApply(true);

    // The value commands.
    x.AnaElement().SetValue(7);
    // CopyValuesFromCurrent reads each element's current value into its stored value; CopyFromRest
    // reads the element's rest value instead.
    init.CopyValuesFromCurrent();
    EXPECT_DOUBLE_EQ(v.Value(), 7);
    x.Value().SetRest(2);
    v.CopyFromRest();
    EXPECT_DOUBLE_EQ(v.Value(), 2);
    // ApplyValues writes the stored values straight away, without an evaluation.
    init.ApplyValues();
    EXPECT_DOUBLE_EQ(Value(x), 2);

    // A disabled element gets no value; enabling it and choosing the item again brings one back.
    y.Value().SetEnabled(false);
    // SetTarget rebuilds the value list from the target's enabled elements, so a disabled element
    // yields an empty list.
    init.SetTarget(&y);
    EXPECT_EQ(init.Values().Count(), 0);
    y.Value().SetEnabled(true);
    // Enabling the element alone does not change the list; switching to another item and back
    // rebuilds it with the enabled element.
    init.SetTarget(&x);
    init.SetTarget(&y);
    EXPECT_EQ(init.Values().Count(), 1);
    // A null target empties the list and makes the action inactive again.
    init.SetTarget(nullptr);
    EXPECT_EQ(init.Values().Count(), 0);
    EXPECT_FALSE(init.IsActive());
}

// Editing the value row parses the text into the stored value; with 0 and 0 the action is already
// due at 10.
TEST_F(ObjInit, EditingAValueReadsItsText) {
    TAnaVariable& x = NewVariable("X");
    auto& init = Add<TObjInitAniAction>(*main, 0, 0);
    init.SetTarget(&x);
    TObjInitValue& v = *init.Values().At(0);
    // Child 1 of a value's data is its analogue row, and child 2 is the binary row, which is
    // hidden for an analogue element.
    TQVXObjectData& row = *v.Data().ChildAt(1);
    EXPECT_TRUE(v.Data().IsChildVisible(1));
    EXPECT_FALSE(v.Data().IsChildVisible(2)) << "the binary row is for binary elements";
    EXPECT_TRUE(row.Edit("42.5"));
    EXPECT_DOUBLE_EQ(v.Value(), 42.5);
    animation->EvaluateAt(10);
    EXPECT_DOUBLE_EQ(Value(x), 42.5);
}

// ---- Object-follow and package files ---------------------------------------------------------------------

class ObjFiles : public PackageFilesTest {
protected:
    // Rig classes are registered on top of the animation classes that the base fixture registers.
    ObjFiles() { RegisterRigClasses(); }
    // Writes the text as prj/follow.qpk in the fixture's project folder and loads it; on a failed
    // load it returns null.
    TAnimation* Load(const std::string& text) {
        file = tmp.Path() / "prj" / "follow.qpk";
        std::ofstream(file, std::ios::binary) << text;
        package = manager.LoadPackageFile(file.string(), false, true);
        if (!package) return nullptr;
        // The tests read only the package's first animation.
        return dynamic_cast<TAnimations*>(package->Container(TStdContainer::Animations))->At(0);
    }
    // The package shipped with the test data, holding Ann1 following Bob1.
    static std::string Shipped() { return qvtest::ReadFile(qvtest::DataDir() / "packages/follow.qpk"); }
    // The path must name an analogue element of the animation, because the found element is cast
    // to TAniElmAna.
    static double At(TAnimation& a, const std::string& path) {
        return static_cast<TAniElmAna*>(a.Elements().FindElement(path))->Value();
    }
    // The follow action is the first action on channel 1 of the first sequence; this returns null
    // if that action is of another class.
    static TObjFollowAniAction* Follow(TAnimation& a) {
        TAniActions& actions = a.Sequences().At(0)->Channels().At(1)->Actions();
        return dynamic_cast<TObjFollowAniAction*>(actions.At(0));
    }

    // The path of the file written by the last Load, so that a later save and reload use the same
    // file.
    std::filesystem::path file;
    // The package loaded by the manager, which the base fixture's destructor closes.
    TQVXPackage* package = nullptr;
};

// Each map pairs a leader element with the follower element that has the same path after the item
// name.
TEST_F(ObjFiles, FollowingMapsThePathsAfterTheNameAndSkipsJointsTheLeaderLacks) {
    TAnimation* animation = Load(Shipped());
    ASSERT_NE(animation, nullptr);
    TObjFollowAniAction* follow = Follow(*animation);
    ASSERT_NE(follow, nullptr);
    EXPECT_TRUE(follow->GetStatus().ok);
    EXPECT_TRUE(follow->IsActive());
    const TObjFollowMaps& maps = follow->Maps();
    bool neck = false;
    for (int i = 0; i < maps.Count(); ++i) {
        const TObjFollowMap& m = *maps.At(i);
        // Ann1 has a tail joint and Bob1 has none, so no map may target it.
        EXPECT_EQ(m.Target()->GetPath().find("Tail"), std::string::npos)
            << "Bob has no tail: " << m.GetName();
        // Both item names are four characters long: "Bob1.joint.Neck.angle.y".substr(4) and
        // "Ann1.joint.Neck.angle.y".substr(4) both give ".joint.Neck.angle.y".
        EXPECT_EQ(m.Source()->GetPath().substr(4), m.Target()->GetPath().substr(4));
        // A map is named "source -> target" by its two element paths.
        neck = neck || m.GetName() == "Bob1.joint.Neck.angle.y -> Ann1.joint.Neck.angle.y";
    }
    EXPECT_TRUE(neck);
}

// Bob turns his head to 90 over 2 s; Ann follows for the first second and then holds what Bob had then,
// whichever frame is evaluated (scrubbing back follows again).
TEST_F(ObjFiles, FollowingHoldsTheLeadersValuesOfItsEndTime) {
    TAnimation* animation = Load(Shipped());
    ASSERT_NE(animation, nullptr);
    TObjFollowAniAction* follow = Follow(*animation);
    ASSERT_NE(follow, nullptr);
    struct Case {
        int32_t duration;
        double at, bob, ann;
    };
    // Bob's neck reaches 90 at 2000, which is 0.045 per ms, so 1500 gives 67.5. With 1000, Ann
    // holds 45 from 1000 on. With 500, she holds 22.5. With -1 she follows at every time shown,
    // and the 250 after 3000 shows that scrubbing back follows again.
    for (const Case& c : {Case{1000, 500, 22.5, 22.5}, Case{1000, 1000, 45, 45}, Case{1000, 1500, 67.5, 45},
                          Case{1000, 3000, 90, 45}, Case{1000, 250, 11.25, 11.25}, Case{1000, 2000, 90, 45},
                          Case{-1, 1500, 67.5, 67.5}, Case{-1, 3000, 90, 90}, Case{500, 1500, 67.5, 22.5}}) {
        // The duration is changed on the same action between evaluations, so each case sets its
        // own end time.
        follow->SetDuration(c.duration);
        // EvaluateFrameBody takes the time in milliseconds, as the Bob values show.
        animation->EvaluateFrameBody(c.at);
        EXPECT_DOUBLE_EQ(At(*animation, "Bob1.joint.Neck.angle.y"), c.bob) << c.duration << " at " << c.at;
        EXPECT_DOUBLE_EQ(At(*animation, "Ann1.joint.Neck.angle.y"), c.ann) << c.duration << " at " << c.at;
        // The tail has no map, so nothing ever writes it.
        EXPECT_DOUBLE_EQ(At(*animation, "Ann1.joint.Tail.angle.y"), 0);
    }
    // A map switched off is not written.
    for (int i = 0; i < follow->Maps().Count(); ++i)
        follow->Maps().At(i)->SetApply(false);
    // With -1 Ann would follow Bob to 67.5 at 1500, so the 0 can come only from the maps being
    // off.
    follow->SetDuration(-1);
    animation->EvaluateFrameBody(1500);
    EXPECT_DOUBLE_EQ(At(*animation, "Ann1.joint.Neck.angle.y"), 0);
}

// A missing source keeps the action active with the source-not-found key, a missing target
// deactivates it, and a non-character source gives the incompatible key while the action stays
// active; -1 means no error.
TEST_F(ObjFiles, TheStatusesNameTheMissingOrIncompatibleItem) {
    TAnimation* animation = Load(Shipped());
    ASSERT_NE(animation, nullptr);
    TObjFollowAniAction* follow = Follow(*animation);
    ASSERT_NE(follow, nullptr);
    // An analogue variable named X serves as a source that cannot be matched with a character.
    auto& x = static_cast<TAnaVariable&>(animation->Variables().Analogue().AddVariable());
    x.SetItemName("X");
    struct Case {
        const char *target, *source;
        int key;
        bool active;
    };
    for (const Case& c :
         {Case{"Ann1", "Nobody", mkObjErrSourceNotFound, true},
          Case{"Nobody", "Bob1", mkObjErrTargetNotFound, false},
          Case{"Ann1", "X", mkObjErrObjsIncompatible, true}, Case{"Ann1", "Bob1", -1, true}}) {
        // As a file would name them.
        follow->SetTarget(nullptr);
        // Clearing both references and setting only the names in the data leaves ResolveReferences
        // to find the items, as it does after reading a file.
        follow->SetSource(nullptr);
        follow->Data().target = c.target;
        follow->Data().source = c.source;
        follow->ResolveReferences();
        EXPECT_EQ(follow->GetStatus().messageKey, c.key) << c.target << " " << c.source;
        EXPECT_EQ(follow->IsActive(), c.active) << c.target << " " << c.source;
    }
    // The last case left Ann1 and Bob1 resolved, and this test never changed the duration, so the
    // info lines end with target, source and "1000ms".
    std::vector<TCustomGenImpAniAction::TInfoLine> lines;
    follow->GetInfoLines(lines);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2].value, "Ann1");
    EXPECT_EQ(lines[3].value, "Bob1");
    EXPECT_EQ(lines[4].value, "1000ms");
}

// An init action placed in the package is written with its values, and a reload plays them back.
TEST_F(ObjFiles, BothActionsAreWrittenAndReadBack) {
    std::string text = Shipped();
    const std::string init = "<aniActionObjInit name=\"Pose\" offset=\"100\" target=\"Ann1\"/>";
    // 12 is the length of "<aniActions>": the tag is replaced by itself followed by the init
    // element, so Pose becomes the first action of channel 0.
    text.replace(text.find("<aniActions>"), 12, "<aniActions>" + init);
    TAnimation* animation = Load(text);
    ASSERT_NE(animation, nullptr);
    TAniActions& first = animation->Sequences().At(0)->Channels().At(0)->Actions();
    auto* pose = dynamic_cast<TObjInitAniAction*>(first.At(0));
    ASSERT_NE(pose, nullptr);
    // Loading with a target fills one value per enabled element of Ann1, which is more than 12.
    ASSERT_GT(pose->Values().Count(), 12);
    TObjInitValue* tail = nullptr;
    for (int i = 0; i < pose->Values().Count(); ++i)
        if (pose->Values().At(i)->GetName() == "Ann1.joint.Tail.angle.z") tail = pose->Values().At(i);
    ASSERT_NE(tail, nullptr);
    // The text is saved with four decimals, as the expected "33.2500" below shows.
    tail->SetValueText("33.25");
    package->SetModified();
    // SetModified comes first, so that the package has changes to write.
    ASSERT_TRUE(package->SavePackage(false));
    const std::string saved = qvtest::ReadFile(file);
    for (const char* part :
         {"<aniActionObjInit name=\"Pose\" offset=\"100\" target=\"Ann1\">", "<ObjInitValues>",
          "<ObjInitValue aniElm=\"Ann1.joint.Tail.angle.z\" value=\"33.2500\"/>",
          "<ObjInitValue aniElm=\"Ann1.joint.Tail.visible\" value=\"true\"/>",
          "<aniActionObjFollow name=\"Follow\" target=\"Ann1\" source=\"Bob1\" duration=\"1000\">",
          "<ObjFollowMap source=\"Bob1.joint.Neck.angle.y\" target=\"Ann1.joint.Neck.angle.y\"/>"})
        EXPECT_NE(saved.find(part), std::string::npos) << part << "\n" << saved;
    // Every package is closed before the reload, so the package is read from the saved file.
    manager.CloseAll(true, true, false, nullptr);
    package = manager.LoadPackageFile(file.string(), false, true);
    ASSERT_NE(package, nullptr);
    animation = dynamic_cast<TAnimations*>(package->Container(TStdContainer::Animations))->At(0);
    pose = dynamic_cast<TObjInitAniAction*>(animation->Sequences().At(0)->Channels().At(0)->Actions().At(0));
    ASSERT_NE(pose, nullptr);
    // A freshly loaded package does not count as modified.
    EXPECT_FALSE(package->IsModified());
    // 200 lies past the action's offset of 100, so the reloaded value has been written.
    animation->EvaluateFrameBody(200);
    EXPECT_DOUBLE_EQ(At(*animation, "Ann1.joint.Tail.angle.z"), 33.25);
}

// A wave written once for Bob1's neck plays for Ann1 (another actor: joints matched by name) and for
// Cat1 (Bob's actor) through the maps of two references, one after the other; Bob1 himself stays still.
TEST_F(ObjFiles, AWaveWrittenOnceForOneCharacterPlaysForTwoOthersThroughMaps) {
    // Only the maps of two sequence references move Ann1 and Cat1: Bob1 is never written, even
    // though the wave names his neck.
    std::string text = Shipped();
    // A replace of length 0 inserts Cat1, a second character of Bob's actor, before the closing
    // tag.
    text.replace(text.find("   </Characters>"), 0,
                 "    <Character name=\"Cat1\" actorName=\"Bob\" init2Rest=\"true\"/>\n");
    const size_t channels = text.find("<channels>");
    // Everything from the first "<channels>" up to its closing tag becomes one channel R holding
    // two references to Wave, the second offset by 2000, each mapping Bob1 onto another character.
    text.replace(channels, text.find("</channels>") - channels,
                 "<channels><channel name=\"R\"><aniActions>"
                 "<aniActionSeqRef name=\"Ann waves\" sequence=\"Wave\"><Mappings>"
                 "<Mapping from=\"Ann1\" to=\"Bob1\"/></Mappings></aniActionSeqRef>"
                 "<aniActionSeqRef name=\"Cat waves\" offset=\"2000\" sequence=\"Wave\"><Mappings>"
                 "<Mapping from=\"Cat1\" to=\"Bob1\"/></Mappings></aniActionSeqRef>"
                 "</aniActions></channel>");
    // The Wave sequence moves Bob1's neck x to 60 over 1000 ms and is inserted before the closing
    // sequences tag.
    text.replace(
        text.find("   </sequences>"), 0,
        "    <sequence name=\"Wave\" duration=\"1000\" nonStop=\"false\"><channels><channel name=\"W\">"
        "<aniActions><aniActionMoveTo name=\"Up\" target=\"Bob1.joint.Neck.angle.x\" value=\"60.0000\" "
        "duration=\"1000\"/></aniActions></channel></channels></sequence>\n");
    TAnimation* animation = Load(text);
    ASSERT_NE(animation, nullptr);
    // Cat1 is found by the same joint path as Bob1, since both use Bob's actor.
    auto* cat = static_cast<TAniElmAna*>(animation->Elements().FindElement("Cat1.joint.Neck.angle.x"));
    ASSERT_NE(cat, nullptr);
    struct Case {
        double at, ann, cat;
    };
    // Ann's reference starts at 0, so her neck is at 30 at 500 and stays at 60 from 1000 on. Cat's
    // starts at 2000, giving 30 at 2500 and 60 at 3000.
    for (const Case& c : {Case{500, 30, 0}, Case{1000, 60, 0}, Case{2500, 60, 30}, Case{3000, 60, 60}}) {
        animation->EvaluateFrameBody(c.at);
        EXPECT_DOUBLE_EQ(At(*animation, "Ann1.joint.Neck.angle.x"), c.ann) << "at " << c.at;
        EXPECT_DOUBLE_EQ(cat->Value(), c.cat) << "at " << c.at;
        EXPECT_DOUBLE_EQ(At(*animation, "Bob1.joint.Neck.angle.x"), 0) << "at " << c.at;
        EXPECT_DOUBLE_EQ(At(*animation, "Ann1.joint.Tail.angle.x"), 0) << "at " << c.at;
    }
}

// ---- qvx -------------------------------------------------------------------------------------------------

TEST(ObjectActionsEvalCommand, QvxEvaluatesFollowingAsTheStudioPlaysIt) {
    // At 2 fps, frame n is at 500n ms, so frames 0 to 5 cover 0 to 2500 and repeat the values of
    // the duration-1000 cases above.
    const qvtest::TQvxResult r =
        qvtest::RunQvx({"anim", "eval", (qvtest::DataDir() / "packages/follow.qpk").string(), "--animation",
                        "A", "--element", "Bob1.joint.Neck.angle.y", "--element", "Ann1.joint.Neck.angle.y",
                        "--element", "Ann1.joint.Tail.angle.y", "--frames", "0:5"});
    ASSERT_EQ(r.code, 0) << r.err;
    // One header line names the animation, then a tab-separated table has a header row and one row
    // per frame.
    EXPECT_EQ(r.out,
              "animation \"A\": 2 fps, 8 frames\n"
              "frame\ttime\tBob1.joint.Neck.angle.y\tAnn1.joint.Neck.angle.y\tAnn1.joint.Tail.angle.y\n"
              "0\t0\t0\t0\t0\n1\t500\t22.5\t22.5\t0\n2\t1000\t45\t45\t0\n3\t1500\t67.5\t45\t0\n"
              "4\t2000\t90\t45\t0\n5\t2500\t90\t45\t0\n");
}

// The package that measures following and references: the followers copy the leader.
TEST(BenchFollowPackage, QvxWritesItAndEvaluatesIt) {
    qvtest::TTempDir dir;
    const std::string file = (dir.Path() / "follow.qpk").string();
    // bench-package writes a package with the given numbers of followers and references and
    // reports it in one line.
    const qvtest::TQvxResult made =
        qvtest::RunQvx({"anim", "bench-package", file, "--follow", "--followers", "3", "--references", "4"});
    ASSERT_EQ(made.code, 0) << made.err;
    EXPECT_EQ(made.out, "wrote " + file +
                            ": animation \"Bench\", 3 characters following a leader, a sequence referenced 4 "
                            "times with item maps\n");
    const qvtest::TQvxResult r =
        qvtest::RunQvx({"--json", "anim", "eval", file, "--animation", "Bench", "--frames", "3:3",
                        "--element", "Leader.joint.J2.angle.y", "--element", "F3.joint.J2.angle.y"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The JSON output lists the requested elements' values in order: the leader first, then F3.
    const size_t values = r.out.find("\"values\": [");
    ASSERT_NE(values, std::string::npos) << r.out;
    // 11 is the length of "\"values\": [", so the list runs from just after the bracket up to the
    // closing one.
    const std::string list = r.out.substr(values + 11, r.out.find(']', values) - values - 11);
    const size_t comma = list.find(", ");
    ASSERT_NE(comma, std::string::npos) << r.out;
    // The follower equals the leader at frame 3, and that value is not 0, so the leader has moved
    // and F3 has followed.
    EXPECT_EQ(list.substr(0, comma), list.substr(comma + 2)) << r.out;
    EXPECT_NE(list.substr(0, comma), "0") << r.out;
    // --bench evaluates the animation and reports a frame rate.
    const qvtest::TQvxResult bench =
        qvtest::RunQvx({"--json", "anim", "eval", file, "--animation", "Bench", "--bench"});
    ASSERT_EQ(bench.code, 0) << bench.err;
    EXPECT_NE(bench.out.find("\"frames_per_second\": "), std::string::npos) << bench.out;
}

} // namespace
} // namespace qv::test
