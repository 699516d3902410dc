/*
 * Runs script text through lexer and parser, and on request through the analysis, without touching
 * files or the preprocessor. Parse errors fail the running test at once, while analysis
 * diagnostics stay in the model for the test to compare. The find helpers return pointers into the
 * model, which hold only as long as its record lists are unchanged.
 */
#pragma once

// Helpers of the semantic tests: parse a script text and analyse it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/lexer.h"
#include "frontend/parser.h"
#include "registry/compiler_options.h"
#include "semantic/analyse_program.h"
#include "semantic/analysis_context.h"

namespace ZOQ::Compiler {

// A plugin interface's text declares its methods without bodies.
inline StatementList parse_script(const std::string& text, bool method_prototypes = false) {
    Lexer lexer(text, "test.zoq");
    Parser parser(lexer.tokenize(), &text);
    if (method_prototypes) parser.declare_method_prototypes();
    StatementList program = parser.parse_program();
    // ADD_FAILURE does not stop the test, so the caller still gets whatever was parsed.
    for (const Diagnostic& error : parser.errors()) ADD_FAILURE() << "parse error: " << error.message;
    return program;
}

// Keeps the program beside the model, whose expression results point to the program's expressions.
struct AnalysedScript {
    StatementList program;
    CompilationModel model;
};

inline AnalysedScript analyse_script(const std::string& text) {
    Lexer lexer(text, "test.zoq");
    Parser parser(lexer.tokenize(), &text);
    AnalysedScript result{parser.parse_program(), {}};
    for (const Diagnostic& error : parser.errors()) ADD_FAILURE() << "parse error: " << error.message;
    AnalysisContext context("test.zoq");
    // The uses are complete only after the parse, and the analysis below needs them in its
    // context.
    context.array_type_uses = parser.array_type_uses();
    result.model = analyse_program(context, result.program);
    return result;
}

// "line:column: message" per diagnostic, with " [section]" when it has one.
inline std::vector<std::string> diagnostic_lines(const CompilationModel& model) {
    std::vector<std::string> lines;
    for (const Diagnostic& diagnostic : model.diagnostics) {
        std::string line =
            std::to_string(diagnostic.line) + ":" + std::to_string(diagnostic.column) + ": " + diagnostic.message;
        if (!diagnostic.section.empty()) line += " [" + diagnostic.section + "]";
        lines.push_back(std::move(line));
    }
    return lines;
}

// Engine functions are passed over, so a script function sharing a name with one is still found;
// of several overloads the first is returned.
inline const FunctionInfo* find_function(const CompilationModel& model, const std::string& name) {
    for (const FunctionInfo& record : model.functions)
        if (record.name == name && !record.is_api) return &record;
    return nullptr;
}

// Compares the full qualified name and, unlike the function search, also returns engine types.
inline const ClassInfo* find_class(const CompilationModel& model, const std::string& name) {
    for (const ClassInfo& record : model.classes)
        if (record.name == name) return &record;
    return nullptr;
}

} // namespace ZOQ::Compiler
