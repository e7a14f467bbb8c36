/*
 * Parses the qvx actor options and opens a session that loads a package, finds the named actor,
 * reads its parts through an LDraw library and applies the requested joint values.
 * TakeActorOptions fills the TActorOptions that TActorSession::Open consumes. Unless --free was
 * given, Open passes each value through Held, which keeps it within the joint's freedom and range
 * and records every change in clipped_ for ClippedText to report. Helper and VisibleInstances
 * dereference helper_, so they need a successful Open.
 */
#include "apps/qvx/actor_session.h"

#include "apps/qvx/command_options.h"

#include "anim/ani_elements.h"
#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "ldraw/ld_library.h"
#include "model/package.h"
#include "rig/actors.h"
#include "rig/joints.h"

#include <charconv>

namespace qvx {

namespace {

// Accepts exactly three or six comma-separated finite numbers; values are appended one by one, so
// a failure can leave some already in `values`.
bool ParseValues(const std::string& text, std::vector<double>& values) {
    std::vector<std::string> items;
    qv::SplitText(text, ",", items, false);
    if (items.size() != 3 && items.size() != 6) return false;
    for (const std::string& item : items) {
        double v = 0;
        if (!qv::TryStrToFiniteFloat(qv::Trim(item), v)) return false;
        values.push_back(v);
    }
    return true;
}

} // namespace

// With `whole`, --library is taken first and its exit code is returned when it is not -1. Without
// `whole`, anything unrecognised is kept in `rest` for another parser.
int TakeActorOptions(TContext& ctx, TActorOptions& o, bool whole) {
    if (whole)
        if (int rc = ctx.TakeLibraryOption(o.library); rc >= 0) return rc;
    std::vector<std::string> rest;
    auto& a = ctx.args;
    for (size_t i = 0; i < a.size(); ++i) {
        // A flag missing its value skips its branch; with `whole` it is then refused as unexpected
        // because it starts with '-'.
        const bool hasValue = i + 1 < a.size();
        if (a[i] == "--free") {
            o.free = true;
        } else if (a[i] == "--actor" && hasValue) {
            o.actor = a[++i];
        } else if (a[i] == "--set" && hasValue) {
            const std::string& set = a[++i];
            // E.g. "head=30,0,0" gives joint "head" and values 30, 0, 0; "=1,2,3" is refused
            // because eq is 0.
            const size_t eq = set.find('=');
            std::vector<double> values;
            if (eq == std::string::npos || eq == 0 || !ParseValues(set.substr(eq + 1), values))
                return ctx.Usage("bad joint values \"" + set + "\" (JOINT=ax,ay,az[,mx,my,mz])");
            o.sets.emplace_back(set.substr(0, eq), values);
        } else if (whole && o.package.empty() && !a[i].empty() && a[i][0] != '-') {
            o.package = a[i];
        } else if (whole) {
            return ctx.Usage("unexpected argument \"" + a[i] + "\"");
        } else {
            rest.push_back(a[i]);
        }
    }
    // Only the arguments not taken remain in ctx.args.
    a = rest;
    if (whole && o.package.empty()) return ctx.Usage("expected one package file");
    if (whole && o.actor.empty()) return ctx.Usage("no actor given (--actor NAME)");
    return -1;
}

int TActorSession::Open(TContext& ctx, const TActorOptions& o, qv::TLDLibrary* library) {
    const std::string file = qv::MakeAbsolute({}, o.package);
    qv::TQVXPackage* package = packages_.Manager().CheckCanLoad(file, false)
                                   ? packages_.Manager().LoadPackageFile(file, false, true)
                                   : nullptr;
    if (!package) return ctx.Fail("the package \"" + o.package + "\" could not be loaded");
    qv::TActors* actors = qv::ActorsOf(*package);
    qv::TActor* actor = actors ? actors->FindActor(o.actor) : nullptr;
    if (!actor) return ctx.Fail("the package has no actor \"" + o.actor + "\"");
    if (actor->Incomplete()) return ctx.Fail("the actor \"" + o.actor + "\" has no main part");
    // A library opened here is owned by ownLibrary_ so it lives as long as the session; library_
    // points to whichever library is used.
    if (!library) {
        ownLibrary_ = OpenLibrary(o.library, {.caching = false});
        library = ownLibrary_.get();
    }
    packageFile_ = file;
    library_ = library;
    helper_ = std::make_unique<qv::TActorRenderHelper>(*actor);
    helper_->LoadGeometry(*library);
    // Search folders are rebuilt when the list is empty, so folders_ lists the folders the library
    // searches.
    if (library->SearchFolders().empty()) library->RebuildSearchFolders();
    for (const qv::TLDrawSearchFolder& f : library->SearchFolders())
        folders_.push_back(f.folder);
    for (const auto& [joint, values] : o.sets) {
        qv::TActorJointInfo* info = helper_->FindInfo(joint);
        // The root joint is reported as missing too: it takes no --set values.
        if (!info || info->IsRoot())
            return ctx.Fail("the actor \"" + actor->Name() + "\" has no joint \"" + joint + "\"");
        // Positions 0 to 2 are angles and 3 to 5 movements, so three values set the angles only.
        for (size_t i = 0; i < values.size(); ++i)
            info->SetValue(static_cast<int>(i),
                           o.free ? values[i] : Held(*info, static_cast<int>(i), values[i]));
    }
    return -1;
}

// Position 4, for example, is movement axis y. A disabled axis keeps the value the info already
// holds, and an enabled one is clamped by AniClampToRange. A change is noted only when the result
// differs from the given value.
double TActorSession::Held(const qv::TActorJointInfo& info, int index, double value) {
    // As the animation holds a joint's elements: a fixed axis keeps its value, a free one its range.
    const qv::TJoint& joint = *info.Joint();
    const bool angle = index < 3;
    const qv::TDoubleValueObjData& record = *(angle ? joint.Angles() : joint.Movement()).Part(index % 3);
    const auto axis = static_cast<size_t>(index % 3);
    const double used = !record.Enabled()
                            ? (angle ? info.values.angles : info.values.moves)[axis]
                            : qv::AniClampToRange(record.RangeMode(), record.Min(), record.Max(), value);
    if (used != value)
        clipped_.push_back({joint.Name(), std::string(angle ? "angle." : "movement.") + "xyz"[axis], value,
                            used, !record.Enabled()});
    return used;
}

// The package file comes first, then every library content with a disk path, then each part's disk
// file; duplicates are kept.
std::vector<std::string> TActorSession::InputFiles() const {
    std::vector<std::string> files{packageFile_};
    if (library_)
        for (const auto& content : library_->Contents())
            if (!content->DiskPath().empty()) files.push_back(content->DiskPath());
    for (int i = 0; helper_ && i < helper_->InfoCount(); ++i)
        if (const qv::TPart* part = helper_->Info(i).Part()) files.push_back(part->DiskFile());
    return files;
}

std::string ClippedText(const TClippedValue& c) {
    return "clipped: joint \"" + c.joint + "\" " + c.value + " " + NumberText(c.given) + " -> " +
           NumberText(c.used) + (c.fixed ? " (the axis is fixed)" : " (held to its range)");
}

std::string NumberText(double v) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

// Poses the actor again on every call, then keeps the instances whose index is visible, in posed
// order.
std::vector<qv::TLDInstance> TActorSession::VisibleInstances() {
    helper_->Pose();
    std::vector<qv::TLDInstance> list;
    const auto& posed = helper_->PosedInstances();
    for (size_t i = 0; i < posed.size(); ++i)
        if (helper_->InstanceVisible(i)) list.push_back(posed[i]);
    return list;
}

} // namespace qvx
