/*
 * Lists the colour materials that the LDraw material settings for the chosen library load, as
 * tab-separated text or as a JSON array. CmdLDrawColors takes the --library option, reads the
 * settings and marks the log so that only the material-load lines are printed. It then loads the
 * material files and passes a sorted copy of the result to PrintMaterials.
 */
#include "apps/qvx/qvx_commands.h"

#include "app/config.h"
#include "app/log.h"
#include "app/paths.h"
#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "ldraw/ld_library.h"
#include "ldraw/ld_material_files.h"
#include "ldraw/ld_materials.h"

#include <cstdlib>
#include <ostream>

namespace qvx {

namespace {

// Writes one record per material, with each colour component formatted to four decimals. JSON mode
// gives an array of objects; text mode gives one tab-separated line that ends in auto or -.
void PrintMaterials(const TContext& ctx, const std::vector<const qv::TLDMaterial*>& list) {
    auto f = [](float v) { return qv::FloatToStrF(v, 4); };
    if (ctx.json) {
        ctx.out << "[";
        for (size_t i = 0; i < list.size(); ++i) {
            const qv::TLDMaterial& m = *list[i];
            ctx.out << (i ? ",\n " : "\n ") << "{\"nr\": " << m.nr << ", \"descr\": " << JsonText(m.descr)
                    << ", \"r\": " << f(m.colRGB.r) << ", \"g\": " << f(m.colRGB.g)
                    << ", \"b\": " << f(m.colRGB.b) << ", \"a\": " << f(m.colRGB.a)
                    << ", \"auto\": " << (m.isAuto ? "true" : "false") << "}";
        }
        ctx.out << "\n]\n";
        return;
    }
    for (const qv::TLDMaterial* m : list)
        ctx.out << m->nr << '\t' << m->descr << '\t' << f(m->colRGB.r) << '\t' << f(m->colRGB.g) << '\t'
                << f(m->colRGB.b) << '\t' << f(m->colRGB.a) << '\t' << (m->isAuto ? "auto" : "-") << '\n';
}

} // namespace

int CmdLDrawColors(TContext& ctx) {
    std::string library;
    if (int rc = ctx.TakeLibraryOption(library); rc >= 0) return rc;
    if (!ctx.args.empty()) return ctx.Usage("unexpected argument \"" + ctx.args.front() + "\"");
    TScopedLog log;
    const qv::TLDMaterialSettings settings = LDrawSettingsFor(library).materials;
    // Only the lines of the material load are shown, not those of reading the configuration.
    log.Mark();
    qv::TLDMaterials materials;
    const int loaded = qv::LoadMaterialFiles(materials, settings);
    // In JSON mode the log goes to the error stream, so standard output stays a single JSON
    // document.
    log.Print(ctx.json ? ctx.err : ctx.out);
    PrintMaterials(ctx, materials.SortedCopy(true));
    // Reports failure when LoadMaterialFiles returns zero or less, even though the list, possibly
    // empty, has already been printed.
    return loaded > 0 ? kOk : kFailed;
}

} // namespace qvx
