#include "export/povray_render.h"

#include "export/povray_render_plan.h"
#include "foundation/child_process.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <csignal>
#include <thread>

namespace qv::exporter {

namespace fs = std::filesystem;
using namespace detail;

namespace {

int Cores() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

struct TRangeProcess {
    int first = 0, last = 0;
    TChildProcess child;
};

// The message of the first process that failed, or of the first frame range that came back short.
std::string FailureText(std::vector<TRangeProcess>& processes, const TPovRenderResult& result,
                        bool animation) {
    for (TRangeProcess& p : processes) {
        if (p.child.ExitCode() == 0) continue;
        std::string message = PovrayErrorLine(p.child.Output());
        std::string text = "POV-Ray failed";
        if (animation) text += " on frames " + RangeText(p.first, p.last);
        text += " (exit code " + IntToStr(p.child.ExitCode()) + ")";
        return message.empty() ? text : text + ": " + message;
    }
    std::string missing;
    for (size_t i = 0; i < result.missingFrames.size() && i < 10; ++i)
        missing += (i ? ", " : "") + IntToStr(result.missingFrames[i]);
    if (result.missingFrames.size() > 10) missing += ", ...";
    return "POV-Ray ended without writing frame" + std::string(result.missingFrames.size() > 1 ? "s " : " ") +
           missing;
}

} // namespace

int DefaultRenderJobs(int frames) {
    // Measured on a 2-core machine, 24 frames of the test scene at 320x240, +Q5 (bench/povray_render.cpp,
    // qv_povray_render): one POV-Ray process with 2 threads 3.5 frames/s, two processes with one thread
    // and half of the frames each 5.8 frames/s on a quiet machine; under a heavy build load 1.0-1.9
    // against 1.7-3.7. POV-Ray spends much of a small frame outside its render threads (parsing, set-up,
    // writing the picture, a fixed pause between frames), which a second process overlaps. Four processes
    // were faster on the quiet machine (6.9) and no better under load, and cost memory on big scenes: so
    // one process per core, never more processes than frames.
    return std::clamp(Cores(), 1, std::max(1, frames));
}

std::string PovrayErrorLine(const std::string& output) {
    // Untrimmed: POV-Ray wraps a long message onto lines that start with a blank.
    std::vector<std::string> lines;
    SplitText(output, "\n", lines);
    auto find = [&](auto&& match) -> std::string {
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string line = Trim(lines[i]);
            if (line.empty() || !match(line)) continue;
            while (i + 1 < lines.size() && !lines[i + 1].empty() && lines[i + 1][0] == ' ' &&
                   !Trim(lines[i + 1]).empty())
                line += " " + Trim(lines[++i]);
            return line;
        }
        return {};
    };
    auto has = [](const std::string& l, std::string_view what) { return l.find(what) != std::string::npos; };
    const std::string parse =
        find([&](const std::string& l) { return has(l, "Parse Error:") && l.rfind("Possible", 0) != 0; });
    if (!parse.empty()) return parse;
    const std::string fatal = find([&](const std::string& l) {
        return has(l, "Fatal error") || has(l, "Failed to ") || has(l, "Error:") || l.rfind("Fatal:", 0) == 0;
    });
    if (!fatal.empty()) return fatal;
    return find([&](const std::string& l) {
        return has(l, "Possible Parse Error") || has(l, "Render failed") || has(l, "error");
    });
}

TPovRenderResult RenderLocal(const TPovRenderJob& job, const TPovProgress& progress) {
    TPovRenderResult result;
    TRenderPlan plan;
    if (!MakePlan(job, plan, result.error)) return result;
    if (FindExecutable(plan.povrayExe).empty()) {
        result.error = "POV-Ray \"" + plan.povrayExe + "\" was not found";
        return result;
    }
    const int total = plan.FrameCount();
    const int wanted = plan.animation ? (job.jobs > 0 ? job.jobs : DefaultRenderJobs(total)) : 1;
    const std::vector<std::pair<int, int>> ranges = SplitFrames(plan.first, plan.last, wanted);
    const std::string threads = IntToStr(std::max(1, Cores() / static_cast<int>(ranges.size())));

    // Frames count as this run's when written after it started (a second of slack for coarse file times).
    const fs::file_time_type since = fs::file_time_type::clock::now() - std::chrono::seconds(1);
    std::vector<TRangeProcess> processes(ranges.size());
    for (size_t i = 0; i < ranges.size(); ++i) {
        TRangeProcess& p = processes[i];
        p.first = ranges[i].first;
        p.last = ranges[i].second;
        if (!p.child.Start(plan.povrayExe, plan.Arguments(p.first, p.last, threads), plan.folder.string())) {
            result.error = p.child.Error();
            processes.clear(); // terminates the ones already started
            return result;
        }
    }

    bool cancelled = false;
    for (;;) {
        bool running = false;
        for (TRangeProcess& p : processes)
            running = p.child.Running() || running;
        if (progress && !progress(CountFramesWritten(plan, since), total)) {
            cancelled = true;
            break;
        }
        if (!running) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (cancelled) {
        // SIGTERM to every group first, so the processes stop together, then wait for each.
        for (TRangeProcess& p : processes)
            if (p.child.Running()) ::kill(-p.child.Pid(), SIGTERM);
        for (TRangeProcess& p : processes)
            p.child.Terminate();
    }

    CollectFrames(plan, since, result);
    if (progress && !cancelled) progress(static_cast<int>(result.framesWritten.size()), total);
    if (cancelled) {
        result.error = "Rendering cancelled: " + IntToStr(static_cast<int64_t>(result.framesWritten.size())) +
                       " of " + IntToStr(total) + " frames written";
        return result;
    }
    const bool allExited = std::all_of(processes.begin(), processes.end(),
                                       [](const TRangeProcess& p) { return p.child.ExitCode() == 0; });
    result.ok = allExited && result.missingFrames.empty();
    if (!result.ok) result.error = FailureText(processes, result, plan.animation);
    return result;
}

} // namespace qv::exporter
