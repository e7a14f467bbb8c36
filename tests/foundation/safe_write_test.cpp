// Safe saving replaces regular files only: links stay links, FIFOs and devices are written to directly,
// a folder is refused, and temporaries left by a killed save go on the next one.

#include "foundation/safe_write.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace qv {
namespace {

namespace fs = std::filesystem;
using qvtest::ReadFile;
using qvtest::WriteFile;

mode_t KindOf(const fs::path& p, bool followLinks = false) {
    struct stat st {};
    const int r = followLinks ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st);
    return r == 0 ? (st.st_mode & S_IFMT) : 0;
}

// The names in `dir` that look like a temporary of a save.
std::vector<std::string> Temporaries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp-") != std::string::npos)
            names.push_back(e.path().filename().string());
    return names;
}

// A null device to write to. Root could replace the system's own if safe saving went wrong, so root
// gets one of its own in `dir`.
fs::path NullDevice(const fs::path& dir) {
    if (::geteuid() != 0) return "/dev/null";
    const fs::path own = dir / "null";
    if (KindOf(own) != S_IFCHR) ::mknod(own.c_str(), S_IFCHR | 0666, makedev(1, 3));
    return own;
}

TEST(SafeWrite, ReplacesOnlyRegularFilesAndNeverAnythingElse) {
    const std::string bytes = "new content\r\n";
    struct Case {
        const char* what;
        std::function<fs::path(const fs::path& dir)> make; // returns the path written to
        bool ok;
        std::function<void(const fs::path& dir)> check;
    };
    const Case cases[] = {
        {"a regular file",
         [](const fs::path& d) {
             WriteFile(d / "out.txt", "old");
             ::chmod((d / "out.txt").c_str(), 0640);
             return d / "out.txt";
         },
         true,
         [&](const fs::path& d) {
             EXPECT_EQ(KindOf(d / "out.txt"), S_IFREG);
             EXPECT_EQ(ReadFile(d / "out.txt"), bytes);
             EXPECT_EQ(fs::status(d / "out.txt").permissions() & fs::perms::all,
                       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         }},
        {"a new file", [](const fs::path& d) { return d / "out.txt"; }, true,
         [&](const fs::path& d) { EXPECT_EQ(ReadFile(d / "out.txt"), bytes); }},
        {"a link to a file",
         [](const fs::path& d) {
             fs::create_directory(d / "real");
             WriteFile(d / "real" / "file.txt", "old");
             fs::create_symlink("real/file.txt", d / "link.txt");
             return d / "link.txt";
         },
         true,
         [&](const fs::path& d) {
             EXPECT_EQ(KindOf(d / "link.txt"), S_IFLNK);
             EXPECT_EQ(fs::read_symlink(d / "link.txt"), "real/file.txt");
             EXPECT_EQ(ReadFile(d / "real" / "file.txt"), bytes);
             EXPECT_TRUE(Temporaries(d / "real").empty());
         }},
        {"a chain of links to a file",
         [](const fs::path& d) {
             WriteFile(d / "file.txt", "old");
             fs::create_symlink(d / "file.txt", d / "second");
             fs::create_symlink("second", d / "first");
             return d / "first";
         },
         true,
         [&](const fs::path& d) {
             EXPECT_EQ(KindOf(d / "first"), S_IFLNK);
             EXPECT_EQ(KindOf(d / "second"), S_IFLNK);
             EXPECT_EQ(ReadFile(d / "file.txt"), bytes);
         }},
        {"a link to a file not there yet",
         [](const fs::path& d) {
             fs::create_symlink("target.txt", d / "link.txt");
             return d / "link.txt";
         },
         true,
         [&](const fs::path& d) {
             EXPECT_EQ(KindOf(d / "link.txt"), S_IFLNK);
             EXPECT_EQ(KindOf(d / "target.txt"), S_IFREG);
             EXPECT_EQ(ReadFile(d / "link.txt"), bytes);
         }},
        {"a link to a character device",
         [](const fs::path& d) {
             fs::create_symlink("/dev/null", d / "null");
             return d / "null";
         },
         true,
         [&](const fs::path& d) {
             EXPECT_EQ(KindOf(d / "null"), S_IFLNK);
             EXPECT_EQ(KindOf("/dev/null"), S_IFCHR);
         }},
        {"a character device", [](const fs::path& d) { return NullDevice(d); }, true,
         [&](const fs::path& d) { EXPECT_EQ(KindOf(NullDevice(d)), S_IFCHR); }},
        {"a folder",
         [](const fs::path& d) {
             fs::create_directory(d / "out.txt");
             WriteFile(d / "out.txt" / "inside", "kept");
             return d / "out.txt";
         },
         false,
         [&](const fs::path& d) {
             EXPECT_EQ(KindOf(d / "out.txt"), S_IFDIR);
             EXPECT_EQ(ReadFile(d / "out.txt" / "inside"), "kept");
         }},
        {"a link to a folder",
         [](const fs::path& d) {
             fs::create_directory(d / "folder");
             fs::create_symlink("folder", d / "out.txt");
             return d / "out.txt";
         },
         false,
         [&](const fs::path& d) {
             EXPECT_EQ(KindOf(d / "out.txt"), S_IFLNK);
             EXPECT_EQ(KindOf(d / "folder"), S_IFDIR);
         }},
        {"a loop of links",
         [](const fs::path& d) {
             fs::create_symlink("b", d / "a");
             fs::create_symlink("a", d / "b");
             return d / "a";
         },
         false,
         [&](const fs::path& d) {
             EXPECT_EQ(KindOf(d / "a"), S_IFLNK);
             EXPECT_EQ(KindOf(d / "b"), S_IFLNK);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::TTempDir dir;
        const fs::path path = c.make(dir.Path());
        std::string error;
        EXPECT_EQ(SafeWriteFile(path.string(), bytes, &error), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find(path.string()), std::string::npos) << error;
        }
        c.check(dir.Path());
        EXPECT_TRUE(Temporaries(dir.Path()).empty());
    }
}

// What a reader of the FIFO gets until the writer closes it.
std::string ReadFromFifo(const fs::path& fifo) {
    std::string got;
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    if (fd < 0) return got;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return got;
}

TEST(SafeWrite, AFifoIsWrittenToAndStaysAFifo) {
    qvtest::TTempDir dir;
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("pipe", dir / "link");
    const std::string bytes(200000, 'x'); // more than a pipe holds: the reader must keep reading
    for (const fs::path& path : {fifo, dir / "link"}) {
        SCOPED_TRACE(path.string());
        std::string got;
        std::thread reader([&] { got = ReadFromFifo(fifo); });
        std::string error;
        EXPECT_TRUE(SafeWriteFile(path.string(), bytes, &error)) << error;
        reader.join();
        EXPECT_EQ(got.size(), bytes.size());
        EXPECT_EQ(KindOf(fifo), S_IFIFO);
        EXPECT_EQ(KindOf(dir / "link"), S_IFLNK);
        EXPECT_TRUE(Temporaries(dir.Path()).empty());
    }
}

// Ages a file so it looks as if its writer was killed a while ago.
void MakeOld(const fs::path& file) {
    const timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

TEST(SafeWrite, TemporariesOfAKilledSaveGoOnTheNextSave) {
    qvtest::TTempDir dir;
    const fs::path out = dir / "out.qpk";
    WriteFile(out, "old");
    // Left by a killed save of out.qpk: removed.
    for (const char* name : {"out.qpk.tmp-AbC123", "out.qpk.tmp-000000"}) {
        WriteFile(dir / name, "partial");
        MakeOld(dir / name);
    }
    // Kept: a temporary just made (its writer may be about to lock it), one an old but live writer holds
    // locked, those of another file and names that are not of the pattern.
    WriteFile(dir / "out.qpk.tmp-Fresh1", "partial");
    for (const char* name : {"out.qpk.tmp-Held12", "other.qpk.tmp-AbC123", "out.qpk.tmp-AbC12",
                             "out.qpk.tmp-AbC1234", "out.qpk.tmp-AbC-12", "out.qpk.bak"}) {
        WriteFile(dir / name, "kept");
        MakeOld(dir / name);
    }
    fs::create_directory(dir / "out.qpk.tmp-Folder");
    MakeOld(dir / "out.qpk.tmp-Folder");
    const int held = ::open((dir / "out.qpk.tmp-Held12").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    // Through a link, the temporaries beside the file the link leads to are the ones looked at.
    fs::create_symlink("out.qpk", dir / "link.qpk");
    ASSERT_TRUE(SafeWriteFile((dir / "link.qpk").string(), "new"));
    ::close(held);
    EXPECT_EQ(ReadFile(out), "new");
    std::vector<std::string> left = Temporaries(dir.Path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
              (std::vector<std::string>{"other.qpk.tmp-AbC123", "out.qpk.tmp-AbC-12", "out.qpk.tmp-AbC12",
                                        "out.qpk.tmp-AbC1234", "out.qpk.tmp-Folder", "out.qpk.tmp-Fresh1",
                                        "out.qpk.tmp-Held12"}));
    EXPECT_TRUE(fs::exists(dir / "out.qpk.bak"));
}

// A file written in pieces: the pieces in order; a producer that gives up or a failing write leaves the
// old file and no temporary.
TEST(SafeWrite, PiecesFromAProducer) {
    qvtest::TTempDir dir;
    const fs::path out = dir / "out.qpk";
    WriteFile(out, "old");
    const auto pieces = [](int count, bool giveUp) {
        return [count, giveUp](const TWriteSink& sink) {
            for (int i = 0; i < count; ++i)
                if (!sink(std::to_string(i) + ",")) return false;
            return !giveUp;
        };
    };
    std::string error;
    EXPECT_FALSE(SafeWriteFileFrom(out.string(), pieces(3, true), &error));
    EXPECT_EQ(ReadFile(out), "old");
    EXPECT_TRUE(Temporaries(dir.Path()).empty());
    EXPECT_TRUE(SafeWriteFileFrom(out.string(), pieces(4, false), &error)) << error;
    EXPECT_EQ(ReadFile(out), "0,1,2,3,");
    EXPECT_TRUE(Temporaries(dir.Path()).empty());
    if (::access("/dev/full", W_OK) == 0) {
        // A device is written to directly; a write that fails stops the producer.
        int calls = 0;
        EXPECT_FALSE(SafeWriteFileFrom(
            "/dev/full",
            [&](const TWriteSink& sink) {
                while (++calls < 100 && sink("x")) {
                }
                return true;
            },
            &error));
        EXPECT_EQ(calls, 1);
        EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    }
}

} // namespace
} // namespace qv
