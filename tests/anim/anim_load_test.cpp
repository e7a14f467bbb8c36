// Loading awkward animations: items stored without a name, containers stored twice, and actions aimed
// at an element of the other value class. Each is told in the load report and read into a form that
// evaluates as stored and saves again without losing anything.

#include "anim/animation.h"
#include "anim/gen_kinds.h"
#include "tests/rig/rig_fixture.h"

#include <fstream>
#include <functional>
#include <sstream>

namespace qv::test {
namespace {

class AnimLoad : public RigBench {
protected:
    // Registers the animation classes before any test loads a package, so the loader can build
    // animation items from the stored elements.
    AnimLoad() { RegisterAnimClasses(); }

    // Writes prj/<file>.qpk with one animation (its attributes, then `content`) and loads it.
    TQVXPackage* Load(const std::string& content, const std::string& file = "Load",
                      const std::string& attributes = "name=\"A\"") {
        // Each call with the same `file` overwrites the same path under the fixture's temporary
        // project folder.
        const std::string path = (tmp / "prj" / (file + ".qpk")).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the load below opens the file.
        std::ofstream(path, std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<QuarvenithPackage strucVer=\"1.2\">\n <Animations>\n  <animation "
            << attributes << ">\n"
            << content << "\n  </animation>\n </Animations>\n</QuarvenithPackage>\n";
        // Cleared before every load so that problems and repairs from an earlier load in the same
        // test are not counted again.
        report = {};
        // Returns null when the file could not be loaded, which every caller asserts against
        // before going on.
        return manager.LoadPackageFile(path, false, true, &report);
    }
    // Saves the package as prj/<file>.qpk and returns the file's text.
    std::string Resave(TQVXPackage& package, const std::string& file) {
        const std::string path = (tmp / "prj" / (file + ".qpk")).string();
        // A failed save marks the test failed but does not stop it; the text returned is then
        // whatever the path holds.
        EXPECT_TRUE(package.SavePackageTo(path));
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        // Copies the whole file through its buffer, so the returned text is byte for byte what the
        // save wrote.
        text << in.rdbuf();
        return text.str();
    }
    static TAnimation& FirstAnimation(const TQVXPackage& p) {
        // Tests call this only on packages that were loaded from one animation element, so the
        // animations container exists and holds at least one animation.
        return *dynamic_cast<TAnimations*>(p.Container(TStdContainer::Animations))->At(0);
    }
    int ProblemsWith(const std::string& text) const {
        int n = 0;
        // Matches by substring, so a prefix counts every message that starts with it; for example
        // "Channel \"C\"" counts every problem about channel C.
        for (const TPackageProblem& p : report.problems)
            if (p.text.find(text) != std::string::npos) ++n;
        return n;
    }
    static int Occurrences(const std::string& text, const std::string& what) {
        int n = 0;
        // Searching again from one past each hit also counts overlapping matches: "aa" occurs
        // twice in "aaa". The tags searched for here cannot overlap.
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    // Filled by each Load; tests also assign to it directly when a package is loaded some other
    // way.
    TPackageLoadReport report;
};

// Wraps the given channel elements in a single sequence named "S", which is what the channel and
// action cases below need.
std::string InSequence(const std::string& channels) {
    return "<sequences><sequence name=\"S\"><channels>" + channels + "</channels></sequence></sequences>";
}

TEST_F(AnimLoad, ANamelessItemOfEveryKindIsNamedWithAWarningAndKeptOnResave) {
    struct Case {
        const char* label;
        std::string xml, typeId;
        std::string expected; // the name made up for it
        // The name attribute as it was read; left empty when the element has no name attribute,
        // and " " for the spot light, which shows that a blank name is treated as no name and is
        // repaired.
        std::string stored = {};
    };
    // The expected name is the kind's key text followed by " 1" because no other item of that kind
    // holds a name; the monitor and action cases expect the key text with no number.
    const std::string variable = KeyText(mkVariable) + " 1", light = KeyText(mkLight) + " 1",
                      camera = KeyText(mkCamera) + " 1";
    // In the "second channel" case the first channel is named "C", so only the second one lacks a
    // name and only one repair is reported.
    const std::vector<Case> cases{
        {"analogue variable", "<variables><anaVarialbes><variable/></anaVarialbes></variables>", "variable",
         variable},
        {"binary variable", "<variables><binVarialbes><variable/></binVarialbes></variables>", "variable",
         variable},
        {"directional light", "<Lights><DirectionalLights><Light/></DirectionalLights></Lights>",
         "directionalLight", light},
        {"point light", "<Lights><PointLights><Light/></PointLights></Lights>", "pointLight", light},
        {"spot light", "<Lights><SpotLights><Light name=\" \"/></SpotLights></Lights>", "spotLight", light,
         " "},
        {"first-person camera", "<Cameras><FirstPersonCameras><Camera/></FirstPersonCameras></Cameras>",
         "firstPersonCamera", camera},
        {"third-person camera", "<Cameras><ThirdPersonCameras><Camera/></ThirdPersonCameras></Cameras>",
         "thirdPersonCamera", camera},
        {"advanced camera", "<Cameras><AdvancedCameras><Camera/></AdvancedCameras></Cameras>",
         "advancedCamera", camera},
        {"monitor", "<Monitors><Monitor/></Monitors>", "monitor", KeyText(mkMonitor)},
        {"character", "<Characters><Character/></Characters>", "character", KeyText(mkCharacter) + " 1"},
        {"sequence", "<sequences><sequence/></sequences>", "sequence", KeyText(mkSeq) + " 1"},
        {"second channel", InSequence("<channel name=\"C\"/><channel/>"), "channel",
         KeyText(mkChannel) + " 1"},
        {"action", InSequence("<channel name=\"C\"><aniActions><aniActionMutate/></aniActions></channel>"),
         "aniActionMutate", KeyText(mkAAMutateCap)},
    };
    // Each case loads, checks for exactly one warning and one repair record, saves, then loads the
    // saved file again to prove the made-up name was written and now reads back without any
    // repair.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TQVXPackage* package = Load(c.xml);
        ASSERT_NE(package, nullptr);
        EXPECT_EQ(ProblemsWith("A \"" + c.typeId + "\" item has no name."), 1);
        EXPECT_EQ(report.repairedNames,
                  std::vector<std::string>{c.typeId + ": " + c.stored + " -> " + c.expected});
        EXPECT_TRUE(report.removedItems.empty());
        const std::string saved = Resave(*package, "Resaved");
        EXPECT_NE(saved.find("name=\"" + c.expected + "\""), std::string::npos) << saved;
        // Closes the loaded package before the resaved file is read back, and again at the end so
        // the next case starts with nothing open.
        manager.CloseAll(true, true, false, nullptr);
        report = {};
        ASSERT_NE(manager.LoadPackageFile((tmp / "prj" / "Resaved.qpk").string(), false, true, &report),
                  nullptr);
        // Neither a problem nor a repair on the reload shows that the saved file already carried a
        // proper name.
        EXPECT_TRUE(report.problems.empty() && report.repairedNames.empty());
        manager.CloseAll(true, true, false, nullptr);
    }
    // The animation itself.
    TQVXPackage* package = Load("", "Load", "defAspectRatio=\"1.5000\"");
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(FirstAnimation(*package).GetName(), KeyText(mkAnimation) + " 1");
    EXPECT_EQ(ProblemsWith("A \"animation\" item has no name."), 1);
}

TEST_F(AnimLoad, NamelessItemsAreNumberedPastTheNamesInUse) {
    const std::string base = KeyText(mkVariable);
    // Order in the file: a nameless analogue variable, then an analogue variable named "<base> 1",
    // then a nameless binary variable.
    TQVXPackage* package = Load("<variables><anaVarialbes><variable/><variable name=\"" + base +
                                " 1\"/></anaVarialbes><binVarialbes><variable/></binVarialbes></variables>");
    ASSERT_NE(package, nullptr);
    TVariables& variables = FirstAnimation(*package).Variables();
    // Gets "2" even though "<base> 1" is stored after it, so numbering skips every name in use in
    // the file, not only names read so far.
    EXPECT_EQ(variables.Analogue().At(0)->GetName(), base + " 2");
    // Numbering is shared across the analogue and binary lists, so the binary variable continues
    // at "3".
    EXPECT_EQ(variables.Binary().At(0)->GetName(), base + " 3");
    // The registry's element path is built from the repaired name, here "<base> 3.value".
    EXPECT_NE(FirstAnimation(*package).Elements().FindElement(base + " 3.value"), nullptr);
}

int ChildrenOfClass(const TQVXObject& object, const TQVXClassInfo& cls) {
    int n = 0;
    for (int i = 0; i < object.ChildCount(); ++i)
        if (&object.ChildAt(i)->ClassInfo() == &cls) ++n;
    return n;
}

TEST_F(AnimLoad, AContainerStoredTwiceIsMergedIntoOneWithAWarning) {
    struct Case {
        const char* label;
        std::string xml, element;
        // `containers` counts the container objects of the kind left after the load; `items`
        // counts what the merged container holds, or for the ambient light returns a flag.
        std::function<int(TAnimation&)> containers, items;
        int expectedItems;
    };
    const std::vector<Case> cases{
        {"variables",
         "<variables><anaVarialbes><variable name=\"A\"/></anaVarialbes></variables>"
         "<variables><anaVarialbes><variable name=\"B\"/></anaVarialbes><binVarialbes><variable name=\"C\"/>"
         "</binVarialbes></variables>",
         "variables", [](TAnimation& a) { return ChildrenOfClass(a, TVariables::kClass); },
         [](TAnimation& a) { return a.Variables().Counts().total; }, 3},
        {"characters",
         "<Characters><Character name=\"Bob\"/></Characters><Characters><Character "
         "name=\"Ann\"/></Characters>",
         "Characters", [](TAnimation& a) { return ChildrenOfClass(a, TCharacters::kClass); },
         [](TAnimation& a) { return a.Characters().Count(); }, 2},
        {"global ambient light",
         "<Lights><GlobalAmbientLight><Active value=\"false\"/></GlobalAmbientLight>"
         "<GlobalAmbientLight init2Rest=\"true\"><Active value=\"true\"/></GlobalAmbientLight></Lights>",
         "GlobalAmbientLight",
         [](TAnimation& a) { return ChildrenOfClass(a.Lights(), TGlobalAmbientLight::kClass); },
         [](TAnimation& a) {
             // Only the second stored ambient light sets init2Rest, so a 1 here shows the merged
             // light carries the second element's attribute.
             return a.Lights().FindChildOfClass<TGlobalAmbientLight>()->IsInitToRest() ? 1 : 0;
         },
         1},
        {"sequences",
         "<sequences><sequence name=\"S\"/></sequences><sequences><sequence name=\"T\"/></sequences>",
         "sequences", [](TAnimation& a) { return ChildrenOfClass(a, TSequences::kClass); },
         [](TAnimation& a) { return a.Sequences().Count(); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TQVXPackage* package = Load(c.xml);
        ASSERT_NE(package, nullptr);
        TAnimation& animation = FirstAnimation(*package);
        EXPECT_EQ(c.containers(animation), 1);
        EXPECT_EQ(c.items(animation), c.expectedItems);
        // The warning quotes the stored element name and how many times it occurred, here always
        // 2.
        EXPECT_EQ(ProblemsWith("holds 2 \"" + c.element + "\" elements; they were merged into one."), 1);
        EXPECT_TRUE(report.removedItems.empty() && report.repairedNames.empty());
        const std::string saved = Resave(*package, "Merged");
        // Counts opening tags, either bare "<x>" or with attributes "<x ", so a merged container
        // written with attributes still counts once; closing tags "</x>" match neither pattern.
        EXPECT_EQ(Occurrences(saved, "<" + c.element + ">") + Occurrences(saved, "<" + c.element + " "), 1)
            << saved;
        manager.CloseAll(true, true, false, nullptr);
    }
}

TEST_F(AnimLoad, VariablesOfASecondContainerStartFromRestLikeTheFirst) {
    const auto var = [](const char* name, int rest, int value) {
        // Each variable starts from rest at evaluation time and is stored with a value different
        // from its rest, so the evaluated value shows which of the two was used.
        return "<variable name=\"" + std::string(name) +
               "\" init2Rest=\"true\" rangeMode=\"unRes\" value=\"" + std::to_string(value) + "\" rest=\"" +
               std::to_string(rest) + "\"/>";
    };
    TQVXPackage* package =
        Load("<variables><anaVarialbes>" + var("A", 1, 7) + var("B", 2, 8) + "</anaVarialbes></variables>" +
             "<variables><anaVarialbes>" + var("C", 3, 10) + var("D", 4, 13) + "</anaVarialbes></variables>");
    ASSERT_NE(package, nullptr);
    TAnimation& animation = FirstAnimation(*package);
    // At frame 0, init-to-rest variables take their rest: 1, 2, 3 and 4 rather than the stored 7,
    // 8, 10 and 13, and C and D from the second container behave just like A and B.
    animation.EvaluateFrameBody(0);
    std::vector<double> values;
    for (const char* name : {"A", "B", "C", "D"}) {
        auto* e = dynamic_cast<TAniElmAna*>(animation.Elements().FindElement(std::string(name) + ".value"));
        ASSERT_NE(e, nullptr) << name;
        values.push_back(e->Value());
    }
    EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 4}));
}

TEST_F(AnimLoad, TwoAnimationContainersInAPackageAreReadAsOne) {
    const std::string path = (tmp / "prj" / "Twice.qpk").string();
    // Written by hand because Load always puts a single animation into a single Animations
    // element.
    std::ofstream(path, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<QuarvenithPackage "
           "strucVer=\"1.2\">\n"
           " <Animations><animation name=\"A\"/></Animations>\n"
           " <Animations><animation name=\"B\"/></Animations>\n</QuarvenithPackage>\n";
    TQVXPackage* package = manager.LoadPackageFile(path, false, true, &report);
    ASSERT_NE(package, nullptr);
    // Both animations survive in one container: the second element's animation is appended, not
    // dropped.
    EXPECT_EQ(dynamic_cast<TAnimations*>(package->Container(TStdContainer::Animations))->Count(), 2);
    EXPECT_EQ(ProblemsWith("holds 2 \"Animations\" elements; they were merged into one."), 1);
    EXPECT_EQ(Occurrences(Resave(*package, "Once"), "<Animations>"), 1);
}

TEST_F(AnimLoad, AnActionAimedAtAnElementOfTheOtherClassIsUnboundAndWritesNothing) {
    struct Case {
        const char* kind;
        bool binary; // the class the kind drives
        std::string attributes;
    };
    // Seven kinds drive an analogue target and five drive a binary one; Compare and Region read
    // the analogue "N" but are listed as binary, so the class that counts is the one the action
    // writes.
    const std::vector<Case> cases{
        {"aniActionMutate", false, "Operation=\"set\" value=\"5.0000\""},
        {"aniActionMoveTo", false, "value=\"90.0000\" duration=\"400\""},
        {"aniActionInc", false, "value=\"10.0000\" interval=\"100\" duration=\"500\""},
        {"aniActionAccel", false, "duration=\"1000\" startSpeed=\"10.0000\" endSpeed=\"20.0000\""},
        {"aniActionCalc", false, "sourceA=\"N.value\" Operation=\"plus\" duration=\"500\""},
        {"aniActionCalcInc", false, "sourceA=\"N.value\" value=\"3.0000\" interval=\"100\" duration=\"500\""},
        {"aniActionFreqGen", false, "duration=\"-1\" freq=\"0.5000\" amp=\"45.0000\""},
        {"aniActionBinMutate", true, "Operation=\"set\" value=\"true\""},
        {"aniActionBinCalc", true, "sourceA=\"F.value\" Operation=\"or\" duration=\"400\""},
        {"aniActionBinFreqGen", true, "interval=\"100\" duration=\"1500\" pattern=\"0110\""},
        {"aniActionCompare", true,
         "sourceA=\"N.value\" Operation=\"above\" value=\"1.0000\" duration=\"500\""},
        {"aniActionRegion", true,
         "sourceA=\"N.value\" Operation=\"inside\" duration=\"-1\" from=\"-1.5\" to=\"3\""},
    };
    // Every kind is loaded twice, first with a target of the other class and then with a target of
    // its own class as a control.
    for (const Case& c : cases)
        for (const bool sameClass : {false, true}) {
            // The target: "N" (analogue, 7) or "F" (binary, true), neither what a kind writes by default.
            const bool targetBinary = sameClass ? c.binary : !c.binary;
            // For example, aniActionMutate (analogue) on the mismatched pass gets target "F", and
            // aniActionCompare (binary) on the same pass gets "N".
            const std::string target = targetBinary ? "F" : "N";
            SCOPED_TRACE(std::string(c.kind) + " on " + target);
            // A 2000 ms sequence "S" at 10 fps, with "N" at 7 and "F" true as both value and rest,
            // so any write by the action would show as a change.
            TQVXPackage* package =
                Load("<Playback sequence=\"S\" fps=\"10\"/>"
                     "<variables><anaVarialbes><variable name=\"N\" rangeMode=\"unRes\" value=\"7.0000\" "
                     "rest=\"7.0000\"/></anaVarialbes><binVarialbes><variable name=\"F\" value=\"true\" "
                     "rest=\"true\"/></binVarialbes></variables>"
                     "<sequences><sequence name=\"S\" duration=\"2000\"><channels><channel "
                     "name=\"C\"><aniActions><" +
                     std::string(c.kind) + " name=\"Act\" target=\"" + target + ".value\" " + c.attributes +
                     "/></aniActions></channel></channels></sequence></sequences>");
            ASSERT_NE(package, nullptr);
            TAnimation& animation = FirstAnimation(*package);
            auto* action = dynamic_cast<TGenImpAniAction*>(
                animation.Sequences().Find("S")->Channels().At(0)->Actions().At(0));
            ASSERT_NE(action, nullptr);
            const int told = ProblemsWith("Action \"Act\" of sequence \"S\" drives");
            // A target of the matching class binds, and no problem about the action is reported;
            // the rest of the loop body covers only the mismatched case.
            if (sameClass) {
                EXPECT_NE(action->Gen().target, nullptr);
                EXPECT_EQ(told, 0);
                manager.CloseAll(true, true, false, nullptr);
                continue;
            }
            EXPECT_EQ(action->Gen().target, nullptr);
            // The path stays as stored even though nothing is bound, which is what lets the resave
            // below write it again.
            EXPECT_EQ(action->Gen().targetPath, target + ".value") << "the stored path is kept";
            EXPECT_EQ(told, 1);
            EXPECT_EQ(ProblemsWith("but its target \"" + target + ".value\" is " +
                                   (targetBinary ? "binary" : "analogue") + "; the action is unbound."),
                      1);
            // The three times fall inside the 2000 ms sequence and cover its start, the middle of
            // the shorter durations and past them; the target keeps its stored value at each.
            for (const double ms : {0.0, 300.0, 1200.0}) {
                animation.EvaluateFrameBody(ms);
                TAniElm* e = animation.Elements().FindElement(target + ".value");
                // The cast is valid because "F" is the binary variable and "N" is the analogue
                // one.
                if (targetBinary)
                    EXPECT_TRUE(static_cast<TAniElmBin*>(e)->Value()) << ms;
                else
                    EXPECT_EQ(static_cast<TAniElmAna*>(e)->Value(), 7) << ms;
            }
            EXPECT_NE(Resave(*package, "Unbound").find("target=\"" + target + ".value\""), std::string::npos);
            manager.CloseAll(true, true, false, nullptr);
        }
}

// A channel's object target is found through the package manager the package was loaded by. A load
// without one keeps the reference (a resave loses nothing) and tells that it could not resolve it; a
// load with one resolves the target, or tells that it is not there.
TEST_F(AnimLoad, AChannelsObjectTargetThatCannotBeResolvedIsToldInTheLoadReport) {
    // A third-person camera "Top" plus a channel "C" whose default object target names whatever is
    // passed in.
    const auto content = [](const std::string& target) {
        return "<Cameras><ThirdPersonCameras><Camera name=\"Top\"/></ThirdPersonCameras></Cameras>" +
               InSequence("<channel name=\"C\" defObjTarget=\"" + target + "\"/>");
    };
    const auto channelOf = [](const TQVXPackage& package) {
        return FirstAnimation(package).Sequences().Find("S")->Channels().At(0);
    };
    const std::string noManager =
        "Channel \"C\": the object target \"Top\" is not resolved, this run has no package manager.";
    const std::string notFound = "Channel \"C\": the object target \"Gone\" was not found and is cleared.";

    // With the package manager: found, or told missing.
    TQVXPackage* package = Load(content("Top"), "Found");
    ASSERT_NE(package, nullptr);
    // The resolved target is the very camera object, not a copy or a separate lookup result.
    EXPECT_EQ(channelOf(*package)->DefObjTarget(), FirstAnimation(*package).Cameras().FindCamera("Top"));
    EXPECT_EQ(ProblemsWith("Channel \"C\""), 0);
    // The bound target writes its reference again, and follows a rename.
    FirstAnimation(*package).Cameras().FindCamera("Top")->SetItemName("High");
    // Rebinding after the rename makes the save write the bound object's current name, "High", not
    // the name that was stored.
    channelOf(*package)->ResolveReferences();
    EXPECT_NE(Resave(*package, "Renamed").find("defObjTarget=\"High\""), std::string::npos);
    manager.CloseAll(true, true, false, nullptr);
    package = Load(content("Gone"), "Missing");
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(channelOf(*package)->DefObjTarget(), nullptr);
    EXPECT_EQ(ProblemsWith(notFound), 1);
    manager.CloseAll(true, true, false, nullptr);

    // Without one: the same file that resolved above.
    auto alone = TQVXObject::Create<TQVXPackage>();
    // Reloads "Found.qpk", the file written above whose target "Top" did resolve.
    ASSERT_TRUE(alone->LoadPackage((tmp / "prj" / "Found.qpk").string(), true));
    EXPECT_EQ(channelOf(*alone)->DefObjTarget(), nullptr);
    // Copies the package's own report into the fixture so that ProblemsWith reads it.
    report = alone->LoadReport();
    EXPECT_EQ(ProblemsWith(noManager), 1);
    // The unresolved reference is kept as stored and written back, so nothing is lost on the
    // resave.
    EXPECT_NE(Resave(*alone, "Alone").find("defObjTarget=\"Top\""), std::string::npos);
}

} // namespace
} // namespace qv::test
