/*
 * Exercises loading of the resource pack by TResourceManager, using packs built in memory from the
 * resource catalogue and written to a temporary folder. MakePack writes one entry per catalogue
 * item in catalogue order, and a test's maker can replace or drop single entries, so each test can
 * damage exactly one resource and check where loading stopped. The fixture gives every test a
 * fresh global Log and reads it back with the time column cut off, so expected messages compare as
 * the program wrote them. The last tests start the application spine with the resource steps
 * registered and check that a missing pack ends start-up and that the manager is freed at
 * shut-down.
 */
#include "app/log.h"
#include "app/platform_headless.h"
#include "app/resource_catalogue.h"
#include "app/resource_manager.h"
#include "app/resource_pack.h"
#include "app/startup.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

namespace {

using namespace qv;
namespace fs = std::filesystem;

// Messages the manager logs; tests compare them after the ".Error: " prefix. kDllFailed is the one
// logged when the pack file itself cannot be opened or is not a pack, as the missing-file and
// damaged-header cases show.
const char* const kDllFailed = "Failed, could not load the DLL.";
const char* const kAllFailed = "Failed, could not load all resources.";
const char* const kFontFailed =
    "Font texture does not have expected dimensions, font ignored (will render blank!).";

// Builds the error line for a resource that the pack lacks or that cannot be used; a bitmap of the
// wrong size produces the same text, so tests cannot tell those cases apart by message.
std::string Missing(const std::string& name) {
    return "Could not load / find bitmap resource \"" + name + "\".";
}

// A bitmap of one colour with a mask-coloured bottom-left pixel.
std::vector<uint8_t> Fill(int w, int h, std::array<uint8_t, 3> colour) {
    // Produces w * h * 3 bytes with every pixel the same colour, rows from the top; for example
    // Fill(2, 1, {1, 2, 3}) is {1, 2, 3, 1, 2, 3}. Tests that need a distinct pixel overwrite
    // bytes afterwards.
    std::vector<uint8_t> rgb;
    for (int i = 0; i < w * h; ++i)
        rgb.insert(rgb.end(), colour.begin(), colour.end());
    return rgb;
}

// A pack with every resource of the catalogue, each from `make` (default: a plain fill).
using TMaker = std::function<bool(const TResourceEntry&, TResourcePackWriter&)>;
std::string MakePack(const TMaker& make = {}) {
    // Entries go in catalogue order, and the loader stops at the first failure, so a gap or bad
    // entry also decides which later images are never tried. A maker returns true when it handled
    // the entry itself, whether it added something or deliberately left it out; false falls back
    // to the plain grey fill at the catalogue size.
    TResourcePackWriter writer;
    for (const TResourceEntry& entry : ResourceCatalogue())
        if (!make || !make(entry, writer))
            writer.Add(entry.name, entry.width, entry.height, Fill(entry.width, entry.height, {90, 90, 90}));
    return writer.Bytes();
}

// Each test gets a new global Log in SetUp and a temporary folder for its pack file; managers
// built without a log argument report to that global Log.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override { Log = new TLog(); }
    void TearDown() override {
        delete Log;
        Log = nullptr;
    }
    // Log lines without the time, as the program wrote them.
    std::vector<std::string> Bodies() const {
        // Each stored line begins with a time column of TLog::kTimeWidth characters; cutting it
        // leaves the text with the leading '.' seen in the expected lines.
        std::vector<std::string> out;
        for (const auto& l : Log->Lines())
            out.push_back(l.text.substr(TLog::kTimeWidth));
        return out;
    }
    bool Logged(const std::string& message) const {
        // Matches on the end of a line, so a message is found whatever prefix such as ".Error: "
        // stands before it; a message longer than the line never matches.
        for (const std::string& b : Bodies())
            if (b.size() >= message.size() &&
                b.compare(b.size() - message.size(), message.size(), message) == 0)
                return true;
        return false;
    }
    std::string WritePack(const std::string& bytes, const std::string& name = "resources.qrp") {
        // Writes the bytes under the test's temporary folder and returns the full path to hand to
        // TResourceManager.
        const fs::path path = dir / name;
        qvtest::WriteFile(path, bytes);
        return path.string();
    }
    qvtest::TTempDir dir;
};

TEST_F(ResourcesTest, AMissingPackFailsAsAMissingLibraryAndLoadsNothing) {
    // A path that does not exist gives the same log as a file that is not a pack: the announcement
    // line, then kDllFailed. Nothing is loaded, lookups give -1, and the log depth returns to
    // zero, so the nested section opened for loading is closed even on failure.
    const std::string path = (dir / "resources.qrp").string();
    TResourceManager manager(path);
    EXPECT_FALSE(manager.LoadResources());
    const std::vector<std::string> expected = {"Loading resources from \"" + path + "\".",
                                               ".Error: " + std::string(kDllFailed)};
    EXPECT_EQ(Bodies(), expected);
    EXPECT_EQ(Log->Depth(), 0);
    EXPECT_EQ(manager.CommandImages().Count(), 0);
    EXPECT_EQ(manager.StateImages().Count(), 0);
    EXPECT_TRUE(manager.PlaybackButtonStrip().Empty());
    EXPECT_TRUE(manager.FontTexture().empty());
    EXPECT_EQ(manager.ImageIndex("RC_24_GENADD"), -1);
}

TEST_F(ResourcesTest, LoadingReportsToTheLogTheManagerWasGiven) {
    // With an explicit log the manager writes nothing to the global Log: both lines, one of them
    // the error, land in own.
    TLog own;
    TResourceManager manager((dir / "absent.qrp").string(), own);
    EXPECT_FALSE(manager.LoadResources());
    EXPECT_TRUE(Bodies().empty());
    EXPECT_EQ(own.Lines().size(), 2u);
    EXPECT_EQ(own.ErrorCount(), 1);
}

TEST_F(ResourcesTest, ACompletePackLoadsEveryListInItsOrder) {
    TResourceManager manager(WritePack(MakePack()));
    ASSERT_TRUE(manager.LoadResources());
    EXPECT_EQ(Bodies().back(), ".Done.");
    EXPECT_EQ(Log->ErrorCount(), 0);
    EXPECT_EQ(Log->Depth(), 0);

    // ImageIndex returns the position inside the image's own list, not a global number:
    // RC_OBJSTATE_OK is 1 in the state list while RC_24_GENEDIT is 1 in the command list. Unknown
    // names, the font texture and the empty string all give -1.
    const std::pair<const char*, int> indexes[] = {{"RC_24_GENADD", 0},
                                                   {"RC_24_GENEDIT", 1},
                                                   {"RC_24_ANIACTAPPLYVALUE", 254},
                                                   {"RC_OBJSTATE_OK", 1},
                                                   {"RC_OBJSTATE_ALERT", 2},
                                                   {"RC_16_GENPRINTERSET", 0},
                                                   {"RC_WALLPAPER_00", 0},
                                                   {"RC_WALLPAPER_03", 3},
                                                   {"RC_VPO_1", 0},
                                                   {"RC_VPO_3RIGHT", 6},
                                                   {"RC_VPO_4", 7},
                                                   {"RC_24_NOSUCHIMAGE", -1},
                                                   {"RC_FONTTEXTURE", -1},
                                                   {"", -1}};
    for (const auto& [name, index] : indexes)
        EXPECT_EQ(manager.ImageIndex(name), index) << name;

    // Each tuple is a list, its image count and the pixel size of its images; reading index count
    // - 1 checks the last slot of every list.
    const std::tuple<const TImageList*, int, int, int> lists[] = {{&manager.SmallImages(), 1, 16, 16},
                                                                  {&manager.CommandImages(), 255, 24, 24},
                                                                  {&manager.WallpaperImages(), 4, 64, 64},
                                                                  {&manager.LayoutImages(), 8, 120, 90},
                                                                  {&manager.StateImages(), 3, 12, 12}};
    for (const auto& [list, count, w, h] : lists) {
        EXPECT_EQ(list->Count(), count);
        EXPECT_EQ(list->Image(count - 1).width, w);
        EXPECT_EQ(list->Image(count - 1).height, h);
    }
    // Button strips are single images with the buttons side by side, so each width is button count
    // times button width.
    EXPECT_EQ(manager.PlaybackButtonStrip().width, kPlaybackButtonCount * kPlaybackButtonWidth);
    EXPECT_EQ(manager.IntervalButtonStrip().width, kIntervalButtonCount * kIntervalButtonWidth);
    // The font texture holds four bytes per pixel of a 256 x 256 bitmap: 256 * 256 * 4 = 262144.
    EXPECT_EQ(manager.FontTexture().size(), 262144u);
}

TEST_F(ResourcesTest, TheCatalogueNamesEveryCommandImageOnce) {
    // The set built from the names having the same size as the list shows no name occurs twice;
    // wallpaper names pad the number to two digits.
    const auto& names = CommandImageNames();
    ASSERT_EQ(names.size(), 255u);
    EXPECT_EQ(names.front(), "RC_24_GENADD");
    EXPECT_EQ(names.back(), "RC_24_ANIACTAPPLYVALUE");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 255u);
    EXPECT_EQ(WallpaperName(2), "RC_WALLPAPER_02");
}

TEST_F(ResourcesTest, FontTextureIsWhiteWhereTheBitmapIsNotBlack) {
    // Pixel 0 black, pixel 1 barely red, pixel 2 white, the rest black.
    auto make = [](const TResourceEntry& entry, TResourcePackWriter& w) {
        if (entry.kind != TResourceKind::FontTexture) return false;
        std::vector<uint8_t> rgb = Fill(256, 256, {0, 0, 0});
        // Byte 3 is the red of pixel 1; a value of 1 is enough for the pixel to count as not
        // black.
        rgb[3] = 1;
        rgb[6] = rgb[7] = rgb[8] = 255;
        rgb[3 * (256 * 255 + 255) + 2] = 7; // the last pixel, bottom right: blue
        w.Add(entry.name, 256, 256, rgb);
        return true;
    };
    TResourceManager manager(WritePack(MakePack(make)));
    ASSERT_TRUE(manager.LoadResources());
    const auto& t = manager.FontTexture();
    // Each texture pixel takes four bytes: pixel 1 fills offsets 4 to 7 with 255, pixel 2 offsets
    // 8 to 11, and the last bitmap pixel, 65535, lands at 262140 to 262143, so rows keep their
    // order. Black pixels stay all zero, including their fourth byte, as offsets 3, 12 and 262136
    // show.
    const std::pair<size_t, uint8_t> bytes[] = {{0, 0},        {3, 0},        {4, 255},   {7, 255},
                                                {8, 255},      {11, 255},     {12, 0},    {1024, 0},
                                                {262140, 255}, {262143, 255}, {262136, 0}};
    for (const auto& [offset, value] : bytes)
        EXPECT_EQ(t[offset], value) << offset;
    // Three non-black pixels times four bytes gives exactly 12 bytes of 255.
    EXPECT_EQ(std::count(t.begin(), t.end(), 255), 12);
}

TEST_F(ResourcesTest, AFontBitmapOfAnotherSizeLeavesTheTextureBlankAndFailsTheLoad) {
    // Only 256 x 256 is accepted: one pixel short in either direction, smaller and larger bitmaps
    // all log kFontFailed and then kAllFailed.
    const std::pair<int, int> sizes[] = {{255, 256}, {256, 255}, {16, 16}, {512, 512}, {256, 1}};
    for (const auto& [fw, fh] : sizes) {
        // A fresh Log per size makes the last two lines belong to this attempt.
        delete Log;
        Log = new TLog();
        auto make = [fw = fw, fh = fh](const TResourceEntry& entry, TResourcePackWriter& w) {
            if (entry.kind != TResourceKind::FontTexture) return false;
            w.Add(entry.name, fw, fh, Fill(fw, fh, {255, 255, 255}));
            return true;
        };
        TResourceManager manager(WritePack(MakePack(make)));
        EXPECT_FALSE(manager.LoadResources());
        const auto& t = manager.FontTexture();
        // The texture keeps its full size, but every byte is zero.
        EXPECT_EQ(t.size(), 262144u);
        EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](uint8_t b) { return b == 0; })) << fw << "x" << fh;
        const std::vector<std::string> all = Bodies();
        const std::vector<std::string> tail(all.end() - 2, all.end());
        EXPECT_EQ(tail, (std::vector<std::string>{".Error: " + std::string(kFontFailed),
                                                  ".Error: " + std::string(kAllFailed)}));
        // Loading stopped there.
        EXPECT_TRUE(manager.PlaybackButtonStrip().Empty());
        EXPECT_EQ(manager.ImageIndex("RC_24_GENADD"), -1);
    }
}

TEST_F(ResourcesTest, MaskedListsMakeTheBottomLeftColourTransparent) {
    // 24 x 24 command image: bottom-left pixel (10, 20, 30); the same colour at the top left; red elsewhere.
    auto make = [](const TResourceEntry& entry, TResourcePackWriter& w) {
        if (entry.name != "RC_24_GENADD" && entry.name != "RC_WALLPAPER_00") return false;
        std::vector<uint8_t> rgb = Fill(entry.width, entry.height, {200, 0, 0});
        // Offset 0 is pixel (0, 0) and 3 * width * (height - 1) is the first pixel of the last
        // row, (0, 23) for a 24 x 24 image.
        for (size_t at : {size_t{0}, size_t(3 * entry.width * (entry.height - 1))}) {
            rgb[at] = 10;
            rgb[at + 1] = 20;
            rgb[at + 2] = 30;
        }
        rgb[3] = 10, rgb[4] = 20, rgb[5] = 31; // close is not the same
        w.Add(entry.name, entry.width, entry.height, rgb);
        return true;
    };
    TResourceManager manager(WritePack(MakePack(make)));
    ASSERT_TRUE(manager.LoadResources());
    const TRgbaImage& add = manager.CommandImages().Image(0);
    const TRgbaImage& paper = manager.WallpaperImages().Image(0);
    // The command list takes its mask from the bottom-left pixel (0, 23), so both pixels of that
    // exact colour get alpha 0 while the near colour at (1, 0) stays opaque. The wallpaper list is
    // not masked: the same colour keeps alpha 255 and its RGB values.
    struct Case {
        const TRgbaImage* image;
        int x, y, alpha;
    } cases[] = {{&add, 0, 23, 0},    {&add, 0, 0, 0},      {&add, 1, 0, 255},
                 {&add, 12, 12, 255}, {&paper, 0, 63, 255}, {&paper, 0, 0, 255}};
    for (const Case& c : cases)
        EXPECT_EQ(c.image->Pixel(c.x, c.y)[3], c.alpha) << c.x << "," << c.y;
    EXPECT_EQ(add.Pixel(12, 12)[0], 200);
    EXPECT_EQ(paper.Pixel(0, 63)[2], 30);
    // The plain fills of the other images: only their (uniform) colour, so everything is transparent.
    EXPECT_EQ(manager.CommandImages().Image(1).Pixel(5, 5)[3], 0);
}

TEST_F(ResourcesTest, APackLackingOneResourceFailsNamingItAndStopsThere) {
    // Dropping one entry makes loading fail with that resource named; images before it in the
    // catalogue are indexed and later ones are not, which shows loading stops at the first gap
    // instead of skipping it. An empty string means there is nothing to check on that side.
    struct Case {
        const char* lacking;
        const char* loadedBefore; // an image that still loaded (index >= 0), or ""
        const char* notTried;     // an image after it (index -1)
    } cases[] = {{"RC_FONTTEXTURE", "", "RC_24_GENADD"},
                 {"RC_PLAYBACKINTBTNBAR", "", "RC_16_GENPRINTERSET"},
                 {"RC_24_GENEDIT", "RC_24_GENADD", "RC_24_GENNEW"},
                 {"RC_WALLPAPER_02", "RC_WALLPAPER_01", "RC_WALLPAPER_03"},
                 {"RC_OBJSTATE_ALERT", "RC_OBJSTATE_OK", ""}};
    for (const Case& c : cases) {
        delete Log;
        Log = new TLog();
        // Returning true for the lacking name without adding anything leaves that entry out of the
        // pack.
        auto make = [&](const TResourceEntry& entry, TResourcePackWriter&) {
            return entry.name == c.lacking;
        };
        TResourceManager manager(WritePack(MakePack(make)));
        EXPECT_FALSE(manager.LoadResources()) << c.lacking;
        const std::vector<std::string> all = Bodies();
        const std::vector<std::string> tail(all.end() - 2, all.end());
        EXPECT_EQ(tail, (std::vector<std::string>{".Error: " + Missing(c.lacking),
                                                  ".Error: " + std::string(kAllFailed)}));
        EXPECT_EQ(manager.ImageIndex(c.lacking), -1);
        if (*c.loadedBefore) {
            EXPECT_GE(manager.ImageIndex(c.loadedBefore), 0) << c.lacking;
        }
        if (*c.notTried) {
            EXPECT_EQ(manager.ImageIndex(c.notTried), -1) << c.lacking;
        }
        EXPECT_EQ(Log->Depth(), 0);
    }
}

TEST_F(ResourcesTest, AnImageOfTheWrongSizeCountsAsUnreadable) {
    // The catalogue says 24 x 24 for this image, so a 16 x 16 bitmap is rejected with the
    // missing-resource message. The command list then holds 29 images, those ahead of
    // RC_24_APPEXIT in catalogue order.
    auto make = [](const TResourceEntry& entry, TResourcePackWriter& w) {
        if (entry.name != "RC_24_APPEXIT") return false;
        w.Add(entry.name, 16, 16, Fill(16, 16, {1, 2, 3}));
        return true;
    };
    TResourceManager manager(WritePack(MakePack(make)));
    EXPECT_FALSE(manager.LoadResources());
    EXPECT_TRUE(Logged(Missing("RC_24_APPEXIT")));
    EXPECT_EQ(manager.ImageIndex("RC_24_APPEXIT"), -1);
    EXPECT_EQ(manager.CommandImages().Count(), 29);
}

TEST_F(ResourcesTest, DamagedPacksFailCleanly) {
    // Layout used below: a 16-byte header with magic bytes at its start, a version byte at offset
    // 8 and a little-endian entry count at offset 12. Each entry has a 2-byte name length, the
    // name, a 4-byte width at entry offset 16 for the font, a 4-byte height after it and width *
    // height * 3 pixel bytes.
    const std::string good = MakePack();
    const size_t header = 16;
    // The first entry is the font: 2 + 14 name bytes, 8 size bytes, 196608 pixel bytes.
    const size_t firstEnd = header + 2 + 14 + 8 + 256 * 256 * 3;
    // Copies the good pack and overwrites bytes starting at `at`; the string is never extended, so
    // every patch must lie inside it.
    auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        std::string s = good;
        size_t i = at;
        for (uint8_t b : bytes)
            s[i++] = static_cast<char>(b);
        return s;
    };
    // Header faults report kDllFailed; faults inside the first entry report the font as missing; a
    // count of 1 stops after the font, so the next catalogue resource is missing. The empty line
    // marks the one case expected to load.
    struct Case {
        const char* what;
        std::string bytes;
        std::string line; // the error that explains the failure
    } cases[] = {
        {"empty file", "", kDllFailed},
        {"shorter than the header", good.substr(0, 7), kDllFailed},
        {"wrong magic", patched(0, {'X'}), kDllFailed},
        {"other version", patched(8, {2}), kDllFailed},
        {"header only", good.substr(0, header), Missing("RC_FONTTEXTURE")},
        {"cut in a name", good.substr(0, header + 5), Missing("RC_FONTTEXTURE")},
        {"cut in the pixels", good.substr(0, firstEnd - 1), Missing("RC_FONTTEXTURE")},
        {"cut after the font", good.substr(0, firstEnd), Missing("RC_PLAYBACKCTRLBTNBAR")},
        {"cut before the end", good.substr(0, good.size() - 1), Missing("RC_OBJSTATE_ALERT")},
        {"empty name", patched(header, {0, 0}), Missing("RC_FONTTEXTURE")},
        {"zero width", patched(header + 16, {0, 0, 0, 0}), Missing("RC_FONTTEXTURE")},
        {"huge width", patched(header + 16, {0xFF, 0xFF, 0xFF, 0xFF}), Missing("RC_FONTTEXTURE")},
        {"huge height", patched(header + 20, {0x00, 0x00, 0x01, 0x00}), Missing("RC_FONTTEXTURE")},
        {"count too small", patched(12, {1, 0, 0, 0}), Missing("RC_PLAYBACKCTRLBTNBAR")},
        {"count too large", patched(12, {0xFF, 0xFF, 0xFF, 0x7F}), ""},
    };
    for (const Case& c : cases) {
        delete Log;
        Log = new TLog();
        TResourceManager manager(WritePack(c.bytes));
        const bool ok = manager.LoadResources();
        if (c.line.empty()) {
            // Entries past the end of the file are simply absent: the real ones all load.
            EXPECT_TRUE(ok) << c.what;
            continue;
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_TRUE(Logged(c.line)) << c.what;
        // kDllFailed ends the log by itself; only resource failures are followed by kAllFailed as
        // the last line.
        if (c.line != kDllFailed) {
            EXPECT_EQ(Bodies().back(), ".Error: " + std::string(kAllFailed)) << c.what;
        }
        EXPECT_EQ(Log->Depth(), 0) << c.what;
    }
}

TEST_F(ResourcesTest, ThePackOfTheBuildHoldsEveryResourceAtItsSize) {
    // Checks the pack found next to the test binaries, when the build produced one: each catalogue
    // entry is present at its catalogue size and the pack has as many names as the catalogue.
    const fs::path path = qvtest::BinDir() / kResourcePackFileName;
    if (!fs::exists(path))
        GTEST_SKIP() << "no resource pack in " << qvtest::BinDir() << " (built with the GUI)";
    TResourcePack pack;
    ASSERT_TRUE(pack.Open(path.string()));
    for (const TResourceEntry& entry : ResourceCatalogue()) {
        TPackBitmap bitmap;
        ASSERT_TRUE(pack.Find(entry.name, bitmap)) << entry.name;
        EXPECT_EQ(bitmap.width, entry.width) << entry.name;
        EXPECT_EQ(bitmap.height, entry.height) << entry.name;
    }
    EXPECT_EQ(pack.Names().size(), ResourceCatalogue().size());
    TResourceManager manager(path.string());
    EXPECT_TRUE(manager.LoadResources());
    // Every command image has something to show.
    for (int i = 0; i < manager.CommandImages().Count(); ++i) {
        const TRgbaImage& image = manager.CommandImages().Image(i);
        int opaque = 0;
        // Pixels are four bytes with alpha last, so p visits alpha bytes only; more than 40 fully
        // opaque pixels and a transparent (0, 23) show each command image was drawn and masked.
        for (size_t p = 3; p < image.pixels.size(); p += 4)
            opaque += image.pixels[p] == 255;
        EXPECT_GT(opaque, 40) << CommandImageNames()[i];
        EXPECT_EQ(image.Pixel(0, 23)[3], 0) << CommandImageNames()[i];
    }
}

// Points QUARVENITH_HOME at a temporary folder so the spine's log file lands there; TearDown
// deletes whatever global Log is left and clears the variable. The headless platform records
// dialogs instead of showing them.
class ResourceSpineTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("QUARVENITH_HOME", home.Path().c_str(), 1); }
    void TearDown() override {
        delete Log;
        Log = nullptr;
        unsetenv("QUARVENITH_HOME");
    }
    qvtest::TTempDir home;
    THeadlessPlatform platform;
};

TEST_F(ResourceSpineTest, AMissingPackIsAFatalStartAndTheLogFileSaysWhy) {
    // Without a pack the resource step fails, the step inserted after it never runs, and one fatal
    // dialog is shown. The log file name is read before FinalizeApplication, which also frees
    // ResourceManager; the file still holds the load messages afterwards.
    TApplicationSpine spine;
    const std::string path = (home / "resources.qrp").string();
    RegisterResourceSteps(spine, path);
    bool laterRan = false;
    spine.InsertStep(StepAfter(TStartStep::CreateResources), "CreateInputManager",
                     [&] { return laterRan = true; });
    EXPECT_FALSE(spine.InitializeApplication({}));
    EXPECT_FALSE(laterRan);
    ASSERT_EQ(platform.dialog.Shown().size(), 1u);
    EXPECT_EQ(platform.dialog.Shown()[0].text, "Fatal error, can not initialize. See log for details.");
    ASSERT_NE(Log, nullptr);
    const std::string logFile = Log->FileName();
    spine.FinalizeApplication();
    EXPECT_EQ(ResourceManager, nullptr);
    const std::string log = qvtest::ReadFile(logFile);
    EXPECT_NE(log.find("Loading resources from \"" + path + "\"."), std::string::npos);
    EXPECT_NE(log.find("Error: Failed, could not load the DLL."), std::string::npos);
}

TEST_F(ResourceSpineTest, AGoodPackStartsAndIsFreedAtShutDown) {
    // With a valid pack the global ResourceManager exists after start-up and answers lookups;
    // FinalizeApplication sets it back to null.
    qvtest::WriteFile(home / "resources.qrp", MakePack());
    TApplicationSpine spine;
    RegisterResourceSteps(spine, (home / "resources.qrp").string());
    ASSERT_TRUE(spine.InitializeApplication({}));
    ASSERT_NE(ResourceManager, nullptr);
    EXPECT_EQ(ResourceManager->ImageIndex("RC_OBJSTATE_ALERT"), 2);
    spine.FinalizeApplication();
    EXPECT_EQ(ResourceManager, nullptr);
}

} // namespace
