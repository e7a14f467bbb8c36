#include "ldraw/ld_low_detail.h"

#include "foundation/text_utils.h"
#include "ldraw/ld_library.h"
#include "ldraw/ld_names.h"
#include "ldraw/ld_optimise.h"

#include <array>
#include <string_view>
#include <vector>

namespace qv {

namespace {

// Studs on top: plain, open, without base edges, and the logo variants of each.
bool IsStud(std::string_view n) {
    for (std::string_view s : {"stud.dat", "studa.dat", "stud2.dat", "stud2a.dat"})
        if (n == s) return true;
    return (n.starts_with("stud-logo") || n.starts_with("stud2-logo")) && n.ends_with(".dat");
}

// Stud tubes: the round tubes under bricks and plates ("Stud Tube ..." in the library's titles).
bool IsStudTube(std::string_view n) {
    static constexpr std::array<std::string_view, 8> kPrefixes = {"stud3",  "stud4",  "stud16", "stud18",
                                                                  "stud21", "stud22", "stud23", "stud25"};
    for (std::string_view p : kPrefixes)
        if (n.starts_with(p) && n.size() > p.size()) return n[p.size()] < '0' || n[p.size()] > '9';
    return false;
}

// Only the primitives folder has resolution folders; a model's own "8" folder means nothing.
bool InPrimitivesFolder(const TLDContent& c) {
    const std::string& folder = c.FolderText();
    if (folder.size() < 2 || folder.back() != '/') return false;
    const size_t slash = folder.find_last_of('/', folder.size() - 2);
    return SameText(folder.substr(slash + 1, folder.size() - slash - 2), "p");
}

// Loads `c` and everything below it that is still a placeholder.
void LoadTree(TLDContent& c) {
    for (bool again = true; again;) {
        again = false;
        std::vector<TLDContent*> tree;
        c.CollectContents(tree, true);
        for (TLDContent* t : tree)
            if (t->Placeholder() && t->EnsureLoaded()) again = true;
    }
}

} // namespace

TLDLowDetailRole LowDetailRole(const std::string& primitiveName) {
    std::string n = NormalizeLDrawName(primitiveName);
    const bool resolutionFolder = n.starts_with("8/") || n.starts_with("48/");
    if (resolutionFolder) n.erase(0, n.find('/') + 1);
    if (n.find('/') != std::string::npos) return TLDLowDetailRole::Keep;
    if (IsStud(n) || IsStudTube(n)) return TLDLowDetailRole::LeaveOut;
    return NormalizeLDrawName(primitiveName).starts_with("8/") ? TLDLowDetailRole::Keep
                                                               : TLDLowDetailRole::Twin;
}

const TLDContent* TLDLowDetail::Substitute(const TLDContent& c) {
    if (auto it = substitutes_.find(&c); it != substitutes_.end()) return it->second;
    const TLDContent* out = &c;
    if (InPrimitivesFolder(c)) {
        switch (LowDetailRole(c.Name())) {
        case TLDLowDetailRole::Keep:
            break;
        case TLDLowDetailRole::LeaveOut:
            out = nullptr;
            break;
        case TLDLowDetailRole::Twin: {
            const std::string n = NormalizeLDrawName(c.Name());
            const std::string base = n.starts_with("48/") ? n.substr(3) : n;
            TLDLibrary& library = c.Library();
            // The low twin first; for a "48" primitive its normal twin will do as well.
            for (const std::string& name : {"8/" + base, n.starts_with("48/") ? base : std::string()}) {
                if (name.empty() || library.FolderIndex().FindFile(c.FolderText(), name).empty()) continue;
                TLDContent* twin = library.FindContent(c.FolderText(), name);
                if (!twin) twin = library.CreatePlaceholder(c.FolderText(), name);
                LoadTree(*twin);
                if (!twin->Placeholder()) out = twin;
                break;
            }
            break;
        }
        }
    }
    substitutes_.emplace(&c, out);
    return out;
}

void TLDLowDetail::BuildMesh(const TLDContent& part, TLDOptimisedData& out) {
    OptimiseInto(part, out, [this](const LDRefRec& r) { return Substitute(*r.content); });
}

} // namespace qv
