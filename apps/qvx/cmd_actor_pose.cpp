// qvx actor pose: poses an actor of a package with given joint values (the others at rest) and prints
// every part with its matrix, or writes the posed actor as an LDraw file.

#include "apps/qvx/actor_session.h"
#include "apps/qvx/output_files.h"
#include "apps/qvx/qvx_commands.h"

#include "foundation/numconv.h"
#include "foundation/safe_write.h"
#include "rig/actor_pose.h"
#include "rig/parts.h"

#include <filesystem>
#include <ostream>

namespace qvx {

namespace {

// Joins all 16 entries of the matrix in index order, with the separator only between them and none
// before the first; ", " makes the body of a JSON array and " " the plain-text line.
std::string MatrixNumbers(const qv::TMatrix4& m, const char* separator) {
    std::string s;
    for (int i = 0; i < 16; ++i)
        s += (i ? separator : "") + qv::FloatToStrF(m[i], 6);
    return s;
}

} // namespace

// Returns an exit code; the helpers it calls return -1 to go on and a code of 0 or more to stop
// with.
int CmdActorPose(TContext& ctx) {
    TActorOptions o;
    std::string ldr;
    auto& a = ctx.args;
    // Only a --ldr that has a word after it is taken, and only the first one: a trailing --ldr
    // stays in the arguments for TakeActorOptions to judge.
    for (size_t i = 0; i + 1 < a.size(); ++i)
        if (a[i] == "--ldr") {
            ldr = a[i + 1];
            // Both the option and its value are erased so the remaining words hold only what
            // TakeActorOptions reads; the break keeps the loop from running on with shifted
            // indices.
            a.erase(a.begin() + static_cast<std::ptrdiff_t>(i),
                    a.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            break;
        }
    if (int rc = TakeActorOptions(ctx, o, true); rc >= 0) return rc;
    TActorSession session;
    if (int rc = session.Open(ctx, o); rc >= 0) return rc;
    qv::TActorRenderHelper& helper = session.Helper();
    // The pose is computed once, and both the LDraw file and the printed matrices read it.
    helper.Pose();
    if (!ldr.empty()) {
        // The target is checked against the session's input files before any text is made or
        // written.
        if (int rc = RefuseOwnInput(ctx, "--ldr", ldr, session.InputFiles()); rc >= 0) return rc;
        // Only the file name of the --ldr path is passed, not its folder.
        const std::string text = qv::PosedActorLDrawText(helper, session.SearchFolders(),
                                                         std::filesystem::path(ldr).filename().string());
        // With --ldr nothing goes to stdout, so the clipped joint values are reported on stderr.
        for (const TClippedValue& c : session.Clipped())
            ctx.err << ClippedText(c) << '\n';
        std::string error;
        if (!qv::SafeWriteFile(ldr, text, &error))
            return ctx.Fail("could not write \"" + ldr + "\": " + error);
        return kOk;
    }
    if (ctx.json) {
        ctx.out << "{\"actor\": " << JsonText(helper.Actor()->Name()) << ", \"parts\": [";
        for (int i = 0; i < helper.InfoCount(); ++i) {
            const qv::TJointInfo& info = helper.Info(i);
            const qv::TPart* part = info.Part();
            // A part with no joint is written with "joint": null; without a part, its name and
            // file are null too.
            ctx.out << (i ? ", " : "")
                    << "{\"joint\": " << (info.Joint() ? JsonText(info.Joint()->Name()) : "null")
                    << ", \"part\": " << (part ? JsonText(part->GetName()) : "null")
                    << ", \"file\": " << (part ? JsonText(part->File()) : "null") << ", \"matrix\": ["
                    << MatrixNumbers(info.Matrix(), ", ") << "]}";
        }
        ctx.out << "], \"clipped\": [";
        for (size_t i = 0; i < session.Clipped().size(); ++i) {
            const TClippedValue& c = session.Clipped()[i];
            ctx.out << (i ? ", " : "") << "{\"joint\": " << JsonText(c.joint)
                    << ", \"value\": " << JsonText(c.value) << ", \"given\": " << NumberText(c.given)
                    << ", \"used\": " << NumberText(c.used) << ", \"fixed\": " << (c.fixed ? "true" : "false")
                    << "}";
        }
        ctx.out << "]}\n";
        return kOk;
    }
    ctx.out << "actor \"" << helper.Actor()->Name() << "\"\n";
    for (int i = 0; i < helper.InfoCount(); ++i) {
        const qv::TJointInfo& info = helper.Info(i);
        const qv::TPart* part = info.Part();
        // A part with no joint is printed as "main part"; a missing part gives an empty name and
        // file, and an invisible one gets " (hidden)".
        ctx.out << (info.Joint() ? "joint \"" + info.Joint()->Name() + "\"" : std::string("main part"))
                << ": \"" << (part ? part->GetName() : std::string()) << "\" "
                << (part ? part->File() : std::string()) << (info.Visible() ? "" : " (hidden)")
                << "\n  matrix " << MatrixNumbers(info.Matrix(), " ") << '\n';
    }
    for (const TClippedValue& c : session.Clipped())
        ctx.out << ClippedText(c) << '\n';
    return kOk;
}

} // namespace qvx
