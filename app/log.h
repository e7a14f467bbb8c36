#pragma once
// The program's single log: every line of the run in memory, a time-stamped file in the log folder,
// block indentation, warning and error counters, and the handler of otherwise unhandled errors.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qv {

enum TLogLevel : int { llDetail = 0, llInfo = 1, llWarning = 2, llError = 3 };

// Indent actions: 0 none; 1 opens a block after the line; 2 closes a block after the line;
// 3 writes the line alone one level deeper.
enum TLogIndent : int { liNone = 0, liOpen = 1, liClose = 2, liOnce = 3 };

struct TLogLine {
    std::string text; // the formatted line: "hh:nn:ss:zzz | " + dots + prefix + message
    int level;
};

// A view of the lines (log panels); told after every new line.
class ILogObserver {
public:
    virtual ~ILogObserver() = default;
    virtual void LogLineAdded() = 0;
};

// A warning or error that a load or save found: its log level and its text as the log line carries it
// after the level's prefix. Loads hand these back to their callers; the log gets its lines from them.
struct TLoadProblem {
    int level;
    std::string text;
};

// Fills %1, %2, ... with the values in order, every occurrence, one value after another.
std::string FormatMsg(const std::string& format, const std::vector<std::string>& values);

class TLog {
public:
    // Width of the time part and its separator, which log panels cut off to hide the time.
    static constexpr size_t kTimeWidth = 15;
    static constexpr int kDefaultMaxLogFileCount = 16;

    TLog();
    // A log that discards everything: what Logger() hands out while no log is installed.
    struct TDiscarding {};
    explicit TLog(TDiscarding);
    ~TLog();
    TLog(const TLog&) = delete;
    TLog& operator=(const TLog&) = delete;

    void Add(int level, const std::string& message, int indent = liNone);
    void AddFmt(int level, const std::string& format, int indent, const std::vector<std::string>& values);
    void Unindent() { --depth_; }
    void Done();
    void Failed();
    void DoneOrFailed(bool ok);
    void DoneOrUnindent(bool ok, bool unindentOnFailure);
    void FailedUnlessOk(bool ok);

    // The folder of the log files (ends with "/") and how many of them to keep.
    void SetLogFolder(const std::string& folder) { folder_ = folder; }
    const std::string& LogFolder() const { return folder_; }
    void SetMaxLogFileCount(int count) { maxFiles_ = count; }
    // Opens "logFile-<yyyymmddhhnnsszzz>.txt" in the log folder, writes the lines so far, prunes old files.
    bool OpenFile();
    // Opens the given file as the log file (OpenFile's second half); used by OpenFile and by tests.
    bool OpenFileAt(const std::string& path);
    void RemoveOldFiles();
    bool FileOpen() const { return file_ != nullptr; }
    const std::string& FileName() const { return fileName_; }

    void AddPanel(ILogObserver* panel);
    void RemovePanel(ILogObserver* panel);
    void ShowMessage(const std::string& text);

    // The handler of errors that no code caught: logs them on one line and tells the user.
    void HandleUnhandled(const std::string& message);

    const std::vector<TLogLine>& Lines() const { return lines_; }
    int ErrorCount() const { return errorCount_; }
    int WarningCount() const { return warningCount_; }
    int Depth() const { return depth_; }
    bool Discards() const { return discard_; }

private:
    void WriteToFile(const std::string& line);
    void CloseFile();

    std::vector<TLogLine> lines_;
    std::vector<ILogObserver*> panels_;
    int errorCount_ = 0, warningCount_ = 0, depth_ = 0;
    std::string folder_;
    int maxFiles_ = kDefaultMaxLogFileCount;
    std::FILE* file_ = nullptr;
    std::string fileName_;
    bool discard_ = false;
};

// The installed log; empty before start-up creates it and after shut-down frees it. Code that writes
// asks Logger() instead, which never fails.
extern TLog* Log;

// The installed log, or a log that discards everything when there is none.
TLog& Logger();

// "Warning: ", "Error: " or nothing: what a line of the level starts with after its indentation.
const char* LogLevelPrefix(int level);

// One block of a log for a scope: the constructor writes the opening line, and the block ends with
// "Done." or "Failed." (whichever was marked last; the caller chooses the start) when the scope ends
// or Close is called. The block ends in the log it opened in (the installed one unless given).
enum class TBlockEnd { Done, Failed };
class TLogBlock {
public:
    TLogBlock(int level, const std::string& text, TBlockEnd end = TBlockEnd::Done);
    TLogBlock(int level, const std::string& format, const std::vector<std::string>& values,
              TBlockEnd end = TBlockEnd::Done);
    TLogBlock(TLog& log, int level, const std::string& text, TBlockEnd end = TBlockEnd::Done);
    ~TLogBlock() { Close(); }
    TLogBlock(const TLogBlock&) = delete;
    TLogBlock& operator=(const TLogBlock&) = delete;

    void SetOk(bool ok) { ok_ = ok; }
    void Fail() { ok_ = false; }
    bool Ok() const { return ok_; }
    // Whether the block still waits for its end in a log that keeps lines.
    bool IsOpen() const { return open_ && !log_.Discards(); }
    // Ends the block now with "Done." or "Failed."; later calls and the destructor write nothing.
    void Close();
    // Ends the block now with the given line instead of "Done." or "Failed.".
    void CloseWith(int level, const std::string& text);

private:
    TLog& log_;
    bool open_ = true;
    bool ok_;
};

// "hh:nn:ss:zzz" and "yyyymmddhhnnsszzz" of a moment in local time.
std::string LogTimeOfDay(std::chrono::system_clock::time_point t);
std::string LogFileStamp(std::chrono::system_clock::time_point t);

} // namespace qv
