/*
 * Starts external programs through the spawn helpers and turns a user's parameter template into an
 * argument vector. RunProgram hands the request to SpawnInOwnGroup with SIGPIPE reset to its
 * default in the child. It then either blocks in WaitFor or leaves a detached thread to reap the
 * child, so exitCode is set only in the waiting case. SplitParameterTemplate tokenises first and
 * substitutes afterwards.
 */
#include "foundation/process.h"

#include "foundation/spawn_setup.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qv {

namespace {

int WaitFor(pid_t pid) {
    int status = 0;
    for (;;) {
        pid_t r = ::waitpid(pid, &status, 0);
        if (r == pid) break;
        // A wait interrupted by a signal is retried; any other failure ends the loop.
        if (r < 0 && errno == EINTR) continue;
        return -1; // someone else reaped it (e.g. SIGCHLD ignored)
    }
    return detail::ExitCodeOfStatus(status);
}

} // namespace

TRunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingFolder, bool wait) {
    TRunResult result;
    if (program.empty()) {
        result.error = "no program given";
        return result;
    }
    pid_t pid = -1;
    // SIGPIPE in the default list gives the child the default action even when this process
    // ignores that signal.
    if (int rc = detail::SpawnInOwnGroup({program, arguments, workingFolder, {SIGPIPE}}, pid); rc != 0) {
        result.error = detail::SpawnErrorText(program, workingFolder, rc);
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
            // A "%" not followed by "1" is copied. "%%1" keeps the first "%" and replaces the
            // rest, and "--in=%1" becomes "--in=" plus the file argument.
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
