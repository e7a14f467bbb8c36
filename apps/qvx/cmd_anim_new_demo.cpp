// qvx anim new-demo: writes the demo project (a minifigure walking and waving beside a swaying stack of
// bricks, a turning camera, two lights and a monitor) into a folder: demo.qpj, demo.qpk, the minifig's
// minifig.mpd and the prop's crate.ldr.

#include "apps/qvx/package_session.h"
#include "apps/qvx/qvx_commands.h"

#include "anim/animation.h"
#include "anim/demo_animation.h"
#include "app/language.h"
#include "app/paths.h"
#include "foundation/path_utils.h"
#include "foundation/safe_write.h"
#include "ldraw/ld_names.h"
#include "model/package.h"
#include "model/project_manager.h"
#include "rig/minifig_gen.h"

#include <filesystem>
#include <ostream>

namespace qvx {

namespace fs = std::filesystem;

int CmdAnimNewDemo(TContext& ctx) {
    std::string library;
    if (int rc = ctx.TakeLibraryOption(library); rc >= 0) return rc;
    if (ctx.args.size() != 1) return ctx.Usage("the folder to write the demo project to is needed");
    const fs::path folder = fs::absolute(ctx.args[0]);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return ctx.Fail("could not create \"" + folder.string() + "\": " + ec.message());
    // The minifig is made of the starter library's parts unless another library is named.
    if (library.empty()) library = qv::ProgramFolder() + "ldraw-starter";
    const std::string parts = qv::WithSeparator((fs::path(library) / "parts").string());

    const bool ownTexts = !qv::LanguageManager;
    if (ownTexts) qv::CreateLanguageManager(qv::ProgramFolder() + "languages/", "english.xml", {}, {});
    struct TFreeTexts {
        bool own;
        ~TFreeTexts() {
            if (own) qv::FreeLanguageManager();
        }
    } freeTexts{ownTexts};

    TPackageSession session;
    qv::TLDFolderIndex index;
    qv::TMiniFigGenMan generator;
    generator.BuildPartLists(qv::ProgramFolder() + "miniFigGen.xml", parts, index, qv::Logger());
    qv::TQVXPackage& package = session.Manager().NewPackageIn(false);
    const std::string packageFile = (folder / "demo.qpk").string();
    // Saved once first, so the minifig's parts name their file relative to the package.
    if (!package.SavePackageTo(packageFile)) return ctx.Fail("could not write \"" + packageFile + "\"");
    const qv::TDemoResult demo = qv::BuildDemoAnimation(package, generator,
                                                        {.minifig = (folder / "minifig.mpd").string(),
                                                         .prop = (folder / "crate.ldr").string(),
                                                         .partsFolder = parts});
    if (!demo.ok) return ctx.Fail("the demo could not be built: " + demo.error);
    if (!package.SavePackageTo(packageFile)) return ctx.Fail("could not write \"" + packageFile + "\"");
    // The primary workspace (index 0) is there, so opening the demo finds its layout and warns of nothing.
    const std::string project = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<" +
                                std::string(qv::kProjectRootName) +
                                " strucVer=\"1.2\">\r\n <Workspaces>\r\n  <Workspace index=\"0\"/>\r\n "
                                "</Workspaces>\r\n <Packages>\r\n  <Package Name=\"demo.qpk\"/>\r\n "
                                "</Packages>\r\n</" +
                                qv::kProjectRootName + ">\r\n";
    std::string error;
    if (!qv::SafeWriteFile((folder / "demo.qpj").string(), project, &error))
        return ctx.Fail("could not write the project: " + error);
    ctx.out << "wrote " << folder.string() << ": demo.qpj, demo.qpk (animation \""
            << demo.animation->GetName() << "\"), minifig.mpd, crate.ldr\n";
    return kOk;
}

} // namespace qvx
