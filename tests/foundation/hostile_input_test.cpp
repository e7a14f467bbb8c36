// Foundation helpers against hostile input: files that are no regular files, and numbers beyond the
// range of a double.

#include "foundation/file_read.h"
#include "foundation/numconv.h"
#include "foundation/text_stream.h"
#include "foundation/xml_document.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

TEST(ReadRegularFile, OnlyRegularFilesAreReadAndNothingBlocks) {
    qvtest::TTempDir dir;
    qvtest::WriteFile(dir / "plain.txt", "abc");
    // Opening a FIFO for reading blocks until a writer appears, so reaching the assertions at all
    // shows the FIFO was refused without waiting.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    const struct {
        std::string path;
        bool ok;
        const char* why;
    } cases[] = {
        {(dir / "plain.txt").string(), true, ""},
        {(dir / "fifo").string(), false, "not a regular file"},
        {(dir / "folder").string(), false, "not a regular file"},
        {"/dev/zero", false, "not a regular file"}, // would never end
        {(dir / "missing").string(), false, "No such file or directory"},
    };
    for (const auto& c : cases) {
        std::string bytes, why;
        // mtime starts at -1, so a positive value afterwards shows the call filled it in, and
        // failed reads must leave it non-positive.
        int64_t mtime = -1;
        EXPECT_EQ(qv::ReadRegularFile(c.path, bytes, &why, &mtime), c.ok) << c.path;
        EXPECT_EQ(why, c.why) << c.path;
        // Every failure leaves bytes empty and puts the reason in why. For a missing path that
        // reason is the system's error text.
        EXPECT_EQ(bytes, c.ok ? "abc" : "") << c.path;
        EXPECT_EQ(mtime > 0, c.ok) << c.path;
    }
    // The readers built on it refuse the FIFO at once.
    qv::TKQTextStream stream;
    EXPECT_FALSE(stream.LoadFromFile((dir / "fifo").string()));
    qv::TKQXMLDoc doc;
    // The XML loader reports an unreadable source as kXmlReadError.
    EXPECT_EQ(doc.LoadFromFile((dir / "fifo").string()), qv::kXmlReadError);
}

TEST(FiniteFloat, ValuesBeyondADoubleAreRefusedTinyOnesReadAsZero) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1e308", true, 1e308},
        {"-1.5E+2", true, -150},
        {"1e-400", true, 0},
        {"0.0000e999", true, 0},
        {"1e309", false, 0},
        {"-1e309", false, 0},
        {"0.5e310", false, 0},
        {"nan", false, 0},
        {"inf", false, 0},
        {"1e99999999999999999999", false, 0},
        {"123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
         "123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
         "123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
         "123456789012345678901234567890123456789012345678901234567890", // 330 digits
         false, 0},
    };
    // Only accepted texts have their value checked. Underflow such as 1e-400 is accepted as 0.
    // Refused are values past the double range, NaN, infinity, an exponent too long to hold, and a
    // 330-digit integer of about 1.2e329.
    for (const auto& c : cases) {
        double v = -7;
        EXPECT_EQ(qv::TryStrToFiniteFloat(c.text, v), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(v, c.value) << c.text;
    }
    // The lenient reader keeps its rule: overflow reads as the largest value.
    double v = 0;
    // Unlike TryStrToFiniteFloat, the lenient reader accepts an overflow and saturates it to the
    // largest finite double instead of failing.
    EXPECT_TRUE(qv::TryStrToFloat("1e309", v));
    EXPECT_EQ(v, std::numeric_limits<double>::max());
}

} // namespace
