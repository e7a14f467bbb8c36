// The sequence reference: playing another sequence (to its end, for a duration, repeated), nesting, the
// circular reference, item maps linked while the referenced sequence runs, name forms, package files and
// the upgrade of maps stored by packages older than 1.1.

#include "anim/object_refs.h"
#include "anim/seqref_action.h"
#include "anim_bench.h"
#include "app/message_keys.h"
#include "model/package.h"
#include "tests/anim/package_files_fixture.h"
#include "tests/support/qvx_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qv::test {
namespace {

// Fixture for the sequence-reference tests: each test starts from an animation named "A" whose
// main sequence "Main" has 2 channels and is 4000 ms long, with the reference action kind already
// registered.
class SeqRef : public AnimBench {
protected:
    SeqRef() {
        // The reference kind is registered first, so Add<TSeqRefAniAction> and the class-manager
        // lookup by "aniActionSeqRef" can find it.
        RegisterSeqRefAction();
        animation->NameField() = "A";
        main = &NewSequence(2, 4000);
        main->SetName("Main");
        animation->SetMainSequence(main);
    }
    // Makes a 2-channel sequence for a reference to play. Non-stop is switched off so the sequence
    // ends at `length` ms.
    TSequence& Played(const std::string& name, int32_t length) {
        TSequence& s = NewSequence(2, length);
        s.SetName(name);
        s.SetNonStop(false);
        return s;
    }
    // Adds a reference to `in` at the given channel and offset, and points it at `played`.
    // EXPECT_TRUE flags a refused SetSequence, such as a circular one, without stopping the test.
    // The action is returned for further setup.
    TSeqRefAniAction& Ref(TSequence& in, int channel, int32_t offset, TSequence* played) {
        auto& a = Add<TSeqRefAniAction>(in, channel, offset);
        EXPECT_TRUE(a.SetSequence(played));
        return a;
    }

    // Points into the fixture's animation; it is set once in the constructor.
    TSequence* main = nullptr;
};

TEST_F(SeqRef, IsCreatedByTheClassManagerAtItsRank) {
    const TAniActionClassManager& classes = AniActionClasses();
    // The class found under the stored element name must be the action's own item class object.
    const TPackageItemClass* cls = classes.Find("aniActionSeqRef");
    ASSERT_EQ(cls, &TSeqRefAniAction::kItemClass);
    TAniActions& actions = main->Channels().At(0)->Actions();
    // Created through the generic action list, so the new action carries only its class defaults.
    TAniAction& a = actions.CreateAction(nullptr, *cls, 0, nullptr, 0);
    auto* ref = dynamic_cast<TSeqRefAniAction*>(&a);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->EvalKind(), aekSequenceRef);
    EXPECT_EQ(ref->Maps().Count(), 0);
    // -1 means that no duration has been set.
    EXPECT_EQ(ref->Duration(), -1);
    EXPECT_FALSE(ref->IsActive()) << "no sequence yet";
    EXPECT_EQ(ref->GetStatus().messageKey, mkObjErrSeqNotFound);
}

// Plays the referenced sequence at its own base time, for its length, a set duration or repeated.
TEST_F(SeqRef, PlaysTheSequenceOnceForADurationOrInALoop) {
    TAnaVariable& x = NewVariable("X");
    TSequence& w = Played("W", 500);
    // W's only action ramps X from 0 to 10 over W's first 500 ms, so each expected value is 10 ×
    // (ms into the current run) / 500.
    AddOn<TRampTestAction>(w, 0, 0, x, 10, 500);
    // Traces from the ramp: at 1250 the run is 250 ms in, giving 5. At 1750 without loop W has
    // ended and the ramp holds 10. With loop, 1750 is 250 ms into the second run, giving 5, and
    // 3100 is 2100 = 4×500 + 100 ms in, giving 2. A looped 1000 ms duration gives 5 at 1750 and,
    // once past it at 2250, 10. Without loop, the 200 ms duration still gives 5 at 1250. At 900
    // the reference has not started, so 0.
    struct Case {
        bool loop;
        int32_t duration;
        double at;
        double expected;
    };
    // The reference starts at 1000 ms; the ramp reaches 10 after 500 ms of each run.
    for (const Case& c : {Case{false, -1, 1250, 5}, Case{false, -1, 1750, 10}, Case{true, -1, 1750, 5},
                          Case{true, -1, 3100, 2}, Case{true, 1000, 1750, 5}, Case{true, 1000, 2250, 10},
                          Case{false, 200, 1250, 5}, Case{false, -1, 900, 0}}) {
        // A fresh reference per case, always at 1000 ms on channel 0, so no setting carries over
        // from the previous case.
        TSeqRefAniAction& ref = Ref(*main, 0, 1000, &w);
        ref.SetLoop(c.loop);
        ref.SetDuration(c.duration);
        // Resets X, so a case where nothing plays shows 0 instead of the previous case's value.
        x.AnaElement().SetValue(0);
        animation->EvaluateAt(c.at);
        EXPECT_NEAR(Value(x), c.expected, 1e-9)
            << "loop " << c.loop << " duration " << c.duration << " at " << c.at;
        // Removed again, so the next case's reference is the only one at 1000 on channel 0.
        main->Channels().At(0)->Actions().DeleteAction(ref);
    }
}

// "to" is linked onto "from" while the referenced sequence runs: what it writes into Bob reaches Ann.
TEST_F(SeqRef, MapsAreLinkedWhileTheReferencedSequenceRunsAndUnlinkedAtItsEnds) {
    TAnaVariable& ann = NewVariable("Ann");
    TAnaVariable& bob = NewVariable("Bob");
    TAnaVariable& cid = NewVariable("Cid");
    // Wave is 1000 ms long and writes 5 into Bob 100 ms after it starts.
    TSequence& wave = Played("Wave", 1000);
    AddOn<TSetTestAction>(wave, 0, 100, bob, 5);
    TSeqRefAniAction& forAnn = Ref(*main, 0, 1000, &wave);
    ASSERT_NE(forAnn.AddMap(&ann, &bob), nullptr);
    // The same Wave is played again from 2000 on channel 1, with Cid in Bob's place. Wave's single
    // write therefore reaches a different variable for each reference.
    TSeqRefAniAction& forCid = Ref(*main, 1, 2000, &wave);
    ASSERT_NE(forCid.AddMap(&cid, &bob), nullptr);
    // The main sequence writes Bob itself after the first reference's actions.
    AddOn<TSetTestAction>(*main, 0, 1500, bob, 1);
    // Traces: at 1050 Wave is 50 ms in and has not written. At 1100 its write reaches Ann only. At
    // 1600 Main's own write sets Bob to 1 while Ann keeps 5. At 2200 the second run is 200 ms in,
    // so Cid gets 5, and Ann still shows 5 after her run has ended.
    struct Case {
        double at, ann, bob, cid;
    };
    for (const Case& c :
         {Case{1050, 0, 0, 0}, Case{1100, 5, 0, 0}, Case{1600, 5, 1, 0}, Case{2200, 5, 1, 5}}) {
        // All three start at 0 in each case, so every expected value comes from this one
        // evaluation.
        for (TAnaVariable* v : {&ann, &bob, &cid})
            v->AnaElement().SetValue(0);
        animation->EvaluateAt(c.at);
        EXPECT_DOUBLE_EQ(Value(ann), c.ann) << "at " << c.at;
        EXPECT_DOUBLE_EQ(Value(bob), c.bob) << "at " << c.at;
        EXPECT_DOUBLE_EQ(Value(cid), c.cid) << "at " << c.at;
        // A LinkTop of -1 shows that no element still carries a link once EvaluateAt has returned.
        for (TAnaVariable* v : {&ann, &bob, &cid})
            EXPECT_EQ(v->AnaElement().LinkTop(), -1) << "unlinked after the evaluation";
    }
    // A map's name is its from and to items joined by " -> ".
    EXPECT_EQ(forAnn.Maps().At(0)->GetName(), "Ann -> Bob");
}

TEST_F(SeqRef, MapsAreRefusedWhenIncompleteIncompatibleOrNotUnique) {
    TAnaVariable& ann = NewVariable("Ann");
    TAnaVariable& bob = NewVariable("Bob");
    TAnaVariable& cid = NewVariable("Cid");
    // A binary variable, paired with an analogue one in the incompatible case.
    auto& flag = animation->Variables().Binary().AddVariable();
    flag.SetItemName("Flag");
    TSeqRefAniAction& ref = Ref(*main, 0, 0, &Played("W", 100));
    // This first map, Ann -> Bob, is the one the uniqueness cases collide with.
    ASSERT_NE(ref.AddMap(&ann, &bob), nullptr);
    struct Case {
        TAnimationElmAwareItem *from, *to;
        int key;
    };
    // Cid -> Bob fails because Bob is already the to of Ann -> Bob. Ann -> Cid fails because Ann
    // is already a from. Bob -> Cid is accepted, so an item may be the to of one map and the from
    // of another.
    for (const Case& c :
         {Case{nullptr, &cid, mkObjErrFromNotFound}, Case{&cid, nullptr, mkObjErrToNotFound},
          Case{&cid, &flag, mkObjErrObjsIncompatible}, Case{&cid, &bob, mkObjErrMappingNotUnique},
          Case{&ann, &cid, mkObjErrMappingNotUnique}, Case{&bob, &cid, -1}}) {
        // -2 is neither a message key nor the success value -1, so the check below proves that
        // AddMap wrote the error.
        int error = -2;
        TSeqRefMap* map = ref.AddMap(c.from, c.to, &error);
        EXPECT_EQ(error, c.key);
        // A map is returned exactly when the error is -1.
        EXPECT_EQ(map != nullptr, c.key == -1);
    }
    // Only Ann -> Bob and Bob -> Cid were kept.
    EXPECT_EQ(ref.Maps().Count(), 2);
    // A map whose item goes shows its error.
    TSeqRefMap& second = *ref.Maps().At(1);
    EXPECT_TRUE(second.GetStatus().ok);
    // SetTexts(from, to) sets the map by names, and the status follows. An unknown to, an unknown
    // from, and an analogue–binary pair each give their own key.
    second.SetTexts("Bob", "Nobody");
    EXPECT_EQ(second.GetStatus().messageKey, mkObjErrToNotFound);
    second.SetTexts("Nobody", "Cid");
    EXPECT_EQ(second.GetStatus().messageKey, mkObjErrFromNotFound);
    second.SetTexts("Bob", "Flag");
    EXPECT_EQ(second.GetStatus().messageKey, mkObjErrObjsIncompatible);
}

// Main plays Outer for Ann (standing in for Bob); Outer plays Inner for Bob (standing in for Cid): what
// Inner writes into Cid reaches Ann.
TEST_F(SeqRef, NestsTwoDeepWithTheMapsOfEveryLevel) {
    TAnaVariable& ann = NewVariable("Ann");
    TAnaVariable& bob = NewVariable("Bob");
    TAnaVariable& cid = NewVariable("Cid");
    TSequence& outer = Played("Outer", 2000);
    TSequence& inner = Played("Inner", 1000);
    // Inner writes 7 into Cid 200 ms after it starts. Outer writes 3 into Bob on its channel 1 at
    // 100 ms.
    AddOn<TSetTestAction>(inner, 0, 200, cid, 7);
    AddOn<TSetTestAction>(outer, 1, 100, bob, 3);
    // Outer runs from 1000 with Ann in Bob's place. Inner runs from 1500 (1000 + 500) with Bob in
    // Cid's place.
    Ref(*main, 0, 1000, &outer).AddMap(&ann, &bob);
    Ref(outer, 0, 500, &inner).AddMap(&bob, &cid);
    // At 1600 Outer is 600 ms in, so its write of 3 has reached Ann, while Inner is only 100 ms
    // in.
    animation->EvaluateAt(1600);
    EXPECT_DOUBLE_EQ(Value(ann), 3) << "Inner has not written yet";
    // At 1700 Inner is 200 ms in. Its write to Cid goes to Bob through Inner's map and on to Ann
    // through Outer's map, so Ann shows 7 and neither Bob nor Cid is touched.
    animation->EvaluateAt(1700);
    EXPECT_DOUBLE_EQ(Value(ann), 7);
    EXPECT_DOUBLE_EQ(Value(bob), 0);
    EXPECT_DOUBLE_EQ(Value(cid), 0);
    // Inner played on its own from Main writes Cid itself.
    Ref(*main, 1, 3000, &inner);
    animation->EvaluateAt(3300);
    EXPECT_DOUBLE_EQ(Value(cid), 7);
}

TEST_F(SeqRef, ACircularReferenceIsRefused) {
    TSequence& a = Played("SA", 1000);
    TSequence& b = Played("SB", 1000);
    // Main plays SA and SA plays SB; `back` sits in SB with no sequence yet.
    TSeqRefAniAction& toB = Ref(a, 0, 0, &b);
    Ref(*main, 0, 0, &a);
    auto& back = Add<TSeqRefAniAction>(b, 0, 0);
    TSequence& c = Played("SC", 1000);
    // Main plays SA, which plays SB: none of them may be played from SB.
    for (TSequence* s : {&a, &b, main, &c}) {
        EXPECT_EQ(back.WouldBeCircular(s), s != &c) << s->GetName();
        EXPECT_EQ(back.SetSequence(s), s == &c) << s->GetName();
    }
    // The name-based setter runs the same check and leaves SC in place.
    EXPECT_FALSE(back.SetSequenceByName("SA"));
    EXPECT_EQ(back.Sequence(), &c);
    // The property row refuses it too.
    TQVXObjectData& row = *back.Data().ChildAt(3);
    EXPECT_FALSE(row.Edit("SB"));
    EXPECT_FALSE(toB.SetSequence(&a)) << "itself";

    // A cycle that comes from a file (names set behind the checks) stops playback with the message.
    std::string told;
    animation->onCircularReference = [&](const std::string& message) { told = message; };
    // Back is cleared, then the name is written straight into its data. ResolveReferences turns
    // that name into SA, as the assert confirms.
    back.SetSequence(nullptr);
    back.Data().sequence = "SA";
    back.ResolveReferences();
    ASSERT_EQ(back.Sequence(), &a);
    // The schedule is marked dirty before evaluating, so this evaluation takes up the reference
    // just resolved. The cycle is then reported through onCircularReference.
    animation->MarkScheduleDirty();
    animation->EvaluateAt(100);
    EXPECT_EQ(told, "Sequence \"SA\" refers to itself through other sequences. Playback has been stopped.");
}

TEST_F(SeqRef, TheSequenceFollowsRenamesAndDeletion) {
    TAnaVariable& x = NewVariable("X");
    TSequence& w = Played("W", 1000);
    AddOn<TSetTestAction>(w, 0, 0, x, 4);
    TSeqRefAniAction& ref = Ref(*main, 0, 0, &w);
    EXPECT_TRUE(ref.GetStatus().ok);
    EXPECT_EQ(ref.SequenceName(), "W");
    // SequenceName reads the sequence's current name, so the rename shows at once.
    w.SetName("Walk");
    EXPECT_EQ(ref.SequenceName(), "Walk");
    std::vector<TCustomGenImpAniAction::TInfoLine> lines;
    ref.GetInfoLines(lines);
    // Five info lines. Index 2 carries the current sequence name and index 3 the mkNonStop
    // caption.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2].value, "Walk");
    EXPECT_EQ(lines[3].value, KeyText(mkNonStop));
    animation->EvaluateAt(10);
    EXPECT_DOUBLE_EQ(Value(x), 4);
    x.AnaElement().SetValue(0);
    // Deleting W clears the reference's sequence, its name and its active state.
    animation->Sequences().DeleteSequence(w);
    EXPECT_EQ(ref.Sequence(), nullptr);
    EXPECT_EQ(ref.SequenceName(), "");
    EXPECT_EQ(ref.GetStatus().messageKey, mkObjErrSeqNotFound);
    EXPECT_FALSE(ref.IsActive());
    // X was reset to 0 above, so a 0 here shows that W's set action no longer ran.
    animation->EvaluateAt(10);
    EXPECT_DOUBLE_EQ(Value(x), 0) << "dropped out of the schedule";
}

// ---- Package files ---------------------------------------------------------------------------------------

std::string PackageText(const std::string& version, const std::string& actions) {
    // Builds a package text with the given structure version. It holds animation "A" with analogue
    // variables Ann and Bob, and sequence S (4000 ms) whose channel C holds `actions`. It also
    // holds sequence W (1000 ms, not non-stop) with an empty channel, and playback starts S. The
    // variables container uses its stored element name, anaVarialbes.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<QuarvenithPackage "
           "strucVer=\"" +
           version +
           "\">\r\n<Animations><animation name=\"A\"><variables><anaVarialbes><variable name=\"Ann\"/>"
           "<variable name=\"Bob\"/></anaVarialbes></variables><sequences>"
           "<sequence name=\"S\" duration=\"4000\"><channels><channel name=\"C\"><aniActions>" +
           actions +
           "</aniActions></channel></channels></sequence><sequence name=\"W\" duration=\"1000\" "
           "nonStop=\"false\">"
           "<channels><channel name=\"C\"><aniActions/></channel></channels></sequence></sequences>"
           "<Playback sequence=\"S\" fps=\"2\"/></animation></Animations></QuarvenithPackage>\r\n";
}

// Fixture that loads such packages through the package manager. Each case writes the file, loads
// it, and closes everything before the next case.
class SeqRefFiles : public PackageFilesTest {
protected:
    std::filesystem::path Write(const std::string& version, const std::string& actions) {
        // Written as pk.qpk; the tests expect "pk:A:W" to name a sequence in this package.
        const std::filesystem::path file = tmp.Path() / "prj" / "pk.qpk";
        // Binary mode keeps the \r\n line ends exactly as they are in the text.
        std::ofstream(file, std::ios::binary) << PackageText(version, actions);
        return file;
    }
    TAnimation* Load(const std::filesystem::path& file) {
        package = manager.LoadPackageFile(file.string(), false, true);
        // A failed load leaves package null and returns null, which the tests assert on.
        if (!package) return nullptr;
        auto& animations = *dynamic_cast<TAnimations*>(package->Container(TStdContainer::Animations));
        // The first animation, which is the only one in the written packages.
        return animations.At(0);
    }
    static TSeqRefAniAction* Action(TAnimation& a) {
        TAniActions& actions = a.Sequences().At(0)->Channels().At(0)->Actions();
        // The first sequence's first channel must hold exactly one action, and it must be a
        // reference; anything else gives null.
        return actions.Count() == 1 ? dynamic_cast<TSeqRefAniAction*>(actions.At(0)) : nullptr;
    }
    bool Reported(const std::string& text) const {
        // Exact text comparison against every problem in the load report.
        for (const auto& problem : package->LoadReport().problems)
            if (problem.text == text) return true;
        return false;
    }

    // Set by Load. Reported dereferences it, so it is only called after a Load.
    TQVXPackage* package = nullptr;
};

TEST_F(SeqRefFiles, SequenceNamesResolveInTheirThreeForms) {
    // A bare name matches W in any letter case ("w"). "A:W" adds the animation and "pk:A:W" adds
    // the package as well. Naming another animation, another package or an unknown sequence fails.
    struct Case {
        const char* stored;
        bool resolves;
    };
    for (const Case& c : {Case{"W", true}, Case{"w", true}, Case{"A:W", true}, Case{"pk:A:W", true},
                          Case{"B:W", false}, Case{"other:A:W", false}, Case{"Nowhere", false}}) {
        // Structure version 1.2, so the upgrade of maps from older packages does not apply.
        const auto file =
            Write("1.2", std::string("<aniActionSeqRef name=\"R\" sequence=\"") + c.stored + "\"/>");
        TAnimation* animation = Load(file);
        ASSERT_NE(animation, nullptr) << c.stored;
        TSeqRefAniAction* a = Action(*animation);
        ASSERT_NE(a, nullptr) << c.stored;
        EXPECT_EQ(a->Sequence() != nullptr, c.resolves) << c.stored;
        EXPECT_EQ(a->IsActive(), c.resolves) << c.stored;
        if (c.resolves) {
            EXPECT_EQ(a->Sequence(), animation->Sequences().Find("W"));
        } else {
            // An unresolved name is cleared from the data, and the load report quotes the stored
            // text.
            EXPECT_EQ(a->Data().sequence, "") << c.stored;
            EXPECT_TRUE(Reported(std::string("Sequence \"") + c.stored +
                                 "\" not found in animation \"A\", reference cleared."))
                << c.stored;
            EXPECT_EQ(a->GetStatus().messageKey, mkObjErrSeqNotFound);
        }
        // Closes the package, so the next case loads the same path afresh.
        manager.CloseAll(true, true, false, nullptr);
    }
}

TEST_F(SeqRefFiles, TheActionAndItsMapsAreReadAndWrittenBack) {
    // One reference with offset, sequence, duration and loop set, and one map.
    const std::string stored = "<aniActionSeqRef name=\"R\" offset=\"500\" sequence=\"W\" duration=\"2000\" "
                               "loop=\"true\"><Mappings><Mapping from=\"Ann\" to=\"Bob\"/></Mappings>"
                               "</aniActionSeqRef>";
    const auto file = Write("1.2", stored);
    TAnimation* animation = Load(file);
    ASSERT_NE(animation, nullptr);
    TSeqRefAniAction* a = Action(*animation);
    ASSERT_NE(a, nullptr);
    // Loading alone leaves the package unmodified.
    EXPECT_FALSE(package->IsModified());
    EXPECT_EQ(a->Offset(), 500);
    EXPECT_EQ(a->Duration(), 2000);
    EXPECT_TRUE(a->Loop());
    ASSERT_EQ(a->Maps().Count(), 1);
    EXPECT_TRUE(a->Maps().At(0)->IsComplete());
    EXPECT_EQ(a->Maps().At(0)->GetName(), "Ann -> Bob");
    package->SetModified();
    ASSERT_TRUE(package->SavePackage(false));
    const std::string saved = qvtest::ReadFile(file);
    // The saved text must hold the element with its attributes in this same order, and the map as
    // it was read.
    for (const char* part :
         {"<aniActionSeqRef name=\"R\" offset=\"500\" sequence=\"W\" duration=\"2000\" loop=\"true\">",
          "<Mapping from=\"Ann\" to=\"Bob\"/>"})
        EXPECT_NE(saved.find(part), std::string::npos) << saved;
}

// Packages older than 1.1 wrote a map's item with one piece more: the piece before the name is dropped.
TEST_F(SeqRefFiles, MapsOfPackagesOlderThan11AreUpgraded) {
    // Traces: in 1.0, "A:Ann" drops "A:" and reads "Ann", "pk:A:Bob" drops "A:" and reads
    // "pk:Bob", and the package becomes modified. In 1.0, texts with no extra piece are left
    // alone. In 1.2, "A:Ann" is kept as written and nothing is modified.
    struct Case {
        const char *version, *from, *to, *readFrom, *readTo;
        bool modified;
    };
    for (const Case& c : {Case{"1.0", "A:Ann", "pk:A:Bob", "Ann", "pk:Bob", true},
                          Case{"1.0", "Ann", "Bob", "Ann", "Bob", false},
                          Case{"1.2", "A:Ann", "Bob", "A:Ann", "Bob", false}}) {
        const auto file =
            Write(c.version, std::string("<aniActionSeqRef name=\"R\" sequence=\"W\"><Mappings>"
                                         "<Mapping from=\"") +
                                 c.from + "\" to=\"" + c.to + "\"/></Mappings></aniActionSeqRef>");
        TAnimation* animation = Load(file);
        ASSERT_NE(animation, nullptr);
        TSeqRefAniAction* a = Action(*animation);
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(a->Maps().Count(), 1);
        TSeqRefMap& map = *a->Maps().At(0);
        // A resolved from shows its text as is. An unresolved one gets a "?" in front, so it can
        // never equal the expected text.
        EXPECT_EQ(map.From() != nullptr ? map.FromText() : std::string("?") + map.FromText(), c.readFrom)
            << c.version << " " << c.from;
        // A resolved to reads "Bob"; an unresolved one must keep the upgraded text.
        if (map.To())
            EXPECT_EQ(map.ToText(), "Bob");
        else
            EXPECT_EQ(map.ToText(), c.readTo);
        // The package is modified only when an upgrade changed a stored text.
        EXPECT_EQ(package->IsModified(), c.modified) << c.version << " " << c.from;
        manager.CloseAll(true, true, false, nullptr);
    }
}

// ---- qvx -------------------------------------------------------------------------------------------------

// A wave written once for Bob plays for Ann through a map, then for Bob himself, in a loop. Ended actions
// go on writing their end values (through the map of their reference), so Ann keeps her raised arm.
TEST(SeqRefEvalCommand, QvxPlaysReferencesWithTheirMapsAsTheStudioDoes) {
    qvtest::TTempDir dir;
    const std::filesystem::path file = dir.Path() / "wave.qpk";
    // Main (3000 ms at 4 fps) plays Wave for 1000 ms from 0 with Ann in Bob's place, then plays
    // Wave in a loop for Bob himself from 1000. Wave moves Bob.value to 40 over 500 ms. Both
    // variables are set back to their rest before each evaluation.
    std::ofstream(file, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
           "<QuarvenithPackage strucVer=\"1.2\">\r\n<Animations><animation name=\"A\">"
           "<Playback sequence=\"Main\" fps=\"4\"/><variables><anaVarialbes>"
           "<variable name=\"Ann\" init2Rest=\"true\"/><variable name=\"Bob\" init2Rest=\"true\"/>"
           "</anaVarialbes></variables><sequences><sequence name=\"Main\" duration=\"3000\"><channels>"
           "<channel name=\"C\"><aniActions><aniActionSeqRef name=\"Ann waves\" sequence=\"A:Wave\" "
           "duration=\"1000\"><Mappings><Mapping from=\"Ann\" to=\"Bob\"/></Mappings></aniActionSeqRef>"
           "<aniActionSeqRef name=\"Bob waves\" offset=\"1000\" sequence=\"Wave\" loop=\"true\"/>"
           "</aniActions></channel></channels></sequence>"
           "<sequence name=\"Wave\" duration=\"500\" nonStop=\"false\"><channels><channel name=\"W\">"
           "<aniActions><aniActionMoveTo name=\"Up\" target=\"Bob.value\" value=\"40.0000\" "
           "duration=\"500\"/></aniActions></channel></channels></sequence>"
           "</sequences></animation></Animations></QuarvenithPackage>\r\n";
    // Evaluates frames 0 to 10 of animation A and prints Ann.value and Bob.value for each frame.
    const qvtest::TQvxResult r =
        qvtest::RunQvx({"anim", "eval", file.string(), "--animation", "A", "--element", "Ann.value",
                        "--element", "Bob.value", "--frames", "0:10"});
    // On a non-zero exit code, the error output is shown.
    ASSERT_EQ(r.code, 0) << r.err;
    // 12 frames make up 3000 ms at 4 fps, 250 ms apart. At frame 1, 250 ms into the 500 ms move,
    // Ann is halfway at 20. Bob stays 0 until his own run, which reaches halfway at 1250.
    EXPECT_EQ(r.out, "animation \"A\": 4 fps, 12 frames\nframe\ttime\tAnn.value\tBob.value\n"
                     "0\t0\t0\t0\n1\t250\t20\t0\n2\t500\t40\t0\n3\t750\t40\t0\n"
                     "4\t1000\t40\t0\n5\t1250\t40\t20\n6\t1500\t40\t40\n7\t1750\t40\t40\n"
                     "8\t2000\t40\t40\n9\t2250\t40\t40\n10\t2500\t40\t40\n");
}

} // namespace
} // namespace qv::test
