// qvx render as a user runs it: exit codes, the image file, the named views and a real model.

#include "render_fixture.h"
#include "tests/support/qvx_run.h"

#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

using namespace qv;
using namespace qvtest;

namespace {

// Pixels of a 24-bit bottom-up BMP as written by qvx render, top row first.
TPixels ReadBmp(const std::filesystem::path& path) {
    const std::string b = ReadFile(path);
    TPixels px;
    // The 54 bytes are the BMP file and info headers; a shorter file or one without the "BM"
    // signature gives an empty TPixels with width 0, so the callers' width assertions fail instead
    // of reading past the end.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return px;
    // Reads a little-endian 32-bit field; each char goes through uint8_t first so bytes at or
    // above 0x80 are not sign-extended into the higher bits.
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
               static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
    };
    // Width and height sit at offsets 18 and 22 of the info header; the pixel data is taken to
    // start right after the 54 header bytes.
    px.width = static_cast<int>(u32(18));
    px.height = static_cast<int>(u32(22));
    // BMP rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, (15 + 3) & ~3 = 16;
    // width 120 gives 360, already aligned.
    const size_t row = (static_cast<size_t>(px.width) * 3 + 3) & ~size_t{3};
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x) {
            // File rows run bottom-up, so image row y is file row height - 1 - y; with height 60,
            // y = 0 reads file row 59.
            const size_t at = 54 + static_cast<size_t>(px.height - 1 - y) * row + static_cast<size_t>(x) * 3;
            // Each pixel is stored blue, green, red and is pushed here as red, green, blue.
            px.rgb.insert(px.rgb.end(), {static_cast<uint8_t>(b[at + 2]), static_cast<uint8_t>(b[at + 1]),
                                         static_cast<uint8_t>(b[at])});
        }
    return px;
}

// Mean column of the pixels where `channel` clearly dominates; -1 when there are none.
double MeanColumn(const TPixels& px, int channel) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x) {
            const auto c = px.At(x, y);
            // A pixel counts only if `channel` exceeds each other channel by at least 60: (0, 200,
            // 0) counts for green, while grey and white never count for any channel.
            bool dominant = true;
            for (int k = 0; k < 3; ++k)
                if (k != channel && c[static_cast<size_t>(k)] + 60 > c[static_cast<size_t>(channel)])
                    dominant = false;
            if (dominant) sum += x, ++n;
        }
    return n ? sum / n : -1;
}

} // namespace

TEST(QvxRender, WrongArgumentsAndModelsThatDoNotLoad) {
    TTempDir home;
    TScopedEnv env("QUARVENITH_HOME", home.Path().string().c_str());
    // Exit code 2 marks bad arguments: none at all, an unknown view or mode word, or a zero size.
    EXPECT_EQ(RunQvx({"render"}).code, 2);
    EXPECT_EQ(RunQvx({"render", "m.ldr", "--out", "x.png", "--view", "sideways"}).code, 2);
    EXPECT_EQ(RunQvx({"render", "m.ldr", "--out", "x.png", "--mode", "wire"}).code, 2);
    EXPECT_EQ(RunQvx({"render", "m.ldr", "--out", "x.png", "--size", "0x10"}).code, 2);
    const TQvxResult r =
        RunQvx({"render", (home / "missing.ldr").string(), "--out", (home / "x.png").string()});
    EXPECT_EQ(r.code, 1);
    // rfind at position 0 is a prefix test: the message must begin with "error: ".
    EXPECT_EQ(r.err.rfind("error: ", 0), 0u);
    // The failure is reported on exactly one line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    EXPECT_FALSE(std::filesystem::exists(home / "x.png"));
}

TEST(QvxRender, LeftAndRightViewsAreNotSwapped) {
    if (!SharedContext()) GTEST_SKIP() << "no off-screen OpenGL (EGL surfaceless on Mesa) here";
    // Green on the front (-Z), blue on the back (+Z) of a grey hub: seen from the left (-X) the front
    // is on the right of the image, seen from the right (+X) on the left.
    TMeshLibrary lib;
    lib.Add("parts/cube.dat", kCubeLines);
    lib.Add("fb.ldr",
            "1 0x200FF00 0 0 -3 1 0 0 0 1 0 0 0 1 cube.dat\n1 0x20000FF 0 0 3 1 0 0 0 1 0 0 0 1 cube.dat\n"
            "1 0x2808080 0 0 0 1 0 0 0 1 0 0 0 1 cube.dat\n");
    TTempDir home;
    TScopedEnv env("QUARVENITH_HOME", home.Path().string().c_str());
    for (const char* view : {"left", "right"}) {
        const auto out = home / (std::string(view) + ".bmp");
        const TQvxResult r = RunQvx({"render", lib.Root() + "fb.ldr", "--out", out.string(), "--size",
                                     "120x60", "--view", view, "--library", lib.Root()});
        ASSERT_EQ(r.code, 0) << r.err;
        const TPixels px = ReadBmp(out);
        ASSERT_EQ(px.width, 120);
        // Channel 1 is green and channel 2 is blue; both must be found, and their mean columns
        // must differ by more than 20 of the 120 columns.
        const double green = MeanColumn(px, 1), blue = MeanColumn(px, 2);
        ASSERT_GE(green, 0);
        ASSERT_GE(blue, 0);
        if (std::string(view) == "left")
            EXPECT_GT(green, blue + 20);
        else
            EXPECT_LT(green, blue - 20);
    }
}

TEST(QvxRender, TheCarriageHouseInEveryMode) {
    const std::filesystem::path model = SharedDir() / "models" / "ldr_carriage_house_new.mpd";
    if (LDrawDir().empty() || !std::filesystem::exists(model)) GTEST_SKIP() << "no LDraw library or model";
    if (!SharedContext()) GTEST_SKIP() << "no off-screen OpenGL (EGL surfaceless on Mesa) here";
    TTempDir home;
    TScopedEnv env("QUARVENITH_HOME", home.Path().string().c_str());
    for (const char* mode : {"full", "boxed", "recBoxed"}) {
        const auto out = home / (std::string(mode) + ".bmp");
        const TQvxResult r = RunQvx({"render", model.string(), "--out", out.string(), "--size", "160x120",
                                     "--mode", mode, "--library", LDrawDir().string()});
        ASSERT_EQ(r.code, 0) << mode << ": " << r.err;
        const TPixels px = ReadBmp(out);
        ASSERT_EQ(px.width, 160);
        // Zoomed to fit: something is drawn near every edge's middle band, and the corners stay empty
        // only where the model does not reach, so count the covered share of the image.
        int covered = 0;
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x) {
                const auto c = px.At(x, y);
                // Any pixel that is not pure white counts as covered.
                covered += !(c[0] == 255 && c[1] == 255 && c[2] == 255);
            }
        // With 160 x 120 this asks for more than 6400 covered pixels.
        EXPECT_GT(covered, px.width * px.height / 3) << mode;
    }
    // Without --out, two frames are drawn and an fps line is printed on standard output.
    const TQvxResult frames = RunQvx(
        {"render", model.string(), "--frames", "2", "--size", "80x60", "--library", LDrawDir().string()});
    EXPECT_EQ(frames.code, 0) << frames.err;
    EXPECT_NE(frames.out.find("fps: "), std::string::npos);
}

namespace {

// Lowers the process's address-space limit to what it uses now and `headroom` more, while it lives.
class TScopedAddressLimit {
public:
    // Saves the current limits, then lowers only the soft limit; the hard limit is copied from the
    // saved one unchanged.
    explicit TScopedAddressLimit(uint64_t headroom) {
        getrlimit(RLIMIT_AS, &old_);
        std::ifstream statm("/proc/self/statm");
        uint64_t pages = 0;
        // The first field of /proc/self/statm is the total program size in pages.
        statm >> pages;
        rlimit lower = old_;
        // For example 100000 pages of 4096 bytes plus 3 GiB headroom gives a soft limit of about
        // 3.4 GB.
        lower.rlim_cur = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) + headroom;
        setrlimit(RLIMIT_AS, &lower);
    }
    // Puts back the limits saved by the constructor.
    ~TScopedAddressLimit() { setrlimit(RLIMIT_AS, &old_); }

private:
    rlimit old_{};
};

} // namespace

TEST(QvxRender, FrameCountAndPictureSizeAreHeldToWhatCanBeDone) {
    TMeshLibrary lib;
    lib.Add("parts/cube.dat", kCubeLines);
    lib.Add("cube.ldr", "1 4 0 0 0 1 0 0 0 1 0 0 0 1 cube.dat\n");
    TTempDir home;
    TScopedEnv env("QUARVENITH_HOME", home.Path().string().c_str());
    const std::string model = lib.Root() + "cube.ldr", out = (home / "x.png").string();
    // A timed turn has at most 3600 frames.
    for (const char* frames : {"3601", "2147483647"}) {
        const TQvxResult r = RunQvx({"render", model, "--frames", frames, "--library", lib.Root()});
        EXPECT_EQ(r.code, 2) << frames;
        EXPECT_NE(r.err.find("bad frame count"), std::string::npos) << r.err;
    }
    // The frame-count check needs no GL, so it runs before this skip.
    if (!SharedContext()) GTEST_SKIP() << "no off-screen OpenGL (EGL surfaceless on Mesa) here";
    // No larger than the context draws.
    TQvxResult r = RunQvx({"render", model, "--out", out, "--size", "100000x10", "--library", lib.Root()});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("is larger than the off-screen context draws (at most "), std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
    // No larger than the memory the process may use: 16384 x 16384 needs about 4 GB.
    {
        // The limit lives only inside this block, so it is lifted again before the 64x48 run
        // below.
        const TScopedAddressLimit limit(uint64_t{3} << 30);
        r = RunQvx({"render", model, "--out", out, "--size", "16384x16384", "--library", lib.Root()});
    }
    // Running out of memory is exit code 1, not 2, with a one-line message that names the size.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("error: a 16384x16384 picture needs about ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
    // With the limit gone, a small picture renders, showing that the earlier failures came from
    // the size alone.
    r = RunQvx({"render", model, "--out", out, "--size", "64x48", "--library", lib.Root()});
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST(QvxRender, RefusesToWriteOverItsOwnInput) {
    TMeshLibrary lib;
    lib.Add("parts/cube.dat", kCubeLines);
    const std::string model = "1 4 0 0 0 1 0 0 0 1 0 0 0 1 cube.dat\n";
    lib.Add("cube.ldr", model);
    TTempDir home;
    TScopedEnv env("QUARVENITH_HOME", home.Path().string().c_str());
    // A symlink in the home directory that points at the model being read.
    std::filesystem::create_symlink(lib.Root() + "cube.ldr", home / "link.ldr");
    // The input under four spellings: its plain path, a path through parts/.., the symlink, and a
    // part file the model references, which the command reads too.
    for (const std::string& out : {lib.Root() + "cube.ldr", lib.Root() + "parts/../cube.ldr",
                                   (home / "link.ldr").string(), lib.Root() + "parts/cube.dat"}) {
        const TQvxResult r =
            RunQvx({"render", lib.Root() + "cube.ldr", "--out", out, "--library", lib.Root()});
        // Every spelling is refused with exit code 2.
        EXPECT_EQ(r.code, 2) << out;
        EXPECT_NE(r.err.find("is a file the command reads"), std::string::npos) << r.err;
    }
    // Both inputs must be left byte-for-byte as they were.
    EXPECT_EQ(ReadFile(lib.Root() + "cube.ldr"), model);
    EXPECT_EQ(ReadFile(lib.Root() + "parts/cube.dat"), kCubeLines);
}
