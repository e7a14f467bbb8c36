/*
 * Tests TConfig from loading through validation to saving, each on the bench's own data root.
 * Covered are the defaults and log lines for a missing file, the upgrade of a version 1.0 file,
 * keeping unknown content, and keeping unreadable files aside. Further tests cover clamping in
 * Validate, workspace geometry per monitor, the order in which the LDraw library folder is found,
 * and the path, list and text helpers. Most tests go through Loaded(), which runs LoadConfig and
 * then Validate. They then check fields, the log bodies, or the exact text that Save writes to
 * config.xml.
 */
#include "app/axis_colours.h"
#include "app/config.h"
#include "app/folder_chooser.h"
#include "foundation/text_utils.h"
#include "tests/app/config_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace qv;
using qvtest::ConfigBench;
namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using ConfigTest = ConfigBench;

TEST_F(ConfigTest, AMissingFileGivesTheDefaultsAndTheDesignedLogLines) {
    // With no file, LoadConfig logs the path and a warning and keeps the defaults. DefaultsUsed
    // stays true until the first successful Save. The logs, tabletSheets and data folders under
    // the data root already exist before Save runs.
    auto c = Loaded();
    EXPECT_TRUE(c->DefaultsUsed());
    EXPECT_EQ(c->maxLogFileCount, 16);
    EXPECT_EQ(c->prjDefDir, DataRoot() + "projects/");
    EXPECT_EQ(c->languageFile, (tmp / "program/languages/english.xml").string());
    EXPECT_EQ(c->nr16Color, 0x00777777u);
    EXPECT_THAT(c->materialFiles, ElementsAre(":qvx:official.xml", ":ldr:ldconfig.ldr", ":qvx:povray.xml"));
    EXPECT_EQ(c->onlineAddress, "");
    EXPECT_THAT(Bodies(), ElementsAre("Loading configuration file \"" + ConfigFile().string() + "\"",
                                      ".Warning: No configuration file found, will use defaults."));
    for (const char* folder : {"logs", "tabletSheets", "data"})
        EXPECT_TRUE(fs::is_directory(tmp / "data" / folder)) << folder;
    ASSERT_TRUE(c->Save());
    EXPECT_FALSE(c->DefaultsUsed());
    // Save adds its own pair of log lines, the quoted path followed by ".Done.", after the load
    // lines.
    EXPECT_EQ(Bodies().back(), ".Done.");
    EXPECT_EQ(Bodies()[Bodies().size() - 2], "Saving configuration file \"" + ConfigFile().string() + "\".");
}

// The contrast ratio of two colours (0x00BBGGRR) by their relative luminance: 1 for equal colours, 21
// for black and white.
double ContrastRatio(uint32_t a, uint32_t b) {
    // Relative luminance: each byte is scaled to 0..1 and linearised. Values up to 0.04045 are
    // divided by 12.92; larger ones become ((v + 0.055) / 1.055)^2.4. Byte 0 is red in the
    // 0x00BBGGRR layout, so it gets the 0.2126 weight. For example, 0x77 gives v ≈ 0.467 and about
    // 0.184 linear.
    const auto luminance = [](uint32_t c) {
        double l = 0;
        const double weights[3] = {0.2126, 0.7152, 0.0722};
        for (int i = 0; i < 3; ++i) {
            const double v = ((c >> (8 * i)) & 0xFF) / 255.0;
            l += weights[i] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
        return l;
    };
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 added to both sides keeps black from dividing by zero. For example, the 0x00777777
    // grey against white gives 1.05 / 0.234 ≈ 4.5.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The default colour 16 must reach a ratio of at least 3 against each surface it is drawn on. Two
// of these backgrounds are read from the configuration and two are fixed values. A file that
// stores a colour keeps it and is not moved to the new default.
TEST_F(ConfigTest, AColour16PartStandsOutOnEveryDefaultBackgroundAndAStoredColourIsKept) {
    auto c = Loaded();
    const struct {
        const char* what;
        uint32_t background;
    } backgrounds[] = {
        {"edit views", c->edit3DBackgroundColor},
        {"monitor", c->camMonBackgroundColor},
        {"LDraw viewer", 0x00E6E6E6}, // its fixed light grey
        {"qvx render", 0x00FFFFFF},   // its default background
    };
    for (const auto& b : backgrounds)
        EXPECT_GE(ContrastRatio(c->nr16Color, b.background), 3.0) << b.what;
    // A configuration that chose a colour keeps it, the former default included.
    PlaceFixture("unknown_kept.xml");
    EXPECT_EQ(Loaded()->nr16Color, 0x00444444u);
}

// Without a file the default step index is 0, whose x, y and z steps are all 1. A stored defStep
// replaces the index.
TEST_F(ConfigTest, PartWindowsStartWithTheFinestMovementStepUnlessTheFileChoseOne) {
    auto c = Loaded();
    EXPECT_EQ(c->moveDefStep, 0);
    EXPECT_EQ(c->moveSteps[0].x, 1);
    EXPECT_EQ(c->moveSteps[0].y, 1);
    EXPECT_EQ(c->moveSteps[0].z, 1);
    PlaceFixture("unknown_kept.xml"); // it stores defStep="2"
    EXPECT_EQ(Loaded()->moveDefStep, 2);
}

// Loading the 1.0 fixture maps the old names onto current fields: the colours now live under
// Materials, and the script colours move from Sequence to Scripting. Fields the old file lacks,
// such as scriptErrorColor, take their defaults. Save writes structure version 1.2 and none of the
// old element or attribute names.
TEST_F(ConfigTest, AFileOfVersion1_0IsUpgraded) {
    PlaceFixture("v1_0.xml");
    auto c = Loaded();
    EXPECT_EQ(c->nr16Color, 0x00102030u);
    EXPECT_EQ(c->nrUnknownColor, 0x00405060u);
    EXPECT_EQ(c->calcDitheredDonor, 7);
    EXPECT_FALSE(c->enableCaching);
    EXPECT_EQ(c->scriptBackgroundColor, 0x00112233u); // script colours moved from Sequence
    EXPECT_EQ(c->scriptKeywordColor, 0x00445566u);
    EXPECT_FALSE(c->reportSucTestRun);
    EXPECT_EQ(c->scriptErrorColor, 0x000000FFu); // not in the old file: the default
    EXPECT_EQ(c->seqDefLength, 2000);
    EXPECT_EQ(c->missingDlgFnColW, 120);
    ASSERT_TRUE(c->Save());
    const std::string saved = qvtest::ReadFile(ConfigFile());
    EXPECT_THAT(saved, HasSubstr("<QuarvenithConfigFile strucVer=\"1.2\">"));
    EXPECT_THAT(saved, HasSubstr("<Materials nr16Color=\"0x00102030\" nrUnknownColor=\"0x00405060\" "
                                 "calcDitheredDonor=\"7\""));
    for (const char* gone : {"<Colors", "configFileName", "customColorsFileName", "loadOrder", "color16Color",
                             "colorMissingColor", "pFnColW"})
        EXPECT_EQ(saved.find(gone), std::string::npos) << gone;
    // Scripting is written after Sequence, and Sequence no longer holds the script attributes.
    const size_t seq = saved.find("<Sequence "), scripting = saved.find("<Scripting ");
    ASSERT_NE(seq, std::string::npos);
    EXPECT_LT(seq, scripting);
    // Only the Sequence element's own line is searched, from "<Sequence " to the next newline, so
    // a keywordColor under Scripting does not count.
    EXPECT_EQ(saved.substr(seq, saved.find('\n', seq) - seq).find("keywordColor"), std::string::npos);
    EXPECT_LT(saved.find("<System "), saved.find("<LDraw ")); // missing sections land in file order
}

// Save must reproduce the fixture byte for byte, so unknown elements and attributes, their order
// and the formatting all survive. The ldraw folders created first give the load a valid library,
// which is asserted before the comparison.
TEST_F(ConfigTest, UnknownElementsAndAttributesSurviveLoadAndSave) {
    fs::create_directories(tmp / "data/ldraw/parts");
    fs::create_directories(tmp / "data/ldraw/p");
    PlaceFixture("unknown_kept.xml");
    auto c = Loaded();
    EXPECT_TRUE(c->LDrawDirValid());
    ASSERT_TRUE(c->Save());
    EXPECT_EQ(qvtest::ReadFile(ConfigFile()),
              qvtest::ReadFile(qvtest::DataDir() / "config/unknown_kept.xml"));
}

// An unreadable file makes LoadConfig return false, and the defaults stay in place. The second log
// body is the XML parser's message. The file is left as it is until Save, which keeps the original
// as config.xml.bad and writes the defaults to config.xml.
TEST_F(ConfigTest, ABrokenFileIsKeptAsBadAndTheDefaultsAreWritten) {
    PlaceFixture("broken.xml");
    const std::string original = qvtest::ReadFile(ConfigFile());
    auto c = std::make_unique<TConfig>(Folders());
    EXPECT_FALSE(c->LoadConfig());
    EXPECT_TRUE(c->LoadFailed());
    EXPECT_TRUE(c->reOpen); // the default, not the file's value
    EXPECT_EQ(Bodies()[1], ".Error: XML Error \"Invalid \"<\" position\".");
    EXPECT_EQ(qvtest::ReadFile(ConfigFile()), original); // nothing touched before shut-down
    ASSERT_TRUE(c->Save());
    EXPECT_EQ(qvtest::ReadFile(ConfigFile().string() + ".bad"), original);
    EXPECT_THAT(qvtest::ReadFile(ConfigFile()), HasSubstr("reOpen=\"true\""));
    EXPECT_THAT(Bodies(), ::testing::Contains(".Warning: Kept the unreadable configuration file as \"" +
                                              ConfigFile().string() + ".bad\"."));
    // The next save writes over the new file only; the kept copy stays.
    c->reOpen = false;
    ASSERT_TRUE(c->Save());
    EXPECT_EQ(qvtest::ReadFile(ConfigFile().string() + ".bad"), original);
}

TEST_F(ConfigTest, ABrokenFileBehindALinkIsKeptBesideItAndTheLinkStays) {
    PlaceFixture("broken.xml");
    const std::string original = qvtest::ReadFile(ConfigFile());
    const fs::path real = tmp / "dotfiles" / "config.xml";
    fs::create_directories(real.parent_path());
    fs::rename(ConfigFile(), real);
    fs::create_symlink(real, ConfigFile());
    auto c = std::make_unique<TConfig>(Folders());
    EXPECT_FALSE(c->LoadConfig());
    ASSERT_TRUE(c->Save());
    EXPECT_TRUE(fs::is_symlink(ConfigFile()));
    EXPECT_EQ(qvtest::ReadFile(real.string() + ".bad"), original);
    EXPECT_THAT(qvtest::ReadFile(real), HasSubstr("reOpen=\"true\""));
    EXPECT_FALSE(fs::exists(ConfigFile().string() + ".bad"));
}

// A kept copy is never overwritten. The first is .bad and the next is .bad.2, and the warning
// names the one actually used.
TEST_F(ConfigTest, ASecondBrokenFileDoesNotOverwriteTheFirstKeptOne) {
    PlaceFixture("broken.xml");
    const std::string first = qvtest::ReadFile(ConfigFile());
    {
        auto c = std::make_unique<TConfig>(Folders());
        EXPECT_FALSE(c->LoadConfig());
        ASSERT_TRUE(c->Save());
    }
    const std::string second = first + "<!-- broken again -->";
    qvtest::WriteFile(ConfigFile(), second);
    auto c = std::make_unique<TConfig>(Folders());
    EXPECT_FALSE(c->LoadConfig());
    ASSERT_TRUE(c->Save());
    EXPECT_EQ(qvtest::ReadFile(ConfigFile().string() + ".bad"), first);
    EXPECT_EQ(qvtest::ReadFile(ConfigFile().string() + ".bad.2"), second);
    EXPECT_THAT(Bodies(), ::testing::Contains(".Warning: Kept the unreadable configuration file as \"" +
                                              ConfigFile().string() + ".bad.2\"."));
}

// Each case starts from defaults, breaks one value, runs Validate and checks the repair. The
// donors are held to 0..511, for example 600 becomes 511 and -4 becomes 0. maxRunTime is held to
// 10..2000. A missing .gif or .mpd is appended, while ".GIF" in any case is kept. Folders gain a
// trailing slash. springEndWindings 1200 is cut to 999, and springTotalWindings rises with it to
// 1002.
TEST_F(ConfigTest, ValidateClampsEveryValueItNames) {
    struct Case {
        const char* name;
        std::function<void(TConfig&)> set;
        std::function<bool(const TConfig&)> check;
    };
    const Case cases[] = {
        {"workspace 0 created", [](TConfig& c) { c.Workspace(0).create = false; },
         [](const TConfig& c) { return const_cast<TConfig&>(c).Workspace(0).create; }},
        {"transparent donor high", [](TConfig& c) { c.calcTransparentDonor = 600; },
         [](const TConfig& c) { return c.calcTransparentDonor == 511; }},
        {"dithered donor low", [](TConfig& c) { c.calcDitheredDonor = -4; },
         [](const TConfig& c) { return c.calcDitheredDonor == 0; }},
        {"maxRunTime low", [](TConfig& c) { c.maxRunTime = 3; },
         [](const TConfig& c) { return c.maxRunTime == 10; }},
        {"maxRunTime high", [](TConfig& c) { c.maxRunTime = 5000; },
         [](const TConfig& c) { return c.maxRunTime == 2000; }},
        {"gif extension", [](TConfig& c) { c.gifFileName = ":prjDir:/out"; },
         [](const TConfig& c) { return c.gifFileName == ":prjDir:/out.gif"; }},
        {"gif extension kept", [](TConfig& c) { c.gifFileName = "a.GIF"; },
         [](const TConfig& c) { return c.gifFileName == "a.GIF"; }},
        {"mpd extension", [](TConfig& c) { c.ldrMPDName = ":prjName:"; },
         [](const TConfig& c) { return c.ldrMPDName == ":prjName:.mpd"; }},
        {"bmp folder", [](TConfig& c) { c.bmpDir = ":prjDir:/bmp"; },
         [](const TConfig& c) { return c.bmpDir == ":prjDir:/bmp/"; }},
        {"ldr folder", [](TConfig& c) { c.ldrDir = "/tmp/ldr"; },
         [](const TConfig& c) { return c.ldrDir == "/tmp/ldr/"; }},
        {"camera kind none", [](TConfig& c) { c.cameraAutoCreateKind = TCameraKind::None; },
         [](const TConfig& c) { return c.cameraAutoCreateKind == TCameraKind::ThirdPerson; }},
        {"spring resolution", [](TConfig& c) { c.springResolution = 1; },
         [](const TConfig& c) { return c.springResolution == 3; }},
        {"spring resolution high", [](TConfig& c) { c.springResolution = 9999; },
         [](const TConfig& c) { return c.springResolution == 512; }},
        {"inner diameter", [](TConfig& c) { c.springInnerDiameter = 0.2; },
         [](const TConfig& c) { return c.springInnerDiameter == 1.0; }},
        {"windings raised", [](TConfig& c) { c.springTotalWindings = 1; },
         [](const TConfig& c) { return c.springTotalWindings == 5; }},
        {"start windings", [](TConfig& c) { c.springStartWindings = -3; },
         [](const TConfig& c) { return c.springStartWindings == 0; }},
        {"end windings", [](TConfig& c) { c.springEndWindings = 1200; },
         [](const TConfig& c) { return c.springEndWindings == 999 && c.springTotalWindings == 999 + 2 + 1; }},
        {"roll angle", [](TConfig& c) { c.springRollAngle = -200; },
         [](const TConfig& c) { return c.springRollAngle == -180.0; }},
        {"wire resolution", [](TConfig& c) { c.springWireRes = 600; },
         [](const TConfig& c) { return c.springWireRes == 512; }},
        {"wire thickness", [](TConfig& c) { c.springWireThickness = 0.1; },
         [](const TConfig& c) { return c.springWireThickness == 0.5; }},
        {"wire colour 16", [](TConfig& c) { c.springWireColor = 16; },
         [](const TConfig& c) { return c.springWireColor == 0; }},
        {"wire colour 24", [](TConfig& c) { c.springWireColor = 24; },
         [](const TConfig& c) { return c.springWireColor == 0; }},
        {"wire colour high", [](TConfig& c) { c.springWireColor = 40000000; },
         [](const TConfig& c) { return c.springWireColor == 33554431; }},
        {"dialog width", [](TConfig& c) { c.missingDlgW = -5; },
         [](const TConfig& c) { return c.missingDlgW == 0; }},
        {"dialog height", [](TConfig& c) { c.missingDlgH = -1; },
         [](const TConfig& c) { return c.missingDlgH == 0; }},
        {"file column", [](TConfig& c) { c.missingDlgFnColW = 9; },
         [](const TConfig& c) { return c.missingDlgFnColW == 0; }},
        {"derived colours", [](TConfig& c) { c.xAxisColor = RGBFromBytes(0, 0, 255); },
         [](const TConfig& c) {
             // Validate recomputes the float renderer colours from the byte colours. So
             // RGBFromBytes(0, 0, 255) reads back as {0, 0, 1} with alpha 1.
             return c.RendererColour(TRendererColour::XAxis) == TColourF{0, 0, 1, 1};
         }},
    };
    for (const Case& k : cases) {
        TConfig c(Folders());
        c.LoadDefaults();
        k.set(c);
        c.Validate();
        EXPECT_TRUE(k.check(c)) << k.name;
    }
}

// ReadPosSize parses "left, top, width, height, maximized", with missing or non-numeric parts
// counting as 0. Width and height are raised to at least 500 by 200 and cut to the monitor's size.
// Left and top are kept between the monitor's origin and its far edge minus 32. maximized is true
// only for "true" in any case, so "yes" is false. On the monitor at x 1920, left 4000 gives 1920 +
// 1280 − 32 = 3168, and top 2000 gives 1024 − 32 = 992.
TEST_F(ConfigTest, PosSizeIsClampedAgainstTheMonitor) {
    TMonitorInfo full;
    full.width = 1920;
    full.height = 1080;
    TMonitorInfo right = full;
    right.x = 1920;
    right.width = 1280;
    right.height = 1024;
    struct Case {
        const char* text;
        TMonitorInfo monitor;
        int left, top, width, height;
        bool maximized;
    } cases[] = {
        {"5000, -50, 100, 100000, TRUE", full, 1888, 0, 500, 1080, true},
        {"100, 100, 1000, 750, false", full, 100, 100, 1000, 750, false},
        {"10, 20", full, 10, 20, 500, 200, false}, // missing parts count as 0
        {"", full, 0, 0, 500, 200, false},
        {"x, y, w, h, yes", full, 0, 0, 500, 200, false},
        {"0, 0, 800, 600, True", right, 1920, 0, 800, 600, true},
        {"4000, 2000, 5000, 5000, false", right, 3168, 992, 1280, 1024, false},
    };
    for (const Case& k : cases) {
        TWorkspaceConfig ws;
        TConfig::ReadPosSize(k.text, k.monitor, ws);
        EXPECT_EQ(ws.left, k.left) << k.text;
        EXPECT_EQ(ws.top, k.top) << k.text;
        EXPECT_EQ(ws.width, k.width) << k.text;
        EXPECT_EQ(ws.height, k.height) << k.text;
        EXPECT_EQ(ws.maximized, k.maximized) << k.text;
    }
}

// Loading gives exactly one workspace per monitor, whatever ids the file lists. Workspace 1 is
// clamped to the second monitor, so left 0 becomes 1920 and width 3000 becomes 1280. A record with
// id 7, beyond the monitors, is still written back as it was read.
TEST_F(ConfigTest, OneWorkspaceRecordPerMonitorEachClampedToItsOwn) {
    TMonitorInfo a, b;
    a.width = 1920;
    a.height = 1080;
    b.x = 1920;
    b.width = 1280;
    b.height = 1024;
    TFixedMonitorList two({a, b});
    // The bench's headless platform reports these two monitors while the configuration loads.
    Platform().monitors = &two;
    PlaceText("<QuarvenithConfigFile strucVer=\"1.2\"><Workspaces>"
              "<Workspace id=\"1\" create=\"true\" posSize=\"0, 0, 3000, 900, false\"/>"
              "<Workspace id=\"0\" create=\"false\"/><Workspace id=\"7\" create=\"true\"/>"
              "</Workspaces></QuarvenithConfigFile>");
    auto c = Loaded();
    ASSERT_EQ(c->WorkspaceCount(), 2);
    EXPECT_TRUE(c->Workspace(0).create); // always forced
    EXPECT_TRUE(c->Workspace(1).create);
    EXPECT_EQ(c->Workspace(1).left, 1920);
    EXPECT_EQ(c->Workspace(1).width, 1280);
    ASSERT_TRUE(c->Save());
    EXPECT_THAT(qvtest::ReadFile(ConfigFile()), HasSubstr("<Workspace id=\"7\" create=\"true\"/>"));
}

// LDrawDirCandidates lists LDRAWDIR first, with slashes and a trailing slash, then the two system
// folders, then HOME/ldraw/. A variable that is not set drops its entry. DetectLDrawDir takes the
// first candidate that is a library. Upper-case PARTS and P are accepted, so the home tree wins
// over an LDRAWDIR that lacks them.
TEST_F(ConfigTest, LDrawFolderDetectionTriesTheLinuxPlacesInOrder) {
    const std::map<std::string, std::string> env = {{"LDRAWDIR", "/opt\\ldraw"}, {"HOME", "/home/me"}};
    auto fake = [&env](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_THAT(TConfig::LDrawDirCandidates(fake), ElementsAre("/opt/ldraw/", "/usr/share/ldraw/",
                                                               "/usr/local/share/ldraw/", "/home/me/ldraw/"));
    auto none = [](const char*) -> const char* { return nullptr; };
    EXPECT_THAT(TConfig::LDrawDirCandidates(none),
                ElementsAre("/usr/share/ldraw/", "/usr/local/share/ldraw/"));

    // An LDRAWDIR that is no library is passed over for the next valid place.
    const std::string homeLib = MakeLDrawTree(tmp / "home/ldraw", true);
    const std::string bogus = (tmp / "home").string();
    const std::string home = (tmp / "home").string();
    auto partial = [&](const char* name) -> const char* {
        if (std::string(name) == "LDRAWDIR") return bogus.c_str();
        if (std::string(name) == "HOME") return home.c_str();
        return nullptr;
    };
    TConfig c(Folders());
    EXPECT_TRUE(c.DetectLDrawDir(partial));
    EXPECT_EQ(c.ldrawDir, homeLib);
    EXPECT_TRUE(c.LDrawDirValid());
}

// The bench points HOME into tmp, so tmp/home/ldraw is one of the candidates. When the stored
// folder is not a library, detection runs and logs the folder it found.
TEST_F(ConfigTest, LoadingDetectsTheLDrawFolderWhenTheStoredOneIsInvalid) {
    const std::string lib = MakeLDrawTree(tmp / "home/ldraw");
    PlaceText("<QuarvenithConfigFile><LDraw dir=\"/nowhere/ldraw/\"/></QuarvenithConfigFile>");
    auto c = Loaded();
    EXPECT_EQ(c->ldrawDir, lib);
    EXPECT_TRUE(c->LDrawDirValid());
    EXPECT_THAT(Bodies(), ::testing::Contains(".Detected LDraw base directory \"" + lib + "\"."));
}

// LDRAWDIR is a per-run override: the run uses it, the stored folder stays the configured one (or none),
// and a folder the user sets in the options meanwhile is stored.
TEST_F(ConfigTest, LDrawDirFromTheEnvironmentIsUsedButNeverStored) {
    const std::string a = MakeLDrawTree(tmp / "libA"), b = MakeLDrawTree(tmp / "libB"),
                      c = MakeLDrawTree(tmp / "libC");
    const struct {
        const char* what;
        std::string configured;
    } cases[] = {{"configured A", a}, {"nothing configured", ""}};
    // LDRAWDIR wins for this run in both cases. Yet Save writes only the configured folder, or
    // none, and never libB.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        PlaceText("<QuarvenithConfigFile><LDraw dir=\"" + k.configured + "\"/></QuarvenithConfigFile>");
        qvtest::TScopedEnv env("LDRAWDIR", b.c_str());
        auto cfg = Loaded();
        EXPECT_EQ(cfg->ldrawDir, b);
        EXPECT_TRUE(cfg->LDrawDirValid());
        EXPECT_TRUE(cfg->LDrawDirFromEnvironment());
        ASSERT_TRUE(cfg->Save());
        const std::string saved = qvtest::ReadFile(ConfigFile());
        EXPECT_EQ(saved.find("libB"), std::string::npos) << saved;
        if (!k.configured.empty()) EXPECT_NE(saved.find("libA"), std::string::npos) << saved;
        // Options > LDraw confirmed without a change keeps the stored folder ...
        cfg->SetLDrawDir(cfg->ldrawDir);
        ASSERT_TRUE(cfg->Save());
        EXPECT_EQ(qvtest::ReadFile(ConfigFile()).find("libB"), std::string::npos);
        // ... and another folder chosen there is stored.
        cfg->SetLDrawDir(c);
        // A different folder clears the environment flag and becomes the folder that is stored.
        EXPECT_FALSE(cfg->LDrawDirFromEnvironment());
        ASSERT_TRUE(cfg->Save());
        EXPECT_NE(qvtest::ReadFile(ConfigFile()).find("libC"), std::string::npos);
    }
    // Without LDRAWDIR the stored folder is back in use.
    PlaceText("<QuarvenithConfigFile><LDraw dir=\"" + a + "\"/></QuarvenithConfigFile>");
    {
        // A save under LDRAWDIR must leave libA stored, so the later load without the variable
        // uses it again.
        qvtest::TScopedEnv env("LDRAWDIR", b.c_str());
        auto cfg = Loaded();
        ASSERT_TRUE(cfg->Save());
    }
    auto cfg = Loaded();
    EXPECT_EQ(cfg->ldrawDir, a);
    EXPECT_FALSE(cfg->LDrawDirFromEnvironment());
}

// High-priority user folders come first. Then come the library's p/ and parts/, placed before the
// first normal-priority user folder. A user folder marked with the third flag adds its own p/ and
// parts/, and plain folders gain a trailing slash. The entries are tagged 0 for the base library,
// 1 for a user library and 2 for other folders. With no normal folder the library comes last, and
// an invalid library adds nothing.
TEST_F(ConfigTest, SearchFoldersPutTheLibraryBeforeTheFirstNormalPriorityFolder) {
    TConfig c(Folders());
    c.LoadDefaults();
    const std::string base = MakeLDrawTree(tmp / "lib");
    const std::string userLib = MakeLDrawTree(tmp / "unofficial");
    c.SetLDrawDir(base);
    c.userDirs = {{"/high/", true, false}, {userLib, false, true}, {"/plain", false, false}};
    EXPECT_THAT(c.LDrawSearchFolders(),
                ElementsAre(TLDrawSearchFolder{"/high/", 2}, TLDrawSearchFolder{base + "p/", 0},
                            TLDrawSearchFolder{base + "parts/", 0}, TLDrawSearchFolder{userLib + "p/", 1},
                            TLDrawSearchFolder{userLib + "parts/", 1}, TLDrawSearchFolder{"/plain/", 2}));
    c.userDirs = {{"/high/", true, false}};
    EXPECT_THAT(c.LDrawSearchFolders(),
                ElementsAre(TLDrawSearchFolder{"/high/", 2}, TLDrawSearchFolder{base + "p/", 0},
                            TLDrawSearchFolder{base + "parts/", 0}));
    c.SetLDrawDir((tmp / "nothing").string());
    EXPECT_THAT(c.LDrawSearchFolders(), ElementsAre(TLDrawSearchFolder{"/high/", 2}));
    EXPECT_FALSE(TConfig::IsLDrawDirValid((tmp / "nothing").string()));
}

TEST_F(ConfigTest, MaterialFilesCarryTheirRoots) {
    // Names are trimmed, empty entries are dropped and backslashes become slashes, while the
    // prefix stays as written. MaterialFiles turns :ldr: into root 1 and :qvx: into root 2 in any
    // case, and leaves out names with no root. With true it resolves :ldr: names against the LDraw
    // folder (here the data root's lib/) and :qvx: names against the program's material folder.
    // SetMaterialFiles does the reverse: it keeps only the file name and drops root 0.
    PlaceText("<QuarvenithConfigFile><LDraw dir=\"lib\\\"><Materials><Files>"
              "<File name=\" :ldr:ldconfig.ldr \"/><File name=\"\"/><File name=\"plain.xml\"/>"
              "<File name=\":QVX:sub\\mine.xml\"/></Files></Materials></LDraw></QuarvenithConfigFile>");
    auto c = Loaded();
    EXPECT_THAT(c->materialFiles, ElementsAre(":ldr:ldconfig.ldr", "plain.xml", ":QVX:sub/mine.xml"));
    EXPECT_THAT(c->MaterialFiles(false),
                ElementsAre(TMaterialFile{"ldconfig.ldr", 1}, TMaterialFile{"sub/mine.xml", 2}));
    EXPECT_THAT(c->MaterialFiles(true),
                ElementsAre(TMaterialFile{DataRoot() + "lib/ldconfig.ldr", 1},
                            TMaterialFile{(tmp / "program/material/sub/mine.xml").string(), 2}));
    c->SetMaterialFiles({{"/x/y/povray.xml", 2}, {"a.ldr", 1}, {"lost", 0}}, true);
    EXPECT_THAT(c->materialFiles, ElementsAre(":qvx:povray.xml", ":ldr:a.ldr"));
}

TEST_F(ConfigTest, PathsAreStoredRelativeToTheDataRootWithSlashes) {
    // Stored paths may use backslashes and may be relative: projects to the data root, packages to
    // the Library defDir. Loading makes them absolute with slashes, folders get a trailing slash
    // and the GIF name gets .gif. Absolute paths and :prjDir: stay as written. Saving reverses
    // this, so the package added after loading is written as "sub/more.qpk".
    PlaceText(
        "<QuarvenithConfigFile><Projects defDir=\"my projects\\\" lastLoadDir=\"/elsewhere/x\">"
        "<Recent><File name=\"projects\\robot.qpj\"/><File name=\"/abs/car.qpj\"/></Recent></Projects>"
        "<Library defDir=\"lib/\"><Packages><Package name=\"robots.qpk\"/><Package name=\"/abs/p.qpk\"/>"
        "</Packages></Library>"
        "<Export><GIF fileName=\"out\\anim\"/><BMP dir=\":prjDir:\\bmp\"/><LDR dir=\"/tmp/ldr\"/></Export>"
        "</QuarvenithConfigFile>");
    auto c = Loaded();
    EXPECT_EQ(c->prjDefDir, DataRoot() + "my projects/");
    EXPECT_EQ(c->prjLastLoadDir, "/elsewhere/x/");
    EXPECT_THAT(c->RecentProjects(), ElementsAre(DataRoot() + "projects/robot.qpj", "/abs/car.qpj"));
    EXPECT_THAT(c->LibraryPackages(), ElementsAre(DataRoot() + "lib/robots.qpk", "/abs/p.qpk"));
    EXPECT_EQ(c->gifFileName, DataRoot() + "out/anim.gif");
    EXPECT_EQ(c->bmpDir, ":prjDir:/bmp/");
    EXPECT_EQ(c->ldrDir, "/tmp/ldr/");
    c->AddLibraryPackage(DataRoot() + "lib/sub/more.qpk");
    ASSERT_TRUE(c->Save());
    const std::string saved = qvtest::ReadFile(ConfigFile());
    for (const char* s : {"defDir=\"my projects/\"", "<File name=\"projects/robot.qpj\"/>",
                          "<File name=\"/abs/car.qpj\"/>", "<Package name=\"robots.qpk\"/>",
                          "<Package name=\"/abs/p.qpk\"/>", "<Package name=\"sub/more.qpk\"/>",
                          "fileName=\"out/anim.gif\"", "dir=\":prjDir:/bmp/\"", "dir=\"/tmp/ldr/\""})
        EXPECT_THAT(saved, HasSubstr(s));
}

// AddRecentProject moves an existing entry to the front instead of adding it twice, and it clears
// lastPrjWasNew. LastProject gives the first entry unless that flag is set. AddSuggestionPackage
// resolves a relative name against the data root and returns its index. Removing an index that is
// no longer there returns false.
TEST_F(ConfigTest, RecentProjectsAreMostRecentFirstWithoutDuplicates) {
    TConfig c(Folders());
    c.LoadDefaults();
    EXPECT_EQ(c.LastProject(), "");
    c.lastPrjWasNew = true;
    c.AddRecentProject("/p/a.qpj");
    EXPECT_FALSE(c.lastPrjWasNew);
    c.AddRecentProject("/p/b.qpj");
    c.AddRecentProject("/p/a.qpj");
    EXPECT_THAT(c.RecentProjects(), ElementsAre("/p/a.qpj", "/p/b.qpj"));
    EXPECT_EQ(c.LastProject(), "/p/a.qpj");
    c.lastPrjWasNew = true;
    EXPECT_EQ(c.LastProject(), ""); // a new, never saved project was last
    EXPECT_EQ(c.AddSuggestionPackage("sugDB/parts.qsp"), 0);
    EXPECT_THAT(c.SuggestionPackages(), ElementsAre(DataRoot() + "sugDB/parts.qsp"));
    EXPECT_TRUE(c.RemoveSuggestionPackage(0));
    EXPECT_FALSE(c.RemoveSuggestionPackage(0));
}

// Enumerations are stored by name, and an unknown name gives the field's default, so "laser" gives
// a directional light. The camera's "none" ends up as ThirdPerson.
TEST_F(ConfigTest, EnumerationsStoredByNameFallBackToTheirDefault) {
    PlaceText("<QuarvenithConfigFile><PartEditing defPartEditMode=\"bone\"/><Light autoCreateKind=\"laser\"/>"
              "<Camera autoCreateKind=\"none\"/><Export><LDR LDrawLocationFilter=\"nonSrc\" "
              "overwriteMode=\"clear\"/>"
              "</Export></QuarvenithConfigFile>");
    auto c = Loaded();
    EXPECT_EQ(c->defPartEditMode, TPartEditMode::Bone);
    EXPECT_EQ(c->lightAutoCreateKind, TLightKind::Directional);
    EXPECT_EQ(c->cameraAutoCreateKind, TCameraKind::ThirdPerson);
    EXPECT_EQ(c->ldrLocationFilter, TLDrawLocationFilter::NonSrc);
    EXPECT_EQ(c->ldrOverwriteMode, TOverwriteMode::Clear);
}

// FindAspectPreset matches within a small tolerance, so 1.7801 still finds preset 2, and it gives
// -1 when no preset fits. AspectText prints two decimals, then the preset's ratio or "(Custom)"
// for 1.5; 2.0 gets no label.
TEST_F(ConfigTest, AspectPresetsAndTheirTexts) {
    TConfig c(Folders());
    EXPECT_EQ(c.FindAspectPreset(1.78), 2);
    EXPECT_EQ(c.FindAspectPreset(1.7801), 2);
    EXPECT_EQ(c.FindAspectPreset(1.5), -1);
    EXPECT_EQ(c.AspectText(1.33), "1.33 (4:3)");
    EXPECT_EQ(c.AspectText(2.0), "2.00");
    EXPECT_EQ(c.AspectText(1.5), "1.50 (Custom)");
}

TEST_F(ConfigTest, EditorTemplatesKeepAFileNameOneArgument) {
    TEditorConfig editor;
    editor.params = "-x \"%1\" --fast";
    // The parameters are split into words with quotes removed, and %1 is replaced by the whole
    // file name as a single word. Spaces, quotes or semicolons in the name therefore cannot add
    // arguments.
    EXPECT_THAT(TConfig::EditorArguments(editor, "/m/a b\"; rm -rf x.ldr"),
                ElementsAre("-x", "/m/a b\"; rm -rf x.ldr", "--fast"));
}

// Each axis colour has a full float copy and a half-intensity copy, with RGB halved and alpha kept
// at 1. For example, 64 / 255 ≈ 0.251 becomes ≈ 0.125.
TEST_F(ConfigTest, AxisColourTableHasHalfIntensityCopies) {
    TConfig c(Folders());
    c.LoadDefaults();
    c.pointDefBonePassiveColor = RGBFromBytes(128, 64, 0);
    const TAxisColourTable t = BuildAxisColourTable(c);
    EXPECT_EQ(t.Full(TAxisColour::XAxis), (TColourF{1, 0, 0, 1}));
    EXPECT_EQ(t.Half(TAxisColour::XAxis), (TColourF{0.5f, 0, 0, 1}));
    EXPECT_EQ(t.Half(TAxisColour::ZAxis), (TColourF{0, 0, 0.5f, 1}));
    EXPECT_FLOAT_EQ(t.Half(TAxisColour::PointDefBonePassive).g, 64 / 255.0f / 2);
}

// Where the LDraw library comes from: LDRAWDIR (a per-run override), else the configured folder, else
// the usual places, else the starter library beside the program, which is used without asking and never
// stored.
TEST_F(ConfigTest, TheLDrawFolderComesFromLDrawDirThenConfigThenTheUsualPlacesThenTheStarter) {
    // configured, env and the starter (ldraw-starter in the program folder) are always valid
    // libraries. The home library is rebuilt only in the cases that ask for it.
    const std::string configured = MakeLDrawTree(tmp / "configured");
    const std::string fromEnv = MakeLDrawTree(tmp / "env");
    const std::string usual = (tmp / "home/ldraw/").string();
    const std::string starter = MakeLDrawTree(tmp / "program/ldraw-starter");
    struct Case {
        const char* name;
        bool config, env, home;
        std::string expected;
        bool starterUsed;
    } cases[] = {
        {"all", true, true, true, fromEnv, false},
        {"config and the usual place", true, false, true, configured, false},
        {"no config", false, true, true, fromEnv, false},
        {"only the usual place", false, false, true, usual, false},
        {"nothing", false, false, false, starter, true},
    };
    for (const Case& k : cases) {
        fs::remove_all(tmp / "home/ldraw");
        if (k.home) MakeLDrawTree(tmp / "home/ldraw");
        const std::string home = (tmp / "home").string();
        auto env = [&](const char* name) -> const char* {
            if (std::string(name) == "LDRAWDIR") return k.env ? fromEnv.c_str() : nullptr;
            if (std::string(name) == "HOME") return home.c_str();
            return nullptr;
        };
        TConfig c(Folders());
        // /nowhere/ is not a library, so it stands for "nothing configured" in this resolution.
        c.ldrawDir = k.config ? configured : "/nowhere/";
        c.ResolveLDrawDir(env);
        EXPECT_EQ(c.ldrawDir, k.expected) << k.name;
        EXPECT_TRUE(c.LDrawDirValid()) << k.name;
        EXPECT_EQ(c.UsingStarterLDraw(), k.starterUsed) << k.name;
        // A command-line tool without --library puts LDRAWDIR first, then takes the same way.
        TConfig tool(Folders());
        tool.ldrawDir = k.config ? configured : "";
        tool.UseLDrawDirOf("", env);
        EXPECT_EQ(tool.ldrawDir, k.env ? fromEnv : k.expected) << k.name;
        EXPECT_EQ(tool.UsingStarterLDraw(), k.starterUsed) << k.name;
    }
    EXPECT_EQ(starter, (tmp / "program/ldraw-starter/").string());
}

// With no library anywhere, Loaded picks the starter library and logs it. EnsureLDrawDir then
// accepts it without a question, and Save does not write the starter's path.
TEST_F(ConfigTest, TheStarterLibraryIsUsedWithoutAskingAndNotStored) {
    const std::string starter = MakeLDrawTree(tmp / "program/ldraw-starter");
    auto c = Loaded();
    EXPECT_TRUE(c->UsingStarterLDraw());
    EXPECT_EQ(c->ldrawDir, starter);
    EXPECT_THAT(Bodies(),
                ::testing::Contains(HasSubstr("No LDraw library found, using the starter library")));
    TScriptedFolderChooser chooser;
    EXPECT_TRUE(c->EnsureLDrawDir(&platform.dialog, &chooser));
    EXPECT_TRUE(platform.dialog.Shown().empty());
    ASSERT_TRUE(c->Save());
    EXPECT_EQ(qvtest::ReadFile(ConfigFile()).find("ldraw-starter"), std::string::npos);
}

} // namespace
