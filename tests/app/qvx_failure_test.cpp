// A command that throws, or runs out of memory, ends qvx with exit code 1 and one line, never an abort.

#include "apps/qvx/qvx_commands.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(QvxFailure, AnExceptionIsOneErrorLine) {
    struct Case {
        const char* what;
        std::function<int()> command;
        int code;
        const char* err;
    };
    // A command that returns passes its code through with nothing written; each kind of throw
    // gives code 1 and a single line, a newline in what() becoming a space as in "two lines".
    const Case cases[] = {
        {"a normal end", [] { return 2; }, 2, ""},
        {"out of memory", []() -> int { throw std::bad_alloc(); }, 1, "error: out of memory\n"},
        {"a standard exception", []() -> int { throw std::runtime_error("two\nlines"); }, 1,
         "error: two lines\n"},
        {"anything else", []() -> int { throw 42; }, 1, "error: the command failed unexpectedly\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream err;
        EXPECT_EQ(qvx::RunCaught(c.command, err), c.code) << c.what;
        EXPECT_EQ(err.str(), c.err) << c.what;
    }
}

// The virtual memory the process uses now, in bytes.
rlim_t AddressSpaceInUse() {
    // Looks for the VmSize line, for example "VmSize:  123456 kB": stoull skips the spaces and
    // stops at " kB", giving 123456 KiB or 126418944 bytes; with no such line the result is 0,
    // which the test refuses.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return static_cast<rlim_t>(std::stoull(line.substr(7))) * 1024;
    return 0;
}

TEST(QvxFailure, RunningOutOfMemoryEndsWithExitCodeOne) {
    qvtest::TTempDir dir;
    qvtest::TScopedEnv homeVar("QUARVENITH_HOME", dir.Path().c_str());
    // A file far larger than the memory the command may have (sparse: it takes no room on the disk).
    const std::string huge = (dir / "huge.xml").string();
    {
        const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // off_t(8) << 30 is 8 GiB, far above the 512 MiB the child may add to its address space.
        ASSERT_EQ(::ftruncate(fd, off_t(8) << 30), 0);
        ::close(fd);
    }
    const rlim_t inUse = AddressSpaceInUse();
    ASSERT_GT(inUse, 0u);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // The limit is set in a child process so the test process keeps its own address space; the
    // child sends its error text back through the pipe.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        const rlimit limit{inUse + (rlim_t(512) << 20), inUse + (rlim_t(512) << 20)};
        ::setrlimit(RLIMIT_AS, &limit);
        std::ostringstream out, err;
        const int code = qvx::Run({"xml", "check", huge}, out, err);
        const std::string text = err.str();
        (void)!::write(pipeFds[1], text.data(), text.size());
        ::_exit(code);
    }
    ::close(pipeFds[1]);
    // The parent closed its write end, so read returns 0 once the child ends and the loop stops.
    std::string err;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        err.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An abort, or a kill by the kernel, would end the child by a signal instead of an exit code.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(err, "error: out of memory\n");
}

} // namespace
