/*
 * Turns a lowered script lambda into C++ text. The statement emitter writes the body while the
 * context carries the lambda's own settings, and the frame declaration and ticks are then spliced
 * into that finished text at its outer braces. A stack profile registered for the body's position
 * selects a profiled frame and turns line mapping on. Internal lambdas get neither frame nor
 * attribute.
 */
#include "backend/lambda_emitter.h"

#include <algorithm>

#include "backend/cpp_string_literal.h"
#include "backend/expression_emitter.h"
#include "backend/function_emitter.h"
#include "backend/generation_context.h"
#include "backend/line_mapping.h"
#include "backend/statement_emitter.h"
#include "frontend/cpp_identifier.h"
#include "semantic/native_statement_cues.h"

namespace ZOQ::Compiler {
namespace {

std::string head(const LambdaDetails& details) {
    std::string text = "[](";
    for (size_t i = 0; i < details.parameter_names.size(); ++i) {
        // A missing or empty type becomes auto&&: types {"int", ""} with names {a, b} give "[](int
        // a, auto&& b) " where the names need no change.
        const std::string type = i < details.parameter_types.size() ? details.parameter_types[i] : "";
        text +=
            (i ? ", " : "") + (type.empty() ? "auto&&" : type) + " " + to_cpp_identifier(details.parameter_names[i]);
    }
    return text + ") ";
}

// The frame line and entry ticks after the first "{", the exit ticks before the last "}".
std::string framed_body(const IrExpression& lambda, std::string body, const std::string& file,
                        const std::pair<std::string, std::string>* profile, GenerationContext& context) {
    std::string entry =
        profile ? "\n::zoq_function_scope zoq_lambda_source_frame(" + cpp_string_literal(profile->second, context) +
                      ", " + cpp_string_literal(profile->second, context) + ", " + cpp_string_literal(file, context) +
                      ", true, nullptr, 0, 0, &::" + profile->first + ");\n"
                : "\n::ZOQ_NativeExecution::frame zoq_lambda_source_frame;\n";
    if (lambda.cues)
        entry += "ZOQ_NATIVE_STATEMENT_TICK(zoq_lambda_source_frame, " + std::to_string(lambda.cues->entry_line) +
                 ", " + std::to_string(lambda.cues->entry_column) + "); " +
                 emit_statement_ticks(lambda.cues, 4, TickForm::statement, context);
    // Inserting the entry text moves the closing brace, so that brace is looked up only
    // afterwards.
    if (const size_t brace = body.find('{'); brace != std::string::npos) body.insert(brace + 1, entry);
    if (const size_t last = body.rfind('}'); last != std::string::npos)
        body.insert(last, emit_statement_ticks(lambda.cues, 5, TickForm::statement, context));
    return body;
}

} // namespace

std::string emit_lambda(const IrExpression& lambda, GenerationContext& context) {
    const LambdaDetails& details = *lambda.lambda;
    if (details.body.empty()) fail_unsupported_expression(lambda);
    const IrStatement& body = details.body.front();
    // The key is the file, a line feed, then line and column, as in "a.zoq\n3:5";
    // lambda_stack_profiles must be filled with keys of the same form.
    const std::string key = body.file + "\n" + std::to_string(body.line) + ":" + std::to_string(body.column);
    const std::pair<std::string, std::string>* profile = nullptr;
    if (!details.internal && context.lambda_stack_profiles)
        if (const auto found = context.lambda_stack_profiles->find(key); found != context.lambda_stack_profiles->end())
            profile = &found->second;

    BodySwitches switches(context);
    context.line_mapping = context.stack_profile = profile != nullptr;
    // Set before the body is emitted, since ticks and location calls inside it use this name;
    // framed_body declares the variable under the same one.
    context.frame_variable = "zoq_lambda_source_frame";
    // True when head writes at least one auto&& parameter, so this test and the one in head must
    // agree.
    context.forwarded_parameters =
        details.parameter_types.size() < details.parameter_names.size() ||
        std::find(details.parameter_types.begin(), details.parameter_types.end(), "") != details.parameter_types.end();

    std::string text = emit_statement(body, context);
    if (details.internal) return head(details) + text;
    return head(details) + source_function_attribute +
           framed_body(lambda, std::move(text), body.file, profile, context);
}

} // namespace ZOQ::Compiler
