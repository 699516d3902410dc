#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/diagnostic.h"
#include "frontend/type_text.h"
#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {

class Expr;
class BinaryExpr;
class FuncDeclStmt;
class Stmt;
struct ClassInfo;
struct CompilationModel;

struct NodePosition {
    int32_t line = 0;
    int32_t column = 0;
};

// The working record of one analysis run, handed to every pass.
struct AnalysisContext {
    explicit AnalysisContext(std::string file_name) : file_name(std::move(file_name)) {}

    std::string file_name;                     // the file the analysis is about
    std::vector<ArrayTypeUse> array_type_uses; // of the program's parse
    // Default position of diagnostics: the statement being compiled; the
    // function's file stands in when the current file is empty.
    std::string current_file;
    int32_t current_line = 0;
    int32_t current_column = 0;
    std::string function_file;
    int32_t registration_line = 0; // class name being registered; 0 otherwise
    int32_t registration_column = 0;

    // The function being compiled; set and restored by the body compiler.
    std::string function_signature; // follows "Compiling " in diagnostic sections
    const FuncDeclStmt* current_function = nullptr;
    std::string current_class;
    std::string const_method_class;
    std::optional<SemanticType> current_return_type; // none for constructors and destructors
    bool in_function_body = false;
    bool in_constructor = false;
    bool in_shared_code = false; // a shared function's body, or a shared class's methods and fields
    int32_t loop_depth = 0;
    int32_t switch_depth = 0;

    std::unordered_set<const Stmt*> uninitialised_locals; // declaring statements
    std::unordered_map<const Expr*, NodePosition> node_locations;
    std::unordered_map<const Expr*, size_t> warning_positions; // indices into the model's diagnostics
    std::unordered_map<const Expr*, size_t> unread_properties; // set-only properties reported as read: likewise
    const Expr* callee_expression = nullptr;                   // the expression compiled as a callee
    const ClassInfo* lambda_target = nullptr;                  // the funcdef the next lambda must match
    std::unordered_map<std::string, int32_t> lambda_counters;  // function name -> next lambda number
    const Expr* qualifier_expression = nullptr;
    const Expr* handle_operand = nullptr; // the operand of the "@" being compiled
    // "**" and divisions whose operands name constants not yet compiled: judged once all are.
    std::vector<std::pair<const BinaryExpr*, std::string>> unfolded_operations; // with the file
};

// The file of diagnostics that have no node: the current file, else the
// function's file, else the analysed file.
const std::string& context_file(const AnalysisContext& context);

// Appends an error (no section) to the model's diagnostics.
void report_error(CompilationModel& model, std::string file, int32_t line, int32_t column, std::string message);

// Appends a warning (severity 1, no section) when compiler_warnings is at
// least 1.
void report_warning(CompilationModel& model, std::string file, int32_t line, int32_t column, std::string message);

// An error at the context's current position.
void report_at_statement(const AnalysisContext& context, CompilationModel& model, std::string message);

// Takes back the diagnostic at `position`: it is left empty and dropped with the withdrawn warnings.
void withdraw_diagnostic(CompilationModel& model, size_t position);

// Takes back the "no get accessor" report of a set-only property that an output parameter takes.
void withdraw_unread_property(AnalysisContext& context, CompilationModel& model, const Expr* property);

} // namespace ZOQ::Compiler
