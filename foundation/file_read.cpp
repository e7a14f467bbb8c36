/*
 * Opens the path without blocking, checks through the descriptor that it is a regular file, and
 * reads until end of file into a buffer first sized from the reported size and grown as needed, so
 * `out` ends up holding exactly the bytes read even if the file changed size meanwhile.
 */
#include "foundation/file_read.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

} // namespace

bool ReadRegularFile(const std::string& path, std::string& out, std::string* error, int64_t* mtimeNs) {
    out.clear();
    // Non-blocking, so opening a FIFO without a writer returns at once; the type check follows.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return Fail(error, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return Fail(error, std::strerror(e));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Fail(error, "not a regular file");
    }
    // Seconds and nanoseconds are combined into one count, e.g. 3 s and 7 ns give 3000000007.
    if (mtimeNs) *mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    bool ok = true;
    int e = 0;
    for (;;) {
        // Only a zero return marks the end, so a full buffer still gets one more read; a file
        // reported as 0 bytes starts with 4096.
        if (got == out.size()) out.resize(out.size() + 4096); // the file may have grown meanwhile
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            e = errno;
            ok = false;
        }
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // Trims the unused growth; on a read error the partial bytes are discarded below.
    out.resize(got);
    if (!ok) {
        out.clear();
        return Fail(error, std::strerror(e));
    }
    return true;
}

} // namespace qv
