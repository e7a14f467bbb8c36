#pragma once
// The configured list of material files and the reload that fills a material table from it. Entries
// start with a path root: ":ldr:" the LDraw library folder, ":qvx:" the program's material folder.

#include "ldraw/ld_materials.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct TLDMaterialSettings {
    std::vector<std::string> files = DefaultMaterialFiles();
    std::string ldrawFolder;   // what ":ldr:" stands for
    std::string materialFolder; // what ":qvx:" stands for: the program folder's material/
    bool calcTransparent = true, calcDithered = true;
    int32_t calcTransparentDonor = 33, calcDitheredDonor = 1;
    uint32_t nr16Color = TLDMaterials::kDefaultSpecialColor,
             nrUnknownColor = TLDMaterials::kDefaultSpecialColor;

    static std::vector<std::string> DefaultMaterialFiles() {
        return {":qvx:official.xml", ":ldr:ldconfig.ldr", ":qvx:povray.xml"};
    }
};

// An existing file of that name in its folder, its name compared case-insensitively (LDraw names are
// case-insensitive: the list says "ldconfig.ldr", the library ships "LDConfig.ldr"); the path itself
// when there is none.
std::string FindFileNoCase(const std::string& path);
// A list entry expanded against its root and resolved with FindFileNoCase; an entry without a known
// root is taken as a path.
std::string ExpandMaterialFile(const std::string& entry, const std::string& ldrawFolder,
                               const std::string& materialFolder);
// Empties the table, rebuilds the built-in records, loads every file in order, then adds the computed
// colours as configured. Returns how many files loaded successfully.
int LoadMaterialFiles(TLDMaterials& materials, const TLDMaterialSettings& settings);

} // namespace qv
