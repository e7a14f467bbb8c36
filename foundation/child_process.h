#pragma once
// A program started without a shell whose output this process reads back: renderers whose error text
// must reach the user, and the command-line clients of batch systems. The child's standard output and
// error go to an anonymous temporary file rather than a pipe, so a chatty child never blocks on a full
// pipe while its parent is busy elsewhere, and several children can run side by side without a reader
// thread each.

#include <chrono>
#include <string>
#include <vector>

namespace qv {

class TChildProcess {
public:
    TChildProcess() = default;
    // A child still running when its owner goes is terminated with its process group and reaped.
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;
    TChildProcess(TChildProcess&& other) noexcept;
    TChildProcess& operator=(TChildProcess&& other) noexcept;

    // Starts `program` (looked up in PATH unless it holds a "/") with `arguments`, in `workingFolder`
    // when not empty, in a process group of its own, standard input from /dev/null. False with Error()
    // set when it cannot be started.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& workingFolder = {});

    // True while the child runs; reaps it (without blocking) once it has ended.
    bool Running();
    // Blocks until the child has ended; its exit code (128 + signal number when killed by a signal).
    int Wait();
    // Sends SIGTERM to the child's process group, and SIGKILL when it has not ended within `grace`; reaps.
    void Terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

    int Pid() const { return pid_; }
    // -1 while running or never started.
    int ExitCode() const { return exitCode_; }
    const std::string& Error() const { return error_; }
    // Everything the child has written to its standard output and error so far.
    std::string Output() const;

private:
    void Close();
    int pid_ = -1;
    int outputFd_ = -1;
    int exitCode_ = -1;
    std::string error_;
};

struct TCapturedRun {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;
    std::string output; // standard output and error, interleaved as written
    std::string error;  // why it could not be started
};

// Runs a program to its end (or until `timeout`, then terminates it) and returns what it wrote.
TCapturedRun RunCaptured(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingFolder = {},
                         std::chrono::milliseconds timeout = std::chrono::minutes(5));

// The full path of `program` as PATH finds it (a name holding a "/" is checked as it stands); empty when
// there is no executable file of that name.
std::string FindExecutable(const std::string& program);

} // namespace qv
