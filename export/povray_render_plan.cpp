/*
 * Turns a render job into a plan for POV-Ray processes. It reads the frame and file-name options
 * from the export's INI and then from the user's extra parameters, decides whether the frames form
 * an animation, and works out where each frame file will appear. MakePlan fills the plan, and
 * Arguments builds the command line for one sub-range from SplitFrames. Afterwards, CollectFrames
 * and CountFramesWritten find which frame files were written since rendering started.
 */
#include "export/povray_render_plan.h"

#include "foundation/numconv.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <fstream>
#include <optional>

namespace qv::exporter::detail {

namespace fs = std::filesystem;

namespace {

// What the INI (and the user's options after it) say about frames and output names.
struct TFrameOptions {
    int initialFrame = 1;
    // Empty when nothing sets Final_Frame. Only a final frame that differs from the initial one
    // makes the INI an animation.
    std::optional<int> finalFrame;
    std::string inputName;
    std::string outputName;
    char outputType = 'N'; // Debian's povray.ini and POV-Ray's own Unix default: PNG
};

std::string Unquoted(std::string_view value) {
    // Strips one pair of surrounding quotes after trimming, so "a b.png" gives a b.png. A value
    // that is a single quote character stays as it is.
    value = TrimView(value);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// One "Key=Value" option, from the INI or as an INI-style command-line option.
void ApplyIniOption(std::string_view key, std::string_view value, TFrameOptions& o) {
    int32_t n = 0;
    // A value that is not a whole number leaves the earlier frame setting in place. For
    // Output_File_Type only the first letter counts, upper-cased, so t gives 'T'.
    if (SameText(key, "Initial_Frame") && TryStrToInt(TrimView(value), n))
        o.initialFrame = n;
    else if (SameText(key, "Final_Frame") && TryStrToInt(TrimView(value), n))
        o.finalFrame = n;
    else if (SameText(key, "Input_File_Name"))
        o.inputName = Unquoted(value);
    else if (SameText(key, "Output_File_Name"))
        o.outputName = Unquoted(value);
    else if (SameText(key, "Output_File_Type") && !TrimView(value).empty())
        o.outputType = UpperChar(TrimView(value)[0]);
}

// Applies every Key=Value line in file order, so a key set twice keeps its last value. Only a file
// that cannot be opened makes it fail.
bool ReadIni(const fs::path& file, TFrameOptions& o, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read the INI file \"" + file.string() + "\"";
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        std::string_view l = TrimView(line);
        // Skips blank lines, ';' comment lines, '[' section headers and lines without '='.
        if (l.empty() || l.front() == ';' || l.front() == '[') continue;
        const size_t eq = l.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view value = l.substr(eq + 1);
        // A comment after the value, outside quotes.
        bool quoted = false;
        // A ';' inside double quotes belongs to the value, so Output_File_Name="a;b" still yields
        // a;b.
        for (size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '"')
                quoted = !quoted;
            else if (value[i] == ';' && !quoted) {
                value = value.substr(0, i);
                break;
            }
        }
        ApplyIniOption(TrimView(l.substr(0, eq)), value, o);
    }
    return true;
}

// The switches of the user's extra parameters that change frames or names (+KFI, +KFF, +O, +F, +I).
void ApplySwitches(const std::vector<std::string>& arguments, TFrameOptions& o) {
    for (const std::string& a : arguments) {
        if (a.size() < 2) continue;
        const size_t eq = a.find('=');
        if (a[0] != '+' && a[0] != '-') {
            if (eq != std::string::npos) ApplyIniOption(a.substr(0, eq), a.substr(eq + 1), o);
            continue;
        }
        const std::string upper = UpperCase(a.substr(1));
        int32_t n = 0;
        if (upper.rfind("KFI", 0) == 0 && TryStrToInt(upper.substr(3), n))
            o.initialFrame = n;
        else if (upper.rfind("KFF", 0) == 0 && TryStrToInt(upper.substr(3), n))
            o.finalFrame = n;
        else if (upper[0] == 'O' && a.size() > 2 && a[0] == '+')
            o.outputName = Unquoted(a.substr(2));
        else if (upper[0] == 'I' && a.size() > 2)
            o.inputName = Unquoted(a.substr(2));
        else if (upper[0] == 'F' && a.size() > 2 && a[0] == '+')
            o.outputType = upper[1];
    }
}

// Any letter not listed here, 'N' included, maps to .png.
std::string ExtensionOf(char type) {
    switch (type) {
    case 'T':
    case 'C':
        return ".tga";
    case 'P':
        return ".ppm";
    case 'B':
        return ".bmp";
    case 'E':
        return ".exr";
    case 'H':
        return ".hdr";
    case 'J':
        return ".jpg";
    default:
        return ".png";
    }
}

// Counts decimal digits without the sign: Digits(120) is 3 and Digits(-5) is 1.
int Digits(int n) {
    int d = 1;
    for (n = std::abs(n); n >= 10; n /= 10)
        ++d;
    return d;
}

// The name POV-Ray gets for a file: relative to its working folder when the file is inside it.
std::string NameInFolder(const fs::path& file, const fs::path& folder) {
    // A relative name passes unchanged. With folder /e, the file /e/sub/a.ini becomes sub/a.ini,
    // while /x/a.ini stays absolute because its relative path would start with "..".
    if (file.is_relative()) return file.string();
    const fs::path f = file.lexically_normal();
    const fs::path relative = f.lexically_relative(folder.lexically_normal());
    if (!relative.empty() && *relative.begin() != "..") return relative.string();
    return f.string();
}

} // namespace

// Quotes a name that holds a blank or tab, so my scene.pov becomes "my scene.pov". Other names
// pass unchanged.
std::string PovFileArgument(const std::string& name) {
    if (name.find_first_of(" \t") == std::string::npos) return name;
    return "\"" + name + "\"";
}

std::string RangeText(int a, int b) {
    return a == b ? IntToStr(a) : IntToStr(a) + "-" + IntToStr(b);
}

fs::path TRenderPlan::FrameFile(int frame) const {
    // A still picture has no frame number. An animation pads the number to the digits of the final
    // frame, so frame 7 of 1..120 gives the stem, then 007, then the extension.
    if (!animation) return fs::path(outputStem.string() + extension);
    std::string number = IntToStr(frame);
    const int width = Digits(finalFrame);
    if (static_cast<int>(number.size()) < width) number.insert(0, width - number.size(), '0');
    return fs::path(outputStem.string() + number + extension);
}

std::vector<std::string> TRenderPlan::RangeArguments(int a, int b) const {
    std::vector<std::string> args;
    // Every process gets the whole plan range through +KFI/+KFF, while +SF/+EF limit it to its own
    // sub-range a..b. Each process therefore renders only its own frames of the same animation.
    if (defineRange) {
        args.push_back("+KFI" + IntToStr(first));
        args.push_back("+KFF" + IntToStr(last));
    }
    if (animation) {
        args.push_back("+SF" + IntToStr(a));
        args.push_back("+EF" + IntToStr(b));
    }
    return args;
}

std::vector<std::string> TRenderPlan::Arguments(int a, int b, const std::string& threads) const {
    // The order is: INI and scene, then -D, the thread count and the frame switches. The user's
    // extra parameters come last.
    std::vector<std::string> args = inputArguments;
    args.push_back("-D");
    args.push_back("+WT" + threads);
    for (std::string& r : RangeArguments(a, b))
        args.push_back(std::move(r));
    args.insert(args.end(), extraArguments.begin(), extraArguments.end());
    return args;
}

bool MakePlan(const TPovRenderJob& job, TRenderPlan& plan, std::string& error) {
    std::error_code ec;
    if (job.folder.empty() || !fs::is_directory(job.folder, ec)) {
        error = "the export folder \"" + job.folder.string() + "\" does not exist";
        return false;
    }
    // Relative paths in the job are resolved against this normalized absolute folder, through
    // inFolder below.
    plan.folder = fs::absolute(job.folder, ec).lexically_normal();
    plan.povrayExe = job.povrayExe.empty() ? "povray" : job.povrayExe;
    plan.extraArguments = job.extraArguments;
    if (job.iniFile.empty() && job.sceneFile.empty()) {
        error = "neither an INI file nor a scene file to render";
        return false;
    }
    auto inFolder = [&](const fs::path& p) { return p.is_relative() ? plan.folder / p : p; };

    TFrameOptions o;
    // The INI is read first, so a scene named by its Input_File_Name leaves job.sceneFile unused.
    if (!job.iniFile.empty()) {
        if (!ReadIni(inFolder(job.iniFile), o, error)) return false;
        plan.inputArguments.push_back(PovFileArgument(NameInFolder(inFolder(job.iniFile), plan.folder)));
    }
    if (o.inputName.empty() && !job.sceneFile.empty()) {
        if (!fs::is_regular_file(inFolder(job.sceneFile), ec)) {
            error = "the scene file \"" + inFolder(job.sceneFile).string() + "\" does not exist";
            return false;
        }
        o.inputName = NameInFolder(inFolder(job.sceneFile), plan.folder);
        plan.inputArguments.push_back("+I" + PovFileArgument(o.inputName));
    }
    // These switches are applied after the INI and the scene, so the user's +I, +O, +F or frame
    // switches replace those values. A missing input name can be reported only after this step.
    ApplySwitches(job.extraArguments, o);
    if (o.inputName.empty()) {
        error = "the INI file \"" + job.iniFile.string() + "\" names no scene file";
        return false;
    }

    if (job.lastFrame < job.firstFrame) {
        error = "no frames to render (" + IntToStr(job.firstFrame) + " to " + IntToStr(job.lastFrame) + ")";
        return false;
    }
    plan.first = job.firstFrame;
    plan.last = job.lastFrame;
    // When the INI defines an animation, the requested frames must lie inside it, so 5-12 against
    // 1-10 fails. Otherwise a request for several frames makes an animation that the plan defines
    // itself through +KFI/+KFF.
    if (o.finalFrame && *o.finalFrame != o.initialFrame) {
        if (plan.first < o.initialFrame || plan.last > *o.finalFrame) {
            error = "frames " + RangeText(plan.first, plan.last) + " lie outside the animation's frames " +
                    RangeText(o.initialFrame, *o.finalFrame);
            return false;
        }
        plan.animation = true;
        plan.finalFrame = *o.finalFrame;
    } else if (plan.last > plan.first) {
        plan.animation = plan.defineRange = true;
        plan.finalFrame = plan.last;
    }

    fs::path stem;
    // An output name ending in '/' is a folder and takes the scene's stem. Any other name is a
    // file name, and its extension is dropped when it matches the type's, ignoring case: out.PNG
    // with type 'N' gives out.
    if (!o.outputName.empty() && o.outputName.back() != '/') {
        stem = fs::path(o.outputName);
        if (SameText(stem.extension().string(), ExtensionOf(o.outputType))) stem.replace_extension();
    } else if (!o.outputName.empty()) {
        stem = fs::path(o.outputName) / fs::path(o.inputName).stem();
    } else {
        // Without an output name POV-Ray writes beside the scene file, wherever that is.
        const fs::path input = fs::path(o.inputName);
        stem = (input.is_relative() ? plan.folder / input : input).parent_path() / input.stem();
    }
    plan.sceneName = fs::path(o.inputName).stem().string();
    // A relative stem is taken against the folder that the processes get as their working folder.
    plan.outputStem = stem.is_relative() ? plan.folder / stem : stem;
    plan.extension = ExtensionOf(o.outputType);
    return true;
}

// Splits first..last into at most `parts` contiguous ranges whose sizes differ by one at most,
// with the larger ones first. For example, 1..10 in 3 parts gives 1-4, 5-7 and 8-10. An empty
// range gives no parts, and a parts value below 1 counts as 1.
std::vector<std::pair<int, int>> SplitFrames(int first, int last, int parts) {
    std::vector<std::pair<int, int>> ranges;
    const int frames = last - first + 1;
    if (frames <= 0) return ranges;
    parts = std::clamp(parts, 1, frames);
    int start = first;
    for (int i = 0; i < parts; ++i) {
        const int size = frames / parts + (i < frames % parts ? 1 : 0);
        ranges.emplace_back(start, start + size - 1);
        start += size;
    }
    return ranges;
}

namespace {
// A frame counts only as a non-empty regular file written no earlier than `since`. Files left from
// an earlier run, empty files and files that raise a filesystem error all count as missing.
bool WrittenSince(const fs::path& file, fs::file_time_type since) {
    std::error_code ec;
    const auto status = fs::status(file, ec);
    if (ec || !fs::is_regular_file(status)) return false;
    const auto time = fs::last_write_time(file, ec);
    return !ec && time >= since && fs::file_size(file, ec) > 0;
}
} // namespace

void CollectFrames(const TRenderPlan& plan, fs::file_time_type since, TPovRenderResult& result) {
    result.framesWritten.clear();
    result.missingFrames.clear();
    // Each frame checked lands in exactly one of the two lists, in frame order.
    for (int f = plan.first; f <= plan.last; ++f) {
        const fs::path file = plan.FrameFile(f);
        if (WrittenSince(file, since))
            result.framesWritten.push_back(file);
        else
            result.missingFrames.push_back(f);
        // A still picture has one file, so only the first frame is checked.
        if (!plan.animation) break;
    }
}

// Rescans every frame file on each call, which keeps the progress count current as the processes
// run.
int CountFramesWritten(const TRenderPlan& plan, fs::file_time_type since) {
    TPovRenderResult r;
    CollectFrames(plan, since, r);
    return static_cast<int>(r.framesWritten.size());
}

} // namespace qv::exporter::detail
