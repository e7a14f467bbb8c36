#pragma once
// The writers behind the frame-buffer exports. GIF through giflib: one palette per frame chosen for that
// frame (median cut), the NETSCAPE2.0 loop block, per-frame delays in hundredths of a second; with
// optimisation each later frame stores only the rectangle that changed (an unchanged frame is one
// transparent pixel). Video through the ffmpeg program, started directly with an argument list and fed
// raw RGB frames on its standard input; the file appears under its name only once ffmpeg finished.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct GifFileType;

namespace qv::exporter {

// 8-bit RGB rows, top row first.
struct TRgbImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    bool operator==(const TRgbImage&) const = default;
};

// GIF delays: round(1000 / fps) milliseconds as GIF stores them, in hundredths, never 0 (viewers play 0
// as fast as they can): 25 fps 4, 30 fps 3, 12 fps 8.
int GifFrameDelayMs(int fps);
int GifDelayHundredths(int fps);

class TGifWriter {
public:
    TGifWriter(int delayHundredths, bool loop, bool optimise);
    ~TGifWriter();
    TGifWriter(const TGifWriter&) = delete;
    TGifWriter& operator=(const TGifWriter&) = delete;
    // Adds a frame (every frame has the first one's size). False with `error` on an encoder failure.
    bool Add(const TRgbImage& image, std::string& error);
    int Count() const { return count_; }
    // The whole file; no more frames can be added afterwards.
    bool Finish(std::string& bytes, std::string& error);

private:
    bool Open(int width, int height, std::string& error);
    bool PutFrame(const TRgbImage& image, int x, int y, int w, int h, std::string& error);
    bool PutUnchanged(std::string& error);

    int delay_;
    bool loop_, optimise_;
    int count_ = 0;
    GifFileType* gif_ = nullptr;
    std::string bytes_;
    TRgbImage previous_;
};

enum class TVideoKind : uint8_t { Mp4, WebM };
// By the file's extension: ".webm" WebM, else MP4.
TVideoKind VideoKindOf(const std::string& path);
// ffmpeg's arguments for raw RGB frames of width x height at fps on standard input into `output`.
std::vector<std::string> FfmpegArguments(TVideoKind kind, int width, int height, int fps,
                                         const std::string& output);

class TVideoWriter {
public:
    // `ffmpeg`: the program (empty: "ffmpeg" from PATH).
    explicit TVideoWriter(std::string ffmpeg = {});
    ~TVideoWriter();
    TVideoWriter(const TVideoWriter&) = delete;
    TVideoWriter& operator=(const TVideoWriter&) = delete;
    // Whether the program can be found; else `error` says how to install it.
    bool Available(std::string& error) const;
    // Starts ffmpeg writing into a temporary file beside `path`; frames are cut to even sizes.
    bool Start(const std::string& path, TVideoKind kind, int width, int height, int fps, std::string& error);
    bool Add(const TRgbImage& image, std::string& error);
    // Ends the input, waits for ffmpeg and leaves the temporary file for Commit (false with ffmpeg's own
    // last message when it failed).
    bool Finish(std::string& error);
    // Moves the finished file to its name.
    bool Commit(std::string& error);
    // Stops ffmpeg and removes the temporary file.
    void Abort();

private:
    std::string program_, path_, temporary_, log_;
    int width_ = 0, height_ = 0, pid_ = -1, input_ = -1;
};

} // namespace qv::exporter
