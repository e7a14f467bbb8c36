// The file browsers' settings objects and bookmarks in config.xml.
#include "app/config.h"
#include "tests/app/config_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace qv;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using ConfigFileBrowsersTest = qvtest::ConfigBench;

// Every name in kFileBrowserNames starts as {900, 700, 275, -1, 0}. These are the values saved
// below as dlgWidth, dlgHeight, dirWidth, sortIndex and sortMode. An unknown name creates no entry
// and returns the genFile object itself, so the 123 written through genFile is what it reads back.
// A known name such as LDraw has its own object.
TEST_F(ConfigFileBrowsersTest, EveryObjectStartsWithTheDefaultsAndUnknownNamesGiveGenFile) {
    auto c = Loaded();
    for (const char* name : TConfig::kFileBrowserNames)
        EXPECT_EQ(c->FileBrowser(name), (TFileBrowserConfig{900, 700, 275, -1, 0})) << name;
    c->FileBrowser("genFile").dirWidth = 123;
    EXPECT_EQ(c->FileBrowser("noSuchBrowser").dirWidth, 123);
    EXPECT_EQ(&c->FileBrowser("noSuchBrowser"), &c->FileBrowser("genFile"));
    EXPECT_NE(&c->FileBrowser("LDraw"), &c->FileBrowser("genFile"));
}

// The first scope saves and ends. The second half checks the written text and then a fresh load.
TEST_F(ConfigFileBrowsersTest, ObjectsAndBookmarksRoundTrip) {
    {
        auto c = Loaded();
        c->FileBrowser("LDraw") = {1100, 640, 310, 2, 1};
        c->FileBrowser("freeHand") = {800, 500, 200, 4, 0};
        c->bookmarks = {"/models/", "/home/me/ldraw/"};
        ASSERT_TRUE(c->Save());
    }
    const std::string saved = qvtest::ReadFile(ConfigFile());
    EXPECT_THAT(saved, HasSubstr("<Bookmark dir=\"/models/\"/>"));
    EXPECT_THAT(saved,
                HasSubstr("<LDraw dlgWidth=\"1100\" dlgHeight=\"640\" dirWidth=\"310\" sortIndex=\"2\" "
                          "sortMode=\"1\"/>"));
    EXPECT_THAT(saved,
                HasSubstr("<genDir dlgWidth=\"900\" dlgHeight=\"700\" dirWidth=\"275\" sortIndex=\"-1\" "
                          "sortMode=\"0\"/>"));
    // Each object is a child of FileBrowsers, after the bookmarks.
    const size_t browsers = saved.find("<FileBrowsers>"), end = saved.find("</FileBrowsers>");
    ASSERT_NE(browsers, std::string::npos);
    for (const char* name : TConfig::kFileBrowserNames) {
        const size_t at = saved.find("<" + std::string(name) + " dlgWidth=", browsers);
        EXPECT_LT(at, end) << name;
        EXPECT_GT(at, saved.find("</Bookmarks>")) << name;
    }

    auto c = Loaded();
    EXPECT_EQ(c->FileBrowser("LDraw"), (TFileBrowserConfig{1100, 640, 310, 2, 1}));
    EXPECT_EQ(c->FileBrowser("freeHand"), (TFileBrowserConfig{800, 500, 200, 4, 0}));
    // The project browser was never set, so it reloads equal to a value-initialised
    // TFileBrowserConfig. That means the struct's defaults are the same values as those listed
    // above.
    EXPECT_EQ(c->FileBrowser("project"), TFileBrowserConfig{});
    EXPECT_THAT(c->bookmarks, ElementsAre("/models/", "/home/me/ldraw/"));
}

// lastDir is written as a trailing attribute after sortMode only when it is not empty. A folder
// under the data root is saved relative to it and made absolute again on load, while other folders
// stay absolute.
TEST_F(ConfigFileBrowsersTest, EachBrowserKeepsTheLastFolderChosenInIt) {
    {
        auto c = Loaded();
        c->FileBrowser("LDraw").lastDir = "/home/me/ldraw/parts/";
        c->FileBrowser("project").lastDir = c->DataRoot() + "projects/robots/";
        ASSERT_TRUE(c->Save());
    }
    const std::string saved = qvtest::ReadFile(ConfigFile());
    EXPECT_THAT(saved, HasSubstr("sortMode=\"0\" lastDir=\"/home/me/ldraw/parts/\"/>"));
    // Inside the data root the folder is kept relative, like the other folders of the configuration.
    EXPECT_THAT(saved, HasSubstr("lastDir=\"projects/robots/\"/>"));
    // A browser never used writes nothing new.
    EXPECT_THAT(saved,
                HasSubstr("<genDir dlgWidth=\"900\" dlgHeight=\"700\" dirWidth=\"275\" sortIndex=\"-1\" "
                          "sortMode=\"0\"/>"));
    auto c = Loaded();
    EXPECT_EQ(c->FileBrowser("LDraw").lastDir, "/home/me/ldraw/parts/");
    EXPECT_EQ(c->FileBrowser("project").lastDir, c->DataRoot() + "projects/robots/");
    EXPECT_EQ(c->FileBrowser("script").lastDir, "");
    // Forgotten again: the attribute goes.
    c->FileBrowser("LDraw").lastDir.clear();
    ASSERT_TRUE(c->Save());
    EXPECT_THAT(qvtest::ReadFile(ConfigFile()), ::testing::Not(HasSubstr("/home/me/ldraw/parts/")));
}

TEST_F(ConfigFileBrowsersTest, MissingAttributesTakeTheirDefaults) {
    // Each attribute is read on its own. script keeps only its dlgWidth of 640 and sugDB only its
    // sortIndex of 3; everything else falls back to the defaults.
    PlaceText("<QuarvenithConfigFile><FileBrowsers><script dlgWidth=\"640\"/><sugDB sortIndex=\"3\"/>"
              "</FileBrowsers></QuarvenithConfigFile>");
    auto c = Loaded();
    EXPECT_EQ(c->FileBrowser("script"), (TFileBrowserConfig{640, 700, 275, -1, 0}));
    EXPECT_EQ(c->FileBrowser("sugDB"), (TFileBrowserConfig{900, 700, 275, 3, 0}));
}

} // namespace
