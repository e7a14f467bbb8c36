/*
 * Builds the table of built-in script functions and the math helpers they share. Each entry is a
 * TScriptFunction subclass whose Execute reads the values the interpreter put in its params slots
 * and answers through one of two result references, chosen by its result type. Most entries are
 * TSFDouble instances wrapping a lambda. The table's order fixes each function's index, which
 * IndexOf gives the compiler and CallFunc uses at run time.
 */
#include "script/script_functions.h"

#include "script/script.h"

#include "foundation/text_utils.h"

#include <cmath>
#include <numbers>

namespace qv {

namespace script_math {

// Wraps value into [min, max] by the range width. With min 0 and max 360: 370 gives q 1.03, r 10,
// result 10; -30 gives q -0.08, r -30, result 330 counted back from max; 720 gives r 0, result 0.
// Values already inside, max included, come back unchanged.
double RangeModulo(double value, double min, double max) {
    if (value >= min && value <= max) return value;
    const double w = max - min;
    if (w == 0) return min; // an empty range holds only min
    const double q = (value - min) / w;
    const double r = w * (q - std::trunc(q)); // the fractional part keeps its sign
    return value >= min ? min + std::fabs(r) : max - std::fabs(r);
}

bool Odd(double value) {
    // On doubles throughout: no integer conversion, so huge values, infinities and NaN are safe.
    const double f = std::floor(value);
    // floor(-3.2) is -4 and fmod(-4, 2) is -0, which compares equal to 0, so even; floor(-2.5) is
    // -3 and fmod gives -1, so odd.
    return std::isfinite(f) && std::fmod(f, 2.0) != 0;
}

} // namespace script_math

// For log this gives "log(base: double, value: double): double".
std::string TScriptFunction::Description() const {
    std::string out = name_ + "(";
    for (size_t i = 0; i < params.size(); ++i)
        out += (i ? ", " : "") + params[i].name + ": " + ScriptTypeName(params[i].type);
    return out + "): " + ScriptTypeName(resultType_);
}

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0, kRadToDeg = 180.0 / std::numbers::pi;

// A function of doubles with a double result: the name, the parameter names and the arithmetic.
template <typename F> class TSFDouble : public TScriptFunction {
public:
    // Every parameter is a double; the length of the names list sets the arity that Execute must
    // match.
    TSFDouble(const char* name, std::initializer_list<const char*> names, F f)
        : TScriptFunction(name, stcDouble), f_(f) {
        for (const char* n : names)
            params.push_back({n, stcDouble});
    }
    void Execute(double& d, bool&) override {
        // The call shape is picked at compile time: one argument if f_ accepts it, else two, else
        // three.
        if constexpr (requires { f_(0.0); })
            d = f_(params[0].dblValue);
        else if constexpr (requires { f_(0.0, 0.0); })
            d = f_(params[0].dblValue, params[1].dblValue);
        else
            d = f_(params[0].dblValue, params[1].dblValue, params[2].dblValue);
    }

private:
    F f_;
};

template <typename F>
std::unique_ptr<TScriptFunction> Dbl(const char* name, std::initializer_list<const char*> names, F f) {
    return std::make_unique<TSFDouble<F>>(name, names, f);
}

class TSFOdd : public TScriptFunction {
public:
    // odd_ true makes odd, false makes even; both give false for infinities and NaN, so neither
    // holds there.
    TSFOdd(const char* name, bool odd) : TScriptFunction(name, stcBoolean), odd_(odd) {
        params.push_back({"value", stcDouble});
    }
    void Execute(double&, bool& b) override {
        const double f = std::floor(params[0].dblValue);
        b = std::isfinite(f) && (script_math::Odd(f) == odd_);
    }

private:
    bool odd_;
};

class TSFDbl2Bool : public TScriptFunction {
public:
    TSFDbl2Bool() : TScriptFunction("dbl2Bool", stcBoolean) { params.push_back({"value", stcDouble}); }
    void Execute(double&, bool& b) override { b = params[0].dblValue != 0; }
};

class TSFBool2Dbl : public TScriptFunction {
public:
    TSFBool2Dbl() : TScriptFunction("bool2Dbl", stcDouble) { params.push_back({"value", stcBoolean}); }
    void Execute(double& d, bool&) override { d = params[0].boolValue ? 1 : 0; }
};

} // namespace

TScriptFunctions::TScriptFunctions() {
    // Trigonometry converts degrees to radians on input and radians to degrees on output: sin(30)
    // is 0.5, arcSin(1) is 90.
    list_.push_back(Dbl("sin", {"value"}, [](double v) { return std::sin(v * kDegToRad); }));
    list_.push_back(Dbl("arcSin", {"value"}, [](double v) { return std::asin(v) * kRadToDeg; }));
    list_.push_back(Dbl("cos", {"value"}, [](double v) { return std::cos(v * kDegToRad); }));
    list_.push_back(Dbl("arcCos", {"value"}, [](double v) { return std::acos(v) * kRadToDeg; }));
    list_.push_back(Dbl("tan", {"value"}, [](double v) { return std::tan(v * kDegToRad); }));
    list_.push_back(Dbl("arcTan", {"value"}, [](double v) { return std::atan(v) * kRadToDeg; }));
    // log(2, 8) is log 8 / log 2 = 3.
    list_.push_back(
        Dbl("log", {"base", "value"}, [](double b, double v) { return std::log(v) / std::log(b); }));
    list_.push_back(Dbl("log2", {"value"}, [](double v) { return std::log2(v); }));
    list_.push_back(Dbl("log10", {"value"}, [](double v) { return std::log10(v); }));
    list_.push_back(Dbl("floor", {"value"}, [](double v) { return std::floor(v); }));
    list_.push_back(Dbl("ceil", {"value"}, [](double v) { return std::ceil(v); }));
    // Halves to even: nearbyint in the default rounding mode, never std::round.
    list_.push_back(Dbl("round", {"value"}, [](double v) { return std::nearbyint(v); }));
    list_.push_back(Dbl("abs", {"value"}, [](double v) { return std::fabs(v); }));
    list_.push_back(Dbl("sqrt", {"value"}, [](double v) { return std::sqrt(v); }));
    // Raises to lo first and then lowers to hi, so with lo 5 and hi 1 every value ends at 1.
    list_.push_back(Dbl("rangeMinMax", {"value", "min", "max"}, [](double v, double lo, double hi) {
        if (v < lo) v = lo;
        if (v > hi) v = hi;
        return v;
    }));
    list_.push_back(Dbl("rangeModulo", {"value", "min", "max"}, script_math::RangeModulo));
    list_.push_back(std::make_unique<TSFOdd>("odd", true));
    list_.push_back(std::make_unique<TSFOdd>("even", false));
    list_.push_back(std::make_unique<TSFDbl2Bool>());
    list_.push_back(std::make_unique<TSFBool2Dbl>());
}

// A linear scan; the first matching name wins.
int TScriptFunctions::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < list_.size(); ++i)
        if (SameText(list_[i]->Name(), name)) return static_cast<int>(i);
    return -1;
}

} // namespace qv
