/*
 * Holds a script's variables, constants, error state and compiled byte stream, plus helpers that
 * name types and opcodes and check identifiers. Compile clears the error and the stream, lets the
 * engine turn the source lines into bytes through the Emit methods, then decodes the stream into a
 * program; a missing program counts as a failed compile. Adding or removing variables drops the
 * compiled state and the program, so Compile has to run again before the script can be used.
 * Integers and doubles are stored little-endian one byte at a time, and DumpLines reads them back
 * the same way. Each op records its source line as an (offset, line) pair, which SourceLineAt
 * searches.
 */
#include "script/script.h"

#include "script/script_engine.h"
#include "script/script_opcodes.h"
#include "script/script_program.h"

#include "foundation/numconv.h"
#include "foundation/text_utils.h"

#include "app/key_text.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace qv {

// Only stcBoolean and stcDouble have names; any other code gives "unknown".
const char* ScriptTypeName(int code) {
    return code == stcBoolean ? "boolean" : code == stcDouble ? "double" : "unknown";
}

// Each character is one operand, in stream order: 'd' an 8-byte double, 'i' a 4-byte int, 'b' a
// 1-byte bool. DumpLines uses these sizes to step over operands, so an op with no entry here is
// read as having none; opPushVarRef carries two ints.
const char* ScriptOpOperands(int op) {
    switch (op) {
    case opPushDBL:
        return "d";
    case opPushBool:
        return "b";
    case opPushConstValue:
        return "i";
    case opPushVarRef:
        return "ii";
    case opIf:
    case opForCheck:
    case opWhileCheck:
    case opRepeatCheck:
    case opGoto:
    case opCallFunc:
        return "i";
    default:
        return "";
    }
}

// The table is indexed by op value, so its order must follow the opcode numbering; values outside
// 0..opCount-1 give an empty string.
const char* ScriptOpName(int op) {
    static const char* const kNames[] = {"Unknown",
                                         "PushDBL",
                                         "PushBool",
                                         "PushVarValue",
                                         "PushConstValue",
                                         "PushVarRef",
                                         "PushArrayIndex",
                                         "Assign",
                                         "PlusAssign",
                                         "MinAssign",
                                         "DivAssign",
                                         "MulAssign",
                                         "PlusPlus",
                                         "MinMin",
                                         "Neg",
                                         "Min",
                                         "Plus",
                                         "Mul",
                                         "Div",
                                         "Power",
                                         "EqBool",
                                         "NEqBool",
                                         "EqDbl",
                                         "NEqDbl",
                                         "Lg",
                                         "LgEq",
                                         "Sm",
                                         "SmEq",
                                         "Not",
                                         "Or",
                                         "And",
                                         "Xor",
                                         "If",
                                         "ForTo",
                                         "ForDown",
                                         "ForCheck",
                                         "ForDone",
                                         "WhileCheck",
                                         "RepeatCheck",
                                         "Goto",
                                         "PushFuncParam",
                                         "CallFunc",
                                         "Done"};
    return op >= 0 && op < opCount ? kNames[op] : "";
}

// A name passes when it is non-empty, starts with an ASCII letter, holds only letters, digits and
// underscores, and matches no keyword in any letter case; "2x" fails on its first character and
// "Begin" fails as a keyword. On failure the reason goes to why when it is non-null.
bool IsScriptIdentifier(const std::string& name, std::string* why) {
    const auto fail = [&](std::string text) {
        if (why) *why = std::move(text);
        return false;
    };
    static const char* const kKeywords[] = {"begin", "end",    "var",     "array", "of",   "if",
                                            "then",  "else",   "for",     "do",    "to",   "downto",
                                            "while", "repeat", "until",   "not",   "and",  "or",
                                            "xor",   "double", "boolean", "true",  "false"};
    if (name.empty()) return fail("the name is empty");
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(name[0]))
        return fail("the name \"" + name + "\" does not start with a letter, so no script can use it");
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_')
            return fail("the name \"" + name + "\" holds \"" + std::string(1, c) +
                        "\", so no script can use it");
    for (const char* k : kKeywords)
        if (SameText(name, k)) return fail("the name \"" + name + "\" is a keyword of the script language");
    return true;
}

// ---- Variables and constants ----

TScriptMemItem::TScriptMemItem(std::string name, bool isBool)
    : name_(std::move(name)), upper_(UpperCase(name_)), isBool_(isBool) {}

// The element count is the product of the range sizes; an empty span gives 1, a scalar. For [1..3,
// 0..4] the count is 3 * 5 = 15. A reversed range, or a running product above kScriptMaxElements,
// gives -1, and checking after each factor keeps the product small before the next multiply.
int64_t TScriptVar::ElementCountOf(std::span<const TScriptRange> ranges) {
    int64_t count = 1;
    for (const TScriptRange& r : ranges) {
        if (r.high < r.low) return -1;
        count *= int64_t(r.high) - r.low + 1; // at most 2^32 times at most 262144: no overflow
        if (count > kScriptMaxElements) return -1;
    }
    return count;
}

TScriptVar::TScriptVar(std::string name, bool isBool, std::span<const TScriptRange> ranges)
    : TScriptMemItem(std::move(name), isBool) {
    const int64_t count = ElementCountOf(ranges);
    // A count of -1 is clamped to 1, so every variable has at least one element.
    count_ = count < 1 ? 1 : static_cast<int32_t>(count);
    dims_.reserve(ranges.size());
    for (const TScriptRange& r : ranges)
        dims_.push_back(TDim{r.low, r.high, r.high - r.low + 1, 1});
    // Strides are row-major: the last dimension has stride 1 and each earlier one is the next
    // stride times the next size. For [1..3, 0..4] the strides are 5 and 1.
    for (size_t i = dims_.size(); i-- > 1;)
        dims_[i - 1].stride = dims_[i].stride * dims_[i].size;
    // Only the store matching the variable's type is filled; the other stays empty.
    if (isBool)
        bools_.assign(static_cast<size_t>(count_), 0);
    else
        doubles_.assign(static_cast<size_t>(count_), 0.0);
    written_.assign(static_cast<size_t>(count_), 0);
}

// Fewer indexes than dimensions are accepted; the missing trailing ones add nothing in
// SelectElement, which then selects the first element of that sub-block.
bool TScriptVar::IndexesValid(std::span<const int32_t> indexes) const {
    if (indexes.size() > dims_.size()) return false;
    for (size_t i = 0; i < indexes.size(); ++i)
        if (indexes[i] < dims_[i].low || indexes[i] > dims_[i].high) return false;
    return true;
}

// The flat element number is the sum of (index - low) * stride; for [1..3, 0..4], indexes (2, 3)
// give (2-1)*5 + (3-0)*1 = 8. current_ is reset first, so a rejected selection leaves element 0
// selected.
bool TScriptVar::SelectElement(std::span<const int32_t> indexes) {
    current_ = 0;
    if (!IndexesValid(indexes)) return false;
    int32_t n = 0;
    for (size_t i = 0; i < indexes.size(); ++i)
        n += (indexes[i] - dims_[i].low) * dims_[i].stride;
    current_ = n;
    return true;
}

bool TScriptVar::SelectElementNr(int32_t n) {
    // An out-of-range flat number selects element 0 and returns false.
    current_ = n >= 0 && n < count_ ? n : 0;
    return n >= 0 && n < count_;
}

// Writing a double to a boolean variable is ignored; a write marks the current element as written.
void TScriptVar::SetDouble(double value) {
    if (IsBool()) return;
    doubles_[static_cast<size_t>(current_)] = value;
    written_[static_cast<size_t>(current_)] = 1;
}

void TScriptVar::SetBool(bool value) {
    if (!IsBool()) return;
    bools_[static_cast<size_t>(current_)] = value ? 1 : 0;
    written_[static_cast<size_t>(current_)] = 1;
}

// Only the written flags are reset; the values stay.
void TScriptVar::ClearWritten() {
    std::memset(written_.data(), 0, written_.size());
}

// Gives, for example, "a[1..3, 0..4]: double", or "x: boolean" for a scalar.
std::string TScriptVar::Description() const {
    std::string out = Name();
    if (!dims_.empty()) {
        out += "[";
        for (size_t i = 0; i < dims_.size(); ++i)
            out += (i ? ", " : "") + std::to_string(dims_[i].low) + ".." + std::to_string(dims_[i].high);
        out += "]";
    }
    return out + ": " + ScriptTypeName(TypeCode());
}

// ---- The script ----

TScript::TScript(TScriptEngine& engine, TScriptEnv env) : engine_(engine), env_(std::move(env)) {
    // Constants are stored with an "@" prefix, so this is held as "@pi".
    AddConstant("pi", 3.141592653589793);
}

TScript::~TScript() = default;

TScriptVar* TScript::AddVariable(const std::string& rawName, bool isBool,
                                 std::span<const TScriptRange> ranges, std::string* why) {
    // The name is trimmed, then refused when empty, already declared in any letter case, holding a
    // reversed range, or too large; a refusal fills why and returns nullptr. A success drops the
    // compiled program.
    const std::string name = Trim(rawName);
    const auto refuse = [&](std::string text) -> TScriptVar* {
        if (why) *why = std::move(text);
        return nullptr;
    };
    if (name.empty()) return refuse("the variable has no name");
    if (IndexOfVariable(name) >= 0) return refuse("the variable \"" + name + "\" is declared more than once");
    for (const TScriptRange& r : ranges)
        if (r.high < r.low)
            return refuse("the range " + std::to_string(r.low) + ".." + std::to_string(r.high) + " of \"" +
                          name + "\" runs from high to low");
    if (TScriptVar::ElementCountOf(ranges) < 0)
        return refuse("the array \"" + name + "\" has more than " + std::to_string(kScriptMaxElements) +
                      " elements");
    vars_.push_back(std::make_unique<TScriptVar>(name, isBool, ranges));
    compiled_ = false;
    program_.reset();
    return vars_.back().get();
}

int TScript::IndexOfVariable(const std::string& name) const {
    // Names are compared by their upper-case forms, one variable at a time.
    const std::string upper = UpperCase(name);
    for (size_t i = 0; i < vars_.size(); ++i)
        if (vars_[i]->UpperName() == upper) return static_cast<int>(i);
    return -1;
}

TScriptVar* TScript::FindVariable(const std::string& name) const {
    const int i = IndexOfVariable(name);
    return i < 0 ? nullptr : vars_[static_cast<size_t>(i)].get();
}

void TScript::RemoveVariables() {
    vars_.clear();
    compiled_ = false;
    program_.reset();
}

// Constants are not touched by RemoveVariables; pi is added back only when addPi is set and "@pi"
// is missing, and a pi that is already present stays even when addPi is false.
void TScript::ClearVariables(bool addPi) {
    RemoveVariables();
    if (addPi && IndexOfConstant("@pi") < 0) AddConstant("pi", 3.141592653589793);
}

TScriptConst* TScript::AddConstant(const std::string& name, double value) {
    // An existing constant of the same name, in any letter case, is overwritten and returned
    // rather than duplicated.
    const int i = IndexOfConstant("@" + name);
    if (i >= 0) {
        consts_[static_cast<size_t>(i)]->SetDouble(value);
        return consts_[static_cast<size_t>(i)].get();
    }
    consts_.push_back(std::make_unique<TScriptConst>("@" + name, value));
    return consts_.back().get();
}

// Expects the stored "@"-prefixed name, as ClearVariables passes "@pi".
int TScript::IndexOfConstant(const std::string& name) const {
    const std::string upper = UpperCase(name);
    for (size_t i = 0; i < consts_.size(); ++i)
        if (consts_[i]->UpperName() == upper) return static_cast<int>(i);
    return -1;
}

void TScript::SetError(const std::string& text, int line, int column, const std::string& key) {
    errorKey_ = key;
    errorMessage_ = text;
    errorLine_ = line;
    errorColumn_ = column;
    errorText_ = text;
    // errorMessage_ keeps the bare text; errorText_ gets the line and column through the localized
    // template only when both are non-zero.
    if (line != 0 && column != 0)
        errorText_ = FormatMsg(TextOfKeyOr("ScriptErrReport", "%1 (line %2, column %3)"),
                               {text, std::to_string(line), std::to_string(column)});
}

void TScript::ClearError() {
    errorText_.clear();
    errorKey_.clear();
    errorMessage_.clear();
    errorLine_ = errorColumn_ = 0;
}

void TScript::ClearStream() {
    stream_.clear();
    commandCount_ = 0;
    program_.reset();
    lines_.clear();
    sourceLine_ = 0;
}

int TScript::SourceLineAt(int32_t offset) const {
    // lines_ is sorted by offset because EmitOp only appends at growing offsets. upper_bound on
    // (offset, INT32_MAX) finds the first entry past the offset, and the entry before it holds the
    // line; with {(0,1),(10,3)}, offset 12 gives 3, offset 5 gives 1, and an offset before every
    // entry gives 0.
    auto it = std::upper_bound(lines_.begin(), lines_.end(), std::make_pair(offset, INT32_MAX));
    return it == lines_.begin() ? 0 : std::prev(it)->second;
}

int32_t TScript::EmitOp(int op) {
    const int32_t at = CurrentOffset();
    // A pair is added only when the source line differs from the last one recorded, so a run of
    // ops on one line shares one entry.
    if (lines_.empty() || lines_.back().second != sourceLine_) lines_.emplace_back(at, sourceLine_);
    stream_.push_back(static_cast<uint8_t>(op));
    // commandCount_ counts ops only, not operand bytes.
    ++commandCount_;
    return at;
}

// Returns the operand's offset so that a caller can later overwrite it with Patch.
int32_t TScript::EmitInt(int32_t value) {
    const int32_t at = CurrentOffset();
    const uint32_t u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        stream_.push_back(static_cast<uint8_t>(u >> (8 * i)));
    return at;
}

int32_t TScript::EmitDbl(double value) {
    const int32_t at = CurrentOffset();
    uint64_t u;
    // The double's raw bits are copied out and written little-endian.
    std::memcpy(&u, &value, 8);
    for (int i = 0; i < 8; ++i)
        stream_.push_back(static_cast<uint8_t>(u >> (8 * i)));
    return at;
}

int32_t TScript::EmitBool(bool value) {
    const int32_t at = CurrentOffset();
    stream_.push_back(value ? 1 : 0);
    return at;
}

void TScript::Patch(int32_t offset, int32_t value) {
    // An offset whose four bytes do not all lie inside the stream is ignored without notice.
    if (offset < 0 || static_cast<size_t>(offset) + 4 > stream_.size()) return;
    const uint32_t u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        stream_[static_cast<size_t>(offset) + static_cast<size_t>(i)] = static_cast<uint8_t>(u >> (8 * i));
}

std::string TScript::SizeText(int64_t bytes) {
    return ByteSizeText(bytes);
}

namespace {

double NowMs(const TScriptEnv& env) {
    // The environment's clock is used when set; otherwise steady_clock gives milliseconds.
    if (env.clockMs) return env.clockMs();
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

TLog& LogOf(const TScriptEnv& env) {
    // When the environment has no log, every caller shares one discarding log, so a log is always
    // returned.
    static TLog discard{TLog::TDiscarding{}};
    return env.log ? *env.log : discard;
}

// Inverse of EmitInt; the caller must make sure four bytes follow, as DumpLines does.
int32_t ReadInt(const std::vector<uint8_t>& s, size_t at) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= uint32_t(s[at + static_cast<size_t>(i)]) << (8 * i);
    return static_cast<int32_t>(u);
}

double ReadDbl(const std::vector<uint8_t>& s, size_t at) {
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i)
        u |= uint64_t(s[at + static_cast<size_t>(i)]) << (8 * i);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

} // namespace

double ScriptNowMs(const TScriptEnv& env) {
    return NowMs(env);
}

TLog& ScriptLog(const TScriptEnv& env) {
    return LogOf(env);
}

// One line per op: "#" with a 4-digit counter, "@" with a 5-digit byte offset, the name and the
// decoded operands.
std::vector<std::string> TScript::DumpLines() const {
    std::vector<std::string> out;
    size_t at = 0;
    int n = 0;
    while (at < stream_.size()) {
        const int op = stream_[at];
        std::string line = "#" + ZeroPadInt(n, 4) + " @" + ZeroPadInt(static_cast<int64_t>(at), 5) + ": " +
                           (op < opCount ? ScriptOpName(op) : "Unknown");
        size_t p = at + 1;
        const char* kinds = op < opCount ? ScriptOpOperands(op) : "";
        bool cut = false;
        for (const char* k = kinds; *k; ++k) {
            const size_t size = *k == 'd' ? 8 : *k == 'i' ? 4 : 1;
            // An operand cut short by the end of the stream ends the dump; the line keeps the
            // operands read so far.
            if (p + size > stream_.size()) {
                cut = true;
                break;
            }
            if (*k == 'd')
                line += " dbl(" + FloatToStrF(ReadDbl(stream_, p), 8) + ")";
            else if (*k == 'i')
                line += " int(" + std::to_string(ReadInt(stream_, p)) + ")";
            else
                line += std::string(" bool(") + (stream_[p] ? "true" : "false") + ")";
            p += size;
        }
        out.push_back(std::move(line));
        // The dump ends at opDone, at opUnknown, or at an op outside the table, whose operand size
        // is unknown so the next op's offset cannot be found.
        if (cut || op == opDone || op == opUnknown || op >= opCount) break;
        at = p;
        ++n;
    }
    return out;
}

void TScript::DumpCommands() {
    // Logs only when the settings ask for it, inside an indented block.
    if (!env_.settings.DumpCommands2Log()) return;
    TLog& log = LogOf(env_);
    log.Add(llDetail, "Dumping script commands", liOpen);
    for (const std::string& line : DumpLines())
        log.Add(llDetail, line);
    log.Unindent();
}

bool TScript::Compile(const std::vector<std::string>& lines, double* ms) {
    TLog& log = LogOf(env_);
    log.Add(llInfo, "Compiling script.", liOpen);
    const double t0 = NowMs(env_);
    // Error and stream are cleared before the engine runs, so the Emit methods start at offset 0
    // and earlier errors do not survive.
    ClearError();
    ClearStream();
    compiled_ = false;
    compiled_ = engine_.CompileScript(*this, lines);
    // The time covers the engine's compile only, not the decoding below.
    const double elapsed = NowMs(env_) - t0;
    if (ms) *ms = elapsed;
    if (compiled_) {
        // Releases the spare capacity left over from emitting.
        stream_.shrink_to_fit();
        program_ = DecodeScriptProgram(*this);
        if (!program_) compiled_ = false;
    }
    if (compiled_) {
        log.Add(llDetail, "Command stream size: " + SizeText(StreamSize()) + " (" +
                              std::to_string(commandCount_) + " commands)");
        log.Add(llDetail, "Compile time " + FloatToStrF(elapsed, 3) + " ms.");
        DumpCommands();
    }
    // Closes the block opened at the start on both the success and the failure path.
    log.Unindent();
    return compiled_;
}

} // namespace qv
