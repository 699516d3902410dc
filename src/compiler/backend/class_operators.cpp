#include "backend/class_operators.h"

#include <algorithm>
#include <set>
#include <vector>

#include "backend/class_emitter.h"
#include "frontend/cpp_identifier.h"
#include "frontend/operator_table.h"

namespace ZOQ::Compiler {
namespace {

struct OperatorPair {
    std::string method;
    std::string symbol;
};

using K = TokenKind;

// The operators that a class's methods serve, by the operator table's method and C++ text.
constexpr K arithmetic[] = {K::plus, K::minus, K::star, K::slash};
constexpr K two_operand[] = {K::percent, K::amp, K::pipe, K::caret, K::shift_left, K::shift_right};
constexpr K compound[] = {K::plus_assign,       K::minus_assign,      K::star_assign, K::slash_assign,
                          K::percent_assign,    K::amp_assign,        K::pipe_assign, K::caret_assign,
                          K::shift_left_assign, K::shift_right_assign};
// The reversed forms ("opAdd_r"): the object is the right operand.
constexpr K reversed[] = {K::plus, K::minus, K::star,  K::slash,      K::percent,
                          K::amp,  K::pipe,  K::caret, K::shift_left, K::shift_right};

OperatorPair method_operator(TokenKind kind, const char* suffix = "") {
    return {class_method_of(kind) + suffix, operator_facts(kind)->cpp};
}

constexpr const char* ordering[] = {"<", ">", "<=", ">="};
// The other operand as it came: a method parameter given by reference takes the variable itself.
constexpr const char* forwarded = "std::forward<ZoqOther>(other)";
// An ordering with the object on the right, and the one the object's own comparison answers.
const OperatorPair mirrored_ordering[] = {{"<", ">"}, {">", "<"}, {"<=", ">="}, {">=", "<="}};

// An opAssign whose parameter is &out or a non-const &inout.
bool writes_its_argument(const IrFunction& method) {
    if (method.name != "opAssign" || method.model_parameters.size() != 1) return false;
    const IRTypeRef& type = method.model_parameters[0].type;
    return type.reference == 2 || (type.reference == 3 && !type.is_const);
}

std::vector<const IrFunction*> methods(const ClassDeclaration& declaration) {
    std::vector<const IrFunction*> out;
    for (const ClassMember& member : declaration.members)
        if (member.method) out.push_back(member.method);
    return out;
}

// Both forms of a member: on a mutable object and on a const one.
std::string both(const std::string& head, const std::string& body) {
    return "    " + head + " " + body + "\n    " + head + " const " + body + "\n";
}

class OperatorWriter {
public:
    explicit OperatorWriter(const ClassDeclaration& declaration) : name_(declaration.cpp_name) {
        for (const IrFunction* method : methods(declaration)) {
            names_.insert(method->name);
            if (method->parameters.empty()) nullary_.insert(method->name);
            assigns_from_mutable_ = assigns_from_mutable_ || method->assigns_from_mutable;
            assigns_from_const_ = assigns_from_const_ || method->assigns_from_const;
            assigns_to_argument_ = assigns_to_argument_ || writes_its_argument(*method);
        }
        implicit_copy_assignment_ = declaration.implicit_copy_assignment;
    }

    std::string run() {
        indexing();
        equality();
        if (has("opCmp")) {
            for (const char* symbol : ordering)
                text_ += both(std::string("template <typename ZoqOther> bool operator") + symbol + "(ZoqOther&& other)",
                              std::string("{ return opCmp(") + forwarded + ") " + symbol + " 0; }");
            for (const OperatorPair& pair : mirrored_ordering)
                text_ += value_friend_head() + pair.method + value_friend_body() + "const_cast<" + name_ +
                         "&>(self).opCmp(" + forwarded + ") " + pair.symbol + " 0; }\n";
        }
        // Without opEquals, "==" and "!=" compare through opCmp.
        if (has("opCmp") && !has("opEquals"))
            for (const char* symbol : {"==", "!="}) {
                text_ += both(std::string("template <typename ZoqOther> bool operator") + symbol + "(ZoqOther&& other)",
                              std::string("{ return opCmp(") + forwarded + ") " + symbol + " 0; }");
                text_ += value_friend_head() + symbol + value_friend_body() + "const_cast<" + name_ +
                         "&>(self).opCmp(" + forwarded + ") " + symbol + " 0; }\n";
            }
        for (K kind : arithmetic)
            if (const OperatorPair pair = method_operator(kind); has(pair.method))
                text_ +=
                    both(std::string("template <typename ZoqOther> auto operator") + pair.symbol + "(ZoqOther&& other)",
                         "{ return " + pair.method + "(" + forwarded + "); }");
        assignment();
        if (has("opCall"))
            text_ += both("template <typename... ZoqArgs> decltype(auto) operator()(ZoqArgs&&... args)",
                          "{ return opCall(std::forward<ZoqArgs>(args)...); }");
        unary();
        for (K kind : two_operand)
            if (const OperatorPair pair = method_operator(kind); has(pair.method))
                text_ += std::string("    template <typename ZoqOther> auto operator") + pair.symbol +
                         "(ZoqOther&& other) const { return " + self() + pair.method + "(" + forwarded + "); }\n";
        for (K kind : compound)
            if (const OperatorPair pair = method_operator(kind); has(pair.method)) {
                const std::string& method = pair.method;
                text_ += std::string("    template <typename ZoqOther> decltype(auto) operator") + pair.symbol +
                         "(ZoqOther&& other) { if constexpr (requires { " + method + "(" + forwarded + "); }) return " +
                         method + "(" + forwarded + "); else return " + method + "(::zoq_primitive_argument(" +
                         forwarded + ")); }\n";
            }
        for (K kind : reversed)
            if (const OperatorPair pair = method_operator(kind, "_r"); has(pair.method))
                text_ += "    template <typename ZoqOther> requires (!std::is_base_of_v<" + name_ +
                         ", std::remove_cvref_t<ZoqOther>>) friend auto operator" + pair.symbol +
                         "(ZoqOther&& other, const " + name_ + "& self) { return const_cast<" + name_ + "&>(self)." +
                         pair.method + "(" + forwarded + "); }\n";
        return text_;
    }

private:
    bool has(const std::string& method) const { return names_.count(method) > 0; }
    std::string self() const { return "const_cast<" + name_ + "*>(this)->"; }

    void indexing() {
        if (has("opIndex")) {
            text_ += both("template <typename... ZoqArgs> decltype(auto) operator[](ZoqArgs&&... args)",
                          "{ return opIndex(std::forward<ZoqArgs>(args)...); }");
        } else if (has("get_opIndex") || has("set_opIndex")) {
            text_ += "    template <typename ZoqIndex> auto operator[](ZoqIndex&& index) { return "
                     "::zoq_indexed_property<std::remove_reference_t<decltype(*this)>, std::decay_t<ZoqIndex>>(*this, "
                     "std::forward<ZoqIndex>(index)); }\n"
                     "    template <typename ZoqIndex> decltype(auto) operator[](ZoqIndex&& index) const { return "
                     "get_opIndex(std::forward<ZoqIndex>(index)); }\n";
        }
    }

    // A comparison whose left operand is a number or an enum value and whose right one is the object.
    static std::string value_friend_head() {
        return "    template <typename ZoqOther> requires (std::is_arithmetic_v<std::remove_cvref_t<ZoqOther>> || "
               "std::is_enum_v<std::remove_cvref_t<ZoqOther>> || ::zoq_output_slot<std::remove_cvref_t<ZoqOther>>) "
               "friend bool operator";
    }
    std::string value_friend_body() const { return "(ZoqOther&& other, const " + name_ + "& self) { return "; }

    void equality() {
        if (!has("opEquals")) return;
        const std::string compare = "::zoq_compare_equal_value(*this, std::forward<ZoqOther>(other)); }";
        text_ += both("template <typename ZoqOther> bool operator==(ZoqOther&& other)", "{ return " + compare);
        text_ += both("template <typename ZoqOther> bool operator!=(ZoqOther&& other)", "{ return !" + compare);
        const std::string friend_compare =
            "::zoq_compare_equal_value(const_cast<" + name_ + "&>(self), " + forwarded + "); }\n";
        text_ += value_friend_head() + "==" + value_friend_body() + friend_compare;
        text_ += value_friend_head() + "!=" + value_friend_body() + "!" + friend_compare;
    }

    void assignment() {
        if (!has("opAssign")) return;
        const std::string deleted = "    " + name_ + "& operator=(const " + name_ + "& other) = delete;\n";
        if (!implicit_copy_assignment_) {
            if (assigns_from_mutable_ || assigns_from_const_) {
                text_ += "    decltype(auto) operator=(" + name_ + "& other) { return opAssign(other); }\n";
                text_ += assigns_from_const_
                             ? "    decltype(auto) operator=(const " + name_ + "& other) { return opAssign(other); }\n"
                             : deleted;
            } else {
                text_ += deleted;
            }
        }
        // An opAssign that writes its argument takes the variable itself, or the slot of one of another type.
        text_ += assigns_to_argument_
                     ? "    template <typename ZoqOther> requires (!std::is_same_v<std::remove_cvref_t<ZoqOther>, " +
                           name_ + ">) decltype(auto) operator=(ZoqOther&& other) { return opAssign(" + forwarded +
                           "); }\n"
                     : std::string("    template <typename ZoqOther> decltype(auto) operator=(const ZoqOther& other) "
                                   "{ return opAssign(other); }\n");
        text_ += "    using zoq_script_assignment = void;\n";
    }

    // Of the methods without parameters, which the operators call.
    void unary() {
        for (const OperatorPair& pair : {OperatorPair{"opNeg", "-"}, OperatorPair{"opCom", "~"}})
            if (nullary_.count(pair.method))
                text_ += std::string("    decltype(auto) operator") + pair.symbol + "() const { return " + self() +
                         pair.method + "(); }\n";
        const OperatorPair steps[] = {
            {"opPreInc", "++()"}, {"opPreDec", "--()"}, {"opPostInc", "++(int)"}, {"opPostDec", "--(int)"}};
        // Const, as the other operators: the analysis lets a const operand reach only a const method.
        for (const OperatorPair& pair : steps)
            if (nullary_.count(pair.method))
                text_ += std::string("    decltype(auto) operator") + pair.symbol + " const { return " + self() +
                         pair.method + "(); }\n";
    }

    const std::string& name_;
    std::set<std::string> names_, nullary_;
    bool assigns_from_mutable_ = false;
    bool assigns_from_const_ = false;
    bool assigns_to_argument_ = false;
    bool implicit_copy_assignment_ = false;
    std::string text_;
};

bool is_conversion(const IrFunction& method) {
    return method.parameters.empty() && (method.name == "opImplConv" || method.name == "opConv");
}

// The type a conversion method's operator gives: a const value converts as the value.
std::string converted_type(const IrFunction& method) { return conversion_operator_type(method.return_type); }

bool is_integer_type(const std::string& type) {
    static const std::set<std::string> names = {"int8",     "int16",   "int",     "int32",    "int64",  "uint8",
                                                "uint16",   "uint",    "uint32",  "uint64",   "::int8", "::int16",
                                                "::int32",  "::int64", "::uint8", "::uint16", "::uint", "::uint32",
                                                "::uint64", "short",   "long",    "char"};
    return names.count(type) > 0;
}

bool is_floating_type(const std::string& type) { return type == "float" || type == "double"; }

// Any other arithmetic target, through the first conversion of the fitting kind.
std::string generic_conversion(const ClassDeclaration& declaration, const std::string& method_name) {
    std::vector<const IrFunction*> collected;
    for (const IrFunction* method : methods(declaration))
        if (is_conversion(*method) && method->name == method_name &&
            (is_integer_type(converted_type(*method)) || is_floating_type(converted_type(*method))))
            collected.push_back(method);
    if (collected.size() < 2) return {};
    const IrFunction* floating = collected.front();
    const IrFunction* integer = collected.front();
    for (auto it = collected.rbegin(); it != collected.rend(); ++it) {
        if (is_floating_type(converted_type(**it))) floating = *it;
        if (is_integer_type(converted_type(**it))) integer = *it;
    }
    const std::string& name = declaration.cpp_name;
    std::string text = "    template <typename ZoqTarget> requires (std::is_arithmetic_v<ZoqTarget> && "
                       "!std::is_same_v<ZoqTarget, bool>";
    for (const IrFunction* method : collected)
        text += " && !std::is_same_v<ZoqTarget, " + converted_type(*method) + ">";
    text += ") ";
    if (method_name == "opConv") text += "explicit ";
    return text +
           "operator ZoqTarget() const { if constexpr (std::is_floating_point_v<ZoqTarget>) return "
           "static_cast<ZoqTarget>(const_cast<" +
           name + "*>(this)->" + method_calling_name(*floating) +
           "()); else return static_cast<ZoqTarget>(const_cast<" + name + "*>(this)->" + method_calling_name(*integer) +
           "()); }\n";
}

bool is_int64(const std::string& type) { return type == "int64" || type == "::int64"; }

bool same_shape(const IrFunction& left, const IrFunction& right) {
    return left.name == right.name && left.parameters.size() == right.parameters.size();
}

std::string integer_literal_overload(const IrFunction& method, const std::vector<const IrFunction*>& all) {
    if (method.is_constructor || method.is_destructor) return {};
    auto has_type = [](const IrFunction& function, auto test) {
        for (const LoweredParameter& parameter : function.parameters)
            if (test(parameter.cpp_type)) return true;
        return false;
    };
    if (!has_type(method, is_int64)) return {};
    bool qualifies = false;
    for (const IrFunction* other : all)
        if (other != &method && same_shape(method, *other) && has_type(*other, is_floating_type)) qualifies = true;
    if (!qualifies) return {};
    std::vector<std::string> signature;
    for (const LoweredParameter& parameter : method.parameters)
        signature.push_back(is_int64(parameter.cpp_type) ? "int" : parameter.cpp_type);
    for (const IrFunction* other : all) {
        if (!same_shape(method, *other)) continue;
        bool matches = true;
        for (size_t i = 0; i < signature.size() && matches; ++i) {
            const std::string& type = other->parameters[i].cpp_type;
            matches = type == signature[i] || type == "::" + signature[i];
        }
        if (matches) return {};
    }
    const std::string function = to_cpp_identifier(method.name);
    std::string parameters, arguments;
    for (size_t i = 0; i < signature.size(); ++i) {
        // Named apart from the method, which a script parameter may be named like.
        const std::string parameter = "zoq_argument_" + std::to_string(i);
        parameters += (i ? ", " : "") + signature[i] + " " + parameter;
        arguments += (i ? ", " : "") + ("static_cast<" + method.parameters[i].cpp_type + ">(" + parameter + ")");
    }
    // As const as the method, so that C++ sees beside it only the overloads the method's object may call.
    return "    auto " + function + "(" + parameters + ")" + (method.is_const ? " const" : "") + " { return " +
           function + "(" + arguments + "); }\n";
}

} // namespace

std::string conversion_operator_type(std::string type) {
    if (type.starts_with("const ") && type.find_first_of("&*") == std::string::npos) type.erase(0, 6);
    return type;
}

bool deletes_copy_assignment(const ClassDeclaration& declaration) {
    const std::vector<const IrFunction*> all = methods(declaration);
    return !declaration.implicit_copy_assignment &&
           std::any_of(all.begin(), all.end(), [](const IrFunction* m) { return m->name == "opAssign"; }) &&
           std::none_of(all.begin(), all.end(), [](const IrFunction* m) { return m->assigns_from_const; });
}

std::string emit_operator_members(const ClassDeclaration& declaration) { return OperatorWriter(declaration).run(); }

std::string emit_conversion_members(const ClassDeclaration& declaration) {
    std::string text, conversion_type;
    std::set<std::string> written;
    for (const IrFunction* method : methods(declaration)) {
        const std::string type = converted_type(*method);
        if (!is_conversion(*method) || type.empty() || type == "void" || !written.insert(type).second) continue;
        const bool implicit = method->name == "opImplConv";
        if (implicit && conversion_type.empty()) conversion_type = type;
        text += std::string("    ") + (implicit ? "" : "explicit ") + "operator " + type +
                "() const { return const_cast<" + declaration.cpp_name + "*>(this)->" + method_calling_name(*method) +
                "(); }\n";
    }
    text += generic_conversion(declaration, "opImplConv") + generic_conversion(declaration, "opConv");
    if (!conversion_type.empty()) text += "    using zoq_script_conversion_type = " + conversion_type + ";\n";
    return text;
}

std::string emit_integer_literal_overloads(const ClassDeclaration& declaration) {
    const std::vector<const IrFunction*> all = methods(declaration);
    std::string text;
    for (const IrFunction* method : all) text += integer_literal_overload(*method, all);
    return text;
}

} // namespace ZOQ::Compiler
