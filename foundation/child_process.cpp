/*
 * Runs external programs with posix_spawnp, each in its own process group. Standard input comes
 * from /dev/null, and standard output and error both go to one unnamed temporary file.
 * TChildProcess owns the child's pid and that file. It reaps the child through Running or Wait,
 * caches the exit code once reaped, and Terminate signals the whole group. RunCaptured calls
 * Start, polls until the child ends or the timeout passes, and then reads the collected output.
 * FindExecutable looks a name up along PATH.
 */
#include "foundation/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawnp so each child receives the caller's environment.
extern char** environ;

namespace qv {

namespace {

int StatusToCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Follows the shell convention of 128 plus the signal number, so a child killed by SIGTERM
    // reports 143 and one killed by SIGKILL reports 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// An unnamed file for the child's output: gone from the file system from the start, so nothing is left
// behind whatever happens to either process.
int OpenAnonymousFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = dir && *dir ? dir : "/tmp";
#ifdef O_TMPFILE
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    // When O_TMPFILE is refused, a named file is created and unlinked straight away, which leaves
    // the descriptor as its only reference.
    std::string name = folder + "/qv-child-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

// Gives the spawn attributes and file actions exactly one destroy call on every return path out of
// Start; copying is deleted so that call cannot be repeated.
struct TSpawnSetup {
    posix_spawnattr_t attr{};
    posix_spawn_file_actions_t actions{};
    TSpawnSetup() {
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_init(&actions);
    }
    ~TSpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    TSpawnSetup(const TSpawnSetup&) = delete;
    TSpawnSetup& operator=(const TSpawnSetup&) = delete;
};

} // namespace

TChildProcess::~TChildProcess() {
    // A child with no exit code yet gets SIGTERM and half a second to exit before SIGKILL.
    if (pid_ > 0 && exitCode_ < 0) Terminate(std::chrono::milliseconds(500));
    Close();
}

TChildProcess::TChildProcess(TChildProcess&& other) noexcept
    : pid_(other.pid_), outputFd_(other.outputFd_), exitCode_(other.exitCode_),
      error_(std::move(other.error_)) {
    // The moved-from object is left with pid -1 and descriptor -1, so its destructor neither
    // signals the child nor closes the file.
    other.pid_ = -1;
    other.outputFd_ = -1;
}

TChildProcess& TChildProcess::operator=(TChildProcess&& other) noexcept {
    if (this != &other) {
        if (pid_ > 0 && exitCode_ < 0) Terminate(std::chrono::milliseconds(500));
        Close();
        pid_ = other.pid_;
        outputFd_ = other.outputFd_;
        exitCode_ = other.exitCode_;
        error_ = std::move(other.error_);
        other.pid_ = -1;
        other.outputFd_ = -1;
    }
    return *this;
}

void TChildProcess::Close() {
    if (outputFd_ >= 0) ::close(outputFd_);
    outputFd_ = -1;
}

bool TChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& workingFolder) {
    // Start can reuse an object: a previous child that is still running is stopped, and all state
    // is reset first.
    if (pid_ > 0 && exitCode_ < 0) Terminate();
    Close();
    pid_ = -1;
    exitCode_ = -1;
    error_.clear();
    if (program.empty()) {
        error_ = "no program given";
        return false;
    }
    // Both descriptor 1 and descriptor 2 are duplicated from this one open file and share its
    // offset. Output and error therefore interleave in the order they are written, with neither
    // overwriting the other.
    outputFd_ = OpenAnonymousFile();
    if (outputFd_ < 0) {
        error_ =
            std::string("cannot create a file for the output of ") + program + ": " + std::strerror(errno);
        return false;
    }

    TSpawnSetup setup;
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    // Process group 0 gives the child a new group whose id equals its pid, which is what allows
    // Terminate to signal -pid_.
    posix_spawnattr_setpgroup(&setup.attr, 0);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    // An empty mask plus default SIGPIPE, SIGTERM and SIGINT handling keeps a blocked or ignored
    // disposition in the parent from carrying through exec and preventing Terminate from stopping
    // the child.
    posix_spawnattr_setsigdefault(&setup.attr, &defaults);
    posix_spawnattr_setflags(&setup.attr,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, outputFd_, 1);
    posix_spawn_file_actions_adddup2(&setup.actions, outputFd_, 2);
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&setup.actions, workingFolder.c_str());

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawnp searches PATH when the program has no "/". It returns the error number instead
    // of setting errno, which is why rc goes to strerror.
    const int rc = posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
    if (rc != 0) {
        error_ = "cannot start " + program + (workingFolder.empty() ? "" : " in " + workingFolder) + ": " +
                 std::strerror(rc);
        Close();
        return false;
    }
    pid_ = pid;
    return true;
}

bool TChildProcess::Running() {
    if (pid_ <= 0 || exitCode_ >= 0) return false;
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == 0) return true;
        if (r < 0 && errno == EINTR) continue;
        // 255 is used when waitpid fails for any reason other than EINTR, for example because the
        // child was already reaped elsewhere.
        exitCode_ = r == pid_ ? StatusToCode(status) : 255; // 255: reaped elsewhere, outcome unknown
        return false;
    }
}

int TChildProcess::Wait() {
    if (pid_ <= 0) return -1;
    if (exitCode_ >= 0) return exitCode_;
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid_, &status, 0);
        if (r == pid_) {
            exitCode_ = StatusToCode(status);
            break;
        }
        if (r < 0 && errno == EINTR) continue;
        exitCode_ = 255;
        break;
    }
    return exitCode_;
}

void TChildProcess::Terminate(std::chrono::milliseconds grace) {
    if (pid_ <= 0 || !Running()) return;
    // The group, so helpers the program started itself go too.
    ::kill(-pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + grace;
    // Polling every 20 ms means the default 500 ms grace allows about 25 checks before SIGKILL.
    // Wait then reaps the killed child.
    while (Running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (Running()) {
        ::kill(-pid_, SIGKILL);
        Wait();
    }
}

std::string TChildProcess::Output() const {
    std::string text;
    if (outputFd_ < 0) return text;
    char buffer[8192];
    // pread starting at offset 0 leaves the descriptor's own position alone. The output can
    // therefore be read again, and also read while the child is still writing.
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(outputFd_, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
        offset += n;
    }
    return text;
}

TCapturedRun RunCaptured(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingFolder, std::chrono::milliseconds timeout) {
    TCapturedRun result;
    TChildProcess child;
    if (!child.Start(program, arguments, workingFolder)) {
        result.error = child.Error();
        return result;
    }
    result.started = true;
    const auto until = std::chrono::steady_clock::now() + timeout;
    // The sleep doubles each round, 1, 2, 4, ... 32, 64 ms, and then stays at 64. A quick command
    // is noticed within milliseconds, while a slow one costs few wake-ups.
    auto pause = std::chrono::milliseconds(1);
    while (child.Running()) {
        if (std::chrono::steady_clock::now() >= until) {
            result.timedOut = true;
            // After a timeout the exit code, when the child was reaped, is normally one of the
            // signal codes, 143 or 137.
            child.Terminate();
            break;
        }
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(50)) pause *= 2;
    }
    result.exitCode = child.ExitCode();
    result.output = child.Output();
    return result;
}

std::string FindExecutable(const std::string& program) {
    auto executable = [](const std::string& path) {
        struct stat st {};
        // access checks execute permission for the real user. A directory or other non-regular
        // file does not count.
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
    };
    if (program.empty()) return {};
    // A name containing "/" is checked as a path exactly as given, without searching PATH.
    if (program.find('/') != std::string::npos) return executable(program) ? program : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // Using <= lets a trailing ":" produce one last empty entry.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        // Following the shell rule, an empty PATH entry means the current folder.
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + program;
        if (executable(candidate)) return candidate;
        start = end + 1;
    }
    return {};
}

} // namespace qv
