#pragma once
// Rendering an exported POV-Ray scene with the real POV-Ray: on every core of this machine, or as an
// array job on a Slurm cluster. POV-Ray is always started directly with an argument list, never through
// a shell, and headless (-D: Debian's povray.ini turns the preview display on).
//
// Frames are POV-Ray's frame numbers as the INI defines them (Initial_Frame..Final_Frame). An INI that
// defines no animation renders one still picture when firstFrame == lastFrame, and the range given with
// +KFI/+KFF otherwise. Frame files are named as POV-Ray names them: the output name, the frame number
// padded to the digits of the final frame, the extension of the output type ("scene07.png").

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qv::exporter {

struct TPovRenderJob {
    std::filesystem::path folder;            // the export folder (working folder of POV-Ray)
    std::filesystem::path iniFile;           // the INI written by the export
    std::filesystem::path sceneFile;         // the .pov
    std::string povrayExe = "povray";        // from the options
    std::vector<std::string> extraArguments; // the options' extra command-line parameters, already split
    int firstFrame = 1, lastFrame = 1;       // frame numbers for +KFI/+KFF / +SF/+EF
    int jobs = 0;                            // 0 = the measured default for this machine
};

struct TPovRenderResult {
    bool ok = false;
    std::string error; // one line, POV-Ray's own message included when it failed
    std::vector<std::filesystem::path> framesWritten;
    std::vector<int> missingFrames;
};

// Called with the frames finished so far; return false to cancel (the POV-Ray processes are killed).
using TPovProgress = std::function<bool(int framesDone, int framesTotal)>;

// Renders on this machine. One frame: one POV-Ray process with a thread per core (+WT). Several frames:
// the range is split into `jobs` contiguous sub-ranges (+SF/+EF), one POV-Ray process each, the cores
// shared out as threads; jobs = 0 takes DefaultRenderJobs().
TPovRenderResult RenderLocal(const TPovRenderJob& job, const TPovProgress& progress = {});

// Renders as a Slurm array job: writes "<scene>.slurm.sh" into the folder (one frame range per array
// task; jobs = 0 gives a task per usable CPU of the partition, at most 1000), submits it with sbatch, follows
// it with squeue (and sacct where accounting is on), waits, then checks which frame files exist. The folder
// must be visible under the same path on the compute nodes. Partition, account and time limit come from
// Slurm's own SBATCH_* environment variables. A clear error, and nothing written, without Slurm.
TPovRenderResult RenderOnSlurm(const TPovRenderJob& job, const TPovProgress& progress = {});

// Slurm's client programs are installed and a controller answers.
bool SlurmAvailable();

// The number of POV-Ray processes RenderLocal starts for `frames` frames when asked for the default.
int DefaultRenderJobs(int frames);

// POV-Ray's own message in its output: the first "Parse Error" line (with its file and line when given),
// else the first fatal or failure line; empty when there is none.
std::string PovrayErrorLine(const std::string& output);

} // namespace qv::exporter
