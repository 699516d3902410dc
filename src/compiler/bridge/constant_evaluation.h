#pragma once

#include "semantic/compilation_model.h"

#include <cstdint>
#include <optional>
#include <unordered_set>

namespace ZOQ::Compiler {

class Expr;

// Folds integer, bool and enumerator expressions of an analysed program to
// their value, with the wrap-around and sign rules of the expression's type.
class ConstantEvaluation {
public:
    explicit ConstantEvaluation(const CompilationModel& model) : model_(model) {}

    // The value, or nullopt when the expression is not a compile-time constant.
    std::optional<int64_t> evaluate_integer_constant(const Expr* expression);

    const ExprResult* find_declaration_info(const Expr* expression) const;
    // 0 (not an integer), 1 (bool), 8, 16, 32 or 64.
    int integer_width(const SemanticType& type) const;
    bool is_wide_unsigned(const SemanticType& type) const;

private:
    std::optional<int64_t> fold(const Expr* expression, const ExprResult& info);
    std::optional<int64_t> fold_binary(const class BinaryExpr& binary, const ExprResult& info);
    std::optional<int64_t> fold_variable(const ExprResult& info, bool& decided);

    const CompilationModel& model_;
    std::unordered_set<const Expr*> under_evaluation_;
};

} // namespace ZOQ::Compiler
