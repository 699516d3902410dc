/*
 * Turns the script text of an engine parameter's default into C++ text that a call can pass
 * explicitly. The text is parsed inside a throwaway function declaration, compiled as an ordinary
 * expression with its diagnostics discarded, and adjusted for getters and enum parameters. Each
 * answer, including a failure, is cached in the model under the parameter's type and text. The
 * arguments for a call are then built from these answers, unless the C++ declaration can supply
 * all the omitted ones itself.
 */
#include "semantic/expressions/engine_defaults.h"

#include <algorithm>
#include <regex>

#include "frontend/ast.h"
#include "frontend/lexer.h"
#include "frontend/parser.h"
#include "semantic/analysis_context.h"
#include "semantic/compilation_model.h"
#include "semantic/expression_text.h"
#include "semantic/expressions/expression_compiler.h"
#include "semantic/owned_values.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/statements/control_flow.h"
#include "semantic/statements/initializer_checks.h"
#include "semantic/type_predicates.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {
namespace {

// The default expression of a one-parameter declaration around `text`.
Expr* parse_default(const std::string& text, CompilationModel& model) {
    // Wrapping the text lets the ordinary parser read it: `0xffff` becomes `void zoq_default(int
    // zoq_value = 0xffff);`. The `int` has no effect on the result, since just the default
    // expression is taken out. The count checks below reject text that would add a second
    // statement or parameter.
    const std::string source = "void zoq_default(int zoq_value = " + text + ");";
    Lexer lexer(source, "default arg");
    Parser parser(lexer.tokenize(), &source);
    StatementList statements = parser.parse_program();
    if (lexer.has_errors() || parser.has_errors() || statements.size() != 1) return nullptr;
    auto* declaration = node_cast<FuncDeclStmt>(statements.front().get());
    if (!declaration || declaration->parameters.size() != 1) return nullptr;
    Expr* value = declaration->parameters.front().default_value.get();
    // `value` points into this declaration, and the model's expression_results is keyed by node
    // address, so the whole statement is handed to the model instead of being destroyed with
    // `statements` on return.
    model.engine_default_nodes.emplace_back(statements.front().release());
    return value;
}

// The string is the C++ text; the flag tells whether the default is a bare identifier naming an
// enum value, which written_by_declaration accepts as something the declaration can write. Text
// that does not parse, a void expression and a compile error all give nullopt.
std::optional<std::pair<std::string, bool>> compile_engine_default(const ParameterInfo& parameter,
                                                                   CompilationModel& model) {
    Expr* value = parse_default(parameter.default_text, model);
    if (!value || node_cast<const VoidExpr>(value)) return std::nullopt;
    AnalysisContext context("default arg");
    const ASTNode* saved = model.current_default_argument;
    // While this is set, note_default_argument_use files its notes under this node instead of
    // appending them to the diagnostics. The earlier value is put back afterwards, so an enclosing
    // default becomes current again.
    model.current_default_argument = value;
    const size_t first = model.diagnostics.size();
    ScopeStack scopes(1);
    const ExprResult result = compile_expression(context, value, scopes, std::string(), model);
    settle_enum_value_to_type(value, parameter.type, model);
    model.current_default_argument = saved;
    // The row's own warnings are not the script's.
    const auto begin = model.diagnostics.begin() + static_cast<std::ptrdiff_t>(first);
    const bool failed = std::any_of(begin, model.diagnostics.end(),
                                    [](const Diagnostic& d) { return d.severity == Diagnostic::error; });
    // Errors are removed along with warnings, so nullopt is the only sign of failure the caller
    // gets; `failed` has to be computed before this erase.
    model.diagnostics.erase(begin, model.diagnostics.end());
    if (failed) return std::nullopt;
    if (parameter.type.is_handle) adopt_constructed_value(value);
    // A property read goes through its getter, which the text outside a body does not know.
    std::string text = result.kind == symbol_property && node_cast<const IdentifierExpr>(value)
                           ? result.symbol + "()"
                           : emit_expression_text(value);
    // An integer stands for an enum parameter's value, as the rows write it.
    const SemanticType& type = parameter.type;
    // Handles and arrays skip the enum lookup. For an enum parameter, a value already of that type
    // keeps its text, while an integer such as `1` becomes a static_cast to the enum's C++
    // spelling, because C++ does not convert integers to enums implicitly.
    const ClassInfo* target = type.is_handle || type.is_array ? nullptr : lookup_scoped_name(model, type.name, "");
    if (target && target->is_enum && !(result.has_type && result.type.name == type.name))
        text = "static_cast<" + cpp_type_spelling(type, model, std::string()) + ">(" + text + ")";
    return std::pair{text, result.kind == symbol_enum_value && node_cast<const IdentifierExpr>(value)};
}

// The defaults a C++ declaration writes itself: a number, true or false, the name of an
// enum value, a plain string literal, null for a handle.
bool written_by_declaration(const ParameterInfo& parameter, bool enum_name) {
    // The whole text has to match: `-1`, `2.5f` and `1e-3` do, but `0xffff` does not, so a
    // hexadecimal default is passed explicitly. The string pattern likewise refuses any literal
    // containing a backslash.
    static const std::regex number("-?[0-9]+(\\.[0-9]*)?([eE][-+]?[0-9]+)?[fFuU]?|true|false");
    static const std::regex literal("\"[^\"\\\\]*\"");
    const SemanticType& type = parameter.type;
    const std::string& text = parameter.default_text;
    if (type.is_array) return false;
    if (type.is_handle) return text == "null";
    if (type.name == "string") return std::regex_match(text, literal);
    return enum_name || std::regex_match(text, number);
}

// The type is part of the key because the same text can need different C++: `0` stays `0` for an
// int but gets a cast for an enum. Failures are stored as well, so a default that does not compile
// is not tried again at the next call.
std::optional<std::pair<std::string, bool>> engine_default(const ParameterInfo& parameter, CompilationModel& model) {
    const std::string key = script_type_name(parameter.type) + "=" + parameter.default_text;
    if (const auto known = model.engine_default_texts.find(key); known != model.engine_default_texts.end())
        return known->second;
    std::optional<std::pair<std::string, bool>> compiled = compile_engine_default(parameter, model);
    model.engine_default_texts.emplace(key, compiled);
    return compiled;
}

} // namespace

std::optional<std::string> engine_default_text(const ParameterInfo& parameter, CompilationModel& model) {
    std::optional<std::pair<std::string, bool>> compiled = engine_default(parameter, model);
    if (!compiled) return std::nullopt;
    return compiled->first;
}

std::optional<std::vector<std::string>> engine_default_arguments(const FunctionInfo& function, size_t written,
                                                                 CompilationModel& model) {
    if (!function.is_api || function.variadic) return std::nullopt;
    std::vector<std::string> texts;
    // Stays true only while every omitted parameter can be left to the declaration. It is also
    // true when no parameter is omitted, as the loop then does not run and the result is nullopt.
    bool declared = true;
    const std::string scope = name_scope(function.name);
    for (size_t j = written; j < function.parameters.size(); ++j) {
        const ParameterInfo& parameter = function.parameters[j];
        // C++ arguments are positional, so one parameter that cannot be filled abandons the whole
        // list instead of leaving a gap.
        if (!parameter.has_default || parameter.type.reference == reference_out) return std::nullopt;
        std::optional<std::pair<std::string, bool>> compiled = engine_default(parameter, model);
        if (!compiled) return std::nullopt;
        // One default the declaration cannot write forces all the omitted ones to be passed. In
        // `line_converting_writer(d)` the namespaced constant turns this false, so the plain
        // literals after it are passed too.
        declared = declared && written_by_declaration(parameter, compiled->second);
        const std::string wrapper = owned_value_type_text(parameter.type, scope, model);
        texts.push_back(wrapper.empty() ? compiled->first : wrapper + "(" + compiled->first + ")");
    }
    // Defaults the declaration writes stay with it.
    if (declared) return std::nullopt;
    return texts;
}

} // namespace ZOQ::Compiler
