/*
 * Exercises the logging core: filling numbered placeholders, the layout of each line (a
 * fixed-width time stamp, a level prefix, one dot per indent level), the warning and error
 * counters, writing buffered and later lines to a log folder that is pruned, what happens when the
 * folder or file fails, observer panels, the scoped block helper that ends a block with a result
 * line, and the log handed out when no global log is installed. Tests that change the global log
 * pointer do it through a scoped guard, so each test puts back what it found. Line bodies are
 * compared after the time stamp is cut off.
 */
#include "app/log.h"
#include "app/platform_headless.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

using qv::TLog;
namespace fs = std::filesystem;

// Strips the time stamp by position: every line starts with kTimeWidth characters of time and
// separator, so what remains is the indent dots, the level prefix and the message. A line shorter
// than that width makes substr throw std::out_of_range.
std::string Body(const std::string& line) {
    return line.substr(TLog::kTimeWidth);
}

// The cases trace the pass order: every %1 is replaced first, then %2 and so on, each pass working
// on the text the earlier passes produced. In the first case %1 becomes a%2, giving "a%2 %2", and
// the %2 pass then turns both into b, giving "ab b". A placeholder with no value and a lone % are
// left as written.
TEST(FormatMsg, SubstitutesSequentiallyAndTextually) {
    struct Case {
        std::string format;
        std::vector<std::string> values;
        std::string expected;
    } cases[] = {
        {"%1 %2", {"a%2", "b"}, "ab b"}, // a value holding %2 is replaced in the next pass
        {"%1 and %1", {"x"}, "x and x"},
        {"%2%1", {"1", "2"}, "21"},
        {"no placeholders", {"x"}, "no placeholders"},
        {"%3 stays", {"a", "b"}, "%3 stays"},
        {"%10", {"A", "b", "c", "d", "e", "f", "g", "h", "i", "J"}, "A0"}, // %1 eats the start of %10
        {"100%", {"x"}, "100%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qv::FormatMsg(c.format, c.values), c.expected) << c.format;
}

// Checks that every line starts with an HH:MM:SS:mmm stamp followed by " | ", that info lines have
// no prefix while warnings and errors do, that detail lines keep their level, and that one warning
// and one error are counted.
TEST(Log, LineLayoutLevelsAndCounters) {
    TLog log;
    log.Add(qv::llInfo, "info");
    log.Add(qv::llWarning, "careful");
    log.Add(qv::llError, "broken");
    log.Add(qv::llDetail, "detail");
    ASSERT_EQ(log.Lines().size(), 4u);
    const std::regex time(R"(^\d\d:\d\d:\d\d:\d\d\d \| )");
    for (const auto& l : log.Lines())
        EXPECT_TRUE(std::regex_search(l.text, time)) << l.text;
    EXPECT_EQ(Body(log.Lines()[0].text), "info");
    EXPECT_EQ(Body(log.Lines()[1].text), "Warning: careful");
    EXPECT_EQ(Body(log.Lines()[2].text), "Error: broken");
    EXPECT_EQ(log.Lines()[3].level, qv::llDetail);
    EXPECT_EQ(log.WarningCount(), 1);
    EXPECT_EQ(log.ErrorCount(), 1);
}

// One dot per depth: liOpen writes its line and then indents, and liOnce indents only its own
// line, so "alone" at depth 1 gets two dots. After Unindent the depth is 0, yet the failure line
// sits one level in, where the block's content was. DoneOrFailed(true) writes Done. at the content
// depth and closes the block.
TEST(Log, IndentActionsAndBlocks) {
    TLog log;
    log.Add(qv::llInfo, "Loading.", qv::liOpen);
    log.Add(qv::llDetail, "inside");
    log.Add(qv::llInfo, "alone", qv::liOnce);
    log.Unindent();            // a block closed without a line...
    log.FailedUnlessOk(false); // ...then "Failed." lines up with the block's content
    log.Add(qv::llInfo, "after");
    log.Add(qv::llInfo, "Second.", qv::liOpen);
    log.DoneOrFailed(true);
    log.Add(qv::llInfo, "Third.", qv::liOpen);
    // With these arguments no line is written and the block is only unindented, as the final depth
    // of 0 shows.
    log.DoneOrUnindent(false, true);
    // Passing true writes nothing, so "Third." is the last expected line.
    log.FailedUnlessOk(true);
    const char* expected[] = {"Loading.", ".inside", "..alone", ".Error: Failed.",
                              "after",    "Second.", ".Done.",  "Third."};
    ASSERT_EQ(log.Lines().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(Body(log.Lines()[i].text), expected[i]);
    // The opens and closes balance back to zero, and one more close goes below it.
    EXPECT_EQ(log.Depth(), 0);
    log.Add(qv::llInfo, "x", qv::liClose); // depth is not clamped
    EXPECT_EQ(log.Depth(), -1);
}

// Lines added before any file exists stay in memory and are written when OpenFile succeeds, each
// with the time it was logged, so the file equals the in-memory lines joined with CR LF. The logs/
// subfolder does not exist beforehand, so OpenFile creates it. OpenFile also prunes the folder,
// and its "Removing old logfiles." line is part of what reaches the file.
TEST(Log, BufferedLinesReachTheFileWithTheirOwnTimeAndCrLf) {
    qvtest::TTempDir dir;
    TLog log;
    log.Add(qv::llInfo, "Initializing.", qv::liOpen);
    log.Add(qv::llWarning, "early");
    log.SetLogFolder(dir.Path().string() + "/logs/");
    ASSERT_TRUE(log.OpenFile());
    log.Add(qv::llInfo, "late");
    const std::string name = fs::path(log.FileName()).filename().string();
    // The file name is logFile- followed by 17 digits and .txt.
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(logFile-\d{17}\.txt)"))) << name;
    std::string expected;
    for (const auto& l : log.Lines())
        expected += l.text + "\r\n";
    EXPECT_EQ(qvtest::ReadFile(log.FileName()), expected);
    EXPECT_NE(expected.find("Removing old logfiles."), std::string::npos);
}

// Each case fills a fresh folder with `existing` old log files and one unrelated file, then opens
// a new log. The new file counts among those kept: 20 old plus 1 new with a maximum of 16 deletes
// 5. With 3 old and a maximum of 16 nothing is deleted and 4 remain. A maximum below 1 acts as 1,
// so only the new file survives.
TEST(Log, PrunesTheOldestFilesAndNeverTheCurrentOne) {
    struct Case {
        int existing, maximum, expectedLeft;
        const char* report;
    } cases[] = {
        {20, 16, 16, "Deleted 5 oldest logfile(s), keeping only last 16."},
        {3, 16, 4, "Nothing to do."},
        {4, 0, 1, "Deleted 4 oldest logfile(s), keeping only last 1."}, // below 1 acts as 1
        {2, -5, 1, "Deleted 2 oldest logfile(s), keeping only last 1."},
    };
    for (const Case& c : cases) {
        qvtest::TTempDir dir;
        const std::string folder = dir.Path().string() + "/";
        for (int i = 0; i < c.existing; ++i)
            qvtest::WriteFile(dir / ("logFile-2020010100000" + std::to_string(1000 + i) + ".txt"), "old");
        qvtest::WriteFile(dir / "other.txt", "not a log");
        TLog log;
        log.SetLogFolder(folder);
        log.SetMaxLogFileCount(c.maximum);
        ASSERT_TRUE(log.OpenFile());
        int left = 0;
        for (const auto& e : fs::directory_iterator(dir.Path()))
            if (e.path().filename().string().rfind("logFile-", 0) == 0) ++left;
        EXPECT_EQ(left, c.expectedLeft) << c.existing << "/" << c.maximum;
        EXPECT_TRUE(fs::exists(log.FileName()));
        // Files without the logFile- prefix are never touched.
        EXPECT_TRUE(fs::exists(dir / "other.txt"));
        if (c.existing >= 20) {
            EXPECT_FALSE(fs::exists(dir / "logFile-20200101000001004.txt"));
        }
        // The pruning report is the last line, one level inside the block that opening the file
        // started.
        EXPECT_EQ(Body(log.Lines().back().text), std::string(".") + c.report);
    }
}

// A regular file stands where the folder should be created, so creating logs/ beneath it fails.
// OpenFile then returns false and the log goes on working in memory.
TEST(Log, AFolderThatCannotBeCreatedKeepsTheLogInMemory) {
    qvtest::TTempDir dir;
    qvtest::WriteFile(dir / "file", "x");
    TLog log;
    log.SetLogFolder((dir / "file" / "logs/").string());
    EXPECT_FALSE(log.OpenFile());
    EXPECT_FALSE(log.FileOpen());
    log.Add(qv::llInfo, "still here");
    EXPECT_EQ(Body(log.Lines().back().text), "still here");
}

TEST(Log, AWriteFailureDisablesTheFileBeforeTellingTheUserOnce) {
    qv::THeadlessPlatform platform;
    TLog log;
    ASSERT_TRUE(log.OpenFileAt("/dev/full")); // nothing is buffered yet, so opening succeeds
    // /dev/full accepts the open but fails every write, so this first line written after opening
    // is the one that fails.
    log.Add(qv::llInfo, "this write fails");
    EXPECT_FALSE(log.FileOpen());
    log.Add(qv::llInfo, "memory only");
    ASSERT_EQ(platform.dialog.Shown().size(), 1u);
    EXPECT_EQ(platform.dialog.Shown()[0].text, "Could not write to logfile, logfile disabled.");
    EXPECT_EQ(platform.dialog.Shown()[0].caption, "Message");
    // The three lines are the failing line, the error about disabling the file, and the
    // memory-only line. The file is already closed when that error is logged, so logging it cannot
    // fail the file again, and only one dialog appears.
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(Body(log.Lines()[1].text), "Error: Could not write to logfile, logfile disabled.");
    EXPECT_EQ(log.ErrorCount(), 1);
}

TEST(Log, UnhandledErrorsAreLoggedOnOneLineAndShown) {
    qv::THeadlessPlatform platform;
    TLog log;
    log.HandleUnhandled("first\rsecond");
    // The logged line replaces the carriage return with a space and quotes the message, while the
    // dialog below shows the raw text after a fixed lead-in and a blank line.
    EXPECT_EQ(Body(log.Lines().back().text), "Error: Unhanded exception: \"first second\".");
    ASSERT_EQ(platform.dialog.Shown().size(), 1u);
    EXPECT_EQ(
        platform.dialog.Shown()[0].text,
        "A major error has accured, Please submit a bugreport. Fault information:\r\n\r\nfirst\rsecond");
}

// Observer that only counts its notifications, one per added line.
struct TCountingPanel : qv::ILogObserver {
    int count = 0;
    void LogLineAdded() override { ++count; }
};

// a is registered twice and b once. After b is removed only a hears the second line, and the
// duplicate registration still gives a one call per line.
TEST(Log, PanelsAreToldOfEveryLineUntilRemoved) {
    TLog log;
    TCountingPanel a, b;
    log.AddPanel(&a);
    log.AddPanel(&b);
    log.AddPanel(&a); // registering twice does not double the calls
    log.Add(qv::llInfo, "one");
    log.RemovePanel(&b);
    log.Add(qv::llInfo, "two");
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(b.count, 1);
}

// The global log pointed at a log of the test's own for one scope.
class TGlobalLog {
public:
    // Saves the current global log and installs the given one, which may be null. The destructor
    // puts the saved pointer back, so nested guards restore in reverse order.
    explicit TGlobalLog(TLog* log) : previous_(qv::Log) { qv::Log = log; }
    ~TGlobalLog() { qv::Log = previous_; }

private:
    // The pointer that was in effect before construction; the guard does not own it.
    TLog* previous_;
};

// Bodies of all lines in order, time stamps removed.
std::vector<std::string> Bodies(const TLog& log) {
    std::vector<std::string> list;
    for (const auto& l : log.Lines())
        list.push_back(Body(l.text));
    return list;
}

// A block writes its opening line and indents. When it leaves scope it writes Done. or Error:
// Failed. one level in and unindents. Done. is the default end; TBlockEnd::Failed makes Failed.
// the default unless SetOk(true) is called, and Fail() forces it. The two failures here give an
// error count of 2.
TEST(LogBlock, ClosesWithDoneOrFailedAsMarkedWhenTheScopeEnds) {
    TLog log;
    TGlobalLog global(&log);
    {
        // The message goes through the same placeholder filling as FormatMsg, so %1 becomes a.
        qv::TLogBlock block(qv::llInfo, "Loading \"%1\".", {"a"});
        qv::Log->Add(qv::llDetail, "inside");
    }
    {
        qv::TLogBlock block(qv::llInfo, "Saving.", qv::TBlockEnd::Failed);
        {
            qv::TLogBlock inner(qv::llDetail, "Inner.");
            inner.Fail();
        }
        block.SetOk(true);
    }
    {
        qv::TLogBlock block(qv::llInfo, "Writing.", qv::TBlockEnd::Failed);
    }
    EXPECT_EQ(Bodies(log), (std::vector<std::string>{"Loading \"a\".", ".inside", ".Done.", "Saving.",
                                                     ".Inner.", "..Error: Failed.", ".Done.", "Writing.",
                                                     ".Error: Failed."}));
    EXPECT_EQ(log.Depth(), 0);
    EXPECT_EQ(log.ErrorCount(), 2);
}

// Close ends a block at once with Done., and later Close calls and the destructor add nothing.
// CloseWith ends it with a line of the given level and text instead of Done.
TEST(LogBlock, ClosesOnceEarlyOrWithItsOwnLine) {
    TLog log;
    TGlobalLog global(&log);
    {
        qv::TLogBlock block(qv::llInfo, "First.");
        block.Close();
        EXPECT_FALSE(block.IsOpen());
        qv::Log->Add(qv::llInfo, "after");
        block.Close();
    }
    {
        qv::TLogBlock block(qv::llInfo, "Second.");
        block.CloseWith(qv::llError, "refused");
        block.Close();
    }
    EXPECT_EQ(Bodies(log),
              (std::vector<std::string>{"First.", ".Done.", "after", "Second.", ".Error: refused"}));
    EXPECT_EQ(log.Depth(), 0);
}

// With no global log the block opens nothing, and Fail and the destructor have no effect. The
// block remembers that it never opened, so a log installed inside its scope gets no closing line.
TEST(LogBlock, DoesNothingWithoutAGlobalLog) {
    TGlobalLog global(nullptr);
    {
        qv::TLogBlock block(qv::llInfo, "Nobody hears this.");
        EXPECT_FALSE(block.IsOpen());
        block.Fail();
    }
    TLog log;
    {
        qv::TLogBlock block(qv::llInfo, "Opened without a log.");
        qv::Log = &log; // a log made later does not receive the end of a block it never saw open
    }
    qv::Log = nullptr;
    EXPECT_TRUE(log.Lines().empty());
}

// Logger returns the installed log. With none it returns a log that discards everything: no lines,
// no counts, no panel calls, no dialogs, and OpenFileAt fails without creating the file.
TEST(Logger, HandsOutTheInstalledLogOrOneThatKeepsNothing) {
    qv::THeadlessPlatform platform;
    TLog log;
    {
        TGlobalLog global(&log);
        EXPECT_EQ(&qv::Logger(), &log);
    }
    TGlobalLog global(nullptr);
    TLog& none = qv::Logger();
    ASSERT_TRUE(none.Discards());
    TCountingPanel panel;
    none.AddPanel(&panel);
    none.Add(qv::llError, "unheard", qv::liOpen);
    none.HandleUnhandled("unheard too");
    qvtest::TTempDir dir;
    EXPECT_FALSE(none.OpenFileAt((dir / "never.txt").string()));
    EXPECT_FALSE(std::filesystem::exists(dir / "never.txt"));
    EXPECT_TRUE(none.Lines().empty());
    EXPECT_EQ(none.ErrorCount(), 0);
    EXPECT_EQ(panel.count, 0);
    EXPECT_TRUE(platform.dialog.Shown().empty());
    EXPECT_FALSE(log.Discards());
}

// A block given a log writes and closes there and leaves the global log alone.
TEST(LogBlock, EndsInTheLogItWasGiven) {
    TLog given, installed;
    TGlobalLog global(&installed);
    {
        qv::TLogBlock block(given, qv::llInfo, "Checking.");
        block.Fail();
    }
    EXPECT_EQ(Bodies(given), (std::vector<std::string>{"Checking.", ".Error: Failed."}));
    EXPECT_TRUE(installed.Lines().empty());
}

// Only the warning and error levels have a prefix.
TEST(Log, LevelPrefixes) {
    EXPECT_STREQ(qv::LogLevelPrefix(qv::llDetail), "");
    EXPECT_STREQ(qv::LogLevelPrefix(qv::llInfo), "");
    EXPECT_STREQ(qv::LogLevelPrefix(qv::llWarning), "Warning: ");
    EXPECT_STREQ(qv::LogLevelPrefix(qv::llError), "Error: ");
}

} // namespace
