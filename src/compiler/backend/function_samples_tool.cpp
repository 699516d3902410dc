// Prints a C++ unit made of emitted functions, an import, calls and a
// lambda, for the golden comparison and the compile check against the SDK.
#include <iostream>

#include "backend/expression_emitter.h"
#include "backend/function_emitter.h"
#include "backend/generation_context.h"
#include "backend/ir_builders.h"
#include "frontend/ast_stmt.h"

using namespace ZOQ::Compiler;

namespace {

const EmptyStmt source_statement;

using ir_build::expression;
using ir_build::name;
using ir_build::number;

IrExpression call(std::string callee, std::vector<IrExpression> arguments) {
    arguments.insert(arguments.begin(), name(std::move(callee)));
    IrExpression result = expression(ir_call, "", std::move(arguments));
    result.call.edit();
    return result;
}

IrStatement statement(IrStatementKind kind, std::vector<IrExpression> expressions = {}) {
    IrStatement result;
    result.kind = kind;
    result.expressions = std::move(expressions);
    result.source = &source_statement;
    return result;
}

IrStatement block(std::vector<IrStatement> children) {
    IrStatement result = statement(ir_block);
    result.children = std::move(children);
    return result;
}

LoweredParameter parameter(std::string type, std::string name, std::string declared = {}) {
    LoweredParameter result;
    result.cpp_type = std::move(type);
    result.name = std::move(name);
    result.declared_type = declared.empty() ? result.cpp_type : std::move(declared);
    return result;
}

IrFunction function(std::string script_name, std::string return_type, std::vector<LoweredParameter> parameters,
                    IrStatement body) {
    IrFunction result;
    result.name = std::move(script_name);
    result.return_type = std::move(return_type);
    result.parameters = std::move(parameters);
    result.has_definition = true;
    result.body = std::move(body);
    result.scope_declaration = result.return_type + " " + result.name + "()";
    result.scope_brief = result.scope_declaration;
    result.scope_file = "samples.zoq";
    return result;
}

// step(n): prints n and returns it; the ordered call evaluates its arguments last first.
std::vector<IrFunction> functions() {
    LoweredParameter limit = parameter("int32", "limit");
    limit.has_default = true;
    limit.default_value = number("3");
    IrFunction step =
        function("step", "int32", {parameter("int32", "n"), limit},
                 block({statement(ir_expression, {call("print", {name("n"), expression(ir_string, " ")})}),
                        statement(ir_return, {name("n")})}));
    IrFunction fill = function("fill", "void", {parameter("int32&", "result", "int&out")},
                               block({statement(ir_expression, {expression(ir_postfix, "++", {name("result")})})}));
    IrExpression three = call("three", {call("step", {number("1")}), call("step", {number("2")})});
    CallDetails& details = three.call.edit();
    details.ordered_arguments = true;
    details.ordered_by_argument = {true, true};
    details.argument_order = {0, 1, 2};
    details.default_texts = {"", "", "3"};
    IrFunction three_function =
        function("three", "int32", {parameter("int32", "a"), parameter("int32", "b"), parameter("int32", "c")},
                 block({statement(ir_return, {name("a")})}));
    IrExpression out = call("fill", {name("value")});
    out.call.edit().out_parameters = {true};
    IrExpression lambda = expression(ir_lambda, "");
    lambda.lambda.edit().parameter_types = {"int32"};
    lambda.lambda.edit().parameter_names = {"x"};
    lambda.lambda.edit().body = {block({statement(ir_return, {name("x")})})};
    IrStatement local = statement(ir_variable, {number("5")});
    local.text = "value";
    local.type_text = "int32";
    local.has_initializer = true;
    IrStatement run = statement(ir_expression, {three});
    IrFunction main_function =
        function("main", "int32", {},
                 block({run, local, statement(ir_expression, {out}),
                        statement(ir_expression, {call("println", {expression(ir_string, ""), name("value")})}),
                        statement(ir_return, {call("int8", {call("apply", {lambda, number("2.5")})})})}));
    IrFunction imported = function("load", "bool", {parameter("const string&", "path")}, statement(ir_empty));
    imported.is_import = true;
    imported.import_index = 0;
    return {step, fill, three_function, imported, main_function};
}

} // namespace

int main() {
    GenerationContext context;
    std::cout << "#include \"api/zoq.hpp\"\n\ntemplate <class F> double apply(F f, double x) { return f(int32(x)) + x; "
                 "}\n\n";
    std::vector<IrFunction> samples = functions();
    for (const IrFunction& sample : samples)
        if (auto text = emit_function_forward_declaration(sample, true, context); !text.empty())
            std::cout << text << "\n";
    for (IrFunction& sample : samples) std::cout << "\n" << emit_function_declaration(sample, context) << "\n";
    return 0;
}
