#include "foundation/process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qv {

namespace {

int WaitFor(pid_t pid) {
    int status = 0;
    for (;;) {
        pid_t r = ::waitpid(pid, &status, 0);
        if (r == pid) break;
        if (r < 0 && errno == EINTR) continue;
        return -1; // someone else reaped it (e.g. SIGCHLD ignored)
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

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

TRunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingFolder, bool wait) {
    TRunResult result;
    if (program.empty()) {
        result.error = "no program given";
        return result;
    }
    TSpawnSetup setup;
    // Own process group (0 = the child's pid); clean signal mask, and SIGPIPE back to its default in case
    // this process ignores it.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setpgroup(&setup.attr, 0);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setsigdefault(&setup.attr, &defaults);
    posix_spawnattr_setflags(&setup.attr,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&setup.actions, workingFolder.c_str());

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    int rc = posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
    if (rc != 0) {
        result.error = "cannot start " + program + (workingFolder.empty() ? "" : " in " + workingFolder) +
                       ": " + std::strerror(rc);
        return result;
    }
    result.started = true;
    result.pid = pid;
    if (wait)
        result.exitCode = WaitFor(pid);
    else
        std::thread([pid] { WaitFor(pid); }).detach();
    return result;
}

std::vector<std::string> SplitParameterTemplate(std::string_view templateText,
                                                std::string_view fileArgument) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : templateText) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true; // "" stands for an empty argument
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));

    // One pass per word, so a "%1" inside the file argument itself is not substituted again.
    for (std::string& w : words) {
        std::string out;
        for (size_t i = 0; i < w.size(); ++i) {
            if (w[i] == '%' && i + 1 < w.size() && w[i + 1] == '1') {
                out += fileArgument;
                ++i;
            } else {
                out += w[i];
            }
        }
        w = std::move(out);
    }
    return words;
}

std::string RegisteredProgram(std::string_view) {
    return {};
}

} // namespace qv
