/*
 * Turns the preprocessed text into tokens and a syntax tree and leaves both the text and the tree
 * in BuildRecords. Lexer errors end the phase, as do parser errors outside functions. Tokens of
 * the appended glue are marked internal by their position, and the declarations that a library
 * provides are flagged once the tree exists.
 */
#include "driver/build/build_phases.h"

#include "driver/build/diagnostics_report.h"
#include "frontend/ast_stmt.h"
#include "frontend/lexer.h"
#include "frontend/parser.h"

namespace ZOQ::Compiler {

namespace {

// The appended glue's functions and globals, which the runtime scripting API
// library defines.
void flag_scripting_api_declarations(StatementList& statements) {
    for (const std::unique_ptr<Stmt>& statement : statements) {
        // The script's own statements are skipped, so a script function is not flagged as the
        // library's.
        if (!statement->internal) continue;
        if (auto* space = node_cast<NamespaceDeclStmt>(statement.get()))
            flag_scripting_api_declarations(space->members);
        else if (auto* group = node_cast<VarDeclGroupStmt>(statement.get()))
            for (const std::unique_ptr<VarDeclStmt>& declaration : group->declarations)
                declaration->provided_by_library = true;
        else if (node_cast<FuncDeclStmt>(statement.get()) || node_cast<VarDeclStmt>(statement.get()))
            statement->provided_by_library = true;
    }
}

} // namespace

bool parse_program_text(BuildRecords& build) {
    PreprocessResult& source = build.preprocessed;
    // The text is moved to its lasting place first, because the lexer and the parser are given the
    // stored copy.
    build.program_text = std::move(source.text);
    std::vector<Token> tokens;
    {
        Lexer lexer(build.program_text, build.script_path, &source.line_origins);
        tokens = lexer.tokenize();
        if (lexer.has_errors()) {
            report_diagnostics(build.config, lexer.errors());
            return false;
        }
    }
    // A negative offset means there is no glue. With an offset of 500, a token starting at 499
    // belongs to the script and one at 500 is internal.
    if (build.glue_offset >= 0)
        for (Token& token : tokens) token.internal = token.start >= uint64_t(build.glue_offset);
    Parser parser(std::move(tokens), &build.program_text); // the tokens go with the parser
    build.program = parser.parse_program();
    build.array_type_uses = parser.array_type_uses();
    if (!build.native_input.scripting_api_units.empty()) flag_scripting_api_declarations(build.program);
    if (parser.has_errors()) {
        if (!parser.errors_all_in_functions()) {
            report_diagnostics(build.config, parser.errors());
            return false;
        }
        // The phase still succeeds here, so a true result does not mean a program without errors;
        // analyse_program_phase checks the kept ones.
        build.kept_parser_diagnostics = parser.errors();
    }
    return true;
}

} // namespace ZOQ::Compiler
