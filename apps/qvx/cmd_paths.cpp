/*
 * Prints the program folder, data root and log folder, as aligned text lines or as one JSON
 * object. Any argument is a usage error.
 */
#include "apps/qvx/qvx_commands.h"

#include "app/paths.h"

#include <ostream>

namespace qvx {


int CmdPaths(TContext& ctx) {
    if (!ctx.args.empty()) return ctx.Usage("paths takes no arguments");
    const std::string program = qv::ProgramFolder(), data = qv::DataRoot(), logs = qv::LogFolder();
    if (ctx.json) {
        ctx.out << "{\"programFolder\": " << JsonText(program) << ", \"dataRoot\": " << JsonText(data)
                << ", \"logFolder\": " << JsonText(logs) << "}\n";
    } else {
        ctx.out << "program folder: " << program << '\n'
                << "data root:      " << data << '\n'
                << "log folder:     " << logs << '\n';
    }
    return kOk;
}

} // namespace qvx
