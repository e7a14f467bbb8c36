// qvx xml check / xml format: run the program's own XML parser and writer on a file.

#include "apps/qvx/qvx_commands.h"

#include "foundation/safe_write.h"
#include "foundation/xml_document.h"

#include <ostream>

namespace qvx {

namespace {

// Loads `path`; on failure reports "error N: TEXT" and returns false.
bool LoadOrReport(TContext& ctx, const std::string& path, qv::TKQXMLDoc& doc) {
    const int code = doc.LoadFromFile(path);
    if (code == qv::kXmlOk) return true;
    ctx.err << "error " << code << ": " << qv::XmlErrorText(code) << '\n';
    return false;
}

} // namespace

int CmdXmlCheck(TContext& ctx) {
    if (ctx.args.size() != 1) return ctx.Usage("xml check takes one file");
    qv::TKQXMLDoc doc;
    if (!LoadOrReport(ctx, ctx.args[0], doc)) return kFailed;
    ctx.out << "ok\n";
    return kOk;
}

int CmdXmlFormat(TContext& ctx) {
    if (ctx.args.empty() || ctx.args.size() > 2)
        return ctx.Usage("xml format takes a file and an optional output");
    qv::TKQXMLDoc doc;
    if (!LoadOrReport(ctx, ctx.args[0], doc)) return kFailed;
    const std::string text = doc.ToString();
    if (ctx.args.size() == 1) {
        ctx.out << text;
        return kOk;
    }
    std::string why;
    if (!qv::SafeWriteFile(ctx.args[1], text, &why)) return ctx.Fail(why);
    return kOk;
}

} // namespace qvx
