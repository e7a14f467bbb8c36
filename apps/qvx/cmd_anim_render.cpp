// qvx anim render: renders frames of an animation off-screen, evaluated exactly as `qvx anim eval` does,
// through the output camera (or a named one) with the animation's lights, one PNG per frame; with
// `--detail moving` in the detail a playing monitor uses.

#include "apps/qvx/anim_session.h"
#include "apps/qvx/command_options.h"
#include "apps/qvx/picture_limits.h"
#include "apps/qvx/qvx_commands.h"

#include "anim/animation.h"
#include "anim/scene_render.h"
#include "app/config.h"
#include "app/log.h"
#include "foundation/numconv.h"
#include "ldraw/ld_library.h"
#include "render/gl_api.h"
#include "render/gl_context.h"
#include "render/offscreen_gl.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace qvx {

namespace {

// With first 0 and last -1 the range stays empty until the frames are set in CmdAnimRender;
// pictures are 640 by 360 unless sized.
struct TAnimRenderOptions {
    std::string file, animation, out, camera, library;
    bool haveFrames = false;
    int32_t first = 0, last = -1;
    int width = 640, height = 360;
    std::optional<qv::TLDDetail> detail; // full unless asked
};

// The shared options are taken first, so the loop below sees only --animation, --out, --camera and
// the file. Returns -1 when all is given, else the exit code.
int TakeOptions(TContext& ctx, TAnimRenderOptions& o) {
    if (int rc = ctx.TakeLibraryOption(o.library); rc >= 0) return rc;
    if (int rc = TakeFramesOption(ctx, o.first, o.last, o.haveFrames); rc >= 0) return rc;
    if (int rc = TakeSizeOption(ctx, o.width, o.height); rc >= 0) return rc;
    if (int rc = TakeDetailOption(ctx, o.detail, "--detail takes full or moving"); rc >= 0) return rc;
    const std::vector<std::string>& a = ctx.args;
    for (size_t i = 0; i < a.size(); ++i) {
        const std::string& word = a[i];
        const bool hasValue = i + 1 < a.size();
        // An option takes its value only when a word follows it; a final --animation with nothing
        // after it falls through to "unknown option".
        if (word == "--animation" && hasValue) {
            o.animation = a[++i];
        } else if (word == "--out" && hasValue) {
            o.out = a[++i];
        } else if (word == "--camera" && hasValue) {
            o.camera = a[++i];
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
    if (o.out.empty()) return ctx.Usage("--out DIR is needed");
    return -1;
}

// The frame number is zero-padded to `width` digits: frame 7 with width 4 gives frame_0007.png,
// and a longer number is kept whole.
std::string FrameFile(const std::string& dir, int32_t frame, size_t width) {
    std::string number = std::to_string(frame);
    if (number.size() < width) number.insert(0, width - number.size(), '0');
    return (std::filesystem::path(dir) / ("frame_" + number + ".png")).string();
}

// The monitors' background colour of the configuration.
void ClearBackground(const qv::TConfig& config) {
    // Alpha is always 1, and the depth buffer is cleared along with the colour so each frame
    // starts empty.
    const qv::TColourF c = qv::ColourFromRGB(config.camMonBackgroundColor);
    glClearColor(c.r, c.g, c.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The user's configuration (of the data root) is the program's while the command runs, as it is the
// studio's while its monitors draw.
class TCommandConfig {
public:
    // The global qv::Config points at this object's loaded configuration until the destructor puts
    // back the one that was there before. Copying is deleted, because a copy would restore the
    // global a second time.
    TCommandConfig() : previous_(qv::Config) {
        config_.LoadConfig();
        qv::Config = &config_;
    }
    ~TCommandConfig() { qv::Config = previous_; }
    TCommandConfig(const TCommandConfig&) = delete;
    TCommandConfig& operator=(const TCommandConfig&) = delete;
    const qv::TConfig& Get() const { return config_; }

private:
    qv::TConfig* previous_;
    qv::TConfig config_{qv::TConfigFolders::OfProcess()};
};

} // namespace

int CmdAnimRender(TContext& ctx) {
    TAnimRenderOptions o;
    if (int rc = TakeOptions(ctx, o); rc >= 0) return rc;
    TScopedLog log;
    const TCommandConfig config;
    // The library is dereferenced later when the scene is built.
    const std::unique_ptr<qv::TLDLibrary> library = OpenLibrary(o.library, {.materials = true});
    TAnimSession session;
    if (int rc = session.Open(ctx, o.file, o.animation); rc >= 0) return rc;
    qv::TAnimation& animation = session.Animation();
    qv::TCamera* camera =
        o.camera.empty() ? animation.OutputCamera() : animation.Cameras().FindCamera(o.camera);
    if (!camera)
        return ctx.Fail(o.camera.empty() ? "the animation \"" + o.animation + "\" has no output camera"
                                         : "the animation has no camera \"" + o.camera + "\"");
    // By default every frame is rendered. With 0 frames the range becomes 0:-1 and is refused
    // below as having no frames.
    const int32_t frameCount = session.FrameCount();
    if (!o.haveFrames) {
        o.first = 0;
        o.last = frameCount - 1;
    } else if (o.last >= frameCount) {
        return ctx.Fail("frames " + std::to_string(o.first) + ":" + std::to_string(o.last) +
                        " are outside the animation's frames 0:" + std::to_string(frameCount - 1));
    }
    if (o.first > o.last) return ctx.Fail("the animation has no frames to render");
    std::error_code ec;
    // The error from creating the folder is ignored; whether a folder exists afterwards is the
    // only test.
    std::filesystem::create_directories(o.out, ec);
    if (!std::filesystem::is_directory(o.out, ec))
        return ctx.Fail("could not create the folder \"" + o.out + "\"");

    qv::TOffscreenGL surface;
    std::string error;
    qv::TOpenGLContext gl;
    // The context is initialised through a callback that creates the off-screen surface. When the
    // surface gives no error text, a general message is used instead.
    if (!gl.Init([&] { return surface.Create(error); }))
        return ctx.Fail(error.empty() ? "no usable OpenGL context" : error);
    // The picture size is checked only once a context exists, and before the framebuffer is
    // resized to it.
    if (int rc = CheckPictureSize(ctx, o.width, o.height); rc >= 0) return rc;
    if (!surface.SetSize(o.width, o.height)) return ctx.Fail("could not create the off-screen framebuffer");
    int rc = kOk;
    {
        qv::TAnimationScene scene(animation, *library);
        // Frame numbers take at least 4 digits, or as many as the frame count has: 12345 frames
        // give 5 digits.
        const size_t width = std::max<size_t>(4, std::to_string(frameCount).size());
        std::vector<uint8_t> rgb;
        double drawSeconds = 0;
        int64_t triangles = 0;
        // The loop stops after the first frame whose picture could not be written, because rc no
        // longer equals kOk.
        for (int32_t f = o.first; f <= o.last && rc == kOk; ++f) {
            session.EvaluateFrame(f);
            // Without a chosen camera each frame shows through the output camera of its time.
            qv::TCamera* shown = o.camera.empty() ? animation.CurrentOutputCamera() : camera;
            // The timing covers clearing, drawing and glFinish, which waits for the GPU, but not
            // reading the pixels back or writing the PNG.
            const auto start = std::chrono::steady_clock::now();
            ClearBackground(config.Get());
            scene.Draw(gl, shown ? *shown : *camera, {0, 0, o.width, o.height},
                       {.detail = o.detail.value_or(qv::TLDDetail::Full)});
            glFinish();
            triangles += scene.DrawnTriangles();
            drawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const std::string file = FrameFile(o.out, f, width);
            if (!surface.ReadRGB(rgb) || !qv::WriteImageFile(file, o.width, o.height, rgb))
                rc = ctx.Fail("could not write \"" + file + "\"");
        }
        if (rc == kOk) {
            // drawn_triangles is the average per frame in whole numbers. fps counts draw time
            // only, so 10 frames drawn in 0.5 s give 20.0.
            const int32_t frames = o.last - o.first + 1;
            ctx.out << "frames: " << frames << "\ninstances: " << scene.InstanceCount()
                    << "\npart_meshes: " << scene.PartMeshCount()
                    << "\ndrawn_triangles: " << triangles / frames
                    << "\ndraw_seconds: " << qv::FloatToStrF(drawSeconds, 3)
                    << "\nfps: " << qv::FloatToStrF(drawSeconds > 0 ? frames / drawSeconds : 0, 1) << '\n';
        }
        // GPU data is freed here while the context is still current.
        scene.FreeGPUData();
    }
    gl.Done();
    return rc;
}

} // namespace qvx
