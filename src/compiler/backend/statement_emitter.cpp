#include "backend/statement_emitter.h"

#include "backend/expression_emitter.h"
#include "backend/generation_context.h"
#include "backend/line_mapping.h"
#include "backend/missing_ir.h"
#include "backend/variable_emitter.h"
#include "frontend/cpp_identifier.h"

namespace ZOQ::Compiler {
namespace {

std::string mapping(const IrStatement& statement, GenerationContext& context) {
    return emit_line_mapping(statement.file, statement.line, statement.column, statement.cues, context);
}

std::string ticks(const IrStatement& statement, uint32_t slot, TickForm form, const GenerationContext& context) {
    return emit_statement_ticks(statement.cues, slot, form, context);
}

const IrExpression& expression_at(const IrStatement& statement, size_t position) {
    if (position >= statement.expressions.size())
        throw_missing_ir("expression of statement kind " + std::to_string(int32_t(statement.kind)));
    return statement.expressions[position];
}

const IrStatement& child_at(const IrStatement& statement, size_t position) {
    if (position >= statement.children.size())
        throw_missing_ir("child of statement kind " + std::to_string(int32_t(statement.kind)));
    return statement.children[position];
}

std::string value(const IrStatement& statement, size_t position, GenerationContext& context) {
    return emit_value_text(expression_at(statement, position), context);
}

// A full expression of the statement; one that keeps temporaries holds them under a guard to its end.
std::string full_expression(const IrStatement& statement, size_t position, GenerationContext& context) {
    const FullExpressionScope scope(context);
    return scope.guarded(value(statement, position, context));
}

// A variable or a group of them; initialisers that keep temporaries hold them under a named guard
// up to the end of the declaration.
std::string emit_declaration(const IrStatement& statement, GenerationContext& context) {
    const FullExpressionScope scope(context);
    std::string text;
    if (statement.kind == ir_variable) text = emit_local_variable(statement, context);
    if (statement.kind == ir_declaration_group)
        for (size_t i = 0; i < statement.children.size(); ++i)
            text += (i ? "\n" : "") + emit_local_variable(statement.children[i], context);
    if (!scope.keeps_temporaries()) return text;
    const std::string guard = "zoq_temporaries_" + std::to_string(context.full_expression_guards++);
    return "::zoq_full_expression " + guard + ";\n" + text + " " + guard + ".end();";
}

// The statements of a block or case, one indented line each.
std::string statement_lines(const std::vector<IrStatement>& statements, GenerationContext& context) {
    std::string text;
    for (const IrStatement& child : statements)
        if (child.source) text += "    " + mapping(child, context) + emit_statement(child, context) + "\n";
    return text;
}

std::string emit_return(const IrStatement& statement, GenerationContext& context) {
    if (statement.expressions.empty()) return "return;";
    const FullExpressionScope scope(context);
    const std::string result = scope.guarded(emit_operand_text(expression_at(statement, 0), context));
    if (statement.expressions[0].kind == ir_string)
        return "return ([]() -> const string& { static const string zoq_literal = " + result +
               "; return zoq_literal; }());";
    return "return " + result + ";";
}

std::string emit_for(const IrStatement& statement, GenerationContext& context) {
    std::string initializer;
    if (statement.children.size() >= 2)
        initializer = mapping(statement.children[0], context) + emit_statement(statement.children[0], context);
    const bool hoisted = statement.cues || initializer.find('\n') != std::string::npos;
    std::string text;
    std::string tail;
    if (hoisted) {
        text = "{\n" + initializer + "\nfor (";
        tail = "\n}";
    } else {
        text = "for (" + initializer;
        if (text.ends_with(";")) text.pop_back();
    }
    text += "; ";
    size_t next = 0;
    if (statement.has_condition)
        text += "(" + ticks(statement, 2, TickForm::expression, context) + full_expression(statement, next++, context) +
                ")";
    text += "; ";
    if (statement.has_increment)
        text += "(" + ticks(statement, 3, TickForm::expression, context) + full_expression(statement, next++, context) +
                ")";
    for (; next < statement.expressions.size(); ++next) text += ", (" + full_expression(statement, next, context) + ")";
    const IrStatement& body = child_at(statement, statement.children.size() - 1);
    return text + ") { " + ticks(statement, 1, TickForm::statement, context) + emit_nested_statement(body, context) +
           " }" + tail;
}

std::string emit_switch(const IrStatement& statement, GenerationContext& context) {
    std::string text = "switch (" + full_expression(statement, 0, context) + ") {\n";
    for (const IrStatement& entry : statement.children) {
        if (entry.kind != ir_switch_case) throw_missing_ir("statement kind " + std::to_string(int32_t(entry.kind)));
        text += entry.is_default ? "default:\n" : "case " + value(entry, 0, context) + ":\n";
        text += statement_lines(entry.children, context);
    }
    return text + "}";
}

// The container lives through the loop: a temporary it is, or is reached through, is kept.
std::string emit_foreach(const IrStatement& statement, GenerationContext& context) {
    std::string container;
    std::string text = "{ ";
    {
        const FullExpressionScope scope(context);
        context.temporaries_escape = true;
        container = emit_object_text(expression_at(statement, 0), context);
        if (scope.keeps_temporaries()) text += "::zoq_full_expression zoq_foreach_temporaries; ";
    }
    text += "auto&& zoq_foreach_container = ::zoq_foreach_target(" + container + ");\n";
    text += ticks(statement, 4, TickForm::statement, context);
    text += "for (auto zoq_foreach_iterator = ::zoq_foreach_begin(zoq_foreach_container); (" +
            ticks(statement, 2, TickForm::expression, context) +
            "!::zoq_foreach_end(zoq_foreach_container, zoq_foreach_iterator)); "
            "::zoq_foreach_next(zoq_foreach_container, zoq_foreach_iterator)) {\n";
    text += ticks(statement, 1, TickForm::statement, context);
    const IrStatement& body = child_at(statement, statement.children.size() - 1);
    for (size_t i = 0; i + 1 < statement.children.size(); ++i) {
        const IrStatement& variable = statement.children[i];
        text += variable.type_text + " " + to_cpp_identifier(variable.text) + " = ::zoq_foreach_value<" +
                std::to_string(i) + ">(zoq_foreach_container, zoq_foreach_iterator);\n";
    }
    return text + emit_nested_statement(body, context) + "\n} }";
}

} // namespace

std::string emit_nested_statement(const IrStatement& statement, GenerationContext& context) {
    return "{ " + mapping(statement, context) + emit_statement(statement, context) + " }";
}

namespace {

std::string statement_text(const IrStatement& statement, GenerationContext& context) {
    switch (statement.kind) {
    case ir_empty:
        return ";\n";
    case ir_block:
        return "{\n" + statement_lines(statement.children, context) + "}\n";
    case ir_expression:
        return "(" + full_expression(statement, 0, context) + ");";
    case ir_if: {
        std::string text = "if (" + full_expression(statement, 0, context) + ") " +
                           emit_nested_statement(child_at(statement, 0), context);
        if (statement.children.size() >= 2) text += " else " + emit_nested_statement(statement.children[1], context);
        return text;
    }
    case ir_while:
        return "while (" + full_expression(statement, 0, context) + ") { " +
               ticks(statement, 1, TickForm::statement, context) +
               emit_nested_statement(child_at(statement, 0), context) + " }";
    case ir_return:
        return emit_return(statement, context);
    case ir_break:
        return "break;";
    case ir_continue:
        return "continue;";
    case ir_access_label:
        return "// access: " + statement.text;
    case ir_do_while:
        return "do " + emit_nested_statement(child_at(statement, 0), context) + " while ((" +
               ticks(statement, 2, TickForm::expression, context) + full_expression(statement, 0, context) + "));";
    case ir_for:
        return emit_for(statement, context);
    case ir_switch:
        return emit_switch(statement, context);
    case ir_try_catch:
        return "try " + emit_nested_statement(child_at(statement, 0), context) +
               " catch (const ::ZOQ_StatementBudget::suspended&) { throw; } catch (...) { "
               "::zoq_capture_exception_info(); " +
               emit_nested_statement(child_at(statement, 1), context) + " }";
    case ir_variable:
    case ir_declaration_group:
        return emit_declaration(statement, context);
    case ir_foreach:
        return emit_foreach(statement, context);
    case ir_native_block:
        return statement.text;
    default:
        throw_missing_ir("statement kind " + std::to_string(int32_t(statement.kind)));
    }
}

} // namespace

std::string emit_statement(const IrStatement& statement, GenerationContext& context) {
    try {
        return statement_text(statement, context);
    } catch (ExpressionDepthError& error) {
        if (error.line == 0 && statement.line > 0) {
            error.file = statement.file;
            error.line = statement.line;
            error.column = statement.column;
        }
        throw;
    }
}

} // namespace ZOQ::Compiler
