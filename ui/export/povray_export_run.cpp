/*
 * Drives one POV-Ray export of a monitor, from the dialog to the finished render.
 * ExportMonitorToPovray builds the options record from the window state, the session options or
 * the configuration, opens the dialog with RunPovrayExport as its run, and stores the options back
 * once the dialog closes. RunPovrayExport writes the scene inside one progress window, with
 * TStudioPovQuestions answering the exporter's questions. When Launch applies, it builds a job
 * with RenderJobFor and renders locally or on Slurm in a second progress window. Each outcome is
 * reported in a notice or question box.
 */
#include "ui/export/povray_export_run.h"

#include "anim/animation.h"
#include "app/config.h"
#include "app/key_text.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "export/povray_files.h"
#include "foundation/process.h"
#include "foundation/text_utils.h"
#include "model/object_data.h"
#include "ui/common/progress_window.h"
#include "ui/common/qt_platform.h"
#include "ui/export/povray_export_dialog.h"
#include "ui/export/povray_pages.h"
#include "ui/export/povray_settings.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <chrono>
#include <future>
#include <memory>

namespace qv {

using namespace exporter;

namespace {

// Replaces only the first occurrence of each "%N" with the Nth value, counting from 1, e.g. "%1 of
// %2" with {"3", "10"} gives "3 of 10". A mark with no value stays as it is.
std::string Fill(std::string text, const std::vector<std::string>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string mark = "%" + std::to_string(i + 1);
        if (const size_t p = text.find(mark); p != std::string::npos) text.replace(p, mark.size(), values[i]);
    }
    return text;
}

TMsgButton Ask(const std::string& text, TMsgButtons buttons) {
    IMessageDialog* dialog = Platform().dialog;
    // Without a dialog nobody can agree: the run stops as if cancelled.
    return dialog ? dialog->Show(KeyText(mkPOVRayExport), text, buttons) : TMsgButton::Cancel;
}

// Any button other than Yes, No or All counts as Cancel.
TPovAnswer AnswerOf(TMsgButton b) {
    switch (b) {
    case TMsgButton::Yes:
        return TPovAnswer::Yes;
    case TMsgButton::No:
        return TPovAnswer::No;
    case TMsgButton::All:
        return TPovAnswer::All;
    default:
        return TPovAnswer::Cancel;
    }
}

// The notes of a run (materials that were guessed, ...) in a text window with one Close button.
void ShowNotes(const std::vector<std::string>& notes, QWidget* owner) {
    // Modal and on the stack: exec blocks until Close, and the child widgets belong to the dialog
    // and go with it.
    QDialog dialog(owner);
    dialog.setObjectName("frmNotes");
    dialog.setWindowTitle(ToQt(KeyText(mkNotes)));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QPlainTextEdit(&dialog);
    text->setReadOnly(true);
    text->setPlainText(ToQt(JoinText(notes, "\n")));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* close = buttons->addButton(ToQt(KeyText(mkClose)), QDialogButtonBox::AcceptRole);
    close->setObjectName("btnClose");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.resize(640, 420);
    dialog.exec();
}

// With the default wording, done 3 and total 10 give "POV-Ray is rendering: 3 of 10 frames done."
std::string RenderingText(int done, int total) {
    return Fill(TextOfKeyOr("PovRenderingFrames", "POV-Ray is rendering: %1 of %2 frames done."),
                {std::to_string(done), std::to_string(total)});
}

} // namespace

// ---- Questions ------------------------------------------------------------------------------------------

TPovAnswer TStudioPovQuestions::AskClearFolder(const std::string& folder) {
    // The folder takes the place of %1 in the question. Yes, No and Cancel map one to one through
    // AnswerOf.
    return AnswerOf(Ask(Fill(KeyText(mkSureYouWantToClearDir), {folder}),
                        Buttons({TMsgButton::Yes, TMsgButton::No, TMsgButton::Cancel})));
}

TPovAnswer TStudioPovQuestions::AskOverwrite(const std::string& path) {
    // All is offered so that one answer can cover the later files as well.
    return AnswerOf(Ask(Fill(KeyText(mkFileExistsOverwrite), {path}),
                        Buttons({TMsgButton::Yes, TMsgButton::No, TMsgButton::All, TMsgButton::Cancel})));
}

void TStudioPovQuestions::Progress(const std::string& text, int position, int maximum) {
    // Without a progress window, progress is dropped and ShouldContinue answers true.
    if (!progress_) return;
    progress_->SetMax(maximum);
    // A maximum of zero or less means the step has no count, so only the text is shown.
    if (maximum > 0)
        progress_->SetProgress(text, position);
    else
        progress_->SetText(text);
}

bool TStudioPovQuestions::ShouldContinue() {
    return !progress_ || progress_->ShouldContinue();
}

// ---- The run --------------------------------------------------------------------------------------------

TPovRenderJob RenderJobFor(const TPovrayOptions& expanded, const TPovExportResult& exported,
                           const std::string& povrayExe) {
    TPovRenderJob job;
    job.folder = expanded.dir;
    job.iniFile = exported.iniFile;
    job.sceneFile = exported.scriptFile;
    job.povrayExe = PovrayProgram(povrayExe);
    job.firstFrame = 1;
    // Frames are numbered from 1. An export that reports 0 frames still gets frame 1 as its last
    // frame.
    job.lastFrame = std::max(exported.frames, 1);
    if (!exported.iniFile.empty()) {
        // With an INI file the render settings are in it, so only the user's extra parameters go
        // on the command line, after trimming and splitting.
        job.extraArguments = SplitParameterTemplate(Trim(expanded.cmdParams), "");
    } else {
        // Without an INI the render settings travel as arguments; the scene is named by the job.
        for (std::string& a : CommandLineArguments(expanded, exported.frames))
            if (!a.starts_with("+I")) job.extraArguments.push_back(std::move(a));
    }
    return job;
}

TPovStudioResult RunPovrayExport(const TPovMonitorExport& e, const TPovrayOptions& expanded, bool onSlurm,
                                 QWidget* owner) {
    TPovStudioResult out;
    TPovExportJob job;
    job.options = expanded;
    // With no configuration, the program path stays empty.
    job.povrayExe = e.config ? e.config->povrayExe : std::string();
    TPovSampleInput& sample = job.script.sample;
    sample.animation = e.animation;
    sample.library = e.library;
    sample.currentCamera = e.currentCamera;
    sample.currentIsOutput = e.currentIsOutput;
    // The environment range is the frame on show, written in static form.
    sample.dynamic = expanded.exportRange != TExportRange::Environment;
    sample.intervalOnly = expanded.exportRange == TExportRange::Interval;
    job.script.info = e.info;
    // The scene takes the monitor's aspect ratio, in place of whatever e.info carried.
    job.script.info.aspectRatio = e.aspect;
    // POV-Ray is started below, with progress, rather than left running on its own.
    // Without POV-Ray the files are still written; starting it is what cannot be done.
    const bool povrayMissing = ValidPovrayProgram(e.config).empty();
    // A requested launch is dropped when POV-Ray is missing. The success notice below then adds
    // the missing-program text.
    const bool launch = expanded.launch && !povrayMissing;
    // The exporter gets a launcher that does nothing and reports success, so the exporter itself
    // does not start anything.
    job.launcher = [](const TPovLaunch&, std::string&) { return true; };

    TfrmProgress exporting(ToQt(KeyText(mkExporting)), owner);
    // The questions report into the same window that runs the export, so that window's Cancel is
    // what ShouldContinue reads.
    TStudioPovQuestions questions(&exporting);
    // Script generation reports per column. Returning false lets the generator stop as soon as
    // Cancel is pressed.
    sample.progress = [&exporting](int column, int count) {
        exporting.SetMax(count);
        exporting.SetProgress(KeyText(mkGeneratingScript), column);
        return exporting.ShouldContinue();
    };
    // The lambda writes out.exported by reference, and the result is read after Run returns.
    exporting.Run([&](IProgressWindow&) { out.exported = ExportPovray(job, questions); });
    const TPovExportResult& r = out.exported;
    // A cancel counts whether the exporter noticed it or only the window recorded it.
    out.cancelled = r.cancelled || exporting.Cancelled();
    if (!r.ok || out.cancelled) {
        // The exporter's own error comes first, then the cancel text, then a generic failure.
        out.message = !r.error.empty() ? r.error
                      : out.cancelled  ? KeyText(mkExportCanceld)
                                       : std::string("The export failed.");
        ShowNotice(KeyText(mkPOVRayExport), out.message);
        return out;
    }
    // Notes are shown only after a successful export, before any rendering starts.
    if (!r.notes.empty()) ShowNotes(r.notes, owner);
    // Without a launch, the run succeeds once the files are written.
    if (!launch) {
        out.ok = true;
        out.message = KeyText(mkExportCompletedSuccessfully);
        if (expanded.launch) out.message += "\n\n" + KeyText(mkPovrayMainExeMissingOrInvalid);
        ShowNotice(KeyText(mkPOVRayExport), out.message);
        return out;
    }

    // POV-Ray renders the frames into the export folder.
    const TPovRenderJob render = RenderJobFor(expanded, r, job.povrayExe);
    // The frame count is inclusive, e.g. frames 1 to 24 give 24. It is at least 1 because
    // lastFrame is.
    const int total = render.lastFrame - render.firstFrame + 1;
    TfrmProgress rendering(ToQt(TextOfKeyOr("PovRendering", "Rendering with POV-Ray")), owner);
    bool stopped = false;
    rendering.Run([&](IProgressWindow& window) {
        window.SetMax(total);
        window.SetProgress(onSlurm
                               ? TextOfKeyOr("PovSubmitting", "Submitting the frames to the Slurm cluster...")
                               : RenderingText(0, total),
                           0);
        // The renderer reports done and all. The callback updates the bar and stores a Cancel in
        // stopped, which is read once Run has returned.
        const TPovProgress progress = [&](int done, int all) {
            window.SetMax(all);
            window.SetProgress(RenderingText(done, all), done);
            stopped = !window.ShouldContinue();
            return !stopped;
        };
        out.rendered = onSlurm ? RenderOnSlurm(render, progress) : RenderLocal(render, progress);
    });
    // Set even when the render fails or is cancelled: it only records that rendering was
    // attempted.
    out.renderedFrames = true;
    const TPovRenderResult& rr = out.rendered;
    const std::string folder = expanded.dir;
    // The number of frames actually written, used in both the cancel text and the success text.
    const std::string written = std::to_string(rr.framesWritten.size());
    // The cancel is tested before the error, so a cancelled render reports its partial count
    // rather than a failure.
    if (stopped || rendering.Cancelled()) {
        out.cancelled = true;
        out.message =
            Fill(TextOfKeyOr("PovRenderCanceled", "Rendering was cancelled. %1 of %2 frames are in \"%3\"."),
                 {written, std::to_string(total), folder});
        ShowNotice(KeyText(mkPOVRayExport), out.message);
        return out;
    }
    if (!rr.ok) {
        // Falls back on the generic launch-failed text when the renderer gave no error.
        out.message = rr.error.empty() ? KeyText(mkPovrayLaunchFailed) : rr.error;
        ShowNotice(KeyText(mkPOVRayExport), out.message);
        return out;
    }
    out.ok = true;
    out.message =
        KeyText(mkExportCompletedSuccessfully) + "\n\n" +
        Fill(TextOfKeyOr("PovRenderDone", "POV-Ray rendered %1 frames into \"%2\". Open the folder?"),
             {written, folder});
    // Success does not depend on the answer. Only Yes opens the folder in the desktop's file
    // manager.
    if (Ask(out.message, Buttons({TMsgButton::Yes, TMsgButton::No})) == TMsgButton::Yes)
        QDesktopServices::openUrl(QUrl::fromLocalFile(ToQt(folder)));
    return out;
}

// ---- The command ----------------------------------------------------------------------------------------

bool ExportMonitorToPovray(TPovMonitorExport& e, QWidget* owner) {
    // Both the configuration and the animation are required. Without either, nothing opens and
    // false is returned.
    if (!e.config || !e.animation) return false;
    TConfig& config = *e.config;
    // Without POV-Ray the scene can still be written; the user hears why it will not be rendered.
    if (ValidPovrayProgram(&config).empty())
        ShowNotice(KeyText(mkPOVRayExport), KeyText(mkPovrayMainExeMissingOrInvalid));
    // The window state comes first, then the session options, then the configuration's options.
    TPovrayOptions options = e.windowState      ? MonitorPovrayOptions(e.windowState, config)
                             : e.sessionOptions ? *e.sessionOptions
                                                : ConfigPovrayOptions(config);
    TPovPageContext context;
    context.config = &config;
    context.monitorAspect = e.aspect;
    // names points into e, which outlives the dialog, so the pages can expand path macros in their
    // preview.
    context.names = &e.names;
    // Only this command offers Slurm. Without offerSlurm, the launch page hides the Slurm box.
    context.offerSlurm = true;
    bool finished = false;
    // The run captures dialog, so the progress windows and notices are owned by it. finished
    // records whether the last run succeeded.
    TfrmPOVRayExport dialog(
        options, ConfigPovrayOptions(config), context,
        [&](const TPovrayOptions& expanded, bool onSlurm) {
            finished = RunPovrayExport(e, expanded, onSlurm, &dialog).ok;
            return finished;
        },
        owner);
    // Whether a Slurm cluster answers is found out while the dialog is open.
    auto slurm =
        std::make_shared<std::future<bool>>(std::async(std::launch::async, [] { return SlurmAvailable(); }));
    auto* poll = new QTimer(&dialog);
    QObject::connect(poll, &QTimer::timeout, &dialog, [&dialog, poll, slurm] {
        // A zero wait polls without blocking. Until the answer is ready, each tick does nothing.
        if (slurm->wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        // Stopped before get, since a std::future's get may be called only once.
        poll->stop();
        // An empty reason marks Slurm as usable. Otherwise the reason becomes the Slurm box's
        // tooltip and the box stays disabled.
        if (auto* page = dialog.PageOf<TPovLaunchPage>())
            page->SetSlurmState(slurm->get()
                                    ? std::string()
                                    : TextOfKeyOr("PovSlurmUnavailable",
                                                  "Slurm is not available here: its programs (sbatch, "
                                                  "squeue, sinfo) are missing or no controller answers."));
    });
    // Polls every 50 ms on the GUI thread, so the page is only touched from that thread.
    poll->start(50);
    dialog.exec();
    poll->stop();
    // The monitor keeps what the pages show, whether the dialog was cancelled or not.
    if (e.windowState)
        StoreMonitorPovrayOptions(*e.windowState, options, config);
    else if (e.sessionOptions)
        *e.sessionOptions = options;
    // True only when the last run handed over by the dialog succeeded. Cancelling without a run
    // gives false.
    return finished;
}

} // namespace qv
