#include "apps/qvx/qvx_commands.h"

#include "app/config.h"
#include "app/language.h"
#include "app/log.h"
#include "app/paths.h"

#include <ostream>

namespace qvx {

// Loads a language file exactly as start-up does and says whether the program would accept it.
int CmdLangCheck(TContext& ctx) {
    if (ctx.args.size() > 1) return ctx.Usage("lang check takes at most one file");
    const std::string folder = qv::ProgramFolder() + "languages/";
    std::string file;
    if (!ctx.args.empty()) {
        file = ctx.args[0];
    } else {
        // The language file the configuration names, as start-up would take it.
        qv::TConfig config;
        config.LoadConfig();
        file =
            config.languageFile.empty() ? folder + qv::TLanguageManager::kDefaultFile : config.languageFile;
    }
    // Only the language manager's own lines explain a rejection.
    qv::TLog log;
    qv::TLanguageManager manager(folder, log);
    const bool ok = manager.LoadLanguageFile(file, 0);
    if (ok) {
        ctx.out << "ok\n";
        return kOk;
    }
    for (const qv::TLogLine& line : log.Lines())
        ctx.out << line.text.substr(qv::TLog::kTimeWidth) << '\n';
    return ctx.Fail("the language file \"" + file + "\" would be rejected");
}

} // namespace qvx
