// qvx ldraw info / load-all: load LDraw files through the library as the program does and report what
// was read: counts, references, BFC state, totals over the reference tree, and the defects met.

#include "apps/qvx/command_options.h"
#include "apps/qvx/qvx_commands.h"

#include "app/config.h"
#include "app/log.h"
#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "ldraw/ld_library.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <ostream>
#include <sys/resource.h>
#include <unordered_map>

namespace qvx {

namespace {

// Options shared by info and load-all. The file is only set for info. Only info reads noCache and
// only load-all reads cache, so caching defaults to on for info and off for load-all.
struct TOptions {
    std::string file, library;
    bool noCache = false, cache = false, log = false;
};

// Parses the command's own options; returns an exit code when the arguments are wrong, else -1.
int ParseOptions(TContext& ctx, TOptions& o, bool wantsFile) {
    // A non-negative result is already an exit code from handling the library option, and it is
    // passed straight back.
    if (int rc = ctx.TakeLibraryOption(o.library); rc >= 0) return rc;
    // Only the first word that does not start with a dash becomes the file; a second one ends in
    // the usage error.
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        if (a == "--no-cache")
            o.noCache = true;
        else if (a == "--cache")
            o.cache = true;
        else if (a == "--log")
            o.log = true;
        else if (wantsFile && o.file.empty() && !a.empty() && a[0] != '-')
            o.file = a;
        else
            return ctx.Usage("unexpected argument \"" + a + "\"");
    }
    // info needs a file, while load-all accepts none.
    if (wantsFile && o.file.empty()) return ctx.Usage("no file given");
    return -1;
}

// Peak resident set size of this process; on Linux getrusage gives ru_maxrss in kilobytes, and the
// struct is zero-initialised before the call.
long PeakRssKB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Part instances in the tree below `c`: a reference to a part counts once and is not followed; a
// reference that closes a loop counts nothing. Children are counted before their referrers.
int64_t PartInstances(qv::TLDContent* c) {
    // memo holds each visited content's part count. A content that is referenced but not yet in
    // memo, such as an ancestor reached through a loop, adds nothing. Example: if S holds three
    // part references and model M references S twice, then S gives 3 and M gives 6.
    std::unordered_map<const qv::TLDContent*, int64_t> memo;
    for (const qv::TLDContent* t : c->TreeInPostOrder()) {
        int64_t n = 0;
        for (const qv::LDRefRec& r : t->References()) {
            if (!r.content) continue;
            // A part counts as one instance, whatever it references itself.
            if (r.content->IsPart()) {
                ++n;
            } else if (auto it = memo.find(r.content); it != memo.end()) {
                n += it->second;
            }
        }
        memo[t] = n;
    }
    // c is part of its own post-order tree, so its entry has been filled by the loop.
    return memo[c];
}

} // namespace

// Loads one file through the library and reports its own counts alongside totals over its whole
// reference tree. The timing covers opening the library through counting, not the printing.
int CmdLDrawInfo(TContext& ctx) {
    TOptions o;
    if (int rc = ParseOptions(ctx, o, true); rc >= 0) return rc;
    TScopedLog log;
    const auto start = std::chrono::steady_clock::now();
    const std::unique_ptr<qv::TLDLibrary> own =
        OpenLibrary(o.library, {.caching = !o.noCache, .verbose = o.log});
    qv::TLDLibrary& library = *own;
    qv::TLDContent* c = library.GetContent(qv::MakeAbsolute({}, o.file));
    // The log is printed before the read check, so with --log the library's lines that explain a
    // failed read still appear.
    if (o.log) log.Print(ctx.json ? ctx.err : ctx.out);
    if (!c) return ctx.Fail("could not read \"" + o.file + "\"");

    std::vector<qv::TLDContent*> tree;
    c->CollectContents(tree, true);
    std::vector<std::string> unresolved;
    // Unresolved names are gathered across the whole tree in first-seen order, and the linear
    // search keeps each name once even when several files miss it.
    for (const qv::TLDContent* t : tree)
        for (const qv::LDRefRec& r : t->Unresolved())
            if (std::find(unresolved.begin(), unresolved.end(), r.name) == unresolved.end())
                unresolved.push_back(r.name);
    int64_t totalTri = 0, totalQuad = 0;
    // These totals run over the reference tree, unlike the file's own triangle and quad counts
    // printed next to them.
    c->CountTrianglesAndQuads(totalTri, totalQuad);
    const int64_t instances = PartInstances(c);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // The JSON form leaves out contents, cache, seconds and peak_rss_kb, which only the text form
    // prints.
    if (ctx.json) {
        ctx.out << "{\"file\": " << JsonText(c->DiskPath()) << ", \"triangles\": " << c->Triangles().size()
                << ", \"quads\": " << c->Quads().size() << ", \"references\": " << c->References().size()
                << ", \"unresolved\": [";
        for (size_t i = 0; i < unresolved.size(); ++i)
            ctx.out << (i ? ", " : "") << JsonText(unresolved[i]);
        ctx.out << "], \"subfiles\": " << c->SubFileNames().size()
                << ", \"certified\": " << (c->Certified() ? "true" : "false")
                << ", \"ccw\": " << (c->CCW() ? "true" : "false") << ", \"part_instances\": " << instances
                << ", \"total_triangles\": " << totalTri << ", \"total_quads\": " << totalQuad << "}\n";
    } else {
        ctx.out << "file: " << c->DiskPath() << '\n'
                << "triangles: " << c->Triangles().size() << '\n'
                << "quads: " << c->Quads().size() << '\n'
                << "references: " << c->References().size() << '\n'
                << "unresolved: " << unresolved.size() << '\n';
        for (const std::string& n : unresolved)
            ctx.out << "  " << n << '\n';
        ctx.out << "subfiles: " << c->SubFileNames().size() << '\n'
                << "certified: " << (c->Certified() ? "yes" : "no") << '\n'
                << "ccw: " << (c->CCW() ? "yes" : "no") << '\n'
                << "part_instances: " << instances << '\n'
                << "total_triangles: " << totalTri << '\n'
                << "total_quads: " << totalQuad << '\n'
                << "contents: " << library.Contents().size() << '\n'
                << "cache: " << (library.CacheOpen() ? "on" : "off") << '\n'
                << "seconds: " << qv::FloatToStrF(seconds, 3) << '\n'
                << "peak_rss_kb: " << PeakRssKB() << '\n';
    }
    // Unresolved references do not make the command fail.
    return kOk;
}

// Loads every .dat file in the library's parts folder in name order and reports totals, warnings
// by kind and each defect. It exits with failure if any file could not be read.
int CmdLDrawLoadAll(TContext& ctx) {
    TOptions o;
    if (int rc = ParseOptions(ctx, o, false); rc >= 0) return rc;
    TScopedLog log;
    const auto start = std::chrono::steady_clock::now();
    const std::unique_ptr<qv::TLDLibrary> own =
        OpenLibrary(o.library, {.caching = o.cache, .verbose = o.log, .needsFolder = true});
    if (!own) return ctx.Fail("no LDraw library (give --library DIR or set LDRAWDIR)");
    qv::TLDLibrary& library = *own;
    std::string partsFolder;
    // The loop keeps the last folder tagged 0.
    for (const qv::TLDrawSearchFolder& f : library.SearchFolders())
        if (f.tag == 0) partsFolder = f.folder; // p/ comes first, parts/ second
    std::vector<std::string> names;
    // Folder-index keys are folded names. The .dat test runs on the folded key, where a length
    // over 4 skips a bare ".dat", while the real name is kept for loading.
    for (const auto& [folded, real] : library.FolderIndex().FilesOf(partsFolder))
        if (folded.size() > 4 && folded.compare(folded.size() - 4, 4, ".dat") == 0) names.push_back(real);
    // Sorting gives a fixed load order, so the counts and defects come out in the same order on
    // every run.
    std::sort(names.begin(), names.end());
    int loaded = 0, failed = 0;
    for (const std::string& n : names) {
        // Loading a part also loads the files it references, so the library may end up holding
        // more contents than there are names.
        if (library.GetContent(partsFolder + n))
            ++loaded;
        else
            ++failed;
    }
    // These sums run over every content the library holds, including subfiles pulled in by
    // references, not only the listed parts.
    int64_t triangles = 0, quads = 0, refs = 0;
    for (const auto& c : library.Contents()) {
        triangles += static_cast<int64_t>(c->Triangles().size());
        quads += static_cast<int64_t>(c->Quads().size());
        refs += static_cast<int64_t>(c->References().size());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The std::map orders the warning kinds by name, which keeps the output stable.
    std::map<std::string, int> kinds;
    for (const qv::TLDDefect& d : library.Defects())
        ++kinds[d.kind];
    // The log is printed after all loads, before the report.
    if (o.log) log.Print(ctx.json ? ctx.err : ctx.out);
    if (ctx.json) {
        ctx.out << "{\"files\": " << names.size() << ", \"loaded\": " << loaded << ", \"failed\": " << failed
                << ", \"contents\": " << library.Contents().size() << ", \"triangles\": " << triangles
                << ", \"quads\": " << quads << ", \"references\": " << refs << ", \"warnings\": {";
        bool first = true;
        for (const auto& [k, n] : kinds) {
            ctx.out << (first ? "" : ", ") << JsonText(k) << ": " << n;
            first = false;
        }
        ctx.out << "}, \"defects\": [";
        first = true;
        for (const qv::TLDDefect& d : library.Defects()) {
            ctx.out << (first ? "" : ",") << "\n {\"file\": " << JsonText(d.file) << ", \"line\": " << d.line
                    << ", \"kind\": " << JsonText(d.kind) << ", \"message\": " << JsonText(d.message) << "}";
            first = false;
        }
        ctx.out << "], \"seconds\": " << qv::FloatToStrF(seconds, 3) << ", \"peak_rss_kb\": " << PeakRssKB()
                << "}\n";
    } else {
        ctx.out << "files: " << names.size() << "\nloaded: " << loaded << "\nfailed: " << failed
                << "\ncontents: " << library.Contents().size() << "\ntriangles: " << triangles
                << "\nquads: " << quads << "\nreferences: " << refs << "\nwarnings by kind:\n";
        for (const auto& [k, n] : kinds)
            ctx.out << "  " << n << "  " << k << '\n';
        ctx.out << "defects:\n";
        for (const qv::TLDDefect& d : library.Defects())
            ctx.out << "  " << d.file << ':' << d.line << ": " << d.message << '\n';
        ctx.out << "seconds: " << qv::FloatToStrF(seconds, 3) << "\npeak_rss_kb: " << PeakRssKB() << '\n';
    }
    // Defects alone do not cause failure; only unreadable files do.
    return failed == 0 ? kOk : kFailed;
}

} // namespace qvx
