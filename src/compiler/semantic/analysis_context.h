#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/diagnostic.h"

namespace ZOQ::Compiler {

class Expr;
struct CompilationModel;

struct NodePosition {
    int32_t line = 0;
    int32_t column = 0;
};

// The working record of one analysis run, handed to every pass. The fields
// without a fixed meaning here belong to the function-body and expression
// compilers, which name and use them.
struct AnalysisContext {
    explicit AnalysisContext(std::string main_file_name) : main_file_name(std::move(main_file_name)) {}

    std::unordered_set<uint64_t> node_set;
    std::unordered_map<uint64_t, NodePosition> node_positions;
    std::unordered_map<uint64_t, uint64_t> warning_indexes; // into the model's diagnostics
    uint64_t reserved_word1 = 0;
    uint64_t reserved_word2 = 0;
    int32_t registration_line = 0; // class name being registered; 0 otherwise
    int32_t registration_column = 0;
    std::string main_file_name;
    std::string reserved_text;
    uint64_t reserved_word3 = 0;
    std::unordered_map<uint64_t, uint64_t> reserved_table;
    bool reserved_flag1 = false;
    bool reserved_flag2 = false;
    std::string reserved_text1;
    std::string reserved_text2;
    const Expr* qualifier_expression = nullptr;
    std::string statement_file; // of the statement being compiled
    int32_t statement_line = 0;
    int32_t statement_column = 0;
};

// The file of diagnostics that have no node: the current statement's file,
// else the main file.
const std::string& context_file(const AnalysisContext& context);

// Appends an error (no section) to the model's diagnostics.
void report_error(CompilationModel& model, std::string file, int32_t line, int32_t column, std::string message);

// An error at the context's current statement position.
void report_at_statement(const AnalysisContext& context, CompilationModel& model, std::string message);

} // namespace ZOQ::Compiler
