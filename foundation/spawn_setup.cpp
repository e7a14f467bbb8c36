/*
 * Builds the posix_spawn attributes and file actions for a child in its own process group. It then
 * launches the child with a PATH lookup and this process's environment. It also turns wait
 * statuses and spawn error numbers into codes and text. TSpawnSetup owns the two spawn objects for
 * the length of one SpawnInOwnGroup call, so they are destroyed on every return.
 */
#include "foundation/spawn_setup.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace qv::detail {

namespace {

// RAII for the spawn attribute objects, which must be destroyed on every path.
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

int ExitCodeOfStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A shell-style code: a child killed by signal 9 gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int SpawnInOwnGroup(const TSpawnRequest& request, pid_t& pid) {
    TSpawnSetup setup;
    // Own process group (0 = the child's pid); clean signal mask, and the given signals back to their
    // default in case this process ignores or catches them.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : request.defaultSignals)
        sigaddset(&defaults, signal);
    posix_spawnattr_setpgroup(&setup.attr, 0);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setsigdefault(&setup.attr, &defaults);
    // posix_spawn applies the group, mask and default settings only when their flags are set, so
    // this call is what activates the three lines above.
    posix_spawnattr_setflags(&setup.attr,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (request.outputFd >= 0) {
        // The file actions run in order in the child: input is opened on /dev/null first, then the
        // output descriptor is duplicated onto standard output and standard error.
        posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&setup.actions, request.outputFd, 1);
        posix_spawn_file_actions_adddup2(&setup.actions, request.outputFd, 2);
    }
    if (!request.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, request.workingFolder.c_str());

    std::vector<char*> argv;
    // Two extra slots hold argv[0], the program as given, and the terminating null.
    argv.reserve(request.arguments.size() + 2);
    argv.push_back(const_cast<char*>(request.program.c_str()));
    for (const std::string& a : request.arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // posix_spawnp reports failure through its return value, not errno, and fills pid only on
    // success.
    return posix_spawnp(&pid, request.program.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
}

std::string SpawnErrorText(const std::string& program, const std::string& workingFolder, int error) {
    return "cannot start " + program + (workingFolder.empty() ? "" : " in " + workingFolder) + ": " +
           std::strerror(error);
}

} // namespace qv::detail
