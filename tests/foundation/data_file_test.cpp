/*
 * Exercises TKQDataFile, which keeps named streams in one file: a 1024-byte header, a table of
 * free block numbers, fixed-size blocks that each start with a 10-byte header, and an index of
 * names after the blocks. The tests read raw bytes to pin the layout. Byte 0 holds the version
 * length, followed by the version text. Little-endian fields hold the block size at 10, table
 * capacity at 12, free count at 14 and block count at 16. Byte 20 is 1 only after Close.
 * WriteStream, ReadStream and DeleteStream go through the index and block chains. Freed blocks are
 * reused before the file grows, and CheckedOpen tells usable files from damaged, unclosed or
 * other-version ones.
 */
#include "foundation/data_file.h"

#include "foundation/little_endian.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace qv {
namespace {

using R = TKQDataFileResult;

// Bytes that tell one stream from another and show where a block boundary fell.
std::string Pattern(size_t size, int seed) {
    std::string s(size, '\0');
    // Values run from 1 to 251 and are never zero, so data cannot be mistaken for the zero fill.
    // For seed 1 the first byte is (0 + 31 + 1) % 251 + 1 = 33.
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 7 + size_t(seed) * 31 + 1) % 251 + 1);
    return s;
}

// Reads a stream and checks it against what was written: the bytes, then zero fill to whole data areas.
::testing::AssertionResult ReadsBack(TKQDataFile& file, const std::string& name, const std::string& bytes) {
    TKQMemoryStream stream;
    if (!file.ReadStream(name, stream))
        return ::testing::AssertionFailure() << name << ": " << DataFileResultText(file.LastResult());
    const size_t area = size_t(file.DataAreaSize());
    // ReadStream yields whole data areas, and an empty stream still takes one block. With a
    // 502-byte area, 503 bytes come back as 1004 bytes, the last 501 of them zero.
    const size_t blocks = bytes.empty() ? 1 : (bytes.size() + area - 1) / area;
    std::string expected = bytes;
    expected.resize(blocks * area, '\0');
    if (stream.View() != expected)
        return ::testing::AssertionFailure() << name << ": " << stream.Size() << " bytes read, "
                                             << expected.size() << " expected, or different content";
    if (stream.Position() != stream.Size())
        return ::testing::AssertionFailure() << name << ": position not at end";
    return ::testing::AssertionSuccess();
}

char HeaderByte(const std::filesystem::path& path, size_t offset) {
    // .at throws when the file is shorter than the offset, so the test fails instead of reading
    // past the end.
    return qvtest::ReadFile(path).at(offset);
}

class DataFileTest : public ::testing::Test {
protected:
    std::string Path() const { return (dir_ / "cache.bin").string(); }
    qvtest::TTempDir dir_;
};

TEST_F(DataFileTest, CreateThenCloseLeavesHeaderTableAndEmptyIndex) {
    TKQDataFile file;
    // The last argument 2 yields a 512-entry free table of 4-byte numbers after the 1024-byte
    // header.
    ASSERT_TRUE(file.CreateNew(Path(), 512, "1.5", 2));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.WasClean());
    EXPECT_FALSE(file.Modified());
    EXPECT_EQ(file.FreeCapacity(), 512);
    file.Close();
    EXPECT_FALSE(file.IsOpen());

    const std::string bytes = qvtest::ReadFile(Path());
    // Header plus 512 four-byte table entries. No blocks and an empty index add nothing.
    ASSERT_EQ(bytes.size(), 1024u + 4 * 512);
    // The literal is split because "\x031" would be read as one hex escape.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x03"
                                              "1.5"));
    EXPECT_EQ(GetLE16(bytes.data() + 10), 512);
    EXPECT_EQ(GetLE16(bytes.data() + 12), 512);
    EXPECT_EQ(GetLE16(bytes.data() + 14), 0);
    EXPECT_EQ(GetLE32(bytes.data() + 16), 0);
    // The file was closed cleanly, and the rest of the header is zero.
    EXPECT_EQ(bytes[20], 1);
    EXPECT_EQ(bytes.find_first_not_of('\0', 21), std::string::npos);
}

TEST_F(DataFileTest, CreateNewRefusesLayoutsTheHeaderCannotHold) {
    // Block size 10 leaves no room for data after the 10-byte block header, and 65536 does not fit
    // the 16-bit field. 256 KB would give 65536 table entries, one more than the 16-bit capacity
    // field holds.
    struct Case {
        int blockSize, kb;
    } cases[] = {{10, 2}, {0, 2}, {65536, 2}, {512, 0}, {512, 256}, {512, -1}};
    for (const Case& c : cases) {
        TKQDataFile file;
        EXPECT_FALSE(file.CreateNew(Path(), c.blockSize, "1.5", c.kb)) << c.blockSize << " " << c.kb;
        // Each refusal leaves the object closed with BadArgument.
        EXPECT_EQ(file.LastResult(), R::BadArgument);
        EXPECT_FALSE(file.IsOpen());
    }
}

TEST_F(DataFileTest, VersionKeepsThreeCharactersTrimmed) {
    // The first three characters are kept, then blanks are trimmed: " 2 x" keeps " 2 " and becomes
    // "2".
    const std::pair<std::string, std::string> cases[] = {
        {"1.5", "1.5"}, {"1.5 beta", "1.5"}, {" 2 x", "2"}, {"", ""}};
    for (const auto& [given, kept] : cases) {
        TKQDataFile file;
        ASSERT_TRUE(file.CreateNew(Path(), 64, given, 1));
        file.Close();
        ASSERT_TRUE(file.Open(Path()));
        EXPECT_EQ(file.Version(), kept) << given;
    }
}

TEST_F(DataFileTest, StreamsOfEverySizeReadBackBeforeAndAfterReopening) {
    // Block size 512: 502 data bytes per block.
    const std::map<std::string, size_t> sizes = {
        {"empty", 0},         {"one byte", 1}, {"one block", 502}, {"one over", 503},
        {"two blocks", 1004}, {"odd", 5023},   {"large", 300000},
    };
    TKQDataFile file;
    ASSERT_TRUE(file.CreateNew(Path(), 512, "1.5", 2));
    int seed = 0;
    int blocks = 0;
    // std::map iterates names in sorted order, so each seed pairs with the same name again when
    // the streams are read back.
    for (const auto& [name, size] : sizes) {
        ASSERT_TRUE(file.WriteStream(name, Pattern(size, ++seed))) << name;
        // An empty stream takes one block and others round up to 502-byte areas. 5023 bytes need
        // 11 blocks and 300000 need 598, 616 blocks in all.
        blocks += size == 0 ? 1 : int((size + 501) / 502);
        EXPECT_EQ(file.BlockCount(), blocks) << name;
    }
    EXPECT_TRUE(file.Modified());
    // The first pass reads the file as written, the second after Close and Open, so both the
    // in-memory state and the stored index are checked.
    for (int pass = 0; pass < 2; ++pass) {
        seed = 0;
        for (const auto& [name, size] : sizes)
            EXPECT_TRUE(ReadsBack(file, name, Pattern(size, ++seed))) << "pass " << pass;
        EXPECT_TRUE(file.Verify());
        file.Close();
        ASSERT_TRUE(file.Open(Path()));
        EXPECT_TRUE(file.WasClean());
    }
    EXPECT_EQ(file.BlockCount(), blocks);
}

TEST_F(DataFileTest, EmptyStreamTakesOneBlockMarkedUnused) {
    TKQDataFile file;
    ASSERT_TRUE(file.CreateNew(Path(), 64, "1.5", 1));
    ASSERT_TRUE(file.WriteStream("nothing.dat", ""));
    file.Close();
    const std::string bytes = qvtest::ReadFile(Path());
    // This is the 1024-byte header plus the 1024-byte table of a 256-entry file, so block 0 starts
    // here.
    const size_t block = 1024 + 1024;
    EXPECT_EQ(GetLE32(bytes.data() + 16), 1);
    EXPECT_EQ(GetLE32(bytes.data() + block), 1);      // chain length
    EXPECT_EQ(GetLE32(bytes.data() + block + 4), -1); // next
    EXPECT_EQ(GetLE16(bytes.data() + block + 8), 0);  // used
}

TEST_F(DataFileTest, NamesDifferingInCaseAddressOneStream) {
    TKQDataFile file;
    ASSERT_TRUE(file.CreateNew(Path(), 64, "1.5", 1));
    ASSERT_TRUE(file.WriteStream("Parts/3001.DAT", "first"));
    ASSERT_TRUE(file.WriteStream("parts/3001.dat", "second"));
    // Both spellings share one index entry: the content is replaced, but the spelling from the
    // first write is kept.
    EXPECT_EQ(file.NameCount(), 1);
    EXPECT_EQ(file.NameAt(0), "Parts/3001.DAT");
    EXPECT_EQ(file.IndexOfName("PARTS/3001.dat"), 0);
    EXPECT_TRUE(ReadsBack(file, "pArTs/3001.DaT", "second"));
}

TEST_F(DataFileTest, NameIndexSurvivesReopeningSortedWithoutRegardToCase) {
    const std::vector<std::string> written = {
        "s/3001s01.dat",    "P/Stud.dat", "parts/3001.dat", "A B.ldr", "models/Gr\xc3\xbc\xc3\x9f.mpd",
        "p/48/1-4cyli.dat", "Zeta.dat"};
    {
        // The object is destroyed at the end of this block without a Close call, and the Open
        // below still finds every stream.
        TKQDataFile file;
        ASSERT_TRUE(file.CreateNew(Path(), 64, "1.5", 1));
        // Stream i holds i * 40 bytes, so the first stream is empty.
        for (size_t i = 0; i < written.size(); ++i)
            ASSERT_TRUE(file.WriteStream(written[i], Pattern(i * 40, int(i))));
    }
    TKQDataFile file;
    ASSERT_TRUE(file.Open(Path()));
    // Order ignores case. "p/48/..." comes before "P/Stud.dat" because '4' is below 's', and
    // "P/Stud.dat" comes before "parts/" because '/' is below 'a'.
    const std::vector<std::string> sorted = {"A B.ldr",          "models/Gr\xc3\xbc\xc3\x9f.mpd",
                                             "p/48/1-4cyli.dat", "P/Stud.dat",
                                             "parts/3001.dat",   "s/3001s01.dat",
                                             "Zeta.dat"};
    ASSERT_EQ(file.NameCount(), int(sorted.size()));
    for (int i = 0; i < file.NameCount(); ++i)
        EXPECT_EQ(file.NameAt(i), sorted[size_t(i)]);
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_TRUE(ReadsBack(file, written[i], Pattern(i * 40, int(i))));
    // Lookups match the whole name, ignoring case, so the prefix "p/stud" is not found. NameAt
    // returns "" outside 0 to NameCount() - 1.
    EXPECT_EQ(file.IndexOfName("P/STUD.DAT"), 3);
    EXPECT_EQ(file.IndexOfName("p/stud"), -1);
    EXPECT_EQ(file.NameAt(-1), "");
    EXPECT_EQ(file.NameAt(7), "");
    TKQMemoryStream untouched;
    untouched.Assign("keep");
    // A failed read leaves the caller's stream as it was.
    EXPECT_FALSE(file.ReadStream("absent.dat", untouched));
    EXPECT_EQ(file.LastResult(), R::NameAbsent);
    EXPECT_EQ(untouched.View(), "keep");
}

TEST_F(DataFileTest, StreamNamesTheIndexCannotHoldAreRefused) {
    TKQDataFile file;
    ASSERT_TRUE(file.CreateNew(Path(), 64, "1.5", 1));
    // The cases are an empty name, a name with a zero byte inside (the index ends each name with a
    // zero byte) and a 5000-byte name. None of them takes a block.
    for (const std::string& name : {std::string(), std::string("a\0b", 3), std::string(5000, 'n')}) {
        EXPECT_FALSE(file.WriteStream(name, "x"));
        EXPECT_EQ(file.LastResult(), R::BadArgument);
    }
    EXPECT_EQ(file.NameCount(), 0);
    EXPECT_EQ(file.BlockCount(), 0);
}

TEST_F(DataFileTest, ShorterRewriteKeepsFirstBlockAndFreedBlocksAreReusedFirst) {
    TKQDataFile file;
    ASSERT_TRUE(file.CreateNew(Path(), 64, "1.5", 1)); // 54 data bytes per block
    ASSERT_TRUE(file.WriteStream("a", Pattern(54 * 5, 1)));
    ASSERT_TRUE(file.WriteStream("b", Pattern(10, 2)));
    // At this point a spans 5 blocks and b spans 1.
    const int firstOfA = file.FirstBlockAt(file.IndexOfName("a"));
    ASSERT_TRUE(file.WriteStream("a", Pattern(20, 3)));
    EXPECT_EQ(file.FirstBlockAt(file.IndexOfName("a")), firstOfA);
    // Rewriting a with 20 bytes keeps its first block and frees the other 4. The file keeps its 6
    // blocks instead of shrinking.
    EXPECT_EQ(file.FreeCount(), 4);
    EXPECT_EQ(file.BlockCount(), 6);

    // Three blocks, all from the table, in table order.
    const int firstFree = file.FreeBlockAt(0);
    ASSERT_TRUE(file.WriteStream("c", Pattern(54 * 3, 4)));
    EXPECT_EQ(file.FirstBlockAt(file.IndexOfName("c")), firstFree);
    EXPECT_EQ(file.FreeCount(), 1);
    EXPECT_EQ(file.BlockCount(), 6);
    // One from the table, two new at the end.
    ASSERT_TRUE(file.WriteStream("d", Pattern(54 * 3, 5)));
    EXPECT_EQ(file.FreeCount(), 0);
    EXPECT_EQ(file.BlockCount(), 8);

    // Deleting frees the whole chain; a name that is gone cannot be deleted again.
    ASSERT_TRUE(file.DeleteStream(file.IndexOfName("d")));
    EXPECT_EQ(file.FreeCount(), 3);
    // NameCount() is one past the last index entry, so it addresses no name.
    EXPECT_FALSE(file.DeleteStream(file.NameCount()));
    EXPECT_EQ(file.LastResult(), R::NameAbsent);

    EXPECT_TRUE(file.Verify());
    EXPECT_TRUE(ReadsBack(file, "a", Pattern(20, 3)));
    EXPECT_TRUE(ReadsBack(file, "b", Pattern(10, 2)));
    EXPECT_TRUE(ReadsBack(file, "c", Pattern(54 * 3, 4)));
    file.Close();
    ASSERT_TRUE(file.Open(Path()));
    // The free table is stored in the file, so the 3 freed blocks are still known after reopening.
    EXPECT_EQ(file.FreeCount(), 3);
    EXPECT_TRUE(file.Verify());
}

// Smallest table (256 entries), so that freeing fills it quickly, including in the middle of freeing the
// surplus of one stream. Tiny blocks make many blocks per stream; 4 KB blocks make the compaction move
// its blocks in more than one run.
TEST_F(DataFileTest, CompactionKeepsEveryNameAndItsContent) {
    // These give data areas of 6 and 4086 bytes.
    for (const int blockSize : {16, 4096}) {
        SCOPED_TRACE(blockSize);
        const size_t area = size_t(blockSize - 10);
        const std::string path = (dir_ / ("compact" + std::to_string(blockSize) + ".bin")).string();
        TKQDataFile file;
        ASSERT_TRUE(file.CreateNew(path, blockSize, "1.5", 1));
        // The last argument 1 gives the 256-entry table that the comments above rely on.
        ASSERT_EQ(file.FreeCapacity(), 256);
        std::map<std::string, std::string> expected;
        auto write = [&](const std::string& name, size_t size, int seed) {
            ASSERT_TRUE(file.WriteStream(name, Pattern(size, seed))) << DataFileResultText(file.LastResult());
            expected[name] = Pattern(size, seed);
        };
        for (int i = 0; i < 60; ++i)
            write("s" + std::to_string(i), size_t(i * 13 % 97) * area / 6, i);
        write("huge", area * 400, 99);

        int blocksBefore = file.BlockCount();
        write("huge", 7, 98); // 399 surplus blocks: the table fills in the middle of freeing them
        // Fewer blocks than before shows that surplus blocks left the file instead of all going
        // into the table.
        EXPECT_LT(file.BlockCount(), blocksBefore);
        EXPECT_LT(file.FreeCount(), 256);

        for (int i = 0; i < 60; i += 2) {
            ASSERT_TRUE(file.DeleteStream(file.IndexOfName("s" + std::to_string(i))));
            expected.erase("s" + std::to_string(i));
        }
        write("huge", area * 300, 97);
        blocksBefore = file.BlockCount();
        ASSERT_TRUE(file.DeleteStream(file.IndexOfName("huge"))); // compacts while deleting
        expected.erase("huge");
        // Deleting 300 blocks while the table already holds freed entries must shrink the file by
        // more than 250 blocks.
        EXPECT_LT(file.BlockCount(), blocksBefore - 250);

        // The file is checked once as left open and once after Close and Open, where WasClean
        // shows the compaction left a properly closed file.
        for (int round = 0; round < 2; ++round) {
            EXPECT_TRUE(file.Verify()) << DataFileResultText(file.LastResult());
            ASSERT_EQ(file.NameCount(), int(expected.size()));
            for (const auto& [name, bytes] : expected)
                EXPECT_TRUE(ReadsBack(file, name, bytes));
            file.Close();
            ASSERT_TRUE(file.Open(path));
            EXPECT_TRUE(file.WasClean());
        }
        // After compaction the file holds no more than its streams and the blocks freed since.
        int blocks = 0;
        for (const auto& [name, bytes] : expected)
            blocks += bytes.empty() ? 1 : int((bytes.size() + area - 1) / area);
        // Every block is either in a stream or in the free table, so no unrecorded gaps remain.
        EXPECT_EQ(file.BlockCount(), blocks + file.FreeCount());
    }
}

TEST_F(DataFileTest, ClearRemovesEveryStreamAndCutsTheFile) {
    TKQDataFile file;
    ASSERT_TRUE(file.CreateNew(Path(), 64, "1.5", 1));
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(file.WriteStream("n" + std::to_string(i), Pattern(100, i)));
    ASSERT_TRUE(file.DeleteStream(0));
    // Clear also drops the free entries that DeleteStream left.
    ASSERT_TRUE(file.Clear());
    EXPECT_EQ(file.NameCount(), 0);
    EXPECT_EQ(file.BlockCount(), 0);
    EXPECT_EQ(file.FreeCount(), 0);
    // Header plus table: no blocks and no index remain.
    EXPECT_EQ(std::filesystem::file_size(Path()), 2048u);
    ASSERT_TRUE(file.WriteStream("again", "x"));
    EXPECT_TRUE(ReadsBack(file, "again", "x"));
    file.Close();
    ASSERT_TRUE(file.Open(Path()));
    EXPECT_EQ(file.NameCount(), 1);
    // Clear keeps the version.
    EXPECT_EQ(file.Version(), "1.5");
}

TEST_F(DataFileTest, FileLeftOpenIsFoundMarkedAndStaysMarked) {
    const std::string crashed = (dir_ / "crashed.bin").string();
    const std::string midWrite = (dir_ / "mid-write.bin").string();
    {
        TKQDataFile file;
        ASSERT_TRUE(file.CreateNew(Path(), 64, "1.5", 1));
        ASSERT_TRUE(file.WriteStream("a", Pattern(500, 1)));
        file.Close();
        ASSERT_TRUE(file.Open(Path()));
        ASSERT_TRUE(file.WriteStream("b", Pattern(300, 2)));
        // Flush writes the data while the clean flag stays 0, and that is what the copy below
        // captures.
        ASSERT_TRUE(file.Flush());
        // What a crash after a flush leaves on disk.
        std::filesystem::copy_file(Path(), crashed);
        // A crash in the middle of writing: blocks may lie over the old index as well.
        ASSERT_TRUE(file.WriteStream("c", Pattern(700, 3)));
        std::filesystem::copy_file(Path(), midWrite);
    }
    TKQDataFile file;
    // Open accepts the unclean copy but reports it through WasClean, and the flushed stream is
    // readable.
    ASSERT_TRUE(file.Open(crashed));
    EXPECT_FALSE(file.WasClean());
    EXPECT_TRUE(ReadsBack(file, "b", Pattern(300, 2)));
    file.Close();
    // Closing a file that was opened unclean does not set the flag, so the next CheckedOpen still
    // refuses it as Dirty.
    EXPECT_EQ(HeaderByte(crashed, 20), 0);
    EXPECT_EQ(file.CheckedOpen(crashed, "1.5"), R::Dirty);
    EXPECT_FALSE(file.IsOpen());
    const R midWriteResult = file.CheckedOpen(midWrite, "1.5");
    // Blocks written over the old index may leave it unreadable, so either answer is accepted.
    EXPECT_TRUE(midWriteResult == R::Dirty || midWriteResult == R::Corrupt)
        << DataFileResultText(midWriteResult);

    // The properly closed original is clean.
    EXPECT_EQ(file.CheckedOpen(Path(), "1.5"), R::Ok);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(HeaderByte(Path(), 20), 0); // marked while open
    file.Close();
    EXPECT_EQ(HeaderByte(Path(), 20), 1);
}

TEST_F(DataFileTest, OtherVersionIsReportedForReplacement) {
    TKQDataFile file;
    ASSERT_TRUE(file.CreateNew(Path(), 512, "1.4", 2));
    file.Close();
    // On a version mismatch CheckedOpen closes the file but still reports the version it read.
    EXPECT_EQ(file.CheckedOpen(Path(), "1.5"), R::WrongVersion);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Version(), "1.4");
    // CreateNew over the same path replaces the file.
    ASSERT_TRUE(file.CreateNew(Path(), 512, "1.5", 2));
    file.Close();
    EXPECT_EQ(file.CheckedOpen(Path(), "1.5"), R::Ok);
}

TEST_F(DataFileTest, OperationsOnAClosedFileReportNotOpen) {
    TKQDataFile file;
    TKQMemoryStream stream;
    EXPECT_FALSE(file.ReadStream("a", stream));
    EXPECT_EQ(file.LastResult(), R::NotOpen);
    EXPECT_FALSE(file.WriteStream("a", "x"));
    // Each operation refuses on a closed object. Only the first result code is checked.
    EXPECT_FALSE(file.DeleteStream(0));
    EXPECT_FALSE(file.Flush());
    EXPECT_FALSE(file.Clear());
    EXPECT_FALSE(file.Verify());
    file.Close();
    EXPECT_FALSE(file.Open((dir_ / "missing.bin").string()));
    // A file that cannot be opened gives CannotOpen, not Corrupt.
    EXPECT_EQ(file.LastResult(), R::CannotOpen);
}

// ---- Damaged files ----
//
// The base file: block size 32 (22 data bytes), 256-entry table, so blocks start at 2048.
// "a.dat" takes blocks 0, 1, 2; "b.dat" block 3; the index starts at 2048 + 4 * 32.
constexpr size_t kBlocks = 2048;
constexpr size_t kIndex = kBlocks + 4 * 32;

// Offset of block n in the base file, at 32 bytes per block from 2048.
size_t BlockAt(int block) {
    return kBlocks + 32 * size_t(block);
}

void Put32(std::string& bytes, size_t offset, int32_t value) {
    PutLE32(bytes.data() + offset, value);
}
void Put16(std::string& bytes, size_t offset, uint16_t value) {
    PutLE16(bytes.data() + offset, value);
}

// The step that is expected to notice the damage.
enum class Found { AtOpen, OnRead, OnVerify };

struct Damage {
    const char* what;
    Found found;
    std::function<void(std::string&)> apply;
};

// Each case changes the base file from MakeBase. There, a.dat's 50 bytes fill blocks 0 and 1 and 6
// bytes of block 2, and b.dat's 10 bytes sit in block 3. Free table entries start at 1024. Index
// entries are a 4-byte first block, the name and a zero byte, with a.dat first.
const Damage kDamages[] = {
    {"empty file", Found::AtOpen, [](std::string& b) { b.clear(); }},
    {"truncated header", Found::AtOpen, [](std::string& b) { b.resize(500); }},
    {"table cut short", Found::AtOpen, [](std::string& b) { b.resize(1500); }},
    {"version length over 9", Found::AtOpen, [](std::string& b) { b[0] = char(200); }},
    {"block size 10", Found::AtOpen, [](std::string& b) { Put16(b, 10, 10); }},
    {"block size 0", Found::AtOpen, [](std::string& b) { Put16(b, 10, 0); }},
    {"table capacity 0", Found::AtOpen, [](std::string& b) { Put16(b, 12, 0); }},
    {"table larger than the file", Found::AtOpen, [](std::string& b) { Put16(b, 12, 60000); }},
    {"free count over capacity", Found::AtOpen, [](std::string& b) { Put16(b, 14, 257); }},
    {"block count larger than the file", Found::AtOpen, [](std::string& b) { Put32(b, 16, 1000); }},
    {"block count negative", Found::AtOpen, [](std::string& b) { Put32(b, 16, -5); }},
    {"block count huge", Found::AtOpen, [](std::string& b) { Put32(b, 16, 0x7fffffff); }},
    {"free entry past the blocks", Found::AtOpen,
     [](std::string& b) {
         // Block numbers run from 0 to 3, so 4 lies past the last block.
         Put16(b, 14, 1);
         Put32(b, 1024, 4);
     }},
    {"free entry negative", Found::AtOpen,
     [](std::string& b) {
         Put16(b, 14, 1);
         Put32(b, 1024, -1);
     }},
    {"free entry twice", Found::AtOpen,
     [](std::string& b) {
         // The same block is listed twice.
         Put16(b, 14, 2);
         Put32(b, 1024, 3);
         Put32(b, 1028, 3);
     }},
    {"first block in the free table", Found::AtOpen,
     [](std::string& b) {
         // Block 0 starts a.dat yet is listed as free.
         Put16(b, 14, 1);
         Put32(b, 1024, 0);
     }},
    {"index entry pointing past the end", Found::AtOpen, [](std::string& b) { Put32(b, kIndex, 4); }},
    {"index entry pointing before the start", Found::AtOpen, [](std::string& b) { Put32(b, kIndex, -1); }},
    {"two names on one first block", Found::AtOpen, [](std::string& b) { Put32(b, kIndex + 10, 0); }},
    {"index entry without its zero", Found::AtOpen, [](std::string& b) { b.pop_back(); }},
    {"index entry with an empty name", Found::AtOpen, [](std::string& b) { b.append("\x01\0\0\0\0", 5); }},
    {"index entry cut after its block number", Found::AtOpen,
     [](std::string& b) { b.append("\x01\0\0\0", 4); }},
    {"index entry cut inside its block number", Found::AtOpen, [](std::string& b) { b.append("\x01\0", 2); }},
    {"index entry with an oversized name", Found::AtOpen,
     [](std::string& b) {
         // Keeps the a.dat entry and replaces b.dat with an entry for block 3 whose name runs to
         // 5000 bytes.
         b.resize(kIndex + 10);
         b.append(std::string("\x03\0\0\0", 4)).append(5000, 'n').push_back('\0');
     }},
    {"same name twice in other case", Found::AtOpen,
     [](std::string& b) {
         // b.dat's entry becomes "A.DAT" on block 3, a second name for a.dat once case is ignored.
         b.resize(kIndex + 10);
         b.append(std::string("\x03\0\0\0", 4)).append("A.DAT").push_back('\0');
     }},
    {"chain pointing past the end", Found::OnRead, [](std::string& b) { Put32(b, BlockAt(1) + 4, 1000); }},
    {"chain pointing before the start", Found::OnRead, [](std::string& b) { Put32(b, BlockAt(0) + 4, -7); }},
    {"chain that loops", Found::OnRead, [](std::string& b) { Put32(b, BlockAt(2) + 4, 1); }},
    {"chain that loops to its start", Found::OnRead, [](std::string& b) { Put32(b, BlockAt(1) + 4, 0); }},
    {"block that points to itself", Found::OnRead,
     [](std::string& b) {
         // Block 0 claims a chain of 4, which equals the block count, and names itself as next, so
         // only loop detection stops the read.
         Put32(b, BlockAt(0), 4);
         Put32(b, BlockAt(0) + 4, 0);
     }},
    {"chain length over the block count", Found::OnRead,
     [](std::string& b) { Put32(b, BlockAt(0), 1000000); }},
    {"chain length zero", Found::OnRead, [](std::string& b) { Put32(b, BlockAt(0), 0); }},
    {"chain ending early", Found::OnRead, [](std::string& b) { Put32(b, BlockAt(1) + 4, -1); }},
    {"chain running on", Found::OnRead, [](std::string& b) { Put32(b, BlockAt(0), 2); }},
    {"used over the data area", Found::OnRead, [](std::string& b) { Put16(b, BlockAt(2) + 8, 23); }},
    {"chains sharing a block", Found::OnVerify,
     [](std::string& b) {
         // b.dat takes two blocks: its own and the last of a.dat.
         Put32(b, BlockAt(3), 2);
         // Block 2 is a.dat's last block, and used 22 fills b.dat's first area, so each chain
         // alone is well formed and only Verify notices the overlap.
         Put32(b, BlockAt(3) + 4, 2);
         Put16(b, BlockAt(3) + 8, 22);
     }},
};

class DataFileDamageTest : public DataFileTest {
protected:
    // Builds the layout described above and checks it: two 10-byte index entries follow the four
    // blocks.
    std::string MakeBase() {
        TKQDataFile file;
        EXPECT_TRUE(file.CreateNew(Path(), 32, "1.5", 1));
        EXPECT_TRUE(file.WriteStream("a.dat", Pattern(50, 1)));
        EXPECT_TRUE(file.WriteStream("b.dat", Pattern(10, 2)));
        file.Close();
        std::string bytes = qvtest::ReadFile(Path());
        EXPECT_EQ(bytes.size(), kIndex + 2 * 10);
        // The length is explicit because the literal holds zero bytes.
        EXPECT_EQ(bytes.substr(kIndex, 10), std::string("\0\0\0\0a.dat\0", 10));
        return bytes;
    }
};

TEST_F(DataFileDamageTest, EveryDamageIsReportedAsCorruptNeverFollowed) {
    const std::string base = MakeBase();
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.what);
        std::string bytes = base;
        damage.apply(bytes);
        qvtest::WriteFile(Path(), bytes);

        TKQDataFile file;
        if (damage.found == Found::AtOpen) {
            // Damage in the header, table or index keeps the file from opening at all.
            EXPECT_EQ(file.CheckedOpen(Path(), "1.5"), R::Corrupt);
            EXPECT_FALSE(file.IsOpen());
            continue;
        }
        ASSERT_EQ(file.CheckedOpen(Path(), "1.5"), R::Ok);
        // Verify walks every chain, so it catches each damage that opening let through.
        EXPECT_FALSE(file.Verify());
        EXPECT_EQ(file.LastResult(), R::Corrupt);
        TKQMemoryStream stream;
        if (damage.found == Found::OnRead) {
            EXPECT_FALSE(file.ReadStream("a.dat", stream));
            EXPECT_EQ(file.LastResult(), R::Corrupt);
            // A loop or a wrong length must not make the read grow the stream past the file's
            // size.
            EXPECT_LE(stream.Size(), bytes.size());
            // Changing a damaged stream is refused too, and deleting it frees none of its blocks.
            EXPECT_FALSE(file.WriteStream("a.dat", "new"));
            EXPECT_EQ(file.LastResult(), R::Corrupt);
            const int freeBefore = file.FreeCount();
            // Deleting a damaged chain must not put its blocks into the free table.
            EXPECT_FALSE(file.DeleteStream(file.IndexOfName("a.dat")));
            EXPECT_EQ(file.FreeCount(), freeBefore);
        }
        // b.dat stays readable in every case, including when it shares a block with a.dat.
        EXPECT_TRUE(file.ReadStream("b.dat", stream));
        // Damage met while open keeps the file marked: the owner replaces it at the next start.
        file.Close();
        EXPECT_EQ(file.CheckedOpen(Path(), "1.5"), R::Dirty);
    }
}

TEST_F(DataFileDamageTest, CompactingOverADamagedChainDropsOnlyThatStream) {
    std::string bytes = MakeBase();
    Put32(bytes, BlockAt(2) + 4, 1); // a.dat loops
    qvtest::WriteFile(Path(), bytes);
    TKQDataFile file;
    // Opening does not follow a.dat's chain, so the loop only shows when compaction reaches it.
    ASSERT_TRUE(file.Open(Path()));
    // Fill the table: 257 one-block streams, then delete them all.
    for (int i = 0; i < 257; ++i)
        ASSERT_TRUE(file.WriteStream("f" + std::to_string(i), "x"));
    for (int i = 0; i < 257; ++i)
        file.DeleteStream(file.IndexOfName("f" + std::to_string(i)));
    // a.dat is dropped from the index instead of being followed.
    EXPECT_EQ(file.IndexOfName("a.dat"), -1);
    EXPECT_TRUE(ReadsBack(file, "b.dat", Pattern(10, 2)));
    EXPECT_TRUE(file.Verify());
}

} // namespace
} // namespace qv
