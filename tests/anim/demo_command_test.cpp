// qvx anim new-demo: its output is the demo shipped in data/demo, byte for byte, and a demo that cannot
// be made leaves the folder's files as they were.

#include "tests/support/qvx_run.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

const char* const kDemoFiles[] = {"demo.qpj", "demo.qpk", "minifig.mpd", "crate.ldr"};

// "demo.qpk" -> "demo.out.qpk": where a mismatching output is left beside the shipped file.
fs::path OutputBeside(const fs::path& shipped) {
    return shipped.parent_path() / (shipped.stem().string() + ".out" + shipped.extension().string());
}

TEST(AnimNewDemoCommand, WritesTheShippedDemo) {
    qvtest::TTempDir home, out;
    qvtest::TScopedEnv homeVar("QUARVENITH_HOME", home.Path().c_str());
    const qvtest::TQvxResult r = qvtest::RunQvx({"anim", "new-demo", out.Path().string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "wrote " + out.Path().string() +
                         ": demo.qpj, demo.qpk (animation \"Demo\"), minifig.mpd, crate.ldr\n");
    const fs::path shipped = qvtest::SourceDir() / "data" / "demo";
    std::error_code ec;
    for (const char* name : kDemoFiles) {
        const fs::path left = OutputBeside(shipped / name);
        const std::string made = qvtest::ReadFile(out / name);
        if (fs::is_regular_file(shipped / name, ec) && qvtest::ReadFile(shipped / name) == made) {
            fs::remove(left, ec);
            continue;
        }
        qvtest::WriteFile(left, made);
        ADD_FAILURE() << "data/demo/" << name
                      << " is not what qvx anim new-demo writes now; the new output is " << left.string()
                      << ". If the change is meant, regenerate the demo with "
                      << "\"qvx anim new-demo data/demo\" and commit it.";
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(out.Path()), fs::directory_iterator()), 4);
}

TEST(AnimNewDemoCommand, ADemoThatCannotBeMadeKeepsTheFolderAsItWas) {
    qvtest::TTempDir home, work, temp;
    qvtest::TScopedEnv homeVar("QUARVENITH_HOME", home.Path().c_str());
    // Where the demo is built first: nothing of it may be left there either.
    qvtest::TScopedEnv tempVar("TMPDIR", temp.Path().c_str());
    // A library without the minifig's parts, and one with them but without the prop's.
    fs::create_directories(work / "empty" / "parts");
    fs::copy(qvtest::SourceDir() / "data" / "ldraw-starter", work / "noProp", fs::copy_options::recursive);
    ASSERT_TRUE(fs::remove(work / "noProp" / "parts" / "3068b.dat"));
    struct Case {
        const char* library;
        const char* error;
    };
    for (const Case& c :
         {Case{"empty", "the minifig parts are not in"}, Case{"noProp", "the prop's parts"}}) {
        SCOPED_TRACE(c.library);
        const fs::path folder = work / "demo";
        fs::create_directories(folder);
        for (const char* name : kDemoFiles)
            qvtest::WriteFile(folder / name, std::string("the user's ") + name);
        const qvtest::TQvxResult r =
            qvtest::RunQvx({"anim", "new-demo", folder.string(), "--library", (work / c.library).string()});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        for (const char* name : kDemoFiles)
            EXPECT_EQ(qvtest::ReadFile(folder / name), std::string("the user's ") + name);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4);
        EXPECT_TRUE(fs::is_empty(temp.Path()));
    }
    // Nothing is made before the demo is: a failed demo does not create its folder either.
    const qvtest::TQvxResult none =
        qvtest::RunQvx({"anim", "new-demo", (work / "new").string(), "--library", (work / "empty").string()});
    EXPECT_EQ(none.code, 1);
    EXPECT_FALSE(fs::exists(work / "new"));
}

TEST(AnimNewDemoCommand, AnEmptyFolderNameIsAUsageError) {
    const qvtest::TQvxResult r = qvtest::RunQvx({"anim", "new-demo", ""});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(
        r.err.rfind("qvx: the folder to write the demo project to has no name\nusage: qvx anim new-demo ", 0),
        0u)
        << r.err;
}

} // namespace
