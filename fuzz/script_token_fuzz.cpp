// The token scanner: the input up to its first zero byte is added to the script's token rules as more rule
// lines (patterns of every kind, good and broken), the rest is scanned to its end with those rules, once
// skipping invalid bytes and once not. Nothing may crash, hang or read outside the text.

#include "script/script_resources.h"
#include "script/token_scan.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t zero = all.find('\0');
    const std::string_view rules = zero == std::string_view::npos ? std::string_view() : all.substr(0, zero);
    const std::string_view text = zero == std::string_view::npos ? all : all.substr(zero + 1);

    std::vector<std::string> lines = *qv::ScriptResourceLines("rsSCRIPTTOKENRULES");
    size_t from = 0;
    while (from < rules.size()) {
        size_t end = rules.find('\n', from);
        if (end == std::string_view::npos) end = rules.size();
        lines.emplace_back(rules.substr(from, end - from));
        from = end + 1;
    }
    qv::TKQTokenScan scan;
    int errors = 0;
    scan.onError = [&](const qv::TKQScanReport& r) {
        errors += qv::FormatScanError(r.code, r.args).empty() ? 0 : 1;
    };
    scan.LoadRules(lines);
    scan.PrepareAll();
    for (bool skip : {false, true}) {
        scan.skipInvalid = skip;
        qv::TKQTextStream stream;
        stream.WriteText(text);
        stream.Seek(0);
        for (size_t guard = 0; guard <= text.size() + 1; ++guard) {
            qv::TKQTokenRule* rule = nullptr;
            int length = 0, index = 0;
            int64_t start = 0;
            if (!scan.NextToken(stream, rule, length, start, index) || !rule) break;
            if (length <= 0 || start < 0 ||
                static_cast<size_t>(start) + static_cast<size_t>(length) > text.size())
                __builtin_trap(); // a token must consume bytes inside the text
        }
    }
    return 0;
}
