#pragma once
// The registry of qvx commands. Each command lives in its own file; the table in qvx_commands.cpp
// lists them in the order `qvx help` shows them.

#include "ldraw/ld_library.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace qvx {

enum ExitCode : int { kOk = 0, kFailed = 1, kUsage = 2 };

struct TContext {
    std::vector<std::string> args; // the words after the command's name
    bool json = false;             // --json was given
    std::string home;              // --home DIR or QUARVENITH_HOME, empty when neither
    std::ostream& out;
    std::ostream& err;

    // Reports a failed operation as the one line "error: ..." and returns kFailed.
    int Fail(const std::string& message) const;
    // Reports wrong usage with the command's usage line and returns kUsage.
    int Usage(const std::string& message) const;
    // For a --library given on the command line: -1 when it names a folder, else the error line and
    // kFailed (an empty value means "not given").
    int CheckLibraryFolder(const std::string& folder) const;
    // Takes "--library DIR" (or "--library=DIR") out of `args`: -1 when absent or naming a folder,
    // else the exit code of the usage or error line it printed. Only an LDraw folder is checked.
    int TakeLibraryOption(std::string& folder, bool ldrawFolder = true);
    std::string usage; // filled in by the dispatcher
};

using THandler = int (*)(TContext& ctx);

struct TCommand {
    const char* name;    // one or two words, e.g. "paths" or "xml check"
    const char* usage;   // arguments after the name, e.g. "FILE [OUT]"
    const char* summary; // one line for `qvx help`
    THandler run;
};

const std::vector<TCommand>& Commands();

// The process log for one command: made for the command unless one exists (tests run commands
// in-process under their own log), and freed with it. Prints the lines logged since it began (or since
// the last print), without their time.
class TScopedLog {
public:
    TScopedLog();
    ~TScopedLog();
    TScopedLog(const TScopedLog&) = delete;
    TScopedLog& operator=(const TScopedLog&) = delete;
    void Print(std::ostream& out, const char* indent = "");
    // Starts the lines Print looks at from here.
    void Mark();

private:
    bool own_;
    size_t first_ = 0;
};

// The LDraw library as the program sets it up from the user's configuration, its folder taken from
// `library`, else LDRAWDIR, else the configuration; verbose as configured.
qv::TLDLibrarySettings LDrawSettingsFor(const std::string& library);

// A string as a JSON string literal (quoted and escaped), for --json output. Bytes that are not UTF-8
// become U+FFFD and control characters are escaped, so the output always parses.
std::string JsonText(const std::string& s);

// Runs qvx with the given arguments (argv[0] excluded); returns the exit code.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// Runs `command`; an exception it lets out (running out of memory among them) ends as one line
// "error: ..." on `err` and kFailed, never as an abort.
int RunCaught(const std::function<int()>& command, std::ostream& err);

// Command handlers, one file each.
int CmdPaths(TContext& ctx);
int CmdXmlCheck(TContext& ctx);
int CmdXmlFormat(TContext& ctx);
int CmdLangCheck(TContext& ctx);
int CmdConfigCheck(TContext& ctx);
int CmdConfigWrite(TContext& ctx);
int CmdLDrawColors(TContext& ctx);
int CmdProjectInfo(TContext& ctx);
int CmdPackageCheck(TContext& ctx);
int CmdPackageResave(TContext& ctx);
int CmdPartInfo(TContext& ctx);
int CmdSugDBInfo(TContext& ctx);
int CmdSugDBGenerate(TContext& ctx);
int CmdActorPose(TContext& ctx);
int CmdAnimEval(TContext& ctx);
int CmdAnimNewDemo(TContext& ctx);
int CmdAnimBenchPackage(TContext& ctx);
int CmdAnimRender(TContext& ctx);
int CmdExportPovray(TContext& ctx);
int CmdExportLDraw(TContext& ctx);
int CmdExportGif(TContext& ctx);
int CmdExportBmp(TContext& ctx);
int CmdExportVideo(TContext& ctx);
int CmdLDrawInfo(TContext& ctx);
int CmdLDrawLoadAll(TContext& ctx);
int CmdRender(TContext& ctx);
int CmdScriptCheck(TContext& ctx);
int CmdScriptRun(TContext& ctx);
int CmdScriptDump(TContext& ctx);

} // namespace qvx
