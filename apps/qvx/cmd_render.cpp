// qvx render: draws an LDraw model off-screen (no display needed) zoomed to fit, and writes a PNG, or
// with --frames turns it a full circle and reports the frame rate. The turning view is drawn like a view
// being dragged, with the parts' low-detail meshes; --detail chooses the meshes of either.

#include "apps/qvx/actor_session.h"
#include "apps/qvx/command_options.h"
#include "apps/qvx/output_files.h"
#include "apps/qvx/picture_limits.h"
#include "apps/qvx/qvx_commands.h"

#include "app/config.h"
#include "app/log.h"
#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "ldraw/ld_instances.h"
#include "ldraw/ld_library.h"
#include "render/gl_api.h"
#include "render/gl_context.h"
#include "render/offscreen_gl.h"
#include "render/part_renderer.h"
#include "render/render_mode.h"
#include "render/view_camera.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <tuple>

namespace qvx {

namespace {

struct TRenderOptions {
    std::string model, out, library;
    int width = 800, height = 600, frames = 0;
    std::string view = "iso";
    bool ortho = false;
    std::optional<qv::TLDDetail> detail; // default: full for an image, moving for an orbit
    qv::TRenderMode mode = qv::TRenderMode::Full;
    uint32_t background = 0xFFFFFF;
};

// A timed turn of more frames tells nothing more (a tenth of a degree a frame) but could run for days.
constexpr int32_t kMaxOrbitFrames = 3600;

// Returns an exit code when the arguments are wrong, else -1.
int ParseOptions(TContext& ctx, TRenderOptions& o) {
    if (int rc = ctx.TakeLibraryOption(o.library); rc >= 0) return rc;
    if (int rc = TakeSizeOption(ctx, o.width, o.height); rc >= 0) return rc;
    if (int rc = TakeDetailOption(ctx, o.detail, "unknown detail \"%1\" (full or moving)"); rc >= 0)
        return rc;
    const auto& a = ctx.args;
    for (size_t i = 0; i < a.size(); ++i) {
        const std::string& arg = a[i];
        const bool hasValue = i + 1 < a.size();
        if (arg == "--ortho") {
            o.ortho = true;
        } else if (arg == "--out" && hasValue) {
            o.out = a[++i];
        } else if (arg == "--view" && hasValue) {
            o.view = a[++i];
            if (o.view != "iso" && (!qv::ViewKindFromName(o.view) || o.view == "perspective"))
                return ctx.Usage("unknown view \"" + o.view + "\"");
        } else if (arg == "--mode" && hasValue) {
            const auto m = qv::RenderModeFromWord(a[++i]);
            if (!m) return ctx.Usage("unknown render mode \"" + a[i] + "\"");
            o.mode = *m;
        } else if (arg == "--background" && hasValue) {
            const std::string& v = a[++i];
            if (v.size() != 6 || !qv::TryHexToUInt(v, o.background))
                return ctx.Usage("bad colour \"" + v + "\"");
        } else if (arg == "--frames" && hasValue) {
            int32_t n = 0;
            if (!qv::TryStrToInt(a[++i], n) || n < 1 || n > kMaxOrbitFrames)
                return ctx.Usage("bad frame count \"" + a[i] + "\" (1 to " + std::to_string(kMaxOrbitFrames) +
                                 ")");
            o.frames = n;
        } else if (o.model.empty() && !arg.empty() && arg[0] != '-') {
            o.model = arg;
        } else {
            return ctx.Usage("unexpected argument \"" + arg + "\"");
        }
    }
    if (o.model.empty()) return ctx.Usage("no model given");
    if (o.out.empty() && o.frames == 0) return ctx.Usage("no output file given (--out FILE.png)");
    return -1;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The world-to-eye rotation of the chosen view; `turn` degrees about the screen's vertical axis after it.
qv::TMatrix4 ViewRotation(const TRenderOptions& o, double turn) {
    const qv::TMatrix4 base = o.view == "iso" ? qv::DefaultPerspectiveRotation()
                                              : qv::ViewKindRotation(*qv::ViewKindFromName(o.view));
    if (turn == 0) return base;
    return qv::MatrixMultiply(base, qv::MatrixAxisAngle(true, turn, 0, 1, 0));
}

struct TScene {
    std::vector<qv::TLDInstance> list;
    qv::TVec3 lo{}, hi{};
    std::vector<qv::TVec3> corners; // what the view fits to
    qv::TRGBA topColour{0.5f, 0.5f, 0.5f, 1};
};

void DrawScene(const TRenderOptions& o, TScene& s, qv::TOpenGLContext& gl, qv::TLDPartRenderer& renderer,
               double turn, qv::TLDDetail detail) {
    glClearColor(static_cast<float>((o.background >> 16) & 0xFF) / 255,
                 static_cast<float>((o.background >> 8) & 0xFF) / 255,
                 static_cast<float>(o.background & 0xFF) / 255, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFlush(); // a software rasterizer clears while the view is fitted
    const bool perspective = o.view == "iso" && !o.ortho;
    const qv::TViewCamera cam =
        qv::FitCamera(ViewRotation(o, turn), perspective, s.corners, o.width, o.height);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(cam.projection.m.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gl.SetDefaultLight();
    glEnable(GL_LIGHTING);
    switch (o.mode) {
    case qv::TRenderMode::Full:
        renderer.Draw(s.list, cam.modelView, s.topColour, detail);
        break;
    case qv::TRenderMode::Boxed:
        glLoadMatrixd(cam.modelView.m.data());
        qv::DrawBox(gl, s.lo, s.hi, s.topColour);
        break;
    case qv::TRenderMode::RecBoxed:
        renderer.DrawBoxes(s.list, cam.modelView, s.topColour);
        break;
    case qv::TRenderMode::Skeleton:
        break; // a plain LDraw model has no joints or bones
    }
    glDisable(GL_LIGHTING);
}

} // namespace

int CmdRender(TContext& ctx) {
    TRenderOptions o;
    TActorOptions actor;
    if (int rc = TakeActorOptions(ctx, actor, false); rc >= 0) return rc;
    if (!actor.sets.empty() && actor.actor.empty()) return ctx.Usage("--set needs --actor NAME");
    if (int rc = ParseOptions(ctx, o); rc >= 0) return rc;
    TScopedLog log;

    auto start = std::chrono::steady_clock::now();
    const std::unique_ptr<qv::TLDLibrary> own = OpenLibrary(o.library, {.materials = true});
    qv::TLDLibrary& library = *own;
    TScene scene;
    TActorSession session;
    if (!actor.actor.empty()) {
        // The model argument is the package holding the actor.
        actor.package = o.model;
        actor.library = o.library;
        if (int rc = session.Open(ctx, actor, &library); rc >= 0) return rc;
        if (!o.out.empty())
            if (int rc = RefuseOwnInput(ctx, "--out", o.out, session.InputFiles()); rc >= 0) return rc;
        for (const TClippedValue& c : session.Clipped())
            ctx.err << ClippedText(c) << '\n';
        scene.list = session.VisibleInstances();
    } else {
        qv::TLDContent* model = library.GetContent(qv::MakeAbsolute({}, o.model));
        if (!model) return ctx.Fail("could not read \"" + o.model + "\"");
        if (!o.out.empty()) {
            std::vector<std::string> inputs{o.model};
            for (const auto& content : library.Contents())
                inputs.push_back(content->DiskPath());
            if (int rc = RefuseOwnInput(ctx, "--out", o.out, inputs); rc >= 0) return rc;
        }
        qv::PrepareForRendering(*model, scene.list);
    }
    const double loadSeconds = Seconds(start);
    start = std::chrono::steady_clock::now();
    if (!qv::InstancesBounds(scene.list, scene.lo, scene.hi)) scene.lo = scene.hi = qv::TVec3{};
    scene.corners = qv::InstanceBoxCorners(scene.list);
    // Bricks stacked share corners; the view fitted to each point once is the same.
    std::sort(scene.corners.begin(), scene.corners.end(), [](const qv::TVec3& a, const qv::TVec3& b) {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    });
    scene.corners.erase(std::unique(scene.corners.begin(), scene.corners.end(),
                                    [](const qv::TVec3& a, const qv::TVec3& b) {
                                        return a.x == b.x && a.y == b.y && a.z == b.z;
                                    }),
                        scene.corners.end());
    if (scene.corners.empty()) scene.corners = {scene.lo, scene.hi};
    if (const qv::TLDMaterial* m = library.Materials().Lookup(16, true))
        scene.topColour = {m->colRGB.r, m->colRGB.g, m->colRGB.b, 1};
    const double prepareSeconds = Seconds(start);

    start = std::chrono::steady_clock::now();
    // Mesa's software rasterizer gives every core a thread with its own scene bins. One image gains
    // little from them (0.35 s against 0.47 s for the carriage house here) but they cost about 40 MB,
    // a fifth of the whole run; an orbit keeps them. The user's own setting always wins.
    if (o.frames == 0) setenv("LP_NUM_THREADS", "0", 0);
    qv::TOffscreenGL surface;
    std::string error;
    qv::TOpenGLContext gl;
    if (!gl.Init([&] { return surface.Create(error); }))
        return ctx.Fail(error.empty() ? "no usable OpenGL context" : error);
    if (int rc = CheckPictureSize(ctx, o.width, o.height); rc >= 0) return rc;
    if (!surface.SetSize(o.width, o.height)) return ctx.Fail("could not create the off-screen framebuffer");
    qv::TLDPartRenderer renderer(gl);
    renderer.BuildInfoArray(scene.list, false, false);
    const double uploadSeconds = Seconds(start);

    if (o.frames > 0) {
        const qv::TLDDetail detail = o.detail.value_or(qv::TLDDetail::Moving);
        // A turning view: each frame may skip what the last one showed to be hidden, in full detail too.
        renderer.SetSkipHiddenInFullDetail(true);
        // The low-detail meshes are built when first drawn: outside the timed frames.
        start = std::chrono::steady_clock::now();
        DrawScene(o, scene, gl, renderer, 0, detail);
        glFinish();
        const double detailSeconds = Seconds(start);
        start = std::chrono::steady_clock::now();
        int64_t drawn = 0;
        for (int f = 0; f < o.frames; ++f) {
            DrawScene(o, scene, gl, renderer, 360.0 * f / o.frames, detail);
            glFinish();
            drawn += renderer.DrawnTriangles();
        }
        const double drawSeconds = Seconds(start);
        ctx.out << "frames: " << o.frames << "\ninstances: " << scene.list.size()
                << "\ndetail: " << (detail == qv::TLDDetail::Full ? "full" : "moving")
                << "\ntriangles: " << renderer.TrianglesPerFrame(scene.list, detail)
                << "\ndrawn_triangles: " << drawn / o.frames
                << "\nfirst_frame_seconds: " << qv::FloatToStrF(detailSeconds, 3)
                << "\nload_seconds: " << qv::FloatToStrF(loadSeconds, 3)
                << "\nprepare_seconds: " << qv::FloatToStrF(prepareSeconds, 3)
                << "\nupload_seconds: " << qv::FloatToStrF(uploadSeconds, 3)
                << "\ndraw_seconds: " << qv::FloatToStrF(drawSeconds, 3)
                << "\nfps: " << qv::FloatToStrF(o.frames / drawSeconds, 1) << '\n';
    } else {
        DrawScene(o, scene, gl, renderer, 0, o.detail.value_or(qv::TLDDetail::Full));
        std::vector<uint8_t> rgb;
        if (!surface.ReadRGB(rgb)) return ctx.Fail("could not read the rendered image");
        if (!qv::WriteImageFile(o.out, o.width, o.height, rgb))
            return ctx.Fail("could not write \"" + o.out + "\"");
    }
    renderer.FreeInfoArray(true);
    gl.Done();
    return kOk;
}

} // namespace qvx
