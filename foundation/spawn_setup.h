#pragma once
// What starting a program and starting a program with captured output share: the spawn set-up of a
// child in a process group of its own with clean signals, and the reading of its exit status.

#include <initializer_list>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qv::detail {

// The exit status as a code: the exit code, 128 + the signal number when killed by a signal, else -1.
int ExitCodeOfStatus(int status);

struct TSpawnRequest {
    const std::string& program;
    const std::vector<std::string>& arguments;
    const std::string& workingFolder;
    std::initializer_list<int> defaultSignals; // set back to their default action in the child
    int outputFd = -1; // when set: standard output and error go there, input is /dev/null
};

// Starts the request's program (looked up in PATH) in its own process group with an empty signal mask.
// Returns 0 and the child's pid, or the error number.
int SpawnInOwnGroup(const TSpawnRequest& request, pid_t& pid);

// "cannot start PROGRAM[ in FOLDER]: REASON"
std::string SpawnErrorText(const std::string& program, const std::string& workingFolder, int error);

} // namespace qv::detail
