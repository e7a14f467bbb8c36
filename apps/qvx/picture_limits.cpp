#include "apps/qvx/picture_limits.h"

#include "foundation/numconv.h"
#include "render/gl_api.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace qvx {

namespace {

uint64_t ReadNumber(const char* path) {
    std::ifstream in(path);
    uint64_t v = 0;
    return in >> v ? v : UINT64_MAX; // "max" (no limit) reads as no number
}

// The process's virtual size (what counts against its address-space limit) or its resident size.
uint64_t ProcessBytes(bool resident) {
    std::ifstream in("/proc/self/statm");
    uint64_t size = 0, rss = 0;
    if (!(in >> size >> rss)) return 0;
    return (resident ? rss : size) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// What the machine can still give: MemAvailable and SwapFree of /proc/meminfo.
uint64_t MachineBytes() {
    std::ifstream in("/proc/meminfo");
    uint64_t total = 0;
    int found = 0;
    for (std::string key; in >> key;) {
        uint64_t kb = 0;
        in >> kb;
        in.ignore(64, '\n');
        if (key == "MemAvailable:" || key == "SwapFree:") total += kb * 1024, ++found;
    }
    return found ? total : UINT64_MAX;
}

uint64_t Less(uint64_t limit, uint64_t used) {
    return limit == UINT64_MAX ? UINT64_MAX : (limit > used ? limit - used : 0);
}

std::string Megabytes(uint64_t bytes) {
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}

} // namespace

bool ParsePictureSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find_first_of("xX");
    int32_t w = 0, h = 0;
    if (x == std::string::npos || !qv::TryStrToInt(text.substr(0, x), w) ||
        !qv::TryStrToInt(text.substr(x + 1), h) || w < 1 || h < 1)
        return false;
    width = w;
    height = h;
    return true;
}

TPictureLimit ContextPictureLimit() {
    GLint renderbuffer = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    return {std::min(renderbuffer, viewport[0]), std::min(renderbuffer, viewport[1])};
}

uint64_t PictureBytes(int width, int height) {
    // RGBA colour 4, depth 4, read back 3 and flipped 3, the PNG and its rows about 3 more.
    constexpr uint64_t kBytesPerPixel = 17;
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * kBytesPerPixel;
}

uint64_t AvailableBytes() {
    uint64_t available = UINT64_MAX;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        available = std::min(available, Less(limit.rlim_cur, ProcessBytes(false)));
    // The memory control group as the process sees it (version 2, else version 1); its page cache can
    // be reclaimed, so only the process's own pages count against it.
    for (const char* path : {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"})
        if (const uint64_t group = ReadNumber(path); group != UINT64_MAX)
            available = std::min(available, Less(group, ProcessBytes(true)));
    return std::min(available, MachineBytes());
}

int CheckPictureSize(const TContext& ctx, int width, int height) {
    const TPictureLimit limit = ContextPictureLimit();
    if (limit.width > 0 && limit.height > 0 && (width > limit.width || height > limit.height))
        return ctx.Usage("--size " + std::to_string(width) + "x" + std::to_string(height) +
                         " is larger than the off-screen context draws (at most " +
                         std::to_string(limit.width) + "x" + std::to_string(limit.height) + ")");
    const uint64_t needed = PictureBytes(width, height), available = AvailableBytes();
    if (needed > available)
        return ctx.Fail("a " + std::to_string(width) + "x" + std::to_string(height) +
                        " picture needs about " + Megabytes(needed) + ", more than the " +
                        Megabytes(available) + " this process may still use");
    return -1;
}

} // namespace qvx
