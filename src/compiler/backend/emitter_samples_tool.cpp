// Prints a C++ unit made of emitted globals, fields and statements, one of
// each form, for the golden comparison and the compile check against the SDK.
#include <iostream>

#include "backend/generation_context.h"
#include "backend/ir_builders.h"
#include "backend/statement_emitter.h"
#include "backend/variable_emitter.h"
#include "frontend/ast_stmt.h"

using namespace ZOQ::Compiler;

namespace {

const EmptyStmt source_statement;

using ir_build::expression;
using ir_build::name;
using ir_build::number;
IrExpression increment(std::string variable) { return expression(ir_postfix, "++", {name(std::move(variable))}); }

IrExpression cast(std::string type, IrExpression operand) {
    IrExpression result = expression(ir_cast, "", {std::move(operand)});
    result.type_text = std::move(type);
    return result;
}

IrExpression string_index(std::string variable) {
    IrExpression text = name(std::move(variable));
    text.type.name = "string";
    return expression(ir_index, "", {std::move(text), number("0")});
}

IrStatement statement(IrStatementKind kind, std::vector<IrExpression> expressions = {},
                      std::vector<IrStatement> children = {}) {
    IrStatement result;
    result.kind = kind;
    result.expressions = std::move(expressions);
    result.children = std::move(children);
    result.source = &source_statement;
    return result;
}

IrStatement block(std::vector<IrStatement> children) { return statement(ir_block, {}, std::move(children)); }
IrStatement call_statement(std::string variable) { return statement(ir_expression, {increment(std::move(variable))}); }

enum Shape : unsigned {
    owned = 1,
    initialized = 2,
    assigned = 4,
    referenced = 8,
    direct = 16,
    literal = 32,
    adopted = 64,
};

struct VariableShape {
    std::string type;
    unsigned flags = 0;
    std::string factory = {};
};

IrStatement variable(std::string script_name, const VariableShape& shape, std::vector<IrExpression> expressions,
                     bool global) {
    IrStatement result = statement(ir_variable, std::move(expressions));
    result.text = std::move(script_name);
    result.type_text = shape.type;
    result.owned = result.variable_owned = shape.flags & owned;
    result.has_initializer = shape.flags & initialized;
    result.is_default = !result.has_initializer && !result.expressions.empty();
    result.assignment_initialize = shape.flags & assigned;
    result.reference_initialize = shape.flags & referenced;
    result.direct_initialization = shape.flags & direct;
    result.initializer_is_literal = shape.flags & literal;
    result.adopt_initializer = shape.flags & adopted;
    result.factory_declaration = shape.factory;
    result.is_global = global;
    return result;
}

const VariableShape plain_int{"int32"};
const VariableShape int_initialized{"int32", initialized};
const VariableShape int_assigned{"int32", initialized | assigned};
const VariableShape owned_array{"zoq_array<int32>", owned};
const VariableShape owned_array_from{"zoq_array<int32>", owned | initialized};
const VariableShape array_factory{"zoq_array<int32>", 0, "array<int> sized"};
const VariableShape owned_factory{"zoq_array<int32>", owned, "array<int> owned"};

std::vector<IrStatement> globals() {
    return {
        variable("plain", plain_int, {}, true),
        variable("direct", {"int32", direct}, {}, true),
        variable("time", int_initialized, {number("3")}, true),
        variable("limit", {"const int32", initialized | literal}, {number("10")}, true),
        variable("assigned", int_assigned, {number("4")}, true),
        variable("sized", {"zoq_array<int32>"}, {number("3u")}, true),
        variable("owned", owned_array, {}, true),
        variable("owned_sized", owned_array, {number("2u")}, true),
        variable("made", array_factory, {number("5u")}, true),
        variable("owned_made", owned_factory, {number("6u")}, true),
    };
}

std::vector<IrStatement> fields() {
    return {
        variable("count", plain_int, {}, false),
        variable("start", int_initialized, {number("7")}, false),
        variable("sized", {"zoq_array<int32>"}, {number("3u")}, false),
        variable("list", owned_array, {}, false),
        variable("copy", owned_array_from, {name("global_list")}, false),
        variable("counted", owned_array, {number("2u")}, false),
        variable("made", array_factory, {}, false),
        variable("owned_made", owned_factory, {number("6u")}, false),
    };
}

std::vector<IrStatement> statements() {
    IrStatement for_loop = statement(ir_for, {expression(ir_unary, "!", {name("done")}), increment("i")},
                                     {variable("i", int_initialized, {number("0")}, false), call_statement("a")});
    for_loop.has_condition = for_loop.has_increment = true;
    IrStatement bare_for = statement(ir_for, {}, {block({})});
    IrStatement first_case = statement(ir_switch_case, {number("1")}, {call_statement("a"), statement(ir_break)});
    IrStatement default_case = statement(ir_switch_case, {}, {statement(ir_break)});
    default_case.is_default = true;
    IrStatement loop_value = variable("value", {"int32"}, {}, false);
    IrStatement loop_index = variable("index", {"uint"}, {}, false);
    IrStatement group =
        statement(ir_declaration_group, {},
                  {variable("x", plain_int, {}, false), variable("y", int_initialized, {number("2")}, false)});
    IrStatement native = statement(ir_native_block);
    native.text = "a += 0;";
    return {
        statement(ir_empty),
        block({call_statement("a"), statement(ir_empty)}),
        call_statement("a"),
        statement(ir_if, {name("done")}, {call_statement("a")}),
        statement(ir_if, {name("done")}, {call_statement("a"), call_statement("b")}),
        statement(ir_while, {expression(ir_unary, "!", {name("done")})}, {statement(ir_break)}),
        statement(ir_do_while, {name("done")}, {statement(ir_continue)}),
        for_loop,
        bare_for,
        statement(ir_switch, {name("a")}, {first_case, default_case}),
        statement(ir_try_catch, {}, {block({call_statement("a")}), block({})}),
        variable("local", plain_int, {}, false),
        variable("from", int_assigned, {name("a")}, false),
        variable("counted", {"zoq_array<int32>"}, {number("4u")}, false),
        variable("held", owned_array, {}, false),
        variable("held_sized", owned_array, {number("2u")}, false),
        variable("made", array_factory, {number("5u")}, false),
        variable("owned_made", owned_factory, {number("6u")}, false),
        group,
        variable("ratio", {"double", initialized}, {number("1.5")}, false),
        variable("half", {"float", initialized}, {number("0.5f")}, false),
        variable("chosen", int_initialized, {expression(ir_conditional, "", {name("done"), name("a"), number("2")})},
                 false),
        variable("wide", {"int64", initialized}, {cast("int64", expression(ir_unary, "~", {name("a")}))}, false),
        variable("first", int_initialized, {expression(ir_index, "", {name("items"), number("0")})}, false),
        variable("listed", {"zoq_array<int32>", initialized},
                 {expression(ir_array_literal, "", {number("1"), name("a")})}, false),
        variable("greeting", {"string", initialized}, {expression(ir_string, "hi\\n")}, false),
        variable("letter", {"string", initialized}, {string_index("greeting")}, false),
        statement(ir_foreach, {name("items")}, {loop_value, loop_index, call_statement("a")}),
        native,
        statement(ir_return),
    };
}

IrExpression binary(int32_t op, IrExpression left, IrExpression right, bool ordered = false) {
    IrExpression result = expression(ir_binary, "", {std::move(left), std::move(right)});
    result.binary.edit().operator_token = TokenKind(op);
    result.binary.edit().ordered_operands = ordered;
    return result;
}

// Every binary operator on plain operands, then the ordered, narrowed, cast
// and member-initialiser forms.
std::vector<IrStatement> operator_statements() {
    std::vector<IrStatement> out;
    for (int32_t op = 51; op <= 88; ++op) {
        if (op == 59 || op == 70 || op == 81 || op == 82) continue; // no binary operators
        out.push_back(statement(ir_expression, {binary(op, name("a"), name("b"))}));
    }
    out.push_back(statement(ir_expression, {binary(51, increment("a"), name("a"), true)}));
    out.push_back(statement(ir_expression, {binary(54, increment("a"), name("a"), true)}));
    out.push_back(statement(ir_expression, {binary(65, name("a"), name("b"), true)}));
    IrExpression narrowed = binary(51, name("r"), name("a"));
    narrowed.binary.edit().operator_flags[0] = true;
    out.push_back(statement(ir_expression, {narrowed}));
    IrExpression cast = binary(56, name("a"), name("r"));
    cast.binary.edit().operator_text = "double";
    out.push_back(statement(ir_expression, {cast}));
    return out;
}

} // namespace

int main() {
    GenerationContext context;
    std::cout << "#include \"api/zoq.hpp\"\n\nvoid zoq_global_initialization_barrier() {}\n\n";
    for (const IrStatement& global : globals()) std::cout << emit_global_declaration(global) << "\n";
    for (const IrStatement& global : globals()) std::cout << emit_global_definition(global, context) << "\n";
    std::cout << "zoq_array<int32> global_list;\n\nstruct zoq_sample_fields {\n";
    for (const IrStatement& field : fields()) std::cout << "    " << emit_field_declaration(field) << "\n";
    std::cout << "    template <int ZoqPhase> void zoq_default_fields() {\n";
    for (const IrStatement& field : fields())
        if (auto text = emit_field_initializer(field, FieldPhase::default_phase, "ZoqPhase", context); !text.empty())
            std::cout << "        " << text << "\n";
    std::cout << "    }\n    void zoq_explicit_fields() {\n";
    for (const IrStatement& field : fields())
        if (auto text = emit_field_initializer(field, FieldPhase::explicit_phase, "0", context); !text.empty())
            std::cout << "        " << text << "\n";
    std::cout << "    }\n    void zoq_copy(const zoq_sample_fields& other) {\n";
    for (const IrStatement& field : fields()) std::cout << "        " << emit_field_copy(field) << "\n";
    std::cout << "    }\n};\n\n";
    std::cout << "void zoq_sample_statements(int32 a, int32 b, bool done, zoq_array<int32>& items) {\n";
    for (const IrStatement& sample : statements()) std::cout << emit_statement(sample, context) << "\n";
    std::cout << "}\n\nvoid zoq_sample_operators(int32 a, int32 b, double r) {\n";
    for (const IrStatement& sample : operator_statements()) std::cout << emit_statement(sample, context) << "\n";
    // On two numbers the order is kept by the SDK's function object of the operator.
    IrExpression ordered = binary(52, increment("a"), name("a"), true);
    for (IrExpression& operand : ordered.operands) operand.type.name = "int";
    std::cout << "}\n\nint32 zoq_sample_ordered(int32 a) {\n"
              << emit_statement(statement(ir_return, {ordered}), context) << "\n";
    std::cout << "}\n\nstring zoq_sample_greeting() {\n"
              << emit_statement(statement(ir_return, {expression(ir_string, "hello")}), context) << "\n}\n";
    return 0;
}
