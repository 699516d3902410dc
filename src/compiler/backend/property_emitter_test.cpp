#include <gtest/gtest.h>

#include "backend/expression_emitter.h"
#include "backend/generation_context.h"
#include "backend/ir_builders.h"
#include "backend/member_assignment_emitter.h"
#include "frontend/token.h"

namespace ZOQ::Compiler {
namespace {

using ir_build::expression;
using ir_build::name;

IrExpression member(std::string text, bool prefixed = false) {
    IrExpression result = expression(ir_member_access, std::move(text), {name("o")});
    result.member.edit().field_prefix = prefixed;
    return result;
}

IrExpression binary(TokenKind op, IrExpression left, IrExpression right) {
    IrExpression result = expression(ir_binary, "", {std::move(left), std::move(right)});
    result.binary.edit().operator_token = op;
    return result;
}

IrExpression index(IrExpression object, bool property = false) {
    IrExpression result = expression(ir_index, "", {std::move(object), name("i")});
    result.index.edit().indexed_property = property;
    return result;
}

std::string emitted(const IrExpression& value) {
    GenerationContext context;
    return emit_expression(value, context);
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Accessor names keep the script name (with the prefix); fields and indexed
// accessors take the C++ name; "delete" is "delete_key" in C++.
TEST(PropertyForms, AccessorAndFieldNamesOfEachForm) {
    struct Case {
        const char* member;
        bool prefixed;
        const char* accessor; // after get_ / set_
        const char* field;
        const char* indexed; // after get_ in an index into the member
    };
    const Case cases[] = {
        {"health", false, "health", "health", "health"},
        {"health", true, "zoq_field_health", "health", "zoq_field_health"},
        {"delete", false, "delete", "delete_key", "delete_key"},
        {"int", false, "int", "zoq_identifier_int", "zoq_identifier_int"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const std::string accessor = c.accessor, field = c.field;
        const std::string read = emitted(member(c.member, c.prefixed));
        EXPECT_TRUE(holds(read, "zoq_object.get_" + accessor + "(); }) return"));
        EXPECT_TRUE(holds(read, "zoq_field_value(zoq_object." + field + ")"));
        EXPECT_TRUE(holds(read, "zoq_bind_script_method(zoq_object, \"" + std::string(c.member) + "\""));
        EXPECT_TRUE(holds(emitted(index(member(c.member, c.prefixed))),
                          "zoq_object.get_" + std::string(c.indexed) + "(zoq_index)"));
        const std::string assigned = emitted(binary(TokenKind::assign, member(c.member, c.prefixed), name("v")));
        EXPECT_TRUE(holds(assigned, "zoq_object.set_" + accessor + "(zoq_right)"));
        EXPECT_TRUE(holds(assigned, "zoq_assign_field(zoq_object." + field + ","));
        const std::string stepped = emitted(expression(ir_postfix, "--", {member(c.member, c.prefixed)}));
        EXPECT_TRUE(holds(stepped, "zoq_object.set_" + accessor + "(zoq_next); return zoq_previous;"));
        EXPECT_TRUE(holds(stepped, "else return zoq_object." + field + "--; })"));
    }
}

TEST(PropertyForms, IndexedPropertiesAndElementSetters) {
    IrExpression read = index(member("slot"), true);
    read.index.edit().index_type = "uint";
    EXPECT_EQ(emitted(read), "zoq_call_reversed(zoq_reversed_arguments{std::decay_t<uint>(i), o}, [&](auto&& "
                             "zoq_object, auto&& zoq_index) -> decltype(auto) { return "
                             "zoq_deref(zoq_object).get_slot(zoq_index); })");
    IrExpression through_pointer = index(member("delete"), true);
    through_pointer.index.edit().getter_pointer = "&T::get_at";
    through_pointer.index.edit().setter_pointer = "&T::set_at";
    EXPECT_TRUE(holds(emitted(through_pointer), "return (zoq_deref(zoq_object).*&T::get_at)(zoq_index); })"));
    const std::string written = emitted(binary(TokenKind::assign, through_pointer, name("v")));
    EXPECT_TRUE(holds(written, "{v, i, o}, [&](auto&& zoq_object, auto&& zoq_index, auto&& zoq_value) { "
                               "(zoq_deref(zoq_object).*&T::set_at)(zoq_index, zoq_value); })"));
    EXPECT_TRUE(holds(emitted(binary(TokenKind::assign, index(member("delete"), true), name("v"))),
                      "zoq_deref(zoq_object).set_delete_key(zoq_index, zoq_value)"));
}

// A character of a plain string is set through the SDK; a handle or an array
// of strings, or an element with accessors, keeps the subscript.
TEST(PropertyForms, StringElementAssignment) {
    const auto assigned = [](bool handle, bool array, bool getter) {
        IrExpression target = index(name("s"));
        target.operands[0].type.name = "string";
        target.operands[0].type.is_handle = handle;
        target.operands[0].type.is_array = array;
        if (getter) target.accessor_call = "get_at";
        return emitted(binary(TokenKind::assign, target, name("c")));
    };
    EXPECT_EQ(assigned(false, false, false),
              "zoq_call_reversed(zoq_reversed_arguments{c, i, s}, [&](auto&& zoq_object, auto&& zoq_index, auto&& "
              "zoq_value) { ::zoq_string_set_element(zoq_deref(zoq_object), zoq_index, zoq_value); })");
    EXPECT_EQ(assigned(true, false, false), "(zoq_deref(s)[i] = c)");
    EXPECT_EQ(assigned(false, true, false), "(zoq_deref(s)[i] = c)");
    EXPECT_EQ(assigned(false, false, true), "(get_at(i) = c)");
}

// Operators without a C++ spelling of the script's meaning go through the
// SDK helpers, on members and on names behind accessor functions alike.
TEST(PropertyForms, CompoundAssignmentsThroughHelpers) {
    const std::pair<TokenKind, const char*> cases[] = {
        {TokenKind::plus_assign, "(zoq_current + zoq_right)"},
        {TokenKind::slash_assign, "::zoq_divide(zoq_current, zoq_right)"},
        {TokenKind::star_star_assign, "::zoq_power(zoq_current, zoq_right)"},
        {TokenKind::shift_right_unsigned_assign, "::zoq_shift_right_arithmetic(zoq_current, zoq_right)"},
    };
    for (const auto& [op, value] : cases) EXPECT_TRUE(holds(emitted(binary(op, member("x"), name("v"))), value));
    IrExpression level = name("level");
    level.accessor_call = "get_level";
    level.setter_call = "set_level";
    EXPECT_EQ(emitted(binary(TokenKind::minus_assign, level, name("v"))),
              "([&](auto&& zoq_value) { std::decay_t<decltype(get_level())> zoq_result = (get_level() - zoq_value); "
              "set_level(zoq_result); })(v)");
    EXPECT_EQ(emitted(binary(TokenKind::assign, level, name("v"))),
              "([&](auto&& zoq_value) { set_level(zoq_value); })(v)");
}

// A statically qualified member: C++ operators where they mean what the
// script means, the SDK's helpers for the others, its accessors when it has
// them.
TEST(PropertyForms, StaticMemberAssignment) {
    IrExpression counter = member("count");
    counter.member.edit().is_scope_access = true;
    counter.member.edit().spelling = "Stats";
    const std::pair<TokenKind, const char*> cases[] = {
        {TokenKind::assign, "Stats::count = v"},
        {TokenKind::plus_assign, "Stats::count += v"},
        {TokenKind::slash_assign, "::zoq_divide_assign(Stats::count, v)"},
        {TokenKind::star_star_assign, "::zoq_power_assign(Stats::count, v)"},
        {TokenKind::shift_right_assign, "::zoq_shift_right_logical_assign(Stats::count, v)"},
        {TokenKind::shift_right_unsigned_assign, "::zoq_shift_right_arithmetic_assign(Stats::count, v)"},
    };
    for (const auto& [op, text] : cases) EXPECT_EQ(emitted(binary(op, counter, name("v"))), text);
    EXPECT_EQ(emitted(expression(ir_postfix, "++", {counter})), "(Stats::count++)");
    EXPECT_EQ(emitted(expression(ir_unary, "--", {counter})), "--Stats::count");
    counter.accessor_call = "Stats::get_count";
    counter.setter_call = "Stats::set_count";
    EXPECT_EQ(emitted(binary(TokenKind::star_star_assign, counter, name("v"))),
              "([&](auto&& zoq_value) { std::decay_t<decltype(Stats::get_count())> zoq_result = "
              "::zoq_power(Stats::get_count(), zoq_value); Stats::set_count(zoq_result); })(v)");
}

TEST(PropertyForms, HandleAssignmentToAMember) {
    IrExpression target = member("next");
    IrExpression handle = expression(ir_unary, "@", {target});
    EXPECT_FALSE(holds(emitted(binary(TokenKind::assign, handle, name("n"))), "zoq_assign_field"));
    handle.operands[0].member.edit().member_flag = true;
    EXPECT_EQ(emitted(binary(TokenKind::assign, handle, name("n"))), "zoq_member_object(o).set_next(n)");
}

} // namespace
} // namespace ZOQ::Compiler
