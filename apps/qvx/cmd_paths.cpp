#include "apps/qvx/qvx_commands.h"

#include "app/paths.h"

#include <ostream>

namespace qvx {

namespace {

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[(c >> 4) & 0xF];
            out += kHex[c & 0xF];
            continue;
        }
        out += c;
    }
    return out + "\"";
}

} // namespace

int CmdPaths(TContext& ctx) {
    if (!ctx.args.empty()) return ctx.Usage("paths takes no arguments");
    const std::string program = qv::ProgramFolder(), data = qv::DataRoot(), logs = qv::LogFolder();
    if (ctx.json) {
        ctx.out << "{\"programFolder\": " << JsonString(program) << ", \"dataRoot\": " << JsonString(data)
                << ", \"logFolder\": " << JsonString(logs) << "}\n";
    } else {
        ctx.out << "program folder: " << program << '\n'
                << "data root:      " << data << '\n'
                << "log folder:     " << logs << '\n';
    }
    return kOk;
}

} // namespace qvx
