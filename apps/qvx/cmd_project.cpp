// qvx project info: what a project file holds, read the way the project manager reads it, without
// opening anything: its packages (found or missing beside the project), workspaces, desktops and
// bookmarks.

#include "apps/qvx/qvx_commands.h"

#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "foundation/xml_document.h"
#include "model/project_manager.h"

#include <filesystem>
#include <ostream>

namespace qvx {

namespace {

// All children of parent with the given name. A null parent, meaning an absent section, gives an
// empty list, so its count reads 0.
std::vector<qv::TKQXMLElement*> Children(const qv::TKQXMLBase* parent, std::string_view name) {
    std::vector<qv::TKQXMLElement*> list;
    if (parent) parent->ChildrenNamed(name, list);
    return list;
}

// Wraps text in double quotes with no escaping.
std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

} // namespace

// Parses the project XML, checks for the project root element and prints its packages, workspaces,
// desktops, closed windows and bookmarks. It opens none of the files the project names.
int CmdProjectInfo(TContext& ctx) {
    if (ctx.args.size() != 1) return ctx.Usage("project info takes one project file");
    const std::string file = qv::MakeAbsolute({}, ctx.args[0]);
    qv::TKQXMLDoc doc;
    if (const int code = doc.LoadFromFile(file); code != qv::kXmlOk)
        return ctx.Fail("XML Error \"" + std::string(qv::XmlErrorText(code)) + "\" in " + file);
    const qv::TKQXMLElement* root = doc.FindChild(qv::kProjectRootName);
    if (!root) return ctx.Fail(file + " is not a project (no " + qv::kProjectRootName + " element)");
    // The project's own folder with a trailing separator, which is the base that package names are
    // resolved against.
    const std::string folder = qv::WithSeparator(std::filesystem::path(file).parent_path().string());

    ctx.out << "project: " << qv::FileNameNoExt(file) << "\n"
            << "strucVer: " << root->GetAttribute("strucVer") << "\n";

    const auto packages = Children(root->FindChild("Packages"), "Package");
    int missing = 0;
    // Package lines are collected first so the count and the missing total can be printed ahead of
    // them.
    std::string lines;
    for (const qv::TKQXMLElement* p : packages) {
        const std::string name(p->GetAttribute("Name"));
        const std::string path = qv::MakeAbsolute(folder, qv::NormalizeSeparators(name));
        std::error_code ec;
        // With the error_code overload, a path that cannot be checked counts as missing instead of
        // throwing.
        const bool found = std::filesystem::is_regular_file(path, ec);
        missing += found ? 0 : 1;
        lines += std::string("  ") + (found ? "found   " : "missing ") + name + " -> " + path + "\n";
    }
    ctx.out << "packages: " << packages.size() << " (" << missing << " missing)\n" << lines;

    const auto workspaces = Children(root->FindChild("Workspaces"), "Workspace");
    ctx.out << "workspaces: " << workspaces.size() << "\n";
    // Desktops from all workspaces are gathered here and listed after every workspace line.
    std::string desktopLines;
    size_t desktopCount = 0;
    for (const qv::TKQXMLElement* w : workspaces) {
        const auto desktops = Children(w->FindChild("Desktops"), "Desktop");
        const auto objects = Children(w->FindChild("Objects"), "Object");
        size_t windows = 0;
        for (const qv::TKQXMLElement* o : objects)
            windows += Children(o->FindChild("Windows"), "Window").size();
        ctx.out << "  index " << Quoted(w->GetAttribute("index")) << ": current desktop "
                << Quoted(w->GetAttribute("curDesktop")) << ", " << desktops.size() << " desktop(s), "
                << objects.size() << " object(s), " << windows << " open window(s)\n";
        for (const qv::TKQXMLElement* d : desktops) {
            ++desktopCount;
            desktopLines += "  " + Quoted(d->GetAttribute("name")) + " mode " +
                            Quoted(d->GetAttribute("mode")) + " in workspace " +
                            Quoted(w->GetAttribute("index")) + "\n";
        }
    }
    ctx.out << "desktops: " << desktopCount << "\n" << desktopLines;
    ctx.out << "closed windows: " << Children(root->FindChild("ClosedWindows"), "Window").size() << "\n";

    // Only the ten slots exist; other numbers are shown as ignored, as opening the project would.
    const auto bookmarks = Children(root->FindChild("ObjBookMarks"), "ObjBookMark");
    ctx.out << "bookmarks: " << bookmarks.size() << "\n";
    for (const qv::TKQXMLElement* b : bookmarks) {
        int32_t n = -1;
        // A bookmark is valid only when nr parses as an integer from 0 up to, but not including,
        // kBookmarkCount. For example, "-1" or "abc" is shown as ignored.
        const bool valid = qv::TryStrToInt(b->GetAttribute("nr"), n) && n >= 0 && n < qv::kBookmarkCount;
        ctx.out << "  " << b->GetAttribute("nr") << ": " << b->GetAttribute("object")
                << (valid ? "" : " (ignored)") << "\n";
    }
    // Missing packages or ignored bookmarks do not make the command fail.
    return kOk;
}

} // namespace qvx
