/*
 * Hands script actions the engine set with SetScriptEngine or, while none is set, one
 * function-local engine made on first request and kept from then on.
 */
#include "anim/script_host.h"

#include "script/script_engine.h"

#include <memory>

namespace qv {

namespace {

TScriptEngine* installed = nullptr;

} // namespace

TScriptEngine& ScriptEngineForActions() {
    if (installed) return *installed;
    static const std::unique_ptr<TScriptEngine> own = std::make_unique<TScriptEngine>(nullptr);
    return *own;
}

void SetScriptEngine(TScriptEngine* engine) {
    installed = engine;
}

} // namespace qv
