// qvx export povray: writes the POV-Ray scene script, INI and batch files of a monitor's view of an
// animation, with the monitor's POV-Ray options from the project (else the configuration's), and with
// --render or --slurm renders them with the real POV-Ray.

#include "apps/qvx/anim_session.h"
#include "apps/qvx/command_options.h"
#include "apps/qvx/export_command.h"
#include "apps/qvx/qvx_commands.h"

#include "anim/animation.h"
#include "anim/monitors.h"
#include "anim/output_path.h"
#include "app/config.h"
#include "app/log.h"
#include "export/povray_export.h"
#include "export/povray_files.h"
#include "export/povray_render.h"
#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "foundation/process.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "ldraw/ld_library.h"
#include "model/package.h"
#include "model/project_manager.h"

#include <filesystem>
#include <ostream>

namespace qvx {

namespace {

namespace ex = qv::exporter;
namespace fs = std::filesystem;

// Parsed options of the POV-Ray export. jobs stays 0 unless --jobs gives a number of 1 or more,
// and render and slurm select the optional render step.
struct TPovCmdOptions {
    std::string file, animation, monitor, out, library;
    bool haveFrames = false, render = false, slurm = false;
    int32_t first = 0, last = 0, jobs = 0;
};

// Returns -1 when the options are complete, otherwise the exit code from ctx.Usage. The library
// and frames options are removed first by their helpers, and there is no --size or --range here.
int TakeOptions(TContext& ctx, TPovCmdOptions& o) {
    if (int rc = ctx.TakeLibraryOption(o.library); rc >= 0) return rc;
    if (int rc = TakeFramesOption(ctx, o.first, o.last, o.haveFrames); rc >= 0) return rc;
    const std::vector<std::string>& a = ctx.args;
    for (size_t i = 0; i < a.size(); ++i) {
        const std::string& word = a[i];
        // A value option given as the last word falls to the unknown-option branch; --render and
        // --slurm take no value.
        const bool hasValue = i + 1 < a.size();
        if (word == "--animation" && hasValue) {
            o.animation = a[++i];
        } else if (word == "--monitor" && hasValue) {
            o.monitor = a[++i];
        } else if (word == "--out" && hasValue) {
            o.out = a[++i];
        } else if (word == "--render") {
            o.render = true;
        } else if (word == "--slurm") {
            o.slurm = true;
        } else if (word == "--jobs" && hasValue) {
            // A non-number or a number below 1 is rejected, for example "--jobs 0" or "--jobs
            // many".
            if (!qv::TryStrToInt(a[++i], o.jobs) || o.jobs < 1)
                return ctx.Usage("--jobs takes a number of 1 or more");
        } else if (word.starts_with("--")) {
            return ctx.Usage("unknown option " + word);
        } else if (o.file.empty()) {
            o.file = word;
        } else {
            return ctx.Usage("one package or project file only");
        }
    }
    if (o.file.empty()) return ctx.Usage("a package (.qpk) or project (.qpj) file is needed");
    if (o.animation.empty()) return ctx.Usage("--animation NAME is needed");
    if (o.monitor.empty()) return ctx.Usage("--monitor NAME is needed");
    if (o.out.empty()) return ctx.Usage("--out DIR is needed");
    return -1;
}

} // namespace

int CmdExportPovray(TContext& ctx) {
    TPovCmdOptions o;
    if (int rc = TakeOptions(ctx, o); rc >= 0) return rc;
    TScopedLog log;
    TCommandConfig config;
    const std::unique_ptr<qv::TLDLibrary> libraryOwner = OpenLibrary(o.library, {.materials = true});
    qv::TLDLibrary& library = *libraryOwner;
    TAnimSession session;
    if (int rc = session.Open(ctx, o.file, o.animation); rc >= 0) return rc;
    qv::TAnimation& animation = session.Animation();
    qv::TMonitor* monitor = FindMonitor(animation, o.monitor);
    if (!monitor)
        return ctx.Fail("the animation \"" + o.animation + "\" has no monitor \"" + o.monitor + "\"");

    // The options: the configuration's, then the monitor's own from the project when it keeps them.
    ex::TPovrayOptions configOptions, options;
    // A configuration without a root, or without an Export/POV element, leaves configOptions at
    // their defaults.
    qv::TKQXMLElement* exportElement =
        config.Get().Root() ? config.Get().Root()->FindChild("Export") : nullptr;
    if (qv::TKQXMLElement* pov = exportElement ? exportElement->FindChild("POV") : nullptr)
        ex::ExchangePovrayOptions(*pov, true, ex::TPovExchangeMode::Config, configOptions, nullptr,
                                  config.Get().ProgramFolder());
    // configOptions stays separate because it is also passed to the monitor's exchange, while
    // options receives the monitor's values on top.
    options = configOptions;
    const std::string path = qv::MakeAbsolute({}, o.file);
    const bool isProject = qv::SameText(qv::FileExtension(path), qv::kProjectExtension);
    double aspect = animation.DefAspectRatio();
    std::string currentCameraName;
    qv::TKQXMLDoc projectDoc;
    if (isProject && projectDoc.LoadFromFile(path) == qv::kXmlOk)
        if (const qv::TKQXMLElement* window = MonitorWindowElement(projectDoc, monitor->GetId())) {
            const qv::TKQXMLElement* exports = window->FindChild("Exports");
            if (qv::TKQXMLElement* pov = exports ? exports->FindChild("POV") : nullptr)
                ex::ExchangePovrayOptions(*pov, true, ex::TPovExchangeMode::Monitor, options, &configOptions,
                                          config.Get().ProgramFolder());
            // The window's aspectRatio attribute replaces the animation's default aspect; text
            // that is not a number keeps the earlier value.
            if (const std::string_view a = window->GetAttribute("aspectRatio"); !a.empty())
                aspect = qv::StrToFloatDef(a, aspect);
            currentCameraName = std::string(window->GetAttribute("curMonitor"));
        }
    // The monitor's current camera: the selected slot, else the first.
    qv::TCamera* currentCamera = nullptr;
    // Records whether the chosen slot is the monitor's output slot, and goes into the sample with
    // the camera.
    bool currentIsOutput = false;
    qv::TMonitorCameras& slots = monitor->Cameras();
    for (int i = 0; i < slots.Count() && !currentCamera && !currentCameraName.empty(); ++i)
        if (qv::SameText(slots.At(i)->CameraName(), currentCameraName)) {
            currentCamera = slots.At(i)->GetCamera();
            currentIsOutput = slots.At(i)->IsOutput();
        }
    // The fallback takes slot 0 whatever it holds, so currentCamera can still be null, and a
    // monitor without slots gives no camera at all.
    if (!currentCamera && slots.Count() > 0) {
        currentCamera = slots.At(0)->GetCamera();
        currentIsOutput = slots.At(0)->IsOutput();
    }

    // The export range: the whole animation, or the --frames window.
    options.exportRange = o.haveFrames ? qv::TExportRange::Interval : qv::TExportRange::All;
    // launch is forced off whatever the stored options say; rendering happens only through
    // --render or --slurm below.
    options.launch = false;
    qv::TQVXPackage* package = animation.OwningPackage();
    qv::TOutputPathNames names;
    names.appDir = config.Get().ProgramFolder();
    names.prjDir = qv::WithSeparator(fs::path(path).parent_path().string());
    names.prjName = qv::FileNameNoExt(fs::path(path).filename().string());
    // Without an owning package, the package folder and name fall back to the project's, so the
    // expanded paths still get values.
    names.pkDir =
        package ? qv::WithSeparator(fs::path(package->FileName()).parent_path().string()) : names.prjDir;
    names.pkName = package ? package->GetName() : names.prjName;
    names.aniName = animation.GetName();
    // --out replaces the stored folder, made absolute and ending in a separator, before the names
    // are expanded.
    options.dir = qv::WithSeparator(qv::MakeAbsolute({}, o.out));
    ex::ExpandPaths(options, names);
    // CheckOptions returns an empty text when the expanded options are usable; any other text is
    // reported as it stands.
    if (const std::string problem = ex::CheckOptions(options); !problem.empty()) return ctx.Fail(problem);
    // Checked after the options, so an options problem is reported first; with 50 frames, --frames
    // 0:50 fails and 0:49 passes.
    if (o.haveFrames && o.last >= session.FrameCount())
        return ctx.Fail("frames " + std::to_string(o.first) + ":" + std::to_string(o.last) +
                        " are outside the animation's frames 0:" + std::to_string(session.FrameCount() - 1));

    ex::TPovExportJob job;
    job.options = options;
    job.povrayExe = config.Get().povrayExe;
    job.script.sample.animation = &animation;
    job.script.sample.library = &library;
    job.script.sample.currentCamera = currentCamera;
    job.script.sample.currentIsOutput = currentIsOutput;
    job.script.sample.dynamic = true;
    if (o.haveFrames) job.script.sample.window = std::pair{o.first, o.last};
    job.script.info.animationName = animation.GetName();
    job.script.info.aspectRatio = aspect;
    // Project name and file are filled only for a project file. Package details are filled only
    // when the animation belongs to a package, and the author only when Author() gives one.
    if (isProject) {
        job.script.info.projectName = names.prjName;
        job.script.info.projectFile = path;
    }
    if (package) {
        job.script.info.packageName = package->GetName();
        job.script.info.packageFile = package->FileName();
        if (const qv::TAuthorData* author = package->Author()) {
            job.script.info.authorName = author->name;
            job.script.info.authorEmail = author->email;
            job.script.info.authorWebsite = author->website;
        }
    }
    // Headless: files of an earlier export are replaced; a folder to clear keeps its other files.
    ex::TPovPolicyAnswers answers;
    answers.clearAnswer = ex::TPovAnswer::No;
    answers.overwriteAnswers = {ex::TPovAnswer::All};
    const ex::TPovExportResult result = ex::ExportPovray(job, answers);
    if (!result.ok) return ctx.Fail(result.error.empty() ? std::string("the export failed") : result.error);
    ctx.out << "frames: " << result.frames << "\nscript: " << result.scriptFile << '\n';
    // The INI and batch lines are printed only when the export produced those files.
    if (!result.iniFile.empty()) ctx.out << "ini: " << result.iniFile << '\n';
    if (!result.batchFile.empty()) ctx.out << "batch: " << result.batchFile << '\n';
    // Without --render or --slurm, the command ends once the files are written.
    if (!o.render && !o.slurm) return kOk;

    ex::TPovRenderJob render;
    render.folder = options.dir;
    render.iniFile = result.iniFile;
    render.sceneFile = result.scriptFile;
    render.povrayExe = ex::PovrayProgram(job.povrayExe);
    // The options' extra command parameters are trimmed and split into separate arguments for
    // POV-Ray.
    render.extraArguments = qv::SplitParameterTemplate(qv::Trim(options.cmdParams), "");
    // The render job counts frames from 1 up to result.frames, the frame count the export
    // reported, whatever the --frames start was.
    render.firstFrame = 1;
    render.lastFrame = result.frames;
    // jobs is 0 when --jobs was not given.
    render.jobs = o.jobs;
    // Slurm availability is checked only now, after the scene files have already been written.
    if (o.slurm && !ex::SlurmAvailable()) return ctx.Fail("Slurm is not available on this machine");
    const ex::TPovRenderResult rendered = o.slurm ? ex::RenderOnSlurm(render) : ex::RenderLocal(render);
    if (!rendered.ok)
        return ctx.Fail(rendered.error.empty() ? std::string("POV-Ray failed") : rendered.error);
    ctx.out << "frames_written: " << rendered.framesWritten.size() << '\n';
    // A render that succeeded overall still fails the command when frames are missing; missing
    // frames 3 and 7 give "frames missing: 3 7".
    if (!rendered.missingFrames.empty()) {
        std::string list;
        for (int f : rendered.missingFrames)
            list += (list.empty() ? "" : " ") + std::to_string(f);
        return ctx.Fail("frames missing: " + list);
    }
    return kOk;
}

} // namespace qvx
