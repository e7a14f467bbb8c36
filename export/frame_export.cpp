/*
 * ExportFrameBuffer runs one frame-buffer export through a throwaway TFrameRun. It resolves the
 * frame range, then Prepare sets up the writer: an in-memory GIF encoder, an ffmpeg video writer,
 * or a BMP folder handled through the export policy. Each frame is then shown through the stepper,
 * drawn by the job's grab and passed to WriteFrame. Finish writes the GIF bytes or commits the
 * video only after the target's overwrite question. The cancel state lives in TExportPolicy and is
 * polled between frames, and a failed or cancelled run aborts the video writer before the result
 * is filled in.
 */
#include "export/frame_export.h"

#include "anim/animation.h"
#include "anim/playback.h"
#include "app/key_text.h"
#include "app/log.h"
#include "export/export_frames.h"
#include "export/export_policy.h"
#include "foundation/path_utils.h"
#include "foundation/safe_write.h"
#include "render/offscreen_gl.h" // WriteImageFile

#include <filesystem>
#include <memory>

namespace qv::exporter {

namespace fs = std::filesystem;

// The switch covers all three formats, so the empty text is returned only for a value outside the
// enum.
const char* FrameFormatKindText(TFrameFormat format) {
    switch (format) {
    case TFrameFormat::Gif:
        return "GIF file";
    case TFrameFormat::Bmp:
        return "BMP file(s)";
    case TFrameFormat::Video:
        return "video file";
    }
    return "";
}

namespace {

// Holds references to the job and the questions, so both must outlive Run; each instance is meant
// for one Run.
class TFrameRun {
public:
    TFrameRun(const TFrameExportJob& job, IPovExportQuestions& q)
        : job_(job), q_(q), policy_(job.overwriteMode, q) {}

    TFrameExportResult Run() {
        TAnimation& animation = *job_.animation;
        // ExportFrames turns the job's range or window into a count and may write an error into
        // result_.error; a zero count returns at once with ok still false and no log block opened.
        const TExportFrameRange range = ExportFrames(animation, job_.range, job_.window, result_.error);
        if (range.count == 0) return result_;
        n_ = range.count;
        fps_ = animation.Playback().Fps();
        // Every later path through Run closes this block with CloseWith, either as cancelled,
        // succeeded or failed.
        TLogBlock block(llInfo, "Starting %1 frame buffer export.", {FrameFormatKindText(job_.format)});
        bool ok = Prepare();
        if (ok && !Cancelled()) {
            TExportStepper stepper(animation, range);
            // The loop stops at the first failed frame or at a cancel. The progress text is
            // 1-based while the position is 0-based: i = 0 of n_ = 10 reads "Processing frame 1 of
            // 10" at position 0.
            for (int i = 0; ok && i < n_ && !Cancelled(); ++i) {
                q_.Progress(KeyTextFilled("ProcessingFrameNrOfCnt", "Processing frame %1 of %2",
                                          {std::to_string(i + 1), std::to_string(n_)}),
                            i, n_);
                stepper.Show(i);
                TRgbImage picture;
                std::string error;
                // A job without a grab counts as a failed drawing, and an empty error from the
                // grab is replaced by a generic message.
                if (!job_.grab || !job_.grab(picture, error)) {
                    result_.error =
                        error.empty() ? std::string("The monitor's picture could not be drawn.") : error;
                    Logger().Add(llError, "Failed.", 1);
                    ok = false;
                } else {
                    ok = WriteFrame(i, picture);
                }
            }
        }
        // Finish runs only when every frame went through and no cancel came, which is why a GIF
        // file is written only at the very end.
        if (ok && !Cancelled()) ok = Finish();
        // Abort stops ffmpeg and removes its temporary and log files, so a failed or cancelled
        // video leaves no partial output.
        if (video_ && (!ok || Cancelled())) video_->Abort();
        result_.cancelled = Cancelled();
        // A cancel makes the run fail even when every frame was already written.
        result_.ok = ok && !result_.cancelled;
        if (result_.cancelled) {
            q_.Progress(TextOfKeyOr("Canceld", "Cancelled"), n_, n_);
            block.CloseWith(llInfo, "Operation canceled by user.");
        } else {
            if (result_.ok) q_.Progress(TextOfKeyOr("Done", "Done"), n_, n_);
            block.CloseWith(result_.ok ? llInfo : llError,
                            result_.ok ? "Export completed successfully." : "Export failed.");
        }
        // A cancelled run always carries a message, but an earlier error such as a write failure
        // is kept instead.
        if (result_.error.empty() && result_.cancelled)
            result_.error = TextOfKeyOr("ExportCanceld", "The export was cancelled.");
        // BMP frames skipped by a No answer still count, because WriteFrame reports them as
        // success.
        result_.frames = result_.ok ? n_ : 0;
        return result_;
    }

private:
    bool Cancelled() { return policy_.Cancelled(); }

    bool FailDir(const std::string& folder) {
        Logger().AddFmt(llError, "Could not create directory \"%1\".", liNone, {folder});
        result_.error =
            KeyTextFilled("CouldNotCreateDir", "The folder \"%1\" could not be created.", {folder});
        return false;
    }

    // For GIF this only builds the encoder. For video it checks that ffmpeg can be found and
    // creates the file's folder. For BMP it builds and checks the prefix, lets the policy clear
    // the folder, and then creates the folder.
    bool Prepare() {
        switch (job_.format) {
        case TFrameFormat::Gif:
            // The delay comes from the playback rate: at 25 fps, GifDelayHundredths gives 40 ms,
            // which is 4 hundredths.
            gif_ = std::make_unique<TGifWriter>(GifDelayHundredths(fps_), job_.loop, job_.optimise);
            return true;
        case TFrameFormat::Video: {
            video_ = std::make_unique<TVideoWriter>(job_.ffmpeg);
            if (!video_->Available(result_.error)) return false;
            const std::string folder = fs::path(job_.path).parent_path().string();
            std::error_code ec;
            fs::create_directories(folder, ec);
            return fs::is_directory(folder, ec) || FailDir(folder);
        }
        case TFrameFormat::Bmp:
            break;
        }
        // Only the default prefix is lower-cased; a prefix the user typed is kept exactly as
        // given.
        prefix_ = job_.prefix.empty() ? TextOfKeyOr("Frame", "Frame") : job_.prefix;
        if (job_.prefix.empty())
            for (char& c : prefix_)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Checked before PrepareFolder, so an invalid prefix fails without clearing or creating
        // anything.
        if (!IsValidFileName(prefix_)) {
            result_.error = KeyTextFilled("InvalidFileName", "\"%1\" is not a valid file name.", {prefix_});
            return false;
        }
        if (!policy_.PrepareFolder(job_.path)) return false;
        std::error_code ec;
        fs::create_directories(job_.path, ec);
        if (!fs::is_directory(job_.path, ec)) return FailDir(job_.path);
        return true;
    }

    // GIF and video failures break out to the shared tail, which reports the writer's own error
    // text; BMP reports its own message.
    bool WriteFrame(int index, const TRgbImage& picture) {
        std::string error;
        switch (job_.format) {
        case TFrameFormat::Gif:
            Logger().AddFmt(llInfo, "Adding frame %1 to GIF.", liNone, {std::to_string(index)});
            if (gif_->Add(picture, error)) return true;
            break;
        case TFrameFormat::Video:
            // ffmpeg is started on the first frame because only then is the picture size known,
            // and that first size fixes the video's size.
            if (index == 0 &&
                !video_->Start(job_.path, VideoKindOf(job_.path), picture.width, picture.height, fps_, error))
                break;
            if (video_->Add(picture, error)) return true;
            break;
        case TFrameFormat::Bmp: {
            // job_.path is the folder path ending with a separator, so the numbered name is simply
            // appended to it.
            const std::string path = job_.path + NumberedName(prefix_, index, n_) + ".bmp";
            // A No skips this picture only.
            if (!policy_.MayWrite(path, false, llWarning)) return !Cancelled();
            Logger().AddFmt(llInfo, "Writing file \"%1\".", liNone, {path});
            if (WriteImageFile(path, picture.width, picture.height, picture.rgb)) {
                result_.files.push_back(path);
                return true;
            }
            result_.error =
                KeyTextFilled("CouldNotWriteFile", "The file \"%1\" could not be written.", {path});
            Logger().Add(llError, "Failed.", 1);
            return false;
        }
        }
        result_.error = error;
        Logger().Add(llError, "Failed.", 1);
        return false;
    }

    // The target file of a GIF or video: the overwrite question, its folder.
    bool TargetReady(const std::string& path) {
        std::error_code ec;
        // symlink_status treats a dangling link as an existing file, so it still goes through the
        // overwrite question. The folder is created only when nothing is at the path.
        if (fs::exists(fs::symlink_status(path, ec))) {
            // Progress shows "Waiting" while the overwrite question may be open.
            q_.Progress(TextOfKeyOr("Waiting", "Waiting"), n_, n_);
            return policy_.MayWrite(path);
        }
        const std::string folder = fs::path(path).parent_path().string();
        fs::create_directories(folder, ec);
        if (!fs::is_directory(folder, ec)) return FailDir(folder);
        return true;
    }

    // BMP frames were already written one by one. GIF and video are completed first and only then
    // checked against the target, so a refusal discards finished work rather than leaving a
    // partial file.
    bool Finish() {
        const std::string& path = job_.path;
        std::string error;
        if (job_.format == TFrameFormat::Bmp) return true;
        if (job_.format == TFrameFormat::Gif) {
            q_.Progress(TextOfKeyOr("Optimizing", "Optimizing"), n_, n_);
            Logger().Add(llInfo, "Optimizing GIF.");
            std::string bytes;
            if (!gif_->Finish(bytes, error)) {
                result_.error = error;
                return false;
            }
            // If the overwrite is refused here, the encoded bytes are simply dropped.
            if (!TargetReady(path)) return false;
            q_.Progress(TextOfKeyOr("SavingToFile", "Saving to file"), n_, n_);
            Logger().AddFmt(llInfo, "Writing file \"%1\".", liNone, {path});
            if (!SafeWriteFile(path, bytes, &error)) {
                result_.error =
                    KeyTextFilled("CouldNotSaveFile", "The file \"%1\" could not be saved.", {path});
                Logger().Add(llError, "Failed.", 1);
                return false;
            }
            result_.files.push_back(path);
            return true;
        }
        // Waits for ffmpeg to finish writing the temporary file; on failure the writer has already
        // removed that file.
        if (!video_->Finish(error)) {
            result_.error = error;
            Logger().Add(llError, "Failed.", 1);
            return false;
        }
        // A refusal here returns false, and Run's Abort then removes the finished temporary video.
        if (!TargetReady(path)) return false;
        Logger().AddFmt(llInfo, "Writing file \"%1\".", liNone, {path});
        // Commit renames the temporary file onto the target path.
        if (!video_->Commit(error)) {
            result_.error = KeyTextFilled("CouldNotSaveFile", "The file \"%1\" could not be saved.", {path});
            Logger().Add(llError, "Failed.", 1);
            return false;
        }
        result_.files.push_back(path);
        return true;
    }

    const TFrameExportJob& job_;
    IPovExportQuestions& q_;
    TExportPolicy policy_;
    TFrameExportResult result_;
    // The default fps_ of 25 is replaced by the playback rate in Run before any writer uses it.
    int n_ = 0, fps_ = 25;
    std::string prefix_;
    std::unique_ptr<TGifWriter> gif_;
    std::unique_ptr<TVideoWriter> video_;
};

} // namespace

TFrameExportResult ExportFrameBuffer(const TFrameExportJob& job, IPovExportQuestions& questions) {
    return TFrameRun(job, questions).Run();
}

} // namespace qv::exporter
