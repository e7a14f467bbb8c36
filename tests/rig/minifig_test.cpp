// The minifig generator over the starter library alone: the part lists, assembly, the written file and
// the generated actor, whose rest pose must put every part where the file places it.

#include "ldraw/ld_names.h"
#include "rig/actor_pose.h"
#include "rig/actors.h"
#include "rig/minifig.h"
#include "tests/rig/rig_fixture.h"

#include <fstream>
#include <map>
#include <sstream>

namespace qv::test {

namespace {

// Ends in a slash, as every call here passes the parts folder as a string ending in one.
std::string StarterParts() {
    return (qvtest::SourceDir() / "data/ldraw-starter/parts/").string();
}
std::string GeneratorFile() {
    return (qvtest::SourceDir() / "data/miniFigGen.xml").string();
}

} // namespace

// The constructor builds the part lists before each test, so the log lines it writes are already
// in logScope when a test starts.
class MiniFig : public RigBench {
protected:
    MiniFig() { man.BuildPartLists(GeneratorFile(), StarterParts(), index, *Log); }

    // The predicate tells Assemble whether a file exists in the starter parts folder, looked up
    // through the shared index.
    TMiniFig Assembled() {
        TMiniFig fig(man);
        fig.Assemble([this](const std::string& f) { return !index.FindFile(StarterParts(), f).empty(); });
        return fig;
    }
    std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TLDFolderIndex index;
    TMiniFigGenMan man;
};

TEST_F(MiniFig, TheListsComeFromTheGeneratorFileAndTheStarterParts) {
    EXPECT_TRUE(logScope.Has("Generating miniFig part lists from \"" + GeneratorFile() + "\""));
    EXPECT_TRUE(logScope.Has(" parts added"));
    // The defaults named by the generator file for these slots, each of which must be found among
    // the starter parts.
    const std::map<int, std::string> defaults{{mfsHead, "3626bp01.dat"},  {mfsTorso, "973p01.dat"},
                                              {mfsHips, "3815b.dat"},     {mfsLeftLeg, "3817c.dat"},
                                              {mfsRightLeg, "3816c.dat"}, {mfsLeftArm, "3819.dat"},
                                              {mfsRightHand, "3820.dat"}, {mfsHeadAso, "3901.dat"}};
    for (const auto& [slot, file] : defaults) {
        ASSERT_GE(man.DefaultCandidate(slot), 0) << MiniFigSlot(slot).element;
        EXPECT_EQ(man.Candidates(slot)[static_cast<size_t>(man.DefaultCandidate(slot))].fileName, file);
    }
    // No default is found for the neck accessory slot, so it starts as none.
    EXPECT_EQ(man.DefaultCandidate(mfsNeckAso), -1);
    std::vector<int> idx;
    // Entries filters the slot's list by the text and appends "(None)" for slots that may stay
    // empty; idx gets the candidate index of each entry, with -1 for "(None)".
    const auto entries = man.Entries(mfsHead, "grin", idx);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], "Minifig Head with Standard Grin Pattern (Blocked Hollow Stud) (3626bp01.dat)");
    EXPECT_EQ(entries[1], "(None)");
    EXPECT_EQ(idx[1], -1);
    // The torso filter matches nothing, and no "(None)" is added because a figure needs a torso.
    EXPECT_EQ(man.Entries(mfsTorso, "zzz", idx).size(), 0u); // the torso cannot be none
    // The same file again: nothing is rebuilt.
    man.BuildPartLists(GeneratorFile(), StarterParts(), index, *Log);
    // A second build from the same file writes no new heading line, so the lists are kept as they
    // were.
    EXPECT_EQ(logScope.Count("miniFig part lists"), 1);
}

TEST_F(MiniFig, AMissingGeneratorFileLeavesOnlyNone) {
    TMiniFigGenMan other;
    const std::string missing = (tmp / "none.xml").string();
    // A generator file that cannot be opened is logged and leaves every list empty.
    other.BuildPartLists(missing, StarterParts(), index, *Log);
    EXPECT_TRUE(logScope.Has("Failed opening \"" + missing + "\", all part lists are empty."));
    std::vector<int> idx;
    // With empty lists only the "(None)" entry remains, even for an empty filter.
    EXPECT_EQ(other.Entries(mfsHead, "", idx), std::vector<std::string>{"(None)"});
}

// Candidates are ordered by rank first and by file name within a rank: rank 0 for plain titles, 1
// for titles marked with "~", "_" or obsolete, 2 for moved ones, as the table at the end checks.
TEST_F(MiniFig, CurrentPartsComeBeforeObsoleteAndMovedOnes) {
    // A parts folder whose names sort the moved and obsolete heads first.
    const auto parts = tmp / "ordered/parts";
    std::filesystem::create_directories(parts);
    const std::pair<const char*, const char*> files[] = {
        {"3626a.dat", "0 ~Moved to 3626b\n"},
        {"3626ap01.dat", "0 ~Minifig Head with Smile (Obsolete)\n"},
        {"3626b.dat", "0 Minifig Head (Blocked Hollow Stud)\n"},
        {"3626bp01.dat", "0 Minifig Head with Standard Grin Pattern\n"},
        {"3626c.dat", "0 _Minifig Head Alias\n"},
        {"3626d.dat", "0 Minifig Head (Obsolete Mould)\n"},
    };
    for (const auto& [name, text] : files)
        qvtest::WriteFile(parts / name, text);
    // One slot, Head, whose Include mask takes all six files written above.
    qvtest::WriteFile(tmp / "ordered/gen.xml",
                      "<QuarvenithMiniFigGen><Head defColor=\"14\" default=\"3626b\">"
                      "<Include mask=\"3626*\"/></Head></QuarvenithMiniFigGen>");
    TLDFolderIndex ownIndex;
    TMiniFigGenMan own;
    own.BuildPartLists((tmp / "ordered/gen.xml").string(), parts.string() + "/", ownIndex, *Log);
    std::vector<int> idx;
    const std::vector<std::string> expected{
        "Minifig Head (Blocked Hollow Stud) (3626b.dat)",
        "Minifig Head with Standard Grin Pattern (3626bp01.dat)",
        "~Minifig Head with Smile (Obsolete) (3626ap01.dat)",
        "_Minifig Head Alias (3626c.dat)",
        "Minifig Head (Obsolete Mould) (3626d.dat)",
        "~Moved to 3626b (3626a.dat)",
        "(None)",
    };
    EXPECT_EQ(own.Entries(mfsHead, "", idx), expected);
    // Each entry still names its own candidate.
    ASSERT_EQ(idx.size(), expected.size());
    // Stops before the last entry, "(None)", whose index is -1 and names no candidate.
    for (size_t i = 0; i + 1 < idx.size(); ++i)
        EXPECT_NE(expected[i].find(own.Candidates(mfsHead)[static_cast<size_t>(idx[i])].fileName),
                  std::string::npos)
            << expected[i];
    // The filter keeps the order.
    EXPECT_EQ(own.Entries(mfsHead, "3626a", idx),
              (std::vector<std::string>{"~Minifig Head with Smile (Obsolete) (3626ap01.dat)",
                                        "~Moved to 3626b (3626a.dat)", "(None)"}));
    // Leading spaces and case are ignored: "  ~moved to 3815" ranks as moved, and "(obsolete)" in
    // lower case still ranks 1; an empty title ranks as current.
    for (const auto& [title, rank] : std::vector<std::pair<std::string, int>>{{"Minifig Torso", 0},
                                                                              {"~Moved to 973", 2},
                                                                              {"  ~moved to 3815", 2},
                                                                              {"~Minifig Hips", 1},
                                                                              {"Minifig Leg (obsolete)", 1},
                                                                              {"_Minifig Arm", 1},
                                                                              {"", 0}})
        EXPECT_EQ(MiniFigCandidateRank(title), rank) << title;
}

TEST(MiniFigRules, AnglesTransparencyAndJointRanges) {
    // Angles wrap into 0 to 359 from either side, for example 725 gives 725 - 720 = 5 and -90
    // gives -90 + 360 = 270.
    for (auto [in, out] : std::vector<std::pair<int, int>>{
             {0, 0}, {359, 359}, {360, 0}, {725, 5}, {-1, 359}, {-90, 270}, {-360, 0}, {-720, 0}})
        EXPECT_EQ(NormalizeMiniFigAngle(in), out) << in;
    // With transparency on, 4 gives 36 and 15 gives 47; with it off, those map back; 16, 71 and
    // colours already in the target form stay as they are.
    for (auto [colour, on, out] : std::vector<std::tuple<int, bool, int>>{{4, true, 36},
                                                                          {15, true, 47},
                                                                          {16, true, 16},
                                                                          {36, false, 4},
                                                                          {47, false, 15},
                                                                          {71, false, 71},
                                                                          {36, true, 36},
                                                                          {4, false, 4}})
        EXPECT_EQ(MiniFigTransparentColor(colour, on), out) << colour << " " << on;
    // The letter gives the axis (X is 0, Y is 1, letter case ignored) and the two numbers the
    // range; a letter alone leaves min at 9999, and an empty text gives axis -1.
    const TMiniFigJointRot y = TMiniFigJointRot::Parse("Y,-90,90");
    EXPECT_EQ(y.axis, 1);
    EXPECT_EQ(y.min, -90);
    EXPECT_EQ(y.max, 90);
    const TMiniFigJointRot x = TMiniFigJointRot::Parse("x");
    EXPECT_EQ(x.axis, 0);
    EXPECT_EQ(x.min, 9999);
    EXPECT_EQ(TMiniFigJointRot::Parse("").axis, -1);
}

// The default hands are alike in file and colour, so the writer emits one hand.ldr and the package
// gets a single hand part.
TEST_F(MiniFig, IdenticalHandsShareOneFileAndOnePart) {
    TMiniFig fig = Assembled();
    ASSERT_TRUE(fig.Ready());
    const std::string mpd = (tmp / "prj" / "minifig.mpd").string();
    TQVXPackage& package = NewPackage();
    const TMiniFigResult r = GenerateMiniFigActor(fig, man.names, package, mpd);
    ASSERT_TRUE(r.ok) << r.error;
    const std::string text = Read(mpd);
    // rfind with position 0 only matches at the very start, so this checks the file opens with the
    // main model header and the torso reference.
    EXPECT_EQ(
        text.rfind("0 FILE main.ldr\r\n0 //Generated by Quarvenith 1.2.\r\n\r\n1 16 0.0000 0.0000 0.0000 "
                   "1.0000 0.0000 0.0000 0.0000 1.0000 0.0000 0.0000 0.0000 1.0000 torso.ldr\r\n",
                   0),
        0u);
    size_t refs = 0;
    // For each " hand.ldr" line end, compares the start of that line with "1 16 ", counting
    // reference lines to the shared file; ++at moves the search past the match just found.
    for (size_t at = 0; (at = text.find(" hand.ldr\r\n", at)) != std::string::npos; ++at)
        refs += text.compare(text.rfind('\n', at) + 1, 5, "1 16 ") == 0;
    EXPECT_EQ(refs, 2u);
    EXPECT_EQ(text.find("leftHand.ldr"), std::string::npos);
    // The legs are a mirrored pair of files: two sub-models.
    EXPECT_NE(text.find("0 FILE leftLeg.ldr"), std::string::npos);
    EXPECT_NE(text.find("0 FILE rightLeg.ldr"), std::string::npos);
    TParts& parts = PartsOf(package);
    EXPECT_NE(parts.FindByName("minifigHand", true, false), nullptr);
    EXPECT_EQ(parts.FindByName("minifigLeftHand", true, false), nullptr);
    EXPECT_EQ(r.actor->Name(), "minifig");
    for (const char* joint : {"head", "leftArm", "leftHand", "rightArm", "rightHand", "leftLeg", "rightLeg"})
        EXPECT_NE(r.actor->FindJoint(joint), nullptr) << joint;
    // Hands hang on their arms rather than on the torso.
    EXPECT_EQ(r.actor->FindJoint("leftHand")->ParentJoint(), r.actor->FindJoint("leftArm"));
    // The head's Y rotation carries the min and max range from the generator file; the arm's X
    // rotation gets rmMod instead.
    const TDoubleValueObjData& headY = *r.actor->FindJoint("head")->Angles().Part(1);
    EXPECT_EQ(headY.RangeMode(), rmMinMax);
    EXPECT_EQ(headY.Min(), -90);
    EXPECT_EQ(headY.Max(), 90);
    EXPECT_EQ(r.actor->FindJoint("leftArm")->Angles().Part(0)->RangeMode(), rmMod);
}

TEST_F(MiniFig, WithoutHipsNoLegsAndWithoutNeckAccessoryTheHeadSitsAtTheNeck) {
    TMiniFig fig(man);
    // Choosing -1 sets a slot to none; without hips, the legs are not placed at all.
    fig.Choose(mfsHips, -1);
    fig.Choose(mfsNeckAso, -1);
    fig.Assemble({});
    EXPECT_FALSE(fig.states[mfsLeftLeg].placed);
    EXPECT_FALSE(fig.states[mfsRightLeg].placed);
    ASSERT_TRUE(fig.states[mfsHead].placed);
    // With nothing at the neck, the head is placed 24 units up the negative Y axis from the
    // origin.
    EXPECT_TRUE(Vec3SameWithin(MatrixGetTranslation(fig.states[mfsHead].matrix), Vec3(0, -24, 0), 1e-4));
    // With the airtanks the head stays where it was.
    fig.Choose(mfsNeckAso, man.FindCandidate(mfsNeckAso, "3838.dat"));
    // The airtanks are placed at the origin with an identity matrix and leave the head's place
    // unchanged.
    fig.Assemble({});
    EXPECT_TRUE(fig.states[mfsNeckAso].placed);
    EXPECT_TRUE(Vec3SameWithin(MatrixGetTranslation(fig.states[mfsHead].matrix), Vec3(0, -24, 0), 1e-4));
    EXPECT_TRUE(MatrixIsIdentity(fig.states[mfsNeckAso].matrix, 4));
}

// Every part of the actor at rest stands where the file places it (shifted so the centre is the origin).
TEST_F(MiniFig, TheRestPoseMatchesTheFilePartByPart) {
    TMiniFig fig(man);
    // Giving the right hand another colour makes the hands differ, so both hand joints lead to
    // separate parts.
    fig.SetColor(mfsRightHand, 1); // different hands: two hand parts
    fig.Choose(mfsHeadAso, man.FindCandidate(mfsHeadAso, "2446.dat"));
    fig.Choose(mfsHeadClipOn, man.FindCandidate(mfsHeadClipOn, "2447.dat"));
    fig.Choose(mfsNeckAso, man.FindCandidate(mfsNeckAso, "3838.dat"));
    fig.Assemble({});
    ASSERT_TRUE(fig.Ready());
    TQVXPackage& package = NewPackage();
    const TMiniFigResult r = GenerateMiniFigActor(fig, man.names, package, (tmp / "prj/fig.mpd").string());
    ASSERT_TRUE(r.ok) << r.error;
    // The actor's centre point sits at (0, 44, 0) in file coordinates; shift moves it to the
    // origin, the frame the posed matrices use.
    const TVec3 centre = r.actor->CenterPoint()->Position();
    EXPECT_TRUE(Vec3SameWithin(centre, Vec3(0, 44, 0), 1e-4));
    const TMatrix4 shift = MatrixTranslation(-centre.x, -centre.y, -centre.z);
    const std::map<std::string, int> slotOfJoint{{"head", mfsHead},         {"headClip", mfsHeadClipOn},
                                                 {"leftArm", mfsLeftArm},   {"rightArm", mfsRightArm},
                                                 {"leftHand", mfsLeftHand}, {"rightHand", mfsRightHand},
                                                 {"leftLeg", mfsLeftLeg},   {"rightLeg", mfsRightLeg}};
    TActorRenderHelper helper(*r.actor);
    helper.Pose();
    // Nine infos: the root for the torso plus the eight joints listed in slotOfJoint.
    ASSERT_EQ(helper.InfoCount(), 9);
    for (int i = 0; i < helper.InfoCount(); ++i) {
        const TJointInfo& info = helper.Info(i);
        const int slot = info.IsRoot() ? mfsTorso : slotOfJoint.at(info.Joint()->Name());
        // Each slot's file matrix followed by the shift to the centre, which the posed matrix of
        // its joint must equal.
        const TMatrix4 expected = MatrixMultiply(fig.states[static_cast<size_t>(slot)].matrix, shift);
        EXPECT_TRUE(MatrixSameWithin(info.Matrix(), expected, 3))
            << MiniFigSlot(slot).element << "\n"
            << MatrixToText(info.Matrix(), 3, true) << "\n"
            << MatrixToText(expected, 3, true);
    }
}

TEST_F(MiniFig, TemplatesSurviveTheSettingsAndMissingFilesSelectNone) {
    TMiniFig fig(man);
    fig.SetColor(mfsTorso, 2);
    // The second template gets a head accessory file that is not in the lists, to test applying it
    // below.
    man.templates.push_back(fig.MakeTemplate("Green"));
    man.templates.push_back(fig.MakeTemplate("Odd"));
    man.templates.back().file[mfsHeadAso] = "99999.dat";
    man.names.actorName = "hero";
    TKQXMLElement element("MiniFigGen");
    // Exchange with false writes the templates to the element and with true reads them back.
    man.Exchange(element, false);
    // After dropping the odd template and writing again, the loaded copy holds only one template,
    // so the element left over from the first write is removed.
    man.templates.pop_back(); // surplus elements go when saved again
    man.Exchange(element, false);
    TMiniFigGenMan loaded;
    loaded.Exchange(element, true);
    ASSERT_EQ(loaded.templates.size(), 1u);
    EXPECT_EQ(loaded.templates[0].name, "Green");
    EXPECT_EQ(loaded.templates[0].color[mfsTorso], 2);
    EXPECT_EQ(loaded.names.actorName, "hero");
    TMiniFigTemplate odd = man.templates[0];
    odd.file[mfsHeadAso] = "99999.dat";
    // The unknown file sets the head accessory to none, while the colours of the template still
    // apply.
    fig.ApplyTemplate(odd);
    EXPECT_EQ(fig.states[mfsHeadAso].index, -1);
    EXPECT_EQ(fig.states[mfsTorso].color, 2);
}

TEST_F(MiniFig, SavedTemplatesReuseTheirElementsInOrderAndANameAddedAgainReplaces) {
    TMiniFig fig(man);
    fig.SetColor(mfsTorso, 4);
    // AddTemplate returns the index of the template, appending a new name at the end.
    EXPECT_EQ(man.AddTemplate(fig.MakeTemplate("Red")), 0);
    EXPECT_EQ(man.AddTemplate(fig.MakeTemplate("Blue")), 1);
    fig.SetColor(mfsTorso, 1);
    // A name equal apart from case replaces the template at its old index and takes the new
    // spelling and colours, as the loaded copy shows.
    EXPECT_EQ(man.AddTemplate(fig.MakeTemplate("blue")), 1) << "the same name, ignoring case";
    EXPECT_EQ(man.FindTemplate("BLUE"), 1);
    EXPECT_EQ(man.FindTemplate("Green"), -1);
    TKQXMLElement element("MiniFigGen");
    man.Exchange(element, false);
    std::vector<TKQXMLElement*> before;
    element.FindChild("Templates")->ChildrenNamed("Template", before);
    ASSERT_EQ(before.size(), 2u);
    // The attribute is written only here, so finding it after the next save shows the same element
    // was kept.
    before[0]->SetAttribute("kept", "yes"); // marks the element, so its reuse shows
    // Renamed and a third added: the first two elements stay, a third is made.
    man.templates[0].name = "Crimson";
    // The rename leaves the first template at index 0; Green is new and takes index 2.
    man.AddTemplate(fig.MakeTemplate("Green"));
    man.Exchange(element, false);
    std::vector<TKQXMLElement*> after;
    element.FindChild("Templates")->ChildrenNamed("Template", after);
    ASSERT_EQ(after.size(), 3u);
    // The existing Template elements are reused in order and updated in place, and only the third
    // is created.
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[0]->GetAttribute("kept"), "yes");
    EXPECT_EQ(after[0]->GetAttribute("name"), "Crimson");
    EXPECT_EQ(after[1], before[1]);
    TMiniFigGenMan loaded;
    loaded.Exchange(element, true);
    ASSERT_EQ(loaded.templates.size(), 3u);
    EXPECT_EQ(loaded.templates[1].name, "blue");
    EXPECT_EQ(loaded.templates[1].color[mfsTorso], 1);
    EXPECT_EQ(loaded.templates[2].name, "Green");
}

} // namespace qv::test

namespace qv::test {

// Two legs of the same file and colour share one part; the torso still tells their points apart.
TEST_F(MiniFig, SharedLegsKeepTheirOwnPointNamesOnTheTorso) {
    std::ifstream in(GeneratorFile(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    const std::string from = "<Include mask=\"3816*\"/>";
    // Replacing the right leg's mask with the left leg's file lets both legs use 3817c.dat in the
    // same colour.
    text.replace(text.find(from), from.size(), "<Include mask=\"3817c\"/>");
    const std::string file = (tmp / "sameLegs.xml").string();
    std::ofstream(file, std::ios::binary) << text;
    TMiniFigGenMan same;
    same.BuildPartLists(file, StarterParts(), index, *Log);
    TMiniFig fig(same);
    // The right leg is set to the left leg's file, so the assembled figure has two identical legs.
    fig.Choose(mfsRightLeg, same.FindCandidate(mfsRightLeg, "3817c.dat"));
    fig.Assemble({});
    TQVXPackage& package = NewPackage();
    const TMiniFigResult r = GenerateMiniFigActor(fig, same.names, package, (tmp / "prj/legs.mpd").string());
    ASSERT_TRUE(r.ok) << r.error;
    TParts& parts = PartsOf(package);
    // Both legs share one part named after neither side.
    EXPECT_NE(parts.FindByName("minifigLeg", true, false), nullptr);
    const TPart& torso = *r.actor->MainPart();
    // The torso still keeps a separate point for each leg, even though both joints lead to the
    // same part.
    EXPECT_NE(torso.Points().FindPoint("LeftLeg"), nullptr);
    EXPECT_NE(torso.Points().FindPoint("RightLeg"), nullptr);
    EXPECT_EQ(r.actor->FindJoint("leftLeg")->ToPart(), r.actor->FindJoint("rightLeg")->ToPart());
}

} // namespace qv::test
