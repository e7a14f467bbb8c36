// Honest exits of qvx: output that cannot be written, a missing file named on the command line, save
// failures with their cause, and files that are no regular files.

#include "apps/qvx/qvx_commands.h"
#include "tests/support/qvx_run.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <streambuf>
#include <sys/stat.h>

namespace {

// A stream buffer that takes nothing, like a full disk.
class TFullBuffer : public std::streambuf {
protected:
    // Returning eof for every single character and 0 for every block makes each write fail, so the
    // ostream sets badbit as soon as a command prints anything.
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(QvxExits, OutputThatCannotBeWrittenFailsEveryCommand) {
    qvtest::TTempDir home;
    qvtest::TScopedEnv homeVar("QUARVENITH_HOME", home.Path().c_str());
    qvtest::WriteFile(home / "a.xml", "<a/>");
    const std::vector<std::vector<std::string>> commands = {
        {"help"},
        {"--version"},
        {"paths"},
        {"xml", "check", (home / "a.xml").string()},
        {"xml", "format", (home / "a.xml").string()},
        {"config", "check"},
    };
    // Each command gets its own buffer and stream, so the failed state one command leaves cannot
    // decide the result of the next.
    for (const auto& args : commands) {
        TFullBuffer full;
        std::ostream out(&full);
        std::ostringstream err;
        EXPECT_EQ(qvx::Run(args, out, err), qvx::kFailed) << args[0];
        // The error stream still works, so the complaint about the lost output must reach it.
        EXPECT_NE(err.str().find("error: could not write the output"), std::string::npos) << args[0];
    }
}

TEST(QvxExits, AMissingConfigFileIsOneErrorLine) {
    qvtest::TTempDir home;
    qvtest::TScopedEnv homeVar("QUARVENITH_HOME", home.Path().c_str());
    const std::string missing = (home / "missing.xml").string();
    const qvtest::TQvxResult r = qvtest::RunQvx({"config", "check", missing});
    EXPECT_EQ(r.code, qvx::kFailed);
    EXPECT_EQ(r.err, "error: no such file \"" + missing + "\"\n");
    EXPECT_EQ(r.out, "");
}

TEST(QvxExits, ASaveFailureNamesItsCause) {
    qvtest::TTempDir home;
    qvtest::TScopedEnv homeVar("QUARVENITH_HOME", home.Path().c_str());
    // The folder no_such_folder is never created, so making the temporary file beside the target
    // fails with ENOENT, whose text the message must carry.
    const std::string out = (home / "no_such_folder" / "config.xml").string();
    const qvtest::TQvxResult r = qvtest::RunQvx({"config", "write", out});
    EXPECT_EQ(r.code, qvx::kFailed);
    // The cause is looked for on standard output here, not on the error stream.
    EXPECT_NE(r.out.find("Error: Could not write the file: cannot create a temporary file beside " + out +
                         ": No such file or directory."),
              std::string::npos)
        << r.out;
}

TEST(QvxExits, AFifoIsNoXmlFileAndNeverBlocks) {
    qvtest::TTempDir dir;
    const std::string fifo = (dir / "pipe.xml").string();
    // No process opens the FIFO for writing, so a blocking open for reading would wait forever;
    // the check must refuse it and return.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const qvtest::TQvxResult r = qvtest::RunQvx({"xml", "check", fifo});
    EXPECT_EQ(r.code, qvx::kFailed);
    EXPECT_NE(r.err.find("error "), std::string::npos);
}

} // namespace
