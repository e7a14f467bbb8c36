/*
 * Exercises the process helpers. RunCaptured starts a program with an argument list, an optional
 * working folder and a timeout. It waits for the program and returns a TCapturedRun holding
 * whether it started, an error text, whether it timed out, its exit code and its captured output.
 * TChildProcess keeps a started child so that Running, Terminate and ExitCode can be called later,
 * and Terminate reaches the child's whole process group. FindExecutable turns a name into a path
 * to run, or into an empty string.
 */
#include "foundation/child_process.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace qv {
namespace {

using namespace std::chrono_literals;

TEST(RunCaptured, CollectsOutputAndErrorAndExitCode) {
    // Arguments with blanks and shell syntax stay single arguments: nothing here goes through a shell.
    const TCapturedRun r = RunCaptured(
        "sh", {"-c", "printf 'out %s\\n' \"$1\"; echo err >&2; exit 3", "sh", "a b; $(touch never)"});
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 3);
    // Standard error lands in the same output after standard output. The "sh" argument fills $0,
    // so $1 is the whole fourth argument, and the literal $(touch never) shows it was never
    // expanded.
    EXPECT_EQ(r.output, "out a b; $(touch never)\nerr\n");
}

TEST(RunCaptured, LargeOutputNeverBlocksTheChild) {
    // Far more than a pipe holds, while nobody reads until the end.
    const TCapturedRun r = RunCaptured("sh", {"-c", "head -c 1000000 /dev/zero | tr '\\0' x"}, {}, 20s);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0);
    // All 1000000 bytes can only be written if the pipe is drained while the child runs. The 20 s
    // timeout turns a stall into a failure instead of a hang.
    EXPECT_EQ(r.output.size(), 1000000u);
}

TEST(RunCaptured, RunsInTheWorkingFolderAndReportsWhatCannotStart) {
    qvtest::TTempDir dir;
    const TCapturedRun here = RunCaptured("pwd", {}, dir.Path().string());
    EXPECT_EQ(here.output, dir.Path().string() + "\n");

    const TCapturedRun missing = RunCaptured("quarvenith-no-such-program", {"x"});
    EXPECT_FALSE(missing.started);
    EXPECT_NE(missing.error.find("cannot start quarvenith-no-such-program"), std::string::npos)
        << missing.error;

    const TCapturedRun noFolder = RunCaptured("true", {}, (dir.Path() / "gone").string());
    EXPECT_FALSE(noFolder.started);
    EXPECT_NE(noFolder.error.find("gone"), std::string::npos) << noFolder.error;
}

TEST(RunCaptured, TimeoutEndsTheProgram) {
    const auto start = std::chrono::steady_clock::now();
    const TCapturedRun r = RunCaptured("sleep", {"30"}, {}, 200ms);
    EXPECT_TRUE(r.timedOut);
    // A program ended by a signal reports 128 plus the signal number, as shells do.
    EXPECT_EQ(r.exitCode, 128 + SIGTERM);
    // This is well under the 30 s sleep, so the timeout ended the program.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(ChildProcess, TerminateEndsTheWholeProcessGroup) {
    qvtest::TTempDir dir;
    // The child starts a grandchild that writes its pid, then both wait.
    TChildProcess child;
    ASSERT_TRUE(child.Start("sh", {"-c", "sleep 30 & echo $! > grandchild; wait"}, dir.Path().string()))
        << child.Error();
    std::string text;
    // Polls up to 200 times 10 ms, about 2 s, because the grandchild writes the file some time
    // after Start returns.
    for (int i = 0; i < 200 && text.empty(); ++i) {
        std::this_thread::sleep_for(10ms);
        text = qvtest::ReadFile(dir / "grandchild");
    }
    // atoi yields 0 for an empty or partial file, which the next assertion rejects.
    const int grandchild = std::atoi(text.c_str());
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(child.Running());
    child.Terminate();
    EXPECT_FALSE(child.Running());
    EXPECT_EQ(child.ExitCode(), 128 + SIGTERM);
    // The grandchild got the signal too (it may linger as a zombie of init for a moment).
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        // Signal 0 sends nothing and fails only once the pid no longer exists. A state of Z after
        // the command name in /proc/<pid>/stat marks a process that has already ended.
        gone = ::kill(grandchild, 0) != 0 ||
               qvtest::ReadFile("/proc/" + std::to_string(grandchild) + "/stat").find(") Z") !=
                   std::string::npos;
        if (!gone) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(gone);
}

TEST(FindExecutable, LooksInPathAndChecksNamedPaths) {
    EXPECT_EQ(FindExecutable("sh").empty(), false);
    EXPECT_EQ(FindExecutable("/bin/sh"), "/bin/sh");
    EXPECT_EQ(FindExecutable("quarvenith-no-such-program"), "");
    EXPECT_EQ(FindExecutable("/etc/passwd"), ""); // exists, not executable
    EXPECT_EQ(FindExecutable("/tmp"), "");        // a folder
    // With PATH naming only a folder that does not exist, bare names are no longer found.
    qvtest::TScopedEnv noPath("PATH", "/nonexistent");
    EXPECT_EQ(FindExecutable("sh"), "");
}

} // namespace
} // namespace qv
