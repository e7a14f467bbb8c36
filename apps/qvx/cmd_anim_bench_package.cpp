// qvx anim bench-package: writes a package with one large animation ("Bench") made of every generated
// action kind (and with --scripts, script actions), to measure evaluation with
// `qvx anim eval FILE --animation Bench --bench`. With --follow the animation is instead made of
// characters following a leader and of sequence references playing a wave for them through item maps.

#include "apps/qvx/package_session.h"
#include "apps/qvx/qvx_commands.h"

#include "anim/animation.h"
#include "anim/bench_animation.h"
#include "anim/bench_follow.h"
#include "app/language.h"
#include "app/paths.h"
#include "foundation/numconv.h"
#include "model/package.h"

#include <algorithm>
#include <fstream>
#include <ostream>

namespace qvx {

int CmdAnimBenchPackage(TContext& ctx) {
    qv::TBenchAnimationShape shape;
    shape.analogue = 200;  // all variables until split below
    shape.actionsPerChannel = 400; // all actions until split below
    qv::TBenchFollowShape follow;
    bool following = false;
    std::string out;
    const std::vector<std::string>& a = ctx.args;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == "--follow") {
            following = true;
            continue;
        }
        int* number = a[i] == "--followers"   ? &follow.followers
                      : a[i] == "--references" ? &follow.references
                      : a[i] == "--variables"  ? &shape.analogue
                      : a[i] == "--channels" ? &shape.channels
                      : a[i] == "--actions"  ? &shape.actionsPerChannel
                      : a[i] == "--scripts"  ? &shape.scripts
                                             : nullptr;
        if (number) {
            int32_t v = 0;
            const int32_t least = number == &shape.scripts ? 0 : 1;
            if (i + 1 >= a.size() || !qv::TryStrToInt(a[i + 1], v) || v < least || v > 100000)
                return ctx.Usage(a[i] + " takes a count from " + std::to_string(least) + " to 100000");
            *number = v;
            ++i;
        } else if (a[i].starts_with("--") || !out.empty()) {
            return ctx.Usage("unexpected " + a[i]);
        } else {
            out = a[i];
        }
    }
    if (out.empty()) return ctx.Usage("the package file to write is needed");
    if (following) {
        std::ofstream file(out, std::ios::binary);
        file << qv::BenchFollowPackageText(follow);
        if (!file.flush()) return ctx.Fail("could not write \"" + out + "\"");
        ctx.out << "wrote " << out << ": animation \"Bench\", " << follow.followers
                << " characters following a leader, a sequence referenced " << follow.references
                << " times with item maps\n";
        return kOk;
    }
    // --variables counts all of them (a fifth binary); --actions counts all actions over the channels.
    const int total = shape.analogue;
    shape.binary = std::max(1, total / 5);
    shape.analogue = std::max(1, total - shape.binary);
    shape.actionsPerChannel = std::max(1, shape.actionsPerChannel / shape.channels);

    // New items take their default names from the program's texts.
    const bool ownTexts = !qv::LanguageManager;
    if (ownTexts) qv::CreateLanguageManager(qv::ProgramFolder() + "languages/", "english.xml", {}, {});
    struct TFreeTexts {
        bool own;
        ~TFreeTexts() {
            if (own) qv::FreeLanguageManager();
        }
    } freeTexts{ownTexts};
    TPackageSession session;
    qv::TQVXPackage& package = session.Manager().NewPackageIn(false);
    auto* animations = dynamic_cast<qv::TAnimations*>(package.Container(qv::TStdContainer::Animations));
    if (!animations) return ctx.Fail("animations are not available");
    qv::TAnimation& animation = animations->AddAnimation();
    animation.NameField() = "Bench";
    qv::FillBenchAnimation(animation, shape);
    if (!package.SavePackageTo(out)) return ctx.Fail("could not write \"" + out + "\"");
    ctx.out << "wrote " << out << ": animation \"Bench\", " << shape.analogue + shape.binary << " variables, "
            << shape.channels * shape.actionsPerChannel << " actions on " << shape.channels << " channels";
    if (shape.scripts > 0) ctx.out << ", " << shape.scripts << " script actions";
    ctx.out << "\n";
    return kOk;
}

} // namespace qvx
