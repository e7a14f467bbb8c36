// The scene script of the demo animation: pooled frame data, the forms of lights, cameras, characters
// and springs, and the mends that keep every script within what POV-Ray 3.7 accepts.

#include "tests/export/pov_fixture.h"

#include "anim/playback.h"
#include "ldraw/ld_content.h"

#include <algorithm>

namespace {

using namespace qv::exporter;
using Lines = std::vector<std::string>;

// The index of the first line equal to `text` at or after `from`; npos when none.
size_t Find(const Lines& l, const std::string& text, size_t from = 0) {
    // A plain linear scan over whole lines; partial matches are not found, which is what Contains
    // is for.
    for (size_t i = from; i < l.size(); ++i)
        if (l[i] == text) return i;
    return std::string::npos;
}

bool Contains(const Lines& l, const std::string& part) {
    // True when any line holds `part` as a substring.
    return std::any_of(l.begin(), l.end(), [&](const std::string& s) { return s.find(part) != std::string::npos; });
}

TEST(PovrayScene, AStillCharacterCostsOneMatrixPerPart) {
    povtest::TDemo demo({.stillCrate = true});
    ASSERT_TRUE(demo.Ok()) << demo.Error();
    TPovrayScript script;
    // A range of 0 to 99 samples 100 frames, which the count below confirms.
    demo.Script(true, std::pair{0, 99}, &script);
    const TPovFrameData& f = script.frames;
    EXPECT_EQ(f.count, 100);
    const auto crate = std::find_if(f.characters.begin(), f.characters.end(),
                                    [](const TPovCharacterRecord& c) { return c.name == "crate"; });
    ASSERT_NE(crate, f.characters.end());
    ASSERT_EQ(crate->parts.size(), 1u);
    const std::vector<int>& row = crate->parts[0].matrices;
    ASSERT_EQ(row.size(), 100u);
    // A crate that never moves pools a single matrix, so its row repeats that one index in all 100
    // frames.
    EXPECT_TRUE(std::all_of(row.begin(), row.end(), [&](int i) { return i == row[0]; }));
    // The walking figure's parts move: more matrices than parts, fewer than parts x frames.
    EXPECT_GT(f.pools.Matrices().size(), 8u);
    EXPECT_LT(f.pools.Matrices().size(), 8u * 100u);
}

TEST(PovrayScene, PoolsTruncateAndTreatMinusZeroAsZero) {
    TPovPools p;
    qv::TMatrix4 a = qv::MatrixIdentity(), b = qv::MatrixIdentity();
    // 0.00001 is below the pool's precision, so this matrix truncates to the identity.
    a(3, 0) = 0.00001;
    b(3, 0) = -0.0;
    b(0, 1) = -0.00004;
    EXPECT_EQ(p.PoolMatrix(a), 0);
    // a and b both land on index 0, and only one matrix is stored: -0.0 and -0.00004 each become
    // 0.
    EXPECT_EQ(p.PoolMatrix(b), 0);
    EXPECT_EQ(p.Matrices().size(), 1u);
    EXPECT_EQ(p.PoolVector(qv::TVec3{-0.0f, 1.23456f, 0}), 0);
    // 1.23456 and 1.23451 both truncate to 1.2345, and -0.00001 becomes 0, so this vector matches
    // the first one.
    EXPECT_EQ(p.PoolVector(qv::TVec3{0.0f, 1.23451f, -0.00001f}), 0);
    EXPECT_EQ(p.PoolColor(qv::TColorRGBA{1, 0.5f, 0, 1}), 0);
    EXPECT_EQ(p.PoolColor(qv::TColorRGBA{1, 0.5f, 0, 0.2f}), 0); // alpha does not count
    // 2.00001 truncates to 2.0000 and shares row 0 with 2.0, while 2.0001 differs in the fourth
    // decimal and gets row 1.
    EXPECT_EQ(p.PoolNumber(2.00001), 0);
    EXPECT_EQ(p.PoolNumber(2.0), 0);
    EXPECT_EQ(p.PoolNumber(2.0001), 1);
    EXPECT_EQ(RealColumnWidth(-12.5, 3), 8);
}

TEST(PovrayScene, LightAndCameraForms) {
    povtest::TDemo demo({.spotLight = true, .threeCameras = true});
    ASSERT_TRUE(demo.Ok()) << demo.Error();
    TPovrayScript script;
    const Lines l = demo.Script(true, std::pair{0, 2}, &script);
    // The point light: no point_at, the commented keyword.
    const size_t point = Find(l, "//----Light \"Light 2\"" + std::string(138 - 4 - 15, '-'));
    ASSERT_NE(point, std::string::npos);
    const size_t pointEnd = Find(l, " }", point);
    // The fifth line after the heading holds the commented keyword, and no line up to the closing
    // brace may hold point_at.
    EXPECT_EQ(l[point + 5], "  //pointlight");
    for (size_t i = point; i < pointEnd; ++i)
        EXPECT_EQ(l[i].find("point_at"), std::string::npos) << l[i];
    // The spot light: falloff 50 over radius R.
    const TPovLightRecord& spot = script.frames.lights.back();
    ASSERT_GE(spot.numberRow, 0);
    // The spot light's radius is read from the number pool, so its row index appears as
    // getNumber(row).
    const std::string r = "getNumber(" + std::to_string(spot.numberRow) + ")";
    EXPECT_NE(Find(l, "  radius  " + r), std::string::npos);
    // The falloff is written as 1.5 times the same pooled radius.
    EXPECT_NE(Find(l, "  falloff 1.5000*" + r), std::string::npos);
    EXPECT_NE(Find(l, "  spotlight"), std::string::npos);
    // Three cameras: "}," "}," "}".
    const size_t array = Find(l, "#declare cameras=array[3] {");
    ASSERT_NE(array, std::string::npos);
    std::vector<std::string> ends;
    // Collects each element's closing line up to the array's own closing brace; every element
    // except the last ends with a comma.
    for (size_t i = array; i < l.size() && l[i] != "}"; ++i)
        if (l[i] == " }" || l[i] == " },") ends.push_back(l[i]);
    EXPECT_EQ(ends, (std::vector<std::string>{" },", " },", " }"}));
    // The camera is chosen per frame through an integer pooled into the frame data.
    EXPECT_TRUE(Contains(l, "camera {cameras[getInt("));
}

TEST(PovrayScene, StaticLightsAndCamerasHoldTheirValues) {
    povtest::TDemo demo({.spotLight = true});
    ASSERT_TRUE(demo.Ok()) << demo.Error();
    const Lines l = demo.Script(false);
    // A static script writes its values inline, with no pooled lookups and no matrix array.
    EXPECT_FALSE(Contains(l, "getVector("));
    EXPECT_FALSE(Contains(l, "#declare matrices="));
    EXPECT_NE(Find(l, "//====Camera" + std::string(138 - 10, '=')), std::string::npos);
    // A static spot light writes its falloff with a literal radius of 20.
    EXPECT_NE(Find(l, " falloff 1.5000*20.0000"), std::string::npos);
    EXPECT_TRUE(Contains(l, "object {"));
    EXPECT_TRUE(Contains(l, " matrix <"));
    EXPECT_NE(Find(l, "// Length: zero length scene"), std::string::npos);
    EXPECT_NE(Find(l, "// Export range: environment"), std::string::npos);
}

TEST(PovrayScene, WithoutCamerasNoCameraArrayIsWritten) {
    povtest::TDemo demo({.noCameras = true});
    ASSERT_TRUE(demo.Ok()) << demo.Error();
    const Lines l = demo.Script(true, std::pair{0, 1});
    EXPECT_FALSE(Contains(l, "cameras=array"));
    EXPECT_FALSE(Contains(l, "camera {"));
}

TEST(PovrayScene, TheCurrentCameraOutsideTheListShowsTheFirst) {
    povtest::TDemo demo({.threeCameras = true});
    ASSERT_TRUE(demo.Ok()) << demo.Error();
    TPovrayScript script;
    TPovrayOptions o = povtest::TDemo::SmallOptions(demo.Folder(), true);
    TPovExportJob job = demo.Job(o, true, std::pair{0, 1});
    // With no current camera, each of the two frames in 0..1 falls back to index 0.
    job.script.sample.currentCamera = nullptr;
    // Build is called directly here, so the script request has to be pointed at the job's options
    // first.
    job.script.options = &job.options;
    TPovLineWriter w;
    std::string error;
    ASSERT_TRUE(script.Build(job.script, w, error));
    EXPECT_EQ(script.frames.currentCamera, (std::vector<int>{0, 0}));
    // "Camera 3" is the third camera, so each frame gets index 2.
    job.script.sample.currentCamera = demo.Animation().Cameras().FindCamera("Camera 3");
    ASSERT_TRUE(script.Build(job.script, w, error));
    EXPECT_EQ(script.frames.currentCamera, (std::vector<int>{2, 2}));
}

TEST(PovrayScene, SpringMacroAndGuardedParameters) {
    povtest::TDemo demo({.spring = true});
    ASSERT_TRUE(demo.Ok()) << demo.Error();
    TPovrayScript script;
    const Lines l = demo.Script(true, std::pair{0, 2}, &script);
    const size_t macro = Find(l, "#macro springMacro(diam, wireThick, totWin, startWin, endWin, length)");
    ASSERT_NE(macro, std::string::npos);
    // These lines sit at fixed offsets inside the macro, so inserting a line into the macro shifts
    // every one of them.
    EXPECT_EQ(l[macro + 13], "    #local midYStep=(length-(startWin+endWin+1)*wireThick)/((totWin-startWin-endWin)*springRes);");
    EXPECT_EQ(l[macro + 37], "      #local P=vrotate(<0, wireR+yOfs, tubeR>, <0, pnt/springRes*360, 0>);");
    EXPECT_EQ(l[macro + 46], "#end");
    EXPECT_NE(Find(l, "#declare springRes=250;"), std::string::npos);
    // The To end has no static windings: written as 0.0001 so POV-Ray never divides by zero.
    ASSERT_TRUE(script.frames.HasSprings());
    // The To end's windings are written as 0.0001 instead of 0, and the length comes from the
    // number pool.
    EXPECT_TRUE(Contains(l, "object {springMacro(4.0000, 1.0000, 10, 2, 0.0001, getNumber("));
    EXPECT_TRUE(Contains(l, " texture {color14}}"));
    // The wire colour is declared with the materials.
    EXPECT_NE(Find(l, "#declare color14 = texture {"), std::string::npos);
}

TEST(PovrayScene, EveryMeshHasVerticesAndEveryIdentifierIsUnique) {
    povtest::TDemo demo;
    ASSERT_TRUE(demo.Ok()) << demo.Error();
    TPovrayScript script;
    const Lines l = demo.Script(true, std::pair{0, 0}, &script);
    std::vector<std::string> declared;
    // Stops two lines before the end so that l[i + 1] is always in range.
    for (size_t i = 0; i + 2 < l.size(); ++i) {
        // Takes the identifier from after "#declare " (9 characters) up to the next space.
        if (l[i].rfind("#declare ", 0) == 0) declared.push_back(l[i].substr(9, l[i].find(' ', 9) - 9));
        if (l[i] == " vertex_vectors {") {
            // The first line inside vertex_vectors holds the count, and a count of 0 would be an
            // empty mesh.
            EXPECT_NE(l[i + 1], "  0");
        }
    }
    std::sort(declared.begin(), declared.end());
    // Once the list is sorted, any duplicate identifier ends up beside its twin, and adjacent_find
    // finds it.
    EXPECT_EQ(std::adjacent_find(declared.begin(), declared.end()), declared.end());
    EXPECT_FALSE(script.contents.empty());
    for (const qv::TLDContent* c : script.contents)
        EXPECT_FALSE(script.Identifier(c).empty());
    // The radiosity recursion limit stays within 1..20.
    EXPECT_NE(Find(l, "   recursion_limit 3"), std::string::npos);
}

TEST(PovrayScene, SamplingLeavesThePlaybackAsItWas) {
    povtest::TDemo demo;
    ASSERT_TRUE(demo.Ok()) << demo.Error();
    qv::TAnimationPlayback& p = demo.Animation().Playback();
    // Frame 37 and the three flags are noted before the script is sampled, and each must read the
    // same afterwards.
    p.SetCurrentFrame(37);
    const bool loop = p.Loop(), simulate = p.Simulate(), interval = p.IntervalEnabled();
    demo.Script(true);
    EXPECT_EQ(p.CurrentFrame(), 37);
    EXPECT_EQ(p.Loop(), loop);
    EXPECT_EQ(p.Simulate(), simulate);
    EXPECT_EQ(p.IntervalEnabled(), interval);
}

} // namespace
