#pragma once
// Starting other programs (renderers, editors). Never through a shell: the program gets an argument
// vector, so a file name with blanks, quotes or shell syntax in it stays one argument and runs nothing.

#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct TRunResult {
    bool started = false;
    int pid = -1;
    // The exit status when waited for; 128 + signal number when killed by a signal; -1 when not waited.
    int exitCode = -1;
    std::string error;
};

// Starts `program` (looked up in PATH unless it holds a "/") with `arguments`, in `workingFolder` when
// not empty, in a process group of its own so the program's own children can be signalled with it.
// With `wait` the call returns when the program has ended; otherwise the child is reaped in the
// background so it never lingers as a zombie.
TRunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingFolder = {}, bool wait = false);

// Splits a user's parameter template at blanks (double quotes group words and are removed; "" gives an
// empty argument), then replaces "%1" in each argument by `fileArgument`. Splitting comes first so the
// file argument can never become more than one argument.
std::vector<std::string> SplitParameterTemplate(std::string_view templateText, std::string_view fileArgument);

// The program registered to open files with this extension. The desktop's associations are not read on
// this platform, so this is empty and callers fall back to their own settings.
std::string RegisteredProgram(std::string_view extension);

} // namespace qv
