/*
 * Compiles script source into a TScript's command stream. A token scanner and a grammar whose rule
 * reductions call code generators chosen by tag do the work. CompileScript points script_ and
 * stream_ at the target for one parse. Each reduction that has a handler builds a TScriptCodeGen,
 * which keeps compile-time stacks in TParseData (expression types, variable indexes, jump
 * placeholders) and emits commands, patching each jump once its target offset is known. Fail logs
 * every error, turns its byte offset into a line and column, and keeps only the first on the
 * script; TScriptVarDeclScan reuses the same rules to list declarations as text without compiling.
 */
#include "script/script_engine.h"

#include "script/script.h"
#include "script/script_opcodes.h"

#include "foundation/numconv.h"
#include "foundation/text_utils.h"

#include "app/key_text.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace qv {

// The compile state, cleared at the start of every compile.
struct TParseData {
    // Names of the declaration being read, in source order; Declare adds them all, then empties
    // the list.
    std::vector<std::string> pendingNames;
    // Set by tag 104 and not reset by Declare, so every name of one declaration gets the type read
    // last.
    int pendingType = stcDouble;
    std::vector<TScriptRange> ranges;
    // Byte offsets of declared names, ranges and function arguments, stacked in that order, so
    // Declare and FunctionCall can pop them back in reverse to place an error.
    std::vector<int64_t> positions;
    // types is the type stack of expressions; vars holds variable indexes pushed by references
    // (110, 111) and popped by value reads or assignments; indexCounts and argCounts count the
    // innermost index or argument list.
    std::vector<int> types, vars, indexCounts, argCounts;
    // Stream offsets of jump operands written as -1 and patched once the target is known, plus
    // loop start offsets.
    std::vector<int32_t> ifs, elses, loops;
    // Resets every stack and pendingType at once by assigning a fresh object.
    void Clear() { *this = TParseData(); }
};

namespace {

// The English texts of the compile errors, used when no language is loaded (qvx, tests).
const std::map<std::string, const char*>& FallbackTexts() {
    // Keyed by message key; %1 and %2 are filled by FormatMsg in KeyMessage.
    static const std::map<std::string, const char*> texts = {
        {"ScriptErrArrayIntNeg", "The array range must go from the low index to the high index."},
        {"ScriptErrArrayTooBig",
         "The array is too big: %1 elements are declared, but at most %2 are allowed."},
        {"ScriptErrInt", "Internal error while reading the script."},
        {"ScriptErrInvalidInput", "Invalid character or text in the script."},
        {"ScriptErrParamCountDiff", "The number of arguments does not match the function."},
        {"ScriptErrTypeMismatch", "Type mismatch."},
        {"ScriptErrUnexpectedEOF", "Unexpected end of the script."},
        {"ScriptErrUnexpToken", "\"%1\" is not expected here."},
        {"ScriptErrUnknownConst", "Unknown constant \"%1\"."},
        {"ScriptErrUnknownFunc", "Unknown function \"%1\"."},
        {"ScriptErrUnknownVar", "Unknown variable \"%1\"."},
        {"ScriptErrVarIndexMismatch", "The number of indexes does not match the array."},
        {"ScriptErrVarIsArray", "The variable %1 is an array; an index is expected."},
        {"ScriptErrVarIsNotArray", "The variable %1 is not an array."},
        {"ScriptErrVarRedecl", "The variable \"%1\" is declared more than once."},
    };
    return texts;
}

// Prefers the loaded language's text via TextOfKeyOr; a key in neither place is shown as the key
// itself.
std::string KeyMessage(const std::string& key, const std::vector<std::string>& args) {
    const auto it = FallbackTexts().find(key);
    return FormatMsg(TextOfKeyOr(key, it == FallbackTexts().end() ? key : it->second), args);
}

// Exactly the tags with a case in TScriptCodeGen::Run; HandlerFor gives every other tag no
// handler, so those reductions emit nothing.
bool HasHandler(int tag) {
    return (tag >= 100 && tag <= 104) || (tag >= 110 && tag <= 113) || (tag >= 200 && tag <= 206) ||
           (tag >= 300 && tag <= 302) || tag == 310 || tag == 311 || (tag >= 320 && tag <= 323) ||
           (tag >= 330 && tag <= 334) || (tag >= 340 && tag <= 342) || (tag >= 350 && tag <= 353) ||
           (tag >= 400 && tag <= 403) || tag == 500 || tag == 501 || (tag >= 510 && tag <= 512) ||
           tag == 520 || tag == 521 || (tag >= 600 && tag <= 603);
}

// On an empty stack it returns `none` instead of failing, so an unbalanced stack becomes a
// sentinel (-1, stcUnknown) that the callers' checks then reject.
template <typename T> T Pop(std::vector<T>& v, T none) {
    if (v.empty()) return none;
    T x = v.back();
    v.pop_back();
    return x;
}

} // namespace

// The code generators, one call per reduction.
struct TScriptCodeGen {
    // Built anew for each reduction; spans are the phrases of the reduced rule, read through
    // stream.
    TScriptEngine& e;
    TScript& s;
    TParseData& p;
    const std::vector<TKQPhraseSpan>& spans;
    TKQTextStream& stream;
    // The grammar's continue flag; Fail clears it so parsing stops at the first error.
    bool& cont;

    std::string Text(size_t i) const {
        return stream.CopyText(static_cast<size_t>(spans[i].start), static_cast<size_t>(spans[i].length));
    }
    int64_t At(size_t i) const { return spans[i].start; }
    int TokenTag(size_t i) const { return e.grammar_.TagOfSymbol(spans[i].symbol); }
    void Fail(const std::string& key, std::vector<std::string> args, int64_t pos,
              const std::string& log = {}) {
        e.Fail(key, {}, std::move(args), pos, log);
        cont = false;
    }
    // Returns false so it can end an `||` chain, as in Expect.
    bool Mismatch(int64_t pos) {
        Fail("ScriptErrTypeMismatch", {}, pos, "Type mismatch.");
        return false;
    }
    // Pops a type and checks it.
    bool Expect(int type, int64_t pos) { return Pop(p.types, int(stcUnknown)) == type || Mismatch(pos); }
    void Emit(int op) { s.EmitOp(op); }

    // Dispatches on the grammar tag; every command goes straight into the script's stream, in
    // reduction order.
    void Run(int tag) {
        switch (tag) {
        case 100:
        case 101:
            Declare();
            break;
        case 102:
            // The declared name is the rule's last span; its offset goes on positions for
            // Declare's error reports.
            p.pendingNames.push_back(Text(spans.size() - 1));
            p.positions.push_back(At(spans.size() - 1));
            break;
        case 103: {
            // Low is the third span from the end and high the last.
            const size_t lo = spans.size() - 3, hi = spans.size() - 1;
            int32_t low = 0, high = 0;
            // An oversized bound is an error, not 0.
            if (!TryStrToInt(Text(lo), low) || !TryStrToInt(Text(hi), high)) {
                // Reports the text that failed: when low parses, high was the bad one; when both
                // fail, low is reported.
                const std::string big = TryStrToInt(Text(lo), low) ? Text(hi) : Text(lo);
                Fail("ScriptErrArrayTooBig", {big, std::to_string(kScriptMaxElements)}, At(lo),
                     "Array too big; " + big + " elements declared, " + std::to_string(kScriptMaxElements) +
                         " elements allowed.");
                return;
            }
            // Pushed after the names' positions, which is the order Declare pops them in.
            p.positions.push_back(At(lo));
            p.ranges.push_back({low, high});
            break;
        }
        case 104:
            // Token tag 202 is the boolean type word; anything else declares doubles.
            p.pendingType = TokenTag(0) == 202 ? stcBoolean : stcDouble;
            break;
        // A plain reference: opPushVarRef carries the variable index and an index count of 0; the
        // index also goes on vars for a later value read (352) or assignment to pop.
        case 110: {
            const std::string name = Text(0);
            const int v = s.IndexOfVariable(name);
            if (v < 0)
                return Fail("ScriptErrUnknownVar", {name}, At(0), "Unknown variable \"" + name + "\".");
            if (s.Variable(v).IsArray())
                return Fail("ScriptErrVarIsArray", {UpperCase(name)}, At(0),
                            "Variable " + UpperCase(name) + " is an array, index information expected.");
            s.EmitOp(opPushVarRef);
            s.EmitInt(v);
            s.EmitInt(0);
            p.vars.push_back(v);
            break;
        }
        case 111: {
            std::string name = Text(0);
            // The array name's token ends in "[" and may hold blanks, so both are stripped before
            // the look-up.
            if (!name.empty() && name.back() == '[') name.pop_back();
            name = Trim(name);
            const int v = s.IndexOfVariable(name);
            if (v < 0)
                return Fail("ScriptErrUnknownVar", {name}, At(0), "Unknown variable \"" + name + "\".");
            const TScriptVar& var = s.Variable(v);
            if (!var.IsArray())
                return Fail("ScriptErrVarIsNotArray", {UpperCase(name)}, At(0),
                            "Variable " + UpperCase(name) + " is not an array.");
            // Pop gives -1 when no index list was opened, which never matches. Example: a
            // two-dimensional array read with one index gives 1 against 2 and fails.
            if (Pop(p.indexCounts, -1) != var.DimensionCount())
                return Fail("ScriptErrVarIndexMismatch", {}, At(1), "Array index count mismatch.");
            s.EmitOp(opPushVarRef);
            s.EmitInt(v);
            s.EmitInt(var.DimensionCount());
            p.vars.push_back(v);
            break;
        }
        case 112:
            // Opens a count of 0 for a new index list; each index (113) adds one.
            p.indexCounts.push_back(0);
            break;
        case 113:
            if (!Expect(stcDouble, At(0))) return;
            Emit(opPushArrayIndex);
            // Only the innermost list grows, so in a[b[1]] the inner index counts for b and not
            // for a.
            if (!p.indexCounts.empty()) ++p.indexCounts.back();
            break;
        case 200:
        case 201:
        case 202:
        case 203:
        case 204:
        case 205:
        case 206:
            Assignment(tag);
            break;
        case 300:
        case 301:
        case 302:
            // Checks the right and then the left operand, both reported at the rule's first span.
            if (!Expect(stcBoolean, At(0)) || !Expect(stcBoolean, At(0))) return;
            Emit(tag == 300 ? opOr : tag == 301 ? opXor : opAnd);
            p.types.push_back(stcBoolean);
            break;
        case 310:
        case 311: {
            const int r = Pop(p.types, int(stcUnknown)), l = Pop(p.types, int(stcUnknown));
            // Either operand type is accepted as long as both agree and are known; the type
            // chooses the boolean or the double comparison.
            if (r != l || r == stcUnknown) return void(Mismatch(At(0)));
            Emit(r == stcBoolean ? (tag == 310 ? opEqBool : opNEqBool) : (tag == 310 ? opEqDbl : opNEqDbl));
            p.types.push_back(stcBoolean);
            break;
        }
        case 320:
        case 321:
        case 322:
        case 323:
            if (!Expect(stcDouble, At(0)) || !Expect(stcDouble, At(0))) return;
            Emit(tag == 320 ? opSm : tag == 321 ? opSmEq : tag == 322 ? opLg : opLgEq);
            p.types.push_back(stcBoolean);
            break;
        case 330:
        case 331:
        case 332:
        case 333:
        case 334: {
            if (!Expect(stcDouble, At(0)) || !Expect(stcDouble, At(0))) return;
            // Indexed by tag - 330: 330 emits opMin, 331 opPlus, 332 opMul, 333 opDiv, 334
            // opPower.
            static const int kOps[] = {opMin, opPlus, opMul, opDiv, opPower};
            Emit(kOps[tag - 330]);
            p.types.push_back(stcDouble);
            break;
        }
        case 340:
            if (!Expect(stcBoolean, At(0))) return;
            Emit(opNot);
            p.types.push_back(stcBoolean);
            break;
        case 341:
            if (!Expect(stcDouble, At(0))) return;
            Emit(opNeg);
            p.types.push_back(stcDouble);
            break;
        case 342:
            break; // unary plus: the operand's type stays
        case 350: {
            const std::string t = Text(0);
            double d = 0;
            const auto r = std::from_chars(t.data(), t.data() + t.size(), d); // "." whatever the locale
            if (r.ec != std::errc()) d = 0;
            s.EmitOp(opPushDBL);
            s.EmitDbl(d);
            p.types.push_back(stcDouble);
            break;
        }
        case 351:
            s.EmitOp(opPushBool);
            // True exactly when the literal's token tag is 203.
            s.EmitBool(TokenTag(0) == 203);
            p.types.push_back(stcBoolean);
            break;
        case 352: {
            // Takes the variable of the reference emitted just before; opPushVarValue has no
            // operand, and the expression takes that variable's type.
            const int v = Pop(p.vars, -1);
            if (v < 0 || v >= s.VariableCount()) return Fail("ScriptErrInt", {}, At(0));
            Emit(opPushVarValue);
            p.types.push_back(s.Variable(v).TypeCode());
            break;
        }
        case 353: {
            const std::string name = Text(0);
            // Looked up with the token text as written; TScriptConst is always built as
            // non-boolean, so a constant's type is always double.
            const int c = s.IndexOfConstant(name);
            if (c < 0) return Fail("ScriptErrUnknownConst", {name}, At(0));
            s.EmitOp(opPushConstValue);
            s.EmitInt(c);
            p.types.push_back(s.Constant(c).TypeCode());
            break;
        }
        // The condition is the rule's second span; opIf's target is a -1 placeholder whose offset
        // is stacked on ifs.
        case 400:
            if (!Expect(stcBoolean, At(1))) return;
            s.EmitOp(opIf);
            p.ifs.push_back(s.EmitInt(-1));
            break;
        // The goto skips the else branch; the if's jump is patched to the offset right after that
        // goto, so a false condition starts the else branch.
        case 401: {
            s.EmitOp(opGoto);
            p.elses.push_back(s.EmitInt(-1));
            s.Patch(Pop(p.ifs, -1), s.CurrentOffset());
            break;
        }
        // An if without else: its jump lands right after the then branch.
        case 402:
            s.Patch(Pop(p.ifs, -1), s.CurrentOffset());
            break;
        // Closes the else branch: the goto written at 401 now jumps here.
        case 403:
            s.Patch(Pop(p.elses, -1), s.CurrentOffset());
            break;
        case 500:
            ForLoopCond();
            break;
        case 501: {
            // ForLoopCond pushed the exit placeholder and then the check offset, so the check
            // comes off first.
            const int32_t check = Pop(p.loops, -1), exit = Pop(p.loops, -1);
            s.EmitOp(opGoto);
            s.EmitInt(check);
            // Leaving the loop lands on opForDone, which only this path reaches.
            s.Patch(exit, s.CurrentOffset());
            Emit(opForDone);
            break;
        }
        case 510:
        case 520:
            // The loop start. For a while loop, 512 jumps back here so the condition is evaluated
            // again; for a repeat loop, 521 uses it as the operand of opRepeatCheck.
            p.loops.push_back(s.CurrentOffset());
            break;
        case 511:
            if (!Expect(stcBoolean, At(1))) return;
            // opWhileCheck gets a -1 exit placeholder, stacked above the start offset.
            s.EmitOp(opWhileCheck);
            p.loops.push_back(s.EmitInt(-1));
            break;
        case 512: {
            // The exit placeholder is on top of the start offset.
            const int32_t exit = Pop(p.loops, -1), start = Pop(p.loops, -1);
            s.EmitOp(opGoto);
            s.EmitInt(start);
            s.Patch(exit, s.CurrentOffset());
            break;
        }
        case 521:
            if (!Expect(stcBoolean, At(spans.size() - 1))) return;
            // The condition is the rule's last span; opRepeatCheck takes the start offset pushed
            // by 520 as its operand.
            s.EmitOp(opRepeatCheck);
            s.EmitInt(Pop(p.loops, -1));
            break;
        case 600:
        case 601:
            FunctionCall(tag);
            break;
        case 602:
        case 603:
            Emit(opPushFuncParam);
            // Tag 603 is the first argument and opens a new count; the argument's position is span
            // 0 there and span 2 for later arguments.
            if (tag == 603) p.argCounts.push_back(0);
            p.positions.push_back(At(tag == 603 ? 0 : 2));
            if (!p.argCounts.empty()) ++p.argCounts.back();
            break;
        default:
            break;
        }
    }

    // Adds the pending names with the pending type and ranges, after checking the ranges and the
    // total element count.
    void Declare() {
        // The ranges' positions lie on top of the names' positions, the last range on top.
        std::vector<int64_t> rangePos(p.ranges.size());
        // Fills rangePos from the last range back, since the last range's position is on top.
        for (size_t i = p.ranges.size(); i-- > 0;)
            rangePos[i] = Pop(p.positions, int64_t(-1));
        int64_t count = 1;
        for (size_t i = 0; i < p.ranges.size(); ++i) {
            const TScriptRange& r = p.ranges[i];
            if (r.high < r.low)
                return Fail("ScriptErrArrayIntNeg", {}, rangePos[i],
                            "Array interval must be from low to high.");
            // Stop multiplying once the count passes the limit, so it never overflows.
            if (count <= kScriptMaxElements) count *= int64_t(r.high) - r.low + 1;
        }
        if (count > kScriptMaxElements) {
            const std::string n = std::to_string(count), max = std::to_string(kScriptMaxElements);
            return Fail("ScriptErrArrayTooBig", {n, max}, At(4),
                        "Array too big; " + n + " elements declared, " + max + " elements allowed.");
        }
        // Names are taken last first, so each pops its own position.
        for (size_t i = p.pendingNames.size(); i-- > 0;) {
            const std::string& name = p.pendingNames[i];
            const int64_t pos = Pop(p.positions, int64_t(-1));
            if (s.IndexOfVariable(name) >= 0)
                return Fail("ScriptErrVarRedecl", {name}, pos, "Variable \"" + name + "\" redeclared.");
            // Every name of the declaration gets the same type and ranges.
            if (!s.AddVariable(name, p.pendingType == stcBoolean, p.ranges))
                return Fail("ScriptErrInt", {}, pos);
        }
        // Emptied for the next declaration.
        p.pendingNames.clear();
        p.ranges.clear();
    }

    // Pops the target variable pushed by its reference; tag - 200 selects the op: plain assign,
    // the four compound assigns, ++ and --.
    void Assignment(int tag) {
        const int v = Pop(p.vars, -1);
        if (v < 0 || v >= s.VariableCount()) return Fail("ScriptErrInt", {}, At(0));
        static const int kOps[] = {opAssign,    opPlusAssign, opMinAssign, opDivAssign,
                                   opMulAssign, opPlusPlus,   opMinMin};
        // The op is written before the checks; a failed check stops the compile, so the stream is
        // not run.
        Emit(kOps[tag - 200]);
        const int varType = s.Variable(v).TypeCode();
        int required = varType;
        // Compound assignments and ++/-- need a double variable; only plain assignment accepts a
        // boolean.
        if (tag != 200) {
            if (varType != stcDouble) return void(Mismatch(At(0)));
            required = stcDouble;
        }
        // Tags 205 and 206 have no right-hand value to check; Expect's result is not needed
        // because its Fail already stops the parse.
        if (tag <= 204) Expect(required, At(0));
    }

    // Spans: 1 the loop variable, 3 the start, 4 the direction word, 5 the end; types are reported
    // at those spans.
    void ForLoopCond() {
        const std::string name = Text(1);
        const int v = s.IndexOfVariable(name);
        if (v < 0) return Fail("ScriptErrUnknownVar", {name}, At(1), "Unknown variable \"" + name + "\".");
        // The end expression was reduced last, so its type is on top.
        const int endType = Pop(p.types, int(stcUnknown)), startType = Pop(p.types, int(stcUnknown));
        if (s.Variable(v).TypeCode() != stcDouble || s.Variable(v).IsArray()) return void(Mismatch(At(1)));
        if (startType != stcDouble) return void(Mismatch(At(3)));
        if (endType != stcDouble) return void(Mismatch(At(5)));
        // Token tag 204 chooses opForTo; any other word opForDown.
        Emit(TokenTag(4) == 204 ? opForTo : opForDown);
        // The offset of opForCheck is where 501 jumps back to; its -1 operand is the exit, patched
        // at 501.
        const int32_t check = s.EmitOp(opForCheck);
        p.loops.push_back(s.EmitInt(-1));
        p.loops.push_back(check);
    }

    // Checks the called name, the argument count and each argument's type, then emits opCallFunc
    // with the function's index and pushes its result type.
    void FunctionCall(int tag) {
        const std::string name = Text(0);
        const int f = e.IndexOfFunction(name);
        if (f < 0) return Fail("ScriptErrUnknownFunc", {name}, At(1), "Unknown function \"" + name + "\".");
        const TScriptFunction& fn = e.Function(f);
        // Tag 601 is a call without an argument list, counted as 0 arguments.
        const int args = tag == 601 ? 0 : Pop(p.argCounts, -1);
        if (args != static_cast<int>(fn.params.size()))
            return Fail("ScriptErrParamCountDiff", {}, At(1), "Parameter count differs.");
        // Arguments come off last first, so they are compared with the parameters from the last
        // one back; a mismatch is reported at that argument.
        for (size_t i = fn.params.size(); i-- > 0;) {
            const int type = Pop(p.types, int(stcUnknown));
            const int64_t pos = Pop(p.positions, int64_t(-1));
            if (type != fn.params[i].type) return void(Mismatch(pos));
        }
        s.EmitOp(opCallFunc);
        s.EmitInt(f);
        p.types.push_back(fn.ResultType());
    }
};

TScriptEngine::TScriptEngine(TLog* log)
    : log_(log), grammar_(&tokens_), parse_(std::make_unique<TParseData>()) {
    // A shared discarding log stands in when none is given, so logging calls need no null test.
    static TLog discard{TLog::TDiscarding{}};
    TLog& l = log_ ? *log_ : discard;
    l.Add(llInfo, "Initializing scripting engine.", liOpen);
    tokens_.LoadRulesFromResource("rsSCRIPTTOKENRULES");
    tokens_.onError = [this](const TKQScanReport& r) { OnScanError(r); };
    tokens_.PrepareAll();
    // Asks HandlerFor once per tag while the rules load.
    grammar_.LoadRulesFromResource("rsSCRIPTGRAMMARRULES", [this](int tag) { return HandlerFor(tag); });
    grammar_.onError = [this](const TKQScanReport& r) { OnScanError(r); };
    grammar_.onWarning = [this](const TKQScanReport& r) { OnScanWarning(r); };
    // Runs on a complete parse: opDone ends the stream.
    grammar_.onAccept = [this] {
        if (script_) script_->EmitOp(opDone);
    };
    // When preparing fails, ready_ stays false and CompileScript refuses every script.
    ready_ = grammar_.Prepare();
    l.DoneOrFailed(ready_);
}

TScriptEngine::~TScriptEngine() = default;

TKQGrammarHandler TScriptEngine::HandlerFor(int tag) {
    if (!HasHandler(tag)) return {};
    return [this, tag](TKQGrammarRule&, const std::vector<TKQPhraseSpan>& spans, TKQTextStream& stream,
                       bool& cont, bool&) {
        // With no compile running, reductions do nothing.
        if (!script_) return;
        // Commands this reduction emits are attributed to the line where the rule's first span
        // starts.
        if (!spans.empty()) script_->SetSourceLine(LineOf(spans[0].start));
        TScriptCodeGen{*this, *script_, *parse_, spans, stream, cont}.Run(tag);
    };
}

// The second parameter is ignored. Every error is logged (logText when given, else the message);
// only a running compile gets its position turned into a line and column.
void TScriptEngine::Fail(const std::string& key, const std::string&, std::vector<std::string> args,
                         int64_t position, const std::string& logText) {
    static TLog discard{TLog::TDiscarding{}};
    TLog& l = log_ ? *log_ : discard;
    const std::string message = KeyMessage(key, args);
    l.Add(llError, logText.empty() ? message : logText);
    if (!script_) return;
    int line = 0, column = 0;
    if (position >= 0 && stream_) {
        line = column = 1;
        const size_t end = std::min(static_cast<size_t>(position), stream_->Size());
        for (size_t i = 0; i < end; ++i) {
            const unsigned char c = stream_->ByteAt(i);
            if (c == 13) {
                ++line;
                column = 1;
            } else if (c != 10) {
                ++column;
            }
        }
    }
    // Only the first error counts: compiling stops there.
    if (script_->ErrorKey().empty()) script_->SetError(message, line, column, key);
}

int TScriptEngine::LineOf(int64_t offset) const {
    const auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
    return static_cast<int>(it - lineStarts_.begin());
}

void TScriptEngine::OnScanError(const TKQScanReport& r) {
    static TLog discard{TLog::TDiscarding{}};
    TLog& l = log_ ? *log_ : discard;
    if (!script_) {
        l.Add(llError, FormatScanError(r.code, r.args));
        return;
    }
    // Scanner codes 207, 208 and 209 get their own keys; every other code is reported as an
    // internal error, and only 209 passes its arguments on (the unexpected text).
    const char* key = r.code == 207   ? "ScriptErrInvalidInput"
                      : r.code == 208 ? "ScriptErrUnexpectedEOF"
                      : r.code == 209 ? "ScriptErrUnexpToken"
                                      : "ScriptErrInt";
    // A report without a stream has no usable position, so line and column stay 0.
    Fail(key, {}, r.code == 209 ? r.args : std::vector<std::string>{}, r.stream ? r.position : -1,
         FormatScanError(r.code, r.args));
}

void TScriptEngine::OnScanWarning(const TKQScanReport& r) {
    // Codes 201, 202 and 999 are dropped; other warnings are logged at error level only when a log
    // exists.
    if (r.code == 201 || r.code == 202 || r.code == 999) return;
    if (log_) log_->Add(llError, FormatScanWarning(r.code, r.args));
}

// Returns false without parsing when the engine isn't ready; the error then has line and column 0.
bool TScriptEngine::CompileScript(TScript& script, const std::vector<std::string>& lines) {
    if (!ready_) {
        script.SetError(KeyMessage("ScriptErrInt", {}), 0, 0, "ScriptErrInt");
        return false;
    }
    TKQTextStream stream;
    // Each line ends in CR LF, which Fail and lineStarts_ count lines by.
    for (const std::string& l : lines) {
        stream.WriteText(l);
        stream.WriteText("\r\n");
    }
    stream.Seek(0);
    parse_->Clear();
    lineStarts_.assign(1, 0);
    for (size_t i = 0; i < stream.Size(); ++i)
        if (stream.ByteAt(i) == 13) lineStarts_.push_back(static_cast<int64_t>(i) + 1);
    // script_ and stream_ point at locals of this call only while Parse runs; both are reset
    // before returning so handlers outside a compile do nothing.
    script_ = &script;
    stream_ = &stream;
    const bool ok = grammar_.Parse(stream, 0, -1);
    script_ = nullptr;
    stream_ = nullptr;
    return ok;
}

// ---- The declaration lister ----

TScriptVarDeclScan::TScriptVarDeclScan() : grammar_(&tokens_) {
    // A scanner and grammar of its own, so listing never touches an engine's compile state.
    tokens_.LoadRulesFromResource("rsSCRIPTTOKENRULES");
    tokens_.PrepareAll();
    grammar_.LoadRulesFromResource("rsSCRIPTGRAMMARRULES", [this](int tag) -> TKQGrammarHandler {
        // Only the declaration tags and tag 90 get a handler; other reductions are ignored.
        if (tag != 90 && (tag < 100 || tag > 104)) return {};
        return [this, tag](TKQGrammarRule&, const std::vector<TKQPhraseSpan>& spans, TKQTextStream& stream,
                           bool& cont, bool&) {
            const auto text = [&](size_t i) {
                return stream.CopyText(static_cast<size_t>(spans[i].start),
                                       static_cast<size_t>(spans[i].length));
            };
            switch (tag) {
            case 90:
                // Stops parsing at tag 90; the declarations are over.
                cont = false;
                break; // the declarations are over
            case 102:
                names_.push_back(text(spans.size() - 1));
                break;
            case 103:
                // Kept as the source text, "low..high", without reading the numbers.
                ranges_.push_back(text(spans.size() - 3) + ".." + text(spans.size() - 1));
                break;
            case 104:
                break;
            default: { // 100, 101: the line is complete
                std::string suffix;
                if (!ranges_.empty()) suffix = "[" + JoinText(ranges_, ", ") + "]";
                // The rule's last span is the type text; each name gets the same suffix, for
                // example "pos[1..3, 0..2]: double" or "x: boolean".
                suffix += ": " + text(spans.size() - 1);
                if (out_)
                    for (const std::string& n : names_)
                        out_->push_back(n + suffix);
                names_.clear();
                ranges_.clear();
            }
            }
        };
    });
    grammar_.Prepare();
}

TScriptVarDeclScan::~TScriptVarDeclScan() = default;

void TScriptVarDeclScan::ListDeclarations(const std::vector<std::string>& lines,
                                          std::vector<std::string>& out) {
    // Appends to out without clearing it; out_ is set only during ParseLines.
    names_.clear();
    ranges_.clear();
    out_ = &out;
    grammar_.ParseLines(lines);
    out_ = nullptr;
}

} // namespace qv
