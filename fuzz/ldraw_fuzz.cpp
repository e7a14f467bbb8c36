// Any input, taken as an LDraw file (possibly multi-part) in a folder that is also the library's search
// folder, so its references reach its own sub-files, itself and each other, and as a colour file. The
// walks over what was read (counts, the tree, bounds) must end, whatever loops the input makes.

#include "ldraw/ld_library.h"
#include "ldraw/ld_materials.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

const std::string& ScratchFolder() {
    static const std::string folder = [] {
        const std::string f = "/tmp/qv-ldraw-fuzz-" + std::to_string(getpid()) + "/";
        std::filesystem::create_directories(f + "parts");
        return f;
    }();
    return folder;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = ScratchFolder(), model = folder + "model.mpd";
    if (!WriteFile(model, data, size)) return 0;
    qv::TLDLibrarySettings s;
    s.ldrawDir = folder;
    s.ldrawValid = true;
    s.searchFolders = {{folder, 0}, {folder + "parts/", 0}};
    s.enableCaching = false;
    s.ldrawMonitorChanges = s.matMonitorChanges = false;
    s.materials.files.clear();
    qv::TLDLibrary library([s] { return s; });
    if (qv::TLDContent* c = library.GetContent(model)) {
        int64_t triangles = 0, quads = 0;
        c->CountTrianglesAndQuads(triangles, quads);
        std::vector<qv::TLDContent*> all;
        c->CollectContents(all, true);
        if (c->TreeInPostOrder().size() != all.size()) std::abort(); // both list every content once
        c->BoundsMin();
        c->HasNoParts();
    }
    qv::TLDMaterials materials;
    materials.LoadFile(model);
    return 0;
}
