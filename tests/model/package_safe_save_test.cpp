// A save killed at any moment leaves the package file whole: the old content or the new one.

#include "tests/model/package_fixture.h"

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::test {

using qvtest::ReadFile;

namespace {

// A package of a few megabytes, so that a write takes long enough to be interrupted.
std::string LargePackage() {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                       "<QuarvenithPackage strucVer=\"1.2\">\r\n <Parts>\r\n";
    for (int i = 0; i < 40000; ++i)
        text += "  <Part name=\"Brick" + std::to_string(i) +
                "\" ldPart=\"3001.dat\" color=\"4\">\r\n"
                "   <Point name=\"p\" x=\"1.0000\" y=\"2.0000\" z=\"3.0000\"/>\r\n  </Part>\r\n";
    return text + " </Parts>\r\n</QuarvenithPackage>\r\n";
}

} // namespace

TEST_F(PackageBench, AKilledSaveLeavesEitherTheOldOrTheNewPackage) {
    const std::string file = (tmp / "prj" / "Big.qpk").string();
    qvtest::WriteFile(file, LargePackage());
    TQVXPackage* package = manager.LoadPackageFile(file, false, false);
    ASSERT_NE(package, nullptr);
    Config->pkgAutoBackup = false;
    // The two contents the saving child alternates between, written here through the same path.
    package->SetNote("A");
    ASSERT_TRUE(package->SavePackageTo((tmp / "a.qpk").string()));
    package->SetNote("B");
    ASSERT_TRUE(package->SavePackageTo((tmp / "b.qpk").string()));
    const std::string a = ReadFile(tmp / "a.qpk"), b = ReadFile(tmp / "b.qpk");
    ASSERT_TRUE(package->SavePackageTo(file));

    for (int round = 0; round < 6; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                package->SetNote(i % 2 ? "B" : "A");
                package->SavePackageTo(file);
            }
        }
        usleep(static_cast<useconds_t>(20000 + round * 37000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        const std::string now = ReadFile(file);
        EXPECT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
        TKQXMLDoc doc;
        EXPECT_EQ(doc.LoadFromFile(file), kXmlOk);
    }
    // The killed saves may have left their temporaries; once they are older than a live writer's could
    // be, the next save removes them.
    const timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    auto temporaries = [&] {
        std::vector<std::filesystem::path> found;
        for (const auto& e : std::filesystem::directory_iterator(tmp / "prj"))
            if (e.path().filename().string().rfind("Big.qpk.tmp-", 0) == 0) found.push_back(e.path());
        return found;
    };
    qvtest::WriteFile(tmp / "prj" / "Big.qpk.tmp-Killed", "partial"); // at least one, whatever the timing
    for (const auto& t : temporaries())
        ASSERT_EQ(::utimensat(AT_FDCWD, t.c_str(), old, 0), 0);
    ASSERT_TRUE(package->SavePackageTo(file));
    EXPECT_TRUE(temporaries().empty());
}

} // namespace qv::test
