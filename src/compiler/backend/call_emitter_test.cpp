#include "backend/backend_test_support.h"
#include "backend/call_emitter.h"
#include "backend/ir_builders.h"

#include <gtest/gtest.h>

#include "backend/expression_emitter.h"
#include "backend/generation_context.h"
#include "backend/lambda_emitter.h"
#include "frontend/ast_stmt.h"
#include "semantic/native_statement_cues.h"

namespace ZOQ::Compiler {
namespace {

using ir_build::expression;
using ir_build::name;

IrExpression call(IrExpression callee, std::vector<IrExpression> arguments) {
    arguments.insert(arguments.begin(), std::move(callee));
    IrExpression result = expression(ir_call, "", std::move(arguments));
    result.call.edit();
    return result;
}

IrExpression scoped(std::string scope, std::string member) {
    IrExpression result = expression(ir_member_access, std::move(member), {name(std::move(scope))});
    result.member.edit().is_scope_access = true;
    return result;
}

std::string emitted(const IrExpression& value, bool stack_profile = false) {
    GenerationContext context;
    context.stack_profile = stack_profile;
    return emit_expression(value, context);
}

TEST(CallEmitter, CalleeForms) {
    IrExpression method = call(expression(ir_member_access, "delete", {name("d")}), {name("k")});
    IrExpression resolved = call(name("print"), {name("x")});
    resolved.call.edit().function_name = "::zoq_function_print";
    IrExpression fixed = call(name("f"), {name("x")});
    fixed.call.edit().fixed_call_text = "::zoq_function_signature_not_a_function(f)";
    IrExpression handle = call(name("Point"), {name("x")});
    handle.call.edit().handle_construction = true;
    IrExpression factory = call(name("array<int32>"), {name("n")});
    factory.call.edit().factory_declaration = "array<T>@ f(int&in, uint)";
    IrExpression list = call(name("zoq_array<int32>"), {expression(ir_array_literal, "", {name("a")})});
    list.call.edit().list_construction = true;
    IrExpression object_call = call(name("k"), {name("x")});
    object_call.call.edit().method_pointer = "&K::opCall";
    const std::pair<IrExpression, const char*> cases[] = {
        {call(name("f"), {}), "f()"},
        {call(name("int8"), {name("x")}), "::zoq_numeric_cast<int8>(x)"},
        {call(name("int8"), {name("x"), name("y")}), "int8(x, y)"},
        {call(name("int8x"), {name("x")}), "int8x(x)"},
        {method, "zoq_deref(d).delete_key(k)"},
        {object_call, "(::zoq_deref(k).*&K::opCall)(x)"},
        {call(scoped("A::B", "f"), {}), "A::B::f()"},
        {resolved, "::zoq_function_print(x)"},
        {fixed, "::zoq_function_signature_not_a_function(f)"},
        {handle, "zoq_make_handle<Point>(x)"},
        {factory, "::zoq_native_template_factory<array<int32>>(\"array<T>@ f(int&in, uint)\")(n)"},
        {list, "[&]() { zoq_array<int32> zoq_array_value; zoq_array_value = zoq_var_list{::zoq_list_items{}, a}; "
               "return zoq_array_value; }()"},
    };
    for (const auto& [given, expected] : cases) EXPECT_EQ(emitted(given), expected);
}

TEST(CallEmitter, ArgumentOrderDefaultsAndWrappers) {
    IrExpression named = call(name("f"), {name("x"), name("y")});
    named.call.edit().argument_order = {1, 0};
    EXPECT_EQ(emitted(named), "f(y, x)");

    IrExpression omitted = call(name("f"), {name("x")});
    CallDetails& details = omitted.call.edit();
    details.argument_order = {0, 5, 6};
    details.default_texts = {"", "7", ""};
    details.default_argument_positions = {2};
    details.default_arguments = {name("d")};
    details.default_wrappers = {"", "", "::zoq_copy_reference_value"};
    details.argument_wrappers = {"::zoq_wrap"};
    EXPECT_EQ(emitted(omitted), "f(::zoq_wrap(x), 7, ::zoq_copy_reference_value(d))");

    details.default_texts.clear();
    EXPECT_THROW(emitted(omitted), std::logic_error);
}

TEST(CallEmitter, OrderedArgumentsAndOutResets) {
    IrExpression ordered = call(name("f"), {name("a"), name("b"), name("c")});
    ordered.call.edit().ordered_arguments = true;
    ordered.call.edit().ordered_by_argument = {true, true, true};
    EXPECT_EQ(
        emitted(ordered),
        "::zoq_call_reversed(::zoq_reversed_arguments{c, b, a}, [&](auto&& zoq_argument0, auto&& zoq_argument1, "
        "auto&& zoq_argument2) -> decltype(auto) { return f(std::forward<decltype(zoq_argument0)>(zoq_argument0), "
        "std::forward<decltype(zoq_argument1)>(zoq_argument1), "
        "std::forward<decltype(zoq_argument2)>(zoq_argument2)); })");

    IrExpression single = call(name("f"), {name("a"), name("b")});
    single.call.edit().ordered_arguments = true;
    single.call.edit().ordered_by_position = {false, true};
    EXPECT_EQ(emitted(single), "[&](auto&& zoq_argument1) -> decltype(auto) { return f(a, "
                               "std::forward<decltype(zoq_argument1)>(zoq_argument1)); }(b)");

    IrExpression out = call(name("f"), {name("a"), name("b")});
    out.call.edit().out_parameters = {false, true};
    const std::string reset_call = "[&](auto&& zoq_argument0, auto&& zoq_argument1) -> decltype(auto) { "
                                   "::zoq_reset_out(zoq_argument1); return f(std::forward<decltype(zoq_argument0)>("
                                   "zoq_argument0), std::forward<decltype(zoq_argument1)>(zoq_argument1)); }(a, b)";
    EXPECT_EQ(emitted(out), reset_call);
    out.call.edit().argument_wrappers = {"", "::zoq_copy_reference_value"};
    EXPECT_EQ(emitted(out).find("::zoq_reset_out"), std::string::npos);

    out.call.edit().init_explicit_fields = true;
    EXPECT_TRUE(emitted(out).ends_with("(a, ::zoq_copy_reference_value(b)), this->__zoq_init_explicit_fields())"));
}

TEST(CallEmitter, PrintViewsOfEnumsAndObjects) {
    IrExpression printed = call(name("println"), {name("a"), name("c"), name("cs")});
    CallDetails& details = printed.call.edit();
    details.print_object_arguments = {true};
    details.print_enum_arguments.resize(3);
    details.print_enum_arguments[1] = {"Color", false, {{"red", "0"}, {"blue", "2"}}};
    details.print_enum_arguments[2] = {"Color", true, {}};
    const std::string metadata = "[]() -> const ::ZOQ_Print::enum_description& { static const auto* metadata = new "
                                 "::ZOQ_Print::enum_description{string(\"Color\", sizeof(\"Color\") - 1), {";
    EXPECT_EQ(emitted(printed),
              "println(::ZOQ_Print::object_argument(a), ::ZOQ_Print::enum_argument(static_cast<int32>(c), " + metadata +
                  "{string(\"red\", sizeof(\"red\") - 1), static_cast<int64>(0)}, {string(\"blue\", sizeof(\"blue\") "
                  "- 1), static_cast<int64>(2)}}}; return *metadata; }()), ::ZOQ_Print::enum_argument(cs, " +
                  metadata + "}}; return *metadata; }()))");
}

TEST(CallEmitter, ScopedMembersAndProfiledPositions) {
    IrExpression global = scoped("game", "time");
    global.member.edit().global_variable = true;
    IrExpression field = scoped("", "count");
    field.member.edit().spelling = "::Counter";
    field.member.edit().field_value = true;
    IrExpression top = scoped("", "count");
    top.member.edit().explicit_qualifier = true;
    IrExpression accessor = scoped("A", "volume");
    accessor.accessor_call = "A::get_volume";
    const std::pair<IrExpression, const char*> cases[] = {
        {global, "game::zoq_global_time"}, {field, "::zoq_field_value(::Counter::count)"}, {top, "::count"},
        {accessor, "A::get_volume()"},     {scoped("int", "x"), "zoq_identifier_int::x"},
    };
    for (const auto& [given, expected] : cases) EXPECT_EQ(emitted(given), expected);

    IrExpression positioned = call(name("f"), {});
    positioned.call.edit().call_line = 12;
    positioned.call.edit().call_column = 5;
    positioned.call.edit().discarded_operands = {name("d")};
    EXPECT_EQ(emitted(positioned), "(d, f())");
    EXPECT_EQ(emitted(positioned, true),
              "(d, ::ZOQ_NativeExecution::at_system_call(12, 5, [&]() -> decltype(auto) { return f(); }))");
    positioned.call.edit().call_line = 0;
    EXPECT_EQ(emitted(positioned, true), "(d, f())");

    IrExpression less = expression(ir_binary, "<", {name("a"), name("b")});
    less.binary.edit().operator_token = TokenKind(61);
    less.binary.edit().operator_line = 3;
    less.binary.edit().operator_column = 7;
    EXPECT_EQ(emitted(less, true), "::ZOQ_NativeExecution::at_system_call(3, 7, [&]() -> bool { return (a < b); })");
    less.binary.edit().operator_token = TokenKind(51);
    EXPECT_EQ(emitted(less, true), "(a + b)");
}

// Text nested past the C++ compiler's bracket limit is refused before it is
// written, so a million-term expression costs no quadratic emission.
// Calls as the analysis resolved them, lowered and written.
TEST(CallEmitter, TextsFromTheAnalysis) {
    const std::string bound = ", [&](auto&& zoq_argument0, auto&& zoq_argument1) -> decltype(auto) { return ";
    const std::string forwarded = "(std::forward<decltype(zoq_argument0)>(zoq_argument0), "
                                  "std::forward<decltype(zoq_argument1)>(zoq_argument1)); })";
    const std::pair<const char*, std::string> cases[] = {
        {"g(b: 2, a: 1)", "::g(1, 2)"},
        {"h(1)", "::h(1, 7)"},
        // Evaluated last to first; a value read is copied when it is evaluated, a local passed to an
        // input reference and an &out keep their variable.
        {"g(x, r())", "::zoq_call_reversed(::zoq_reversed_arguments{int(::r()), int(x)}" + bound + "::g" + forwarded},
        {"o(x, r())", "::zoq_call_reversed(::zoq_reversed_arguments{int(::r()), x}" + bound + "::o" + forwarded},
        {"n(x, r())", "::zoq_call_reversed(::zoq_reversed_arguments{int(::r()), x}" + bound + "::n" + forwarded},
        // A string element is a one-character string, copied as it is read.
        {"t(s[1], r())",
         "::zoq_call_reversed(::zoq_reversed_arguments{int(::r()), ::string(::zoq_string_element(zoq_deref(s), 1))}" +
             bound + "::t" + forwarded},
        {"throw(\"no\")", "::zoq_throw(string(\"no\", sizeof(\"no\") - 1))"},
        {"abs(d)", "::zoq_math::abs(double(d))"},
        {"@k = K(4)", "(zoq_handle_of(k) = zoq_make_handle<::K>(4))"},
        {"K(5)", "::K(5)"},
    };
    std::string script = "class K { K() {} K(int v) {} }\nclass D : K { D() { super(3); } }\nint r() { return 1; }\n"
                         "void g(int a, int b) {}\nvoid h(int a, int b = 7) {}\nvoid o(int &out a, int b) {}\n"
                         "void n(const int &in a, int b) {}\nvoid t(const string &in a, int b) {}\n"
                         "void f() {\n int x = 0; double d = 1; K@ k; string s = \"ab\";\n";
    for (const auto& [statement, text] : cases) script += std::string(" ") + statement + ";\n";
    const IndexedScript indexed = index_script(script + "}");
    ASSERT_TRUE(indexed.analysed.model.diagnostics.empty()) << indexed.analysed.model.diagnostics.front().message;
    const auto& body = function_named(indexed.index, "f").body.children;
    ASSERT_EQ(body.size(), std::size(cases) + 4);
    GenerationContext context;
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(emit_expression(body[i + 4].expressions.at(0), context), cases[i].second) << cases[i].first;
    const auto& super_call = function_named(indexed.index, "D::D").body.children.at(0).expressions.at(0);
    EXPECT_EQ(emit_expression(super_call, context),
              "(this->::K::__zoq_construct(3), this->__zoq_init_explicit_fields())");
}

TEST(ExpressionDepth, NestingPastTheCompilerLimitIsRefused) {
    const auto nested = [](int depth) {
        IrExpression value = name("x");
        for (int i = 0; i < depth; ++i) value = expression(ir_unary, "!", {std::move(value)});
        return value;
    };
    EXPECT_EQ(emitted(nested(2000)), std::string(2000, '!') + "x");
    GenerationContext context;
    try {
        emit_value_text(nested(2048), context);
        ADD_FAILURE() << "no error";
    } catch (const std::length_error& error) {
        EXPECT_STREQ(error.what(), "expression nesting exceeds the C++ compiler's limit of 2048 levels");
    }
    EXPECT_EQ(context.expression_depth, 0u);
}

TEST(LambdaEmitter, HeadFrameTicksAndProfiles) {
    const EmptyStmt source;
    IrStatement body;
    body.kind = ir_block;
    body.file = "a.zoq";
    body.line = 4;
    body.column = 9;
    IrStatement returned;
    returned.kind = ir_return;
    returned.source = &source;
    returned.file = "a.zoq";
    returned.line = 5;
    returned.column = 2;
    body.children = {returned};
    IrExpression lambda = expression(ir_lambda);
    LambdaDetails& details = lambda.lambda.edit();
    details.parameter_types = {"int32", ""};
    details.parameter_names = {"v", "class"};
    details.body = {body};
    const std::string head = "[](int32 v, auto&& zoq_identifier_class) ";
    const std::string attribute = "__attribute__((used, retain, annotate(\"zoq.source_function\"))) ";
    EXPECT_EQ(emitted(lambda), head + attribute +
                                   "{\n::ZOQ_NativeExecution::frame zoq_lambda_source_frame;\n\n"
                                   "    return;\n}\n");

    lambda.cues = std::make_shared<NativeStatementCues>();
    lambda.cues->entry_line = 4;
    lambda.cues->entry_column = 9;
    lambda.cues->slots[5] = {{6, 1}};
    const LambdaStackProfiles profiles{{"a.zoq\n4:9", {"zoq_lambda_profile_0", "void lambda()"}}};
    GenerationContext context;
    context.lambda_stack_profiles = &profiles;
    context.frame_variable = "zoq_function_scope_guard";
    EXPECT_EQ(emit_lambda(lambda, context),
              head + attribute +
                  "{\n::zoq_function_scope zoq_lambda_source_frame(\"void lambda()\", \"void lambda()\", \"a.zoq\", "
                  "true, nullptr, 0, 0, &::zoq_lambda_profile_0);\nZOQ_NATIVE_STATEMENT_TICK(zoq_lambda_source_frame, "
                  "4, 9); \n    \n#line 5 \"a.zoq\"\nzoq_lambda_source_frame.location(5, 2); return;\n"
                  "ZOQ_NATIVE_STATEMENT_TICK(zoq_lambda_source_frame, 6, 1); }\n");
    EXPECT_EQ(context.frame_variable, "zoq_function_scope_guard");
    EXPECT_FALSE(context.line_mapping || context.stack_profile);

    details.internal = true;
    EXPECT_EQ(emit_lambda(lambda, context), head + "{\n    return;\n}\n");
    details.body.clear();
    EXPECT_THROW(emit_lambda(lambda, context), std::logic_error);
}

} // namespace
} // namespace ZOQ::Compiler
