#include "expr/expr_math.h"

#include "expr/expr_errors.h"

#include <cmath>
#include <limits>
#include <memory>
#include <random>

namespace ha::expr {

namespace {

double a0(const TExpressionRec& r) { return *r.Args[0]; }
double a1(const TExpressionRec& r) { return *r.Args[1]; }
double a2(const TExpressionRec& r) { return *r.Args[2]; }

[[noreturn]] void fail(const char* message) { throw EMathError(message); }

bool finite(double x) { return std::isfinite(x); }

// C++ returns NaN or infinity where the arithmetic has no answer; turn those
// into errors, but let a NaN or infinity already present in an input pass.
double checked(double r, double x)
{
    if (std::isnan(r) && !std::isnan(x))
        fail(msg::kInvalidOperation);
    if (std::isinf(r) && finite(x))
        fail(msg::kOverflow);
    return r;
}

double checked(double r, double x, double y)
{
    if (std::isnan(r) && !std::isnan(x) && !std::isnan(y))
        fail(msg::kInvalidOperation);
    if (std::isinf(r) && finite(x) && finite(y))
        fail(msg::kOverflow);
    return r;
}

double checkedDivide(double x, double y)
{
    if (y == 0.0) {
        if (x == 0.0)
            fail(msg::kInvalidOperation);
        if (!std::isnan(x))
            fail(msg::kFloatDivisionByZero);
    }
    return checked(x / y, x, y);
}

// Logarithms: zero is a pole, a negative argument has no answer.
double checkedLog(double x, double (*fn)(double))
{
    if (x == 0.0)
        fail(msg::kFloatDivisionByZero);
    return checked(fn(x), x);
}

double checkedPower(double x, double y)
{
    if (x == 0.0 && y < 0.0)
        fail(msg::kFloatDivisionByZero);
    return checked(std::pow(x, y), x, y);
}

double boolValue(bool b) { return b ? 1.0 : 0.0; }

bool low8BitsSet(double x) { return (RoundToInt64(x) & 0xFF) != 0; }

// Iterative: the argument comes from the user, so no recursion on it.
double factorial(double x)
{
    const std::int64_t n = RoundToInt64(x);
    if (n > 170)
        return std::numeric_limits<double>::infinity();
    double f = 1.0;
    for (std::int64_t v = n; v > 1; --v)
        f *= static_cast<double>(v);
    return f;
}

std::mt19937_64& generator()
{
    static std::mt19937_64 gen{std::random_device{}()};
    return gen;
}

double uniform01() { return std::uniform_real_distribution<double>(0.0, 1.0)(generator()); }

double gaussian(double mean, double deviation)
{
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    double u = 0.0;
    double s = 0.0;
    do {
        u = d(generator());
        const double v = d(generator());
        s = u * u + v * v;
    } while (s >= 1.0 || s == 0.0);
    return mean + deviation * u * std::sqrt(-2.0 * std::log(s) / s);
}

// Operators.
void Factorial(TExpressionRec& r) { r.Res = factorial(a0(r)); }
void Percent(TExpressionRec& r) { r.Res = a0(r) * 0.01; }
void Negate(TExpressionRec& r) { r.Res = -a0(r); }
void UnaryPlus(TExpressionRec& r) { r.Res = a0(r); }
void Power(TExpressionRec& r) { r.Res = checkedPower(a0(r), a1(r)); }
void IntPower(TExpressionRec& r) { r.Res = checkedPower(a0(r), static_cast<double>(RoundToInt64(a1(r)))); }
void Multiply(TExpressionRec& r) { r.Res = checked(a0(r) * a1(r), a0(r), a1(r)); }
void Divide(TExpressionRec& r) { r.Res = checkedDivide(a0(r), a1(r)); }
void IntDivide(TExpressionRec& r)
{
    const std::int64_t x = RoundToInt64(a0(r));
    const std::int64_t y = RoundToInt64(a1(r));
    if (y == 0)
        fail(msg::kDivisionByZero);
    if (x == std::numeric_limits<std::int64_t>::min() && y == -1)
        fail(msg::kIntegerOverflow);
    r.Res = static_cast<double>(x / y);
}
void Modulo(TExpressionRec& r)
{
    const std::int64_t x = RoundToInt64(a0(r));
    const std::int64_t y = RoundToInt64(a1(r));
    if (y == 0)
        fail(msg::kDivisionByZero);
    // The remainder of MIN by -1 is 0, but the hardware division traps.
    r.Res = (y == -1) ? 0.0 : static_cast<double>(x % y);
}
void Add(TExpressionRec& r) { r.Res = checked(a0(r) + a1(r), a0(r), a1(r)); }
void Subtract(TExpressionRec& r) { r.Res = checked(a0(r) - a1(r), a0(r), a1(r)); }

constexpr double kTolerance = 1e-30;
void Greater(TExpressionRec& r) { r.Res = boolValue(a0(r) > a1(r)); }
void GreaterEqual(TExpressionRec& r) { r.Res = boolValue(a0(r) + kTolerance >= a1(r)); }
void LessEqual(TExpressionRec& r) { r.Res = boolValue(a0(r) <= a1(r) + kTolerance); }
void Less(TExpressionRec& r) { r.Res = boolValue(a0(r) < a1(r)); }
void NotEqual(TExpressionRec& r) { r.Res = boolValue(std::fabs(a0(r) - a1(r)) > kTolerance); }
void Equal(TExpressionRec& r) { r.Res = boolValue(std::fabs(a0(r) - a1(r)) < kTolerance); }
void Not(TExpressionRec& r) { r.Res = boolValue(!low8BitsSet(a0(r))); }
void Or(TExpressionRec& r) { r.Res = static_cast<double>(RoundToInt64(a0(r)) | RoundToInt64(a1(r))); }
void And(TExpressionRec& r) { r.Res = static_cast<double>(RoundToInt64(a0(r)) & RoundToInt64(a1(r))); }
void Xor(TExpressionRec& r) { r.Res = static_cast<double>(RoundToInt64(a0(r)) ^ RoundToInt64(a1(r))); }

// Functions.
void Random(TExpressionRec& r) { r.Res = uniform01(); }
void RandG(TExpressionRec& r) { r.Res = gaussian(a0(r), a1(r)); }
void Exp(TExpressionRec& r) { r.Res = checked(std::exp(a0(r)), a0(r)); }
void Sqrt(TExpressionRec& r) { r.Res = checked(std::sqrt(a0(r)), a0(r)); }
void Abs(TExpressionRec& r) { r.Res = std::fabs(a0(r)); }
void Ln(TExpressionRec& r) { r.Res = checkedLog(a0(r), [](double x) { return std::log(x); }); }
void Log10(TExpressionRec& r) { r.Res = checkedLog(a0(r), [](double x) { return std::log10(x); }); }
void Sin(TExpressionRec& r) { r.Res = checked(std::sin(a0(r)), a0(r)); }
void Cos(TExpressionRec& r) { r.Res = checked(std::cos(a0(r)), a0(r)); }
void Tan(TExpressionRec& r) { r.Res = checked(std::tan(a0(r)), a0(r)); }
void ArcSin(TExpressionRec& r) { r.Res = checked(std::asin(a0(r)), a0(r)); }
void ArcCos(TExpressionRec& r) { r.Res = checked(std::acos(a0(r)), a0(r)); }
void Sinh(TExpressionRec& r) { r.Res = checked(std::sinh(a0(r)), a0(r)); }
void Cosh(TExpressionRec& r) { r.Res = checked(std::cosh(a0(r)), a0(r)); }
void Tanh(TExpressionRec& r) { r.Res = std::tanh(a0(r)); }
void ArcSinh(TExpressionRec& r) { r.Res = std::asinh(a0(r)); }
void ArcCosh(TExpressionRec& r) { r.Res = checked(std::acosh(a0(r)), a0(r)); }
void ArcTanh(TExpressionRec& r)
{
    if (std::fabs(a0(r)) == 1.0)
        fail(msg::kFloatDivisionByZero);
    r.Res = checked(std::atanh(a0(r)), a0(r));
}
void Sqr(TExpressionRec& r) { r.Res = checked(a0(r) * a0(r), a0(r)); }
void Round(TExpressionRec& r) { r.Res = static_cast<double>(RoundToInt64(a0(r))); }
void Trunc(TExpressionRec& r)
{
    const double x = a0(r);
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0))
        fail(msg::kInvalidOperation);
    r.Res = static_cast<double>(static_cast<std::int64_t>(x));
}
void DegToRad(TExpressionRec& r) { r.Res = a0(r) * 0.017453292519943295; }
void RadToDeg(TExpressionRec& r) { r.Res = checked(a0(r) * 57.29577951308232, a0(r)); }
void If(TExpressionRec& r) { r.Res = low8BitsSet(a0(r)) ? a1(r) : a2(r); }
void LogN(TExpressionRec& r)
{
    const double lb = checkedLog(a0(r), [](double x) { return std::log(x); });
    const double lx = checkedLog(a1(r), [](double x) { return std::log(x); });
    r.Res = checkedDivide(lx, lb);
}
void Max(TExpressionRec& r) { r.Res = a0(r) > a1(r) ? a0(r) : a1(r); }
void Min(TExpressionRec& r) { r.Res = a0(r) < a1(r) ? a0(r) : a1(r); }
void ArcTan2(TExpressionRec& r) { r.Res = std::atan2(a0(r), a1(r)); }

}  // namespace

std::int64_t RoundToInt64(double x)
{
    // -2^63 is representable; 2^63 is the first value past the range.
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0))
        fail(msg::kInvalidOperation);
    const double r = std::nearbyint(x);
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        fail(msg::kInvalidOperation);
    return static_cast<std::int64_t>(r);
}

void AssignStore(TExpressionRec& r)
{
    r.Res = a1(r);
    *r.Args[0] = r.Res;
}

void AssignValue(TExpressionRec& r) { r.Res = a1(r); }

void defineStandardWords(TExpressList& w, char argSeparator)
{
    auto op = [&](const char* name, TDoubleFunc f, int n, int prec) {
        w.Add(std::make_unique<TFunction>(name, f, n, true, prec));
    };
    auto boolOp = [&](const char* name, TDoubleFunc f, int n, int prec) {
        w.Add(std::make_unique<TBooleanFunction>(name, f, n, true, prec));
    };
    auto fn = [&](const char* name, TDoubleFunc f, int n) { w.Add(std::make_unique<TFunction>(name, f, n)); };

    w.Add(std::make_unique<TLeftBracket>("(", nullptr));
    w.Add(std::make_unique<TRightBracket>(")", nullptr));
    w.Add(std::make_unique<TComma>(std::string(1, argSeparator), nullptr));
    w.Add(std::make_unique<TDoubleConstant>("pi", 3.141592653589793));
    w.Add(std::make_unique<TVaryingFunction>("random", &Random, 0));
    op("!", &Factorial, 1, 10);
    op("%", &Percent, 1, 10);
    op("-@", &Negate, 1, 10);
    op("+@", &UnaryPlus, 1, 10);
    op("^", &Power, 2, 20);
    op("^@", &IntPower, 2, 20);
    op("*", &Multiply, 2, 30);
    op("/", &Divide, 2, 30);
    op("div", &IntDivide, 2, 30);
    op("mod", &Modulo, 2, 30);
    op("+", &Add, 2, 40);
    op("-", &Subtract, 2, 40);
    boolOp(">", &Greater, 2, 50);
    boolOp(">=", &GreaterEqual, 2, 50);
    boolOp("<=", &LessEqual, 2, 50);
    boolOp("<", &Less, 2, 50);
    boolOp("<>", &NotEqual, 2, 50);
    boolOp("=", &Equal, 2, 50);
    boolOp("in", &Equal, 2, 10);
    boolOp("not", &Not, 1, 60);
    boolOp("or", &Or, 2, 70);
    boolOp("and", &And, 2, 70);
    boolOp("xor", &Xor, 2, 70);
    op(":=", &AssignStore, 2, 200);
    fn("exp", &Exp, 1);
    fn("sqrt", &Sqrt, 1);
    fn("abs", &Abs, 1);
    fn("ln", &Ln, 1);
    fn("log10", &Log10, 1);
    fn("sin", &Sin, 1);
    fn("cos", &Cos, 1);
    fn("tan", &Tan, 1);
    fn("arcsin", &ArcSin, 1);
    fn("arccos", &ArcCos, 1);
    fn("sinh", &Sinh, 1);
    fn("cosh", &Cosh, 1);
    fn("tanh", &Tanh, 1);
    fn("arcsinh", &ArcSinh, 1);
    fn("arccosh", &ArcCosh, 1);
    fn("arctanh", &ArcTanh, 1);
    fn("sqr", &Sqr, 1);
    fn("round", &Round, 1);
    fn("trunc", &Trunc, 1);
    fn("degtorad", &DegToRad, 1);
    fn("radtodeg", &RadToDeg, 1);
    fn("if", &If, 3);
    w.Add(std::make_unique<TVaryingFunction>("randg", &RandG, 2));
    fn("logN", &LogN, 2);
    fn("power", &Power, 2);
    fn("pow", &Power, 2);
    fn("intpower", &IntPower, 2);
    fn("max", &Max, 2);
    fn("min", &Min, 2);
    fn("arctan2", &ArcTan2, 2);
}

}  // namespace ha::expr
