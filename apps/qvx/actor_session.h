#pragma once
// What qvx commands on actors share: the options --actor NAME and --set JOINT=ax,ay,az[,mx,my,mz], and a
// session that loads the package, finds the actor and poses it through the LDraw library.

#include "apps/qvx/package_session.h"
#include "apps/qvx/qvx_commands.h"
#include "rig/actor_pose.h"

#include <memory>
#include <string>
#include <vector>

namespace qvx {

struct TActorOptions {
    std::string package, actor, library;
    // Joint name and its values in the order of --set (three angles, then optionally three moves).
    std::vector<std::pair<std::string, std::vector<double>>> sets;
};

// Takes --actor and every --set out of `ctx.args`; with `whole` also --library and the package (and
// refuses anything else). -1 when fine, else the exit code of the usage line printed.
int TakeActorOptions(TContext& ctx, TActorOptions& o, bool whole);

class TActorSession {
public:
    // Loads the package, finds the actor, reads its parts through `library` (a library of its own from
    // the options when none) and applies the --set values. -1 when fine, else the exit code of the one
    // error line printed.
    int Open(TContext& ctx, const TActorOptions& o, qv::TLDLibrary* library = nullptr);
    qv::TActorRenderHelper& Helper() { return *helper_; }
    const std::vector<std::string>& SearchFolders() const { return folders_; }
    // The visible part instances of the posed actor, in actor coordinates.
    std::vector<qv::TLDInstance> VisibleInstances();

private:
    TPackageSession packages_;
    std::unique_ptr<qv::TLDLibrary> ownLibrary_;
    std::unique_ptr<qv::TActorRenderHelper> helper_;
    std::vector<std::string> folders_;
};

} // namespace qvx
