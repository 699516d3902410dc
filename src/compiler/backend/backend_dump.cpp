/*
 * Prints the result of lowering a script as indented text, two spaces per level.
 * dump_script_lowering runs the front end and the analysis, gathers their diagnostics and passes
 * the results to dump_lowering, which prints the index of functions and globals first and the
 * declaration tree second. Expressions and statements print themselves recursively, and the tree
 * names functions without repeating their signatures or bodies.
 */
#include "backend/backend_dump.h"

#include <stdexcept>

#include "frontend/lexer.h"
#include "frontend/parser.h"
#include "frontend/preprocessor.h"
#include "semantic/analyse_program.h"
#include "semantic/analysis_context.h"
#include "semantic/compilation_model.h"

namespace ZOQ::Compiler {
namespace {

// The names follow the numeric order of IrExpressionKind, so a change to the enum needs the same
// change here and in the bound. A value outside the table prints as "?".
const char* expression_kind_name(IrExpressionKind of) {
    const int32_t kind = int32_t(of);
    static const char* names[] = {"number", "string", "identifier", "member",  "call", "unary",  "binary",  "index",
                                  "array",  "cond",   "cast",       "postfix", "none", "lambda", "default", "void"};
    return kind >= 0 && kind < 16 ? names[kind] : "?";
}

// Indexed by the value of IrStatementKind, under the same rule as the expression names.
const char* statement_kind_name(IrStatementKind of) {
    const int32_t kind = int32_t(of);
    static const char* names[] = {"empty",    "block", "expression", "if",      "while",  "return", "break",
                                  "continue", "label", "do",         "for",     "switch", "case",   "try",
                                  "variable", "group", "none",       "foreach", "native"};
    return kind >= 0 && kind < 19 ? names[kind] : "?";
}

// Dropping the directories keeps the dump independent of where the script lies.
std::string file_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

void flag(std::string& out, bool set, const char* name) {
    if (set) out += std::string(" ") + name;
}

std::string expressions_text(const std::vector<IrExpression>& expressions) {
    std::string out;
    // An expression never prints as empty text, so `out` is empty only before the first one and
    // the separator falls between items.
    for (const IrExpression& expression : expressions) out += (out.empty() ? "" : ", ") + dump_expression(expression);
    return out;
}

void dump_statement(std::string& out, const IrStatement& statement, int depth) {
    out += std::string(2 * depth, ' ') + statement_kind_name(statement.kind);
    if (!statement.type_text.empty()) out += " " + statement.type_text;
    // The text of a native block is left out; only its kind shows that it is there.
    if (!statement.text.empty() && statement.kind != ir_native_block) out += " " + statement.text;
    flag(out, statement.is_global, "global");
    flag(out, statement.kind == ir_switch_case && statement.is_default, "default");
    // The kind is tested first, so has_arguments is asked only of variables.
    flag(out, statement.kind == ir_variable && statement.has_arguments(), "arguments");
    flag(out, statement.initializer_is_literal, "literal");
    if (statement.line) out += " @" + std::to_string(statement.line) + ":" + std::to_string(statement.column);
    if (!statement.expressions.empty()) out += " [" + expressions_text(statement.expressions) + "]";
    out += "\n";
    for (const IrStatement& child : statement.children) dump_statement(out, child, depth + 1);
}

// Prints the signature and flags on one line, such as "function main () -> int implemented
// declared", then the body below it.
void dump_function(std::string& out, const IrFunction& function, int depth) {
    out += std::string(2 * depth, ' ') + "function " + function.qualified_name;
    if (!function.cpp_method_name.empty()) out += " as " + function.cpp_method_name;
    out += " (";
    for (size_t i = 0; i < function.parameters.size(); ++i) {
        const LoweredParameter& parameter = function.parameters[i];
        out += (i ? ", " : "") + parameter.declared_type + " " + parameter.name;
        if (parameter.has_default) out += " = " + dump_expression(parameter.default_value);
    }
    out += ") -> " + function.return_type_text;
    flag(out, function.implemented, "implemented");
    flag(out, function.declared, "declared");
    flag(out, function.added, "added");
    flag(out, function.is_method, "method");
    flag(out, function.is_const, "const");
    flag(out, function.is_constructor, "constructor");
    flag(out, function.is_import, "import");
    flag(out, function.native_body, "native");
    // Written out as the opposite of "declared", so that a function without a declaration is
    // marked too.
    if (!function.declared) out += " implicit";
    out += "\n";
    // A function whose body was not lowered ends with its signature line.
    if (function.body_lowered) dump_statement(out, function.body, depth + 1);
}

void dump_type_declaration(std::string& out, const TypeDeclaration& type, int depth) {
    static const char* kinds[] = {"enum", "typedef", "funcdef"};
    // The kind indexes the table unchecked, so it must be 0, 1 or 2 in the order of these names.
    out += std::string(2 * depth, ' ') + kinds[type.kind] + " " + type.name;
    if (!type.type_text.empty()) out += " : " + type.type_text;
    for (const std::string& parameter : type.parameter_types) out += " (" + parameter + ")";
    // "shared" is derived from the presence of source text, not from a flag of its own.
    if (!type.source_text.empty()) out += " shared";
    out += "\n";
    for (const EnumValue& value : type.values) {
        out += std::string(2 * depth + 2, ' ') + value.name;
        // A known constant wins over the expression it may have come from; a value with neither
        // prints its name alone.
        if (value.has_constant)
            out += " = " + std::to_string(value.constant);
        else if (value.has_expression)
            out += " = " + dump_expression(value.expression);
        out += "\n";
    }
}

// Prints the heading with script name, C++ name, bases and flags, then the members in their stored
// order.
void dump_class(std::string& out, const ClassDeclaration& record, int depth) {
    out += std::string(2 * depth, ' ') + "class " + record.name + " -> " + record.cpp_name;
    for (const std::string& base : record.bases) out += " : " + base;
    flag(out, record.is_interface, "interface");
    flag(out, record.is_mixin, "mixin");
    flag(out, record.is_shared, "shared");
    flag(out, record.implicit_default_construct, "implicit_default");
    flag(out, record.implicit_default_alongside, "alongside");
    flag(out, record.implicit_copy_construct, "implicit_copy");
    flag(out, record.implicit_copy_assignment, "implicit_assignment");
    flag(out, record.copy_by_assignment, "copy_by_assignment");
    out += "\n";
    const std::string indent(2 * depth + 2, ' ');
    for (const ClassMember& member : record.members) {
        // Only the name is given here; dump_lowering prints the signature and body in its index
        // part, except for API functions. The tests in this loop are independent, so a member
        // prints a line for each part that it has.
        if (member.method) out += indent + "method " + member.method->qualified_name + "\n";
        for (const IrStatement* field : member.fields)
            out += indent + (member.group ? "group field " : "field ") + field->type_text + " " + field->text + "\n";
        if (member.access_label) out += indent + "label " + member.label + "\n";
        if (member.type_declaration) dump_type_declaration(out, *member.type_declaration, depth + 1);
        if (member.empty) out += indent + "empty\n";
    }
}

void dump_tree(std::string& out, const std::vector<ProgramDeclaration>& nodes, int depth) {
    const std::string indent(2 * depth, ' ');
    for (const ProgramDeclaration& node : nodes) {
        switch (node.kind) {
        case declaration_function:
            out += indent + "function " + node.function->qualified_name + "\n";
            break;
        case declaration_variables:
            out += indent + "variables";
            for (const IrStatement* variable : node.variables)
                out += " " + variable->text + (variable->has_initializer ? "=" : "");
            out += "\n";
            break;
        case declaration_class:
            dump_class(out, *node.class_declaration, depth);
            break;
        case declaration_type:
            dump_type_declaration(out, *node.type_declaration, depth);
            break;
        case declaration_namespace:
            out += indent + "namespace " + node.name + "\n";
            // Namespaces nest through this recursion, each level indented by two more spaces.
            dump_tree(out, node.children, depth + 1);
            break;
        default:
            out += indent + "empty\n";
            break;
        }
    }
}

std::string diagnostic_line(const Diagnostic& diagnostic) {
    return "diagnostic " + file_name(diagnostic.file) + ":" + std::to_string(diagnostic.line) + ":" +
           std::to_string(diagnostic.column) + ": " + diagnostic.message + "\n";
}

} // namespace

// Gives the kind, the quoted text and the operands in parentheses, calling itself through
// expressions_text for nested operands. A sum of 1 and 2 with the text "+" prints as: binary
// "+"(number "1", number "2"). The text is not escaped.
std::string dump_expression(const IrExpression& expression) {
    std::string out = expression_kind_name(expression.kind);
    if (!expression.text.empty()) out += " \"" + expression.text + "\"";
    if (!expression.operands.empty()) out += "(" + expressions_text(expression.operands) + ")";
    // `binary` and `lambda` are read for every expression, whatever its kind, so both must be
    // dereferenceable even on a plain number.
    if (expression.binary->ordered_operands) out += " ordered";
    if (!expression.lambda->body.empty()) {
        out += " {";
        // Only the kinds of the top-level statements are listed, which keeps a lambda on the line
        // of its expression.
        for (const IrStatement& statement : expression.lambda->body)
            out += " " + std::string(statement_kind_name(statement.kind));
        out += " }";
    }
    return out;
}

// The index and the model are read in parallel: position i must mean the same function or global
// in both.
std::string dump_lowering(const DeclarationIndex& index, const CompilationModel& model,
                          const std::vector<ProgramDeclaration>& tree) {
    std::string out = "index\n";
    // The index may hold more functions than the model. Those beyond its end have no API mark to
    // look up and are dumped; the bound is tested first so that the lookup stays in range.
    for (size_t i = 0; i < index.functions.size(); ++i)
        if (i >= model.functions.size() || !model.functions[i].is_api) dump_function(out, index.functions[i], 1);
    for (size_t i = 0; i < index.globals.size(); ++i) {
        const IndexGlobal& global = index.globals[i];
        // There is no bound test here, so each global of the index needs its counterpart in the
        // model.
        if (model.globals[i].is_api) continue;
        out += "  global " + global.name + " : " + global.type.text;
        if (global.initialized) out += " = " + dump_expression(global.initializer);
        if (!global.arguments.empty()) out += " (" + expressions_text(global.arguments) + ")";
        out += "\n";
    }
    if (index.has_main) out += "  has main\n";
    out += "declarations\n";
    dump_tree(out, tree, 1);
    return out;
}

// Diagnostics do not stop the run: the later stages still work on what the earlier ones produced,
// and the messages come before the dump.
std::string dump_script_lowering(const std::filesystem::path& script) {
    std::string out;
    PreprocessorContext preprocessor({script.parent_path()});
    const PreprocessResult preprocessed = preprocess_script(preprocessor, script, {});
    // The lexer and the parser are given pointers into `preprocessed`, which therefore has to stay
    // alive while they are used.
    Lexer lexer(preprocessed.text, script.string(), &preprocessed.line_origins);
    Parser parser(lexer.tokenize(), &preprocessed.text);
    StatementList program = parser.parse_program();
    // The lists are read only after parse_program, when tokenizing and parsing have both run. They
    // print in stage order, and the analysis adds its own messages afterwards.
    for (const auto* list : {&preprocessed.diagnostics, &lexer.errors(), &parser.errors()})
        for (const Diagnostic& diagnostic : *list) out += diagnostic_line(diagnostic);
    AnalysisContext context(script.string());
    const CompilationModel model = analyse_program(context, program);
    for (const Diagnostic& diagnostic : model.diagnostics) out += diagnostic_line(diagnostic);
    // Built before the try block, so an exception from this step goes to the caller.
    DeclarationIndex index = build_declaration_index(program, model);
    try {
        std::deque<IrStatement> variables = collect_variable_declarations(program, model);
        std::deque<TypeDeclaration> types = collect_type_declarations(program, model);
        std::deque<ClassDeclaration> classes = collect_class_declarations(program, index, variables, types);
        // Classes and tree nodes refer to fields and variables by pointer; the collected lists
        // stay in scope until the dump is complete.
        return out + dump_lowering(index, model, build_declaration_tree(program, index, variables, classes, types));
    } catch (const std::logic_error& error) {
        // `out` still holds just the diagnostics here, because the dump is joined to it only once
        // complete. The error line thus replaces the whole dump, not its tail.
        return out + "error: " + error.what() + "\n";
    }
}

} // namespace ZOQ::Compiler
