#pragma once
// A compiled script (TScript): its variables, its system constants and its command stream, run on a small
// stack machine. The engine (script_engine.h) compiles the source into the stream; the host declares its
// own variables and constants before compiling, writes their values before each run and reads back the
// elements the run wrote. Variables keep their values from one run to the next.

#include "app/core_settings.h"
#include "app/log.h"
#include "app/message_keys.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qv {

class TScriptEngine;
class TScript;
struct TScriptProgram;

// Type codes of the compiler and the run time.
enum TScriptTypeCode : int { stcUnknown = 0, stcBoolean = 1, stcDouble = 2 };
// "boolean", "double", or "unknown" for any other code.
const char* ScriptTypeName(int code);

// The most elements one variable may hold, whether the script or the host declares it.
constexpr int64_t kScriptMaxElements = 262144;

// Whether a script can write `name` as a variable: a letter, then letters, digits and "_", and no keyword
// (compared without case). Otherwise false with the reason in `why` (a name with a leading "_" or a blank
// inside, a keyword such as "to" or "end"). Hosts check the names they declare with it.
bool IsScriptIdentifier(const std::string& name, std::string* why = nullptr);

// One dimension as declared: low..high, both inclusive.
struct TScriptRange {
    int32_t low = 0, high = 0;
};

// What variables and constants share: the name as written, the name for look-ups and the type.
class TScriptMemItem {
public:
    TScriptMemItem(std::string name, bool isBool);
    virtual ~TScriptMemItem() = default;
    const std::string& Name() const { return name_; }
    const std::string& UpperName() const { return upper_; }
    bool IsBool() const { return isBool_; }
    int TypeCode() const { return isBool_ ? stcBoolean : stcDouble; }

    virtual double GetDouble() const = 0;
    virtual void SetDouble(double value) = 0;
    virtual bool GetBool() const = 0;
    virtual void SetBool(bool value) = 0;

private:
    std::string name_, upper_;
    bool isBool_;
};

class TScriptVar : public TScriptMemItem {
public:
    struct TDim {
        int32_t low, high, size, stride;
    };
    // The ranges must have passed CheckRanges; the values start at 0 and false.
    TScriptVar(std::string name, bool isBool, std::span<const TScriptRange> ranges);

    // The element count of the ranges, or -1 when a range runs from high to low or the count passes
    // kScriptMaxElements (the product stops growing there, so it never overflows). Empty: 1.
    static int64_t ElementCountOf(std::span<const TScriptRange> ranges);

    int32_t ElementCount() const { return count_; }
    bool IsArray() const { return !dims_.empty(); }
    int DimensionCount() const { return static_cast<int>(dims_.size()); }
    const std::vector<TDim>& Dimensions() const { return dims_; }

    // The element the four virtual operations act on.
    int32_t CurrentElement() const { return current_; }
    // Valid when there are at most as many indexes as dimensions and each lies within its range; then
    // the current element is the sum of (index - low) * stride, else 0 and false.
    bool SelectElement(std::span<const int32_t> indexes);
    // Valid when 0 <= n < ElementCount(); then current = n, else 0 and false.
    bool SelectElementNr(int32_t n);
    // SelectElement's test without moving the current element.
    bool IndexesValid(std::span<const int32_t> indexes) const;

    double GetDouble() const override { return doubles_[static_cast<size_t>(current_)]; }
    void SetDouble(double value) override;
    bool GetBool() const override { return bools_[static_cast<size_t>(current_)] != 0; }
    void SetBool(bool value) override;
    // Whether the last run (or the host) wrote the current element.
    bool Written() const { return written_[static_cast<size_t>(current_)] != 0; }
    void ClearWritten();

    // Direct element access by element number (no bounds test beyond the caller's).
    double DoubleAt(int32_t n) const { return doubles_[static_cast<size_t>(n)]; }
    bool BoolAt(int32_t n) const { return bools_[static_cast<size_t>(n)] != 0; }
    bool WrittenAt(int32_t n) const { return written_[static_cast<size_t>(n)] != 0; }

    // "pos[1..3, 0..2]: double"; a plain variable "x: boolean".
    std::string Description() const;

private:
    friend class TScriptRunner;
    friend std::unique_ptr<TScriptProgram> DecodeScriptProgram(const TScript& script);
    int32_t count_ = 1, current_ = 0;
    std::vector<TDim> dims_;
    std::vector<double> doubles_;
    std::vector<uint8_t> bools_, written_;
};

// A read-only value for scripts, written "@name". The host sets it between runs.
class TScriptConst : public TScriptMemItem {
public:
    TScriptConst(std::string name, double value) : TScriptMemItem(std::move(name), false), double_(value) {}
    double GetDouble() const override { return double_; }
    void SetDouble(double value) override { double_ = value; }
    bool GetBool() const override { return bool_; }
    void SetBool(bool value) override { bool_ = value; }

private:
    double double_;
    bool bool_ = false;
};

// What a script takes from its host: where it logs, the Scripting preferences (maximum run time,
// dumping the commands after a compile) and, for tests, the clock the time limit reads.
struct TScriptEnv {
    TLog* log = nullptr;             // null: nothing is logged
    TCoreSettings settings;          // headless: 40 ms, no dump
    std::function<double()> clockMs; // milliseconds of a steady clock; empty: std::chrono::steady_clock
};

class TScript {
public:
    // Adds the constant "@pi". The engine must outlive the script.
    explicit TScript(TScriptEngine& engine, TScriptEnv env = {});
    ~TScript();
    TScript(const TScript&) = delete;
    TScript& operator=(const TScript&) = delete;

    TScriptEngine& Engine() const { return engine_; }
    const TScriptEnv& Env() const { return env_; }
    void SetEnv(TScriptEnv env) { env_ = std::move(env); }

    // ---- Variables ----
    // Declares a variable (ranges empty: a plain variable) under the name without surrounding blanks.
    // Refused (nullptr, and `why` says so) when the name is empty or taken, a range runs from high to low or
    // the element count passes kScriptMaxElements. Declaring invalidates the compiled stream.
    TScriptVar* AddVariable(const std::string& name, bool isBool, std::span<const TScriptRange> ranges = {},
                            std::string* why = nullptr);
    int IndexOfVariable(const std::string& name) const; // case-insensitive; -1 when absent
    int VariableCount() const { return static_cast<int>(vars_.size()); }
    TScriptVar& Variable(int index) const { return *vars_[static_cast<size_t>(index)]; }
    TScriptVar* FindVariable(const std::string& name) const;
    // Frees the variables and keeps the constants ("remove variables only").
    void RemoveVariables();
    // Frees the variables; when asked, also appends "@pi" (unless it is there already).
    void ClearVariables(bool addPi);

    // ---- Constants ----
    // Adds "@" + name with the value; an existing constant of that name only takes the value.
    TScriptConst* AddConstant(const std::string& name, double value);
    int IndexOfConstant(const std::string& name) const; // name with "@", case-insensitive; -1 when absent
    int ConstantCount() const { return static_cast<int>(consts_.size()); }
    TScriptConst& Constant(int index) const { return *consts_[static_cast<size_t>(index)]; }
    // Sets "@" + name, adding it when absent.
    void SetConstant(const std::string& name, double value) { AddConstant(name, value); }

    // ---- Compiling ----
    // Compiles the lines (joined with CR LF). Clears the previous error first. `ms` receives the time.
    bool Compile(const std::vector<std::string>& lines, double* ms = nullptr);
    bool Compiled() const { return compiled_; }
    // The first compile error: the message (wrapped in ScriptErrReport when line and column are known),
    // its key and its 1-based line and column (0 when unknown).
    const std::string& ErrorText() const { return errorText_; }
    const std::string& ErrorKey() const { return errorKey_; }
    // The message alone, without the line and column.
    const std::string& ErrorMessage() const { return errorMessage_; }
    int ErrorLine() const { return errorLine_; }
    int ErrorColumn() const { return errorColumn_; }
    void SetError(const std::string& text, int line, int column, const std::string& key = {});
    void ClearError();

    // ---- Running ----
    // Runs the compiled stream once. With `logRun` the run logs "Running script" and its time (into
    // `ms`). False when not compiled or on a run-time error, whose text goes to `errorText` and whose
    // key is RunErrorKey().
    bool Run(bool logRun = false, double* ms = nullptr, std::string* errorText = nullptr);
    const std::string& RunErrorKey() const { return runErrorKey_; }
    const std::string& RunErrorText() const { return runErrorText_; }
    // The source line of the command the run failed at (0 when unknown).
    int RunErrorLine() const { return runErrorLine_; }
    // Supplies the script's name for run-time messages; without it the name is empty.
    std::function<std::string()> OnGetName;

    // ---- The command stream ----
    int CommandCount() const { return commandCount_; }
    int32_t StreamSize() const { return static_cast<int32_t>(stream_.size()); }
    const std::vector<uint8_t>& Stream() const { return stream_; }
    // One line per command: "#0001 @00009: PushDBL dbl(1.00000000)".
    std::vector<std::string> DumpLines() const;
    // Logs the dump when the preferences ask for it.
    void DumpCommands();
    // "20 B", "1.50 KB"...
    static std::string SizeText(int64_t bytes);

    // Writing commands (the compiler): each returns the offset it wrote at.
    int32_t EmitOp(int op);
    int32_t EmitInt(int32_t value);
    int32_t EmitDbl(double value);
    int32_t EmitBool(bool value);
    void Patch(int32_t offset, int32_t value);
    int32_t CurrentOffset() const { return static_cast<int32_t>(stream_.size()); }
    void ClearStream();
    // The source line the commands emitted from now on come from (for run-time error reports).
    void SetSourceLine(int line) { sourceLine_ = line; }
    // The source line of the command at a stream offset (0 when unknown).
    int SourceLineAt(int32_t offset) const;

private:
    friend class TScriptRunner;
    TScriptEngine& engine_;
    TScriptEnv env_;
    std::vector<std::unique_ptr<TScriptVar>> vars_;
    std::vector<std::unique_ptr<TScriptConst>> consts_;
    std::vector<uint8_t> stream_;
    int commandCount_ = 0;
    bool compiled_ = false;
    std::string errorText_, errorKey_, errorMessage_, runErrorKey_, runErrorText_;
    int errorLine_ = 0, errorColumn_ = 0, runErrorLine_ = 0, sourceLine_ = 0;
    std::vector<std::pair<int32_t, int32_t>> lines_; // (command offset, source line), by offset
    std::unique_ptr<TScriptProgram> program_;        // the stream decoded for the interpreter
};

} // namespace qv
