// The interpreter: decoding the command stream into instructions and running them.

#include "script/script.h"
#include "script/script_engine.h"
#include "script/script_opcodes.h"
#include "script/script_program.h"

#include "foundation/numconv.h"

#include "app/key_text.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace qv {

// The clock and log of the script's environment, used for the time limit and the run messages.
double ScriptNowMs(const TScriptEnv& env);
TLog& ScriptLog(const TScriptEnv& env);

namespace {

// Joined forms, numbered after the stream's own opcodes.
enum TJoinedOp : uint8_t {
    // Starts at 64, past the stream's opcodes 0..42, so both share one dispatch table; the order
    // here must match the label table from entry 64 on.
    xRef0 = 64, // PushVarRef(v, 0)
    xLoadD,     // PushVarRef(v, 0) PushVarValue, v double
    xLoadB,     // ... v boolean
    xLoadElemD, // PushVarRef(v, d>0) PushVarValue, v double
    xLoadElemB, // ... v boolean
    xIndexVar,  // PushVarRef(v, 0) PushVarValue PushArrayIndex
    xSetC,      // PushVarRef(t, 0) PushDBL(x) Assign
    xPlusC,     // ... PlusAssign
    xMinC,      // ... MinAssign
    xDivC,      // ... DivAssign
    xMulC,      // ... MulAssign
    xSetV,      // PushVarRef(t, 0) PushVarRef(s, 0) PushVarValue Assign
    xPlusV,
    xMinV,
    xDivV,
    xMulV,
    xInc,     // PushVarRef(t, 0) PlusPlus
    xDec,     // PushVarRef(t, 0) MinMin
    xForNext, // Goto to a ForCheck: the check itself
    xNop,     // a PushFuncParam that could not be folded away
    xLast
};

// One stream command with its operands: the first integer or the boolean in a, a second integer in
// b, the double in d.
struct TRawCommand {
    int32_t offset;
    uint8_t op;
    int32_t a = 0, b = 0;
    double d = 0;
    // Set when some jump lands here; such a command keeps its own instruction and is never joined
    // into the one before.
    bool jumpTarget = false;
};

bool IsJump(int op) {
    return op == opIf || op == opForCheck || op == opWhileCheck || op == opRepeatCheck || op == opGoto;
}

// Truncation toward zero to an index; what no int32 can hold (NaN, infinities, huge values) becomes an
// index below every range, so the bounds test reports it.
inline int64_t TruncIndex(double x) {
    // Truncates toward zero: 3.9 gives 3, -3.9 gives -3. NaN fails both comparisons and gets the
    // minimum.
    if (!(x > -2147483649.0 && x < 2147483648.0)) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(x);
}

// A loop bound: truncated toward zero and clamped to the int32 range (NaN counts as 0).
inline int32_t LoopBound(double x) {
    // 2.9 gives 2, -2.9 gives -2, 1e10 gives 2147483647.
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

} // namespace

// Works in passes: split the bytes into commands, turn jump offsets into command numbers, join
// runs of commands into instructions, turn jump targets into instruction numbers, then resolve
// variable pointers and size the stacks.
std::unique_ptr<TScriptProgram> DecodeScriptProgram(const TScript& script) {
    const std::vector<uint8_t>& s = script.Stream();
    std::vector<TRawCommand> cmds;
    size_t at = 0;
    // Little-endian: the bytes 01 00 00 00 read as 1.
    const auto readInt = [&](size_t p) {
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= uint32_t(s[p + static_cast<size_t>(i)]) << (8 * i);
        return static_cast<int32_t>(u);
    };
    while (at < s.size()) {
        TRawCommand c;
        c.offset = static_cast<int32_t>(at);
        c.op = s[at];
        size_t p = at + 1;
        // An opcode at or past opCount has no operand list, so it is read as one byte and becomes
        // opUnknown below.
        const char* kinds = c.op < opCount ? ScriptOpOperands(c.op) : "";
        int ints = 0;
        for (const char* k = kinds; *k; ++k) {
            const size_t size = *k == 'd' ? 8 : *k == 'i' ? 4 : 1;
            // An operand cut off by the end of the stream rejects the whole program.
            if (p + size > s.size()) return nullptr;
            if (*k == 'd') {
                uint64_t u = 0;
                for (int i = 0; i < 8; ++i)
                    u |= uint64_t(s[p + static_cast<size_t>(i)]) << (8 * i);
                std::memcpy(&c.d, &u, 8);
            } else if (*k == 'i') {
                (ints++ ? c.b : c.a) = readInt(p);
            } else {
                c.a = s[p] ? 1 : 0;
            }
            p += size;
        }
        cmds.push_back(c);
        at = p;
    }
    // Offsets to command numbers; every jump must land on a command.
    const auto indexOf = [&](int32_t offset) -> int {
        int lo = 0, hi = static_cast<int>(cmds.size()) - 1;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            if (cmds[static_cast<size_t>(mid)].offset == offset) return mid;
            if (cmds[static_cast<size_t>(mid)].offset < offset)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        return -1;
    };
    for (TRawCommand& c : cmds) {
        if (!IsJump(c.op)) continue;
        const int t = indexOf(c.a);
        // A jump into the middle of a command, or past the end, finds no command.
        if (t < 0) return nullptr;
        c.a = t; // now a command number
        cmds[static_cast<size_t>(t)].jumpTarget = true;
    }
    // A scalar double, neither boolean nor array, is the only kind whose storage the joined forms
    // address as one double.
    const auto isDoubleVar = [&](int32_t v) {
        return v >= 0 && v < script.VariableCount() && !script.Variable(v).IsBool() &&
               !script.Variable(v).IsArray();
    };
    const auto validVar = [&](int32_t v) { return v >= 0 && v < script.VariableCount(); };

    auto prog = std::make_unique<TScriptProgram>();
    // Instruction number of each command, plus one entry for the end; commands swallowed into a
    // join keep -1.
    std::vector<int> instrOfCmd(cmds.size() + 1, -1);
    // Stack sizes: four spare slots each, plus one per instruction on the stacks its first command
    // might push to.
    size_t dblPush = 4, boolPush = 4, idxPush = 4, refPush = 4, loopPush = 4;
    // Cost of folded PushFuncParam commands, carried to the next instruction so the budget still
    // counts them.
    int pendingCost = 0;
    const size_t n = cmds.size();
    // A command may be swallowed into the instruction before only if it exists and no jump lands
    // on it, since a jump needs an instruction of its own to land on.
    const auto free = [&](size_t k) {
        return k < n && !cmds[k].jumpTarget;
    }; // may be joined to the one before
    for (size_t k = 0; k < n;) {
        const TRawCommand& c = cmds[k];
        // By default one instruction per command with cost 1; an unknown opcode stays opUnknown.
        TScriptInstr in{c.op < opCount ? c.op : uint8_t(opUnknown), 1, c.a, c.b, 0, c.d};
        size_t used = 1;
        // Looking past the end reads opUnknown, so the lookahead needs no bounds test.
        const auto op = [&](size_t j) { return j < n ? cmds[j].op : uint8_t(opUnknown); };
        // A negative index count, or a variable number outside the script.
        if (c.op == opPushVarRef && (c.b < 0 || !validVar(c.a))) {
            in.op = opUnknown; // a reference the script cannot hold: the run fails there
        } else if (c.op == opPushVarRef && c.b == 0 && isDoubleVar(c.a)) {
            const uint8_t o1 = op(k + 1), o2 = op(k + 2), o3 = op(k + 3);
            // Relies on Assign, PlusAssign, MinAssign, DivAssign and MulAssign being consecutive
            // and in the same order as xSetC..xMulC: DivAssign minus Assign is 3, and xSetC + 3 is
            // xDivC. The target goes in a, the literal in d.
            if (free(k + 1) && free(k + 2) && o1 == opPushDBL && o2 >= opAssign && o2 <= opMulAssign) {
                in = TScriptInstr{static_cast<uint8_t>(xSetC + (o2 - opAssign)), 3, c.a, 0, 0, cmds[k + 1].d};
                used = 3;
            } else if (free(k + 1) && free(k + 2) && free(k + 3) && o1 == opPushVarRef &&
                       cmds[k + 1].b == 0 && isDoubleVar(cmds[k + 1].a) && o2 == opPushVarValue &&
                       o3 >= opAssign && o3 <= opMulAssign) {
                in = TScriptInstr{static_cast<uint8_t>(xSetV + (o3 - opAssign)), 4, c.a, 0, cmds[k + 1].a, 0};
                used = 4;
            } else if (free(k + 1) && (o1 == opPlusPlus || o1 == opMinMin)) {
                in = TScriptInstr{static_cast<uint8_t>(o1 == opPlusPlus ? xInc : xDec), 2, c.a, 0, 0, 0};
                used = 2;
            } else if (free(k + 1) && free(k + 2) && o1 == opPushVarValue && o2 == opPushArrayIndex) {
                in = TScriptInstr{xIndexVar, 3, c.a, 0, 0, 0};
                used = 3;
            } else if (free(k + 1) && o1 == opPushVarValue) {
                in = TScriptInstr{xLoadD, 2, c.a, 0, 0, 0};
                used = 2;
            } else {
                in.op = xRef0;
            }
        } else if (c.op == opPushVarRef && free(k + 1) && op(k + 1) == opPushVarValue) {
            const bool b = script.Variable(c.a).IsBool();
            in = TScriptInstr{
                static_cast<uint8_t>(c.b == 0 ? (b ? xLoadB : xLoadD) : (b ? xLoadElemB : xLoadElemD)),
                2,
                c.a,
                c.b,
                0,
                0};
            if (in.op == xLoadD && script.Variable(c.a).IsArray()) in.op = xLoadElemD; // d = 0: element 0
            used = 2;
        } else if (c.op == opPushVarRef && c.b == 0) {
            in.op = xRef0;
        } else if (c.op == opGoto && cmds[static_cast<size_t>(c.a)].op == opForCheck) {
            in = TScriptInstr{xForNext, 2, c.a, 0, 0, 0};
        } else if (c.op == opPushFuncParam && free(k + 1)) {
            ++pendingCost; // nothing to do; counted with the next instruction
            // Maps the folded command to the next instruction, which carries its cost.
            instrOfCmd[k] = static_cast<int>(prog->code.size());
            ++k;
            continue;
        } else if (c.op == opPushFuncParam) {
            in.op = xNop;
        }
        in.cost = static_cast<uint8_t>(in.cost + pendingCost);
        pendingCost = 0;
        instrOfCmd[k] = static_cast<int>(prog->code.size());
        // Counted by the first command only; the commands a join swallows add nothing.
        switch (c.op) {
        case opPushDBL:
            ++dblPush;
            break;
        case opPushBool:
            ++boolPush;
            break;
        case opPushArrayIndex:
            ++idxPush;
            break;
        case opPushVarRef:
            // Counted on all four stacks, since its instruction may be a joined form that pushes a
            // value or an index instead of a reference.
            ++refPush, ++dblPush, ++boolPush, ++idxPush;
            break;
        case opForTo:
        case opForDown:
            ++loopPush;
            break;
        case opCallFunc:
            ++dblPush, ++boolPush;
            break;
        case opPushConstValue:
            ++dblPush, ++boolPush;
            break;
        default:
            ++dblPush, ++boolPush;
            break; // operators push one result
        }
        prog->code.push_back(in);
        prog->offsets.push_back(c.offset);
        k += used;
    }
    instrOfCmd[n] = static_cast<int>(prog->code.size());
    // Gives an empty stream one instruction and carries any leftover folded cost; reaching it
    // fails the run. Its offset is the end of the stream.
    if (prog->code.empty() || pendingCost) {
        prog->code.push_back(TScriptInstr{opUnknown, 1, 0, 0, 0, 0});
        prog->offsets.push_back(static_cast<int32_t>(s.size()));
    }
    // Jumps to instruction numbers. A joined for step keeps its ForCheck's instruction in a and the loop's
    // exit in b.
    for (TScriptInstr& in : prog->code) {
        // For xForNext, a still holds the ForCheck's command number, so it converts along with the
        // jumps.
        if (IsJump(in.op) || in.op == xForNext) {
            const int t = instrOfCmd[static_cast<size_t>(in.a)];
            // A target with no instruction of its own rejects the program.
            if (t < 0) return nullptr;
            in.a = t;
        }
    }
    for (TScriptInstr& in : prog->code) {
        // Needs its own pass, because the ForCheck's a must already hold an instruction number.
        // Example: a ForCheck at instruction 5 that exits to 12 gives xForNext a = 5, b = 12.
        if (in.op == xForNext) in.b = prog->code[static_cast<size_t>(in.a)].a;
        // Plain double variables: their storage, once.
        const auto slot = [&](int32_t v) { return script.Variable(v).doubles_.data(); };
        if (in.op == xLoadD || in.op == xIndexVar) in.q = slot(in.a);
        if ((in.op >= xSetC && in.op <= xMulV) || in.op == xInc || in.op == xDec) {
            in.p = slot(in.a);
            in.w = script.Variable(in.a).written_.data();
        }
        if (in.op >= xSetV && in.op <= xMulV) in.q = slot(in.c);
    }
    // Sized once here; the runner moves raw pointers through them without bounds checks.
    prog->dbls.resize(dblPush);
    prog->bools.resize(boolPush);
    prog->indexes.resize(idxPush);
    prog->refs.resize(refPush);
    prog->loops.resize(loopPush);
    return prog;
}

// Runs a decoded program over the script's variables. A friend of TScript and TScriptVar.
class TScriptRunner {
public:
    // rFailed covers an unknown instruction, an unknown constant or function, more indices than
    // dimensions, and a for loop over a boolean.
    enum TResult { rOk, rFailed, rIndexError, rTimeLimit };

    // at receives the instruction number where the run stopped, which Run maps back to a stream
    // offset and a source line.
    static TResult Execute(TScript& script, TScriptProgram& prog, double startMs, int32_t limitMs,
                           TScriptVar*& badVar, size_t& at) {
        const TScriptInstr* ip = prog.code.data();
        const TResult r = Loop(script, prog, startMs, limitMs, badVar, ip);
        at = static_cast<size_t>(ip - prog.code.data());
        return r;
    }

    // The element of `v` that the `d` indices at `index` name; -1 when one is outside its bounds.
    static int32_t ElementIndex(const TScriptVar& v, int d, const int64_t* index) {
        // Sums (index - low) * stride over the dimensions; index[0] is the first of the d values
        // pushed. With lows 1 and 0 and strides 3 and 1, indices (2, 1) give 1*3 + 1 = 4. A
        // truncated index of int64 min lies below every low and gives -1.
        int32_t e = 0;
        for (int i = 0; i < d; ++i) {
            const TScriptVar::TDim& dim = v.dims_[static_cast<size_t>(i)];
            const int64_t x = index[i];
            if (x < dim.low || x > dim.high) return -1;
            e += static_cast<int32_t>(x - dim.low) * dim.stride;
        }
        return e;
    }

    // Threaded dispatch: each handler jumps straight to the label of the next instruction, so
    // there is no loop or switch.
    static TResult Loop(TScript& script, TScriptProgram& prog, double startMs, int32_t limitMs,
                        TScriptVar*& badVar, const TScriptInstr*& ipOut) {
        const TScriptInstr* ip = ipOut;
        // Raw views of the variables and constants, taken once per run.
        const size_t nv = script.vars_.size();
        // Up to 16 variables fit in a stack buffer; more use a vector.
        TScriptVar* varsSmall[16];
        std::vector<TScriptVar*> varsBig;
        TScriptVar** vars = varsSmall;
        if (nv > 16) {
            varsBig.resize(nv);
            vars = varsBig.data();
        }
        for (size_t i = 0; i < nv; ++i)
            vars[i] = script.vars_[i].get();
        const auto& consts = script.consts_;
        // The functions come from the engine, whose parameter slots are shared between scripts.
        TScriptFunctions& funcs = script.engine_.Functions();

        // Each stack pointer points one past the top value, so a push is *p++ and a pop is *--p.
        double* ds = prog.dbls.data();
        uint8_t* bs = prog.bools.data();
        int64_t* is = prog.indexes.data();
        TScriptRef* rs = prog.refs.data();
        TScriptLoop* ls = prog.loops.data();
        const TScriptInstr* const code = prog.code.data();
        // Instruction costs are subtracted from this; the clock is read only when it runs out,
        // about every 100 commands.
        int budget = 100;

        // Labels as values, a GCC and Clang extension. Entries 0..42 follow TScriptOp order, with
        // PushFuncParam (40) sharing l_nop; entries 64..83 follow TJoinedOp, with xNop sharing
        // l_nop.
        static void* const kLabels[256] = {
#define L(x) &&x
            L(l_unknown), L(l_pushdbl), L(l_pushbool), L(l_pushvarvalue), L(l_pushconst), L(l_pushvarref),
            L(l_pusharrayindex), L(l_assign), L(l_plusassign), L(l_minassign), L(l_divassign), L(l_mulassign),
            L(l_plusplus), L(l_minmin), L(l_neg), L(l_min), L(l_plus), L(l_mul), L(l_div), L(l_power),
            L(l_eqbool), L(l_neqbool), L(l_eqdbl), L(l_neqdbl), L(l_lg), L(l_lgeq), L(l_sm), L(l_smeq),
            L(l_not), L(l_or), L(l_and), L(l_xor), L(l_if), L(l_forto), L(l_fordown), L(l_forcheck),
            L(l_fordone), L(l_whilecheck), L(l_repeatcheck), L(l_goto), L(l_nop), L(l_callfunc), L(l_done),
            // 43..63 unused
            L(l_unknown), L(l_unknown), L(l_unknown), L(l_unknown), L(l_unknown), L(l_unknown), L(l_unknown),
            L(l_unknown), L(l_unknown), L(l_unknown), L(l_unknown), L(l_unknown), L(l_unknown), L(l_unknown),
            L(l_unknown), L(l_unknown), L(l_unknown), L(l_unknown), L(l_unknown), L(l_unknown), L(l_unknown),
            // joined forms from 64
            L(x_ref0), L(x_loadd), L(x_loadb), L(x_loadelemd), L(x_loadelemb), L(x_indexvar), L(x_setc),
            L(x_plusc), L(x_minc), L(x_divc), L(x_mulc), L(x_setv), L(x_plusv), L(x_minv), L(x_divv),
            L(x_mulv), L(x_inc), L(x_dec), L(x_fornext), L(l_nop)
#undef L
        };
        // Entries not listed are null; the decoder never produces those codes except "Unknown".

#define EXIT(r)                                                                                              \
    do {                                                                                                     \
        ipOut = ip;                                                                                          \
        return r;                                                                                            \
    } while (0)
// Takes the cost before running the instruction. Example: budget 2 and cost 3 leave -1, so
// check_time refills to 99 and then runs that same instruction.
#define DISPATCH()                                                                                           \
    do {                                                                                                     \
        budget -= ip->cost;                                                                                  \
        if (budget <= 0) goto check_time;                                                                    \
        goto* kLabels[ip->op];                                                                               \
    } while (0)
#define NEXT()                                                                                               \
    do {                                                                                                     \
        ++ip;                                                                                                \
        DISPATCH();                                                                                          \
    } while (0)
// target is an instruction number, converted by the decoder.
#define JUMP(target)                                                                                         \
    do {                                                                                                     \
        ip = code + (target);                                                                                \
        DISPATCH();                                                                                          \
    } while (0)
#define DVAL(var, e) ((var)->doubles_[static_cast<size_t>(e)])
// Every double store marks its element written; Run clears the marks before each run.
#define STORE_D(var, e, v)                                                                                   \
    do {                                                                                                     \
        (var)->doubles_[static_cast<size_t>(e)] = (v);                                                       \
        (var)->written_[static_cast<size_t>(e)] = 1;                                                         \
    } while (0)

        // Starts at the first instruction; every handler ends in NEXT, JUMP or EXIT.
        DISPATCH();

    check_time:
        budget += 100;
        // startMs is floored, so the elapsed time can count up to a millisecond more than actually
        // passed.
        if (ScriptNowMs(script.env_) - startMs > limitMs) EXIT(rTimeLimit);
        // DISPATCH jumps without this test; an empty entry is caught only here, once per refill.
        if (!kLabels[ip->op]) EXIT(rFailed);
        goto* kLabels[ip->op];

    l_unknown:
        EXIT(rFailed);
    l_pushdbl:
        *ds++ = ip->d;
        NEXT();
    l_pushbool:
        *bs++ = static_cast<uint8_t>(ip->a);
        NEXT();
    // Pops a reference and pushes its element onto the stack of the variable's type.
    l_pushvarvalue : {
        const TScriptRef r = *--rs;
        if (r.var->IsBool())
            *bs++ = r.var->bools_[static_cast<size_t>(r.element)];
        else
            *ds++ = DVAL(r.var, r.element);
        NEXT();
    }
    l_pushconst : {
        // The constant index is checked on every run, since the decoder does not check it.
        if (ip->a < 0 || static_cast<size_t>(ip->a) >= consts.size()) EXIT(rFailed);
        const TScriptConst& c = *consts[static_cast<size_t>(ip->a)];
        if (c.IsBool())
            *bs++ = c.GetBool();
        else
            *ds++ = c.GetDouble();
        NEXT();
    }
    // The b indices were pushed before the reference. More indices than the variable has
    // dimensions fails the run, and an index outside its bounds ends it with the variable named.
    l_pushvarref : {
        TScriptVar* v = vars[ip->a];
        const int d = ip->b;
        if (d > v->DimensionCount()) EXIT(rFailed);
        is -= d;
        const int32_t e = ElementIndex(*v, d, is);
        if (e < 0) {
            badVar = v;
            EXIT(rIndexError);
        }
        *rs++ = TScriptRef{v, e};
        NEXT();
    }
    // 2.7 gives index 2, -0.5 gives 0.
    l_pusharrayindex:
        *is++ = TruncIndex(*--ds);
        NEXT();
    // Reference and value sit on separate stacks, so the order they were pushed in does not
    // matter; the variable's type picks which value stack is popped.
    l_assign : {
        const TScriptRef r = *--rs;
        if (r.var->IsBool()) {
            r.var->bools_[static_cast<size_t>(r.element)] = *--bs;
            r.var->written_[static_cast<size_t>(r.element)] = 1;
        } else {
            STORE_D(r.var, r.element, *--ds);
        }
        NEXT();
    }
// Works on doubles only: pops the reference and the right-hand value, stores the result and marks
// it written.
#define COMPOUND(label, expr)                                                                                \
    label : {                                                                                                \
        const TScriptRef r = *--rs;                                                                          \
        const double v = *--ds;                                                                              \
        const double cur = DVAL(r.var, r.element);                                                           \
        STORE_D(r.var, r.element, expr);                                                                     \
        NEXT();                                                                                              \
    }
        COMPOUND(l_plusassign, cur + v)
        COMPOUND(l_minassign, cur - v)
        COMPOUND(l_divassign, cur / v)
        COMPOUND(l_mulassign, v * cur)
#undef COMPOUND
    l_plusplus : {
        const TScriptRef r = *--rs;
        STORE_D(r.var, r.element, DVAL(r.var, r.element) + 1);
        NEXT();
    }
    l_minmin : {
        const TScriptRef r = *--rs;
        STORE_D(r.var, r.element, DVAL(r.var, r.element) - 1);
        NEXT();
    }
    l_neg:
        ds[-1] = -ds[-1];
        NEXT();
// The right operand is on top: for a - b, b is popped into r and the result overwrites a in place.
#define BINARY_D(label, expr)                                                                                \
    label : {                                                                                                \
        const double r = *--ds;                                                                              \
        const double l = ds[-1];                                                                             \
        ds[-1] = (expr);                                                                                     \
        NEXT();                                                                                              \
    }
        BINARY_D(l_min, l - r)
        BINARY_D(l_plus, l + r)
        BINARY_D(l_mul, l * r)
        BINARY_D(l_div, l / r)
        BINARY_D(l_power, std::pow(l, r))
#undef BINARY_D
#define COMPARE_D(label, expr)                                                                               \
    label : {                                                                                                \
        const double r = *--ds;                                                                              \
        const double l = *--ds;                                                                              \
        *bs++ = (expr) ? 1 : 0;                                                                              \
        NEXT();                                                                                              \
    }
        COMPARE_D(l_eqdbl, l == r)
        COMPARE_D(l_neqdbl, l != r)
        COMPARE_D(l_lg, l > r)
        COMPARE_D(l_lgeq, l >= r)
        COMPARE_D(l_sm, l < r)
        COMPARE_D(l_smeq, l <= r)
#undef COMPARE_D
#define BINARY_B(label, expr)                                                                                \
    label : {                                                                                                \
        const bool r = *--bs != 0;                                                                           \
        const bool l = bs[-1] != 0;                                                                          \
        bs[-1] = (expr) ? 1 : 0;                                                                             \
        NEXT();                                                                                              \
    }
        BINARY_B(l_eqbool, l == r)
        BINARY_B(l_neqbool, l != r)
        BINARY_B(l_or, l || r)
        BINARY_B(l_and, l && r)
        BINARY_B(l_xor, l != r)
#undef BINARY_B
    l_not:
        bs[-1] = bs[-1] ? 0 : 1;
        NEXT();
    l_if:
        // Pops the condition; false jumps to a, true falls through.
        if (!*--bs) JUMP(ip->a);
        NEXT();
    l_forto:
    l_fordown : {
        // Example: for 1.9 to 3.9, the bounds truncate to 1 and 3, the variable is set to 0, and
        // the check steps it through 1, 2 and 3; then 4 > 3 exits, leaving 4 in it.
        const bool up = ip->op == opForTo;
        const TScriptRef r = *--rs;
        // End was pushed after start, so it is popped first.
        const double end = *--ds;
        const double start = *--ds;
        // A boolean loop variable has no double to step, so the run fails.
        if (r.var->IsBool()) EXIT(rFailed);
        *ls++ = TScriptLoop{&r.var->doubles_[static_cast<size_t>(r.element)],
                            &r.var->written_[static_cast<size_t>(r.element)], LoopBound(end), up};
        // The variable stands one step before the (truncated) start; ForCheck steps it onto the start.
        STORE_D(r.var, r.element, static_cast<double>(LoopBound(start)) + (up ? -1.0 : 1.0));
        NEXT();
    }
    l_forcheck : {
        // The innermost loop is the top record.
        const TScriptLoop& L = ls[-1];
        const double v = *L.value + (L.up ? 1 : -1);
        *L.value = v;
        *L.written = 1;
        // Past the end, the check jumps to the loop's exit in a.
        if (L.up ? v > L.end : v < L.end) JUMP(ip->a);
        NEXT();
    }
    x_fornext : {
        // Goto back to the ForCheck at instruction a, and that check, in one step; b is the loop's exit.
        const TScriptLoop& L = ls[-1];
        const double v = *L.value + (L.up ? 1 : -1);
        *L.value = v;
        *L.written = 1;
        // Past the end goes to the exit in b; otherwise to the instruction after the ForCheck.
        if (L.up ? v > L.end : v < L.end) JUMP(ip->b);
        JUMP(ip->a + 1);
    }
    l_fordone:
        // Drops the loop record pushed by ForTo or ForDown.
        --ls;
        NEXT();
    l_whilecheck:
    l_repeatcheck:
        // Both pop a condition and jump to a when it is false; where the compiler points a decides
        // whether that leaves or repeats the loop.
        if (!*--bs) JUMP(ip->a);
        NEXT();
    l_goto:
        JUMP(ip->a);
    l_nop:
        NEXT();
    l_callfunc : {
        // Checked on every call, since the decoder does not check the index.
        if (ip->a < 0 || ip->a >= funcs.Count()) EXIT(rFailed);
        TScriptFunction& f = funcs.Function(ip->a);
        // Arguments were pushed first to last, so they pop last to first, each from the stack of
        // its parameter's type. Example: log(2, 8) pops 8 into value, then 2 into base.
        for (size_t i = f.params.size(); i-- > 0;) {
            if (f.params[i].type == stcBoolean)
                f.params[i].boolValue = *--bs != 0;
            else
                f.params[i].dblValue = *--ds;
        }
        double dr = 0;
        bool br = false;
        f.Execute(dr, br);
        // Only the result reference that matches ResultType is read back.
        if (f.ResultType() == stcBoolean)
            *bs++ = br ? 1 : 0;
        else
            *ds++ = dr;
        NEXT();
    }
    l_done:
        EXIT(rOk);

    // A scalar reference to element 0, needing no index decoding.
    x_ref0:
        *rs++ = TScriptRef{vars[ip->a], 0};
        NEXT();
    // q was resolved at decode time to the variable's first double.
    x_loadd:
        *ds++ = *ip->q;
        NEXT();
    // A boolean read with no indices takes element 0.
    x_loadb:
        *bs++ = vars[ip->a]->bools_[0];
        NEXT();
    // Like PushVarRef followed by PushVarValue, without the reference stack; b indices are popped,
    // and b 0 reads element 0.
    x_loadelemd:
    x_loadelemb : {
        TScriptVar* v = vars[ip->a];
        const int d = ip->b;
        if (d > v->DimensionCount()) EXIT(rFailed);
        is -= d;
        const int32_t e = ElementIndex(*v, d, is);
        if (e < 0) {
            badVar = v;
            EXIT(rIndexError);
        }
        if (ip->op == xLoadElemB)
            *bs++ = v->bools_[static_cast<size_t>(e)];
        else
            *ds++ = DVAL(v, e);
        NEXT();
    }
    // The variable's value, truncated, becomes an index without passing through the double stack.
    x_indexvar:
        *is++ = TruncIndex(*ip->q);
        NEXT();
// Literal in d, target in p, its written flag in w; cur is read even by xSetC, which ignores it.
#define JOINED_C(label, expr)                                                                                \
    label : {                                                                                                \
        const double v = ip->d;                                                                              \
        const double cur = *ip->p;                                                                           \
        (void)cur;                                                                                           \
        *ip->p = (expr);                                                                                     \
        *ip->w = 1;                                                                                          \
        NEXT();                                                                                              \
    }
        JOINED_C(x_setc, v)
        JOINED_C(x_plusc, cur + v)
        JOINED_C(x_minc, cur - v)
        JOINED_C(x_divc, cur / v)
        JOINED_C(x_mulc, v * cur)
#undef JOINED_C
#define JOINED_V(label, expr)                                                                                \
    label : {                                                                                                \
        const double v = *ip->q;                                                                             \
        const double cur = *ip->p;                                                                           \
        (void)cur;                                                                                           \
        *ip->p = (expr);                                                                                     \
        *ip->w = 1;                                                                                          \
        NEXT();                                                                                              \
    }
        JOINED_V(x_setv, v)
        JOINED_V(x_plusv, cur + v)
        JOINED_V(x_minv, cur - v)
        JOINED_V(x_divv, cur / v)
        JOINED_V(x_mulv, v * cur)
#undef JOINED_V
    x_inc:
        *ip->p += 1;
        *ip->w = 1;
        NEXT();
    x_dec:
        *ip->p -= 1;
        *ip->w = 1;
        NEXT();
#undef EXIT
#undef DISPATCH
#undef NEXT
#undef JUMP
#undef DVAL
#undef STORE_D
    }
};

// Runs the decoded program once and returns true only on a normal end; the error key, text and
// source line of the run are kept in members.
bool TScript::Run(bool logRun, double* ms, std::string* errorText) {
    runErrorKey_.clear();
    runErrorText_.clear();
    runErrorLine_ = 0;
    // Nothing runs before a successful compile has built the program; the previous run's error
    // state is already cleared by then.
    if (!compiled_ || !program_) return false;
    TLog& log = ScriptLog(env_);
    if (logRun) log.Add(llInfo, "Running script", liOpen);
    const double t0 = ScriptNowMs(env_);
    const double startMs = std::floor(t0); // the start is kept in whole milliseconds
    // The limit is read from the settings on each run.
    const int32_t limit = env_.settings.MaxRunTime();
    // The written flags then show only what this run stored.
    for (auto& v : vars_)
        v->ClearWritten();
    TScriptVar* badVar = nullptr;
    size_t at = 0;
    const TScriptRunner::TResult result =
        TScriptRunner::Execute(*this, *program_, startMs, limit, badVar, at);
    // On failure, at maps through offsets to the stream position of the stopping instruction and
    // from there to its source line; success leaves 0.
    runErrorLine_ = result == TScriptRunner::rOk || at >= program_->offsets.size()
                        ? 0
                        : SourceLineAt(program_->offsets[at]);
    const std::string name = OnGetName ? OnGetName() : std::string();
    // Short messages when the run is logged or the script has no name; otherwise the message names
    // the script and says playback stopped.
    const bool plain = logRun || name.empty();
    if (result == TScriptRunner::rTimeLimit) {
        runErrorKey_ = "ScriptErrMaxRunTimeExceeded";
        runErrorText_ =
            FormatMsg(TextOfKeyOr(runErrorKey_, "The script ran longer than the maximum run time of %1 ms."),
                      {std::to_string(limit)});
        if (plain)
            log.AddFmt(llWarning, "Maximum script runtime exceeded (currently set to %1ms).", liNone,
                       {std::to_string(limit)});
        else
            log.AddFmt(
                llWarning,
                "Maximum script runtime exceeded for script \"%1\", (currently set to %2 ms), animation "
                "playback stopped.",
                liNone, {name, std::to_string(limit)});
    } else if (result == TScriptRunner::rIndexError) {
        runErrorKey_ = "ScriptErrRunTimeIndexOutOfRange";
        const std::string var = badVar ? badVar->Name() : std::string();
        runErrorText_ = FormatMsg(
            TextOfKeyOr(runErrorKey_,
                        "An index of the variable \"%1\" was out of range while the script was running."),
            {var});
        if (plain)
            log.AddFmt(llWarning, "Variable \"%1\" index out of bound during runtime.", liNone, {var});
        else
            log.AddFmt(
                llWarning,
                "Variable \"%1\" index out of bound during runtime for script \"%2\", animation playback "
                "stopped.",
                liNone, {var, name});
    }
    // rFailed sets no key or text, so errorText is empty for it, as for success.
    if (errorText) *errorText = runErrorText_;
    const bool ok = result == TScriptRunner::rOk;
    if (logRun) {
        // Elapsed time uses the exact start, not the floored one.
        const double elapsed = ScriptNowMs(env_) - t0;
        if (ok) {
            log.Add(llDetail, "Run time " + FloatToStrF(elapsed, 3) + " ms.");
            if (ms) *ms = elapsed;
        }
        // Closes the indent that liOpen began.
        log.Unindent();
    }
    return ok;
}

} // namespace qv
