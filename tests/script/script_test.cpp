// The compiler and the interpreter: programs and their results, errors and their positions, dumps, the
// time limit and the host's side of a script (variables, constants, elements, written flags).

#include "script/script.h"
#include "script/script_engine.h"

#include "app/config.h"
#include "app/core_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace {

using namespace qv;

// Every TScript in this file is built on this one engine: the function-local static is created on
// the first call and then shared by all tests, so built-in functions and constants such as @pi
// come from the same place in each case.
TScriptEngine& Engine() {
    static TScriptEngine engine;
    return engine;
}

// Splits on '\n' with getline, so "a\nb" gives {"a", "b"}, a trailing newline adds no empty line
// and an empty text gives no lines at all; Compile takes the script as these lines, and the error
// positions checked below count them from 1.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

// "name=value" for every variable (arrays as name=[a,b]), or "error KEY" / "run error KEY".
std::string Results(TScript& s) {
    // Variables are listed by their index in the script, so one declaration line such as "var a, b
    // : double;" comes out as "b=0 a=0". A scalar has one element and gets no brackets. Numbers
    // use the stream's default six significant digits, so pi prints as 3.14159 and 2147483647 as
    // 2.14748e+09.
    std::string out;
    for (int i = 0; i < s.VariableCount(); ++i) {
        const TScriptVar& v = s.Variable(i);
        // The blank goes only between entries, never before the first one.
        out += (out.empty() ? "" : " ") + v.Name() + "=";
        if (v.IsArray()) out += "[";
        for (int32_t n = 0; n < v.ElementCount(); ++n) {
            if (n) out += ",";
            if (v.IsBool()) {
                out += v.BoolAt(n) ? "true" : "false";
            } else {
                std::ostringstream num;
                num << v.DoubleAt(n);
                out += num.str();
            }
        }
        if (v.IsArray()) out += "]";
    }
    return out;
}

// A fresh script is compiled for each call. A compile failure returns "error KEY" before anything
// runs, and the first failing run ends the loop with "run error KEY". With runs > 1 the variables
// keep their values from run to run, so "n += 1" run twice gives n=2.
std::string RunText(const std::string& text, int runs = 1) {
    TScript s(Engine());
    if (!s.Compile(Lines(text))) return "error " + s.ErrorKey();
    for (int r = 0; r < runs; ++r)
        if (!s.Run()) return "run error " + s.RunErrorKey();
    return Results(s);
}

// The expectations pin down the grammar: 2^3^2 = 64 means ^ groups to the left ((2^3)^2, not 2^9 =
// 512), and -2^2 = 4 means unary minus binds tighter than ^. Loop bounds are truncated toward
// zero: 1.7 to 3.9 runs i = 1, 2, 3 (s=6), and -0.5 downto -2 runs 0, -1, -2. After the loop the
// counter sits one step past the bound. Changes the body makes to the counter carry over, so 1 to
// 10 with "i += 1" adds 1+3+5+7+9 = 25.
TEST(ScriptProgramTest, ResultsTable) {
    struct {
        // Script source; a '\n' inside splits it into lines.
        const char* text;
        // Expected output of RunText: the Results string, or "error KEY" / "run error KEY".
        const char* result;
        // How many times Run is called on the one compiled script before the results are read.
        int runs;
    } cases[] = {
        // Precedence and association
        {"var a:double; begin a := 1-2-3; end.", "a=-4", 1},
        {"var a:double; begin a := 2^3^2; end.", "a=64", 1},
        {"var a:double; begin a := -2^2; end.", "a=4", 1},
        {"var a:double; begin a := 1+2*3; end.", "a=7", 1},
        {"var a:double; begin a := (1+2)*3; end.", "a=9", 1},
        {"var a:double; begin a := 7/2; end.", "a=3.5", 1},
        {"var a:double; begin a := +5 - -2; end.", "a=7", 1},
        {"var a,b:boolean; begin a := not false = false; b := 1 < 2 and 2 >= 2; end.", "b=true a=false", 1},
        {"var a:boolean; begin a := true xor true or false; end.", "a=false", 1},
        {"var a:boolean; begin a := 0.1 + 0.2 = 0.3; end.", "a=false", 1},
        {"var b:boolean; begin b := +true; end.", "b=true", 1},
        // Declarations: names of one line in reverse order
        {"var a, b : double;", "b=0 a=0", 1},
        {"var m : array[1..3, 0..1] of double; k : array[0..1] of boolean;",
         "m=[0,0,0,0,0,0] k=[false,false]", 1},
        // Built-ins: degrees, halves to even, limits
        {"var a,b,c,d:double; begin a := sin(90); b := COS(0); c := arcTan(1); d := arcSin(1); end.",
         "d=90 c=45 b=1 a=1", 1},
        {"var a,b,c,d:double; begin a := round(2.5); b := round(3.5); c := round(-2.5); d := round(0.5); "
         "end.",
         "d=0 c=-2 b=4 a=2", 1},
        {"var a,b,c,d:double; begin a := log(2, 8); b := log2(16); c := log10(1000); d := sqrt(16); end.",
         "d=4 c=3 b=4 a=3", 1},
        {"var a,b,c,d:double; begin a := floor(-1.5); b := ceil(1.2); c := abs(-3); d := rangeMinMax(5, 0, "
         "3); end.",
         "d=3 c=3 b=2 a=-2", 1},
        {"var a,b,c,d:double; begin a := rangeModulo(370, 0, 360); b := rangeModulo(-10, 0, 360);"
         " c := rangeModulo(5, 0, 10); d := rangeModulo(25, 10, 20); end.",
         "d=15 c=5 b=350 a=10", 1},
        {"var a,b,c,d:boolean; begin a := odd(3.7); b := even(-1); c := dbl2Bool(0.5); d := odd(1/0); end.",
         "d=false c=true b=false a=true", 1},
        {"var a,b:double; begin a := bool2Dbl(true); b := @pi; end.", "b=3.14159 a=1", 1},
        // Loops
        {"var i,n:double; begin for i := 1 to 3 do n += 1; end.", "n=3 i=4", 1},
        {"var i,n:double; begin for i := 3 downto 1 do n += 1; end.", "n=3 i=0", 1},
        {"var i,n:double; begin for i := 3 to 1 do n += 1; end.", "n=0 i=3", 1},
        {"var i,s:double; begin for i := 1.7 to 3.9 do s += i; end.", "s=6 i=4", 1},
        {"var i,s:double; begin for i := 0.5 to 2 do s += 1; end.", "s=3 i=3", 1},
        {"var i,s:double; begin for i := -0.5 downto -2 do s += 1; end.", "s=3 i=-3", 1},
        {"var i,s:double; begin for i := 1 to 10 do begin s += i; i += 1; end end.", "s=25 i=11", 1},
        {"var i,s:double; begin for i := 0 to 1/0 do begin s += 1; if s >= 3 then i := 2147483647; end end.",
         "s=3 i=2.14748e+09", 1},
        {"var i,j,s:double; begin for i := 1 to 3 do for j := i downto 1 do s += 1; end.", "s=6 j=0 i=4", 1},
        {"var n,i:double; begin while n < 5 do n++; repeat i += 2 until i > 5 end.", "i=6 n=5", 1},
        {"var n:double; begin repeat until true; n--; end.", "n=-1", 1},
        // Conditions: else binds to the nearest if
        {"var x:double; a,b:boolean; begin a := true; if a then if b then x := 1 else x := 2 end.",
         "x=2 b=false a=true", 1},
        {"var x:double; begin if false then x := 1 else x := 2; if true then x *= 3; end.", "x=6", 1},
        // Arrays: last index fastest, truncated indexes
        {"var m:array[1..2,1..3] of double; begin m[2,1] := 5; m[1.9, 3.9] := 7; end.", "m=[0,0,7,5,0,0]", 1},
        {"var a:array[0..3] of double; i:double; begin for i := 0 to 3 do a[i] := i*i; a[1] += a[3]; end.",
         "a=[0,10,4,9] i=4", 1},
        // Compound assignments, including MulAssign's operand order
        {"var a,b,c,d:double; begin a := 10; a -= 4; b := 3; b *= 2; c := 9; c /= 3; d++; d++; d--; end.",
         "d=1 c=3 b=6 a=6", 1},
        {"var a,b:double; begin a := 2; b := a; b += a; a := a * a + b; end.", "b=4 a=8", 1},
        // Semicolons are statements, not separators
        {"var x,y:double; begin x:=1 y:=2 ;;; end.", "y=2 x=1", 1},
        // Variables keep their values between runs
        {"var n:double; begin n += 1; end.", "n=2", 2},
        {"var n:double; begin n += 1; end.", "n=5", 5},
        // Comments and case
        {"VAR X:Double; // a comment\nBEGIN x := 1; // another\nEND.", "X=1", 1},
    };
    // The case's text is printed with a failure so the failing row can be found in the table.
    for (const auto& c : cases)
        EXPECT_EQ(RunText(c.text, c.runs), c.result) << c.text;
}

TEST(ScriptProgramTest, ErrorTable) {
    struct {
        const char* text;
        const char* key;
        int line, column;
        // nullptr skips the message comparison for that case.
        const char* message;
    } cases[] = {
        {"begin x := 1; end.", "ScriptErrUnknownVar", 1, 7, "Unknown variable \"x\"."},
        {"var a:double;\nbegin\n    a := true;\nend.", "ScriptErrTypeMismatch", 3, 5, "Type mismatch."},
        {"var b:boolean; begin b := 1; end.", "ScriptErrTypeMismatch", 1, 22, nullptr},
        {"var x:double; begin if 1 then x := 1; end.", "ScriptErrTypeMismatch", 1, 24, nullptr},
        {"var x:double; begin x := 1 + true; end.", "ScriptErrTypeMismatch", 1, 26, nullptr},
        {"var b:boolean; begin b += 1; end.", "ScriptErrTypeMismatch", 1, 22, nullptr},
        {"var m:array[1..2,1..2] of double; begin m := 1; end.", "ScriptErrVarIsArray", 1, 41,
         "The variable M is an array; an index is expected."},
        {"var m:array[1..2,1..2] of double; begin m[1] := 1; end.", "ScriptErrVarIndexMismatch", 1, 43,
         nullptr},
        {"var x:double; begin x[1] := 1; end.", "ScriptErrVarIsNotArray", 1, 21,
         "The variable X is not an array."},
        {"var a:array[3..1] of double;", "ScriptErrArrayIntNeg", 1, 13, nullptr},
        {"var a:array[1..262145] of double;", "ScriptErrArrayTooBig", 1, 13,
         "The array is too big: 262145 elements are declared, but at most 262144 are allowed."},
        // Many dimensions: the count stops at the first product past the limit, so nothing overflows
        {"var a:array[0..99999,0..99999,0..99999,0..99999] of double;", "ScriptErrArrayTooBig", 1, 13,
         "The array is too big: 10000000000 elements are declared, but at most 262144 are allowed."},
        // An oversized bound is an error, not 0
        {"var a:array[0..99999999999] of double;", "ScriptErrArrayTooBig", 1, 13, nullptr},
        {"var a:double;\nb, a:boolean;", "ScriptErrVarRedecl", 2, 4,
         "The variable \"a\" is declared more than once."},
        {"var a:double; begin a := sin(1, 2); end.", "ScriptErrParamCountDiff", 1, 29, nullptr},
        {"var a:double; begin a := nothing(1); end.", "ScriptErrUnknownFunc", 1, 33,
         "Unknown function \"nothing\"."},
        {"var a:double; begin a := bool2Dbl(1); end.", "ScriptErrTypeMismatch", 1, 35, nullptr},
        {"var a:double; begin a := @fps; end.", "ScriptErrUnknownConst", 1, 26, "Unknown constant \"@fps\"."},
        {"var a:array[0..1] of double; begin for a[1] := 1 to 2 do ; end.", "ScriptErrUnknownVar", 1, 40,
         "Unknown variable \"a[1]\"."},
        {"var b:boolean; begin for b := 1 to 2 do ; end.", "ScriptErrTypeMismatch", 1, 26, nullptr},
        {"var a:double; begin a := 1; ", "ScriptErrUnexpectedEOF", 0, 0, "Unexpected end of the script."},
        {"begin end", "ScriptErrUnexpectedEOF", 0, 0, nullptr},
        {"var a:double; begin a := --a; end.", "ScriptErrUnexpToken", 1, 26, "\"--\" is not expected here."},
        {"begin\n  # end.", "ScriptErrInvalidInput", 2, 3, nullptr},
        {"begin _a := 1; end.", "ScriptErrInvalidInput", 1, 7, nullptr},
    };
    for (const auto& c : cases) {
        TScript s(Engine());
        EXPECT_FALSE(s.Compile(Lines(c.text))) << c.text;
        EXPECT_EQ(s.ErrorKey(), c.key) << c.text;
        EXPECT_EQ(s.ErrorLine(), c.line) << c.text;
        EXPECT_EQ(s.ErrorColumn(), c.column) << c.text;
        if (c.message) EXPECT_EQ(s.ErrorMessage(), c.message) << c.text;
        // A failed compile leaves the script in the not-compiled state, so nothing can be run from
        // it.
        EXPECT_FALSE(s.Compiled());
    }
}

TEST(ScriptProgramTest, ErrorReportWrapsPositionsAndACompileClearsTheLastError) {
    TScript s(Engine());
    s.SetError("Plain.", 0, 0);
    EXPECT_EQ(s.ErrorText(), "Plain.");
    s.SetError("Boom.", 3, 5);
    EXPECT_EQ(s.ErrorText(), "Boom. (line 3, column 5)");
    EXPECT_FALSE(s.Compile({"begin", "  x := 1;", "end."}));
    EXPECT_EQ(s.ErrorText(), "Unknown variable \"x\". (line 2, column 3)");
    EXPECT_TRUE(s.Compile({"begin end."}));
    EXPECT_EQ(s.ErrorText(), "");
    EXPECT_EQ(s.ErrorLine(), 0);
    EXPECT_EQ(s.ErrorKey(), "");
}

// Each dump line is "#index @offset: name arguments". The offsets give the size of each command:
// PushVarRef with its two ints spans 9 bytes (0 to 9), PushDBL also 9 (9 to 18), Assign 1 and Done
// 1, so the stream is 20 bytes holding 4 commands.
TEST(ScriptProgramTest, DumpsAndSizes) {
    TScript s(Engine());
    ASSERT_TRUE(s.Compile({"begin end."}));
    EXPECT_EQ(s.DumpLines(), std::vector<std::string>{"#0000 @00000: Done"});
    TScript t(Engine());
    ASSERT_TRUE(t.Compile({"var a:double; begin a:=1; end."}));
    EXPECT_EQ(t.DumpLines(), (std::vector<std::string>{"#0000 @00000: PushVarRef int(0) int(0)",
                                                       "#0001 @00009: PushDBL dbl(1.00000000)",
                                                       "#0002 @00018: Assign", "#0003 @00019: Done"}));
    EXPECT_EQ(t.StreamSize(), 20);
    EXPECT_EQ(t.CommandCount(), 4);
    EXPECT_EQ(TScript::SizeText(20), "20 B");
    // 1536 is 1.5 × 1024, printed with two decimals; 20 stays below 1024 and is shown in plain
    // bytes.
    EXPECT_EQ(TScript::SizeText(1536), "1.50 KB");
    // Function arguments keep their (empty) PushFuncParam commands.
    TScript u(Engine());
    ASSERT_TRUE(u.Compile({"var a:double; begin a := log(2, 8); if a > 1 then a := 0 else a := 1 end."}));
    const auto dump = u.DumpLines();
    std::string names;
    for (const auto& line : dump)
        names += line.substr(line.find(": ") + 2, line.find(' ', 14) - line.find(": ") - 2) + " ";
    EXPECT_EQ(
        names,
        "PushVarRef PushDBL PushFuncParam PushDBL PushFuncParam CallFunc Assign PushVarRef PushVarValue "
        "PushDBL Lg If PushVarRef PushDBL Assign Goto PushVarRef PushDBL Assign Done ");
    // Worked from the offsets: If at 55 and Goto at 79 each span 5 bytes. The then-branch
    // (PushVarRef 9 + PushDBL 9 + Assign 1) runs from 60 to 79, so the If's target 84 is the first
    // command of the else-branch. That branch runs from 84 to 103, so the Goto jumps to Done at
    // 103.
    EXPECT_EQ(dump[11], "#0011 @00055: If int(84)");
    EXPECT_EQ(dump[15], "#0015 @00079: Goto int(103)");
}

// Setting dumpCommands2Log makes Compile write its progress, the stream size and the dump to the
// log. Each log line starts with a time stamp of TLog::kTimeWidth characters, which is cut off
// before searching. "begin end." compiles to Done alone, hence "1 B (1 commands)".
TEST(ScriptProgramTest, DumpGoesToTheLogWhenTheSettingsAskForIt) {
    TConfig config;
    config.dumpCommands2Log = true;
    TLog log;
    TScript s(Engine(), TScriptEnv{&log, TCoreSettings(config), {}});
    ASSERT_TRUE(s.Compile({"begin end."}));
    std::string all;
    for (const auto& l : log.Lines())
        all += l.text.substr(TLog::kTimeWidth) + "\n";
    EXPECT_NE(all.find("Compiling script."), std::string::npos);
    EXPECT_NE(all.find("Command stream size: 1 B (1 commands)"), std::string::npos);
    EXPECT_NE(all.find("Dumping script commands"), std::string::npos);
    EXPECT_NE(all.find("#0000 @00000: Done"), std::string::npos);
}

TEST(ScriptRuntimeTest, IndexErrorsStopTheRunAndKeepWhatWasWritten) {
    TLog log;
    TScript s(Engine(), TScriptEnv{&log, {}, {}});
    ASSERT_TRUE(s.Compile(
        {"var m:array[1..2,1..3] of double; x:double;", "begin", "  x := 1;", "  m[3,1] := 5;", "end."}));
    std::string error;
    EXPECT_FALSE(s.Run(false, nullptr, &error));
    EXPECT_EQ(s.RunErrorKey(), "ScriptErrRunTimeIndexOutOfRange");
    EXPECT_EQ(error, "An index of the variable \"m\" was out of range while the script was running.");
    EXPECT_EQ(s.RunErrorLine(), 4);
    EXPECT_EQ(s.FindVariable("x")->DoubleAt(0), 1);
    EXPECT_EQ(log.Lines().back().text.substr(TLog::kTimeWidth),
              "Warning: Variable \"m\" index out of bound during runtime.");
    s.OnGetName = [] { return std::string("Wave"); };
    // A second Run starts the program again from the top and fails at the same index.
    EXPECT_FALSE(s.Run());
    EXPECT_EQ(
        log.Lines().back().text.substr(TLog::kTimeWidth),
        "Warning: Variable \"m\" index out of bound during runtime for script \"Wave\", animation playback "
        "stopped.");
}

// Indexes that no int32 holds are index errors, never undefined behaviour.
TEST(ScriptRuntimeTest, HugeAndNaNIndexesAreIndexErrors) {
    // Each text becomes the index in "a[...] := 1". 0/0 is NaN, ±1/0 are infinities, ±3000000000
    // lies outside int32, and 0.5 truncates to 0, which is below the lower bound 1.
    for (const char* index : {"0/0", "1/0", "-1/0", "3000000000", "-3000000000", "0.5"}) {
        TScript s(Engine());
        ASSERT_TRUE(
            s.Compile({std::string("var a:array[1..2] of double; begin a[") + index + "] := 1; end."}));
        EXPECT_FALSE(s.Run()) << index;
        EXPECT_EQ(s.RunErrorKey(), "ScriptErrRunTimeIndexOutOfRange") << index;
    }
    // A NaN loop bound counts as 0; an infinite one is clamped to the int32 range.
    EXPECT_EQ(RunText("var i,n:double; begin for i := 0/0 to 2 do n += 1; end."), "n=3 i=3");
    // -1/0 clamps to -2147483648, so the loop runs twice, up to -2147483647, and i ends at
    // -2147483646, printed as -2.14748e+09.
    EXPECT_EQ(RunText("var i,n:double; begin for i := -1/0 to -2147483647 do n += 1; end."),
              "n=2 i=-2.14748e+09");
}

// The injected clock adds 0.01 ms on every call, starting from 1000.41. With the start counted as
// 1000 and a 25 ms limit, the endless loop stops on the first reading past 1025. That takes
// roughly 2500 calls, which is why calls must exceed 2000 and now must stay below 1025.5.
TEST(ScriptRuntimeTest, TimeLimitFromTheSettings) {
    TConfig config;
    config.maxRunTime = 25;
    double now = 1000.4;
    int calls = 0;
    TLog log;
    TScript s(Engine(), TScriptEnv{&log, TCoreSettings(config), [&] {
                                       ++calls;
                                       return now += 0.01;
                                   }});
    ASSERT_TRUE(s.Compile({"begin while true do ; end."}));
    std::string error;
    EXPECT_FALSE(s.Run(true, nullptr, &error));
    EXPECT_EQ(s.RunErrorKey(), "ScriptErrMaxRunTimeExceeded");
    EXPECT_EQ(error, "The script ran longer than the maximum run time of 25 ms.");
    EXPECT_EQ(s.RunErrorLine(), 1);
    // The start counts in whole milliseconds (1000); the limit must be passed strictly.
    EXPECT_GT(now - 1000.0, 25.0);
    EXPECT_LT(now - 1000.0, 25.5);
    EXPECT_GT(calls, 2000);
    bool found = false;
    for (const auto& l : log.Lines())
        found |= l.text.find("Maximum script runtime exceeded (currently set to 25ms).") != std::string::npos;
    EXPECT_TRUE(found);
    // The real clock, with the headless 40 ms.
    TScript real(Engine());
    ASSERT_TRUE(real.Compile({"begin while true do ; end."}));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(real.Run());
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GT(ms, 39.0);
    EXPECT_LT(ms, 1000.0);
}

// "@PI" is found at index 0 before anything is added, so constant lookup ignores case. The grid's
// ranges 0..2 and -1..1 give 3 × 3 = 9 elements.
TEST(ScriptHostTest, VariablesConstantsAndWrittenElements) {
    TScript s(Engine());
    EXPECT_EQ(s.IndexOfConstant("@PI"), 0);
    s.AddConstant("frameNr", 7);
    const TScriptRange grid[] = {{0, 2}, {-1, 1}};
    TScriptVar* g = s.AddVariable("grid", false, grid);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ElementCount(), 9);
    EXPECT_EQ(g->Description(), "grid[0..2, -1..1]: double");
    TScriptVar* on = s.AddVariable("on", true);
    ASSERT_NE(on, nullptr);
    std::string why;
    // "ON" clashes with the existing "on" regardless of case, so nothing is added and why gets the
    // reason.
    EXPECT_EQ(s.AddVariable("ON", false, {}, &why), nullptr);
    const TScriptRange huge[] = {{0, 2000000000}};
    // 0..2000000000 declares 2000000001 elements, far past the 262144 limit that the reason names.
    EXPECT_EQ(s.AddVariable("huge", false, huge, &why), nullptr);
    EXPECT_NE(why.find("262144"), std::string::npos);
    const TScriptRange wide[] = {{INT32_MIN, INT32_MAX}, {INT32_MIN, INT32_MAX}, {0, 1}};
    // Two full int32 ranges multiply past any integer type; the variable is refused rather than
    // overflowing.
    EXPECT_EQ(s.AddVariable("wide", false, wide), nullptr);
    const TScriptRange backwards[] = {{2, 1}};
    EXPECT_EQ(s.AddVariable("back", false, backwards), nullptr);
    // The host sets an element; the script reads it and writes others.
    const int32_t at[] = {1, 0};
    // The last index runs fastest: row 1 of 0..2 and column 0 of -1..1 give (1 - 0) × 3 + (0 -
    // (-1)) = 4.
    ASSERT_TRUE(g->SelectElement(at));
    EXPECT_EQ(g->CurrentElement(), 4);
    g->SetDouble(2.5);
    const int32_t bad[] = {3, 0};
    // Row 3 is outside 0..2: the call returns false and the current element falls back to 0.
    EXPECT_FALSE(g->SelectElement(bad));
    EXPECT_EQ(g->CurrentElement(), 0);
    const int32_t first[] = {2};
    // With one index given, the missing one takes its lower bound: row 2 gives 2 × 3 + 0 = 6.
    EXPECT_TRUE(g->SelectElement(first)); // fewer indexes than dimensions
    EXPECT_EQ(g->CurrentElement(), 6);
    // grid[1, 0] is element 4, which the host set to 2.5; times @frameNr 7 gives 17.5, stored in
    // grid[0, -1], element 0.
    ASSERT_TRUE(s.Compile({"begin grid[0, -1] := grid[1, 0] * @frameNr; on := true; end."}));
    ASSERT_TRUE(s.Run());
    EXPECT_EQ(g->DoubleAt(0), 17.5);
    // Only the script's writes are flagged: element 4 was set by the host and only read by the
    // script, so WrittenAt(4) stays false.
    EXPECT_TRUE(g->WrittenAt(0));
    EXPECT_FALSE(g->WrittenAt(4));
    EXPECT_TRUE(on->GetBool());
    EXPECT_TRUE(on->Written());
    // Removing the variables keeps the constants, and "@pi" stays single.
    s.RemoveVariables();
    EXPECT_EQ(s.VariableCount(), 0);
    EXPECT_EQ(s.ConstantCount(), 2);
    s.ClearVariables(true);
    EXPECT_EQ(s.ConstantCount(), 2);
    EXPECT_FALSE(s.Compiled());
    EXPECT_FALSE(s.Run());
}

// Hosts check the names they map: only names a script can write are usable.
TEST(ScriptHostTest, IdentifiersAScriptCanWrite) {
    // Accepted names start with a letter followed by letters, digits or underscores. Empty names,
    // a leading underscore or digit, blanks, hyphens, keywords in any case ("END") and type names
    // ("Double") are refused, each with a reason.
    std::string why;
    for (const char* ok : {"x", "angle", "a_1", "Wave2"})
        EXPECT_TRUE(IsScriptIdentifier(ok)) << ok;
    for (const char* bad : {"", "_lives", "9lives", "a b", "x ", "a-b", "to", "END", "Double"}) {
        EXPECT_FALSE(IsScriptIdentifier(bad, &why)) << bad;
        EXPECT_FALSE(why.empty());
    }
    EXPECT_FALSE(IsScriptIdentifier("downto", &why));
    EXPECT_EQ(why, "the name \"downto\" is a keyword of the script language");
    // A declared name loses its surrounding blanks, so the script's x[1] finds "x [1]"'s base name.
    TScript s(Engine());
    const TScriptRange r[] = {{0, 2}};
    // The blanks around " x " are trimmed when the variable is added, so the script's x[1] finds
    // it.
    ASSERT_NE(s.AddVariable(" x ", false, r), nullptr);
    EXPECT_EQ(s.Variable(0).Name(), "x");
    ASSERT_TRUE(s.Compile({"begin x[1] := 2; end."}));
}

// Only the var section is read: each name gets its own line, in the order written (on, then off),
// with the type as spelled ("Double"). The malformed statement "x := := 1" after begin raises
// nothing.
TEST(ScriptDeclListTest, ListsDeclarationsAndIgnoresStatements) {
    TScriptVarDeclScan lister;
    std::vector<std::string> out;
    lister.ListDeclarations(
        {"var pos : array[1..3] of Double;", "  on, off: boolean;", "begin", "  x := := 1;", "end."}, out);
    EXPECT_EQ(out, (std::vector<std::string>{"pos[1..3]: Double", "on: boolean", "off: boolean"}));
    out.clear();
    lister.ListDeclarations({"var grid : array[1..3, 0..2] of double;"}, out);
    EXPECT_EQ(out, std::vector<std::string>{"grid[1..3, 0..2]: double"});
}

} // namespace
