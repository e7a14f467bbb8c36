#pragma once
// A throw-away LDraw folder for the mesh tests: parts written by the test itself, a library over them.

#include "ld_fixture.h"
#include "ldraw/ld_instances.h"
#include "ldraw/ld_mesh.h"
#include "ldraw/ld_optimise.h"

#include <filesystem>
#include <string>

namespace qvtest {

// A unit cube -1..1 of six certified counter-clockwise quads (outward faces); colour 16.
inline const char* kCubeLines = "0 BFC CERTIFY CCW\n"
                                "4 16 -1 -1 -1 -1 1 -1 1 1 -1 1 -1 -1\n" // z = -1, normal -Z
                                "4 16 -1 -1 1 1 -1 1 1 1 1 -1 1 1\n"     // z = +1
                                "4 16 -1 -1 -1 1 -1 -1 1 -1 1 -1 -1 1\n" // y = -1
                                "4 16 -1 1 -1 -1 1 1 1 1 1 1 1 -1\n"     // y = +1
                                "4 16 -1 -1 -1 -1 -1 1 -1 1 1 -1 1 -1\n" // x = -1
                                "4 16 1 -1 -1 1 1 -1 1 1 1 1 -1 1\n";    // x = +1

class TMeshLibrary {
public:
    TMeshLibrary() {
        std::filesystem::create_directories(dir_.Path() / "parts" / "s");
        std::filesystem::create_directories(dir_.Path() / "p");
    }
    void Add(const std::string& relative, const std::string& text) { WriteFile(dir_ / relative, text); }
    qv::TLDContent* Get(const std::string& relative) {
        if (!lib_) lib_ = MakeLibrary(LibrarySettings(dir_.Path().string() + "/"));
        return lib_->GetContent((dir_ / relative).string());
    }
    std::string Root() const { return dir_.Path().string() + "/"; }

private:
    TTempDir dir_;
    std::unique_ptr<qv::TLDLibrary> lib_;
};

} // namespace qvtest
