// qvx package check / resave: a package loaded and saved exactly as the program does it.

#include "apps/qvx/output_files.h"
#include "apps/qvx/package_session.h"
#include "apps/qvx/qvx_commands.h"

#include "app/log.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "model/package.h"
#include "model/package_manager.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>

namespace qvx {

namespace {

// Prints the package-item children of object, indented two spaces per depth, and recurses into
// each one. A child that is not a TPackageItem is skipped along with its subtree.
void PrintItems(std::ostream& out, const qv::TQVXObject& object, int depth) {
    for (int i = 0; i < object.ChildCount(); ++i) {
        const auto* item = dynamic_cast<const qv::TPackageItem*>(object.ChildAt(i));
        if (!item) continue;
        out << std::string(static_cast<size_t>(depth) * 2, ' ') << item->XmlElementName() << " \""
            << item->GetName() << "\" (" << item->ClassInfo().className << ")\n";
        PrintItems(out, *item, depth + 1);
    }
}

} // namespace

// Checks one package. With a library folder, it first loads the folder's other .qpk files and
// binds groups so that references can resolve. It then loads the package with a report and prints
// its log, its item tree per standard container and its problems.
int CmdPackageCheck(TContext& ctx) {
    std::string libraryDir;
    if (int rc = ctx.TakeLibraryOption(libraryDir, false); rc >= 0) return rc;
    if (ctx.args.size() != 1) return ctx.Usage("expected one package file");
    const std::string file = ctx.args[0];

    TPackageSession session;
    qv::TPackageManager& manager = session.Manager();
    if (!libraryDir.empty()) {
        // The library the references may point into, loaded as start-up loads it.
        std::vector<std::string> files;
        std::error_code ec;
        // The checked file is left out by canonical path, so it is not loaded a second time as
        // part of the library. The error_code overload turns an unreadable folder into the failure
        // below instead of an exception.
        for (const auto& entry : std::filesystem::directory_iterator(libraryDir, ec))
            if (entry.is_regular_file() && qv::SameText(qv::FileExtension(entry.path().string()), "qpk") &&
                qv::CanonicalPackagePath(entry.path().string()) != qv::CanonicalPackagePath(file))
                files.push_back(entry.path().string());
        if (ec) return ctx.Fail("cannot read the library folder \"" + libraryDir + "\"");
        // Sorting fixes the order in which the library packages are loaded.
        std::sort(files.begin(), files.end());
        for (const std::string& f : files)
            if (manager.CheckCanLoad(f, true)) manager.LoadPackageFile(f, true, false);
        // Groups are bound only once every library package has been loaded.
        manager.BindGroups(true, false);
        // The library's log is printed before the "log:" heading, keeping it apart from the
        // checked package's own lines.
        session.PrintLog(ctx.out, "  ");
    }
    ctx.out << "log:\n";
    qv::TPackageLoadReport report;
    qv::TQVXPackage* package =
        manager.CheckCanLoad(file, false) ? manager.LoadPackageFile(file, false, true, &report) : nullptr;
    session.PrintLog(ctx.out, "  ");
    if (!package) return ctx.Fail("the package \"" + file + "\" could not be loaded");

    ctx.out << "items:\n";
    for (int i = 0; i < qv::kStdContainerCount; ++i) {
        const auto which = static_cast<qv::TStdContainer>(i);
        // A container with no item object is shown by the child count of its raw XML element
        // instead, and one with neither is left out.
        if (const qv::TPackageItems* c = package->Container(which)) {
            ctx.out << "  " << c->XmlElementName() << "\n";
            PrintItems(ctx.out, *c, 2);
        } else if (const qv::TKQXMLElement* e =
                       package->Root()->FindChild(qv::StdContainerElementName(which))) {
            ctx.out << "  " << e->Name() << ": " << e->ChildCount() << " element(s) kept as they are\n";
        }
    }
    ctx.out << "problems:\n";
    std::vector<std::string> problems;
    for (const qv::TPackageProblem& p : report.problems)
        problems.push_back(qv::LogLevelPrefix(p.level) + p.text);
    for (const std::string& r : report.repairedNames)
        problems.push_back("repaired name: " + r);
    for (const std::string& r : report.removedItems)
        problems.push_back("removed item: " + r);
    // "none" appears only when all three lists are empty. Problems never change the exit code.
    if (problems.empty()) ctx.out << "  none\n";
    for (const std::string& p : problems)
        ctx.out << "  " << p << '\n';
    return kOk;
}

// Loads IN and saves it to OUT, printing the load log to the error stream on failure and to the
// output stream after the save.
int CmdPackageResave(TContext& ctx) {
    if (ctx.args.size() != 2) return ctx.Usage("expected IN.qpk and OUT.qpk");
    const std::string in = ctx.args[0], out = ctx.args[1];
    // Saving onto the input would overwrite the file while it is being resaved, so the two must
    // differ.
    if (SameFile(in, out))
        return ctx.Usage("OUT must be another file than IN");
    TPackageSession session;
    qv::TQVXPackage* package = session.Manager().LoadPackageFile(in, false, true);
    if (!package) {
        session.PrintLog(ctx.err, "");
        return ctx.Fail("the package \"" + in + "\" could not be loaded");
    }
    const bool ok = package->SavePackageTo(out);
    session.PrintLog(ctx.out, "");
    return ok ? kOk : ctx.Fail("could not write \"" + out + "\"");
}

} // namespace qvx
