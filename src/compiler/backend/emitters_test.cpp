#include <gtest/gtest.h>

#include <stdexcept>

#include "backend/expression_emitter.h"
#include "backend/generation_context.h"
#include "backend/ir_builders.h"
#include "backend/statement_emitter.h"
#include "backend/variable_emitter.h"
#include "frontend/ast_stmt.h"

namespace ZOQ::Compiler {
namespace {

using ir_build::expression;
using ir_build::name;

std::string emitted(const IrExpression& value) {
    GenerationContext context;
    return emit_expression(value, context);
}

std::string missing_ir_message(auto&& emit) {
    try {
        emit();
    } catch (const std::logic_error& error) {
        return error.what();
    }
    return "no error";
}

TEST(ExpressionEmitter, NumbersKeepTheirValueExactly) {
    const std::pair<const char*, const char*> cases[] = {
        {"42", "42"},
        {"true", "true"},
        {"nullptr", "nullptr"},
        {"0x1F", "0x1F"},
        {"1.5", "0x1.8000000000000p+0"},
        {"1.5f", "0x1.8000000000000p+0f"},
        {"0.1f", "0x1.99999a0000000p-4f"},
        {"1e999", "std::numeric_limits<double>::infinity()"},
        {"1e39f", "std::numeric_limits<float>::infinity()"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(emitted(expression(ir_number, text)), expected) << text;
    IrExpression number = expression(ir_number, "7");
    number.number.edit().long_unsigned_suffix = true;
    EXPECT_EQ(emitted(number), "uint64(7ULL)");
    number.number.edit().unsigned_suffix = true;
    EXPECT_EQ(emitted(number), "7u");
}

TEST(ExpressionEmitter, IdentifiersAndTheirResolvedForms) {
    IrExpression form = name("current_form");
    EXPECT_EQ(emitted(form), "get_current_form()");
    form.identifier.edit().global_scope = true;
    EXPECT_EQ(emitted(form), "::get_current_form()");
    IrExpression spelled = name("x");
    spelled.identifier.edit().spelling = "::ns::x";
    spelled.identifier.edit().global_scope = true;
    EXPECT_EQ(emitted(spelled), "::ns::x");
    spelled.identifier.edit().spelling = "[](auto&&... a) -> decltype(auto) { return f(a...); }";
    EXPECT_EQ(emitted(spelled), "[](auto&&... a) -> decltype(auto) { return f(a...); }");
    IrExpression accessor = name("volume");
    accessor.accessor_call = "get_volume";
    EXPECT_EQ(emitted(accessor), "get_volume()");
    EXPECT_EQ(emitted(name("int")), "zoq_identifier_int");
}

TEST(ExpressionEmitter, OperatorListAndDefaultForms) {
    IrExpression field = name("x");
    field.identifier.edit().spelling = "::zoq_field_value(x)";
    EXPECT_EQ(emitted(expression(ir_unary, "@", {field})), "zoq_handle_of(x)");
    IrExpression negated = expression(ir_unary, "-", {name("a")});
    EXPECT_EQ(emitted(negated), "-a");
    negated.type_text = "int64";
    EXPECT_EQ(emitted(negated), "(-static_cast<int64>(a))");
    negated.type_text = "int";
    negated.type.name = "int8";
    EXPECT_EQ(emitted(negated), "static_cast<int8>(-static_cast<int>(a))");
    EXPECT_EQ(emitted(expression(ir_unary, "+", {name("a")})), "+a");
    EXPECT_EQ(emitted(expression(ir_unary, "-", {expression(ir_unary, "-", {name("a")})})), "- -a");
    EXPECT_EQ(emitted(expression(ir_index, "", {name("g"), name("i"), name("j")})), "zoq_deref(g).opIndex(i, j)");
    IrExpression list = expression(ir_array_literal, "", {name("a"), expression(ir_number, "1")});
    list.list.edit().list_handles = true;
    EXPECT_EQ(emitted(list), "zoq_var_list{::zoq_list_items{}, zoq_list_element(a), 1}");
    EXPECT_EQ(emitted(expression(ir_array_literal)), "zoq_var_list{::zoq_list_items{}}");
    IrExpression conditional = expression(ir_conditional, "", {name("c"), name("t"), name("f")});
    conditional.conditional.edit().parenthesized_branches = true;
    EXPECT_EQ(emitted(conditional), "zoq_conditional(c, [&]() -> decltype(auto) { return (t); }, "
                                    "[&]() -> decltype(auto) { return (f); })");
    EXPECT_EQ(emitted(expression(ir_list_default)), "::zoq_list_default{}");
    IrExpression defaulted = expression(ir_void);
    EXPECT_EQ(emitted(defaulted), "{}");
    defaulted.type_text = "string";
    EXPECT_EQ(emitted(defaulted), "::zoq_default_ref<string>()");
    EXPECT_EQ(emitted(expression(ir_string)), "string()");
}

TEST(ExpressionEmitter, UnsupportedKindsAreInternalErrors) {
    for (int32_t kind : {12, 16, -1})
        EXPECT_EQ(missing_ir_message([&] { emitted(expression(IrExpressionKind(kind))); }),
                  "internal compiler error: no ZOQ IR for expression kind " + std::to_string(kind));
}

IrStatement variable(std::string script_name, bool global) {
    IrStatement result;
    result.kind = ir_variable;
    result.text = std::move(script_name);
    result.type_text = "int32";
    result.is_global = global;
    return result;
}

TEST(VariableEmitter, GlobalsTakeNoCLibraryName) {
    EXPECT_EQ(emit_global_declaration(variable("remove", true)), "extern int32 zoq_global_remove;");
    EXPECT_EQ(emit_global_declaration(variable("byte", true)), "extern int32 zoq_global_byte;");
    EXPECT_EQ(emit_global_declaration(variable("sin", true)), "extern int32 zoq_global_sin;");
    EXPECT_EQ(emit_global_declaration(variable("Remove", true)), "extern int32 Remove;");
    EXPECT_EQ(emit_global_declaration(variable("int", true)), "extern int32 zoq_identifier_int;");
    GenerationContext context;
    EXPECT_EQ(emit_global_definition(variable("time", false), context), "int32 time{};");
}

TEST(VariableEmitter, FieldsBelongToOnePhase) {
    GenerationContext context;
    IrStatement field = variable("count", false);
    for (FieldPhase phase : {FieldPhase::default_phase, FieldPhase::explicit_phase})
        EXPECT_EQ(emit_field_initializer(field, phase, "ZoqPhase", context), "");
    field.owned = true;
    EXPECT_EQ(emit_field_initializer(field, FieldPhase::default_phase, "0", context),
              "::zoq_default_field<0>(this->count);");
    EXPECT_EQ(emit_field_initializer(field, FieldPhase::explicit_phase, "0", context), "");
    field.has_initializer = true;
    field.adopt_initializer = true;
    field.expressions = {name("made")};
    EXPECT_EQ(emit_field_initializer(field, FieldPhase::default_phase, "0", context), "");
    EXPECT_EQ(emit_field_initializer(field, FieldPhase::explicit_phase, "0", context),
              "this->count.zoq_initialize(::zoq_owned_value<int32>::zoq_adopt(made));");
}

TEST(StatementEmitter, EdgeShapes) {
    static const EmptyStmt source;
    GenerationContext context;
    IrStatement block;
    block.kind = ir_block;
    EXPECT_EQ(emit_statement(block, context), "{\n}\n");
    block.children.resize(1);
    block.children[0].kind = ir_empty;
    EXPECT_EQ(emit_statement(block, context), "{\n}\n"); // a child without a source writes nothing
    block.children[0].source = &source;
    EXPECT_EQ(emit_statement(block, context), "{\n    ;\n\n}\n");
    IrStatement selector;
    selector.kind = ir_switch;
    selector.expressions = {name("a")};
    EXPECT_EQ(emit_statement(selector, context), "switch (a) {\n}");
    IrStatement loop;
    loop.kind = ir_for;
    loop.children = {variable("i", false), block};
    loop.children[0].has_initializer = true;
    loop.children[0].expressions = {expression(ir_number, "0")};
    EXPECT_EQ(emit_statement(loop, context), "for (int32 i = 0; ; ) { { {\n    ;\n\n}\n } }");
    IrStatement returned;
    returned.kind = ir_return;
    returned.expressions = {name("text")};
    EXPECT_EQ(emit_statement(returned, context), "return text;");
}

TEST(StatementEmitter, UnsupportedKindsAreInternalErrors) {
    GenerationContext context;
    for (int32_t kind : {12, 16, 19}) {
        IrStatement statement;
        statement.kind = IrStatementKind(kind);
        EXPECT_EQ(missing_ir_message([&] { emit_statement(statement, context); }),
                  "internal compiler error: no ZOQ IR for statement kind " + std::to_string(kind));
    }
}

} // namespace
} // namespace ZOQ::Compiler

namespace ZOQ::Compiler {
namespace {

IrExpression binary(int32_t op, IrExpression left, IrExpression right) {
    IrExpression result = expression(ir_binary, "", {std::move(left), std::move(right)});
    result.binary.edit().operator_token = TokenKind(op);
    return result;
}

TEST(BinaryEmitter, TargetsAndIdentity) {
    IrExpression initializer = binary(57, name("this"), name("made"));
    BinaryDetails& details = initializer.binary.edit();
    details.has_declaration = true;
    details.declaration_name = "class";
    EXPECT_EQ(emitted(initializer), "(this->zoq_identifier_class = made)");
    details.declaration_owned = true;
    details.declaration_type_text = "zoq_array<int32>";
    EXPECT_EQ(emitted(initializer),
              "(this->zoq_identifier_class.zoq_initialize(::zoq_owned_value<zoq_array<int32>>{made}))");
    details.declaration_adopt = true;
    EXPECT_EQ(emitted(initializer),
              "(this->zoq_identifier_class.zoq_initialize(::zoq_owned_value<zoq_array<int32>>::zoq_adopt(made)))");
    details.declaration_name.clear();
    EXPECT_EQ(missing_ir_message([&] { emitted(initializer); }),
              "internal compiler error: no ZOQ IR for expression kind 6");

    IrExpression setter = binary(57, name("volume"), name("v"));
    setter.setter_call = "set_volume";
    EXPECT_EQ(emitted(setter), "set_volume(v)");
    IrExpression through = binary(57, name("h"), name("v"));
    through.binary.edit().assign_through_handle = true;
    EXPECT_EQ(emitted(through), "::zoq_assign_through_handle(h, v)");
    EXPECT_EQ(emitted(binary(46, name("h"), name("g"))), "zoq_identity_equal(h, g)");
}

TEST(BinaryEmitter, OrderedOperandsOnlyWhereTheyMatter) {
    IrExpression sum = binary(51, name("a"), name("b"));
    sum.binary.edit().ordered_operands = true;
    EXPECT_EQ(emitted(sum), "::zoq_apply_ordered(::zoq_ordered_operands{a, b}, [](auto&& zoq_left, auto&& zoq_right) "
                            "-> decltype(auto) { return (zoq_left + zoq_right); })");
    for (int32_t op : {65, 66, 57, 72}) {
        IrExpression plain = binary(op, name("a"), name("b"));
        plain.binary.edit().ordered_operands = true;
        EXPECT_EQ(emitted(plain).find("zoq_apply_ordered"), std::string::npos) << op;
    }
    // Two primitive operands without a conversion share the SDK's function object of the operator.
    const struct {
        int32_t op;
        const char* left_type;
        const char* right_type;
        const char* operation;
    } typed[] = {
        {51, "int", "int", "::zoq_ordered_plus{}"},
        {54, "double", "int", "::zoq_ordered_divide{}"},
        {61, "uint", "uint", "::zoq_ordered_less{}"},
        {71, "bool", "bool", "::zoq_ordered_logical_xor{}"},
        {87, "int64", "int", "::zoq_ordered_shift_right_arithmetic{}"},
    };
    for (const auto& c : typed) {
        IrExpression left = name("a");
        left.identifier.edit().local_variable = true;
        left.type.name = c.left_type;
        IrExpression right = name("b");
        right.type.name = c.right_type;
        IrExpression operation = binary(c.op, std::move(left), std::move(right));
        operation.binary.edit().ordered_operands = true;
        EXPECT_EQ(emitted(operation),
                  std::string("::zoq_apply_ordered(::zoq_ordered_operands{a, b}, ") + c.operation + ")");
    }
    IrExpression narrowed = binary(54, name("x"), name("y"));
    narrowed.binary.edit().operator_flags[1] = true;
    narrowed.binary.edit().ordered_operands = true;
    EXPECT_EQ(emitted(narrowed), "::zoq_apply_ordered(::zoq_ordered_operands{x, static_cast<float>(y)}, [](auto&& "
                                 "zoq_left, auto&& zoq_right) -> decltype(auto) { return ::zoq_divide(zoq_left, "
                                 "zoq_right); })");
}

// An integer literal that converts to the real type of the other operand is written as a real one
// when the value is exact in that type; other literals, operators and types keep theirs.
TEST(BinaryEmitter, IntegerLiteralsWithRealsAreWrittenAsReals) {
    const struct {
        int32_t op;
        const char* literal;
        const char* literal_type;
        const char* other_type;
        bool literal_left;
        const char* expected;
    } cases[] = {
        {61, "0", "int", "double", false, "(x < 0.0)"},
        {63, "100", "int", "double", true, "(100.0 > x)"},
        {51, "3", "int", "float", false, "(x + 3.0f)"},
        {72, "1", "int", "double", false, "(x += 1.0)"},
        {61, "16777216", "int", "float", false, "(x < 16777216)"},
        {61, "123456789012345", "int64", "double", false, "(x < 123456789012345.0)"},
        {61, "1234567890123456", "int64", "double", false, "(x < 1234567890123456)"},
        {61, "0x10", "int", "double", false, "(x < 0x10)"},
        {61, "010", "int", "double", false, "(x < 010)"},
        {61, "7", "int", "int", false, "(x < 7)"},
        {61, "7", "double", "double", false, "(x < 7)"},
        {56, "2", "int", "double", false, ""},
        {54, "2", "int", "double", false, ""},
    };
    for (const auto& c : cases) {
        IrExpression literal = ir_build::number(c.literal);
        literal.type.name = c.literal_type;
        IrExpression other = name("x");
        other.type.name = c.other_type;
        const bool left = c.literal_left;
        const std::string text = emitted(left ? binary(c.op, std::move(literal), std::move(other))
                                              : binary(c.op, std::move(other), std::move(literal)));
        if (*c.expected)
            EXPECT_EQ(text, c.expected);
        else
            EXPECT_EQ(text.find("2.0"), std::string::npos) << text;
    }
}

// x + f(): a number read from a global or a member is copied before the right operand runs; a
// local variable, or an object, is read when the operator applies.
TEST(BinaryEmitter, OrderedLeftOperandReads) {
    const struct {
        IrExpressionKind kind;
        bool local;
        const char* type;
        bool copied;
    } cases[] = {
        {ir_identifier, false, "int", true},
        {ir_member_access, false, "double", true},
        {ir_identifier, true, "int", false},
        {ir_identifier, false, "string", false},
    };
    const std::string start = "::zoq_apply_ordered(::zoq_ordered_operands{";
    for (const auto& c : cases) {
        IrExpression left = c.kind == ir_identifier ? name("x") : expression(ir_member_access, "x", {name("o")});
        left.identifier.edit().local_variable = c.local;
        left.type.name = c.type;
        IrExpression sum = binary(51, std::move(left), name("f()"));
        sum.binary.edit().ordered_operands = true;
        const std::string text = emitted(sum);
        EXPECT_EQ(text.starts_with(start + "std::remove_cvref_t<decltype("), c.copied) << text;
        if (c.kind == ir_identifier) {
            EXPECT_TRUE(text.starts_with(start + (c.copied ? "std::remove_cvref_t<decltype(x)>(x), f()}" : "x, f()}")))
                << text;
        }
    }
}

} // namespace
} // namespace ZOQ::Compiler
