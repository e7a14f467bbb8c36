// The script interpreter beside Lua 5.4 on the same loops, and the compiler on a 2,000-line script.
//   build/bin/qv_script_bench --benchmark_filter=Loop
// Pairs: <Loop>/Script and <Loop>/Lua; their ratio is what to watch (at most 3, aim at 1).

#include "script/script.h"
#include "script/script_engine.h"

#include "app/config.h"
#include "app/core_settings.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace qv;

// A function-local static, so every benchmark in this file compiles and runs against one engine
// that is built on first use and lives until the program exits.
TScriptEngine& Engine() {
    static TScriptEngine engine;
    return engine;
}

// Loops that run longer than the 40 ms a frame allows: the benchmark lifts the limit.
TConfig& LongRuns() {
    static TConfig config;
    // Assigned on each call, not only when the static is built, so every caller gets a config with
    // maxRunTime at 2000.
    config.maxRunTime = 2000;
    return config;
}

// One workload written twice: `script` is the list of source lines handed to TScript::Compile,
// `lua` is one chunk, and `name` becomes the prefix of the two registered benchmark names.
struct TLoop {
    const char* name;
    std::vector<std::string> script;
    const char* lua; // defines run(), called once per iteration
};

// The vector is a static that is built once, so its elements keep their addresses for the whole
// run; kRegistered hands those addresses to the benchmarks, which read them later. In Array2D the
// Lua rows are made outside run(), so only filling and summing are timed, as in the script.
const std::vector<TLoop>& Loops() {
    static const std::vector<TLoop> loops = {
        {"Count",
         {"var i, s : double;", "begin", "  s := 0;", "  for i := 1 to 1000000 do s += i;", "end."},
         "function run() local s = 0 for i = 1, 1000000 do s = s + i end return s end"},
        {"Array2D",
         {"var a : array[1..300, 1..300] of double; i, j, s : double;", "begin", "  s := 0;",
          "  for i := 1 to 300 do for j := 1 to 300 do a[i, j] := i + j;",
          "  for i := 1 to 300 do for j := 1 to 300 do s += a[i, j];", "end."},
         "local a = {} for i = 1, 300 do a[i] = {} end "
         "function run() local s = 0 "
         "for i = 1, 300 do for j = 1, 300 do a[i][j] = i + j end end "
         "for i = 1, 300 do for j = 1, 300 do s = s + a[i][j] end end return s end"},
        {"Sin",
         {"var i, s : double;", "begin", "  s := 0;", "  for i := 1 to 100000 do s += sin(i);", "end."},
         "local sin, k = math.sin, math.pi / 180 "
         "function run() local s = 0 for i = 1, 100000 do s = s + sin(i * k) end return s end"},
    };
    return loops;
}

// The script is compiled once, outside the timed loop, so each iteration measures only Run; a
// compile or run error throws rather than timing a broken script. Its environment takes LongRuns,
// so a loop longer than one frame is not cut short.
void ScriptLoop(benchmark::State& state, const TLoop* loop) {
    TScript script(Engine(), TScriptEnv{nullptr, TCoreSettings(LongRuns()), {}});
    if (!script.Compile(loop->script)) throw std::runtime_error(script.ErrorText());
    for (auto _ : state)
        if (!script.Run()) throw std::runtime_error(script.RunErrorText());
    // Every loop script declares `s`, so the lookup finds it; reading it after the loop keeps the
    // result in use.
    benchmark::DoNotOptimize(script.FindVariable("s")->DoubleAt(0));
}

// Each benchmark gets its own Lua state. Running the chunk defines run() and, for Array2D, builds
// its table before timing starts.
void LuaLoop(benchmark::State& state, const TLoop* loop) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, loop->lua) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
    double s = 0;
    for (auto _ : state) {
        lua_getglobal(L, "run");
        // run() takes no arguments and returns one value; an error leaves its message on top of
        // the stack, and that message is what gets thrown.
        if (lua_pcall(L, 0, 1, 0) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
        s = lua_tonumber(L, -1);
        // Popping the result keeps the stack at the same depth on each iteration; without it the
        // stack would grow by one value per call.
        lua_pop(L, 1);
    }
    benchmark::DoNotOptimize(s);
    lua_close(L);
}

// A 2,000-line script of declarations, loops, conditions, arrays and calls.
std::vector<std::string> LongScript() {
    // The declaration line and "begin" come first. The loop stops at 1999 lines, so "end." makes
    // exactly 2000.
    std::vector<std::string> lines = {"var a : array[0..99] of double; i, s, t : double; ok : boolean;",
                                      "begin"};
    for (int n = 0; lines.size() < 1999; ++n) {
        // n % 5 cycles through five statement kinds, and n also goes into the constants so that no
        // two lines are alike. For example, n = 5 gives "s := s + 5 * 2 - t / 3;".
        switch (n % 5) {
        case 0:
            lines.push_back("  s := s + " + std::to_string(n) + " * 2 - t / 3;");
            break;
        case 1:
            lines.push_back("  for i := 0 to 99 do a[i] := a[i] + sin(i * " + std::to_string(n) + ");");
            break;
        case 2:
            lines.push_back("  if (s > t) and not ok then t += 1 else t := rangeMinMax(t, 0, 10);");
            break;
        case 3:
            // The trailing "// halve" gives the compiler a comment to skip as well.
            lines.push_back("  while t > 100 do t := t / 2;  // halve");
            break;
        default:
            // n % 100 keeps the index inside the array's 0..99 bounds.
            lines.push_back("  ok := odd(round(s)) xor (a[" + std::to_string(n % 100) + "] >= 0.5);");
            break;
        }
    }
    lines.push_back("end.");
    return lines;
}

// The lines are built once, outside the timed loop, and then compiled again and again on one
// TScript.
void BM_Compile2000Lines(benchmark::State& state) {
    const std::vector<std::string> lines = LongScript();
    TScript script(Engine());
    for (auto _ : state) {
        script.RemoveVariables(); // the script declares its own again
        if (!script.Compile(lines)) throw std::runtime_error(script.ErrorText());
    }
    state.counters["lines"] = static_cast<double>(lines.size());
    // This comes from the last compile; every iteration compiles the same lines.
    state.counters["commands"] = script.CommandCount();
}
BENCHMARK(BM_Compile2000Lines)->Unit(benchmark::kMillisecond);

// This runs during static initialization and registers a Script and a Lua benchmark for each loop,
// which is how the pairs appear side by side. The loop pointer points into Loops' static vector,
// so it stays valid while the benchmarks run.
const bool kRegistered = [] {
    for (const TLoop& loop : Loops()) {
        benchmark::RegisterBenchmark((std::string(loop.name) + "/Script").c_str(), ScriptLoop, &loop)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(loop.name) + "/Lua").c_str(), LuaLoop, &loop)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
