#include "bridge/operator_expression.h"

#include <string_view>
#include <unordered_map>

namespace ZOQ::Compiler {

namespace {

using OperatorTable = std::unordered_map<std::string_view, std::string_view>;

const OperatorTable& infix_operators() {
    static const OperatorTable table = {
        {"opAssign", "="},     {"opAddAssign", "+="}, {"opSubAssign", "-="},  {"opMulAssign", "*="},
        {"opDivAssign", "/="}, {"opModAssign", "%="}, {"opAdd", "+"},         {"opSub", "-"},
        {"opMul", "*"},        {"opDiv", "/"},        {"opMod", "%"},         {"opEquals", "=="},
        {"opAnd", "&"},        {"opOr", "|"},         {"opXor", "^"},         {"opAndAssign", "&="},
        {"opOrAssign", "|="},  {"opXorAssign", "^="}, {"opShlAssign", "<<="}, {"opShrAssign", ">>="},
    };
    return table;
}

const OperatorTable& reversed_operators() {
    static const OperatorTable table = {
        {"opAddR", "+"}, {"opSubR", "-"}, {"opMulR", "*"}, {"opDivR", "/"}, {"opModR", "%"},
    };
    return table;
}

std::string infix(const std::string& left, std::string_view op, const std::string& right) {
    return left + " " + std::string(op) + " " + right;
}

} // namespace

std::string operator_expression(const std::string& name, const std::string& object, const std::string& argument,
                                const std::string& type) {
    const std::string& s = object;
    const std::string& a = argument;
    bool unary = a.empty();
    if (auto found = infix_operators().find(name); found != infix_operators().end())
        return unary ? "" : infix(s, found->second, a);
    if (auto found = reversed_operators().find(name); found != reversed_operators().end())
        return unary ? "" : infix(a, found->second, s);
    if (name == "opNeg") return unary ? "-" + s : "";
    if (name == "opCmp") return unary ? "" : "(" + s + " < " + a + " ? -1 : (" + a + " < " + s + " ? 1 : 0))";
    if (name == "opImplConv" || name == "opConv") return unary && !type.empty() ? type + "(" + s + ")" : "";
    if (name == "opShl") return unary ? "" : infix(s, "<<", a);
    if (name == "opShr") return unary ? "" : infix(s, ">>", a);
    if (name == "opPostInc") return unary ? s + "++" : "";
    if (name == "opPostDec") return unary ? s + "--" : "";
    if (name == "opPreInc") return unary ? "++" + s : "";
    if (name == "opPreDec") return unary ? "--" + s : "";
    return "";
}

} // namespace ZOQ::Compiler
