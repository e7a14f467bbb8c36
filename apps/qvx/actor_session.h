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
    // --free: the values as given, not held to the joints' degrees of freedom and ranges.
    bool free = false;
};

// A --set value the joint did not allow: an axis it keeps fixed, or a value beyond its range.
struct TClippedValue {
    std::string joint;
    std::string value; // "angle.x" ... "movement.z", as the animation's element paths end
    double given = 0, used = 0;
    bool fixed = false; // the axis is not free (else the value was beyond its range)
};

// The shortest text that reads back as the same number.
std::string NumberText(double v);

// Takes --actor, --free and every --set out of `ctx.args`; with `whole` also --library and the package (and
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
    // The --set values that were held to their joints (none with --free).
    const std::vector<TClippedValue>& Clipped() const { return clipped_; }
    // The package file and every file the library read for the actor's parts.
    std::vector<std::string> InputFiles() const;
    // The visible part instances of the posed actor, in actor coordinates.
    std::vector<qv::TLDInstance> VisibleInstances();

private:
    // `value` for value `index` of the joint's info, held to the joint; a change is noted in clipped_.
    double Held(const qv::TActorJointInfo& info, int index, double value);

    TPackageSession packages_;
    std::unique_ptr<qv::TLDLibrary> ownLibrary_;
    std::unique_ptr<qv::TActorRenderHelper> helper_;
    std::vector<std::string> folders_;
    std::vector<TClippedValue> clipped_;
    std::string packageFile_;
    qv::TLDLibrary* library_ = nullptr;
};

// One line (without its end) telling about a clipped value, e.g.
// "clipped: joint "head" angle.x 30 -> 0 (the axis is fixed)".
std::string ClippedText(const TClippedValue& c);

} // namespace qvx
