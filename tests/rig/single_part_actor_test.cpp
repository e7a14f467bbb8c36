// The single-part actor generator: a plain file, the sub-models of a multi-part file with a prefix, names
// refused before anything is added, and names made unique among the package's actors.

#include "rig/actors.h"
#include "rig/single_part_actor.h"
#include "tests/rig/rig_fixture.h"

namespace qv::test {

class SinglePartActor : public RigBench {
protected:
    SinglePartActor() {
        // A multi-part file with CR LF line ends: crane.ldr comes first and places boom.ldr and
        // hook.ldr, each of which places brick.dat.
        qvtest::WriteFile(tmp / "crane.mpd", "0 FILE crane.ldr\r\n0 Crane\r\n"
                                             "1 16 0 0 0 1 0 0 0 1 0 0 0 1 boom.ldr\r\n"
                                             "1 16 0 0 0 1 0 0 0 1 0 0 0 1 hook.ldr\r\n"
                                             "0 FILE boom.ldr\r\n1 4 0 0 0 1 0 0 0 1 0 0 0 1 brick.dat\r\n"
                                             "0 FILE hook.ldr\r\n1 0 0 0 0 1 0 0 0 1 0 0 0 1 brick.dat\r\n");
    }
    std::string Brick() const { return Mini("parts/brick.dat"); }
    std::string Crane() const { return (tmp / "crane.mpd").string(); }
    static TActors& Actors(const TQVXPackage& p) { return *ActorsOf(p); }
};

TEST_F(SinglePartActor, AFileBecomesOneActorOnOnePartCentredOnItsPoint) {
    TQVXPackage& package = NewPackage();
    const TSinglePartFile info = InspectSinglePartFile(*library, Brick());
    EXPECT_TRUE(info.loaded);
    EXPECT_FALSE(info.multiPart);
    // A plain file yields one actor on one part; the part takes the actor's name and the centre
    // point takes centerPos exactly and is passive.
    const TSinglePartActorResult r = GenerateSinglePartActors(
        {.file = Brick(), .name = "crate", .centerName = "base", .centerPos = {1, -2, 3.5}}, package);
    ASSERT_TRUE(r.ok) << (r.problems.empty() ? "" : r.problems[0]);
    ASSERT_EQ(r.actors.size(), 1u);
    TActor& actor = *r.actors[0];
    EXPECT_EQ(actor.GetName(), "crate");
    ASSERT_NE(actor.MainPart(), nullptr);
    EXPECT_EQ(actor.MainPart()->GetName(), "crate");
    EXPECT_EQ(actor.MainPart()->File(), Brick());
    ASSERT_EQ(actor.MainPart()->Points().Count(), 1);
    const TPartPoint& centre = *actor.MainPart()->Points().At(0);
    EXPECT_EQ(centre.GetName(), "base");
    EXPECT_TRUE(centre.Passive());
    EXPECT_EQ(centre.Position().x, 1);
    EXPECT_EQ(centre.Position().y, -2);
    EXPECT_EQ(centre.Position().z, 3.5);
    EXPECT_EQ(actor.CenterPoint(), &centre);
}

TEST_F(SinglePartActor, ChosenSubModelsBecomeActorsNamedWithThePrefix) {
    TQVXPackage& package = NewPackage();
    const TSinglePartFile info = InspectSinglePartFile(*library, Crane());
    ASSERT_TRUE(info.loaded);
    EXPECT_TRUE(info.multiPart);
    // Sub-models are listed in file order, so the first is the main model.
    EXPECT_EQ(info.subModels, (std::vector<std::string>{"crane.ldr", "boom.ldr", "hook.ldr"}));
    const TSinglePartActorChoice choice{.file = Crane(),
                                        .useSubModels = true,
                                        .subModels = {"crane.ldr", "hook.ldr"},
                                        .mainModel = info.subModels[0],
                                        .name = "big"};
    // Each name is the prefix plus the sub-model name without its extension and with its first
    // letter raised: "big" and "hook.ldr" give "bigHook".
    EXPECT_EQ(SinglePartActorNames(choice), (std::vector<std::string>{"bigCrane", "bigHook"}));
    const TSinglePartActorResult r = GenerateSinglePartActors(choice, package);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.actors.size(), 2u);
    EXPECT_EQ(r.actors[0]->GetName(), "bigCrane");
    EXPECT_EQ(r.actors[0]->MainPart()->File(), Crane()); // the main model is the file itself
    EXPECT_EQ(r.actors[1]->GetName(), "bigHook");
    // A sub-model other than the main one is addressed as the file path, "?", and the sub-model
    // name; Prepare below shows the library resolves that form.
    EXPECT_EQ(r.actors[1]->MainPart()->File(), Crane() + "?hook.ldr");
    // No centerName was given, so the default centre point name is used.
    EXPECT_EQ(r.actors[1]->CenterPoint()->GetName(), "center");
    std::vector<TLDInstance> list;
    EXPECT_TRUE(r.actors[1]->MainPart()->Prepare(*library, list));
    // One part per generated actor; boom.ldr was not chosen and adds nothing.
    EXPECT_EQ(PartsOf(package).Count(), 2);
}

TEST_F(SinglePartActor, InvalidNamesAreRefusedBeforeAnythingIsAdded) {
    struct Case {
        TSinglePartActorChoice choice;
        std::string refused;
    };
    // The problem names the exact text refused; in the last case that is the composed name, prefix
    // "x:" plus "Boom".
    const Case cases[] = {
        {{.file = Brick(), .name = "a:b"}, "a:b"},
        {{.file = Brick(), .name = "ok", .centerName = "mid:dle"}, "mid:dle"},
        {{.file = Crane(), .useSubModels = true, .subModels = {"boom.ldr"}, .name = "x:"}, "x:Boom"},
    };
    TQVXPackage& package = NewPackage();
    for (const Case& c : cases) {
        const TSinglePartActorResult r = GenerateSinglePartActors(c.choice, package);
        EXPECT_FALSE(r.ok) << c.refused;
        ASSERT_EQ(r.problems.size(), 1u) << c.refused;
        EXPECT_EQ(r.problems[0], "\"" + c.refused + "\" is not a valid object name.");
    }
    // All three refusals left the package without parts or actors, so the checks run before
    // anything is added.
    EXPECT_EQ(PartsOf(package).Count(), 0);
    EXPECT_EQ(Actors(package).Count(), 0);
}

TEST_F(SinglePartActor, GenerateNeedsAFileANameOrASubModelAndACentreName) {
    // Ready only with a file and a name that is not blank; an explicitly empty centre name is
    // refused too.
    EXPECT_TRUE(SinglePartActorReady({.file = "a.ldr", .name = "n"}));
    EXPECT_FALSE(SinglePartActorReady({.name = "n"}));
    EXPECT_FALSE(SinglePartActorReady({.file = "a.ldr", .name = "  "}));
    EXPECT_FALSE(SinglePartActorReady({.file = "a.ldr", .name = "n", .centerName = ""}));
    // With sub-models the name is a prefix that may stay empty, but one sub-model must be chosen.
    EXPECT_TRUE(SinglePartActorReady({.file = "a.mpd", .useSubModels = true, .subModels = {"s.ldr"}}));
    // useSubModels with no sub-model chosen is not ready even with a name.
    EXPECT_FALSE(SinglePartActorReady({.file = "a.mpd", .useSubModels = true, .name = "n"}));
}

TEST_F(SinglePartActor, NamesAreMadeUniqueAmongThePackagesActorsAndMissingFilesDoNotLoad) {
    TQVXPackage& package = NewPackage();
    const TSinglePartActorChoice choice{.file = Brick(), .name = "Crate"};
    // Names are compared without case: "crate" meets "Crate" and becomes "crate1", and the third
    // "Crate" skips "Crate1", which would match "crate1", and becomes "Crate2".
    ASSERT_TRUE(GenerateSinglePartActors(choice, package).ok);
    ASSERT_TRUE(GenerateSinglePartActors({.file = Brick(), .name = "crate"}, package).ok);
    ASSERT_TRUE(GenerateSinglePartActors(choice, package).ok);
    ASSERT_EQ(Actors(package).Count(), 3);
    EXPECT_EQ(Actors(package).At(0)->GetName(), "Crate");
    EXPECT_EQ(Actors(package).At(1)->GetName(), "crate1");
    EXPECT_EQ(Actors(package).At(2)->GetName(), "Crate2");
    // A file that does not exist reports loaded as false.
    EXPECT_FALSE(InspectSinglePartFile(*library, (tmp / "nowhere.ldr").string()).loaded);
}

} // namespace qv::test
