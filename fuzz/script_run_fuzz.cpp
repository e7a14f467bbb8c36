// The compiler and the interpreter: the input is a script's source; when it compiles it runs twice (the
// second run continues from the first one's variables) under a time limit that a fake clock ends after
// some thousand commands, and its dump is listed. Nothing may crash, hang or touch memory it does not own.

#include "script/script.h"
#include "script/script_engine.h"

#include "app/config.h"
#include "app/core_settings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qv::TScriptEngine engine;
    static qv::TConfig config;
    config.maxRunTime = 10;
    double now = 0;
    qv::TScript script(engine,
                       qv::TScriptEnv{nullptr, qv::TCoreSettings(config), [&] { return now += 1.0; }});
    script.AddConstant("fps", 25);
    const qv::TScriptRange range[] = {{-2, 3}};
    script.AddVariable("host", false, range);
    script.AddVariable("flag", true);
    std::vector<std::string> lines;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    size_t from = 0;
    while (from <= all.size()) {
        size_t end = all.find('\n', from);
        if (end == std::string_view::npos) end = all.size();
        lines.emplace_back(all.substr(from, end - from));
        from = end + 1;
    }
    if (!script.Compile(lines)) return 0;
    (void)script.DumpLines();
    for (int run = 0; run < 2; ++run) {
        now = 0;
        if (!script.Run()) break;
    }
    return 0;
}
