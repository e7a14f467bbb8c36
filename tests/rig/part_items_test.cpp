// Parts, points and bones in a package: their XML, names, deletions and what binding does on load.

#include "app/message_keys.h"
#include "foundation/path_utils.h"
#include "tests/rig/rig_fixture.h"

namespace qv::test {

using qvtest::ReadFile;

namespace {

// One part on the fixture brick with three points (one passive, one turned) and a bone.
TPart& BuildBrick(TParts& parts) {
    // A file under the fixture's mini library. The part's name, brick, is taken from the file
    // name.
    TPart& part = parts.AddPart(qvtest::MiniDir() + "parts/brick.dat");
    TPartPoints& points = part.Points();
    // Top is active. Bottom is passive because the last argument is true. Side is given a 90
    // degree turn about y through the optional orientation matrix.
    TPartPoint& top = points.AddPoint("Top", TVec3{0, -4, 0}, false);
    TPartPoint& bottom = points.AddPoint("Bottom", TVec3{0, 20, 0}, true);
    const TMatrix4 turned = MatrixAxisAngle(true, 90, 0, 1, 0);
    points.AddPoint("Side", TVec3{10, 0, 0.25f}, false, &turned);
    // With both points given, AddBone creates the bone directly; the save below shows it named
    // Bone 1.
    EXPECT_NE(part.Bones().AddBone(&top, &bottom), nullptr);
    return part;
}

TQVXPackage* Reload(TPackageManager& manager, const std::string& file) {
    return manager.LoadPackageFile(file, false, true);
}

} // namespace

// The save writes a relative fileName, four-decimal positions, and passive="true" only when a
// point is passive. The loaded copy binds back to the same data and resaves byte for byte.
TEST_F(RigBench, PartsPointsAndBonesRoundTripWithDefaultsLeftOut) {
    TQVXPackage& package = NewPackage();
    TPart& part = BuildBrick(PartsOf(package));
    // FindPoint ignores case, so "bottom" finds Bottom. The save below still writes no orientation
    // for it.
    part.Points().FindPoint("bottom")->Rotate(30, 0, 0); // passive: ignored
    ASSERT_TRUE(package.SavePackage(false));
    const std::string text = ReadFile(package.FileName());
    // Relative to the package's folder; no orientation for the identity or for passive points.
    const std::string rel = MakeRelative((tmp / "prj/").string(), qvtest::MiniDir() + "parts/brick.dat");
    EXPECT_NE(text.find("<Part name=\"brick\" fileName=\"" + rel + "\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<Point name=\"Top\" position=\"0.0000, -4.0000, 0.0000\"/>"), std::string::npos)
        << text;
    EXPECT_NE(text.find("<Point name=\"Bottom\" passive=\"true\" position=\"0.0000, 20.0000, 0.0000\"/>"),
              std::string::npos)
        << text;
    // Side's turned matrix is written as nine four-decimal values after its position.
    EXPECT_NE(
        text.find("<Point name=\"Side\" position=\"10.0000, 0.0000, 0.2500\" orientation=\"0.0000, 0.0000, "
                  "-1.0000, 0.0000, 1.0000, 0.0000, 1.0000, 0.0000, 0.0000\"/>"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("<Bone name=\"Bone 1\" pointA=\"Top\" pointB=\"Bottom\"/>"), std::string::npos)
        << text;

    // The copy is loaded and also serves as the reference that the resave below must match byte
    // for byte.
    const std::string copy = (tmp / "prj" / "Copy.qpk").string();
    std::filesystem::copy_file(package.FileName(), copy);
    TQVXPackage* loaded = Reload(manager, copy);
    ASSERT_NE(loaded, nullptr);
    // Loading and binding leave the package unmodified when every reference resolves.
    EXPECT_FALSE(loaded->IsModified());
    TPart* back = PartsOf(*loaded).FindByName("brick", false, false);
    ASSERT_NE(back, nullptr);
    // The relative fileName is resolved back to the absolute library path.
    EXPECT_EQ(back->File(), qvtest::MiniDir() + "parts/brick.dat");
    ASSERT_EQ(back->Points().Count(), 3);
    const TPartPoint* side = back->Points().FindPoint("SIDE");
    ASSERT_NE(side, nullptr);
    // Compared with MatrixSameWithin instead of exact equality because the file holds rounded
    // values.
    EXPECT_TRUE(MatrixSameWithin(side->Orientation(), MatrixAxisAngle(true, 90, 0, 1, 0), 4));
    EXPECT_TRUE(back->Points().FindPoint("Bottom")->Passive());
    ASSERT_EQ(back->Bones().Count(), 1);
    // The bone's pointB is the loaded Bottom point object itself, bound by name.
    EXPECT_EQ(back->Bones().At(0)->PointB(), back->Points().FindPoint("Bottom"));
    const std::string resaved = (tmp / "prj" / "Resaved.qpk").string();
    ASSERT_TRUE(loaded->SavePackageTo(resaved));
    EXPECT_EQ(ReadFile(resaved), ReadFile(copy));
}

// The name field is child 0 of child 0 of the point's data tree. After the edit, the saved bone
// names the point Head, so the bone follows the rename.
TEST_F(RigBench, RenamingAPointKeepsItsBones) {
    TQVXPackage& package = NewPackage();
    TPart& part = BuildBrick(PartsOf(package));
    TPartPoint* top = part.Points().FindPoint("Top");
    ASSERT_TRUE(top->RootData().ChildAt(0)->ChildAt(0)->Edit("Head"));
    EXPECT_EQ(top->Name(), "Head");
    ASSERT_TRUE(package.SavePackage(false));
    EXPECT_NE(ReadFile(package.FileName()).find("pointA=\"Head\" pointB=\"Bottom\""), std::string::npos);
    // A taken name is refused.
    EXPECT_FALSE(top->RootData().ChildAt(0)->ChildAt(0)->Edit("bottom"));
    EXPECT_EQ(top->Name(), "Head");
}

TEST_F(RigBench, DeletingAPointDeletesItsBonesAndDeletingAPartEverything) {
    TQVXPackage& package = NewPackage();
    TParts& parts = PartsOf(package);
    TPart& part = BuildBrick(parts);
    TPartPoints& points = part.Points();
    // A second bone, Side to Bottom, gets the next number and becomes Bone 2.
    TPartBone* second = part.Bones().AddBone(points.FindPoint("Side"), points.FindPoint("Bottom"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetName(), "Bone 2");
    // Deleting Top removes only the bone that uses it, Bone 1. Deleting Bottom then removes Bone
    // 2.
    points.DeleteChild(points.FindPoint("Top"));
    ASSERT_EQ(part.Bones().Count(), 1);
    EXPECT_EQ(part.Bones().At(0), second);
    points.DeleteChild(points.FindPoint("Bottom"));
    EXPECT_EQ(part.Bones().Count(), 0);

    // Deleting the part removes its points and bones too, so the saved file holds no Part or Point
    // elements.
    parts.DeleteChild(&part);
    ASSERT_TRUE(package.SavePackage(false));
    const std::string text = ReadFile(package.FileName());
    EXPECT_EQ(text.find("<Part "), std::string::npos) << text;
    EXPECT_EQ(text.find("<Point "), std::string::npos) << text;
}

// A part's name is its file's stem. For a file?submodel path the stem comes from the submodel. A
// name already taken, ignoring case, gets " 1" appended.
TEST_F(RigBench, NamesComeFromFilesAndSubModelsAndStayUnique) {
    TQVXPackage& package = NewPackage();
    TParts& parts = PartsOf(package);
    EXPECT_EQ(parts.AddPart("/x/y/Brick.dat").GetName(), "Brick");
    EXPECT_EQ(parts.AddPart("/x/z/brick.ldr").GetName(), "brick 1");
    EXPECT_EQ(parts.AddPart("/x/car.mpd?Wheel.ldr").GetName(), "Wheel");
    TPart& last = parts.AddPart("/x/car.mpd?Wheel.ldr");
    EXPECT_EQ(last.GetName(), "Wheel 1");
    // The text before '?' is the disk file and the text after it is the submodel.
    EXPECT_EQ(last.DiskFile(), "/x/car.mpd");
    EXPECT_EQ(last.SubModel(), "Wheel.ldr");
    TPartPoints& points = last.Points();
    EXPECT_EQ(points.AddPoint("Hub", {}, false).Name(), "Hub");
    EXPECT_EQ(points.AddPoint("hub", {}, false).Name(), "hub 1");
    // FindPoint finds suffixed names without regard to case too.
    EXPECT_EQ(points.FindPoint("HUB 1"), points.At(1));
}

// One CheckPoints case: two point indexes, whether the existing first bone is the bone being
// edited, and the expected result.
struct TCheckCase {
    int a, b; // indexes into the points, -1 for none
    bool editingFirstBone;
    TBoneCheck expected;
};

// A null point gives bcMissingPoint and two equal points give bcSamePoint. A pair an existing bone
// already joins, in either order, gives bcExists, unless that bone is the one being edited.
TEST_F(RigBench, CheckPointsTellsMissingSameExistingAndValid) {
    TQVXPackage& package = NewPackage();
    TPart& part = BuildBrick(PartsOf(package)); // bone Top (0) - Bottom (1)
    const TCheckCase cases[] = {
        {-1, 1, false, bcMissingPoint}, {0, -1, false, bcMissingPoint}, {2, 2, false, bcSamePoint},
        {0, 1, false, bcExists},        {1, 0, false, bcExists},        {0, 1, true, bcValid},
        {0, 2, false, bcValid},
    };
    for (const TCheckCase& c : cases) {
        const TPartPoint* a = c.a < 0 ? nullptr : part.Points().At(c.a);
        const TPartPoint* b = c.b < 0 ? nullptr : part.Points().At(c.b);
        const TPartBone* editing = c.editingFirstBone ? part.Bones().At(0) : nullptr;
        EXPECT_EQ(part.Bones().CheckPoints(editing, a, b), c.expected) << c.a << " " << c.b;
    }
    // FindBone also matches the points in reverse order.
    EXPECT_EQ(part.Bones().FindBone(part.Points().At(1), part.Points().At(0)), part.Bones().At(0));
    // A bone without both points asks for them; cancelled, nothing is added.
    EXPECT_EQ(part.Bones().AddBone(nullptr, part.Points().At(2)), nullptr);
    dialogs.bonePoints.push_back({part.Points().At(2), part.Points().At(0)});
    TPartBone* asked = part.Bones().AddBone(nullptr, nullptr);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->PointA(), part.Points().At(2));
}

// On load, a part with a missing file is dropped when the user agrees to locate it but cancels the
// file dialog. Bone Good binds because pointA="a" matches A ignoring case. Half names a missing
// point B and is removed with an error line.
TEST_F(RigBench, BindingRemovesPartsWithoutFileAndBonesWithoutPoints) {
    const std::string file = (tmp / "prj" / "Broken.qpk").string();
    const std::string brick = MakeRelative((tmp / "prj/").string(), qvtest::MiniDir() + "parts/brick.dat");
    qvtest::WriteFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                            "<QuarvenithPackage strucVer=\"1.2\">\r\n <Parts>\r\n"
                            "  <Part name=\"Gone\" fileName=\"nowhere/missing.dat\"/>\r\n"
                            "  <Part name=\"Brick\" fileName=\"" +
                                brick +
                                "\">\r\n   <Points>\r\n    <Point name=\"A\" position=\"0, 0, 0\"/>\r\n"
                                "   </Points>\r\n   <Bones>\r\n"
                                "    <Bone name=\"Good\" pointA=\"a\" pointB=\"A\"/>\r\n"
                                "    <Bone name=\"Half\" pointA=\"A\" pointB=\"B\"/>\r\n"
                                "   </Bones>\r\n  </Part>\r\n </Parts>\r\n</QuarvenithPackage>\r\n");
    // Asked to locate the file: yes, but the file dialog is cancelled, so the part goes.
    platform.dialog.Answer(TMsgButton::Yes);
    // Passed to LoadPackageFile to collect what the load reports.
    TPackageLoadReport report;
    TQVXPackage* package = manager.LoadPackageFile(file, false, true, &report);
    ASSERT_NE(package, nullptr);
    TParts& parts = PartsOf(*package);
    ASSERT_EQ(parts.Count(), 1);
    EXPECT_EQ(parts.At(0)->GetName(), "Brick");
    ASSERT_EQ(parts.At(0)->Bones().Count(), 1);
    EXPECT_EQ(parts.At(0)->Bones().At(0)->GetName(), "Good");
    EXPECT_TRUE(
        logScope.Has("Error: LDraw file \"" + (tmp / "prj/nowhere/missing.dat").string() + "\" not found."));
    EXPECT_TRUE(logScope.Has("LDraw file removed from package, by user request."));
    EXPECT_TRUE(logScope.Has("Error: Bone \"Half\" in part \"Brick\" is incomplete, it will be removed."));
    ASSERT_EQ(platform.dialog.Shown().size(), 1u);
    // The question names the package by its file stem.
    EXPECT_NE(platform.dialog.Shown()[0].text.find("\"Broken\""), std::string::npos);
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    // The file dialog opens in the missing file's folder, resolved against the package's folder.
    EXPECT_EQ(dialogs.fileRequests[0].startFolder, (tmp / "prj/nowhere/").string());
}

// A part added straight from another machine's library is stored by a path to that library; here the
// configured library's file of the same name below parts/ is used, one detail line each, no question.
TEST_F(RigBench, APartStoredByAnotherLibrarysPathUsesTheConfiguredLibrary) {
    // Paths under another library's parts/ or p/ folder are remapped into the configured library.
    // This covers forward slashes, backslashes and a differently cased file name (BRICK.dat). Each
    // remap logs one detail line and asks nothing.
    const std::string file = (tmp / "prj" / "Portable.qpk").string();
    qvtest::WriteFile(file,
                      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                      "<QuarvenithPackage strucVer=\"1.2\">\r\n <Parts>\r\n"
                      "  <Part name=\"Brick\" fileName=\"../../../otherlib/parts/BRICK.dat\"/>\r\n"
                      "  <Part name=\"Sub\" fileName=\"..\\..\\..\\otherlib\\parts\\s\\brick_s01.dat\"/>\r\n"
                      "  <Part name=\"Stud\" fileName=\"/elsewhere/ldraw/p/stud.dat\"/>\r\n"
                      " </Parts>\r\n</QuarvenithPackage>\r\n");
    TQVXPackage* package = manager.LoadPackageFile(file, false, true);
    ASSERT_NE(package, nullptr);
    TParts& parts = PartsOf(*package);
    ASSERT_EQ(parts.Count(), 3);
    EXPECT_EQ(parts.At(0)->File(), Mini("parts/brick.dat"));
    EXPECT_EQ(parts.At(1)->File(), Mini("parts/s/brick_s01.dat"));
    EXPECT_EQ(parts.At(2)->File(), Mini("p/stud.dat"));
    EXPECT_TRUE(platform.dialog.Shown().empty());
    EXPECT_TRUE(dialogs.fileRequests.empty());
    int details = 0;
    for (const TLogLine& l : logScope.Log().Lines())
        if (l.text.find("the library's file") != std::string::npos) {
            EXPECT_EQ(l.level, llDetail) << l.text;
            ++details;
        }
    EXPECT_EQ(details, 3);
    EXPECT_FALSE(logScope.Has("not found."));
}

// DUP_SUB.mpd and dup_sub.mpd count as the same MPD, so locating it once repoints both parts,
// marks the package modified and asks only once.
TEST_F(RigBench, ALocatedMultiPartFileMovesEveryPartTakenFromIt) {
    const std::string file = (tmp / "prj" / "Moved.qpk").string();
    qvtest::WriteFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                            "<QuarvenithPackage strucVer=\"1.2\">\r\n <Parts>\r\n"
                            "  <Part name=\"Main\" fileName=\"old/DUP_SUB.mpd?main.ldr\"/>\r\n"
                            "  <Part name=\"Sub\" fileName=\"old/dup_sub.mpd?sub.ldr\"/>\r\n"
                            " </Parts>\r\n</QuarvenithPackage>\r\n");
    platform.dialog.Answer(TMsgButton::Yes);
    const std::string moved = qvtest::CorpusDir() + "dup_sub.mpd";
    // The queued answer the file dialog returns: the MPD's new place.
    dialogs.files.push_back({moved});
    TQVXPackage* package = manager.LoadPackageFile(file, false, true);
    ASSERT_NE(package, nullptr);
    TParts& parts = PartsOf(*package);
    ASSERT_EQ(parts.Count(), 2);
    EXPECT_EQ(parts.At(0)->File(), moved + "?main.ldr");
    EXPECT_EQ(parts.At(1)->File(), moved + "?sub.ldr");
    EXPECT_TRUE(package->ModifiedFlag());
    EXPECT_TRUE(logScope.Has("User located it at \"" + moved +
                             "\", all part references to this MPD in this package will be changed."));
    EXPECT_EQ(platform.dialog.Shown().size(), 1u); // the second part was moved along, no second question
}

} // namespace qv::test

namespace qv::test {

// With no editor program configured, EditFile only shows the no-editor message.
TEST_F(RigBench, EditingWithoutAnEditorProgramSaysSo) {
    TQVXPackage& package = NewPackage();
    TPart& part = PartsOf(package).AddPart(qvtest::MiniDir() + "parts/brick.dat");
    Config->ldrawEditor.program.clear();
    part.EditFile();
    ASSERT_EQ(platform.dialog.Shown().size(), 1u);
    EXPECT_EQ(platform.dialog.Shown()[0].text, KeyText(mkNoLDrawEditorDefined));
    // The editor's arguments: the template split first, the file name filled in as one argument.
    Config->ldrawEditor.params = "-v \"%1\" --title=%1";
    EXPECT_EQ(TConfig::EditorArguments(Config->ldrawEditor, "/a b/c;d.dat"),
              (std::vector<std::string>{"-v", "/a b/c;d.dat", "--title=/a b/c;d.dat"}));
}

} // namespace qv::test
