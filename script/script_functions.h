#pragma once
// The twenty built-in functions of the script language. Trigonometry works in degrees; round halves to
// even. The table is one object that the compiler (names, parameters, types) and the run time (Execute)
// both use; a function's index in it is the operand of the CallFunc command.

#include <memory>
#include <string>
#include <vector>

namespace qv {

struct TScriptFunctionParam {
    std::string name;
    int type; // TScriptTypeCode
    double dblValue = 0;
    bool boolValue = false;
};

class TScriptFunction {
public:
    TScriptFunction(std::string name, int resultType) : name_(std::move(name)), resultType_(resultType) {}
    virtual ~TScriptFunction() = default;
    const std::string& Name() const { return name_; }
    int ResultType() const { return resultType_; }
    std::vector<TScriptFunctionParam> params;
    // Reads the parameter slots and writes the result of the result type.
    virtual void Execute(double& dblResult, bool& boolResult) = 0;
    // "sin(value: double): double".
    std::string Description() const;

private:
    std::string name_;
    int resultType_;
};

class TScriptFunctions {
public:
    TScriptFunctions(); // the twenty functions in table order
    int Count() const { return static_cast<int>(list_.size()); }
    TScriptFunction& Function(int index) const { return *list_[static_cast<size_t>(index)]; }
    // Case-insensitive; -1 when absent.
    int IndexOf(const std::string& name) const;

private:
    std::vector<std::unique_ptr<TScriptFunction>> list_;
};

// The functions' arithmetic, shared by Execute and the interpreter's direct calls.
namespace script_math {
double RangeModulo(double value, double min, double max);
bool Odd(double value);
} // namespace script_math

} // namespace qv
