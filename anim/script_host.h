#pragma once
// The script engine the script actions compile with. The studio and qvx make one at start-up and
// install it here, so its log lines go where theirs go; a run that installed none (tests, tools) gets a
// silent one the animation layer makes on first use.

namespace qv {

class TScriptEngine;

TScriptEngine& ScriptEngineForActions();
// Installs `engine` (none: back to the layer's own); it must outlive every script action.
void SetScriptEngine(TScriptEngine* engine);

} // namespace qv
