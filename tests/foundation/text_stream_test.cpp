/*
 * Checks a text buffer that is written to, rewound and read back line by line. ReadLine must treat
 * LF, CR LF and a lone CR as line ends and keep LineNumber in step, and it must agree with the
 * static CountLines and with LineAndColumn's mapping from offsets. Other tests cover byte access,
 * copies, writes at a sought position that overwrite and extend the content, and LoadFromFile
 * replacing what was there.
 */
#include "foundation/text_stream.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// One table row: a label for SCOPED_TRACE, the raw bytes, and the lines ReadLine must yield with
// their line ends removed.
struct LinesCase {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
};

// Shared by the first two tests. A final line end does not start an extra empty line ("a\n" gives
// one line), but every earlier one does. So "\n\r" is two ends while "\r\n" is one. The explicit
// lengths 13 and 12 keep the embedded zero byte, which would end a plain literal.
const LinesCase kLines[] = {
    {"empty file", "", {}},
    {"one line without line end", "abc", {"abc"}},
    {"LF", "a\nb\n", {"a", "b"}},
    {"CR LF", "a\r\nb\r\n", {"a", "b"}},
    {"CR", "a\rb\r", {"a", "b"}},
    {"no final line end", "a\r\nb", {"a", "b"}},
    {"mixed", "1 a\r\n2 b\n3 c\r4 d", {"1 a", "2 b", "3 c", "4 d"}},
    {"LF then CR is two line ends", "a\n\rb", {"a", "", "b"}},
    {"CR then CR LF", "a\r\r\nb", {"a", "", "b"}},
    {"blank lines LF", "a\n\n\nb\n", {"a", "", "", "b"}},
    {"blank lines CR LF", "\r\n\r\n", {"", ""}},
    {"only a line end", "\n", {""}},
    {"trailing blank line", "a\n\n", {"a", ""}},
    {"bytes kept as they are",
     std::string("0 Gr\xc3\xbc\xc3\x9f\tx\0y\n", 13),
     {std::string("0 Gr\xc3\xbc\xc3\x9f\tx\0y", 12)}},
};

TEST(TKQTextStream, ReadLineAndCountLinesAgreeOnEveryLineEnd) {
    for (const LinesCase& c : kLines) {
        SCOPED_TRACE(c.what);
        TKQTextStream stream;
        stream.WriteText(c.text);
        // Reading starts at the current position, so the test rewinds after writing.
        stream.Rewind();
        std::vector<std::string> lines;
        std::string_view line;
        while (stream.ReadLine(line)) {
            lines.emplace_back(line);
            // After the n-th successful ReadLine, LineNumber is n.
            EXPECT_EQ(stream.LineNumber(), int(lines.size()));
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(TKQTextStream::CountLines(c.text), int(c.lines.size()));
        // Once the lines are used up, a further read still returns false.
        EXPECT_FALSE(stream.ReadLine(line));
    }
}

TEST(TKQTextStream, LineAndColumnOfEachLineStartMatchesReadLine) {
    for (const LinesCase& c : kLines) {
        SCOPED_TRACE(c.what);
        TKQTextStream stream;
        stream.WriteText(c.text);
        stream.Rewind();
        std::string_view line;
        // start holds the offset of the line about to be read; after a ReadLine, Position is past
        // the line end, which is the next line's start.
        size_t start = stream.Position();
        while (stream.ReadLine(line)) {
            EXPECT_EQ(stream.LineAndColumn(start), (TKQLineColumn{stream.LineNumber(), 1}));
            if (!line.empty()) {
                // The last byte of a line maps to column line.size(): "1 a" starting at offset 0
                // ends at offset 2, column 3.
                EXPECT_EQ(stream.LineAndColumn(start + line.size() - 1),
                          (TKQLineColumn{stream.LineNumber(), int(line.size())}));
            }
            start = stream.Position();
        }
    }
}

TEST(TKQTextStream, LineAndColumnTable) {
    struct Case {
        std::string text;
        size_t offset;
        TKQLineColumn at;
    } cases[] = {
        {"ab\r\n", 0, {1, 1}}, {"ab\r\n", 2, {1, 3}}, {"ab\r\n", 3, {2, 1}}, {"ab\r\n", 4, {2, 1}},
        {"a\nb", 2, {2, 1}},   {"a\rb", 2, {2, 1}},   {"a\n\rb", 3, {3, 1}}, {"x\r\ny\nz\rw", 7, {4, 1}},
        {"ab", 100, {1, 3}},   {"", 0, {1, 1}},       {"\n\n", 2, {3, 1}},
    };
    for (const Case& c : cases) {
        TKQTextStream stream;
        stream.WriteText(c.text);
        EXPECT_EQ(stream.LineAndColumn(c.offset), c.at) << c.offset;
    }
}

TEST(TKQTextStream, BytesSlicesAndWritesAtThePosition) {
    TKQTextStream stream;
    stream.WriteText("0 name");
    // An empty write changes nothing: the size stays 6.
    stream.WriteText("");
    EXPECT_EQ(stream.Size(), 6u);
    EXPECT_EQ(stream.ByteAt(2), 'n');
    stream.Seek(2);
    // The write overwrites from position 2 and extends past the old end: 2 kept bytes plus 10
    // written give 12.
    stream.WriteText("\xe9t\xe9 longer");
    EXPECT_EQ(stream.View(), "0 \xe9t\xe9 longer");
    // Compared with 0xe9, so ByteAt yields the byte as an unsigned value.
    EXPECT_EQ(stream.ByteAt(2), 0xe9);
    EXPECT_EQ(stream.CopyText(2, 3), "\xe9t\xe9");
    // The count is clamped at the end: from 8, only the 4 bytes "nger" remain. A start past the
    // end gives an empty text.
    EXPECT_EQ(stream.CopyText(8, 100), "nger");
    EXPECT_EQ(stream.CopyText(100, 1), "");
}

TEST(TKQTextStream, LinesFollowChangesAndRewinds) {
    TKQTextStream stream;
    stream.WriteText("one\ntwo\nthree\n");
    stream.Rewind();
    std::string_view line;
    ASSERT_TRUE(stream.ReadLine(line));
    ASSERT_TRUE(stream.ReadLine(line));
    EXPECT_EQ(line, "two");
    stream.Seek(0);
    ASSERT_TRUE(stream.ReadLine(line));
    EXPECT_EQ(line, "one");
    // Turn the second line end into CR: the next read sees it.
    stream.Seek(7);
    stream.WriteText("\r");
    stream.Seek(4);
    ASSERT_TRUE(stream.ReadLine(line));
    EXPECT_EQ(line, "two");
    stream.Rewind();
    int count = 0;
    while (stream.ReadLine(line))
        ++count;
    // Still three lines, because the CR replaced the LF byte for byte.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(stream.LineNumber(), 3);
}

TEST(TKQTextStream, LoadFromFileReplacesTheContent) {
    qvtest::TTempDir dir;
    const std::string big(100000, 'x');
    // A 100000-byte line checks that ReadLine returns a long line whole.
    qvtest::WriteFile(dir / "big.dat", big + "\r\n");
    qvtest::WriteFile(dir / "small.dat", "0 a\r\n1 16 0 0 0 1 0 0 0 1 0 0 0 1 s\\x.dat\n2 b");
    TKQTextStream stream;
    ASSERT_TRUE(stream.LoadFromFile((dir / "big.dat").string()));
    std::string_view line;
    ASSERT_TRUE(stream.ReadLine(line));
    EXPECT_EQ(line.size(), big.size());
    // Loading again replaces the content and reading starts from the beginning without a Rewind.
    ASSERT_TRUE(stream.LoadFromFile((dir / "small.dat").string()));
    std::vector<std::string> lines;
    while (stream.ReadLine(line))
        lines.emplace_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"0 a", "1 16 0 0 0 1 0 0 0 1 0 0 0 1 s\\x.dat", "2 b"}));

    // empty.dat is never written, so the load fails, and the stream is left empty.
    ASSERT_TRUE(stream.LoadFromFile((dir / "empty.dat").string()) == false);
    EXPECT_EQ(stream.Size(), 0u);
    EXPECT_FALSE(stream.ReadLine(line));
}

} // namespace
} // namespace qv
