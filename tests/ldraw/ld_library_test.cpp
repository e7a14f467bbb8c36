// Resolving references, multi-part files, loops, missing files, the cache record and its mends.

#include "app/platform_headless.h"
#include "ld_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qv;
using namespace qvtest;

// ResolveFile takes the referrer's folder, the reference text and the referrer's path. It returns
// the folder where the file was found, or an empty string. These cases check that case is folded,
// that backslash and slash both separate folders, and that surrounding spaces and tabs are
// trimmed.
TEST(LDResolve, NamesAreFoldedAndSeparatorsAccepted) {
    auto lib = MakeLibrary(LibrarySettings(MiniDir()));
    struct TCase {
        const char* name;
        std::string folder; // where it is found; empty: missing
    } cases[] = {
        {"brick.dat", MiniDir() + "parts/"},
        {"BRICK.DAT", MiniDir() + "parts/"},
        {"s\\3001s01.dat", ""},
        {"s\\brick_s01.dat", MiniDir() + "parts/"},
        {"S/BRICK_S01.DAT", MiniDir() + "parts/"},
        {"  Stud.dat\t", MiniDir() + "p/"},
        {"48\\ring.dat", MiniDir() + "p/"},
        {"48/RING.DAT", MiniDir() + "p/"},
        {"my part.dat", CorpusDir()},
        {"Note1002CA.txt", ""}, // models/ is never searched
    };
    // The referrer's own folder is CorpusDir(), so "my part.dat" is found there and not in a
    // search folder.
    for (const TCase& c : cases)
        EXPECT_EQ(lib->ResolveFile(CorpusDir(), c.name, CorpusDir() + "x.ldr"), c.folder) << c.name;
}

TEST(LDResolve, TheReferrersOwnFolderComesFirst) {
    TTempDir dir;
    // The fixture library also has parts/brick.dat. Only the referrer's folder being searched
    // first makes this copy win, and it is found despite its different case.
    WriteFile(dir / "Brick.DAT", "3 16 0 0 0 1 0 0 0 1 0\n");
    auto lib = MakeLibrary(LibrarySettings(MiniDir()));
    const std::string own = dir.Path().string() + "/";
    EXPECT_EQ(lib->ResolveFile(own, "brick.dat", own + "m.ldr"), own);
}

TEST(LDResolve, MixedCaseReferencesShareOneContent) {
    auto lib = MakeLibrary(LibrarySettings(MiniDir()));
    TLDContent* c = lib->GetContent(CorpusDir() + "mixed_case.ldr");
    ASSERT_NE(c, nullptr);
    // mixed_case.ldr has six references, all resolved. References 1 and 2 name the same file in
    // different spellings.
    ASSERT_EQ(c->References().size(), 6u);
    EXPECT_TRUE(c->Unresolved().empty());
    EXPECT_EQ(c->Reference(1).content, c->Reference(2).content);
    EXPECT_EQ(c->Reference(3).content->FolderText(), MiniDir() + "p/");
    EXPECT_EQ(c->Reference(5).content->Triangles().size(), 1u);
    // The brick loaded through the model is the one a direct lookup finds.
    EXPECT_EQ(lib->GetContent(MiniDir() + "parts/BRICK.dat"), c->Reference(0).content);
    // FindContent takes the folder and the name separately and folds case like GetContent does.
    EXPECT_EQ(lib->FindContent(MiniDir() + "parts/", "Brick.Dat"), c->Reference(0).content);
    int64_t t = 0, q = 0;
    c->CountTrianglesAndQuads(t, q);
    // brick: 1 quad + sub-part (2 tri) + stud (1 quad) + ring (1 tri); model: brick, 2 x sub-part,
    // ring, stud, my part (1 tri).
    EXPECT_EQ(t, 3 + 2 + 2 + 1 + 0 + 1);
    EXPECT_EQ(q, 2 + 0 + 0 + 0 + 1 + 0);
    std::vector<TLDContent*> all;
    // Each content is collected once, even though the sub-part is referenced several times: six
    // references still give six contents.
    c->CollectContents(all, true);
    EXPECT_EQ(all.size(), 6u); // the model, brick, sub-part, stud, ring, my part
}

// A loop is reported once and skipped by the walks; the references stay as the files have them, so
// what a file shows does not depend on which file of the loop was loaded first.
TEST(LDResolve, LoopsAreReportedAndSkippedByWalks) {
    // The scope is made before the library, so the library's messages go to this log.
    TLogScope log;
    auto lib = MakeLibrary(LibrarySettings(MiniDir()));
    TLDContent* self = lib->GetContent(CorpusDir() + "self.ldr");
    ASSERT_NE(self, nullptr);
    ASSERT_EQ(self->References().size(), 1u);
    // The self-reference is kept as written, and the walks skip it. The count below therefore sees
    // only the file's own triangle.
    EXPECT_EQ(self->Reference(0).content, self);
    int64_t t = 0, q = 0;
    self->CountTrianglesAndQuads(t, q);
    EXPECT_EQ(t, 1);
    TLDContent* b = lib->GetContent(CorpusDir() + "mutual_b.ldr");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->References().size(), 1u);
    // mutual_b and mutual_a refer to each other. Either can be the root, and its walk covers both
    // files once, ending at the root.
    TLDContent* a = b->Reference(0).content;
    ASSERT_EQ(a->References().size(), 1u);
    EXPECT_EQ(a->Reference(0).content, b);
    for (TLDContent* root : {a, b}) {
        t = q = 0;
        root->CountTrianglesAndQuads(t, q);
        EXPECT_EQ(t, 2) << root->Name();
        EXPECT_EQ(root->TreeInPostOrder().size(), 2u);
        EXPECT_EQ(root->TreeInPostOrder().back(), root);
    }
    std::vector<TLDContent*> all;
    a->CollectContents(all, true);
    EXPECT_EQ(all.size(), 2u);
    // There are two loops, self.ldr and the mutual pair, and each is reported once.
    EXPECT_EQ(log.Count("makes a loop, ignored."), 2);
}

TEST(LDMultiPart, MissingSubFilesStrayLinesAndBadNames) {
    TLogScope log;
    // The headless platform supplies the dispatcher that delivers the missing-file notice, which
    // is pumped below.
    THeadlessPlatform platform;
    auto lib = MakeLibrary(LibrarySettings(MiniDir()));
    std::vector<TLDMissingFile> shown;
    lib->SetMissingFilesView([&](const std::vector<TLDMissingFile>& list) { shown = list; });
    TLDContent* c = lib->GetContent(CorpusDir() + "missing_sub.mpd");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->MultiPart());
    EXPECT_EQ(c->SubFileNames(), (std::vector<std::string>{"sub1.ldr", "bad_name.ldr"}));
    ASSERT_EQ(c->References().size(), 2u);
    // A sub-file's folder text is the container path followed by "?", and its parent is the
    // container.
    EXPECT_EQ(c->Reference(0).content->FolderText(), CorpusDir() + "missing_sub.mpd?");
    EXPECT_EQ(c->Reference(0).content->Parent(), c);
    ASSERT_EQ(c->Unresolved().size(), 1u);
    // sub2.ldr is neither a sub-file of the container nor a file on disk, so it stays unresolved.
    EXPECT_EQ(c->Unresolved()[0].name, "sub2.ldr");
    EXPECT_TRUE(log.Has("File is a multi part document."));
    EXPECT_TRUE(log.Has(
        "Invalid location of Type 1 Line detected (Between mpd subparts), ignored (line number: 7)."));
    EXPECT_TRUE(log.Has("Name changed into \"bad_name.ldr\""));
    EXPECT_TRUE(log.Has("Could not locate referenced part \"sub2.ldr\"."));
    // The sub-file by its path, and the list of sub-models.
    EXPECT_EQ(lib->GetContent(CorpusDir() + "missing_sub.mpd?SUB1.LDR"), c->Reference(0).content);
    std::vector<std::pair<std::string, TLDContent*>> subs;
    lib->ListSubModels(c, subs);
    EXPECT_EQ(subs.size(), 2u);
    EXPECT_TRUE(lib->IsOutsideLibrary(c->Reference(0).content, 1));
    // One notice for the burst, listing the missing pair once.
    EXPECT_EQ(platform.dispatcher.Pump(), 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].name, "sub2.ldr");
    EXPECT_EQ(shown[0].referrer, CorpusDir() + "missing_sub.mpd");
    EXPECT_TRUE(lib->MissingFiles().empty());
}

TEST(LDMultiPart, SplitOutTextOfASubFile) {
    auto lib = MakeLibrary(LibrarySettings(MiniDir()));
    TLDContent* sub = lib->GetContent(CorpusDir() + "missing_sub.mpd?sub1.ldr");
    ASSERT_NE(sub, nullptr);
    std::vector<std::string> lines;
    // Splitting out writes two comment lines naming the container, then a blank line, then the
    // sub-file's lines as stored.
    ASSERT_TRUE(sub->SplitOutText(lines));
    const std::vector<std::string> expected = {
        "0 //This file was origionally part of \"missing_sub.mpd\"",
        "0 //Split by Quarvenith 1.2 to ensure dependencies can find it.",
        "",
        "0 Sub-model one",
        "1 16 0 0 0 1 0 0 0 1 0 0 0 1 brick.dat",
        "3 16 0 0 0 1 0 0 0 1 0",
    };
    EXPECT_EQ(lines, expected);
}

TEST(LDMissing, PairsAreListedOncePerReferrer) {
    auto lib = MakeLibrary(LibrarySettings(MiniDir()));
    // The first two calls differ only in case and fold to one pair. A different referrer makes a
    // second pair.
    lib->ResolveFile(CorpusDir(), "nothere.dat", "/a.ldr");
    lib->ResolveFile(CorpusDir(), "NOTHERE.DAT", "/a.ldr");
    lib->ResolveFile(CorpusDir(), "nothere.dat", "/b.ldr");
    EXPECT_EQ(lib->MissingFiles().size(), 2u);
}

TEST(LDPlaceholder, LoadsWhenFirstNeeded) {
    auto lib = MakeLibrary(LibrarySettings(MiniDir()));
    // A placeholder has a folder and a name but no content until EnsureLoaded reads the file.
    // After loading it has brick.dat's three references and its certified state.
    TLDContent* p = lib->CreatePlaceholder(MiniDir() + "parts/", "brick.dat");
    EXPECT_TRUE(p->Placeholder());
    EXPECT_TRUE(p->References().empty());
    EXPECT_TRUE(p->EnsureLoaded());
    EXPECT_FALSE(p->Placeholder());
    EXPECT_EQ(p->References().size(), 3u);
    EXPECT_TRUE(p->Certified());
}

TEST(LDVersion, OldLibrariesAreOfferedAnUpdate) {
    struct TCase {
        const char* newest;
        bool asks;
    } cases[] = {{"Note1002CA.txt", true}, {"Note1003CA.txt", false}, {"Note2405CA.txt", false}};
    // The 0904 note is older in every case, and the _a note does not match the pattern. Only a
    // newest note of 1002 asks; 1003 and 2405 do not.
    for (const TCase& c : cases) {
        TTempDir dir;
        std::filesystem::create_directories(dir / "models");
        WriteFile(dir / "models" / c.newest, "x");
        WriteFile(dir / "models" / "Note0904CA.txt", "x");
        WriteFile(dir / "models" / "Note1912CA_a.txt", "x"); // not a note of the pattern
        THeadlessPlatform platform;
        // The headless dialog is given the answer No beforehand, so the question returns at once
        // and is recorded in Shown().
        if (c.asks) platform.dialog.Answer(TMsgButton::No);
        TLDLibrarySettings s = LibrarySettings(dir.Path().string() + "/");
        s.checkVersion = true;
        auto lib = MakeLibrary(s);
        lib->CheckLibraryVersion();
        EXPECT_EQ(platform.dialog.Shown().size(), c.asks ? 1u : 0u) << c.newest;
    }
}

// The cache: records written on the first load are read on the second, with the same results.
TEST(LDCache, RoundTripThroughTheDataFile) {
    TTempDir dir;
    // The data/ folder does not exist yet, so the first library must create the file.
    const std::string cacheFile = (dir / "data" / "LDrawCacheFile.bin").string();
    int64_t t1 = 0, q1 = 0;
    size_t subs1 = 0;
    {
        TLogScope log;
        auto lib = MakeLibrary(LibrarySettings(MiniDir(), cacheFile), CreateDataFileCacheStore());
        ASSERT_TRUE(lib->CacheOpen());
        EXPECT_TRUE(log.Has("Creating new cache file."));
        TLDContent* c = lib->GetContent(CorpusDir() + "missing_sub.mpd");
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->InCache());
        c->CountTrianglesAndQuads(t1, q1);
        subs1 = c->SubFileNames().size();
    }
    TLogScope log;
    TLDLibrarySettings s = LibrarySettings(MiniDir(), cacheFile);
    // Verbose logging is needed for the "Loading from cache." and "Loading from disk." messages
    // checked below.
    s.verbose = true;
    auto lib = MakeLibrary(s, CreateDataFileCacheStore());
    EXPECT_TRUE(log.Has("Opening existing cache file."));
    TLDContent* c = lib->GetContent(CorpusDir() + "missing_sub.mpd");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(log.Has("Loading from cache."));
    EXPECT_FALSE(log.Has("Loading from disk."));
    int64_t t2 = 0, q2 = 0;
    c->CountTrianglesAndQuads(t2, q2);
    EXPECT_EQ(t1, t2);
    EXPECT_EQ(q1, q2);
    EXPECT_EQ(c->SubFileNames().size(), subs1);
    // Unresolved references are not taken from the record. They are looked up again, and the
    // parent link of the sub-file is restored.
    ASSERT_EQ(c->Unresolved().size(), 1u); // retried, still missing
    EXPECT_TRUE(c->Reference(0).content->Parent() == c);
}

TEST(LDCache, ANewerFileIsReadFromDisk) {
    TTempDir dir;
    WriteFile(dir / "m.ldr", "3 16 0 0 0 1 0 0 0 1 0\n");
    TLDLibrarySettings s = LibrarySettings(MiniDir(), "mem");
    s.verbose = true;
    auto store = std::make_unique<TLDMemoryCacheStore>();
    TLDMemoryCacheStore* mem = store.get();
    {
        auto lib = MakeLibrary(s, std::move(store));
        ASSERT_NE(lib->GetContent((dir / "m.ldr").string()), nullptr);
        // One file gives one record in the memory store.
        EXPECT_EQ(mem->Count(), 1u);
        // Hand the records over to the next library through a copy of the store.
        auto copy = std::make_unique<TLDMemoryCacheStore>(*mem);
        WriteFile(dir / "m.ldr", "3 16 0 0 0 1 0 0 0 1 0\n3 16 0 0 0 2 0 0 0 2 0\n");
        // The file's time is moved 5 seconds ahead so it is plainly newer than the time kept in
        // the record, even if a rewrite within the same second would leave the timestamp
        // unchanged.
        std::filesystem::last_write_time(dir / "m.ldr", std::filesystem::last_write_time(dir / "m.ldr") +
                                                            std::chrono::seconds(5));
        TLogScope log;
        auto lib2 = MakeLibrary(s, std::move(copy));
        TLDContent* c = lib2->GetContent((dir / "m.ldr").string());
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(log.Has("File on disk is newer."));
        EXPECT_TRUE(log.Has("Cache version discarded."));
        EXPECT_EQ(c->Triangles().size(), 2u);
        EXPECT_TRUE(c->InCache()); // rewritten
    }
}

TEST(LDCache, MendsLongNamesMissingSubRecordsAndReload) {
    TTempDir dir;
    // The reference name is 140 characters plus ".dat", which is longer than a cache record holds
    // for a name.
    const std::string longName(140, 'x');
    WriteFile(dir / "long.ldr", "1 16 0 0 0 1 0 0 0 1 0 0 0 1 " + longName + ".dat\n");
    auto store = std::make_unique<TLDMemoryCacheStore>();
    TLDMemoryCacheStore* mem = store.get();
    TLogScope log;
    auto lib = MakeLibrary(LibrarySettings(MiniDir(), "mem"), std::move(store));
    // A name longer than the record holds: not cached rather than cut.
    TLDContent* l = lib->GetContent((dir / "long.ldr").string());
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(l->InCache());
    EXPECT_FALSE(mem->Has(l->CacheKey()));
    // A container whose sub-file record went missing is read from disk again.
    TLDContent* c = lib->GetContent(CorpusDir() + "missing_sub.mpd");
    ASSERT_NE(c, nullptr);
    const std::string key = c->CacheKey();
    auto copy = std::make_unique<TLDMemoryCacheStore>(*mem);
    // Sub-file records are keyed by container path, "?" and sub-file name. Removing this one
    // leaves the container's record pointing at a missing record.
    copy->Remove(CorpusDir() + "missing_sub.mpd?sub1.ldr");
    auto lib2 = MakeLibrary(LibrarySettings(MiniDir(), "mem"), std::move(copy));
    TLDContent* c2 = lib2->GetContent(CorpusDir() + "missing_sub.mpd");
    ASSERT_NE(c2, nullptr);
    EXPECT_TRUE(log.Has("Could not locate / load orphan sub model \"sub1.ldr\"."));
    ASSERT_EQ(c2->References().size(), 2u);
    EXPECT_EQ(c2->Reference(0).content->Triangles().size(), 1u);
    // Reading the container from disk again also writes the missing sub-file record back.
    EXPECT_TRUE(lib2->CacheStore().Has(CorpusDir() + "missing_sub.mpd?sub1.ldr"));
    // Reloading clears the cached flags, so the record is written again.
    TLDContent* brick = lib2->FindContent(MiniDir() + "parts/", "brick.dat");
    ASSERT_NE(brick, nullptr);
    // The record is removed first, so finding it again afterwards proves that Reload wrote it
    // anew.
    lib2->CacheStore().Remove(brick->CacheKey());
    EXPECT_TRUE(brick->Reload());
    EXPECT_TRUE(brick->InCache());
    EXPECT_TRUE(lib2->CacheStore().Has(brick->CacheKey()));
}

TEST(LDCache, ClosingAndOpeningSwitchTheCachedFlags) {
    TLDLibrarySettings s = LibrarySettings(MiniDir(), "mem");
    // Unlike MakeLibrary, this lambda captures s by reference, so the changes to s below are seen
    // by each ApplyCacheSetting call.
    auto lib = std::make_unique<TLDLibrary>([&s] { return s; }, std::make_unique<TLDMemoryCacheStore>());
    lib->ApplyCacheSetting();
    TLDContent* c = lib->GetContent(MiniDir() + "parts/brick.dat");
    ASSERT_TRUE(c->InCache());
    s.enableCaching = false;
    // Turning caching off closes the store and clears the cached flag of every loaded content.
    lib->ApplyCacheSetting();
    EXPECT_FALSE(lib->CacheOpen());
    EXPECT_FALSE(c->InCache());
    s.enableCaching = true;
    // On reopening, the record is still in the same memory store, so the flag comes back without a
    // reload.
    lib->ApplyCacheSetting();
    EXPECT_TRUE(c->InCache());
    lib->ClearCache(true);
    EXPECT_FALSE(c->InCache());
}

TEST(LDDependants, AReloadedSubPartDropsOptimisedDataWithoutCache) {
    // With caching off, no record can hide whether the dependant's optimised state was dropped.
    auto lib = MakeLibrary(LibrarySettings(MiniDir())); // caching off
    TLDContent* brick = lib->GetContent(MiniDir() + "parts/brick.dat");
    ASSERT_NE(brick, nullptr);
    // One vertex and the optimised flag stand in for optimised data on the parent.
    brick->OptimisedData().vertices = {{0, 0, 0}};
    brick->SetOptimised(true);
    TLDContent* sub = brick->Reference(0).content;
    ASSERT_TRUE(sub->Reload());
    // RefreshDependants drops the parent's optimised state because its sub-part was reloaded, and
    // it clears the sub-part's reloaded flag. The parent still points at the same sub-part object.
    lib->RefreshDependants();
    EXPECT_FALSE(brick->Optimised());
    EXPECT_FALSE(sub->Reloaded());
    EXPECT_EQ(brick->Reference(0).content, sub); // identity kept
}

// A cache file that was cut short, overwritten or left half-written is replaced with the warning, and
// loading goes on from disk with the same result; it never crashes.
TEST(LDCache, ADamagedCacheFileIsReplaced) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* warning;
    } cases[] = {
        {"truncated", [](std::string& b) { b.resize(b.size() / 3); }, "it will be replaced"},
        {"header only", [](std::string& b) { b.resize(700); }, "it will be replaced"},
        {"garbage", [](std::string& b) { std::fill(b.begin(), b.end(), '\xA5'); }, "it will be replaced"},
        {"middle overwritten",
         [](std::string& b) { std::fill(b.begin() + static_cast<long>(b.size() / 2), b.end(), '\xFF'); },
         "it will be replaced"},
        {"other version",
         [](std::string& b) {
             // The first three characters of the version text in the file are replaced with "0.9",
             // so the header names a version this library does not read.
             const size_t at = b.find(TLDLibrary::kCacheVersion);
             if (at != std::string::npos) b.replace(at, 3, "0.9");
         },
         "unsupported (older?) format"},
    };
    for (const Case& k : cases) {
        TTempDir dir;
        const std::string cacheFile = (dir / "data" / "LDrawCacheFile.bin").string();
        int64_t t1 = 0, q1 = 0;
        {
            TLogScope log;
            auto lib = MakeLibrary(LibrarySettings(MiniDir(), cacheFile), CreateDataFileCacheStore());
            ASSERT_TRUE(lib->CacheOpen());
            TLDContent* c = lib->GetContent(CorpusDir() + "missing_sub.mpd");
            ASSERT_NE(c, nullptr);
            c->CountTrianglesAndQuads(t1, q1);
        }
        std::string bytes = ReadFile(cacheFile);
        // The file must be larger than 1024 bytes, so cutting it to 700 bytes really removes data
        // after the header.
        ASSERT_GT(bytes.size(), 1024u) << k.name;
        k.damage(bytes);
        WriteFile(cacheFile, bytes);

        TLogScope log;
        auto lib = MakeLibrary(LibrarySettings(MiniDir(), cacheFile), CreateDataFileCacheStore());
        // The damaged file is replaced, so the cache still opens and the load below writes new
        // records.
        EXPECT_TRUE(lib->CacheOpen()) << k.name;
        EXPECT_TRUE(log.Has(k.warning)) << k.name;
        TLDContent* c = lib->GetContent(CorpusDir() + "missing_sub.mpd");
        ASSERT_NE(c, nullptr) << k.name;
        int64_t t2 = 0, q2 = 0;
        c->CountTrianglesAndQuads(t2, q2);
        EXPECT_EQ(t2, t1) << k.name;
        EXPECT_EQ(q2, q1) << k.name;
    }
}
