/*
 * Runs one POV-Ray export. ExportPovray builds a TRun, which prepares the target folder through
 * the overwrite policy, writes the script, then the optional INI and batch files, and may start
 * POV-Ray, stopping at the first failure or cancellation. The script step samples the animation
 * and sets the frame count that the INI, batch and launch arguments read, so it has to come first.
 * Every step reports into result_, which Run returns with ok, cancelled and the message to show.
 * TPovPolicyAnswers answers from fixed values and records each question it is asked.
 */
#include "export/povray_export.h"

#include "app/key_text.h"
#include "app/log.h"
#include "export/export_policy.h"
#include "export/povray_files.h"
#include "export/povray_writer.h"
#include "foundation/path_utils.h"
#include "foundation/process.h"
#include "foundation/safe_write.h"
#include "foundation/text_utils.h"

#include <filesystem>

namespace qv::exporter {

namespace fs = std::filesystem;

TPovAnswer TPovPolicyAnswers::AskClearFolder(const std::string& folder) {
    asked.push_back("clear " + folder);
    return clearAnswer;
}

TPovAnswer TPovPolicyAnswers::AskOverwrite(const std::string& path) {
    // i is the number of overwrite questions asked before this one, so the answers are used in
    // turn: with {No, All}, the first question gets No and the second and every later one get All.
    const size_t i = std::count_if(asked.begin(), asked.end(),
                                   [](const std::string& a) { return a.starts_with("overwrite "); });
    asked.push_back("overwrite " + path);
    // With no answers configured, every file may be overwritten.
    if (overwriteAnswers.empty()) return TPovAnswer::Yes;
    return overwriteAnswers[std::min(i, overwriteAnswers.size() - 1)];
}

bool ClearFolder(const std::string& folder, std::string& error) {
    std::error_code ec;
    // An error from opening or advancing the iterator ends the loop and is reported after it with
    // the folder's name. A failure to remove an entry returns at once and names that entry.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        // A link is removed as a link: remove_all never follows one.
        fs::remove_all(p, ec);
        if (ec) {
            error = p.string() + ": " + ec.message();
            return false;
        }
    }
    if (ec) {
        error = folder + ": " + ec.message();
        return false;
    }
    return true;
}

namespace {

enum class TFileKind { Script, Ini, Batch };

class TRun {
public:
    TRun(TPovExportJob& job, IPovExportQuestions& q)
        : job_(job), o_(job.options), q_(q), policy_(job.options.overwriteMode, q) {}

    TPovExportResult Run() {
        TLogBlock block(llInfo, "Starting POV-Ray export.");
        q_.Progress(TextOfKeyOr("Initializing", "Initializing"), 0, 0);
        // The clear policy runs before anything is written. Each later step runs only if every
        // earlier one succeeded and the user has not cancelled.
        bool ok = policy_.PrepareFolder(o_.dir);
        if (ok && !Cancelled()) ok = GenerateFile(TFileKind::Script, "Generating POV-Ray script.");
        if (ok && !Cancelled() && o_.genINI) ok = GenerateFile(TFileKind::Ini, "Generating ini file.");
        if (ok && !Cancelled() && o_.genBAT) ok = GenerateFile(TFileKind::Batch, "Generating bat file.");
        if (ok && !Cancelled() && o_.launch) ok = Launch();
        // A cancellation counts as not ok even when every step returned true.
        result_.cancelled = Cancelled();
        result_.ok = ok && !result_.cancelled;
        if (result_.cancelled) {
            block.CloseWith(llInfo, "Operation canceled by user.");
        } else {
            if (result_.ok) q_.Progress(TextOfKeyOr("Done", "Done"), 0, 0);
            block.SetOk(result_.ok);
        }
        // A step's own error message is kept; the generic cancel text is used only when no step
        // set one.
        if (result_.error.empty() && result_.cancelled)
            result_.error = TextOfKeyOr("ExportCanceld", "The export was cancelled.");
        return result_;
    }

private:
    bool Cancelled() { return policy_.Cancelled(); }
    bool MayWrite(const std::string& path) { return policy_.MayWrite(path); }

    bool GenerateFile(TFileKind kind, const char* logText) {
        TLogBlock block(llInfo, logText);
        const std::string& name = kind == TFileKind::Script ? o_.fileName
                                  : kind == TFileKind::Ini  ? o_.iniName
                                                            : o_.batName;
        const std::string path = o_.dir + name;
        // A refusal from the overwrite policy fails the step without setting an error message
        // here.
        if (!MayWrite(path)) {
            block.Fail();
            return false;
        }
        std::error_code ec;
        // The is_directory check decides the outcome, not ec, so a folder that already exists
        // passes.
        fs::create_directories(o_.dir, ec);
        if (!fs::is_directory(o_.dir, ec)) {
            Logger().AddFmt(llError, "Could not create directory \"%1\".", liNone, {o_.dir});
            result_.error = KeyTextFilled("CouldNotCreateDir", "The folder \"%1\" could not be created.", {o_.dir});
            block.Fail();
            return false;
        }
        std::string text;
        if (kind == TFileKind::Script) {
            TPovLineWriter w;
            TPovScriptInput& in = job_.script;
            in.options = &o_;
            // Hooks the caller already set are kept; only the empty ones are bound to this run's
            // cancel and overwrite policy.
            if (!in.shouldContinue) in.shouldContinue = [this] { return !Cancelled(); };
            if (!in.allowOverwrite) in.allowOverwrite = [this](const std::string& p) { return MayWrite(p); };
            if (!in.sample.progress)
                in.sample.progress = [this](int column, int count) {
                    // With 10 frames, column 9 shows "Processing frame 10 of 10" at position 9 of
                    // maximum 9. Returning false stops the sampling.
                    q_.Progress(FillValues(TextOfKeyOr("ProcessingFrameNrOfCnt", "Processing frame %1 of %2"),
                                           {std::to_string(column + 1), std::to_string(count)}),
                                column, count - 1);
                    return !Cancelled();
                };
            std::string error;
            TPovrayScript script;
            if (!script.Build(in, w, error)) {
                // An error caused by cancelling is not shown; Run supplies the cancel message
                // instead.
                if (!Cancelled()) result_.error = error;
                block.Fail();
                return false;
            }
            // The INI, batch and launch steps read frames_, so they depend on this script step
            // having run first.
            frames_ = script.FrameCount();
            result_.frames = frames_;
            result_.notes = w.notes;
            // The script and INI files use CRLF line ends.
            text = w.Text("\r\n");
            result_.scriptFile = path;
        } else if (kind == TFileKind::Ini) {
            TPovLineWriter w;
            w.lines = IniLines(o_, frames_);
            text = w.Text("\r\n");
            result_.iniFile = path;
        } else {
            TPovLineWriter w;
            w.lines = BatchLines(o_, frames_, job_.povrayExe);
            text = w.Text("\n"); // sh reads a CR as part of the last argument
            result_.batchFile = path;
        }
        Logger().AddFmt(llInfo, "Saving file \"%1\".", liNone, {path});
        std::string error;
        if (!SafeWriteFile(path, text, &error)) {
            Logger().AddFmt(llError, "Could not write file \"%1\".", liNone, {path});
            result_.error = KeyTextFilled("CouldNotWriteFile", "The file \"%1\" could not be written.", {path});
            block.Fail();
            return false;
        }
        // Execute permission is added for everyone. A failure to set the bits does not fail the
        // step.
        if (kind == TFileKind::Batch)
            fs::permissions(path, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                            fs::perm_options::add, ec);
        return true;
    }

    // POV-Ray is started directly with its argument list in the target folder, never through a shell.
    bool Launch() {
        TPovLaunch& l = result_.launch;
        l.program = PovrayProgram(job_.povrayExe);
        l.arguments = LaunchArguments(o_, frames_);
        l.folder = o_.dir;
        Logger().Add(llInfo, "Executing POV-Ray");
        Logger().Add(llDetail, "command:  " + l.program + " " + JoinText(l.arguments, " "));
        std::string error;
        bool ok;
        // A launcher set on the job replaces the real start, so a caller can inspect the
        // TPovLaunch without running POV-Ray. result_.launch holds the launch details in both
        // cases.
        if (job_.launcher) {
            ok = job_.launcher(l, error);
        } else {
            // The default start reports only whether the program could be started; POV-Ray's own
            // outcome is not waited for.
            const TRunResult r = RunProgram(l.program, l.arguments, l.folder, false);
            ok = r.started;
            error = r.error;
        }
        if (!ok) {
            Logger().Add(llError,
                         "Launch of POV-Ray failed." + (error.empty() ? std::string() : " " + error));
            result_.error =
                TextOfKeyOr("PovrayLaunchFailed",
                            "The POV-Ray program could not be started. Check its location in the settings.");
        }
        return ok;
    }

    TPovExportJob& job_;
    TPovrayOptions& o_;
    IPovExportQuestions& q_;
    TPovExportResult result_;
    TExportPolicy policy_;
    // Stays 1 until the script reports its frame count.
    int frames_ = 1;
};

} // namespace

TPovExportResult ExportPovray(TPovExportJob& job, IPovExportQuestions& questions) {
    return TRun(job, questions).Run();
}

} // namespace qv::exporter
