// qvx export ldraw|gif|bmp|video: a monitor's view of an animation as LDraw frame files (and an MPD), an
// animated GIF, a BMP series or an MP4/WebM video, with the monitor's settings from the project's window
// state (else the configuration's). Headless, the overwrite mode "ask" refuses to replace a file.

#include "apps/qvx/anim_session.h"
#include "apps/qvx/command_options.h"
#include "apps/qvx/export_command.h"
#include "apps/qvx/picture_limits.h"
#include "apps/qvx/qvx_commands.h"

#include "anim/animation.h"
#include "anim/cameras.h"
#include "anim/monitors.h"
#include "anim/output_path.h"
#include "anim/playback.h"
#include "anim/scene_render.h"
#include "app/config.h"
#include "app/log.h"
#include "export/frame_export.h"
#include "export/frame_settings.h"
#include "export/ldraw_export.h"
#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "ldraw/ld_library.h"
#include "model/package.h"
#include "model/project_manager.h"
#include "render/gl_api.h"
#include "render/gl_context.h"
#include "render/offscreen_gl.h"

#include <cmath>
#include <filesystem>
#include <ostream>

namespace qvx {

namespace {

namespace ex = qv::exporter;
namespace fs = std::filesystem;

// Selects the output of Run: LDraw frame files are written without OpenGL, while the other three
// render each frame off-screen.
enum class TKind { LDraw, Gif, Bmp, Video };

// Parsed command options. first and last hold the --frames window only when haveFrames is set, and
// haveRange records an explicit --range so it can be rejected together with --frames.
struct TFrameCmdOptions {
    std::string file, animation, monitor, out, library;
    bool haveFrames = false, haveRange = false;
    qv::TExportRange range = qv::TExportRange::All;
    int32_t first = 0, last = 0;
    int width = 0, height = 0; // 0: the default size
};

// Returns -1 when all options are valid, otherwise the exit code from ctx.Usage, which the caller
// returns at once. The library, frames and size options are taken first through their helpers, and
// the loop reads what remains of ctx.args.
int TakeOptions(TContext& ctx, TKind kind, TFrameCmdOptions& o) {
    if (int rc = ctx.TakeLibraryOption(o.library); rc >= 0) return rc;
    if (int rc = TakeFramesOption(ctx, o.first, o.last, o.haveFrames); rc >= 0) return rc;
    // LDraw files have no picture size: there "--size" is an unknown option.
    if (kind != TKind::LDraw)
        if (int rc = TakeSizeOption(ctx, o.width, o.height); rc >= 0) return rc;
    const std::vector<std::string>& a = ctx.args;
    for (size_t i = 0; i < a.size(); ++i) {
        const std::string& word = a[i];
        // A value option such as --out given as the last word has no value, so it falls through to
        // the unknown-option branch.
        const bool hasValue = i + 1 < a.size();
        if (word == "--animation" && hasValue) {
            o.animation = a[++i];
        } else if (word == "--monitor" && hasValue) {
            o.monitor = a[++i];
        } else if (word == "--out" && hasValue) {
            o.out = a[++i];
        } else if (word == "--range" && hasValue) {
            const std::string& r = a[++i];
            if (r == "all")
                o.range = qv::TExportRange::All;
            else if (r == "interval")
                o.range = qv::TExportRange::Interval;
            else if (r == "environment")
                o.range = qv::TExportRange::Environment;
            else
                return ctx.Usage("--range takes all, interval or environment");
            o.haveRange = true;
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
    // LDraw and BMP write a series of files into a folder, while GIF and video write a single
    // file, hence the two messages.
    if (o.out.empty())
        return ctx.Usage(kind == TKind::LDraw || kind == TKind::Bmp ? "--out DIR is needed"
                                                                    : "--out FILE is needed");
    if (o.haveFrames && o.haveRange) return ctx.Usage("--frames and --range exclude each other");
    return -1;
}

// Headless answers: a folder to clear is cleared; an existing file is never replaced in mode ask.
class THeadlessAnswers : public ex::IPovExportQuestions {
public:
    // AskClearFolder always answers Yes. AskOverwrite remembers the path and cancels, so a
    // headless run in mode ask never replaces an existing file.
    ex::TPovAnswer AskClearFolder(const std::string&) override { return ex::TPovAnswer::Yes; }
    ex::TPovAnswer AskOverwrite(const std::string& path) override {
        refused = path;
        return ex::TPovAnswer::Cancel;
    }
    // Path of the last refused overwrite, or empty when none was refused; refusal uses this to
    // choose its message.
    std::string refused;
};

// Opens the library and the animation, merges the export settings and chooses the camera. It then
// runs either the LDraw exporter or the frame exporter with an off-screen OpenGL surface,
// returning kOk or the code from ctx.Usage or ctx.Fail.
int Run(TContext& ctx, TKind kind) {
    TFrameCmdOptions o;
    if (int rc = TakeOptions(ctx, kind, o); rc >= 0) return rc;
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

    // The settings: the configuration's, then the monitor's own from the project when it keeps them.
    ex::TLdrExportSettings ldr = ex::LdrSettingsOf(config.Get());
    // Each format's settings start from the configuration and are overwritten by the matching
    // element under the monitor's window in a project file. A package file, or a project that
    // fails to load, keeps the configuration's settings.
    ex::TGifExportSettings gif = ex::GifSettingsOf(config.Get());
    ex::TBmpExportSettings bmp = ex::BmpSettingsOf(config.Get());
    const std::string path = qv::MakeAbsolute({}, o.file);
    const bool isProject = qv::SameText(qv::FileExtension(path), qv::kProjectExtension);
    std::string currentCameraName;
    qv::TKQXMLDoc projectDoc;
    if (isProject && projectDoc.LoadFromFile(path) == qv::kXmlOk)
        if (qv::TKQXMLElement* window = MonitorWindowElement(projectDoc, monitor->GetId())) {
            if (qv::TKQXMLElement* e = ex::MonitorLdrElement(*window, false))
                ex::ExchangeLdrSettings(*e, true, ldr);
            if (qv::TKQXMLElement* e = ex::MonitorGifElement(*window, false))
                ex::ExchangeGifSettings(*e, true, gif);
            if (qv::TKQXMLElement* e = ex::MonitorBmpElement(*window, false))
                ex::ExchangeBmpSettings(*e, true, bmp);
            // curMonitor names the camera the monitor window shows. An empty attribute leaves the
            // name empty, and the first loop below is then skipped.
            currentCameraName = std::string(window->GetAttribute("curMonitor"));
        }
    // The monitor's current camera: the selected slot, else the first.
    qv::TCamera* camera = nullptr;
    qv::TMonitorCamera* shownSlot = nullptr; // the output slot follows the camera switches frame by frame
    qv::TMonitorCameras& slots = monitor->Cameras();
    // Names are compared with SameText, and the loop stops at the first slot whose camera name
    // matches.
    for (int i = 0; i < slots.Count() && !camera && !currentCameraName.empty(); ++i)
        if (qv::SameText(slots.At(i)->CameraName(), currentCameraName)) {
            shownSlot = slots.At(i);
            camera = shownSlot->GetCamera();
        }
    // The fallback walks the slots until one has a camera, so slots without a camera are skipped.
    // If none has one, camera stays null and shownSlot is left at the last slot.
    for (int i = 0; i < slots.Count() && !camera; ++i) {
        shownSlot = slots.At(i);
        camera = shownSlot->GetCamera();
    }

    std::optional<std::pair<int32_t, int32_t>> window;
    if (o.haveFrames) {
        // Only the upper end is checked against the animation here: with 100 frames, --frames
        // 10:120 fails with "outside the animation's frames 0:99".
        if (o.last >= session.FrameCount())
            return ctx.Fail(
                "frames " + std::to_string(o.first) + ":" + std::to_string(o.last) +
                " are outside the animation's frames 0:" + std::to_string(session.FrameCount() - 1));
        window = std::pair{o.first, o.last};
    }
    const std::string out = qv::MakeAbsolute({}, o.out);
    THeadlessAnswers answers;
    // A refused overwrite is reported in preference to the exporter's own error, and an empty
    // error gets a generic text.
    auto refusal = [&](const std::string& error) {
        if (!answers.refused.empty())
            return ctx.Fail("\"" + answers.refused +
                            "\" exists and the overwrite mode is ask; nothing was replaced");
        return ctx.Fail(error.empty() ? std::string("the export failed") : error);
    };

    // The LDraw export runs before the camera and OpenGL checks, so it works for a monitor without
    // a camera and without a GL context.
    if (kind == TKind::LDraw) {
        qv::TQVXPackage* package = animation.OwningPackage();
        qv::TOutputPathNames names;
        names.appDir = config.Get().ProgramFolder();
        names.prjDir = qv::WithSeparator(fs::path(path).parent_path().string());
        names.prjName = qv::FileNameNoExt(fs::path(path).filename().string());
        // Without an owning package, the package folder and name fall back to the project's, so
        // the settings expanded with these names still get values.
        names.pkDir =
            package ? qv::WithSeparator(fs::path(package->FileName()).parent_path().string()) : names.prjDir;
        names.pkName = package ? package->GetName() : names.prjName;
        names.aniName = animation.GetName();
        ex::TLdrExportJob job;
        job.settings = ldr;
        // The command's --range and --out replace the stored range and folder before the names are
        // expanded into them.
        job.settings.exportRange = o.range;
        job.settings.dir = out;
        ex::ExpandLdrSettings(job.settings, names);
        job.animation = &animation;
        job.library = &library;
        job.currentCamera = camera;
        job.window = window;
        const ex::TLdrExportResult r = ex::ExportLDraw(job, answers);
        if (!r.ok) return refusal(r.error);
        ctx.out << "frames: " << r.frames << "\nfiles: " << r.files.size() << '\n';
        // The MPD path is printed from the expanded settings, as the folder joined with the MPD
        // name.
        if (ldr.doMPD) ctx.out << "mpd: " << job.settings.dir + job.settings.mpdName << '\n';
        return kOk;
    }

    // The picture formats draw every frame through a camera, so a monitor without one stops here.
    if (!camera) return ctx.Fail("the monitor \"" + o.monitor + "\" shows no camera");
    if (o.width == 0) {
        // 640 wide at the animation's aspect ratio, an even height (H.264 needs one).
        const double aspect = animation.DefAspectRatio() > 0 ? animation.DefAspectRatio() : 1.78;
        o.width = 640;
        o.height = static_cast<int>(std::lround(640 / aspect));
        if (o.height % 2) --o.height;
        o.height = std::max(o.height, 2);
    }
    qv::TOffscreenGL surface;
    std::string error;
    qv::TOpenGLContext gl;
    // The surface is created inside the context's initialisation callback, and error carries its
    // reason when that fails.
    if (!gl.Init([&] { return surface.Create(error); }))
        return ctx.Fail(error.empty() ? "no usable OpenGL context" : error);
    // The size is checked once the context exists and before the framebuffer is sized to it.
    if (int rc = CheckPictureSize(ctx, o.width, o.height); rc >= 0) return rc;
    if (!surface.SetSize(o.width, o.height)) return ctx.Fail("could not create the off-screen framebuffer");
    int rc = kOk;
    {
        // The scene lives in this block, so it and its GPU data are gone before gl.Done() ends the
        // context.
        qv::TAnimationScene scene(animation, library);
        const qv::TColourF background = qv::ColourFromRGB(config.Get().camMonBackgroundColor);
        ex::TFrameExportJob job;
        job.animation = &animation;
        job.window = window;
        job.range = o.range;
        // Called once per exported frame: it clears to the configuration's monitor background,
        // draws the scene at full detail into the whole surface and reads it back as RGB. glFinish
        // makes the drawing complete before the read.
        job.grab = [&](ex::TRgbImage& picture, std::string& why) {
            glClearColor(background.r, background.g, background.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            // The shown slot's camera is fetched again for every frame because the slot follows
            // camera switches. The camera found earlier is used when the slot has none at that
            // moment.
            qv::TCamera* shown = shownSlot ? shownSlot->GetCamera() : nullptr;
            scene.Draw(gl, shown ? *shown : *camera, {0, 0, o.width, o.height},
                       {.detail = qv::TLDDetail::Full});
            glFinish();
            picture.width = o.width;
            picture.height = o.height;
            if (surface.ReadRGB(picture.rgb)) return true;
            why = "the off-screen picture could not be read";
            return false;
        };
        if (kind == TKind::Bmp) {
            job.format = ex::TFrameFormat::Bmp;
            // BMP frames go into a folder, named with the BMP settings' prefix and written under
            // their own overwrite mode.
            job.path = qv::WithSeparator(out);
            job.prefix = bmp.prefix;
            job.overwriteMode = bmp.overwriteMode;
        } else {
            // Video uses the GIF settings for loop and overwrite: askOverwrite maps to mode Ask,
            // which THeadlessAnswers turns into a refusal.
            job.format = kind == TKind::Gif ? ex::TFrameFormat::Gif : ex::TFrameFormat::Video;
            job.path = out;
            job.loop = gif.loop;
            job.overwriteMode = gif.askOverwrite ? qv::TOverwriteMode::Ask : qv::TOverwriteMode::Overwrite;
        }
        const ex::TFrameExportResult r = ex::ExportFrameBuffer(job, answers);
        if (!r.ok) {
            // rc keeps the failure so that the scene and context are still released below before
            // returning.
            rc = refusal(r.error);
        } else {
            ctx.out << "frames: " << r.frames << "\nsize: " << o.width << "x" << o.height << '\n';
            if (kind == TKind::Bmp)
                ctx.out << "files: " << r.files.size() << '\n';
            else
                ctx.out << "file: " << out << '\n';
        }
        scene.FreeGPUData();
    }
    gl.Done();
    return rc;
}

} // namespace

int CmdExportLDraw(TContext& ctx) {
    return Run(ctx, TKind::LDraw);
}

int CmdExportGif(TContext& ctx) {
    return Run(ctx, TKind::Gif);
}

int CmdExportBmp(TContext& ctx) {
    return Run(ctx, TKind::Bmp);
}

int CmdExportVideo(TContext& ctx) {
    return Run(ctx, TKind::Video);
}

} // namespace qvx
