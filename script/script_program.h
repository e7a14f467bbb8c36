#pragma once
// The command stream decoded for the interpreter: fixed-size instructions with their operands read once,
// jump targets turned into instruction numbers, and common short sequences (reading a plain variable,
// assigning a literal or a variable to one, stepping a for loop) joined into single instructions. The
// stream stays the script's definition (dumps, sizes, counts); this is only how it runs fast. Each
// instruction counts as the commands it stands for, so the time limit is checked as often as before.

#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

class TScript;
class TScriptVar;

struct TScriptInstr {
    uint8_t op;   // a TScriptOp, or one of the joined forms (script_run.cpp)
    uint8_t cost; // commands of the stream it stands for
    int32_t a = 0, b = 0, c = 0;
    double d = 0;
    // Plain double variables used by joined forms, resolved when decoding: the target's value and written
    // flag, and the source's value. A variable's storage never moves, and declaring or removing variables
    // drops the decoded program.
    double* p = nullptr;
    uint8_t* w = nullptr;
    const double* q = nullptr;
};

struct TScriptRef {
    TScriptVar* var;
    int32_t element;
};

struct TScriptLoop {
    double* value; // the loop variable's element
    uint8_t* written;
    int32_t end;
    bool up;
};

struct TScriptProgram {
    std::vector<TScriptInstr> code;
    std::vector<int32_t> offsets; // the stream offset of each instruction's first command
    // Stacks sized once from the pushes the program holds (each statement leaves them as it found them,
    // so no run needs more).
    std::vector<double> dbls;
    std::vector<uint8_t> bools;
    std::vector<int64_t> indexes;
    std::vector<TScriptRef> refs;
    std::vector<TScriptLoop> loops;
    std::vector<int32_t> argIndexes; // scratch for PushVarRef
};

// Decodes the script's stream; nullptr when it is not well formed (a cut operand, a jump outside it).
std::unique_ptr<TScriptProgram> DecodeScriptProgram(const TScript& script);

} // namespace qv
