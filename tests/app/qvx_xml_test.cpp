// qvx xml check / xml format, run in-process.

#include "apps/qvx/qvx_commands.h"
#include "foundation/xml_document.h"
#include "tests/support/golden.h"
#include "tests/support/qvx_run.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

using qvtest::RunQvx;
using TResult = qvtest::TQvxResult;

TEST(QvxXmlTest, CheckReportsOkOrTheParseError) {
    qvtest::TTempDir dir;
    struct TCase {
        const char* content; // nullptr: no file at all
        int exit;
        const char* out;
        const char* err;
    } cases[] = {
        {"<?xml version=\"1.0\"?>\n<a x=\"1\"><b/></a>", 0, "ok\n", ""},
        {"<a><b></c></a>", 1, "", "error 9: Tag mismatch\n"},
        {"<a><!-- no --></a>", 1, "", "error 10: Invalid element name\n"},
        {"<a x='1'/>", 1, "", "error 7: Unknown error\n"},
        {nullptr, 1, "", "error 8: File read error\n"},
    };
    // Each case writes its own file, f0.xml, f1.xml and so on; the case with no content writes
    // none, so the check must report a read error.
    int n = 0;
    for (const TCase& c : cases) {
        const std::string path = (dir / ("f" + std::to_string(n++) + ".xml")).string();
        if (c.content) qvtest::WriteFile(path, c.content);
        const TResult r = RunQvx({"xml", "check", path});
        EXPECT_EQ(r.code, c.exit) << path;
        EXPECT_EQ(r.out, c.out) << path;
        EXPECT_EQ(r.err, c.err) << path;
    }
}

TEST(QvxXmlTest, FormatWritesOurLayoutThatParsesBackEqual) {
    qvtest::TTempDir dir;
    const std::string in = (dir / "in.xml").string();
    qvtest::WriteFile(in,
                      "\xEF\xBB\xBF<?xml version=\"1.0\"?><Root a = \"x    y\"><Item>  some\n text </Item>"
                      "<Empty></Empty><Note xml:space=\"preserve\">kept\n  as is</Note></Root>");
    // Printed to standard output first; the same text must then be written byte for byte to a file
    // named as the second argument, with nothing printed.
    const TResult toStdout = RunQvx({"xml", "format", in});
    EXPECT_EQ(toStdout.code, 0);
    EXPECT_TRUE(qvtest::MatchesGolden("qvx/xml_format.xml", toStdout.out));

    const std::string out = (dir / "out.xml").string();
    const TResult toFile = RunQvx({"xml", "format", in, out});
    EXPECT_EQ(toFile.code, 0);
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(qvtest::ReadFile(out), toStdout.out);

    // Parsing the input and the formatted file and comparing the trees shows that formatting
    // changed only the layout, not the content.
    qv::TKQXMLDoc original, formatted;
    ASSERT_EQ(original.LoadFromFile(in), 0);
    ASSERT_EQ(formatted.LoadFromFile(out), 0);
    EXPECT_TRUE(formatted.Equals(original));
    // Formatting a formatted file changes nothing.
    EXPECT_EQ(RunQvx({"xml", "format", out}).out, toStdout.out);
}

TEST(QvxXmlTest, FormatFailuresAndUsage) {
    qvtest::TTempDir dir;
    const std::string bad = (dir / "bad.xml").string();
    qvtest::WriteFile(bad, "<a></b>");
    const std::string out = (dir / "out.xml").string();
    // A file that does not parse leaves no output file behind.
    const TResult parse = RunQvx({"xml", "format", bad, out});
    EXPECT_EQ(parse.code, 1);
    EXPECT_EQ(parse.err, "error 9: Tag mismatch\n");
    EXPECT_FALSE(std::filesystem::exists(out));

    const std::string good = (dir / "good.xml").string();
    qvtest::WriteFile(good, "<a/>");
    // The output's folder does not exist, so the write fails with one error line.
    const TResult unwritable = RunQvx({"xml", "format", good, (dir / "no" / "such" / "out.xml").string()});
    EXPECT_EQ(unwritable.code, 1);
    EXPECT_EQ(unwritable.err.rfind("error: ", 0), 0u) << unwritable.err;

    // check takes exactly one file and format one or two; anything else is wrong usage with exit
    // 2.
    EXPECT_EQ(RunQvx({"xml", "check"}).code, 2);
    EXPECT_EQ(RunQvx({"xml", "check", good, good}).code, 2);
    EXPECT_EQ(RunQvx({"xml", "format"}).code, 2);
    EXPECT_EQ(RunQvx({"xml", "format", good, out, "extra"}).code, 2);
}

// The output is written the one safe way: a link stays a link, a FIFO or a device is written to, a
// folder is refused.
TEST(QvxXmlTest, FormatToALinkAFifoOrADevice) {
    namespace fs = std::filesystem;
    qvtest::TTempDir dir;
    const std::string in = (dir / "in.xml").string();
    qvtest::WriteFile(in, "<a><b/></a>");
    const std::string formatted = RunQvx({"xml", "format", in}).out;
    ASSERT_FALSE(formatted.empty());

    qvtest::WriteFile(dir / "target.xml", "old");
    // The link is relative, so it points at target.xml in the same folder; the formatted text must
    // reach the target while the link itself is kept.
    fs::create_symlink("target.xml", dir / "link.xml");
    EXPECT_EQ(RunQvx({"xml", "format", in, (dir / "link.xml").string()}).code, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.xml"));
    EXPECT_EQ(qvtest::ReadFile(dir / "target.xml"), formatted);

    // Root could replace the system's null device if this went wrong: root writes to one of its own.
    fs::path null = "/dev/null";
    // When running as root, a character device is made in the temporary folder and written instead
    // of /dev/null; if mknod fails, the device part is skipped. Other users write to /dev/null
    // itself.
    if (::geteuid() == 0 && ::mknod((null = dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        null.clear();
    if (!null.empty()) {
        EXPECT_EQ(RunQvx({"xml", "format", in, null.string()}).code, 0);
        // The device must still be a device after the write.
        EXPECT_TRUE(fs::is_character_file(null));
    }

    const fs::path fifo = dir / "pipe.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    // Opening a FIFO for writing waits until a reader opens it, so the reader runs on its own
    // thread; it is joined before the text is compared.
    std::thread reader([&] { got = qvtest::ReadFile(fifo); });
    EXPECT_EQ(RunQvx({"xml", "format", in, fifo.string()}).code, 0);
    reader.join();
    EXPECT_EQ(got, formatted);
    EXPECT_TRUE(fs::is_fifo(fifo));

    // A folder with the output's name is refused with the system's reason and left in place.
    fs::create_directory(dir / "folder.xml");
    const TResult folder = RunQvx({"xml", "format", in, (dir / "folder.xml").string()});
    EXPECT_EQ(folder.code, 1);
    EXPECT_EQ(folder.err, "error: cannot write " + (dir / "folder.xml").string() + ": Is a directory\n");
    EXPECT_TRUE(fs::is_directory(dir / "folder.xml"));
}

} // namespace
