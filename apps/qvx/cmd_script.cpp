// qvx script check / run / dump: compile a script file as the script action does, run it, or list its
// command stream.

#include "apps/qvx/qvx_commands.h"

#include "anim/script_action.h"
#include "script/script.h"
#include "script/script_engine.h"

#include "foundation/numconv.h"
#include "foundation/text_stream.h"

#include <charconv>
#include <cmath>
#include <ostream>

namespace qvx {

namespace {

// The file's lines (any line ends); false when it cannot be read.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
    // The lines are collected only after LoadFromFile succeeds, so a file that cannot be read
    // leaves `lines` as it was.
    qv::TKQTextStream stream;
    if (!stream.LoadFromFile(path)) return false;
    std::string_view line;
    while (stream.ReadLine(line))
        lines.emplace_back(line);
    return true;
}

// The shortest text that reads back as the same double; NaN and infinities as JSON cannot hold them.
std::string NumberText(double v, bool json) {
    if (std::isnan(v)) return json ? "null" : "nan";
    if (std::isinf(v)) return json ? "null" : (v > 0 ? "inf" : "-inf");
    char buf[40];
    // With no format or precision, std::to_chars writes the shortest text that reads back as the
    // same double, for example 0.1 as "0.1", which fits well within 40 characters; no terminator
    // is written, so the string ends at r.ptr.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Element `n` of `var` (0 for a variable that is not an array): booleans print as true or false in
// both forms, everything else goes through its double value.
std::string ValueText(const qv::TScriptVar& var, int32_t n, bool json) {
    if (var.IsBool()) return var.BoolAt(n) ? "true" : "false";
    return NumberText(var.DoubleAt(n), json);
}

// Compiles the file's script; on failure prints the error and returns false.
bool CompileFile(TContext& ctx, const std::string& path, qv::TScript& script) {
    std::vector<std::string> lines;
    if (!ReadLines(path, lines)) {
        ctx.Fail("cannot read \"" + path + "\"");
        return false;
    }
    if (script.Compile(lines)) return true;
    // Prints one line shaped as "error: KEY (line L, column C): MESSAGE" to the error stream, with
    // the key and position the failed compile recorded.
    ctx.err << "error: " << script.ErrorKey() << " (line " << script.ErrorLine() << ", column "
            << script.ErrorColumn() << "): " << script.ErrorMessage() << '\n';
    return false;
}

// A script action's script knows the animation's constants (@fps, @frameNr, ...): check and dump
// compile with them, as the action does.
void AddHostConstants(qv::TScript& script) {
    // Each host constant is added with the value 0; check and dump never call Run, so the values
    // only let the names compile.
    for (const char* name : qv::kScriptHostConstants)
        script.AddConstant(name, 0.0);
}

} // namespace

int CmdScriptCheck(TContext& ctx) {
    if (ctx.args.size() != 1) return ctx.Usage("script check takes one file");
    qv::TScriptEngine engine;
    qv::TScript script(engine);
    // The constants are added before CompileFile, so the compile sees them.
    AddHostConstants(script);
    if (!CompileFile(ctx, ctx.args[0], script)) return kFailed;
    ctx.out << "ok\n";
    return kOk;
}

int CmdScriptRun(TContext& ctx) {
    std::string file;
    long runs = 1;
    std::vector<std::pair<std::string, double>> consts;
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        // Both options take the next argument as their value, and `i` is advanced past it.
        if (a == "--runs" || a == "--const") {
            // A trailing option with no value is a usage error instead of being read as the file.
            if (i + 1 >= ctx.args.size()) return ctx.Usage(a + " needs a value");
            const std::string& v = ctx.args[++i];
            if (a == "--runs") {
                int32_t n = 0;
                // The value is read into an int32_t, so anything that does not parse as one, and
                // any count below 1, is refused.
                if (!qv::TryStrToInt(v, n) || n < 1)
                    return ctx.Usage("--runs needs a whole number of at least 1");
                runs = n;
            } else {
                // For example "@fps=25" gives the name "fps" and 25, because a leading @ is
                // dropped. With no '=', or with nothing before it ("=5", "@=5"), the name is empty
                // and the option is refused. The empty-name test short-circuits, so v.substr(eq +
                // 1) is never evaluated when eq is npos.
                const size_t eq = v.find('=');
                double value = 0;
                std::string name = eq == std::string::npos ? std::string() : v.substr(0, eq);
                if (!name.empty() && name[0] == '@') name.erase(0, 1);
                if (name.empty() || !qv::TryStrToFloat(v.substr(eq + 1), value))
                    return ctx.Usage("--const needs NAME=VALUE with a number");
                consts.emplace_back(name, value);
            }
        } else if (!a.empty() && a[0] == '-') {
            return ctx.Usage("unknown option " + a);
        } else if (file.empty()) {
            file = a;
        } else {
            return ctx.Usage("script run takes one file");
        }
    }
    if (file.empty()) return ctx.Usage("script run needs a file");
    qv::TScriptEngine engine;
    qv::TScript script(engine);
    // Unlike check and dump, run adds only the --const values and not the host constants.
    for (const auto& [name, value] : consts)
        script.AddConstant(name, value);
    if (!CompileFile(ctx, file, script)) return kFailed;
    // Variables keep their values from one run to the next, as in an animation.
    for (long r = 0; r < runs; ++r) {
        if (script.Run()) continue;
        // An empty run error key prints as ScriptErrInt, and empty text as "the script stopped".
        // The first failing run ends the command, and no variables are printed.
        ctx.err << "error: " << (script.RunErrorKey().empty() ? "ScriptErrInt" : script.RunErrorKey())
                << " (line " << script.RunErrorLine()
                << "): " << (script.RunErrorText().empty() ? "the script stopped" : script.RunErrorText())
                << '\n';
        return kFailed;
    }
    // JSON form, for example {"variables": {"x": 1, "a": [1, 2]}}; NaN and infinities become null.
    if (ctx.json) {
        ctx.out << "{\"variables\": {";
        for (int i = 0; i < script.VariableCount(); ++i) {
            const qv::TScriptVar& v = script.Variable(i);
            ctx.out << (i ? ", " : "") << JsonText(v.Name()) << ": ";
            if (!v.IsArray()) {
                ctx.out << ValueText(v, 0, true);
                continue;
            }
            ctx.out << "[";
            for (int32_t n = 0; n < v.ElementCount(); ++n)
                ctx.out << (n ? ", " : "") << ValueText(v, n, true);
            ctx.out << "]";
        }
        ctx.out << "}}\n";
        return kOk;
    }
    // Text form, one variable per line, such as "x = 1" or "a = [1, 2]"; NaN and infinities print
    // as nan, inf or -inf.
    for (int i = 0; i < script.VariableCount(); ++i) {
        const qv::TScriptVar& v = script.Variable(i);
        ctx.out << v.Name() << " = ";
        if (!v.IsArray()) {
            ctx.out << ValueText(v, 0, false) << '\n';
            continue;
        }
        ctx.out << "[";
        for (int32_t n = 0; n < v.ElementCount(); ++n)
            ctx.out << (n ? ", " : "") << ValueText(v, n, false);
        ctx.out << "]\n";
    }
    return kOk;
}

int CmdScriptDump(TContext& ctx) {
    if (ctx.args.size() != 1) return ctx.Usage("script dump takes one file");
    qv::TScriptEngine engine;
    qv::TScript script(engine);
    AddHostConstants(script);
    if (!CompileFile(ctx, ctx.args[0], script)) return kFailed;
    // The dump lines come first, then one summary line with the stream size and the number of
    // commands.
    for (const std::string& line : script.DumpLines())
        ctx.out << line << '\n';
    ctx.out << "Command stream size: " << qv::TScript::SizeText(script.StreamSize()) << " ("
            << script.CommandCount() << " commands)\n";
    return kOk;
}

} // namespace qvx
