#pragma once
// The commands of the script's command stream. Each is one opcode byte followed by its operands with no
// padding: an integer is 4 bytes signed little-endian, a double 8 bytes IEEE binary64 little-endian, a
// boolean 1 byte. Jump operands are byte offsets from the start of the stream.

#include <cstdint>

namespace qv {

enum TScriptOp : uint8_t {
    opUnknown = 0,
    opPushDBL,
    opPushBool,
    opPushVarValue,
    opPushConstValue,
    opPushVarRef,
    opPushArrayIndex,
    opAssign,
    opPlusAssign,
    opMinAssign,
    opDivAssign,
    opMulAssign,
    opPlusPlus,
    opMinMin,
    opNeg,
    opMin,
    opPlus,
    opMul,
    opDiv,
    opPower,
    opEqBool,
    opNEqBool,
    opEqDbl,
    opNEqDbl,
    opLg,
    opLgEq,
    opSm,
    opSmEq,
    opNot,
    opOr,
    opAnd,
    opXor,
    opIf,
    opForTo,
    opForDown,
    opForCheck,
    opForDone,
    opWhileCheck,
    opRepeatCheck,
    opGoto,
    opPushFuncParam,
    opCallFunc,
    opDone,
    opCount
};

// The operand kinds of a command, in order: 'i' integer, 'd' double, 'b' boolean.
const char* ScriptOpOperands(int op);
// The name the dump prints; "" for codes outside 0..42.
const char* ScriptOpName(int op);

} // namespace qv
