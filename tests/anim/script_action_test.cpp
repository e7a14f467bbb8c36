// The script action: mapped names, declaring the mapped variables, running at each evaluation, writing
// back only what the script wrote, the host constants, test runs and the action in package files.

#include "anim/script_action.h"
#include "app/config.h"
#include "app/language.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "gen_kinds_fixture.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "script/script.h"
#include "tests/anim/package_files_fixture.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qv::test {
namespace {

// SanitizeMapName returns a valid name unchanged: a base plus optional bracketed indexes, each
// possibly with a {low..high} range. A bad first character or a hyphen becomes an underscore.
// Anything it cannot repair gives an empty string: text after the brackets, a second word, a
// broken range, empty or unclosed brackets, an index too large, a missing base, or empty text.
TEST(ScriptMapNames, SanitiseKeepsValidNamesAndRepairsOrRefusesTheRest) {
    struct Case {
        const char* text;
        const char* sanitised;
    };
    for (const Case& c : {
             Case{"x", "x"},
             Case{"angle[3]", "angle[3]"},
             Case{"wave[0 {0..9}]", "wave[0 {0..9}]"},
             Case{"grid[1, -2 {-5..5}]", "grid[1, -2 {-5..5}]"},
             Case{"x [1]", "x [1]"},
             Case{"9lives", "_lives"},
             Case{"a-b", "a_b"},
             Case{"a[1]x", ""},
             Case{"a[1] ", ""},
             Case{"a bc", ""},
             Case{"ab c", ""},
             Case{"a[- 1]", ""},
             Case{"a[1 {2. .3}]", ""},
             Case{"a[1 {2..}]", ""},
             Case{"a[]", ""},
             Case{"a[1", ""},
             Case{"a[99999999999]", ""},
             Case{"[1]", ""},
             Case{"", ""},
         })
        EXPECT_EQ(SanitizeMapName(c.text), c.sanitised) << c.text;

    // ParseMapName splits the name into a base and one entry per index with its low and high
    // bounds.
    TScriptMapName p;
    ASSERT_TRUE(ParseMapName("grid[1, -2 {-5..5}]", p));
    EXPECT_EQ(p.base, "grid");
    ASSERT_EQ(p.indexes.size(), 2u);
    EXPECT_EQ(p.indexes[0].index, 1);
    // An index without a braced range has its low bound equal to the index itself.
    EXPECT_EQ(p.indexes[0].low, 1);
    EXPECT_EQ(p.indexes[1].index, -2);
    EXPECT_EQ(p.indexes[1].low, -5);
    EXPECT_EQ(p.indexes[1].high, 5);
    // The base name is trimmed: "x [1]" declares x, which a script can write as x[1].
    ASSERT_TRUE(ParseMapName("x [1]", p));
    EXPECT_EQ(p.base, "x");

    // Names no script could refer to are not usable; repairs make them so.
    for (const char* bad : {"9lives", "a-b", "_x", "end", "Double[2]", "x y"})
        EXPECT_FALSE(IsUsableMapName(bad)) << bad;
    // A reserved word inside a longer name is no obstacle: "ending" is usable though "end" is not.
    EXPECT_TRUE(IsUsableMapName("ending"));
    // Repair sanitises first and then makes the result usable: "9lives" becomes "_lives", which
    // gets a v prefix. A second word is dropped, a name with no base becomes "avar", and "to" gets
    // a v prefix.
    EXPECT_EQ(RepairedMapName("9lives"), "v_lives");
    EXPECT_EQ(RepairedMapName("a bc"), "a");
    EXPECT_EQ(RepairedMapName("#"), "v_") << "sanitised to \"_\", which no script can write";
    EXPECT_EQ(RepairedMapName("[1]"), "avar");
    EXPECT_EQ(RepairedMapName("to"), "vto");
    // ArrayMapNames gives count names from the first index onward, here 2, 3 and 4. Only the first
    // carries the {low..high} range, and with a 0..0 range the single name carries none.
    EXPECT_EQ(ArrayMapNames("w", 2, 0, 5, 3), (std::vector<std::string>{"w[2 {0..5}]", "w[3]", "w[4]"}));
    EXPECT_EQ(ArrayMapNames("w", 0, 0, 0, 1), (std::vector<std::string>{"w[0]"}));
}

// Adds script actions to the fixture's main sequence, maps script names to variables' value
// elements and evaluates frames as playback does.
class ScriptActions : public GenKindsBench {
protected:
    // Registers the script action kind for every test of this fixture.
    ScriptActions() { RegisterScriptAction(); }

    TScriptAniAction& Script(int channel, int32_t offset, std::vector<std::string> source,
                             int32_t duration = -1) {
        auto& a = Add<TScriptAniAction>(*main, channel, offset);
        // The default -1 gives the action no duration of its own; the host-constant test shows it
        // then takes the smaller of span and local time.
        a.Gen().duration = duration;
        a.SetSource(source);
        return a;
    }
    static TScriptAAVar& Map(TScriptAniAction& a, const std::string& name, TVariable& v) {
        return a.Vars().AddMapped(name, &v.ValueElement());
    }
    // The studio evaluates the current frame.
    void Play(int f) {
        // Sets the playback's current frame as well as evaluating it, so frame-based constants see
        // the same frame.
        animation->PlaybackData().currentFrame = f;
        Frame(f);
    }
    bool Prepare(TScriptAniAction& a, std::string& error) {
        int line = 0, column = 0;
        // Line and column of a failure are not needed by these tests and are dropped.
        return a.PrepareScript(nullptr, error, line, column);
    }
};

// a[0] needs index 0 and a[4 {2..6}] needs 2..6; the declared array covers both, 0..6, and the
// second mapping sits at index 4.
TEST_F(ScriptActions, MappedArrayElementsDeclareTheRangeTheyNeed) {
    TAnaVariable &v0 = Var("V0"), &v4 = Var("V4");
    TScriptAniAction& a = Script(0, 0, {"begin", "end."});
    Map(a, "a[0]", v0);
    Map(a, "a[4 {2..6}]", v4);
    ASSERT_TRUE(a.EnsureCompiled(nullptr, true)) << a.Script().ErrorText();
    const TScriptVar* var = a.Script().FindVariable("a");
    ASSERT_NE(var, nullptr);
    ASSERT_EQ(var->DimensionCount(), 1);
    EXPECT_EQ(var->Dimensions()[0].low, 0);
    EXPECT_EQ(var->Dimensions()[0].high, 6);
    // With the array starting at 0, the second mapping's bound offset is its index, 4.
    EXPECT_EQ(a.Vars().At(1)->boundOffset, 4);
}

// Three conflicts between mappings: a binary and an analog element in one array, one and two
// indexes for the same base, and a name mapped to no element. Each must fail preparation with its
// own message key.
TEST_F(ScriptActions, MappingErrorsNameTheirKeyAndLeaveTheActionInvalid) {
    TAnaVariable& ana = Var("A");
    TBinVariable& bin = BinVar("B");
    struct Case {
        std::vector<std::pair<std::string, TVariable*>> maps;
        int key;
    };
    for (const Case& c : {
             Case{{{"v[1]", &bin}, {"v[2]", &ana}}, mkScriptVarMapErrArrayTypeMismatch},
             Case{{{"v[1]", &ana}, {"v[1, 2]", &ana}}, mkScriptVarMapErrArrayDimMismatch},
             Case{{{"v", nullptr}}, mkScriptVarMapErrIncomplete},
         }) {
        TScriptAniAction& a = Script(1, 0, {"begin", "end."});
        for (const auto& [name, var] : c.maps)
            a.Vars().AddMapped(name, var ? &var->ValueElement() : nullptr);
        std::string error;
        EXPECT_FALSE(Prepare(a, error)) << c.key;
        // The message is formatted with the last mapping's name, the one that caused the conflict.
        EXPECT_EQ(error, FormatMsg(KeyText(c.key), {c.maps.back().first})) << c.key;
        EXPECT_FALSE(a.GetStatus().ok);
        EXPECT_EQ(a.GetStatus().messageKey, mkObjErrScriptInvalid);
        // Clears channel 1 so the next case starts with no earlier action.
        main->Channels().At(1)->Actions().DeleteAll();
    }
    // A host array beyond the limit is refused, not allocated.
    TScriptAniAction& big = Script(1, 0, {"begin", "end."});
    // A range of two billion and one elements; preparation must fail with a message.
    Map(big, "huge[0 {0..2000000000}]", ana);
    std::string error;
    EXPECT_FALSE(Prepare(big, error));
    EXPECT_FALSE(error.empty());
}

// Only w[1] is assigned: it becomes 5 + 7 + 100 = 112, while w[0] and w[2] are only read and keep
// 5 and 7.
TEST_F(ScriptActions, OnlyTheElementsTheScriptWroteChange) {
    TAnaVariable &w0 = Var("W0", 5.0), &w1 = Var("W1", 6.0), &w2 = Var("W2", 7.0);
    TScriptAniAction& a = Script(0, 0, {"begin", "  w[1] := w[0] + w[2] + 100;", "end."});
    Map(a, "w[0]", w0);
    Map(a, "w[1]", w1);
    Map(a, "w[2]", w2);
    Play(3);
    EXPECT_EQ(Value(w0), 5.0);
    EXPECT_EQ(Value(w1), 112.0);
    EXPECT_EQ(Value(w2), 7.0);
    EXPECT_TRUE(a.LastRunOk());
}

// The action starts at 500; the script divides each constant before assigning it, so the checks
// compare small numbers.
TEST_F(ScriptActions, HostConstantsTellTheScriptWhereItStands) {
    TAnaVariable &d = Var("D"), &f = Var("F"), &abs = Var("Abs"), &rel = Var("Rel"), &ofs = Var("Ofs"),
                 &fps = Var("Fps");
    TScriptAniAction& a =
        Script(0, 500,
               {"begin", "d := @actionDuration / 1000; f := @frameNr; abs := @absFrameTime / 100;",
                "rel := @relFrameTime / 1000; ofs := @actionOffset / 100; fps := @fps;", "end."});
    // Variables wrap their values like angles: the script keeps them small.
    for (auto [name, v] : {std::pair<const char*, TVariable*>{"d", &d},
                           {"f", &f},
                           {"abs", &abs},
                           {"rel", &rel},
                           {"ofs", &ofs},
                           {"fps", &fps}})
        Map(a, name, *v);
    // Non-stop: the smaller of the span and the local time.
    a.Compute(4000, 1500);
    // The checks read the mapped elements after WriteOutput has written the script's results into
    // them.
    a.WriteOutput();
    // Traced: d = 1500 / 1000 = 1.5 from the local time, rel = 1500 / 1000 = 1.5, ofs = 500 / 100
    // = 5.
    EXPECT_EQ(Value(d), 1.5);
    EXPECT_EQ(Value(rel), 1.5);
    EXPECT_EQ(Value(ofs), 5);
    // With a duration of its own, that duration.
    a.Gen().duration = 2000;
    // Tells the action its duration changed before it computes again; d is then 2000 / 1000 = 2.
    a.Changed(false, false);
    a.Compute(4000, 1500);
    a.WriteOutput();
    EXPECT_EQ(Value(d), 2);
    // Through the evaluation: frame 20 at 25 frames/s, after the action's start.
    Play(20);
    // Frame 20 at 25 frames/s is 800 ms, so abs = 800 / 100 = 8.
    EXPECT_EQ(Value(f), 20);
    EXPECT_EQ(Value(abs), 8);
    EXPECT_EQ(Value(fps), 25);
}

// The script's cos takes degrees, so 360 * t / 1000 matches the radian 2π t / 1000 used in the
// check. At 25 frames/s each frame is 40 ms, and at frame 25, t = 1000 and y = 10 / e, about
// 3.679.
TEST_F(ScriptActions, ADampedOscillationFollowsItsFormulaFrameByFrame) {
    TAnaVariable& y = Var("Y");
    Script(0, 0,
           {"begin", "  // 1 Hz, dying away over a second", "  y := 10 * cos(360 * @relFrameTime / 1000) *",
            "       2.718281828459045 ^ (-@relFrameTime / 1000);", "end."});
    // Fetches the action just added as the first action of channel 0.
    Map(*static_cast<TScriptAniAction*>(main->Channels().At(0)->Actions().At(0)), "y", y);
    for (int frame : {0, 5, 12, 25, 40}) {
        Play(frame);
        const double t = frame * 40.0;
        EXPECT_NEAR(Value(y), 10 * std::cos(2 * M_PI * t / 1000) * std::exp(-t / 1000), 1e-9) << frame;
    }
}

TEST_F(ScriptActions, AFailedCompileIsNotRetriedWhileStoppedUntilTheSourceChanges) {
    TAnaVariable& y = Var("Y");
    TScriptAniAction& a = Script(0, 0, {"begin", "  y := 1 +;", "end."});
    Map(a, "y", y);
    std::string error;
    bool attempted = false;
    EXPECT_FALSE(a.EnsureCompiled(&error, false, &attempted));
    EXPECT_TRUE(attempted);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(a.Script().ErrorLine(), 2);
    EXPECT_FALSE(a.EnsureCompiled(&error, false, &attempted));
    EXPECT_FALSE(attempted) << "stopped: the failure is kept";
    Play(1);
    EXPECT_EQ(Value(y), 0.0);
    // Changing the source is what lets the next call try again.
    a.SetSource({"begin", "  y := 1 + 2;", "end."});
    EXPECT_TRUE(a.EnsureCompiled(&error, false, &attempted));
    EXPECT_TRUE(attempted);
    Play(2);
    EXPECT_EQ(Value(y), 3.0);
}

// A test run compiles the given source with test inputs in place of element values: x = 2 and on =
// TRUE. Frame 20 at 10 frames/s is 2000 ms; minus the 500 start offset, @relFrameTime is 1500. So
// x = 2 / 3 + 1500 = 1500.6667 and on becomes false.
TEST_F(ScriptActions, ATestRunUsesTheTestValuesAndShowsTheOutputs) {
    TAnaVariable& x = Var("X", 42.0);
    TBinVariable& on = BinVar("On");
    TScriptAniAction& a = Script(0, 0, {"begin", "end."});
    Map(a, "x", x);
    Map(a, "on", on);
    const TScriptTestResult r =
        a.TestRun({"begin", "  x := x / 3 + @relFrameTime;", "  on := not on;", "end."},
                  {.fps = 10, .frame = 20, .startOffset = 500, .inputs = {"2", "TRUE"}});
    ASSERT_TRUE(r.ok) << r.errorText;
    // Outputs are text: the number with four decimals here, and the binary value as the language's
    // text for false.
    EXPECT_EQ(r.outputs, (std::vector<std::string>{"1500.6667", KeyText(mkFalse)}));
    EXPECT_EQ(Value(x), 42.0) << "a test changes no element";
    // A compile error points at its line and column.
    const TScriptTestResult bad = a.TestRun({"begin", "  x := y;", "end."}, {});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.errorLine, 2);
    // Column 8 is the y in "  x := y;", counting from 1.
    EXPECT_EQ(bad.errorColumn, 8);
    EXPECT_EQ(a.Source(), (std::vector<std::string>{"begin", "end."})) << "tests leave the source alone";
}

// Twenty-five lines are cut to nineteen lines and a "......" marker, twenty in all; a two-line
// source is shown whole.
TEST_F(ScriptActions, TheInformationShowsAtMostTwentySourceLines) {
    TScriptAniAction& a = Script(0, 0, {"begin", "end."});
    EXPECT_EQ(a.InfoSourceLines(), (std::vector<std::string>{"begin", "end."}));
    std::vector<std::string> many(25, "x := 1;");
    a.SetSource(many);
    const std::vector<std::string> shown = a.InfoSourceLines();
    ASSERT_EQ(shown.size(), 20u);
    EXPECT_EQ(shown[18], "x := 1;");
    EXPECT_EQ(shown[19], "......");
    a.SetSource({"begin   ", "end.\t"});
    EXPECT_EQ(a.Source(), (std::vector<std::string>{"begin", "end."})) << "trailing blanks go";
}

// A repeated name gets a number: "speed" becomes "speed1", and for an array the number goes onto
// the base, "w1[2]". An unusable name is repaired as RepairedMapName does.
TEST_F(ScriptActions, MappedNamesAreValidatedAndRepairedUnique) {
    TAnaVariable& v = Var("V");
    TScriptAniAction& a = Script(0, 0, {"begin", "end."});
    TScriptAAVar& first = Map(a, "speed", v);
    TScriptAAVar& second = Map(a, "speed", v);
    EXPECT_EQ(second.GetName(), "speed1");
    EXPECT_EQ(Map(a, "w[2]", v).GetName(), "w[2]");
    EXPECT_EQ(Map(a, "w[2]", v).GetName(), "w1[2]");
    EXPECT_EQ(Map(a, "9lives", v).GetName(), "v_lives");
    // ValidateName refuses unusable and malformed names and any name already taken, here "speed1".
    for (const char* bad : {"9lives", "a-b", "_x", "end", "speed1", "x[1]y"})
        EXPECT_FALSE(first.ValidateName(bad, nullptr)) << bad;
    EXPECT_TRUE(first.ValidateName("grid[1, -2 {-5..5}]", nullptr));
}

// ---- In package files -----------------------------------------------------------------------------------

class ScriptActionFiles : public PackageFilesTest {
protected:

    // The package manager through which the test loads, saves and closes the package.
    TPackageManager manager;
};

// A package with one script action of duration 2000 and a source of six CRLF lines, one of them
// empty. It has three mappings: V, the binary B and an array element of W.
TEST_F(ScriptActionFiles, TheActionItsSourceAndItsMappedVariablesReadAndWriteBack) {
    const std::string package =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<QuarvenithPackage "
        "strucVer=\"1.2\">\r\n"
        "<Animations><animation name=\"A\"><variables><anaVarialbes><variable name=\"V\"/><variable "
        "name=\"W\"/>"
        "</anaVarialbes><binVarialbes><variable name=\"B\"/></binVarialbes></variables><sequences>"
        "<sequence name=\"S\"><channels><channel name=\"C\"><aniActions>"
        "<aniActionScript name=\"Wave\" duration=\"2000\"><Source xml:space=\"preserve\">var k: double;\r\n"
        "begin\r\n  v := sin(@relFrameTime);\r\n\r\n  b := true;\r\nend.\r\n</Source>"
        "<scriptVars><scriptVar name=\"v\" aniElm=\"V.value\"/><scriptVar name=\"b\" aniElm=\"B.value\"/>"
        "<scriptVar name=\"w[3 {0..4}]\" aniElm=\"W.value\"/></scriptVars></aniActionScript>"
        "</aniActions></channel></channels></sequence></sequences></animation></Animations>"
        "</QuarvenithPackage>\r\n";
    const std::filesystem::path file = tmp / "prj" / "script.qpk";
    // Binary mode keeps the CRLF line ends as written.
    std::ofstream(file, std::ios::binary) << package;
    TQVXPackage* p = manager.LoadPackageFile(file.string(), false, true);
    ASSERT_NE(p, nullptr);
    auto& animations = *dynamic_cast<TAnimations*>(p->Container(TStdContainer::Animations));
    TAniActions& actions = animations.At(0)->Sequences().At(0)->Channels().At(0)->Actions();
    ASSERT_EQ(actions.Count(), 1);
    auto* a = dynamic_cast<TScriptAniAction*>(actions.At(0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->EvalKind(), aekCalculating);
    EXPECT_EQ(a->Gen().duration, 2000);
    // Lines are split at CRLF, keeping the empty line and dropping the final line end.
    EXPECT_EQ(a->Source(), (std::vector<std::string>{"var k: double;", "begin", "  v := sin(@relFrameTime);",
                                                     "", "  b := true;", "end."}));
    ASSERT_EQ(a->Vars().Count(), 3);
    EXPECT_EQ(a->Vars().At(2)->GetName(), "w[3 {0..4}]");
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(a->Vars().At(i)->AniElement(), nullptr) << i;
    EXPECT_TRUE(a->GetStatus().ok) << a->Script().ErrorText();
    // Loading alone leaves the package unmodified.
    EXPECT_FALSE(p->IsModified());
    ASSERT_TRUE(p->SavePackage(false));
    const std::string saved = Text(file);
    EXPECT_NE(saved.find("<aniActionScript name=\"Wave\" duration=\"2000\">"), std::string::npos) << saved;
    // The source is written back with CRLF line ends and the empty line.
    EXPECT_NE(saved.find("begin\r\n  v := sin(@relFrameTime);\r\n\r\n  b := true;\r\nend.\r\n</Source>"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("<scriptVar name=\"w[3 {0..4}]\" aniElm=\"W.value\"/>"), std::string::npos) << saved;

    // Read again, it is the same action.
    manager.CloseAll(true, true, false, nullptr);
    TQVXPackage* again = manager.LoadPackageFile(file.string(), false, true);
    ASSERT_NE(again, nullptr);
    auto& anims = *dynamic_cast<TAnimations*>(again->Container(TStdContainer::Animations));
    auto* b =
        dynamic_cast<TScriptAniAction*>(anims.At(0)->Sequences().At(0)->Channels().At(0)->Actions().At(0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Source().size(), 6u);
    EXPECT_EQ(b->Vars().Count(), 3);
    ASSERT_TRUE(again->SavePackage(false));
    // Saving the reloaded package gives the same text, so reading and writing round-trip.
    EXPECT_EQ(Text(file), saved);
}

} // namespace
} // namespace qv::test
