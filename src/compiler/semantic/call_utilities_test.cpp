#include <gtest/gtest.h>

#include "frontend/ast.h"
#include "frontend/cpp_identifier.h"
#include "semantic/analysis_state.h"
#include "semantic/call_utilities.h"
#include "semantic/name_resolution.h"
#include "semantic/numeric_types.h"
#include "semantic/semantic_test_support.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {
namespace {

TEST(CallUtilities, CppStringExpressions) {
    EXPECT_EQ(cpp_string_expression(""), "::string(\"\", 0)");
    EXPECT_EQ(cpp_string_expression("a\nb"), "::string(\"a\\012b\", 3)");
    EXPECT_EQ(cpp_string_expression("\xe9"
                                    "1"),
              "::string(\"\\3511\", 2)");
    EXPECT_EQ(cpp_string_expression(std::string("x\0y", 3)), "::string(\"x\\000y\", 3)");
    EXPECT_EQ(cpp_string_expression("say \"hi\" \\ ~"), "::string(\"say \\\"hi\\\" \\\\ ~\", 12)");
}

const char* const names_script = R"(
int x;
float f(int a, string b = "q") { return 0; }
void g(int a) {}
void g(float a) {}
namespace a { int y; namespace b { void h() {} } }
int get_hp() { return 0; }
namespace n { class C : B { void g() {} void m() {} } class B { void inherited() {} } }
class Copy { Copy(const Copy &in other) {} Copy& opAssign(Copy@ other) { return this; } void opAssign(const Copy &in o) {} }
)";

TEST(CallUtilities, SignaturesAndNamedFunctions) {
    AnalysedScript script = analyse_script(names_script);
    AnalysisStateScope state(&script.model, nullptr);
    const FunctionInfo* f = find_function(script.model, "f");
    EXPECT_EQ(function_signature_text(f->return_type, "f", f->parameters), "float f(int, string = \"q\")");
    EXPECT_EQ(parameter_list_text(*f), "(int,string)");
    std::string out = "untouched";
    EXPECT_TRUE(describe_named_function([] { return "f"; }, script.model, "", out));
    EXPECT_EQ(out, "float f(int, string = \"q\")");
    out = "untouched";
    EXPECT_FALSE(describe_named_function([] { return "m"; }, script.model, "n::C", out));
    EXPECT_FALSE(describe_named_function([] { return ""; }, script.model, "", out));
    EXPECT_EQ(out, "untouched");
}

TEST(CallUtilities, IdentifierResolution) {
    AnalysedScript script = analyse_script(names_script);
    AnalysisStateScope state(&script.model, nullptr);
    AnalysisContext context("test.zoq");
    ScopeStack scopes(1);
    scopes[0]["x"] = LocalSymbol{resolve_type_text("double"), symbol_local, false, false, nullptr};
    const auto resolve = [&](const std::string& name, const std::string& scope, const ScopeStack& stack,
                             bool global = false) {
        IdentifierExpr identifier;
        identifier.name = name;
        identifier.is_global_scope = global;
        const ExprResult r = resolve_identifier(context, identifier, stack, scope, script.model);
        return std::to_string(r.kind) + " " + r.symbol + " " + (r.has_type ? r.type.name : "-");
    };
    EXPECT_EQ(resolve("x", "", scopes), "1 x double");
    EXPECT_EQ(resolve("x", "", scopes, true), "3 x int");
    EXPECT_EQ(resolve("x", "", {}), "3 x int");
    EXPECT_EQ(resolve("y", "a::b", {}), "3 a::y int");
    EXPECT_EQ(resolve("f", "", {}), "6 f float");
    EXPECT_EQ(resolve("g", "", {}), "0  -"); // an overload set has no type
    EXPECT_EQ(resolve("hp", "", {}), "0  -"); // a get_ function without `property` is no accessor
    EXPECT_EQ(resolve("g", "n::C", {}), "6 n::C::g void");
    EXPECT_EQ(resolve("inherited", "n::C", {}), "6 n::B::inherited void");
    EXPECT_EQ(resolve("string", "", {}), "8 string string");
    EXPECT_EQ(resolve("nothing", "", {}), "0  -");
    EXPECT_TRUE(class_has_method(script.model, "n::C", "inherited"));
    EXPECT_FALSE(class_has_method(script.model, "n::B", "g"));
}

TEST(CallUtilities, CallSitePredicates) {
    AnalysedScript script = analyse_script(names_script);
    AnalysisStateScope state(&script.model, nullptr);
    FunctionInfo math;
    for (const char* name : {"sqrtf", "atan2f", "abs"}) {
        math.name = name;
        EXPECT_TRUE(is_c_math_function_name(math)) << name;
    }
    math.name = "sqrtl";
    EXPECT_FALSE(is_c_math_function_name(math));
    EXPECT_TRUE(is_builtin_type_name("var") && is_builtin_type_name("ref") && is_builtin_type_name("dictionary"));
    EXPECT_FALSE(is_builtin_type_name("Int"));
    EXPECT_TRUE(is_bool_number_pair(resolve_type_text("bool"), resolve_type_text("float")));
    EXPECT_TRUE(is_bool_number_pair(resolve_type_text("int64"), resolve_type_text("bool")));
    EXPECT_FALSE(is_bool_number_pair(resolve_type_text("bool"), resolve_type_text("string")));
    EXPECT_FALSE(is_bool_number_pair(resolve_type_text("bool"), resolve_type_text("int@")));
    std::vector<std::string> copy_functions;
    for (const FunctionInfo& function : script.model.functions)
        if (function.owner == "Copy" && is_copy_constructor_or_assignment(function, script.model))
            copy_functions.push_back(script_type_declaration_text(function.parameters[0].type) + " " + function.name);
    EXPECT_EQ(copy_functions, (std::vector<std::string>{"const Copy&in Copy::Copy", "const Copy&in Copy::opAssign"}));
    EXPECT_TRUE(has_named_arguments({"", "b"}));
    EXPECT_TRUE(has_no_named_arguments({}));
    ExpressionList arguments;
    arguments.push_back(std::make_unique<NumberExpr>());
    EXPECT_FALSE(has_placeholder_argument(arguments));
    arguments.push_back(std::make_unique<VoidExpr>());
    EXPECT_TRUE(has_placeholder_argument(arguments));
    const SemanticType qualified = qualify_type_names(resolve_type_text("C[]"), script.model, "n");
    EXPECT_EQ(qualified.element->name, "n::C");
    EXPECT_EQ(script_type_declaration_text(resolve_type_text("int[]@&inout")), "int[]@&inout");
    EXPECT_EQ(primitive_type_size("double"), 8);
    EXPECT_EQ(primitive_type_size("uint16"), 2);
    EXPECT_EQ(primitive_type_size("bool"), 1);
    auto access = make_member_access_expr(make_identifier_expr("this"), "p");
    EXPECT_FALSE(access->is_scope_access);
    EXPECT_EQ(access->member, "p");
}

TEST(CallUtilities, CppTypeSpellingsAndOperatorlessClasses) {
    AnalysedScript script =
        analyse_script("class Plain {}\nclass Adds { Adds@ opAdd(const Adds &in o) { return this; } }\n"
                       "class FromAdds : Adds {}\nnamespace ns { class Inner {} }");
    AnalysisStateScope state(&script.model, nullptr);
    const auto spell = [&](const std::string& text) {
        return cpp_type_spelling(resolve_type_text(text), script.model, std::string());
    };
    EXPECT_EQ(spell("const Plain@"), "zoq_handle<const ::Plain>");
    EXPECT_EQ(spell("int&in"), "const int&");
    EXPECT_EQ(spell("int&out"), "int&");
    EXPECT_EQ(spell("const int&inout"), "const int&");
    EXPECT_EQ(spell("int[]@"), "zoq_handle<zoq_array<int>>");
    EXPECT_EQ(spell("ns::Inner"), "::" + to_cpp_identifier("ns::Inner"));
    EXPECT_EQ(spell("async@"), "zoq_handle<async<void>>");
    EXPECT_EQ(spell("async<int>@"), "zoq_handle<async<int>>");
    const std::string engine = spell("const regexp@");
    EXPECT_EQ(engine.rfind("const zoq_handle<", 0), 0u) << engine;

    ExprResult operand;
    operand.has_type = true;
    // An object shows as a reference, a temporary one too; a handle only when a variable holds it.
    operand.type = resolve_type_text("Plain");
    EXPECT_EQ(operator_less_class_description(script.model, "", operand), "Plain&");
    operand.type = resolve_type_text("Plain@");
    EXPECT_EQ(operator_less_class_description(script.model, "", operand), "Plain@");
    operand.assignable = true;
    EXPECT_EQ(operator_less_class_description(script.model, "", operand), "Plain@&");
    operand.type = resolve_type_text("Plain");
    operand.type = resolve_type_text("FromAdds");
    EXPECT_FALSE(operator_less_class_description(script.model, "", operand));
    operand.type = resolve_type_text("const Plain@");
    EXPECT_EQ(operator_less_class_description(script.model, "", operand), "const Plain@&");
    operand.type = resolve_type_text("Plain[]");
    EXPECT_FALSE(operator_less_class_description(script.model, "", operand));
}

} // namespace
} // namespace ZOQ::Compiler
