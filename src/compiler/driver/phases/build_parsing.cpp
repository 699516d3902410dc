/*
 * Parses the preprocessed script into the program that analysis and generation work on. When the
 * build has scripting API units, the internal declarations among the parsed statements are then
 * marked as provided by that library.
 */
#include "driver/phases/build_phases.h"

#include "frontend/ast_stmt.h"

namespace ZOQ::Compiler {

namespace {

// The appended glue's functions and globals, which the runtime scripting API
// library defines.
void flag_scripting_api_declarations(StatementList& statements) {
    for (const std::unique_ptr<Stmt>& statement : statements) {
        // Statements not marked internal are the script's own, so they and whatever they contain
        // keep their flags.
        if (!statement->internal) continue;
        // Namespaces are entered recursively, and the internal test applies again to each member.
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

bool parse_program_text(const BuildSettings& settings, const GenerationResult& generation, SourceRecords& source,
                        FrontEndResult& front_end, DiagnosticLists& diagnostics) {
    // Leaves the preprocessor's text moved out, so whatever searches it, such as
    // resolve_plugin_requests, has to run earlier.
    source.program_text = std::move(source.preprocessed.text);
    front_end = parse_script({source.program_text, settings.script_path, &source.preprocessed.line_origins,
                              source.glue_offset, /*attach_text=*/true});
    if (!generation.native_input.scripting_api_units.empty()) flag_scripting_api_declarations(front_end.program);
    if (front_end.stage == FrontEndStage::done) return true;
    diagnostics.push_back(front_end.parser_diagnostics);
    return false;
}

} // namespace ZOQ::Compiler
