// The frame-buffer exports: GIF delays, loop block, per-frame palettes and changed rectangles read back
// through giflib; BMP names, headers and the per-file No; videos checked with ffprobe; qvx export
// gif|bmp|video end to end with the off-screen monitor picture.

#include "tests/export/pov_fixture.h"
#include "tests/support/qvx_run.h"

#include "anim/playback.h"
#include "export/export_frames.h"
#include "export/frame_export.h"
#include "export/picture_writers.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace {

namespace ex = qv::exporter;
namespace fs = std::filesystem;

// A decoded GIF: every frame composed onto the ones before, its delay, and whether it loops.
struct TDecodedGif {
    // ok is set only after every image has been read; loops is true if any image carries the
    // 11-byte looping application extension. delays, localPalettes and rects get one entry per
    // image, in file order, like frames.
    bool ok = false, loops = false;
    int width = 0, height = 0;
    std::vector<ex::TRgbImage> frames;
    std::vector<int> delays;
    std::vector<bool> localPalettes;
    std::vector<std::array<int, 4>> rects;
};

// Reads the whole file with giflib and paints each image onto one canvas that carries over from
// frame to frame, so frames[i] is the full picture after i+1 images and not just that image's
// rectangle. If the open or the slurp fails, the result keeps ok false and the handle is closed if
// there was one. Pixels with the transparent index keep the colour they had before, so an
// unchanged frame leaves the canvas as it was.
TDecodedGif Decode(const fs::path& file) {
    TDecodedGif d;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) {
        if (gif) DGifCloseFile(gif, &error);
        return d;
    }
    d.width = gif->SWidth;
    d.height = gif->SHeight;
    // The canvas starts black and uses three bytes per pixel. The product is taken in size_t so
    // that a large width times height does not overflow int.
    ex::TRgbImage canvas{d.width, d.height,
                         std::vector<uint8_t>(static_cast<size_t>(d.width) * d.height * 3, 0)};
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        // Every image's extension blocks are searched for the looping block, not only the first
        // image's.
        for (int k = 0; k < image.ExtensionBlockCount; ++k) {
            const ExtensionBlock& b = image.ExtensionBlocks[k];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0)
                d.loops = true;
        }
        // giflib sets defaults before it reads the image's graphics control block: delay 0 and no
        // transparent index. The returned status is ignored.
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        d.delays.push_back(gcb.DelayTime);
        const GifImageDesc& desc = image.ImageDesc;
        // The image's own colour map is used if it has one, otherwise the screen's global map.
        // localPalettes records which case applied.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        d.localPalettes.push_back(desc.ColorMap != nullptr);
        // Stored as {left, top, width, height}. An optimised frame covers only the region it
        // redraws.
        d.rects.push_back({desc.Left, desc.Top, desc.Width, desc.Height});
        for (int y = 0; y < desc.Height; ++y)
            for (int x = 0; x < desc.Width; ++x) {
                // RasterBits holds one index per pixel of the sub-image, row by row. Pixel (x, y)
                // lands at (Left + x, Top + y) on the canvas. For example, with a 40-wide canvas
                // and rect {20, 10, 6, 3}, pixel (0, 0) goes to byte (10*40 + 20)*3 = 1260.
                const int index = image.RasterBits[y * desc.Width + x];
                if (index == gcb.TransparentColor) continue;
                const GifColorType c = map->Colors[index];
                uint8_t* p = &canvas.rgb[(static_cast<size_t>(desc.Top + y) * d.width + desc.Left + x) * 3];
                p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
            }
        // Each frame stores a copy of the canvas as it stands after this image.
        d.frames.push_back(canvas);
    }
    DGifCloseFile(gif, &error);
    d.ok = true;
    return d;
}

// Appends one RGB triple per pixel. A zero width or height gives an empty rgb.
ex::TRgbImage Filled(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    ex::TRgbImage image{w, h, {}};
    for (int i = 0; i < w * h; ++i)
        image.rgb.insert(image.rgb.end(), {r, g, b});
    return image;
}

// The rectangle must lie inside the image, because the indices are not checked.
void Paint(ex::TRgbImage& image, int x0, int y0, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
            p[0] = r, p[1] = g, p[2] = b;
        }
}

// Equal sizes, and every byte within 8 of the other. This allows for the quantiser's 5 bits per
// channel: for example, 250 may come back as 248.
bool Near(const ex::TRgbImage& a, const ex::TRgbImage& b) {
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return false;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        if (std::abs(int(a.rgb[i]) - int(b.rgb[i])) > 8) return false;
    return true;
}

// The table shows milliseconds rounded to nearest, for example 1000/24 = 41.7 becoming 42, and
// hundredths that are at least 1. At 1000 fps the 0.1 hundredth is raised to 1, and at 200 fps the
// 5 ms become 1, so a GIF delay is never 0.
TEST(GifWriter, DelaysInHundredthsNeverZero) {
    struct TCase {
        int fps, ms, hundredths;
    };
    for (const TCase c :
         {TCase{25, 40, 4}, {30, 33, 3}, {12, 83, 8}, {24, 42, 4}, {60, 17, 2}, {200, 5, 1}, {1000, 1, 1}}) {
        EXPECT_EQ(ex::GifFrameDelayMs(c.fps), c.ms) << c.fps;
        EXPECT_EQ(ex::GifDelayHundredths(c.fps), c.hundredths) << c.fps;
    }
}

// Frames a, a, b, where b differs from a only by a 6x3 green block at (20, 10). Each of the four
// combinations of optimise and loop is written and decoded again.
TEST(GifWriter, PalettesLoopAndChangedRectangles) {
    qvtest::TTempDir dir;
    ex::TRgbImage a = Filled(40, 30, 10, 20, 200);
    Paint(a, 5, 5, 4, 4, 250, 250, 0);
    ex::TRgbImage b = a;
    Paint(b, 20, 10, 6, 3, 0, 180, 0);
    for (const bool optimise : {true, false})
        for (const bool loop : {true, false}) {
            // 30 fps gives 3 hundredths per frame, as in the table above.
            ex::TGifWriter writer(ex::GifDelayHundredths(30), loop, optimise);
            std::string error, bytes;
            for (const ex::TRgbImage* image : {&a, &a, &b})
                ASSERT_TRUE(writer.Add(*image, error)) << error;
            ASSERT_TRUE(writer.Finish(bytes, error)) << error;
            qvtest::WriteFile(dir / "t.gif", bytes);
            const TDecodedGif d = Decode(dir / "t.gif");
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(d.loops, loop);
            ASSERT_EQ(d.frames.size(), 3u);
            EXPECT_EQ(d.delays, (std::vector<int>{3, 3, 3}));
            EXPECT_EQ(d.localPalettes, (std::vector<bool>{true, true, true})) << "a palette per frame";
            // Few colours: each frame's own palette holds them within the quantiser's 5 bits a channel.
            EXPECT_TRUE(Near(d.frames[0], a));
            EXPECT_EQ(d.frames[1], d.frames[0]) << "nothing moved";
            EXPECT_TRUE(Near(d.frames[2], b));
            // When optimising, the repeated frame shrinks to a 1x1 image at the origin and b to
            // exactly its changed block. Without optimising, b covers the full 40x30. The composed
            // pictures must match in both modes.
            if (optimise) {
                EXPECT_EQ(d.rects[1], (std::array<int, 4>{0, 0, 1, 1}));
                EXPECT_EQ(d.rects[2], (std::array<int, 4>{20, 10, 6, 3})) << "only the changed rectangle";
            } else {
                EXPECT_EQ(d.rects[2], (std::array<int, 4>{0, 0, 40, 30}));
            }
        }
}

// The demo with a grab that draws a picture telling the frame it shows (the crate's turn).
struct TGrabDemo {
    explicit TGrabDemo(const povtest::TDemoChanges& changes = {}) : demo(changes) {}
    // The grab lambda captures this, so the TGrabDemo must outlive the job. Each call returns a
    // 16x8 picture whose red channel is 10 times the number of earlier grabs, so consecutive
    // frames differ: the third grab gives red 20.
    ex::TFrameExportJob Job(ex::TFrameFormat format, const fs::path& path) {
        ex::TFrameExportJob job;
        job.format = format;
        job.animation = &demo.Animation();
        job.path = path.string();
        job.grab = [this](ex::TRgbImage& picture, std::string&) {
            picture = Filled(16, 8, static_cast<uint8_t>(grabs * 10), 0, 0);
            ++grabs;
            return true;
        };
        return job;
    }
    povtest::TDemo demo;
    int grabs = 0;
};

// The inclusive window 3..9 gives 7 frames. The delay is 4 hundredths at 25 fps and 3 at 30. The
// sub folder does not exist beforehand, so the export must create it. Nothing is asked, because no
// file is replaced.
TEST(FrameExport, GifFramesAndDelaysAt25And30Fps) {
    for (const int fps : {25, 30}) {
        TGrabDemo g;
        ASSERT_TRUE(g.demo.Ok()) << g.demo.Error();
        g.demo.Animation().Playback().SetFps(fps);
        qvtest::TTempDir dir;
        ex::TFrameExportJob job = g.Job(ex::TFrameFormat::Gif, dir / "sub" / "a.gif");
        job.window = std::pair{3, 9};
        ex::TPovPolicyAnswers answers;
        const ex::TFrameExportResult r = ex::ExportFrameBuffer(job, answers);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.frames, 7);
        const TDecodedGif d = Decode(dir / "sub" / "a.gif");
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.frames.size(), 7u);
        EXPECT_EQ(d.delays, std::vector<int>(7, fps == 25 ? 4 : 3));
        EXPECT_TRUE(d.loops);
        EXPECT_TRUE(answers.asked.empty());
    }
}

// Three steps: refusing the replace question cancels the export and keeps the old file; overwrite
// mode replaces it without asking; answers that are already cancelled stop an export to a new path
// before any file appears.
TEST(FrameExport, GifAsksBeforeReplacingAndACancelLeavesNothing) {
    TGrabDemo g;
    ASSERT_TRUE(g.demo.Ok()) << g.demo.Error();
    qvtest::TTempDir dir;
    qvtest::WriteFile(dir / "a.gif", "old");
    ex::TFrameExportJob job = g.Job(ex::TFrameFormat::Gif, dir / "a.gif");
    job.window = std::pair{0, 2};
    ex::TPovPolicyAnswers no;
    no.overwriteAnswers = {ex::TPovAnswer::No};
    EXPECT_TRUE(ex::ExportFrameBuffer(job, no).cancelled);
    EXPECT_EQ(qvtest::ReadFile(dir / "a.gif"), "old");
    job.overwriteMode = qv::TOverwriteMode::Overwrite; // ask before overwriting off: replaced silently
    ex::TPovPolicyAnswers none;
    EXPECT_TRUE(ex::ExportFrameBuffer(job, none).ok);
    EXPECT_TRUE(none.asked.empty());
    EXPECT_TRUE(Decode(dir / "a.gif").ok);
    ex::TPovPolicyAnswers cancel;
    cancel.cancelled = true;
    job.path = (dir / "b.gif").string();
    EXPECT_TRUE(ex::ExportFrameBuffer(job, cancel).cancelled);
    EXPECT_FALSE(fs::exists(dir / "b.gif"));
}

// The inclusive window 10..21 gives 12 frames. They are named from 0 with NumberedName padding to
// the count's width, so shot00 to shot11. The two existing files are asked about in turn: shot03
// gets No and stays, shot07 gets Yes and is replaced. That leaves 11 files written.
TEST(FrameExport, BmpNamesHeadersAndAPerFileNo) {
    TGrabDemo g;
    ASSERT_TRUE(g.demo.Ok()) << g.demo.Error();
    qvtest::TTempDir dir;
    const fs::path folder = dir / "bmp";
    fs::create_directories(folder);
    qvtest::WriteFile(folder / "shot03.bmp", "mine");
    qvtest::WriteFile(folder / "shot07.bmp", "mine too");
    ex::TFrameExportJob job = g.Job(ex::TFrameFormat::Bmp, folder);
    job.path += "/";
    job.prefix = "shot";
    job.window = std::pair{10, 21};
    ex::TPovPolicyAnswers answers;
    answers.overwriteAnswers = {ex::TPovAnswer::No, ex::TPovAnswer::Yes};
    const ex::TFrameExportResult r = ex::ExportFrameBuffer(job, answers);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.files.size(), 11u) << "the refused picture is skipped, the others written";
    EXPECT_EQ(qvtest::ReadFile(folder / "shot03.bmp"), "mine");
    for (int i = 0; i < 12; ++i) {
        const fs::path f = folder / (ex::NumberedName("shot", i, 12) + ".bmp");
        ASSERT_TRUE(fs::exists(f)) << f;
        if (i == 3) continue;
        const std::string bytes = qvtest::ReadFile(f);
        // A BMP file and info header take 54 bytes. Byte 18 is the low byte of the width (16) and
        // byte 28 the low byte of the bit count.
        ASSERT_GE(bytes.size(), 54u);
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        EXPECT_EQ(static_cast<uint8_t>(bytes[28]), 24) << "24 bits per pixel";
        EXPECT_EQ(static_cast<uint8_t>(bytes[18]), 16) << "width";
    }
    EXPECT_FALSE(fs::exists(folder / "shot12.bmp"));
    // One frame: the prefix and 0; an empty prefix is "frame".
    job.prefix.clear();
    job.window.reset();
    job.range = qv::TExportRange::Environment;
    EXPECT_TRUE(ex::ExportFrameBuffer(job, answers).ok);
    EXPECT_TRUE(fs::exists(folder / "frame0.bmp"));
    // A prefix containing a path separator fails, and the error names the prefix.
    job.prefix = "a/b";
    const ex::TFrameExportResult bad = ex::ExportFrameBuffer(job, answers);
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.error.find("a/b"), std::string::npos) << bad.error;
}

// The missing program is reported before any frame is grabbed or any file is made, and the error
// includes the install hint.
TEST(FrameExport, AMissingFfmpegIsSaidClearly) {
    TGrabDemo g;
    ASSERT_TRUE(g.demo.Ok()) << g.demo.Error();
    qvtest::TTempDir dir;
    ex::TFrameExportJob job = g.Job(ex::TFrameFormat::Video, dir / "a.mp4");
    job.ffmpeg = "/nonexistent/ffmpeg";
    ex::TPovPolicyAnswers answers;
    const ex::TFrameExportResult r = ex::ExportFrameBuffer(job, answers);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("apt-get install ffmpeg"), std::string::npos) << r.error;
    EXPECT_EQ(g.grabs, 0);
    EXPECT_FALSE(fs::exists(dir / "a.mp4"));
}

class QvxExportFrames : public ::testing::Test {
protected:
    // home_ is declared before env_, so the temporary home exists when QUARVENITH_HOME is pointed
    // at it for the fixture's lifetime.
    QvxExportFrames() : env_("QUARVENITH_HOME", home_.Path().string().c_str()) {}
    // Builds "export <kind>" on the demo project, with the starter library, the Demo animation and
    // the Monitor monitor, followed by the test's own options.
    qvtest::TQvxResult Run(const char* kind, std::vector<std::string> extra) {
        std::vector<std::string> args{"export",
                                      kind,
                                      (qvtest::SourceDir() / "data/demo/demo.qpj").string(),
                                      "--library",
                                      (qvtest::SourceDir() / "data/ldraw-starter").string(),
                                      "--animation",
                                      "Demo",
                                      "--monitor",
                                      "Monitor"};
        args.insert(args.end(), extra.begin(), extra.end());
        return qvtest::RunQvx(args);
    }
    qvtest::TTempDir home_;
    qvtest::TScopedEnv env_;
};

// Frames 20:24 give 5 frames, each with a delay of 4 hundredths. The lit check wants more than 300
// of the 96*54*3 = 15552 bytes above 40.
TEST_F(QvxExportFrames, GifOfTheMonitorsPicture) {
    const fs::path out = home_ / "g" / "demo.gif";
    const qvtest::TQvxResult r = Run("gif", {"--out", out.string(), "--frames", "20:24", "--size", "96x54"});
    ASSERT_EQ(r.code, 0) << r.err;
    const TDecodedGif d = Decode(out);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 96);
    EXPECT_EQ(d.height, 54);
    EXPECT_EQ(d.frames.size(), 5u);
    EXPECT_EQ(d.delays, std::vector<int>(5, 4));
    EXPECT_TRUE(d.loops);
    EXPECT_NE(d.frames[0], d.frames[4]) << "the figure walks";
    size_t lit = 0;
    for (uint8_t v : d.frames[0].rgb)
        lit += v > 40;
    EXPECT_GT(lit, 300u) << "parts are in the picture";
    // Headless ask: an existing file is not replaced.
    const qvtest::TQvxResult again =
        Run("gif", {"--out", out.string(), "--frames", "20:21", "--size", "96x54"});
    // A second export to the same path exits with 1 and prints exactly one error line naming the
    // path, and the earlier 5-frame file is untouched.
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(std::count(again.err.begin(), again.err.end(), '\n'), 1) << again.err;
    EXPECT_NE(again.err.find(out.string()), std::string::npos) << again.err;
    EXPECT_EQ(Decode(out).frames.size(), 5u);
}

// Without --size the picture is 640x360 and qvx prints that size. Three frames are named frame0 to
// frame2, with no padding.
TEST_F(QvxExportFrames, BmpSeriesAtTheDefaultSize) {
    const fs::path out = home_ / "b";
    const qvtest::TQvxResult r = Run("bmp", {"--out", out.string(), "--frames", "0:2"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("size: 640x360\n"), std::string::npos) << r.out;
    for (const char* name : {"frame0.bmp", "frame1.bmp", "frame2.bmp"})
        EXPECT_TRUE(fs::exists(out / name)) << name;
    // An interval range here holds no frames, which is an error with exit code 1.
    const qvtest::TQvxResult none = Run("bmp", {"--out", out.string(), "--range", "interval"});
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find("contains no frames"), std::string::npos) << none.err;
}

// Skipped when ffprobe is absent. Otherwise each container is checked for its codec (h264 for
// .mp4, vp9 for .webm), a 160x90 size, 25 frames a second, and 10 decoded frames for 0:9.
TEST_F(QvxExportFrames, VideosThatFfprobeReads) {
    if (qv::FindExecutable("ffprobe").empty())
        GTEST_SKIP() << "ffprobe is not installed (apt-get install ffmpeg)";
    for (const char* name : {"demo.mp4", "demo.webm"}) {
        const fs::path out = home_ / "v" / name;
        const qvtest::TQvxResult r =
            Run("video", {"--out", out.string(), "--frames", "0:9", "--size", "160x90"});
        ASSERT_EQ(r.code, 0) << r.err;
        const qv::TCapturedRun probe = qv::RunCaptured(
            "ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "stream=codec_name,width,height,r_frame_rate,nb_read_frames", "-of",
                        "default=noprint_wrappers=1", out.string()});
        ASSERT_EQ(probe.exitCode, 0) << probe.output;
        EXPECT_NE(
            probe.output.find(std::string("codec_name=") + (out.extension() == ".mp4" ? "h264" : "vp9")),
            std::string::npos)
            << probe.output;
        EXPECT_NE(probe.output.find("width=160"), std::string::npos) << probe.output;
        EXPECT_NE(probe.output.find("height=90"), std::string::npos) << probe.output;
        EXPECT_NE(probe.output.find("r_frame_rate=25/1"), std::string::npos) << probe.output;
        EXPECT_NE(probe.output.find("nb_read_frames=10"), std::string::npos) << probe.output;
        // Checked after each video: no name in the folder may contain ".part".
        for (const auto& e : fs::directory_iterator(home_ / "v"))
            EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << "no temporary file is left";
    }
}

} // namespace
