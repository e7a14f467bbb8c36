/*
 * Encodes animated GIFs with giflib into an in-memory string and writes videos by piping raw RGB
 * frames to an ffmpeg child process. TGifWriter opens the stream on its first Add, which writes
 * the screen descriptor and an optional loop extension. Each later Add writes a whole frame, only
 * the changed rectangle, or a one-pixel transparent frame; Finish closes the stream and hands over
 * the bytes. TVideoWriter is used in the order Start, Add for each frame, Finish, then Commit.
 * Start spawns ffmpeg, which writes a temporary file beside the target and sends its errors to a
 * log file. Abort, also run by the destructor, kills ffmpeg and removes both files.
 */
#include "export/picture_writers.h"

#include "foundation/child_process.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so that ffmpeg inherits this process's environment.
extern char** environ;

namespace qv::exporter {

namespace fs = std::filesystem;

// The rate is clamped to at least 1: 25 fps gives 40 ms and 30 fps gives lround(33.3) = 33 ms.
int GifFrameDelayMs(int fps) {
    return static_cast<int>(std::lround(1000.0 / std::max(fps, 1)));
}

// Rounded again to hundredths with a floor of 1. 30 fps gives 33 ms, so 3; 60 fps gives 17 ms, so
// 2; 1000 fps gives 1 ms, so 0 and then 1.
int GifDelayHundredths(int fps) {
    return std::max(1, static_cast<int>(std::lround(GifFrameDelayMs(fps) / 10.0)));
}

// ---- GIF
// ----------------------------------------------------------------------------------------------------

namespace {

// giflib's output callback. UserData is the &bytes_ given to EGifOpen, and returning the full
// length tells giflib that every byte was taken.
int WriteToString(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    return length;
}

std::string GifError(int code) {
    const char* text = GifErrorString(code);
    return std::string("GIF encoder: ") + (text ? text : "unknown error");
}

// DISPOSE_DO_NOT leaves each frame drawn over the previous one, which both the changed-rectangle
// frames and the transparent one-pixel frames depend on. The delay is in hundredths of a second.
bool PutControl(GifFileType* gif, int delay, int transparent) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = delay;
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    const size_t length = EGifGCBToExtension(&gcb, ext);
    return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), ext) == GIF_OK;
}

} // namespace

TGifWriter::TGifWriter(int delayHundredths, bool loop, bool optimise)
    : delay_(std::max(delayHundredths, 1)), loop_(loop), optimise_(optimise) {}

// Runs only if Finish never took over the stream; the encoded bytes are then discarded.
TGifWriter::~TGifWriter() {
    if (gif_) EGifCloseFile(gif_, nullptr);
}

// The GIF89 version is needed for the control and application extensions. The screen descriptor
// has no global colour map, so every frame carries its own local map.
bool TGifWriter::Open(int width, int height, std::string& error) {
    int code = 0;
    gif_ = EGifOpen(&bytes_, WriteToString, &code);
    if (!gif_) {
        error = GifError(code);
        return false;
    }
    EGifSetGifVersion(gif_, true);
    if (EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) != GIF_OK) {
        error = GifError(gif_->Error);
        return false;
    }
    if (loop_) {
        // NETSCAPE2.0: sub-block 1, loop count 0 (for ever).
        static const GifByteType kApp[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        static const GifByteType kLoop[] = {1, 0, 0};
        if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
            EGifPutExtensionBlock(gif_, sizeof kApp, kApp) != GIF_OK ||
            EGifPutExtensionBlock(gif_, sizeof kLoop, kLoop) != GIF_OK ||
            EGifPutExtensionTrailer(gif_) != GIF_OK) {
            error = GifError(gif_->Error);
            return false;
        }
    }
    return true;
}

// The rectangle is copied into separate r, g and b planes because GifQuantizeBuffer takes planes.
// For example, with an image width of 100 and x = 10, y = 5, pixel (0, 0) of the rectangle is read
// from offset (5 * 100 + 10) * 3 = 1530.
bool TGifWriter::PutFrame(const TRgbImage& image, int x, int y, int w, int h, std::string& error) {
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<GifByteType> r(pixels), g(pixels), b(pixels), indices(pixels);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const size_t from =
                (static_cast<size_t>(y + row) * image.width + static_cast<size_t>(x + col)) * 3;
            const size_t to = static_cast<size_t>(row) * w + static_cast<size_t>(col);
            r[to] = image.rgb[from];
            g[to] = image.rgb[from + 1];
            b[to] = image.rgb[from + 2];
        }
    // The palette is chosen for this frame's own colours.
    GifColorType colours[256]{};
    int size = 256;
    if (GifQuantizeBuffer(static_cast<unsigned>(w), static_cast<unsigned>(h), &size, r.data(), g.data(),
                          b.data(), indices.data(), colours) != GIF_OK) {
        error = "GIF encoder: the colours could not be reduced";
        return false;
    }
    // The map is freed whether or not writing succeeded.
    ColorMapObject* map = GifMakeMapObject(256, colours);
    const bool ok = map && PutControl(gif_, delay_, NO_TRANSPARENT_COLOR) &&
                    EGifPutImageDesc(gif_, x, y, w, h, false, map) == GIF_OK &&
                    EGifPutLine(gif_, indices.data(), static_cast<int>(pixels)) == GIF_OK;
    if (map) GifFreeMapObject(map);
    if (!ok) error = GifError(gif_->Error);
    return ok;
}

// Colour index 0 is declared transparent, so the single pixel at (0, 0) leaves the previous
// picture visible for one more delay.
bool TGifWriter::PutUnchanged(std::string& error) {
    // One transparent pixel: the picture stays as it is for this frame's delay.
    GifColorType colours[2]{};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    GifByteType pixel = 0;
    const bool ok = map && PutControl(gif_, delay_, 0) &&
                    EGifPutImageDesc(gif_, 0, 0, 1, 1, false, map) == GIF_OK &&
                    EGifPutLine(gif_, &pixel, 1) == GIF_OK;
    if (map) GifFreeMapObject(map);
    if (!ok) error = GifError(gif_->Error);
    return ok;
}

// The first Add opens the stream with the first picture's size, and every later picture must have
// that same size. Without optimising, previous_ keeps only the size and no pixels.
bool TGifWriter::Add(const TRgbImage& image, std::string& error) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3) {
        error = "GIF encoder: an empty picture";
        return false;
    }
    if (count_ == 0 && !Open(image.width, image.height, error)) return false;
    if (count_ > 0 && (image.width != previous_.width || image.height != previous_.height)) {
        error = "GIF encoder: the pictures changed their size";
        return false;
    }
    int x = 0, y = 0, w = image.width, h = image.height;
    if (optimise_ && count_ > 0) {
        // The rectangle of the pixels that changed since the previous frame.
        int left = w, right = -1, top = h, bottom = -1;
        // Rows that match the previous frame byte for byte are skipped whole; only changed rows
        // are scanned column by column. If only pixel (7, 3) changed, the frame becomes x = 7, y =
        // 3, w = 1, h = 1.
        for (int row = 0; row < h; ++row) {
            const uint8_t* a = &image.rgb[static_cast<size_t>(row) * w * 3];
            const uint8_t* p = &previous_.rgb[static_cast<size_t>(row) * w * 3];
            if (std::memcmp(a, p, static_cast<size_t>(w) * 3) == 0) continue;
            top = std::min(top, row);
            bottom = row;
            for (int col = 0; col < w; ++col)
                if (std::memcmp(a + col * 3, p + col * 3, 3) != 0) {
                    left = std::min(left, col);
                    right = std::max(right, col);
                }
        }
        // No row changed: a transparent pixel is written and previous_ stays as it was, since the
        // pictures are equal.
        if (bottom < 0) {
            if (!PutUnchanged(error)) return false;
            ++count_;
            return true;
        }
        x = left, y = top, w = right - left + 1, h = bottom - top + 1;
    }
    if (!PutFrame(image, x, y, w, h, error)) return false;
    if (optimise_)
        previous_ = image;
    else if (count_ == 0)
        previous_ = {image.width, image.height, {}};
    ++count_;
    return true;
}

// Without an open stream, meaning no frame was ever added, this fails. gif_ is set to null so the
// destructor does not close the stream a second time.
bool TGifWriter::Finish(std::string& bytes, std::string& error) {
    if (!gif_) {
        error = "GIF encoder: no frames";
        return false;
    }
    int code = 0;
    const int result = EGifCloseFile(gif_, &code);
    gif_ = nullptr;
    if (result != GIF_OK) {
        error = GifError(code);
        return false;
    }
    bytes = std::move(bytes_);
    return true;
}

// ---- Video
// --------------------------------------------------------------------------------------------------

TVideoKind VideoKindOf(const std::string& path) {
    // The extension is compared without case, and any extension other than ".webm", including
    // none, gives Mp4.
    std::string ext = fs::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".webm" ? TVideoKind::WebM : TVideoKind::Mp4;
}

// ffmpeg reads raw rgb24 from its standard input at the given size and rate. -y lets it overwrite
// an existing output, and the output path is always the last argument.
std::vector<std::string> FfmpegArguments(TVideoKind kind, int width, int height, int fps,
                                         const std::string& output) {
    std::vector<std::string> a = {"-hide_banner",
                                  "-nostdin",
                                  "-loglevel",
                                  "error",
                                  "-y",
                                  "-f",
                                  "rawvideo",
                                  "-pix_fmt",
                                  "rgb24",
                                  "-s",
                                  std::to_string(width) + "x" + std::to_string(height),
                                  "-r",
                                  std::to_string(fps),
                                  "-i",
                                  "pipe:0"};
    if (kind == TVideoKind::Mp4)
        a.insert(a.end(), {"-c:v", "libx264", "-preset", "medium", "-crf", "20", "-pix_fmt", "yuv420p",
                           "-movflags", "+faststart", "-f", "mp4"});
    else
        a.insert(a.end(), {"-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "32", "-row-mt", "1", "-pix_fmt",
                           "yuv420p", "-f", "webm"});
    a.push_back(output);
    return a;
}

// An empty program name means "ffmpeg", looked up through FindExecutable.
TVideoWriter::TVideoWriter(std::string ffmpeg) : program_(ffmpeg.empty() ? "ffmpeg" : std::move(ffmpeg)) {}

// A writer dropped without Commit therefore kills a running ffmpeg and removes its temporary and
// log files.
TVideoWriter::~TVideoWriter() {
    Abort();
}

bool TVideoWriter::Available(std::string& error) const {
    if (!FindExecutable(program_).empty()) return true;
    error =
        "The program \"" + program_ +
        "\" that writes videos was not found. Install it (Debian: apt-get install ffmpeg) and export again.";
    return false;
}

bool TVideoWriter::Start(const std::string& path, TVideoKind kind, int width, int height, int fps,
                         std::string& error) {
    if (!Available(error)) return false;
    // H.264 and VP9 in 4:2:0 need even sizes: the last column or row is left out.
    width_ = width & ~1, height_ = height & ~1;
    if (width_ < 2 || height_ < 2) {
        error = "The pictures are too small for a video.";
        return false;
    }
    path_ = path;
    // The temporary file sits next to the target, so Commit only has to rename it. The pid in the
    // name keeps two processes from sharing a temporary file.
    temporary_ = path + ".part" + std::to_string(::getpid()) + (kind == TVideoKind::WebM ? ".webm" : ".mp4");
    // The pid together with the object's address gives each writer its own log file.
    log_ = (fs::temp_directory_path() / ("qv-ffmpeg-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(reinterpret_cast<uintptr_t>(this)) + ".log"))
               .string();
    int fds[2];
    // O_CLOEXEC keeps ffmpeg from inheriting the write end; otherwise closing it here would never
    // give ffmpeg the end of its input. The dup2 onto descriptor 0 does not carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("could not start ffmpeg: ") + std::strerror(errno);
        return false;
    }
    // posix_spawn does not search PATH, so the resolved full path is used.
    const std::string program = FindExecutable(program_);
    std::vector<std::string> args = FfmpegArguments(kind, width_, height_, fps, temporary_);
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& s : args)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (rc != 0) {
        ::close(fds[1]);
        error = "could not start " + program + ": " + std::strerror(rc);
        return false;
    }
    pid_ = pid;
    input_ = fds[1];
    return true;
}

// Only the even-sized area chosen in Start is sent, row by row, skipping any extra column or row.
// Partial writes continue where they stopped, and EINTR is retried. A picture smaller than that
// area fails.
bool TVideoWriter::Add(const TRgbImage& image, std::string& error) {
    if (input_ < 0) {
        error = "ffmpeg is not running";
        return false;
    }
    // A closed pipe must give an error, not end the program with SIGPIPE.
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
    bool ok = image.width >= width_ && image.height >= height_;
    for (int row = 0; ok && row < height_; ++row) {
        const char* data =
            reinterpret_cast<const char*>(&image.rgb[static_cast<size_t>(row) * image.width * 3]);
        size_t left = static_cast<size_t>(width_) * 3;
        while (ok && left > 0) {
            const ssize_t n = ::write(input_, data, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                ok = false;
            else
                data += n, left -= static_cast<size_t>(n);
        }
    }
    // Consumes any SIGPIPE that arrived while blocked, so it is not delivered once the old mask is
    // restored.
    const timespec none{0, 0};
    while (sigtimedwait(&pipe, nullptr, &none) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    // Finish reaps ffmpeg and supplies the last line of its log as a more useful message.
    if (!ok) {
        std::string message;
        Finish(message);
        error = message.empty() ? std::string("ffmpeg stopped reading the frames") : message;
    }
    return ok;
}

// Closing the pipe gives ffmpeg the end of its input. Only a normal exit with code 0 counts as
// success. The log is always removed, and the temporary file is removed on failure. If ffmpeg was
// never started, this returns false and leaves error untouched.
bool TVideoWriter::Finish(std::string& error) {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    if (pid_ < 0) return false;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    std::ifstream in(log_);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    std::error_code ec;
    fs::remove(log_, ec);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    error = "ffmpeg failed" + (last.empty() ? std::string(".") : ": " + last);
    fs::remove(temporary_, ec);
    return false;
}

// The rename replaces any existing file at the target. temporary_ is then cleared so that Abort
// and the destructor no longer try to remove it.
bool TVideoWriter::Commit(std::string& error) {
    std::error_code ec;
    fs::rename(temporary_, path_, ec);
    if (ec) {
        error = ec.message();
        fs::remove(temporary_, ec);
        return false;
    }
    temporary_.clear();
    return true;
}

// SIGTERM is sent before the pipe is closed, and the wait reaps the child. Because pid_ is reset,
// a second call only repeats the file removals.
void TVideoWriter::Abort() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        if (input_ >= 0) ::close(input_);
        input_ = -1;
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    std::error_code ec;
    if (!temporary_.empty()) fs::remove(temporary_, ec);
    if (!log_.empty()) fs::remove(log_, ec);
}

} // namespace qv::exporter
