/*
 * Compiles a lambda, against the funcdef in `context.lambda_target` when there is one and with
 * auto types otherwise. The written parameters are matched first, then the body is compiled in a
 * scope stack of its own while a guard swaps the context's return type and signature. Return
 * checks follow while the guard is alive, and the diagnostics added meanwhile are labelled with
 * the lambda's generated name. The target is taken out of the context at the start, so it serves
 * one lambda only.
 */
#include "frontend/ast.h"
#include "semantic/analysis_context.h"
#include "semantic/compilation_model.h"
#include "semantic/expressions/expression_forms.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/statements/control_flow.h"
#include "semantic/statements/statement_compiler.h"
#include "semantic/statements/type_symbols.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

// Prefers the script spelling. An empty result means the parameter was written without a type,
// which is how both users of this function read it.
const std::string& written_type(const ForeachVariable& parameter) {
    return parameter.type_script.empty() ? parameter.type_text : parameter.type_script;
}

// Compares parameters only. The return type plays no part here: compile_lambda checks it against
// the body's return statements.
bool matches_target(const LambdaExpr& lambda, const ClassInfo& target, const std::string& scope,
                    const CompilationModel& model) {
    if (lambda.parameters.size() != target.parameters.size()) return false;
    for (size_t i = 0; i < lambda.parameters.size(); ++i) {
        const ForeachVariable& parameter = lambda.parameters[i];
        // A parameter without a written type accepts whatever the target has, so two untyped
        // parameters match any funcdef with two.
        if (written_type(parameter).empty()) continue;
        // A copy, so that resolving the symbol leaves the text in the syntax tree as it was.
        std::string text = parameter.type_text;
        resolve_type_symbol(text, parameter.type_script, scope, model);
        const SemanticType type = resolve_type_text(parameter.type_script.empty() ? text : parameter.type_script);
        const SemanticType& expected = target.parameters[i].type;
        // The reference mode must agree as well: an int parameter does not match one the funcdef
        // takes by reference.
        if (!types_equal(type, expected) || type.reference != expected.reference) return false;
    }
    return true;
}

// The context fields a lambda body replaces, restored when it is done.
class LambdaContextScope {
public:
    // The initialisers save the old values before the body overwrites them. An empty `return_type`
    // means that it is not known, as for a lambda without a target.
    LambdaContextScope(AnalysisContext& context, std::optional<SemanticType> return_type, std::string signature)
        : context(context), saved_in_body(context.in_function_body), saved_return(context.current_return_type),
          saved_signature(context.function_signature) {
        context.in_function_body = true;
        context.current_return_type = std::move(return_type);
        context.function_signature = std::move(signature);
    }
    // Runs on every way out of the block, exceptions included. The signature matters beyond
    // messages: it is the key for numbering lambdas, so the next lambda of the enclosing function
    // must find the old one again.
    ~LambdaContextScope() {
        context.in_function_body = saved_in_body;
        context.current_return_type = saved_return;
        context.function_signature = saved_signature;
    }
    LambdaContextScope(const LambdaContextScope&) = delete;
    LambdaContextScope& operator=(const LambdaContextScope&) = delete;

private:
    AnalysisContext& context;
    bool saved_in_body;
    std::optional<SemanticType> saved_return;
    std::string saved_signature;
};

// Only plain void needs no value; a handle or array mark on the type makes one necessary.
bool needs_return_value(const SemanticType& type) { return type.name != "void" || type.is_handle || type.is_array; }

// `first` is the number of diagnostics before the body was compiled, so earlier ones are left out.
void label_lambda_diagnostics(CompilationModel& model, size_t first, const std::string& name, const std::string& file,
                              SourcePosition at) {
    for (size_t i = first; i < model.diagnostics.size(); ++i) {
        Diagnostic& diagnostic = model.diagnostics[i];
        // A nested lambda has already labelled its own diagnostics, and they keep the inner name.
        if (!diagnostic.section.empty()) continue;
        diagnostic.section = "Compiling " + name;
        diagnostic.section_file = file;
        diagnostic.section_line = at.line;
        diagnostic.section_column = at.column;
    }
}

void restore_position(AnalysisContext& context, const LambdaExpr& lambda) {
    context.current_file = lambda.file.str();
    context.current_line = lambda.line;
    context.current_column = lambda.column;
}

} // namespace

ExprResult compile_lambda(AnalysisContext& context, LambdaExpr& lambda, const std::string& scope,
                          CompilationModel& model) {
    const ClassInfo* target = context.lambda_target;
    // Cleared before the body is compiled, or a lambda nested in it would be held against the
    // outer target.
    context.lambda_target = nullptr;
    const SourcePosition at = lambda.body && lambda.body->line > 0
                                  ? SourcePosition{lambda.body->line, lambda.body->column}
                                  : SourcePosition{lambda.line, lambda.column};
    const std::string file = context_file(context);
    // On a mismatch the body is not compiled, and the result has no type.
    if (target && !matches_target(lambda, *target, scope, model)) {
        report_error(model, file, at.line, at.column,
                     "Can't implicitly convert from '" + lambda_type_text(lambda) + "' to '" +
                         unqualified_name(target->name) + "@&'.");
        restore_position(context, lambda);
        return ExprResult();
    }

    // A new stack holding just the parameters: the locals of the enclosing function are not
    // visible in the body.
    ScopeStack scopes(1);
    std::string parameter_list;
    for (size_t i = 0; i < lambda.parameters.size(); ++i) {
        const ForeachVariable& parameter = lambda.parameters[i];
        LocalSymbol symbol;
        symbol.kind = symbol_parameter;
        symbol.type = target                             ? target->parameters[i].type
                      : !written_type(parameter).empty() ? resolve_type_text(written_type(parameter))
                                                         : resolve_type_text("auto");
        scopes.front()[parameter.name] = symbol;
        parameter_list += (i ? ", " : "") + (target ? script_type_name(symbol.type) : std::string("<auto>"));
    }
    const SemanticType return_type = target ? funcdef_return_type(*target) : resolve_type_text("auto");
    // Counted per enclosing signature. The second lambda in a function with signature S, for a
    // funcdef taking int and returning void, is named "void $S$1(int)".
    const int32_t number = context.lambda_counters[context.function_signature]++;
    const std::string name = (target ? script_type_name(return_type) : std::string("<auto>")) + " $" +
                             context.function_signature + "$" + std::to_string(number) + "(" + parameter_list + ")";

    const size_t first = model.diagnostics.size();
    {
        LambdaContextScope lambda_context(context, target ? std::optional(return_type) : std::optional<SemanticType>(),
                                          name);
        compile_statement(context, lambda.body.get(), scopes, scope, model);
        if (target) {
            check_return_values(lambda.body.get(), return_type, model);
            // Reported when control can run off the end of the body although the funcdef expects a
            // value.
            if (needs_return_value(return_type) && (statement_exit_flags(lambda.body.get()) & exit_completes))
                report_error(model, file, at.line, at.column, "Not all paths return a value");
        }
        // Comes after the return checks so that their diagnostics are labelled too.
        label_lambda_diagnostics(model, first, name, file, at);
    }
    restore_position(context, lambda);
    ExprResult result;
    // Without a target the result stays untyped.
    if (target) {
        result.type = resolve_type_text(scope_independent_name(model, target->name) + "@");
        result.has_type = true;
    }
    return result;
}

} // namespace ZOQ::Compiler
