#pragma once

#include "base/diagnostic.h"
#include "base/line_origin.h"
#include "frontend/ast.h"
#include "frontend/type_text.h"
#include "semantic/compilation_model.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

class AnalysisContext;

// A script text for the front end.
struct FrontEndInput {
    const std::string& text;
    std::string file;
    const std::vector<LineOrigin>* line_origins = nullptr;
    int64_t internal_from = -1;     // tokens that start here or later are internal; -1 none
    bool attach_text = true;        // the parser keeps the source texts of declarations
    bool method_prototypes = false; // a plugin interface: methods declared without bodies
};

enum class FrontEndStage { done, lexing, parsing, analysis };

// The syntax tree, the model and the diagnostics of one text.
struct FrontEndResult {
    StatementList program;
    std::vector<ArrayTypeUse> array_type_uses;  // of the parse, for the analysis
    std::vector<Diagnostic> parser_diagnostics; // lexer errors, or the parser's list
    CompilationModel model;
    FrontEndStage stage = FrontEndStage::done; // where the text failed
    bool ok() const { return stage == FrontEndStage::done; }
    // Appends the lists to report: the lexer's or parser's list, the
    // model's, or the kept parser errors and the model's list.
    void add_diagnostics(std::vector<std::vector<Diagnostic>>& lists) const;
};

using ScriptAnalysis = std::function<CompilationModel(AnalysisContext&, StatementList&)>;

// Lexes and parses. Parser errors that all lie in function bodies are kept
// and the text goes on to the analysis; any other error stops it.
FrontEndResult parse_script(const FrontEndInput& input);

// Analyses a parsed text under a context named `file`; kept parser errors
// get the sections of their functions.
void analyse_script(const std::string& file, const ScriptAnalysis& analysis, FrontEndResult& result);

// Both steps.
FrontEndResult run_front_end(const FrontEndInput& input, const ScriptAnalysis& analysis);

} // namespace ZOQ::Compiler
