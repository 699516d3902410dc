#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/diagnostic.h"

namespace ZOQ::Compiler {

class Expr;
class VarDeclStmt;
struct ClassInfo;
struct CompilationModel;

// A global variable that an enum value may name.
struct ConstantGlobal {
    const VarDeclStmt* declaration = nullptr;
    std::string namespace_name;
};

using ComputedEnumValues = std::unordered_map<std::string, std::vector<std::pair<std::string, int64_t>>>;
using ConstantGlobals = std::unordered_map<std::string, ConstantGlobal>;

struct ConstantFoldContext {
    const CompilationModel& model;
    const ComputedEnumValues& computed_values; // script enums, by qualified enum name
    const ConstantGlobals& globals;            // by qualified variable name
    std::string current_namespace;
    std::string value_name; // enum value being evaluated, for messages
    std::string file_name;
    std::vector<Diagnostic> diagnostics;
    int32_t depth = 0; // nesting of constant-global initialisers
};

enum FoldStatus : int32_t { fold_value = 0, fold_ambiguous = 1, fold_failed = 2 };

struct ConstantValue {
    int32_t status = fold_value;
    int64_t value = 0;
    std::string name;  // the name several enums hold, when ambiguous
    std::string scope; // the namespace in which they matched, when ambiguous
};

// Folds an enum value expression to a 64-bit integer with two's complement
// wrap-around; errors go into the context and give fold_failed.
ConstantValue fold_constant(ConstantFoldContext& context, const Expr* expression);

// Resolves an identifier or scope access naming an enum value or a constant global.
ConstantValue resolve_constant_name(ConstantFoldContext& context, const Expr* expression);

// Appends an error at the position to the context and gives fold_failed.
ConstantValue constant_error(ConstantFoldContext& context, int32_t line, int32_t column, std::string message);

bool find_enum_value(const ConstantFoldContext& context, const ClassInfo& record, const std::string& value_name,
                     int64_t& value);

bool is_integer_type_name(const std::string& name);

// The value cut to the width of an integer type and sign- or zero-extended.
int64_t convert_to_integer_type(const std::string& type_name, int64_t value);

} // namespace ZOQ::Compiler
