/*
 * Runs one qvx invocation. Run registers the package classes and calls RunCommand under RunCaught,
 * so any exception ends as one "error:" line. RunCommand takes the global options out of the
 * arguments, finds the table entry whose name words begin what is left, builds a TContext with the
 * remaining words and the entry's usage line, and calls its handler. After the command returns,
 * Run flushes `out`, so output that could not be written still fails the run. The file also holds
 * the helpers that handlers share: JSON string escaping, the scoped process log, and the
 * `--library` option.
 */
#include "apps/qvx/qvx_commands.h"

#include "apps/qvx/text_layout.h"

#include "anim/animation.h"
#include "app/config.h"
#include "app/log.h"
#include "app/paths.h"
#include "app/version.h"
#include "rig/rig_classes.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <new>
#include <ostream>
#include <string_view>

namespace qvx {

// Declared here rather than in qvx_commands.h; the table below needs it, and its definition is in
// cmd_input.cpp.
int CmdInputList(TContext& ctx); // cmd_input.cpp

// The table is built once, on the first call, and lives for the rest of the process. Its order is
// the order `qvx help` prints. RunCommand also scans it in this order and takes the first entry
// whose name words all match. A one-word name placed ahead of a two-word name with the same first
// word would therefore hide the longer one.
const std::vector<TCommand>& Commands() {
    static const std::vector<TCommand> table = {
        {"paths", "", "show the program folder, the data root and the log folder", CmdPaths},
        {"xml check", "FILE", "parse an XML file and print \"ok\" or the parse error", CmdXmlCheck},
        {"xml format", "FILE [OUT]", "rewrite an XML file in the program's layout (to OUT or stdout)",
         CmdXmlFormat},
        {"lang check", "[FILE]", "load a language file as start-up does and list what is missing",
         CmdLangCheck},
        {"input list", "[--json]",
         "list the joysticks found (name, id, axes, buttons, hats) and the configured joystick profiles",
         CmdInputList},
        {"config check", "[FILE] [--monitor X,Y,W,H]...",
         "load a config.xml as start-up does and print the log of the load", CmdConfigCheck},
        {"config write", "[FILE] OUT [--monitor X,Y,W,H]...",
         "load a config.xml (or the defaults), validate it and write it as shut-down does", CmdConfigWrite},
        {"ldraw colors", "[--library DIR]",
         "load the configured material files and list the colour table (with --json as an array)",
         CmdLDrawColors},
        {"package check", "FILE.qpk [--library DIR]",
         "load a package as the program does and print the load's log, its items and the problems found",
         CmdPackageCheck},
        {"package resave", "IN.qpk OUT.qpk",
         "load a package and save it to OUT through the program's save path", CmdPackageResave},
        {"part info", "FILE.qpk [--library DIR]",
         "list a package's parts with their LDraw files, triangle and quad counts, points and bones",
         CmdPartInfo},
        {"sugdb info", "FILE.qsp [--library DIR] [--json]",
         "list a suggestion package's parts with their LDraw files (found or missing), their points and the "
         "load's warnings",
         CmdSugDBInfo},
        {"sugdb generate", "LIBRARY --out FILE.qsp",
         "make a suggestion package from an LDraw library: points on the studs, tubes and Technic holes and "
         "pins of its bricks, plates, tiles, slopes, beams, pins, hinges and minifig parts",
         CmdSugDBGenerate},
        {"actor pose",
         "PACKAGE --actor NAME [--set JOINT=ax,ay,az[,mx,my,mz]]... [--free] [--ldr OUT.ldr] [--library DIR]",
         "pose an actor of a package (other joints at rest) and print each part's matrix, or write an LDraw "
         "file (with the sub-models it names); values are held to each joint's free axes and ranges, and "
         "listed when clipped, unless --free",
         CmdActorPose},
        {"anim eval",
         "FILE --animation NAME [--frames FIRST:LAST] [--element PATH]... [--all] [--json] [--bench]",
         "evaluate an animation of a package (.qpk) or project (.qpj) frame by frame as the studio plays it "
         "and print the elements' values (as many as fit the terminal's width unless --element or --all "
         "chooses them; --element outputCamera adds the name of each frame's output camera), or with --bench "
         "the frames evaluated per second over about two seconds",
         CmdAnimEval},
        {"anim bench-package",
         "OUT.qpk [--variables N] [--actions N] [--channels N] [--scripts N] | OUT.qpk --follow "
         "[--followers N] [--references N]",
         "write a package whose animation \"Bench\" has N variables (200) and N actions (400) of every "
         "generated kind on N channels (20), and N script actions (0) on channels of their own, for anim "
         "eval --bench; with --follow, N characters (20) following a leader and a sequence referenced N times "
         "(50) with item maps instead",
         CmdAnimBenchPackage},
        {"anim new-demo", "FOLDER [--library DIR]",
         "write the demo project (a minifigure walking and waving, a turning camera, two lights, a monitor) "
         "into FOLDER, its minifig made of the starter library's parts (or DIR's)",
         CmdAnimNewDemo},
        {"anim render",
         "FILE --animation NAME --out DIR [--frames FIRST:LAST] [--camera NAME] [--size WxH] [--detail "
         "full|moving] "
         "[--library DIR]",
         "render frames of an animation off-screen, evaluated as anim eval does, through the output camera "
         "(or "
         "the named one) with the animation's lights, to DIR/frame_NNNN.png (in full detail, or with "
         "--detail "
         "moving as a playing monitor draws them)",
         CmdAnimRender},
        {"export povray",
         "FILE --animation NAME --monitor NAME --out DIR [--frames FIRST:LAST] [--render] [--jobs N] [--slurm] "
         "[--library DIR]",
         "write the POV-Ray scene script, INI and batch files of what a monitor of the animation shows, with the "
         "monitor's POV-Ray options (else the configuration's), over the whole animation or the --frames "
         "window; with --render render them with POV-Ray on every core (--jobs N processes), with --slurm as a "
         "Slurm array job",
         CmdExportPovray},
        {"export ldraw",
         "FILE --animation NAME --monitor NAME --out DIR [--frames FIRST:LAST | --range all|interval|environment] "
         "[--library DIR]",
         "write what a monitor of the animation shows as LDraw files, one per frame, with the LDraw files they "
         "use and spring files (and an MPD when the monitor's settings ask for one), into DIR",
         CmdExportLDraw},
        {"export gif",
         "FILE --animation NAME --monitor NAME --out FILE.gif [--frames FIRST:LAST | --range "
         "all|interval|environment] [--size WxH] [--library DIR]",
         "write the monitor's picture of the animation as an animated GIF (a palette per frame, the monitor's "
         "loop setting), drawn off-screen at WxH (640 wide at the animation's aspect ratio)",
         CmdExportGif},
        {"export bmp",
         "FILE --animation NAME --monitor NAME --out DIR [--frames FIRST:LAST | --range "
         "all|interval|environment] [--size WxH] [--library DIR]",
         "write the monitor's picture of every frame as a BMP file, named by the monitor's prefix and the "
         "picture's number",
         CmdExportBmp},
        {"export video",
         "FILE --animation NAME --monitor NAME --out FILE.mp4|FILE.webm [--frames FIRST:LAST | --range "
         "all|interval|environment] [--size WxH] [--library DIR]",
         "write the monitor's picture of the animation as an MP4 (H.264) or WebM (VP9) video through ffmpeg",
         CmdExportVideo},
        {"ldraw info", "FILE [--library DIR] [--no-cache] [--log]",
         "load an LDraw file through the library and report its counts, references and totals", CmdLDrawInfo},
        {"ldraw load-all", "[--library DIR] [--cache] [--log]",
         "load every file of the library's parts/ and report failures, defects, time and memory",
         CmdLDrawLoadAll},
        {"render",
         "MODEL --out FILE.png [--size WxH] [--view front|back|left|right|top|bottom|iso] [--ortho] "
         "[--mode full|boxed|recBoxed|skeleton] [--library DIR] [--background RRGGBB] [--frames N] "
         "[--detail full|moving] [--actor NAME [--set JOINT=ax,ay,az[,mx,my,mz]]... [--free]]",
         "draw an LDraw model (or a posed actor of the package MODEL) off-screen, zoomed to fit, into a PNG "
         "(or time N frames, at most 3600, of a full turn, in the moving views' detail unless --detail full)",
         CmdRender},
        {"script check", "FILE",
         "compile a script as a script action does (with its @ constants) and print \"ok\" or the error's "
         "key, line, column and text",
         CmdScriptCheck},
        {"script run", "FILE [--runs N] [--const NAME=VALUE]... [--json]",
         "compile a script and run it N times (1), keeping its variables between runs as an animation does, "
         "with the host constants given (@NAME); print every declared variable's final value, or the "
         "run-time error",
         CmdScriptRun},
        {"script dump", "FILE", "compile a script and list its command stream and size", CmdScriptDump},
        {"project info", "FILE.qpj",
         "list a project's packages (found or missing), workspaces, desktops and bookmarks", CmdProjectInfo},
    };
    // A reference to the static table, valid for the whole process.
    return table;
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0 when it starts with none
// (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF or cut short).
size_t Utf8SequenceLength(std::string_view s) {
    // Bytes are read as unsigned so they compare against the ranges below. `s` must not be empty,
    // since b(0) is read unconditionally; JsonText only calls this with at least one byte left.
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    if (c < 0x80) return 1;
    size_t n;
    // For most lead bytes any continuation byte 0x80..0xBF may follow. The lead bytes below narrow
    // this range for the second byte only.
    unsigned char lo = 0x80, hi = 0xBF; // the range of the second byte
    // 0xC0 and 0xC1 are left out because they could only start an overlong two-byte form.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        // After 0xE0 a second byte below 0xA0 would encode a code point under U+0800 in three
        // bytes, which is overlong.
        if (c == 0xE0) lo = 0xA0;
        // After 0xED a second byte above 0x9F would give U+D800..U+DFFF, the surrogates.
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        // After 0xF0 a second byte below 0x90 is an overlong form under U+10000, and after 0xF4
        // one above 0x8F goes beyond U+10FFFF.
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        // Stray continuation bytes (0x80..0xBF), 0xC0, 0xC1 and 0xF5..0xFF never start a sequence.
        return 0;
    }
    // The size check comes first, so a sequence cut short at the end of the text is refused before
    // its missing bytes would be read.
    if (s.size() < n || b(1) < lo || b(1) > hi) return 0;
    // Bytes three and four, when present, only need the continuation pattern 10xxxxxx.
    for (size_t i = 2; i < n; ++i)
        if ((b(i) & 0xC0) != 0x80) return 0;
    return n;
}

} // namespace

std::string JsonText(const std::string& s) {
    // Names come from files as bytes: what is not UTF-8 becomes U+FFFD, so the output always parses.
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t n = Utf8SequenceLength(std::string_view(s).substr(i));
        if (n == 0) {
            // These are the three UTF-8 bytes of U+FFFD.
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so the next byte is tried as a new start. A bad byte
            // therefore never swallows a valid character after it.
            ++i;
            continue;
        }
        // The quote, the backslash and the control characters are all single-byte sequences here
        // (n is 1), so only `c` needs writing.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            // Copies the n bytes of a checked sequence unchanged.
            out.append(s, i, n);
        }
        i += n;
    }
    return out + "\"";
}

// The line goes to `err` only; nothing reaches `out`.
int TContext::Fail(const std::string& message) const {
    err << "error: " << message << '\n';
    return kFailed;
}

int TContext::CheckLibraryFolder(const std::string& folder) const {
    std::error_code ec;
    // -1 tells the caller to go on. An empty folder means the option was not given. The error_code
    // overload keeps a path that cannot be inspected from throwing, so it reports as "does not
    // exist". So does a path that names a plain file.
    if (folder.empty() || std::filesystem::is_directory(folder, ec)) return -1;
    return Fail("the LDraw folder \"" + folder + "\" does not exist");
}

// The log is owned only when no process log exists yet; an outer log, as under tests, is reused
// and left alone. first_ starts at the current line count, so lines logged before this object are
// never printed.
TScopedLog::TScopedLog() : own_(qv::Log == nullptr) {
    if (own_) qv::Log = new qv::TLog();
    first_ = qv::Log->Lines().size();
}

TScopedLog::~TScopedLog() {
    // Deletes only a log it created, and resets the global pointer so a later TScopedLog creates a
    // fresh one.
    if (!own_) return;
    delete qv::Log;
    qv::Log = nullptr;
}

// Each line is taken to start with a time stamp qv::TLog::kTimeWidth characters wide, and that
// prefix is cut off.
void TScopedLog::Print(std::ostream& out, const char* indent) {
    const auto& lines = qv::Log->Lines();
    for (size_t i = first_; i < lines.size(); ++i)
        out << indent << lines[i].text.substr(qv::TLog::kTimeWidth) << '\n';
    // Advancing first_ makes the next Print show only the lines logged after this one.
    first_ = lines.size();
}

// Lines logged before this call are skipped without being printed.
void TScopedLog::Mark() {
    first_ = qv::Log->Lines().size();
}

// The arguments are rebuilt without the option. If the option is given more than once, the last
// one wins. For example, {"a.qpk", "--library=/ld"} leaves folder "/ld" and args {"a.qpk"}. A
// trailing "--library" with no folder returns the usage code and leaves args unchanged.
int TContext::TakeLibraryOption(std::string& folder, bool ldrawFolder) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--library") {
            if (i + 1 >= args.size()) return Usage("--library needs a folder");
            folder = args[++i];
        } else if (a.rfind("--library=", 0) == 0) {
            // 10 is the length of "--library=".
            folder = a.substr(10);
        } else {
            rest.push_back(a);
        }
    }
    args = std::move(rest);
    // When the folder is not an LDraw one, it is taken as given without checking.
    return ldrawFolder ? CheckLibraryFolder(folder) : -1;
}

qv::TLDLibrarySettings LDrawSettingsFor(const std::string& library) {
    // The user's configuration is loaded from the process's configuration folders, so the settings
    // match what the program itself would use. Only the LDraw folder is then replaced from
    // `library`.
    qv::TConfig config(qv::TConfigFolders::OfProcess());
    config.LoadConfig();
    config.UseLDrawDirOf(library);
    qv::TLDLibrarySettings s = qv::TLDLibrarySettings::FromConfig(config);
    // A one-shot tool neither watches files nor asks about the library's version.
    s.ldrawMonitorChanges = s.matMonitorChanges = s.checkVersion = false;
    return s;
}

int TContext::Usage(const std::string& message) const {
    // With an empty message only the usage lines are printed.
    if (!message.empty()) err << "qvx: " << message << '\n';
    // The first line is not indented. Continuation lines are indented by 11, the length of "usage:
    // qvx ", so they line up under the command's name. Bracketed option groups are kept whole on a
    // line where they fit, and the width is that of the terminal behind `err`.
    for (const std::string& line : WrapText("usage: qvx " + usage, OutputWidth(err), 0, 11, true))
        err << line << '\n';
    return kUsage;
}

namespace {

// Each command as its usage, then its description below it, both wrapped to the terminal's width.
int PrintHelp(std::ostream& out) {
    // Each synopsis starts at column 2 and continues at column 6. Each summary sits at column 10
    // on every line.
    const int width = OutputWidth(out);
    out << "usage: qvx [--home DIR] [--json] COMMAND [ARGS]\n"
        << "       qvx --version\n\n"
        << "commands:\n";
    auto entry = [&](const std::string& synopsis, const std::string& summary) {
        for (const std::string& line : WrapText(synopsis, width, 2, 6, true))
            out << line << '\n';
        for (const std::string& line : WrapText(summary, width, 10, 10))
            out << line << '\n';
    };
    // "help" has no table entry; RunCommand answers it before the table is searched.
    entry("help", "list the commands with what each does");
    for (const TCommand& c : Commands())
        entry(std::string(c.name) + (c.usage[0] ? " " : "") + c.usage, c.summary);
    out << "\noptions:\n"
        << "  --home DIR  the data root (same as QUARVENITH_HOME)\n"
        << "  --json      machine-readable output, where a command offers it\n"
        << "exit codes: 0 success, 1 the operation failed, 2 wrong usage\n";
    return kOk;
}

// How many words of `words` (starting at `from`) name the command `name`.
size_t MatchCommand(const std::vector<std::string>& words, size_t from, const std::string& name) {
    // The name is split at its spaces, and each piece must equal the next word from `from` on. A
    // mismatch or running out of words gives 0. For example, "xml check" against {"xml", "check",
    // "f.xml"} gives 2, but against {"xml"} gives 0.
    size_t n = 0, pos = 0;
    while (pos <= name.size()) {
        size_t end = name.find(' ', pos);
        if (end == std::string::npos) end = name.size();
        // The word count is checked before words[from + n] is read.
        if (from + n >= words.size() || words[from + n] != name.substr(pos, end - pos)) return 0;
        ++n;
        // After the last piece pos becomes name.size() + 1, which ends the loop.
        pos = end + 1;
    }
    return n;
}

} // namespace

namespace {

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> words;
    bool json = false;
    std::string home;
    // Global options may stand anywhere; everything else is the command and its arguments.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--json") {
            json = true;
        } else if (a == "--home" || a.rfind("--home=", 0) == 0) {
            if (a == "--home") {
                if (i + 1 >= args.size()) {
                    err << "qvx: --home needs a folder\n";
                    return kUsage;
                }
                home = args[++i];
            } else {
                home = a.substr(7);
            }
        } else if (a == "--version") {
            out << qv::kProductText << '\n';
            return kOk;
        } else {
            words.push_back(a);
        }
    }
    // With no command at all, the help goes to `err` and the run counts as wrong usage.
    if (words.empty()) {
        PrintHelp(err);
        return kUsage;
    }
    // Help is answered before --home takes effect, so asking for help never changes the
    // environment.
    if (words[0] == "help" || words[0] == "--help" || words[0] == "-h") return PrintHelp(out);
    // An overwrite value of 1 lets --home replace an inherited QUARVENITH_HOME. The change is
    // process-wide, so it outlasts this command when runs share a process. ctx.home below gets
    // only the --home value, and is empty without it.
    if (!home.empty()) setenv("QUARVENITH_HOME", home.c_str(), 1);

    for (const TCommand& c : Commands()) {
        size_t n = MatchCommand(words, 0, c.name);
        if (n == 0) continue;
        // The handler receives only the words after the matched name. The offset is cast to the
        // iterator's signed difference type.
        TContext ctx{std::vector<std::string>(words.begin() + static_cast<long>(n), words.end()),
                     json,
                     home,
                     out,
                     err,
                     std::string(c.name) + (c.usage[0] ? " " : "") + c.usage};
        return c.run(ctx);
    }
    // Only the first word is named, even when the unknown command was meant to be two words.
    err << "qvx: unknown command \"" << words[0] << "\"; try \"qvx help\"\n";
    return kUsage;
}

} // namespace

// Exceptions are caught from most to least specific, and every path other than a normal return
// gives kFailed.
int RunCaught(const std::function<int()>& command, std::ostream& err) {
    try {
        return command();
    } catch (const std::bad_alloc&) {
        // Nothing here may need much memory: what the command held is freed by now, but not more.
        err << "error: out of memory\n";
    } catch (const std::exception& e) {
        std::string what = e.what();
        // Newlines in the message become spaces, so the report stays one line.
        std::replace(what.begin(), what.end(), '\n', ' ');
        err << "error: " << what << '\n';
    } catch (...) {
        err << "error: the command failed unexpectedly\n";
    }
    return kFailed;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const int code = RunCaught(
        [&] {
            // Packages read and write their parts as the program does.
            qv::RegisterRigClasses();
            // Registration runs inside RunCaught, so a throw while registering is reported like
            // any other. It also runs for help and --version.
            qv::RegisterAnimClasses();
            return RunCommand(args, out, err);
        },
        err);
    // Output that did not reach its file (a full disk, a closed pipe) is a failure, whatever the command.
    errno = 0;
    out.flush();
    if (out) return code;
    const int e = errno;
    err << "error: could not write the output" << (e ? std::string(": ") + std::strerror(e) : "") << '\n';
    // A command's own failure code, such as kUsage, is kept; only a success is turned into
    // kFailed.
    return code == kOk ? kFailed : code;
}

} // namespace qvx
