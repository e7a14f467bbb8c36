// The desktop program as a user starts it: a real process under Xvfb, watched through its log file.
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> LogFiles(const fs::path& home) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(home / "logs", ec))
        files.push_back(e.path());
    return files;
}

// Waits until the only log file holds `text`; returns the file's content.
std::string WaitForLog(const fs::path& home, const std::string& text, int timeoutMs = 20000) {
    QElapsedTimer t;
    t.start();
    std::string content;
    while (t.elapsed() < timeoutMs) {
        auto files = LogFiles(home);
        if (files.size() == 1) {
            content = qvtest::ReadFile(files[0]);
            if (content.find(text) != std::string::npos) return content;
        }
        QThread::msleep(50);
    }
    ADD_FAILURE() << "log never showed \"" << text << "\"; it holds:\n" << content;
    return content;
}

std::vector<std::string> Bodies(const std::string& content) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t end = content.find("\r\n", pos);
        if (end == std::string::npos) break;
        out.push_back(content.substr(pos + 15, end - pos - 15));
        pos = end + 2;
    }
    return out;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A user who has set up an LDraw library and answered the online question before: start-up then
        // runs through without asking anything.
        fs::create_directories(ldraw.Path() / "parts");
        fs::create_directories(ldraw.Path() / "p");
        fs::create_directories(home.Path() / "data");
        qvtest::WriteFile(
            home / "data/config.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
            "<QuarvenithConfigFile strucVer=\"1.2\">\r\n <online asked=\"true\" enabled=\"false\"/>\r\n"
            "</QuarvenithConfigFile>\r\n");
        env = QProcessEnvironment::systemEnvironment();
        env.insert("LDRAWDIR", QString::fromStdString(ldraw.Path().string()));
        env.insert("QUARVENITH_HOME", QString::fromStdString(home.Path().string()));
        program = QString::fromStdString((qvtest::BinDir() / "quarvenith").string());
    }
    void Start(QProcess& p, const QStringList& args, const fs::path& cwd = {}) {
        p.setProcessEnvironment(env);
        if (!cwd.empty()) p.setWorkingDirectory(QString::fromStdString(cwd.string()));
        p.start(program, args);
        ASSERT_TRUE(p.waitForStarted(5000));
    }
    qvtest::TTempDir home, ldraw;
    QProcessEnvironment env;
    QString program;
};

TEST_F(ProgramTest, StartsLogsAndShutsDownCleanly) {
    QProcess first;
    ASSERT_NO_FATAL_FAILURE(Start(first, {}));
    std::string log = WaitForLog(home.Path(), "Done initializing, have fun using Quarvenith 1.2.");
    ASSERT_FALSE(Bodies(log).empty());
    EXPECT_EQ(Bodies(log).front(), "Initializing Quarvenith 1.2.");
    first.terminate(); // closes the main window the normal way
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    ASSERT_EQ(LogFiles(home.Path()).size(), 1u);
    auto lines = Bodies(qvtest::ReadFile(LogFiles(home.Path())[0]));
    auto deinit = std::find(lines.begin(), lines.end(), "Deinitializing Quarvenith 1.2.");
    ASSERT_NE(deinit, lines.end());
    EXPECT_EQ(lines.back(), ".Done.");
    // The settings were saved on the way out.
    EXPECT_NE(std::find(deinit, lines.end(),
                        ".Saving configuration file \"" + (home.Path() / "data/config.xml").string() + "\"."),
              lines.end());
}

TEST_F(ProgramTest, ASecondStartHandsItsFileToTheFirstAndLeavesNoLog) {
    QProcess first;
    ASSERT_NO_FATAL_FAILURE(Start(first, {}));
    WaitForLog(home.Path(), "Done initializing");
    qvtest::TTempDir cwd;
    QProcess second;
    QElapsedTimer t;
    t.start();
    ASSERT_NO_FATAL_FAILURE(Start(second, {"some/relative/file.qpj"}, cwd.Path()));
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(second.exitCode(), 0);
    const std::string expected =
        "Received \"" + (cwd.Path() / "some/relative/file.qpj").string() + "\" from another instance.";
    std::string log = WaitForLog(home.Path(), expected); // also checks there is still one log file
    for (const std::string& line : Bodies(log))
        if (line.find("Received") != std::string::npos) {
            EXPECT_EQ(line, expected); // detail level: no prefix
        }
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(LogFiles(home.Path()).size(), 1u);
}

TEST_F(ProgramTest, SwitchesAndAbsoluteFileArguments) {
    // An existing absolute path is a file argument even though it starts with "/": the package it names
    // joins the new project. The project is then changed, yet a termination signal still ends the program
    // (there is nobody to answer a save question) and the log says what was not saved.
    fs::copy_file(qvtest::DataDir() / "packages/minimal.qpk", home / "x.qpk");
    QProcess p;
    ASSERT_NO_FATAL_FAILURE(
        Start(p, {"-NoTablet", "/NOJOYSTICKS", QString::fromStdString((home / "x.qpk").string())}));
    std::string log = WaitForLog(home.Path(), "Done initializing");
    log = WaitForLog(home.Path(), "Loading package \"" + (home / "x.qpk").string() + "\".");
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));
    log = WaitForLog(home.Path(), "Deinitializing");
    EXPECT_NE(log.find("changes to the project were not saved"), std::string::npos);
}

} // namespace
