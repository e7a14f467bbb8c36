/*
 * Turns a named compiled-in rule text into lines once and keeps them in a static cache guarded by
 * a mutex, so later calls return the same pointer.
 */
#include "script/script_resources.h"

#include <map>
#include <mutex>

namespace qv {

const std::vector<std::string>* ScriptResourceLines(const std::string& name) {
    static std::map<std::string, std::vector<std::string>> cache;
    static std::mutex lock;
    const std::lock_guard guard(lock);
    if (auto it = cache.find(name); it != cache.end()) return &it->second;
    for (int i = 0; i < kTextResourceCount; ++i) {
        if (name != kTextResources[i].name) continue;
        std::vector<std::string> lines;
        std::string line;
        // \r\n, \r and \n each end a line: "a\r\nb\n" gives "a" and "b", with no empty last line.
        for (const char* p = kTextResources[i].text; *p; ++p) {
            if (*p == '\r' || *p == '\n') {
                if (*p == '\r' && p[1] == '\n') ++p;
                lines.push_back(line);
                line.clear();
            } else {
                line += *p;
            }
        }
        if (!line.empty()) lines.push_back(line);
        return &cache.emplace(name, std::move(lines)).first->second;
    }
    return nullptr;
}

} // namespace qv
