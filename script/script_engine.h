#pragma once
// The script compiler. It owns a token scanner and a grammar scanner loaded from the two rule texts and
// the table of built-in functions. Compiling is syntax-directed: each reduction of the grammar calls the
// code generator its rule's tag chooses, which checks types and appends commands to the script's stream,
// so commands come out in postfix order.
//
// One engine serves any number of scripts, one compile or run at a time (the functions' argument slots
// are shared). The studio and qvx each make one and hand it to the scripts they create.

#include "script/grammar_scan.h"
#include "script/script_functions.h"
#include "script/token_scan.h"

#include "app/log.h"

#include <memory>
#include <string>
#include <vector>

namespace qv {

class TScript;
struct TParseData;

class TScriptEngine {
public:
    // Loads the rule texts and prepares the tables, logging "Initializing scripting engine." to `log`
    // (none: nothing is logged).
    explicit TScriptEngine(TLog* log = nullptr);
    ~TScriptEngine();
    TScriptEngine(const TScriptEngine&) = delete;
    TScriptEngine& operator=(const TScriptEngine&) = delete;

    // The tables were built.
    bool Ready() const { return ready_; }
    // Compiles `lines` into `script`'s stream (which the script has emptied). Errors go to the script's
    // SetError and to the log.
    bool CompileScript(TScript& script, const std::vector<std::string>& lines);

    int FunctionCount() const { return functions_.Count(); }
    TScriptFunction& Function(int index) const { return functions_.Function(index); }
    int IndexOfFunction(const std::string& name) const { return functions_.IndexOf(name); }
    TScriptFunctions& Functions() { return functions_; }

    TKQTokenScan& TokenScan() { return tokens_; }
    TKQGrammarScan& GrammarScan() { return grammar_; }

private:
    TKQGrammarHandler HandlerFor(int tag);
    void OnScanError(const TKQScanReport& report);
    void OnScanWarning(const TKQScanReport& report);
    // Reports a compile error at a byte offset (-1: no position) and stops the parse.
    void Fail(const std::string& key, const std::string& fallback, std::vector<std::string> args,
              int64_t position, const std::string& logText = {});
    int LineOf(int64_t offset) const;
    friend struct TScriptCodeGen;

    TLog* log_;
    TKQTokenScan tokens_;
    TKQGrammarScan grammar_;
    TScriptFunctions functions_;
    bool ready_ = false;
    TScript* script_ = nullptr; // the script being compiled
    const TKQTextStream* stream_ = nullptr;
    std::unique_ptr<TParseData> parse_;
    std::vector<int64_t> lineStarts_; // of the text being compiled
};

// Lists the declarations of a script text for the editor: "pos[1..3, 0..2]: double", in declaration
// order, with the type word as written. Stops at the end of the declaration block.
class TScriptVarDeclScan {
public:
    TScriptVarDeclScan();
    ~TScriptVarDeclScan();
    void ListDeclarations(const std::vector<std::string>& lines, std::vector<std::string>& out);

private:
    TKQTokenScan tokens_;
    TKQGrammarScan grammar_;
    std::vector<std::string> names_, ranges_, *out_ = nullptr;
};

} // namespace qv
