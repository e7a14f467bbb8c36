#pragma once
// Shared set-up of the LDraw tests: a library over the hand-made fixture library (tests/data/ldraw/mini)
// or the real one, with a log to read the messages from.

#include "app/log.h"
#include "ldraw/ld_library.h"
#include "tests/support/test_env.h"

#include <memory>
#include <string>

namespace qvtest {

inline std::string MiniDir() {
    return (DataDir() / "ldraw" / "mini").string() + "/";
}
inline std::string CorpusDir() {
    return (DataDir() / "ldraw" / "corpus").string() + "/";
}

// Settings over an LDraw folder with its p/ and parts/; no cache, no watching unless asked.
inline qv::TLDLibrarySettings LibrarySettings(const std::string& ldrawDir,
                                              const std::string& cacheFile = {}) {
    qv::TLDLibrarySettings s;
    s.ldrawDir = ldrawDir;
    s.ldrawValid = true;
    s.searchFolders = {{ldrawDir + "p/", 0}, {ldrawDir + "parts/", 0}};
    s.enableCaching = !cacheFile.empty();
    s.cacheFile = cacheFile;
    s.ldrawMonitorChanges = s.matMonitorChanges = false;
    s.ldrawConfirmReload = s.matConfirmReload = false;
    s.materials.files.clear();
    return s;
}

// Installs a fresh global log for the life of the object.
class TLogScope {
public:
    TLogScope() : previous_(qv::Log) { qv::Log = &log_; }
    ~TLogScope() { qv::Log = previous_; }
    bool Has(const std::string& text) const {
        for (const qv::TLogLine& l : log_.Lines())
            if (l.text.find(text) != std::string::npos) return true;
        return false;
    }
    int Count(const std::string& text) const {
        int n = 0;
        for (const qv::TLogLine& l : log_.Lines())
            if (l.text.find(text) != std::string::npos) ++n;
        return n;
    }
    qv::TLog& Log() { return log_; }

private:
    qv::TLog log_;
    qv::TLog* previous_;
};

inline std::unique_ptr<qv::TLDLibrary> MakeLibrary(const qv::TLDLibrarySettings& s,
                                                   std::unique_ptr<qv::ILDCacheStore> store = {}) {
    auto lib = std::make_unique<qv::TLDLibrary>([s] { return s; }, std::move(store));
    lib->ApplyCacheSetting();
    return lib;
}

} // namespace qvtest
