/*
 * Implements the program log. Add formats each line with the time of day, indentation dots and a
 * level prefix, keeps it in memory, counts warnings and errors, writes it to the open file and
 * notifies the registered panels. OpenFile opens the file later, replays every line kept so far
 * and then prunes the oldest log files. A write failure closes the file before it is reported
 * through Add and a message box, so that report cannot fail again. The first normal log hooks
 * std::terminate, so an uncaught exception is logged before the abort.
 */
#include "app/log.h"

#include "app/key_text.h"
#include "app/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace qv {

TLog* Log = nullptr;

// Falls back to one function-local discarding log, so code can log before start-up installs Log
// and after shut-down clears it.
TLog& Logger() {
    static TLog discarding{TLog::TDiscarding{}};
    return Log ? *Log : discarding;
}

namespace {

const char* const kWriteFailed = "Could not write to logfile, logfile disabled.";

// Splits a moment into local calendar fields and the milliseconds within its second; before the
// epoch the remainder comes out negative and is shifted into 0..999.
std::tm LocalTime(std::chrono::system_clock::time_point t, int& millis) {
    const auto since = t.time_since_epoch();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
    millis = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since - secs).count());
    if (millis < 0) millis += 1000;
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return tm;
}

// Writes only the last two decimal digits, zero-padded: 5 gives "05" and 123 gives "23". Put3 does
// the same for three digits, so 7 milliseconds becomes "007".
void Put2(std::string& s, int v) {
    s += static_cast<char>('0' + v / 10 % 10);
    s += static_cast<char>('0' + v % 10);
}

void Put3(std::string& s, int v) {
    s += static_cast<char>('0' + v / 100 % 10);
    Put2(s, v % 100);
}

// The log that owns the terminate hook, and the hook it replaced.
TLog* g_hookOwner = nullptr;
std::terminate_handler g_previousTerminate = nullptr;

// The pending exception, if any, is rethrown only to read its what() text, so a non-standard
// exception, or a terminate with none pending, is logged as "unknown error". The previous handler
// runs next, and abort follows in case it returns.
void OnTerminate() {
    if (g_hookOwner) {
        std::string what = "unknown error";
        if (std::exception_ptr ep = std::current_exception()) {
            try {
                std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
        }
        g_hookOwner->Add(llError, FormatMsg("Unhanded exception: \"%1\".", {what}));
    }
    if (g_previousTerminate) g_previousTerminate();
    std::abort();
}

} // namespace

const char* LogLevelPrefix(int level) {
    switch (level) {
    case llWarning:
        return "Warning: ";
    case llError:
        return "Error: ";
    default:
        return "";
    }
}

// Substitutes one placeholder at a time over the whole text, so "%1 of %2" with {"3", "5"} gives
// "3 of 5"; text inserted for %1 is searched again for %2 and later placeholders.
std::string FormatMsg(const std::string& format, const std::vector<std::string>& values) {
    std::string text = format;
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string placeholder = "%" + std::to_string(i + 1);
        std::string out;
        size_t pos = 0;
        for (size_t hit; (hit = text.find(placeholder, pos)) != std::string::npos;
             pos = hit + placeholder.size())
            out.append(text, pos, hit - pos).append(values[i]);
        out.append(text, pos, std::string::npos);
        text = std::move(out);
    }
    return text;
}

std::string LogTimeOfDay(std::chrono::system_clock::time_point t) {
    int ms;
    std::tm tm = LocalTime(t, ms);
    std::string s;
    Put2(s, tm.tm_hour);
    s += ':';
    Put2(s, tm.tm_min);
    s += ':';
    Put2(s, tm.tm_sec);
    s += ':';
    Put3(s, ms);
    return s;
}

std::string LogFileStamp(std::chrono::system_clock::time_point t) {
    int ms;
    std::tm tm = LocalTime(t, ms);
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets; the fixed-width fields after
    // the year keep stamps sortable as text.
    std::string s = std::to_string(tm.tm_year + 1900);
    Put2(s, tm.tm_mon + 1);
    Put2(s, tm.tm_mday);
    Put2(s, tm.tm_hour);
    Put2(s, tm.tm_min);
    Put2(s, tm.tm_sec);
    Put3(s, ms);
    return s;
}

// Only the first log constructed owns the terminate hook, and only that log's destructor puts the
// previous handler back.
TLog::TLog() {
    if (!g_hookOwner) {
        g_hookOwner = this;
        g_previousTerminate = std::set_terminate(OnTerminate);
    }
}

TLog::TLog(TDiscarding) : discard_(true) {}

TLog::~TLog() {
    if (g_hookOwner == this) {
        std::set_terminate(g_previousTerminate);
        g_hookOwner = nullptr;
    }
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void TLog::Add(int level, const std::string& message, int indent) {
    if (discard_) return;
    // liOnce raises the depth before the line and lowers it after, so that line alone sits one
    // level deeper. liOpen and liClose act after the line, so an opening line stays at the outer
    // depth while a closing line is written inside the block.
    if (indent == liOnce) ++depth_;
    std::string line = LogTimeOfDay(std::chrono::system_clock::now());
    line += " | ";
    if (depth_ > 0) line.append(static_cast<size_t>(depth_), '.');
    line += LogLevelPrefix(level);
    line += message;
    lines_.push_back({line, level});
    if (indent == liOpen) ++depth_;
    if (indent == liClose || indent == liOnce) --depth_;
    if (level == llWarning) ++warningCount_;
    if (level == llError) ++errorCount_;
    if (file_) WriteToFile(line);
    // Panels are walked over a copy, so an observer may add or remove panels from LogLineAdded.
    for (ILogObserver* panel : std::vector<ILogObserver*>(panels_))
        panel->LogLineAdded();
}

void TLog::WriteToFile(const std::string& line) {
    bool ok = std::fwrite(line.data(), 1, line.size(), file_) == line.size() &&
              std::fwrite("\r\n", 1, 2, file_) == 2 && std::fflush(file_) == 0;
    if (ok) return;
    // Disable the file before telling the user: anything that logs while the dialog is up must not
    // fail again and open another dialog.
    CloseFile();
    Add(llError, kWriteFailed);
    ShowMessage(kWriteFailed);
}

void TLog::CloseFile() {
    if (!file_) return;
    std::FILE* f = file_;
    file_ = nullptr;
    std::fclose(f); // errors ignored: the file is being given up anyway
}

void TLog::AddFmt(int level, const std::string& format, int indent, const std::vector<std::string>& values) {
    Add(level, FormatMsg(format, values), indent);
}

void TLog::Done() {
    Add(llInfo, "Done.", liClose);
}
void TLog::Failed() {
    Add(llError, "Failed.", liClose);
}
void TLog::DoneOrFailed(bool ok) {
    ok ? Done() : Failed();
}

void TLog::DoneOrUnindent(bool ok, bool unindentOnFailure) {
    if (ok)
        Done();
    else if (unindentOnFailure)
        Unindent();
}

void TLog::FailedUnlessOk(bool ok) {
    if (!ok) Add(llError, "Failed.", liOnce);
}

TLogBlock::TLogBlock(TLog& log, int level, const std::string& text, TBlockEnd end)
    : log_(log), ok_(end == TBlockEnd::Done) {
    log_.Add(level, text, liOpen);
}

TLogBlock::TLogBlock(int level, const std::string& text, TBlockEnd end)
    : TLogBlock(Logger(), level, text, end) {}

TLogBlock::TLogBlock(int level, const std::string& format, const std::vector<std::string>& values,
                     TBlockEnd end)
    : TLogBlock(Logger(), level, FormatMsg(format, values), end) {}

// The open_ flag lets the block end once, whichever of Close, CloseWith or the destructor comes
// first.
void TLogBlock::Close() {
    if (!open_) return;
    open_ = false;
    log_.DoneOrFailed(ok_);
}

void TLogBlock::CloseWith(int level, const std::string& text) {
    if (!open_) return;
    open_ = false;
    log_.Add(level, text, liClose);
}

bool TLog::OpenFile() {
    std::error_code ec;
    // Errors from creating the folder are ignored here; a folder that could not be made shows up
    // as fopen failing in OpenFileAt.
    std::filesystem::create_directories(folder_, ec);
    // Two runs started in the same millisecond must not truncate each other's log: take the next free stamp.
    auto now = std::chrono::system_clock::now();
    std::string path;
    for (int i = 0; i < 1000; ++i) {
        path = folder_ + "logFile-" + LogFileStamp(now + std::chrono::milliseconds(i)) + ".txt";
        if (!std::filesystem::exists(path, ec)) break;
    }
    bool ok = OpenFileAt(path);
    // Pruning runs after the open, whether or not it succeeded, so a newly opened file is among
    // the names counted.
    RemoveOldFiles();
    return ok;
}

bool TLog::OpenFileAt(const std::string& path) {
    if (discard_) return false;
    CloseFile();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    file_ = f;
    fileName_ = path;
    // Replays every line logged before the file opened, so the file starts with the whole run so
    // far.
    for (const TLogLine& l : lines_) {
        if (!file_) break;
        if (std::fwrite(l.text.data(), 1, l.text.size(), file_) != l.text.size() ||
            std::fwrite("\r\n", 1, 2, file_) != 2) {
            WriteToFile(l.text); // reports the failure the one way it is reported
            break;
        }
    }
    // A failed flush after the replay is handled like a write failure: the file is closed before
    // the error is logged and shown.
    if (file_ && std::fflush(file_) != 0) {
        CloseFile();
        Add(llError, kWriteFailed);
        ShowMessage(kWriteFailed);
    }
    return file_ != nullptr;
}

void TLog::RemoveOldFiles() {
    if (discard_) return;
    namespace fs = std::filesystem;
    Add(llInfo, "Removing old logfiles.", liOpen);
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder_.empty() ? "." : folder_, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        // 12 is the length of "logFile-" plus ".txt"; only names with that prefix and suffix are
        // candidates.
        if (name.size() >= 12 && name.rfind("logFile-", 0) == 0 &&
            name.compare(name.size() - 4, 4, ".txt") == 0)
            names.push_back(name);
    }
    // Fixed-width stamps make text order equal time order, so the oldest files come first.
    std::sort(names.begin(), names.end());
    // At least the file being written stays; it is never a candidate for deletion.
    const size_t keep = static_cast<size_t>(std::max(1, maxFiles_));
    const std::string current = fs::path(fileName_).filename().string();
    int deleted = 0;
    bool failed = false;
    size_t remaining = names.size();
    // Deletes oldest first until at most keep names remain: with 18 files and keep 16, the first
    // two go. The current file is skipped without being counted down, and the first failed unlink
    // stops pruning.
    for (const std::string& name : names) {
        if (remaining <= keep) break;
        if (file_ && name == current) continue;
        if (::unlink((folder_ + name).c_str()) != 0) {
            failed = true;
            break;
        }
        ++deleted;
        --remaining;
    }
    if (failed)
        Add(llError, "Error while deleting old logfiles.", liClose);
    else if (deleted == 0)
        Add(llInfo, "Nothing to do.", liClose);
    else
        AddFmt(llInfo, "Deleted %1 oldest logfile(s), keeping only last %2.", liClose,
               {std::to_string(deleted), std::to_string(keep)});
}

void TLog::AddPanel(ILogObserver* panel) {
    if (discard_) return;
    if (std::find(panels_.begin(), panels_.end(), panel) == panels_.end()) panels_.push_back(panel);
}

void TLog::RemovePanel(ILogObserver* panel) {
    panels_.erase(std::remove(panels_.begin(), panels_.end(), panel), panels_.end());
}

void TLog::ShowMessage(const std::string& text) {
    if (discard_) return;
    ShowNotice(TextOfKeyOr("Message", "Message"), text);
}

void TLog::HandleUnhandled(const std::string& message) {
    if (discard_) return; // nobody to report to
    // Carriage returns become spaces so the log entry stays on one line; the message box still
    // gets the text unchanged after its introduction.
    std::string oneLine = message;
    std::replace(oneLine.begin(), oneLine.end(), '\r', ' ');
    Add(llError, FormatMsg("Unhanded exception: \"%1\".", {oneLine}));
    std::string intro = TextOfKeyOr(
        "ErrAccessViolation", "A major error has accured, Please submit a bugreport. Fault information:");
    ShowMessage(intro + "\r\n\r\n" + message);
}

} // namespace qv
