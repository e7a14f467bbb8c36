/*
 * Copies the demo project into a temporary folder, optionally edits its package text, and loads it
 * in-process through the qvx animation session, with the starter LDraw library and a temporary
 * home. TDemo does this in its constructor, and Ok must be checked before Animation or Library is
 * used. SmallOptions and Job turn the loaded animation into a small, quick POV-Ray export job, and
 * Script builds the script lines in memory only. PovrayProgram, the skip macro, RunPovray and
 * ReadPng find the installed renderer, run it without a display and read its PNG output.
 */
#pragma once
// The demo project in a temporary folder, optionally changed (a spot light, more cameras, a spring),
// loaded in-process as qvx loads it, with the starter LDraw library; and the real POV-Ray.

#include "apps/qvx/anim_session.h"
#include "apps/qvx/qvx_commands.h"
#include "tests/support/test_env.h"

#include "anim/animation.h"
#include "anim/cameras.h"
#include "anim/monitors.h"
#include "export/povray_export.h"
#include "export/povray_files.h"
#include "export/povray_render.h"
#include "export/povray_scene.h"
#include "foundation/child_process.h"
#include "foundation/process.h"
#include "ldraw/ld_library.h"
#include "rig/rig_classes.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace povtest {

namespace fs = std::filesystem;

// Only the first occurrence is replaced. If the text is missing, a non-fatal failure naming it is
// recorded and the text is returned unchanged.
inline std::string Replace(std::string text, const std::string& what, const std::string& with) {
    const size_t p = text.find(what);
    EXPECT_NE(p, std::string::npos) << what;
    if (p != std::string::npos) text.replace(p, what.size(), with);
    return text;
}

// Changes to the demo package's text.
struct TDemoChanges {
    bool spotLight = false;    // a spot light "Spot" above the scene (falloff 50, radius 20)
    bool threeCameras = false; // "Camera 2" and "Camera 3" besides "Camera 1"
    bool noCameras = false;   // the animation without cameras
    bool spring = false;      // a spring "Coil" from the minifig's head point to its left hand
    bool stillCrate = false;  // the crate does not turn
    bool hiddenHead = false;  // the minifig's head joint is not visible
};

// Each enabled change is a literal edit of the package text, applied in a fixed order. The anchors
// include the exact indentation and CRLF endings, so they match only the package as written.
inline std::string ChangedDemoPackage(const TDemoChanges& c) {
    std::string text = qvtest::ReadFile(qvtest::SourceDir() / "data/demo/demo.qpk");
    // The spot light block is inserted right after the closing PointLights tag.
    if (c.spotLight)
        text = Replace(text, "    </PointLights>\r\n",
                       "    </PointLights>\r\n"
                       "    <SpotLights>\r\n"
                       "     <Light name=\"Spot\">\r\n"
                       "      <Position>\r\n"
                       "       <X value=\"60.0000\"/>\r\n"
                       "       <Y value=\"-250.0000\"/>\r\n"
                       "       <Z value=\"120.0000\"/>\r\n"
                       "      </Position>\r\n"
                       "      <PointAt>\r\n"
                       "       <Y value=\"-20.0000\"/>\r\n"
                       "      </PointAt>\r\n"
                       "      <Radius value=\"20.0000\"/>\r\n"
                       "     </Light>\r\n"
                       "    </SpotLights>\r\n");
    // Two cameras are inserted before the closing tag, after the existing camera.
    if (c.threeCameras)
        text = Replace(text, "    </ThirdPersonCameras>\r\n",
                       "     <Camera name=\"Camera 2\">\r\n"
                       "      <Distance value=\"250.0000\"/>\r\n"
                       "     </Camera>\r\n"
                       "     <Camera name=\"Camera 3\">\r\n"
                       "      <Distance value=\"350.0000\"/>\r\n"
                       "     </Camera>\r\n"
                       "    </ThirdPersonCameras>\r\n");
    // Erases from the opening tag through the end of the closing line. That line, "
    // </Cameras>\r\n", is 3 + 10 + 2 = 15 characters long. Unlike the other edits, nothing is
    // recorded if the tags are missing.
    if (c.noCameras) {
        const size_t a = text.find("   <Cameras>"), b = text.find("   </Cameras>\r\n");
        if (a != std::string::npos && b != std::string::npos) text.erase(a, b + 15 - a);
    }
    // Removes the whole line that starts with the Wave 5 action, up to and including its newline.
    if (c.stillCrate) {
        const size_t a = text.find("        <aniActionFreqGen name=\"Wave 5\"");
        EXPECT_NE(a, std::string::npos);
        if (a != std::string::npos) text.erase(a, text.find('\n', a) + 1 - a);
    }
    // The self-closing head joint becomes an element holding Visible false.
    if (c.hiddenHead)
        text = Replace(text, "      <CharacterJoint actorJointName=\"head\"/>\r\n",
                       "      <CharacterJoint actorJointName=\"head\">\r\n"
                       "       <Visible value=\"false\" rest=\"false\"/>\r\n"
                       "      </CharacterJoint>\r\n");
    // The anchor sits between the minifig's Joints and the crate actor, so the spring is placed
    // inside the actor before the crate.
    if (c.spring)
        text = Replace(
            text, "   </Joints>\r\n  </Actor>\r\n  <Actor name=\"crate\"",
            "   </Joints>\r\n"
            "   <Springs>\r\n"
            "    <Spring name=\"Coil\" innerDiameter=\"4.0000\" resolution=\"12\" rollAngle=\"0.0000\">\r\n"
            "     <Wire totWindings=\"10\" color=\"14\" thickness=\"1.0000\" resolution=\"6\"/>\r\n"
            "     <From joint=\"\" point=\"Head\" staticWindings=\"2\"/>\r\n"
            "     <To joint=\"leftArm\" point=\"Hand\" staticWindings=\"0\"/>\r\n"
            "    </Spring>\r\n"
            "   </Springs>\r\n"
            "  </Actor>\r\n"
            "  <Actor name=\"crate\"");
    return text;
}

// The (changed) demo project, loaded.
class TDemo {
public:
    // The temporary home and QUARVENITH_HOME are set up before anything loads, because the members
    // are declared in that order. Then the classes are registered, the demo folder is copied, its
    // package is overwritten with the changed text, a quiet library is prepared and the project is
    // opened.
    explicit TDemo(const TDemoChanges& changes = {})
        : env_("QUARVENITH_HOME", home_.Path().string().c_str()) {
        qv::RegisterRigClasses();
        qv::RegisterAnimClasses();
        fs::copy(qvtest::SourceDir() / "data/demo", dir_.Path(), fs::copy_options::recursive);
        qvtest::WriteFile(dir_ / "demo.qpk", ChangedDemoPackage(changes));
        qv::TLDLibrarySettings settings =
            qvx::LDrawSettingsFor((qvtest::SourceDir() / "data/ldraw-starter").string());
        settings.verbose = false;
        // The library gets a provider that returns its own copy of the settings, captured by
        // value.
        library_ = std::make_unique<qv::TLDLibrary>([settings] { return settings; });
        library_->ApplyCacheSetting();
        library_->ResetSpecialMaterials();
        library_->ReloadMaterials();
        code_ = session_.Open(ctx_, (dir_ / "demo.qpj").string(), "Demo");
        // Success is a negative code from Open. Zero or any positive value counts as failure, and
        // Error shows the code with what was written to err_.
        ok_ = code_ < 0;
    }
    bool Ok() const { return ok_; }
    std::string Error() const { return "code " + std::to_string(code_) + ": " + err_.str(); }
    qv::TAnimation& Animation() { return session_.Animation(); }
    qv::TLDLibrary& Library() { return *library_; }
    qv::TCamera* OutputCamera() { return Animation().OutputCamera(); }
    const fs::path& Folder() const { return dir_.Path(); }
    fs::path Home() const { return home_.Path(); }

    // Export options for tests: small pictures, quick quality, into `out`.
    static qv::exporter::TPovrayOptions SmallOptions(const fs::path& out, bool dynamic) {
        qv::exporter::TPovrayOptions o;
        // A dynamic export covers all frames; otherwise only the environment.
        o.exportRange = dynamic ? qv::TExportRange::All : qv::TExportRange::Environment;
        o.dir = qv::exporter::TPovrayOptions{}.dir;
        // The folder always gets a trailing slash. The pictures are 80x60 at quality 5, with no
        // antialiasing, and the renderer is not started.
        o.dir = out.string() + "/";
        o.fileName = "demo.pov";
        o.iniName = "demo.ini";
        o.batName = "demo.sh";
        o.dimW = 80;
        o.dimH = 60;
        o.qLevel = 5;
        o.antialias = false;
        o.launch = false;
        return o;
    }

    // window, when given, limits the sampled frames. The aspect ratio is fixed at 1.78 whatever
    // the picture size.
    qv::exporter::TPovExportJob Job(const qv::exporter::TPovrayOptions& o, bool dynamic,
                                    std::optional<std::pair<int32_t, int32_t>> window = {}) {
        qv::exporter::TPovExportJob job;
        job.options = o;
        job.script.sample.animation = &Animation();
        job.script.sample.library = &Library();
        job.script.sample.currentCamera = OutputCamera();
        job.script.sample.dynamic = dynamic;
        job.script.sample.window = window;
        job.script.info.animationName = "Demo";
        job.script.info.packageName = "demo";
        job.script.info.aspectRatio = 1.78;
        return job;
    }

    // Builds the script only (no files).
    std::vector<std::string> Script(bool dynamic, std::optional<std::pair<int32_t, int32_t>> window = {},
                                    qv::exporter::TPovrayScript* keep = nullptr) {
        // script.options is pointed at the job's own copy after the job is built, so it stays
        // valid while the local job lives. If keep is given, the built script is left there for
        // the caller. A failed build is recorded, and the lines written so far are returned.
        qv::exporter::TPovrayOptions o = SmallOptions(dir_.Path() / "out", dynamic);
        qv::exporter::TPovExportJob job = Job(o, dynamic, window);
        job.script.options = &job.options;
        qv::exporter::TPovLineWriter w;
        std::string error;
        qv::exporter::TPovrayScript own;
        qv::exporter::TPovrayScript& script = keep ? *keep : own;
        EXPECT_TRUE(script.Build(job.script, w, error)) << error;
        return w.lines;
    }

private:
    qvtest::TTempDir home_;
    qvtest::TScopedEnv env_;
    qvtest::TTempDir dir_;
    std::ostringstream out_, err_;
    // The context's output and error go into out_ and err_, which are declared earlier and so
    // already exist.
    qvx::TContext ctx_{{}, false, {}, out_, err_, {}};
    std::unique_ptr<qv::TLDLibrary> library_;
    qvx::TAnimSession session_;
    bool ok_ = false;
    int code_ = 0;
};

// Debian's POV-Ray, or empty when it is not installed.
inline std::string PovrayProgram() {
    // Only these two fixed folders are checked; PATH is not searched.
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/"})
        if (fs::exists(std::string(dir) + "povray")) return std::string(dir) + "povray";
    return {};
}

// Must be used inside a test body, because GTEST_SKIP returns from the current function.
#define POVTEST_NEED_POVRAY()                                                                                \
    if (povtest::PovrayProgram().empty()) GTEST_SKIP() << "POV-Ray is not installed (apt-get install "       \
                                                          "povray)"

// A PNG's pixels as RGB rows; empty when it does not read.
struct TImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // A pixel is lit when its three channels add up to more than the threshold. x and y must be
    // inside the image.
    bool Lit(int x, int y, int threshold = 24) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return rgb[i] + rgb[i + 1] + rgb[i + 2] > threshold;
    }
};

// Uses libpng's simplified API. A failure at either step returns an empty image, and width and
// height are set only on success.
inline TImage ReadPng(const fs::path& file) {
    TImage out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.string().c_str())) return out;
    image.format = PNG_FORMAT_RGB;
    // The format is set before the size is taken, because PNG_IMAGE_SIZE depends on the channel
    // count. Rows are read tightly packed, as the stride 0 asks.
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return {};
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    return out;
}

// Runs POV-Ray with `arguments` in `folder`, headless, and returns what it printed.
inline qv::TCapturedRun RunPovray(const fs::path& folder, const std::vector<std::string>& arguments) {
    // -D turns off POV-Ray's display window. The remaining arguments follow it, and the run uses
    // folder as its working directory.
    std::vector<std::string> args{"-D"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    return qv::RunCaptured(PovrayProgram(), args, folder.string());
}

} // namespace povtest
