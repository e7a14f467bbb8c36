// qvx anim new-demo: writes the demo project (a minifigure walking and waving beside a swaying stack of
// bricks, a turning camera, two lights and a monitor) into a folder: demo.qpj, demo.qpk, the minifig's
// minifig.mpd and the prop's crate.ldr.

#include "apps/qvx/package_session.h"
#include "apps/qvx/qvx_commands.h"

#include "anim/animation.h"
#include "anim/demo_animation.h"
#include "anim/monitors.h"
#include "app/language.h"
#include "app/paths.h"
#include "export/povray_options.h"
#include "foundation/file_read.h"
#include "foundation/path_utils.h"
#include "foundation/safe_write.h"
#include "foundation/xml_document.h"
#include "ldraw/ld_names.h"
#include "model/package.h"
#include "model/project_manager.h"
#include "rig/minifig_gen.h"

#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace qvx {

namespace fs = std::filesystem;

namespace {

// The files of the demo project, in the order they are written: what the package refers to first.
constexpr const char* kDemoFiles[] = {"minifig.mpd", "crate.ldr", "demo.qpk", "demo.qpj"};

// A fresh folder of its own for building the demo, removed with everything in it.
class TBuildFolder {
public:
    TBuildFolder() {
        std::error_code ec;
        std::string name = (fs::temp_directory_path(ec) / "qvx-demo-XXXXXX").string();
        if (!ec && ::mkdtemp(name.data())) path_ = name;
    }
    ~TBuildFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    TBuildFolder(const TBuildFolder&) = delete;
    TBuildFolder& operator=(const TBuildFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// The POV-Ray export the demo's monitor starts with: the whole walk, on the floor of "floor.inc" (shipped
// beside the demo and copied next to the scene), against a dusk-blue sky. It is kept as the window a
// closed monitor comes back with, so the monitor opens with it and qvx export povray reads it.
void AddDemoPovExport(qv::TKQXMLElement& root, const qv::TAnimation& animation) {
    if (animation.Monitors().Count() == 0) return;
    namespace ex = qv::exporter;
    ex::TPovrayOptions o;
    o.exportRange = qv::TExportRange::All;
    o.bgColor = 0x00644830; // 0x00BBGGRR
    o.dimW = 640;
    o.dimH = 360;
    o.includes.push_back({qv::ProgramFolder() + "demo/floor.inc", ex::TPovIncludeKind::Copy,
                          ex::TPovIncludeLocation::AfterLights});
    qv::TKQXMLElement* window = root.FindOrAddChild("ClosedWindows")->AddElement("Window");
    window->SetAttribute("objID", animation.Monitors().At(0)->GetId());
    ex::ExchangePovrayOptions(*window->FindOrAddChild("Exports")->FindOrAddChild("POV"), false,
                              ex::TPovExchangeMode::Monitor, o, nullptr, qv::ProgramFolder());
}

// Builds the demo's files into `build`; an error text, or empty when all four are there.
std::string BuildDemo(const fs::path& build, const std::string& parts, std::string& animationName) {
    TPackageSession session;
    qv::TLDFolderIndex index;
    qv::TMiniFigGenMan generator;
    generator.BuildPartLists(qv::ProgramFolder() + "miniFigGen.xml", parts, index, qv::Logger());
    qv::TQVXPackage& package = session.Manager().NewPackageIn(false);
    const std::string packageFile = (build / "demo.qpk").string();
    // Saved once first, so the minifig's parts name their file relative to the package.
    if (!package.SavePackageTo(packageFile)) return "could not write \"" + packageFile + "\"";
    const qv::TDemoResult demo = qv::BuildDemoAnimation(package, generator,
                                                        {.minifig = (build / "minifig.mpd").string(),
                                                         .prop = (build / "crate.ldr").string(),
                                                         .partsFolder = parts});
    if (!demo.ok) return "the demo could not be built: " + demo.error;
    if (!package.SavePackageTo(packageFile)) return "could not write \"" + packageFile + "\"";
    // The primary workspace (index 0) is there, so opening the demo finds its layout and warns of nothing.
    const std::string project = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<" +
                                std::string(qv::kProjectRootName) +
                                " strucVer=\"1.2\">\r\n <Workspaces>\r\n  <Workspace index=\"0\"/>\r\n "
                                "</Workspaces>\r\n <Packages>\r\n  <Package Name=\"demo.qpk\"/>\r\n "
                                "</Packages>\r\n</" +
                                qv::kProjectRootName + ">\r\n";
    qv::TKQXMLDoc doc;
    if (doc.Parse(project) != 0 || !doc.FindChild(qv::kProjectRootName))
        return "could not make the project's text";
    AddDemoPovExport(*doc.FindChild(qv::kProjectRootName), *demo.animation);
    std::string error;
    if (!qv::SafeWriteFile((build / "demo.qpj").string(), doc.ToString(), &error))
        return "could not write the project: " + error;
    animationName = demo.animation->GetName();
    return {};
}

} // namespace

int CmdAnimNewDemo(TContext& ctx) {
    std::string library;
    if (int rc = ctx.TakeLibraryOption(library); rc >= 0) return rc;
    if (ctx.args.size() != 1) return ctx.Usage("the folder to write the demo project to is needed");
    if (ctx.args[0].empty()) return ctx.Usage("the folder to write the demo project to has no name");
    std::error_code ec;
    const fs::path folder = fs::absolute(ctx.args[0], ec);
    if (ec) return ctx.Fail("could not find \"" + ctx.args[0] + "\": " + ec.message());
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

    // Everything is built elsewhere first (with the same names, so the files refer to each other as they
    // will in the end): a demo that cannot be made leaves the files already in the folder as they were.
    const TBuildFolder build;
    if (build.Path().empty()) return ctx.Fail("could not create a folder to build the demo in");
    std::string animationName;
    if (std::string error = BuildDemo(build.Path(), parts, animationName); !error.empty())
        return ctx.Fail(error);

    fs::create_directories(folder, ec);
    if (ec) return ctx.Fail("could not create \"" + folder.string() + "\": " + ec.message());
    for (const char* name : kDemoFiles) {
        std::string bytes, error;
        if (!qv::ReadRegularFile((build.Path() / name).string(), bytes, &error) ||
            !qv::SafeWriteFile((folder / name).string(), bytes, &error))
            return ctx.Fail("could not write \"" + (folder / name).string() + "\": " + error);
    }
    ctx.out << "wrote " << folder.string() << ": demo.qpj, demo.qpk (animation \"" << animationName
            << "\"), minifig.mpd, crate.ldr\n";
    return kOk;
}

} // namespace qvx
