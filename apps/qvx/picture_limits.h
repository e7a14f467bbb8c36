#pragma once
// How large a picture qvx may draw off-screen: no larger than the context's framebuffer limits, and
// not so large that the framebuffer, its copies and the encoded file outgrow the memory the process
// may use (a picture that cannot be drawn is refused before anything is allocated for it).

#include "apps/qvx/qvx_commands.h"

#include <cstdint>
#include <string>

namespace qvx {

// Reads "WxH" (--size) with positive numbers; the limits are checked once a context exists.
bool ParsePictureSize(const std::string& text, int& width, int& height);

// The largest width and height the current OpenGL context draws into a framebuffer.
struct TPictureLimit {
    int width = 0, height = 0;
};
TPictureLimit ContextPictureLimit();

// About how many bytes drawing and writing a width x height picture takes (colour and depth buffers,
// the pixels read back and their copy, the encoded file).
uint64_t PictureBytes(int width, int height);

// The bytes this process may still allocate: the least of its address-space limit, its memory
// control group's limit and the machine's memory, less what it uses; UINT64_MAX when nothing tells.
uint64_t AvailableBytes();

// With the context current: -1 when a width x height picture can be drawn, else the exit code of the
// one line printed (wrong usage for a size beyond the context, a failure for one beyond memory).
int CheckPictureSize(const TContext& ctx, int width, int height);

} // namespace qvx
