#pragma once
// What the local and the Slurm runs of POV-Ray share: which frames to render, how the arguments for a
// sub-range read, and where POV-Ray puts each frame. Internal to export/.

#include "export/povray_render.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qv::exporter::detail {

struct TRenderPlan {
    std::filesystem::path folder; // POV-Ray's working folder
    std::string povrayExe;
    std::vector<std::string> inputArguments; // the INI (and the scene when the INI names none)
    std::vector<std::string> extraArguments; // the user's, last so they win
    bool animation = false;                  // frame numbers in the file names
    bool defineRange = false;                // +KFI/+KFF from the job: the INI defines no animation
    int first = 1, last = 1;                 // the frames to render
    int finalFrame = 1;                      // what the padding of the frame numbers follows
    std::string sceneName;                   // the scene file's name without its extension
    std::filesystem::path outputStem;        // folder/name without the frame number and extension
    std::string extension = ".png";

    int FrameCount() const { return last - first + 1; }
    std::filesystem::path FrameFile(int frame) const;
    // The frame options for one process rendering frames a..b.
    std::vector<std::string> RangeArguments(int a, int b) const;
    // The whole argument list of one process.
    std::vector<std::string> Arguments(int a, int b, const std::string& threads) const;
};

// Checks the job and reads the INI. False with a one-line reason.
bool MakePlan(const TPovRenderJob& job, TRenderPlan& plan, std::string& error);

// first..last cut into `parts` contiguous ranges of nearly equal length (no empty ones).
std::vector<std::pair<int, int>> SplitFrames(int first, int last, int parts);

// A file argument as POV-Ray 3.7 reads it: double quotes inside the argument when the name holds blanks.
std::string PovFileArgument(const std::string& name);

// The frames whose files were written since `since` (and the rest as missing).
void CollectFrames(const TRenderPlan& plan, std::filesystem::file_time_type since, TPovRenderResult& result);
int CountFramesWritten(const TRenderPlan& plan, std::filesystem::file_time_type since);

// "1-12", or "5" for one frame.
std::string RangeText(int a, int b);

} // namespace qv::exporter::detail
