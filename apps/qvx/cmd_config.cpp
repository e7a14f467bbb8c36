/*
 * Implements the "config check" and "config write" commands, which load a configuration the way
 * start-up does, validate it, and then either report on it or save it. Both commands first strip
 * the "--monitor" options with TakeMonitors. They then build a TConfigSession, which installs
 * those monitors (or the default ones) as the platform's monitor list for the command's lifetime
 * and collects the log that is printed after the work. The exit code is kFailed when the input did
 * not parse, even though the log and any saved file are still produced.
 */
#include "apps/qvx/qvx_commands.h"

#include "app/config.h"
#include "app/log.h"
#include "app/platform_headless.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"

#include <filesystem>
#include <memory>
#include <ostream>

namespace qvx {

namespace {

// Pulls the repeatable "--monitor X,Y,W,H" options out of the arguments.
bool TakeMonitors(TContext& ctx, std::vector<qv::TMonitorInfo>& monitors, std::string& problem) {
    // Every argument that is not a monitor option is kept in order and written back to ctx.args at
    // the end, so the caller sees only the remaining words. On an error, ctx.args is left
    // untouched.
    std::vector<std::string> rest;
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        std::string value;
        const std::string& a = ctx.args[i];
        if (a == "--monitor") {
            if (i + 1 >= ctx.args.size()) {
                problem = "--monitor needs X,Y,W,H";
                return false;
            }
            value = ctx.args[++i];
        } else if (a.rfind("--monitor=", 0) == 0) {
            value = a.substr(10);
        } else {
            rest.push_back(a);
            continue;
        }
        std::vector<std::string> parts;
        qv::SplitText(value, ",", parts, true);
        int32_t v[4] = {};
        // Exactly four comma-separated integers are needed: "1,2,3" or "a,0,10,10" stop the check
        // at the first failure and produce the problem text.
        bool ok = parts.size() == 4;
        for (size_t k = 0; ok && k < 4; ++k)
            ok = qv::TryStrToInt(parts[k], v[k]);
        // X and Y may be negative and only the size must be positive, so "-1920,0,1920,1080" is
        // accepted while "0,0,0,1080" is not.
        if (!ok || v[2] <= 0 || v[3] <= 0) {
            problem = "bad monitor \"" + value + "\" (expected X,Y,W,H with a positive size)";
            return false;
        }
        qv::TMonitorInfo m;
        // The work area is set to the whole monitor rectangle.
        m.x = m.workX = v[0];
        m.y = m.workY = v[1];
        m.width = m.workWidth = v[2];
        m.height = m.workHeight = v[3];
        // The first monitor given becomes the primary one; every later one is not primary.
        m.primary = monitors.empty();
        monitors.push_back(m);
    }
    ctx.args = rest;
    return true;
}

// A log and a monitor list for one command, as start-up would have them; the log lines of the work
// are printed without their time.
class TConfigSession {
public:
    // An empty list falls back to TConfig::DefaultMonitors(). previous_ copies the platform before
    // the body repoints its monitor list, so the destructor can put the original back.
    explicit TConfigSession(std::vector<qv::TMonitorInfo> monitors)
        : monitors_(monitors.empty() ? qv::TConfig::DefaultMonitors() : std::move(monitors)),
          previous_(qv::Platform()) {
        qv::Platform().monitors = &monitors_;
    }
    // The whole saved platform is restored here, which drops the pointer to monitors_ before
    // monitors_ itself is destroyed with the session.
    ~TConfigSession() { qv::Platform() = previous_; }
    void PrintLog(std::ostream& out) { log_.Print(out); }

private:
    qv::TFixedMonitorList monitors_;
    qv::TPlatform previous_;
    TScopedLog log_;
};

std::unique_ptr<qv::TConfig> NewConfig(const std::string& file) {
    return std::make_unique<qv::TConfig>(qv::TConfigFolders::OfProcess(), file);
}

} // namespace

int CmdConfigCheck(TContext& ctx) {
    std::vector<qv::TMonitorInfo> monitors;
    std::string problem;
    if (!TakeMonitors(ctx, monitors, problem)) return ctx.Usage(problem);
    if (ctx.args.size() > 1) return ctx.Usage("config check takes at most one file");
    // The error_code overload keeps exists from throwing; a path that cannot be inspected then
    // reads as missing.
    std::error_code ec;
    // A file named on the command line must be there: checking the defaults instead would say "ok".
    if (!ctx.args.empty() && !std::filesystem::exists(ctx.args[0], ec))
        return ctx.Fail("no such file \"" + ctx.args[0] + "\"");
    TConfigSession session(std::move(monitors));
    auto config = NewConfig(ctx.args.empty() ? std::string() : ctx.args[0]);
    // Validate runs even when parsing failed, so its log lines still appear before the failing
    // exit code.
    const bool parsed = config->LoadConfig();
    config->Validate();
    session.PrintLog(ctx.out);
    return parsed ? kOk : kFailed;
}

int CmdConfigWrite(TContext& ctx) {
    std::vector<qv::TMonitorInfo> monitors;
    std::string problem;
    if (!TakeMonitors(ctx, monitors, problem)) return ctx.Usage(problem);
    // One argument is OUT alone and writes the defaults; two are FILE then OUT, so "a.xml b.xml"
    // loads a.xml and saves b.xml.
    if (ctx.args.empty() || ctx.args.size() > 2) return ctx.Usage("config write needs [FILE] OUT");
    TConfigSession session(std::move(monitors));
    const std::string out = ctx.args.back();
    // With only OUT given, the config is named after OUT and filled by LoadDefaults rather than
    // LoadConfig.
    auto config = NewConfig(ctx.args.size() == 2 ? ctx.args[0] : out);
    bool parsed = true;
    if (ctx.args.size() == 2)
        parsed = config->LoadConfig();
    else
        config->LoadDefaults();
    config->Validate();
    const bool written = config->SaveAs(out);
    session.PrintLog(ctx.out);
    // A failed save is reported first, so its message replaces the parse status as the outcome.
    if (!written) return ctx.Fail("could not write \"" + out + "\"");
    return parsed ? kOk : kFailed;
}

} // namespace qvx
