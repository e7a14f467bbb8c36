// The cache file shared by several processes (and stores), and records that do not belong to the file
// they are read for: another file's record, a truncated or garbled one, or a file replaced with its time
// kept.

#include "apps/qvx/qvx_commands.h"
#include "ld_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

using namespace qv;
using namespace qvtest;

namespace {

void Write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A library of 100 parts and a model of 20 sub-models with 20 part references each: 400 instances,
// spread over enough files that runs at once meet while filling the cache.
std::string MakeBusyModel(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "p");
    for (int i = 0; i < 100; ++i)
        Write(root / "parts" / ("q" + std::to_string(i) + ".dat"),
              "0 Part " + std::to_string(i) + "\n3 16 0 0 0 " + std::to_string(i + 1) + " 0 0 0 0 1\n" +
                  "4 16 0 0 0 1 0 0 1 1 0 0 1 " + std::to_string(i + 2) + "\n");
    std::string model;
    for (int k = 0; k < 20; ++k) {
        std::string sub;
        for (int j = 0; j < 20; ++j)
            sub += "1 16 " + std::to_string(j * 20) + " 0 0 1 0 0 0 1 0 0 0 1 q" +
                   std::to_string((k * 7 + j * 3) % 100) + ".dat\n";
        Write(root / "models" / ("sub" + std::to_string(k) + ".ldr"), sub);
        model +=
            "1 16 0 " + std::to_string(k * 24) + " 0 1 0 0 0 1 0 0 0 1 sub" + std::to_string(k) + ".ldr\n";
    }
    Write(root / "models" / "busy.ldr", model);
    return (root / "models" / "busy.ldr").string();
}

// Runs `qvx ldraw info` in a child process; its output goes to `out`.
pid_t StartInfo(const std::string& file, const std::string& library, const std::filesystem::path& out) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    std::ostringstream o, e;
    const int rc = qvx::Run({"ldraw", "info", file, "--library", library}, o, e);
    std::ofstream(out, std::ios::binary) << o.str() << e.str();
    _exit(rc);
}

int Finish(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace

// Five runs at once, then one more, over one data root whose cache holds a few records: every run
// counts every part.
TEST(LDCacheSharing, RunsAtOnceCountEveryPart) {
    TTempDir lib;
    const std::string model = MakeBusyModel(lib.Path());
    const std::string library = lib.Path().string() + "/";
    for (int round = 0; round < 4; ++round) {
        TTempDir home;
        TScopedEnv env("QUARVENITH_HOME", home.Path().string().c_str());
        // A cache file that holds a few records already, so the five open it together.
        const std::string sub = (lib.Path() / "models" / "sub0.ldr").string();
        EXPECT_EQ(Finish(StartInfo(sub, library, home / "prime.txt")), 0);
        std::vector<pid_t> runs;
        for (int i = 0; i < 5; ++i)
            runs.push_back(StartInfo(model, library, home / ("run" + std::to_string(i) + ".txt")));
        for (pid_t pid : runs)
            EXPECT_EQ(Finish(pid), 0);
        EXPECT_EQ(Finish(StartInfo(model, library, home / "run5.txt")), 0);
        for (int i = 0; i <= 5; ++i) {
            const std::string out = ReadAll(home / ("run" + std::to_string(i) + ".txt"));
            EXPECT_NE(out.find("part_instances: 400\n"), std::string::npos)
                << "round " << round << " run " << i << "\n"
                << out;
        }
    }
}

// Two stores over one file, used in turns: each sees what the other wrote, and removed.
TEST(LDCacheSharing, StoresOverOneFileSeeEachOthersRecords) {
    TTempDir dir;
    const std::string path = (dir / "cache.bin").string();
    auto a = CreateDataFileCacheStore(), b = CreateDataFileCacheStore();
    ASSERT_EQ(a->Open(path, "1.6", 512), ILDCacheStore::TOpenResult::Created);
    ASSERT_EQ(b->Open(path, "1.6", 512), ILDCacheStore::TOpenResult::Opened);
    ASSERT_TRUE(a->Write("one", std::string(2000, 'a')));
    std::string bytes;
    ASSERT_TRUE(b->Read("one", bytes));
    EXPECT_EQ(bytes.substr(0, 2000), std::string(2000, 'a'));
    ASSERT_TRUE(b->Write("two", "bb"));
    ASSERT_TRUE(b->Write("one", "cc")); // the blocks of the longer record are freed by b
    ASSERT_TRUE(a->Write("three", std::string(1500, 'd')));
    ASSERT_TRUE(a->Read("one", bytes));
    EXPECT_EQ(bytes.substr(0, 2), "cc");
    ASSERT_TRUE(b->Read("three", bytes));
    EXPECT_EQ(bytes.substr(0, 1500), std::string(1500, 'd'));
    a->Remove("two");
    EXPECT_FALSE(b->Has("two"));
    // A batch keeps the lock: the other store waits for it, here up to its time-out, then goes without.
    auto waiting = CreateDataFileCacheStore(100);
    ASSERT_EQ(waiting->Open(path, "1.6", 512), ILDCacheStore::TOpenResult::Opened);
    a->BeginBatch();
    ASSERT_TRUE(a->Write("four", "x"));
    EXPECT_FALSE(waiting->Has("four"));
    a->EndBatch();
    EXPECT_TRUE(waiting->Has("four"));
    a->Close();
    b->Close();
    waiting->Close();
    auto c = CreateDataFileCacheStore();
    EXPECT_EQ(c->Open(path, "1.6", 512), ILDCacheStore::TOpenResult::Opened); // clean
    EXPECT_TRUE(c->Has("one") && c->Has("three") && c->Has("four"));
}

// A file replaced by one with the same time (cp -p, tar -x) is read again: the record keeps the size.
TEST(LDCacheSharing, AFileReplacedWithItsTimeKeptIsReadAgain) {
    TTempDir dir;
    const std::string cacheFile = (dir / "data" / "cache.bin").string();
    const auto file = dir / "m.ldr";
    Write(file, "3 16 0 0 0 1 0 0 0 1 0\n");
    const auto time = std::filesystem::last_write_time(file);
    {
        auto lib = MakeLibrary(LibrarySettings(MiniDir(), cacheFile), CreateDataFileCacheStore());
        TLDContent* c = lib->GetContent(file.string());
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->InCache());
        EXPECT_EQ(c->Triangles().size(), 1u);
    }
    Write(file, "3 16 0 0 0 1 0 0 0 1 0\n3 16 0 0 0 2 0 0 0 2 0\n");
    std::filesystem::last_write_time(file, time);
    TLogScope log;
    TLDLibrarySettings s = LibrarySettings(MiniDir(), cacheFile);
    s.verbose = true;
    auto lib = MakeLibrary(s, CreateDataFileCacheStore());
    TLDContent* c = lib->GetContent(file.string());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Triangles().size(), 2u);
    EXPECT_TRUE(log.Has("Loading from disk."));
}

// Records that do not hold this file's data count as absent: the file is read from disk, with the
// counts it has, and its record is written again.
TEST(LDCacheSharing, RecordsThatDoNotMatchTheirFileAreAbsent) {
    struct Case {
        const char* what;
        std::function<void(std::string& record, const std::string& other)> change;
    } cases[] = {
        {"truncated", [](std::string& r, const std::string&) { r.resize(r.size() / 2); }},
        {"cut to its header", [](std::string& r, const std::string&) { r.resize(10); }},
        {"garbled",
         [](std::string& r, const std::string&) {
             for (size_t i = 12; i < r.size(); i += 3)
                 r[i] = static_cast<char>(r[i] ^ 0x5A);
         }},
        {"another file's", [](std::string& r, const std::string& other) { r = other; }},
    };
    for (const Case& k : cases) {
        auto memory = std::make_unique<TLDMemoryCacheStore>();
        TLDMemoryCacheStore* store = memory.get();
        int64_t t1 = 0, q1 = 0;
        std::string key, otherKey;
        {
            auto lib = MakeLibrary(LibrarySettings(MiniDir(), "mem"), std::move(memory));
            TLDContent* c = lib->GetContent(CorpusDir() + "mixed_case.ldr");
            TLDContent* other = lib->GetContent(CorpusDir() + "tabs_hex_exp.ldr");
            ASSERT_NE(c, nullptr);
            ASSERT_NE(other, nullptr);
            c->CountTrianglesAndQuads(t1, q1);
            key = c->CacheKey();
            otherKey = other->CacheKey();
            memory = std::make_unique<TLDMemoryCacheStore>(*store);
        }
        std::string record, other;
        ASSERT_TRUE(memory->Read(key, record));
        ASSERT_TRUE(memory->Read(otherKey, other));
        k.change(record, other);
        ASSERT_TRUE(memory->Write(key, record));
        TLogScope log;
        TLDLibrarySettings s = LibrarySettings(MiniDir(), "mem");
        s.verbose = true;
        auto lib = MakeLibrary(s, std::move(memory));
        TLDContent* c = lib->GetContent(CorpusDir() + "mixed_case.ldr");
        ASSERT_NE(c, nullptr) << k.what;
        int64_t t2 = 0, q2 = 0;
        c->CountTrianglesAndQuads(t2, q2);
        EXPECT_EQ(t2, t1) << k.what;
        EXPECT_EQ(q2, q1) << k.what;
        EXPECT_TRUE(log.Has("Loading from disk.")) << k.what;
        EXPECT_TRUE(c->InCache()) << k.what; // written again
    }
}
