// qvx part info: the parts of a package as the program binds them, with what the LDraw library makes
// of their files, their points and their bones.

#include "apps/qvx/command_options.h"
#include "apps/qvx/package_session.h"
#include "apps/qvx/qvx_commands.h"

#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "ldraw/ld_library.h"
#include "model/package.h"
#include "rig/parts.h"

#include <ostream>

namespace qvx {

namespace {

// A part together with the library content its file resolves to (null when not found) and that
// content's triangle and quad totals, which stay zero without content.
struct TPartFacts {
    const qv::TPart* part;
    const qv::TLDContent* content;
    int64_t triangles = 0, quads = 0;
};

// Joins the n values with separator, formatting each through FloatToStrF with four decimals; n of
// 0 gives an empty string.
std::string Numbers(const double* v, int n, const char* separator) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (i ? separator : "") + qv::FloatToStrF(v[i], 4);
    return s;
}

// Copies the point's position and the upper-left 3x3 block of its 4x4 orientation, row by row.
// Element (r, c) comes from m[4r+c], so r=1, c=2 reads m[6] into nine[5], and the fourth row and
// column are dropped.
void PointNumbers(const qv::TPartPoint& p, double (&xyz)[3], double (&nine)[9]) {
    xyz[0] = p.Position().x;
    xyz[1] = p.Position().y;
    xyz[2] = p.Position().z;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            nine[3 * r + c] = p.Orientation().m[static_cast<size_t>(4 * r + c)];
}

// Text form: per part, its file, resolved content, totals, then each point with position,
// orientation and passive flag, and each bone with its two point names and length.
void PrintText(std::ostream& out, const std::vector<TPartFacts>& facts) {
    out << "parts: " << facts.size() << '\n';
    for (const TPartFacts& f : facts) {
        out << "part \"" << f.part->GetName() << "\"\n"
            << "  file: " << f.part->File() << '\n'
            << "  content: " << (f.content ? f.content->FullPath() : "(not found)") << '\n'
            << "  triangles: " << f.triangles << '\n'
            << "  quads: " << f.quads << '\n';
        const qv::TPartPoints& points = f.part->Points();
        out << "  points: " << points.Count() << '\n';
        for (int i = 0; i < points.Count(); ++i) {
            const qv::TPartPoint& p = *points.At(i);
            double xyz[3], nine[9];
            PointNumbers(p, xyz, nine);
            out << "    \"" << p.Name() << "\" position " << Numbers(xyz, 3, ", ") << "; orientation "
                << Numbers(nine, 9, ", ") << (p.Passive() ? "; passive" : "") << '\n';
        }
        qv::TPartBones& bones = f.part->Bones();
        out << "  bones: " << bones.Count() << '\n';
        for (int i = 0; i < bones.Count(); ++i) {
            qv::TPartBone& b = *bones.At(i);
            out << "    \"" << b.Name() << "\" from \"" << b.PointA()->Name() << "\" to \""
                << b.PointB()->Name() << "\" length " << qv::FloatToStrF(b.Geometry().length, 4) << '\n';
        }
    }
}

// The same facts as the text form in one JSON object; a part whose file was not found gets content
// null.
void PrintJson(std::ostream& out, const std::string& file, const std::vector<TPartFacts>& facts) {
    out << "{\"package\": " << JsonText(file) << ", \"parts\": [";
    for (size_t k = 0; k < facts.size(); ++k) {
        const TPartFacts& f = facts[k];
        out << (k ? ", " : "") << "{\"name\": " << JsonText(f.part->GetName())
            << ", \"file\": " << JsonText(f.part->File())
            << ", \"content\": " << (f.content ? JsonText(f.content->FullPath()) : "null")
            << ", \"triangles\": " << f.triangles << ", \"quads\": " << f.quads << ", \"points\": [";
        const qv::TPartPoints& points = f.part->Points();
        for (int i = 0; i < points.Count(); ++i) {
            const qv::TPartPoint& p = *points.At(i);
            double xyz[3], nine[9];
            PointNumbers(p, xyz, nine);
            out << (i ? ", " : "") << "{\"name\": " << JsonText(p.Name()) << ", \"position\": ["
                << Numbers(xyz, 3, ", ") << "], \"orientation\": [" << Numbers(nine, 9, ", ")
                << "], \"passive\": " << (p.Passive() ? "true" : "false") << "}";
        }
        out << "], \"bones\": [";
        qv::TPartBones& bones = f.part->Bones();
        for (int i = 0; i < bones.Count(); ++i) {
            qv::TPartBone& b = *bones.At(i);
            out << (i ? ", " : "") << "{\"name\": " << JsonText(b.Name())
                << ", \"from\": " << JsonText(b.PointA()->Name())
                << ", \"to\": " << JsonText(b.PointB()->Name())
                << ", \"length\": " << qv::FloatToStrF(b.Geometry().length, 4) << "}";
        }
        out << "]}";
    }
    out << "]}\n";
}

} // namespace

// Loads the package as the program does, opens the LDraw library, resolves each part's file
// through it and prints the part facts.
int CmdPartInfo(TContext& ctx) {
    std::string libraryDir;
    if (int rc = ctx.TakeLibraryOption(libraryDir); rc >= 0) return rc;
    if (ctx.args.size() != 1) return ctx.Usage("expected one package file");
    // The absolute path is used for loading and in the JSON output; the failure message keeps the
    // argument as typed.
    const std::string file = qv::MakeAbsolute({}, ctx.args[0]);

    TPackageSession session;
    qv::TQVXPackage* package = session.Manager().CheckCanLoad(file, false)
                                   ? session.Manager().LoadPackageFile(file, false, true)
                                   : nullptr;
    if (!package) return ctx.Fail("the package \"" + ctx.args[0] + "\" could not be loaded");

    // The library is opened only after the package loaded, with caching off and verbose on.
    const std::unique_ptr<qv::TLDLibrary> library =
        OpenLibrary(libraryDir, {.caching = false, .verbose = true});
    std::vector<TPartFacts> facts;
    // When the parts container is missing or is not a TParts, facts stays empty and zero parts are
    // reported.
    if (const auto* parts = dynamic_cast<const qv::TParts*>(package->Container(qv::TStdContainer::Parts)))
        for (int i = 0; i < parts->Count(); ++i) {
            TPartFacts f{parts->At(i), library->GetContent(parts->At(i)->File())};
            // Triangles and quads are counted over the content's whole tree and stay zero when the
            // file did not resolve.
            if (f.content) f.content->CountTrianglesAndQuads(f.triangles, f.quads);
            facts.push_back(f);
        }
    if (ctx.json)
        PrintJson(ctx.out, file, facts);
    else
        PrintText(ctx.out, facts);
    return kOk;
}

} // namespace qvx
