// qvx sugdb info: a suggestion package as the program loads it: its parts with their LDraw files
// (found or missing), their points and the warnings of the load. qvx sugdb generate: a package made
// from an LDraw library, with points proposed from the primitives of its bricks, plates, tiles, slopes,
// Technic beams and pins, hinges and minifig parts.

#include "apps/qvx/command_options.h"
#include "apps/qvx/qvx_commands.h"

#include "app/log.h"
#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "ldraw/ld_library.h"
#include "sugdb/sugdb_file.h"
#include "sugdb/sugdb_generate.h"
#include "sugdb/sugdb_manager.h"

#include <chrono>
#include <ostream>

namespace qvx {

namespace {

// The nine entries m(r, c) for r and c from 0 to 2, row by row, joined by `separator` with none
// before the first; each goes through FloatToStrF with 4.
std::string Nine(const qv::TMatrix4& m, const char* separator) {
    std::string s;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            s += (r || c ? separator : "") + qv::FloatToStrF(m(r, c), 4);
    return s;
}

// x, y and z joined by `separator`, each through FloatToStrF with 4.
std::string Three(const qv::TVec3& v, const char* separator) {
    return qv::FloatToStrF(v.x, 4) + separator + qv::FloatToStrF(v.y, 4) + separator +
           qv::FloatToStrF(v.z, 4);
}

// An empty ldrawFile means the part's LDraw file was not found; it is shown as "(missing)". Each
// point's position and orientation follow on one indented line.
void PrintText(std::ostream& out, const qv::TSuggestionDBPackage& package, const std::string& base,
               const std::vector<std::string>& warnings) {
    out << "package: " << package.fileName << '\n'
        << "relativeToLDraw: " << (package.base.relativeToLDraw ? "true" : "false") << '\n'
        << "baseDir: " << package.base.baseDir << '\n'
        << "base folder: " << base << '\n'
        << "parts: " << package.PartCount() << '\n';
    for (int i = 0; i < package.PartCount(); ++i) {
        const qv::TSuggestionDBPart& part = *package.Part(i);
        out << "part \"" << part.name << "\"\n"
            << "  file: " << part.fileName << '\n'
            << "  ldraw: " << (part.ldrawFile.empty() ? "(missing)" : part.ldrawFile) << '\n'
            << "  points: " << part.PointCount() << '\n';
        for (int j = 0; j < part.PointCount(); ++j) {
            const qv::TSuggestionDBPoint& p = *part.Point(j);
            out << "    \"" << p.name << "\" position " << Three(p.Def().Position(), ", ") << "; orientation "
                << Nine(p.Def().Orientation(), ", ") << '\n';
        }
    }
    out << "warnings: " << warnings.size() << '\n';
    for (const std::string& w : warnings)
        out << "  " << w << '\n';
}

// The same content as PrintText as one JSON object on one line. Three and Nine are joined by ", "
// so that they form the inside of JSON arrays. An empty ldrawFile becomes null with "found":
// false.
void PrintJson(std::ostream& out, const qv::TSuggestionDBPackage& package, const std::string& base,
               const std::vector<std::string>& warnings) {
    out << "{\"package\": " << JsonText(package.fileName)
        << ", \"relativeToLDraw\": " << (package.base.relativeToLDraw ? "true" : "false")
        << ", \"baseDir\": " << JsonText(package.base.baseDir) << ", \"baseFolder\": " << JsonText(base)
        << ", \"parts\": [";
    for (int i = 0; i < package.PartCount(); ++i) {
        const qv::TSuggestionDBPart& part = *package.Part(i);
        out << (i ? ", " : "") << "{\"name\": " << JsonText(part.name)
            << ", \"file\": " << JsonText(part.fileName)
            << ", \"ldrawFile\": " << (part.ldrawFile.empty() ? "null" : JsonText(part.ldrawFile))
            << ", \"found\": " << (part.ldrawFile.empty() ? "false" : "true") << ", \"points\": [";
        for (int j = 0; j < part.PointCount(); ++j) {
            const qv::TSuggestionDBPoint& p = *part.Point(j);
            out << (j ? ", " : "") << "{\"name\": " << JsonText(p.name) << ", \"position\": ["
                << Three(p.Def().Position(), ", ") << "], \"orientation\": ["
                << Nine(p.Def().Orientation(), ", ") << "]}";
        }
        out << "]}";
    }
    out << "], \"warnings\": [";
    for (size_t i = 0; i < warnings.size(); ++i)
        out << (i ? ", " : "") << JsonText(warnings[i]);
    out << "]}\n";
}

} // namespace

int CmdSugDBInfo(TContext& ctx) {
    std::string libraryDir;
    // A return code of 0 or more ends the command. Otherwise --library has been taken out of
    // ctx.args, so the count that follows sees only the package file.
    if (int rc = ctx.TakeLibraryOption(libraryDir); rc >= 0) return rc;
    if (ctx.args.size() != 1) return ctx.Usage("expected one suggestion package file");
    // The package is loaded from the absolute path, but messages quote the argument as it was
    // typed.
    const std::string file = qv::MakeAbsolute({}, ctx.args[0]);
    // The library is opened with the LDraw cache off.
    const std::unique_ptr<qv::TLDLibrary> library = OpenLibrary(libraryDir, {.caching = false});
    TScopedLog log;
    qv::TSuggestionDBManager manager({.library = library.get()});
    const qv::TSugDBLoadResult result = manager.LoadPackage(file);
    // A load without a package is a failure carrying the result's error text; warnings are printed
    // only for a load that produced a package.
    if (!result.package)
        return ctx.Fail("the suggestion package \"" + ctx.args[0] +
                        "\" could not be loaded: " + result.error);
    // The package's base folder is worked out against the manager's LDraw folder.
    const std::string base = result.package->BaseFolder(manager.LDrawDir());
    if (ctx.json)
        PrintJson(ctx.out, *result.package, base, result.warnings);
    else
        PrintText(ctx.out, *result.package, base, result.warnings);
    return kOk;
}

int CmdSugDBGenerate(TContext& ctx) {
    std::string out, libraryDir;
    const std::vector<std::string>& a = ctx.args;
    for (size_t i = 0; i < a.size(); ++i) {
        // A final --out with no value is not taken as an option value and is reported as an
        // unknown option. Arguments with a single '-' count as the library folder.
        if (a[i] == "--out" && i + 1 < a.size())
            out = a[++i];
        else if (a[i].starts_with("--"))
            return ctx.Usage("unknown option " + a[i]);
        else if (libraryDir.empty())
            libraryDir = a[i];
        else
            return ctx.Usage("one LDraw library folder only");
    }
    // Both the library folder and --out are required; a missing one is a usage error, not a
    // failure.
    if (libraryDir.empty() || out.empty())
        return ctx.Usage("an LDraw library folder and --out FILE.qsp are needed");
    // The folder is checked before the library is opened; a code of 0 or more ends the command.
    if (int rc = ctx.CheckLibraryFolder(libraryDir); rc >= 0) return rc;
    const std::unique_ptr<qv::TLDLibrary> library = OpenLibrary(libraryDir, {.caching = false});
    TScopedLog log;
    // The timing covers generation and writing, not the opening of the library.
    const auto start = std::chrono::steady_clock::now();
    qv::TSugDBGenerateStats stats;
    const std::vector<qv::TGeneratedPart> parts =
        qv::GenerateSugDBParts(*library, library->Settings().ldrawDir, stats);
    std::string error;
    // The output path is made absolute for writing, while the message quotes it as it was given.
    if (!qv::WriteGeneratedSugDB(parts, qv::MakeAbsolute({}, out), error))
        return ctx.Fail("could not write \"" + out + "\": " + error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (ctx.json) {
        // The JSON keys differ from the statistics' names: leftOut is tooMany and parts is
        // withPoints.
        ctx.out << "{\"out\": " << JsonText(out) << ", \"scanned\": " << stats.scanned
                << ", \"chosen\": " << stats.chosen << ", \"leftOut\": " << stats.tooMany
                << ", \"parts\": " << stats.withPoints << ", \"points\": " << stats.points
                << ", \"seconds\": " << qv::FloatToStrF(seconds, 1) << "}\n";
    } else {
        // The tooMany count is labelled with the point limit kMaxGeneratedPoints.
        ctx.out << "scanned: " << stats.scanned << " part files\n"
                << "chosen: " << stats.chosen << '\n'
                << "left out (more than " << qv::kMaxGeneratedPoints << " points): " << stats.tooMany << '\n'
                << "parts with points: " << stats.withPoints << '\n'
                << "points: " << stats.points << '\n'
                << "seconds: " << qv::FloatToStrF(seconds, 1) << '\n'
                << "written: " << out << '\n';
    }
    return kOk;
}

} // namespace qvx
