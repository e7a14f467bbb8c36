/*
 * Turns the configured material-file list into paths and reloads a material table from it.
 * ExpandMaterialFile swaps an entry's root for its folder and hands the result to FindFileNoCase,
 * which scans the folder for a case-insensitive match when the exact name is missing.
 * LoadMaterialFiles resets the table and its built-in records and loads the entries in list order,
 * so a later file modifies records an earlier one created. Only then does it add the transparent
 * and dithered colours, which are built from whatever the files defined.
 */
#include "ldraw/ld_material_files.h"

#include "app/log.h"
#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"

#include <filesystem>

namespace qv {

namespace fs = std::filesystem;

std::string FindFileNoCase(const std::string& path) {
    std::error_code ec;
    // An exact hit needs no scan; an error from exists counts as a missing file.
    if (fs::exists(path, ec)) return path;
    const fs::path p(path);
    const std::string wanted = p.filename().string();
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    // A failing open or step leaves ec set and ends the scan, so the path comes back unchanged.
    // The first matching entry wins; with several names differing only in case, which comes first
    // depends on the directory order.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (SameText(it->path().filename().string(), wanted)) {
            // Without a parent folder the bare name is returned, so it stays relative to the
            // current folder.
            return p.has_parent_path() ? (folder / it->path().filename()).string()
                                       : it->path().filename().string();
        }
    return path;
}

std::string ExpandMaterialFile(const std::string& entry, const std::string& ldrawFolder,
                               const std::string& materialFolder) {
    const std::string e = NormalizeSeparators(Trim(entry));
    // An entry shorter than five characters gives a shorter view, which matches neither root.
    const std::string_view root = std::string_view(e).substr(0, 5);
    if (SameText(root, ":ldr:")) return FindFileNoCase(WithSeparator(ldrawFolder) + e.substr(5));
    if (SameText(root, ":qvx:")) return FindFileNoCase(WithSeparator(materialFolder) + e.substr(5));
    return FindFileNoCase(e);
}

int LoadMaterialFiles(TLDMaterials& materials, const TLDMaterialSettings& settings) {
    if (Log) Log->Add(llInfo, "Loading material (LDraw colors).", liOpen);
    materials.Clear();
    materials.ResetSpecials(settings.nr16Color, settings.nrUnknownColor);
    int loaded = 0;
    for (const std::string& entry : settings.files) {
        // Without a library there is nothing to read below ":ldr:"; say so instead of a failed open.
        if (settings.ldrawFolder.empty() && entry.rfind(":ldr:", 0) == 0) {
            if (Log)
                Log->AddFmt(llWarning, "Skipping \"%1\": no LDraw library is set (choose one in the settings, "
                                       "or set LDRAWDIR).", liNone, {entry});
            continue;
        }
        if (materials.LoadFile(ExpandMaterialFile(entry, settings.ldrawFolder, settings.materialFolder)))
            ++loaded;
    }
    if (Log)
        Log->AddFmt(llInfo, "Processed %1 of %2 files successfully.", liNone,
                    {IntToStr(loaded), IntToStr(static_cast<int64_t>(settings.files.size()))});
    // The donor's record is copied before the table grows, so a pointer into the table is safe here.
    auto donor = [&](int32_t nr) { return nr < 0 ? nullptr : materials.Find(static_cast<uint32_t>(nr)); };
    // A negative donor number gives no donor, so the computed colours take the template's POV-Ray
    // properties.
    if (settings.calcTransparent) materials.AddTransparent(donor(settings.calcTransparentDonor));
    if (settings.calcDithered) materials.AddDithered(donor(settings.calcDitheredDonor));
    if (Log)
        Log->AddFmt(llInfo, "There is now material available for %1 LDraw color(s).", liClose,
                    {IntToStr(materials.Count())});
    return loaded;
}

} // namespace qv
