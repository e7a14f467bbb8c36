// Rendering an exported scene as a Slurm array job: one frame range per array task. Slurm's client
// programs are started directly with argument lists; the job script itself is a plain POSIX sh script
// that the user can read and submit again by hand.

#include "export/povray_render.h"

#include "export/povray_render_plan.h"
#include "foundation/child_process.h"
#include "foundation/numconv.h"
#include "foundation/safe_write.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace qv::exporter {

namespace fs = std::filesystem;
using namespace detail;

namespace {

// Slurm refuses array indices above MaxArraySize (1001 unless configured otherwise).
constexpr int kMaxArrayTasks = 1000;
constexpr const char* kThreadsMarker = "\x01threads";

std::string ShellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// A name inside a Slurm file name pattern ("%" is "%%"); relative, so the task's working folder (the
// export folder, --chdir) holds the logs whatever characters its path has.
std::string SlurmPattern(const std::string& name) {
    std::string out;
    for (char c : name)
        out += c == '%' ? std::string("%%") : std::string(1, c);
    return out;
}

std::string LastLine(const std::string& output) {
    std::vector<std::string> lines;
    SplitText(output, "\n", lines, true);
    return lines.empty() ? std::string() : lines.back();
}

std::string FirstLine(const std::string& output) {
    std::vector<std::string> lines;
    SplitText(output, "\n", lines, true);
    return lines.empty() ? std::string() : lines.front();
}

std::string JobScript(const TRenderPlan& plan, const std::vector<std::pair<int, int>>& ranges) {
    std::ostringstream s;
    s << "#!/bin/sh\n"
      << "# POV-Ray render of " << plan.sceneName << " as a Slurm array job, one frame range per task.\n"
      << "# Submit it again by hand with: sbatch --array=1-" << ranges.size() << " "
      << ShellQuoted(plan.sceneName + ".slurm.sh") << "\n"
      << "cd " << ShellQuoted(plan.folder.string()) << " || exit 1\n"
      << "case \"$SLURM_ARRAY_TASK_ID\" in\n";
    for (size_t i = 0; i < ranges.size(); ++i) {
        s << (i + 1) << ") exec " << ShellQuoted(plan.povrayExe);
        for (const std::string& a : plan.Arguments(ranges[i].first, ranges[i].second, kThreadsMarker)) {
            if (a == std::string("+WT") + kThreadsMarker)
                s << " \"+WT${SLURM_CPUS_PER_TASK:-1}\"";
            else
                s << " " << ShellQuoted(a);
        }
        s << " ;;\n";
    }
    s << "*) echo \"no frame range for array task $SLURM_ARRAY_TASK_ID\" >&2; exit 1 ;;\n"
      << "esac\n";
    return s.str();
}

// Waits, politely for a shared controller: every second at first, every five seconds after a minute.
void Pause(std::chrono::steady_clock::time_point started) {
    const auto age = std::chrono::steady_clock::now() - started;
    std::this_thread::sleep_for(age < std::chrono::minutes(1) ? std::chrono::seconds(1)
                                                              : std::chrono::seconds(5));
}

// squeue: true while the job has tasks pending or running. `failure` gets squeue's own message when it
// could not answer.
bool JobQueued(const std::string& jobId, std::string& failure) {
    const TCapturedRun q =
        RunCaptured("squeue", {"-h", "-j", jobId, "-o", "%T"}, {}, std::chrono::minutes(1));
    failure.clear();
    if (!q.started) {
        failure = q.error;
        return false;
    }
    if (q.exitCode != 0) {
        // A job that has left the controller's memory is "invalid" to squeue: it is over.
        if (q.output.find("Invalid job id") != std::string::npos) return false;
        failure = "squeue: " + LastLine(q.output);
        return true;
    }
    return !Trim(q.output).empty();
}

// The array tasks that did not complete, with their state ("FAILED"): from the controller while it
// still remembers the job (scontrol, for MinJobAge seconds), else from accounting (sacct) where it is on.
std::map<int, std::string> UnfinishedTasks(const std::string& jobId) {
    std::map<int, std::string> tasks;
    std::vector<std::string> lines;
    const TCapturedRun show =
        RunCaptured("scontrol", {"-o", "show", "job", jobId}, {}, std::chrono::seconds(30));
    if (show.started && show.exitCode == 0) {
        SplitText(show.output, "\n", lines, true);
        for (const std::string& line : lines) {
            int32_t task = 0;
            std::string state;
            std::vector<std::string> fields;
            SplitText(line, " ", fields, true);
            for (const std::string& f : fields) {
                if (f.rfind("ArrayTaskId=", 0) == 0)
                    TryStrToInt(f.substr(12), task);
                else if (f.rfind("JobState=", 0) == 0)
                    state = f.substr(9);
            }
            if (task > 0 && !state.empty() && state != "COMPLETED") tasks[task] = state;
        }
        return tasks;
    }
    const TCapturedRun r = RunCaptured("sacct", {"-n", "-P", "-X", "-j", jobId, "-o", "JobID,State"}, {},
                                       std::chrono::seconds(30));
    if (!r.started || r.exitCode != 0) return tasks;
    SplitText(r.output, "\n", lines, true);
    for (const std::string& line : lines) {
        std::string id, state, task, rest;
        if (!SplitOnce(line, "|", id, state, true) || !SplitOnce(id, "_", rest, task, true)) continue;
        int32_t n = 0;
        if (TryStrToInt(task, n) && state != "COMPLETED") tasks[n] = state;
    }
    return tasks;
}

std::string MissingText(const std::vector<int>& frames) {
    std::string text;
    for (size_t i = 0; i < frames.size() && i < 10; ++i)
        text += (i ? ", " : "") + IntToStr(frames[i]);
    if (frames.size() > 10) text += ", ...";
    return text;
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The CPUs of the partition the job goes to (SBATCH_PARTITION, else the default one) that are not down
// or drained: one array task per CPU. A task per frame costs a POV-Ray start and a scheduling round each,
// which for small frames outweighs the render (measured on the private 2-CPU node, 24 frames 320x240 +Q5,
// under load: a task per frame 0.8-1.2 frames/s, a task per CPU 2.1-3.1 frames/s).
int PartitionCpus() {
    const TCapturedRun r = RunCaptured("sinfo", {"-h", "-o", "%P %C"}, {}, std::chrono::seconds(30));
    if (!r.started || r.exitCode != 0) return 1;
    const char* wanted = std::getenv("SBATCH_PARTITION");
    std::vector<std::string> lines;
    SplitText(r.output, "\n", lines, true);
    int chosen = 0;
    bool exact = false;
    for (const std::string& line : lines) {
        std::string name, cpus;
        if (!SplitOnce(line, " ", name, cpus, true)) continue;
        const bool isDefault = !name.empty() && name.back() == '*';
        if (isDefault) name.pop_back();
        // "allocated/idle/other/total"
        std::vector<std::string> counts;
        if (SplitText(cpus, "/", counts, true) != 4) continue;
        const int usable = StrToIntDef(counts[3]) - StrToIntDef(counts[2]);
        if (wanted && *wanted) {
            if (name == wanted) return std::max(1, usable);
        } else if (isDefault || (!exact && chosen == 0)) {
            chosen = usable;
            exact = isDefault;
        }
    }
    return std::max(1, chosen);
}

} // namespace

namespace {
// Why Slurm cannot take a job from here, empty when it can: its clients missing, or no controller
// answering (Slurm's own last line).
std::string SlurmProblem() {
    if (FindExecutable("sbatch").empty() || FindExecutable("squeue").empty())
        return "Slurm is not available on this machine: sbatch and squeue were not found";
    const TCapturedRun info = RunCaptured("sinfo", {"-h", "-o", "%P"}, {}, std::chrono::seconds(30));
    if (info.started && info.exitCode == 0 && !Trim(info.output).empty()) return {};
    const std::string why = info.started ? LastLine(info.output) : info.error;
    return "Slurm is not available on this machine" + (why.empty() ? "" : ": " + why);
}
} // namespace

bool SlurmAvailable() {
    return SlurmProblem().empty();
}

TPovRenderResult RenderOnSlurm(const TPovRenderJob& job, const TPovProgress& progress) {
    TPovRenderResult result;
    result.error = SlurmProblem();
    if (!result.error.empty()) return result;
    TRenderPlan plan;
    if (!MakePlan(job, plan, result.error)) return result;

    const int total = plan.FrameCount();
    const int tasks = !plan.animation ? 1
                                      : std::min(job.jobs > 0 ? job.jobs : std::min(total, PartitionCpus()),
                                                 kMaxArrayTasks);
    const std::vector<std::pair<int, int>> ranges = SplitFrames(plan.first, plan.last, tasks);
    const fs::path script = plan.folder / (plan.sceneName + ".slurm.sh");
    std::string writeError;
    if (!SafeWriteFile(script.string(), JobScript(plan, ranges), &writeError)) {
        result.error = "cannot write the Slurm job script: " + writeError;
        return result;
    }
    ::chmod(script.c_str(), 0755);
    // The folder's own clock (a shared file system's server on a cluster) dates the frames of this run.
    std::error_code ec;
    const fs::file_time_type since = fs::last_write_time(script, ec) - std::chrono::seconds(2);

    const TCapturedRun submit = RunCaptured(
        "sbatch",
        {"--parsable", "--job-name=" + plan.sceneName,
         "--array=1-" + IntToStr(static_cast<int64_t>(ranges.size())), "--chdir=" + plan.folder.string(),
         "--output=" + SlurmPattern(plan.sceneName) + "-slurm-%A_%a.log", script.string()},
        plan.folder.string(), std::chrono::minutes(2));
    std::string jobId = FirstLine(submit.output);
    jobId = jobId.substr(0, jobId.find(';')); // "id;cluster" on federated set-ups
    int32_t numericId = 0;
    if (!submit.started || submit.exitCode != 0 || !TryStrToInt(jobId, numericId)) {
        const std::string why = submit.started ? LastLine(submit.output) : submit.error;
        result.error = "Slurm did not accept the render job" + (why.empty() ? "" : ": " + why);
        return result;
    }

    const auto started = std::chrono::steady_clock::now();
    bool cancelled = false;
    int failures = 0;
    std::string failure;
    while (JobQueued(jobId, failure)) {
        if (!failure.empty() && ++failures >= 5) break;
        if (failure.empty()) failures = 0;
        if (progress && !progress(CountFramesWritten(plan, since), total)) {
            cancelled = true;
            RunCaptured("scancel", {jobId}, {}, std::chrono::minutes(1));
            for (int i = 0; i < 60 && JobQueued(jobId, failure) && failure.empty(); ++i)
                std::this_thread::sleep_for(std::chrono::seconds(1));
            break;
        }
        Pause(started);
    }

    CollectFrames(plan, since, result);
    if (progress && !cancelled) progress(static_cast<int>(result.framesWritten.size()), total);
    if (cancelled) {
        result.error = "Rendering cancelled: Slurm job " + jobId + " cancelled with " +
                       IntToStr(static_cast<int64_t>(result.framesWritten.size())) + " of " +
                       IntToStr(total) + " frames written";
        return result;
    }
    if (failures >= 5) {
        result.error = "Lost track of Slurm job " + jobId + ": " + failure;
        return result;
    }
    result.ok = result.missingFrames.empty();
    if (result.ok) return result;

    // Which tasks came back short, what Slurm says about them and what POV-Ray wrote in their logs.
    const std::map<int, std::string> unfinished = UnfinishedTasks(jobId);
    std::string message;
    std::string taskStates;
    for (size_t i = 0; i < ranges.size(); ++i) {
        const int task = static_cast<int>(i) + 1;
        const bool short_ = std::any_of(result.missingFrames.begin(), result.missingFrames.end(),
                                        [&](int f) { return f >= ranges[i].first && f <= ranges[i].second; });
        if (!short_) continue;
        const auto state = unfinished.find(task);
        if (state != unfinished.end() && taskStates.size() < 80)
            taskStates += (taskStates.empty() ? "" : ", ") + ("task " + IntToStr(task) + " " + state->second);
        if (message.empty())
            message = PovrayErrorLine(
                ReadText(plan.folder / (plan.sceneName + "-slurm-" + jobId + "_" + IntToStr(task) + ".log")));
    }
    result.error = "Slurm job " + jobId + " ended without frame" +
                   (result.missingFrames.size() > 1 ? "s " : " ") + MissingText(result.missingFrames) +
                   (taskStates.empty() ? "" : " (" + taskStates + ")") +
                   (message.empty() ? "" : ": " + message);
    return result;
}

} // namespace qv::exporter
