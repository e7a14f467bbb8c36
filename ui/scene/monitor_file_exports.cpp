// The monitor's file exports: LDraw frames and MPD, and the export rectangle's pictures as a GIF, a BMP
// series or a video. The settings are the monitor's own (kept in the window's stored state, which the
// project saves), the run goes through the progress window, and questions are message boxes.

#include "ui/scene/monitor_window.h"

#include "anim/animation.h"
#include "anim/cameras.h"
#include "anim/output_path.h"
#include "app/key_text.h"
#include "app/platform.h"
#include "export/frame_export.h"
#include "export/ldraw_export.h"
#include "foundation/path_utils.h"
#include "foundation/xml_document.h"
#include "model/package.h"
#include "ui/common/resource_images.h"
#include "ui/export/frame_export_dialogs.h"

#include <QAction>
#include <QImage>

#include <cstring>

namespace qv {

namespace ex = exporter;

namespace {

// Converts with QString::fromStdString, which reads the bytes as UTF-8.
QString Qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The output-path macros: the package's folder and name stand for the project's.
// Runs `run` in the progress window titled "Exporting" and says how it ended.
template <class TResult>
TResult RunWithProgress(const std::function<TResult(ex::IPovExportQuestions&)>& run) {
    // Filled inside the task; the message below reads its error and cancelled fields, and the
    // caller gets it back.
    TResult result;
    // The window may be null, so the same body runs with or without a progress service. Questions
    // asked during the export go to the platform's dialog, tied to that window.
    auto task = [&](IProgressWindow* window) {
        TQtExportQuestions questions(Platform().dialog, window);
        result = run(questions);
    };
    // Without a progress service the export runs directly, and its questions have no window.
    if (IProgress* progress = Platform().progress)
        progress->RunWithProgress(TextOfKeyOr("Exporting", "Exporting"),
                                  [&](IProgressWindow& window) { task(&window); });
    else
        task(nullptr);
    // An error text comes before cancellation, and cancellation before success, so a cancelled run
    // that also reported an error shows the error.
    const std::string text =
        !result.error.empty() ? result.error
        : result.cancelled    ? TextOfKeyOr("ExportCanceld", "The export was cancelled.")
                           : TextOfKeyOr("ExportCompletedSuccessfully", "The export completed successfully.");
    // The outcome is shown only when a message dialog exists; the result is returned either way.
    if (IMessageDialog* dialog = Platform().dialog)
        dialog->Show(TextOfKeyOr("Information", "Information"), text, Buttons({TMsgButton::Ok}));
    return result;
}

} // namespace

// Looks through the monitor's window states for the monitor stored state whose live pointer is
// this window's state. Returns nullptr when the monitor is gone or no stored state has been linked
// yet (StateAttached links it).
TKQXMLElement* TFrmeMonitorWindow::StoredWindowElement() const {
    if (TMonitor* monitor = Monitor())
        for (int i = 0; i < monitor->WindowStateCount(); ++i)
            if (auto* stored = dynamic_cast<TMonitorStoredState*>(monitor->WindowStateAt(i));
                stored && stored->live.lock() == state_)
                return stored->Element();
    return nullptr;
}

void TFrmeMonitorWindow::LoadFileExportSettings() {
    // Created on first use. The flag below stops later calls from reloading and overwriting
    // settings edited in the dialogs.
    if (!exportSettings_) exportSettings_ = std::make_unique<TFileExportSettings>();
    TFileExportSettings& s = *exportSettings_;
    if (s.loaded) return;
    s.loaded = true;
    // The configuration gives the defaults; the window's stored elements, read next, override
    // them.
    if (Config) {
        s.ldr = ex::LdrSettingsOf(*Config);
        s.gif = ex::GifSettingsOf(*Config);
        s.bmp = ex::BmpSettingsOf(*Config);
    }
    if (TKQXMLElement* window = StoredWindowElement()) {
        // false: a missing element is not created, so a window without saved settings keeps the
        // configuration values.
        if (TKQXMLElement* e = ex::MonitorLdrElement(*window, false))
            ex::ExchangeLdrSettings(*e, true, s.ldr);
        if (TKQXMLElement* e = ex::MonitorGifElement(*window, false))
            ex::ExchangeGifSettings(*e, true, s.gif);
        if (TKQXMLElement* e = ex::MonitorBmpElement(*window, false))
            ex::ExchangeBmpSettings(*e, true, s.bmp);
    }
    // The video file has a default of its own, with the project-folder and project-name macros
    // expanded at export time.
    if (s.videoFile.empty()) s.videoFile = ":prjDir:/exports/video/:prjName:.mp4";
}

void TFrmeMonitorWindow::StoreFileExportSettings() {
    // Nothing is written before a stored state is linked or before the settings are loaded.
    // Otherwise each element is created if missing and then written (false is the write
    // direction).
    TKQXMLElement* window = StoredWindowElement();
    if (!window || !exportSettings_) return;
    ex::ExchangeLdrSettings(*ex::MonitorLdrElement(*window, true), false, exportSettings_->ldr);
    ex::ExchangeGifSettings(*ex::MonitorGifElement(*window, true), false, exportSettings_->gif);
    ex::ExchangeBmpSettings(*ex::MonitorBmpElement(*window, true), false, exportSettings_->bmp);
}

void TFrmeMonitorWindow::BuildFileExportCommands() {
    NewCommand("actExpLDR", Qs(TextOfKeyOr("ExportToLDraw", "Export to LDraw...")), QKeySequence(), [this] {
        ExportLDraw();
    })->setIcon(CommandIcon("RC_24_MONEXPLDR"));
    NewCommand("actExpGIF", Qs(TextOfKeyOr("ExportToGIF", "Export to GIF...")), QKeySequence(), [this] {
        // The numbers 0, 1 and 2 are cast straight to TfrmFrameBufferExport::TKind in
        // ExportPictures, so they follow that enum's order.
        ExportPictures(0);
    })->setIcon(CommandIcon("RC_24_MONEXPGIF"));
    NewCommand("actExpBMP", Qs(TextOfKeyOr("ExportToBMP", "Export to BMP files...")), QKeySequence(), [this] {
        ExportPictures(1);
    })->setIcon(CommandIcon("RC_24_MONEXPBMP"));
    NewCommand("actExpVideo", Qs(TextOfKeyOr("ExportToVideo", "Export to video...")), QKeySequence(),
               [this] { ExportPictures(2); });
}

void TFrmeMonitorWindow::UpdateFileExportCommands() {
    // The pictures are the export rectangle's: GIF, BMP and video work in the frame-buffer export mode;
    // the LDraw export writes the scene and works outside it.
    const bool on = state_->exportFrame.Active();
    const bool hasAnimation = animation_.As<TAnimation>() != nullptr;
    // Both groups also need an animation. LDraw is enabled exactly when the picture commands are
    // not, so one group is enabled whenever an animation exists.
    for (const char* name : {"actExpGIF", "actExpBMP", "actExpVideo"})
        commands_.at(name)->setEnabled(on && hasAnimation);
    commands_.at("actExpLDR")->setEnabled(!on && hasAnimation);
}

void TFrmeMonitorWindow::ExportLDraw() {
    TAnimation* animation = animation_.As<TAnimation>();
    if (!animation) return;
    LoadFileExportSettings();
    // The camera is taken once, when the dialog opens, and every export from this dialog uses it.
    TCamera* camera = state_->Selected() ? state_->Selected()->GetCamera() : nullptr;
    TfrmExportLDR dialog(
        exportSettings_->ldr,
        [&](const ex::TLdrExportSettings& settings) {
            ex::TLdrExportJob job;
            job.settings = settings;
            // The macros are expanded in the job's copy, so the settings passed in keep their
            // macros.
            ex::ExpandLdrSettings(job.settings, ExportNamesOf(*animation));
            job.animation = animation;
            job.library = panel_ ? panel_->Library() : nullptr;
            job.currentCamera = camera;
            const ex::TLdrExportResult r = RunWithProgress<ex::TLdrExportResult>(
                [&](ex::IPovExportQuestions& q) { return ex::ExportLDraw(job, q); });
            return r.ok;
        },
        this);
    dialog.exec();
    // Written back however the dialog ended.
    StoreFileExportSettings();
}

void TFrmeMonitorWindow::ExportPictures(int kind) {
    TAnimation* animation = animation_.As<TAnimation>();
    // The pictures are grabbed from the panel, so without it there is nothing to export.
    if (!animation || !panel_) return;
    LoadFileExportSettings();
    TFileExportSettings& s = *exportSettings_;
    const auto dialogKind = static_cast<TfrmFrameBufferExport::TKind>(kind);
    TfrmFrameBufferExport dialog(
        dialogKind, s.gif, s.bmp, s.videoFile,
        [&] {
            const TOutputPathNames names = ExportNamesOf(*animation);
            ex::TFrameExportJob job;
            job.animation = animation;
            // BMP writes a series into a folder with a prefix. The video shares the GIF range,
            // loop and overwrite question; only its file name is separate.
            if (dialogKind == TfrmFrameBufferExport::TKind::Bmp) {
                job.format = ex::TFrameFormat::Bmp;
                job.range = s.bmp.exportRange;
                job.path = ex::ExpandFolder(s.bmp.dir, names);
                job.prefix = s.bmp.prefix;
                job.overwriteMode = s.bmp.overwriteMode;
            } else {
                const bool gif = dialogKind == TfrmFrameBufferExport::TKind::Gif;
                job.format = gif ? ex::TFrameFormat::Gif : ex::TFrameFormat::Video;
                job.range = s.gif.exportRange;
                job.path = ex::ExpandFile(gif ? s.gif.fileName : s.videoFile, names);
                job.loop = s.gif.loop;
                // GIF keeps a yes/no question flag, mapped here onto the overwrite modes; BMP
                // stores the mode itself.
                job.overwriteMode = s.gif.askOverwrite ? TOverwriteMode::Ask : TOverwriteMode::Overwrite;
            }
            // Called for each frame. It fills a tightly packed RGB buffer of width × height × 3
            // bytes, or sets the error and returns false when the grab fails.
            job.grab = [this](ex::TRgbImage& picture, std::string& error) {
                const QImage image = panel_->GrabExportFrame().convertToFormat(QImage::Format_RGB888);
                if (image.isNull()) {
                    error = "The monitor's export rectangle could not be drawn.";
                    return false;
                }
                picture.width = image.width();
                picture.height = image.height();
                picture.rgb.resize(static_cast<size_t>(image.width()) * image.height() * 3);
                // Copied row by row because QImage pads each scan line to a multiple of 4 bytes: a
                // 5-pixel row has 15 bytes of colour in a 16-byte line.
                for (int y = 0; y < image.height(); ++y)
                    std::memcpy(&picture.rgb[static_cast<size_t>(y) * image.width() * 3],
                                image.constScanLine(y), static_cast<size_t>(image.width()) * 3);
                return true;
            };
            const ex::TFrameExportResult r = RunWithProgress<ex::TFrameExportResult>(
                [&](ex::IPovExportQuestions& q) { return ex::ExportFrameBuffer(job, q); });
            // Repaints the panel once the run is over.
            panel_->update();
            return r.ok;
        },
        this);
    dialog.exec();
    StoreFileExportSettings();
}

} // namespace qv
