/*
 * Resolves a call against a set of functions in two stages: each candidate is tested on its own,
 * which either rules it out or yields a score and a parameter-to-argument binding, and a single
 * pass then keeps the best score seen so far. The scores are built from conversion_cost, where a
 * negative result rules the candidate out. Nothing is reported here: when no candidate fits, the
 * returned choice holds a null function and an empty binding.
 */
#include "semantic/overload_selection.h"

#include <memory>
#include <optional>

#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_cost.h"
#include "semantic/scoped_lookup.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

struct Fit {
    int32_t cost = 0;
    int32_t exact = 0;
    uint64_t defaults = 0;
    std::vector<int64_t> binding;
};

// A name that matches no parameter gives the parameter count, which fit_candidate rejects as out
// of range.
size_t bound_parameter(const FunctionInfo& candidate, size_t argument, const std::vector<std::string>* names) {
    if (!names || argument >= names->size() || (*names)[argument].empty()) return argument;
    for (size_t i = 0; i < candidate.parameters.size(); ++i)
        if (candidate.parameters[i].name == (*names)[argument]) return i;
    return candidate.parameters.size();
}

std::optional<Fit> fit_candidate(const FunctionInfo& candidate, const std::vector<ExprResult>& arguments,
                                 const CompilationModel& model, const std::vector<std::string>* names) {
    const size_t n = arguments.size();
    const size_t p = candidate.parameters.size();
    size_t required = 0;
    for (const ParameterInfo& parameter : candidate.parameters) required += parameter.has_default ? 0 : 1;
    if (n < required) return std::nullopt;
    bool named = false;
    if (names)
        for (const std::string& name : *names) named = named || !name.empty();
    if (candidate.variadic && named) return std::nullopt;
    if (!candidate.variadic && n > p) return std::nullopt;
    const std::vector<std::string>* used_names = candidate.variadic ? nullptr : names;

    Fit fit;
    fit.binding.assign(p, -1);
    const std::string scope = name_scope(candidate.name);
    for (size_t i = 0; i < n; ++i) {
        if (candidate.variadic && i >= p) {
            // A further argument takes any value, which a void call does not give.
            const SemanticType& type = arguments[i].type;
            if (arguments[i].has_type && type.name == "void" && !type.is_handle && !type.is_array) return std::nullopt;
            continue;
        }
        const size_t target = bound_parameter(candidate, i, used_names);
        // -1 marks a free parameter, so one given both by position and by name rules the candidate
        // out instead of losing its first argument.
        if (target >= p || fit.binding[target] != -1) return std::nullopt;
        fit.binding[target] = static_cast<int64_t>(i);
        SemanticType type = candidate.parameters[target].type;
        // Names in an array type are resolved from the candidate's own scope, on a copy that
        // leaves its declaration unchanged.
        if (type.is_array) type = qualify_type_names(std::move(type), model, scope);
        const int32_t cost = conversion_cost(arguments[i], type, model);
        if (cost < 0) return std::nullopt;
        fit.cost += cost;
        fit.exact += cost == 0 ? 1 : 0;
    }
    // The count check above is not enough for named arguments: with f(a, b = 1), a call naming
    // only b passes one argument for one required parameter, yet leaves a without a value.
    for (size_t i = 0; i < p; ++i)
        if (fit.binding[i] == -1 && !candidate.parameters[i].has_default) return std::nullopt;
    // A variadic call can have n above p, where the unsigned subtraction would wrap.
    fit.defaults = p >= n ? p - n : 0;
    return fit;
}

} // namespace

OverloadChoice select_overload(const std::vector<const FunctionInfo*>& candidates,
                               const std::vector<ExprResult>& arguments, const CompilationModel& model,
                               const std::vector<std::string>* argument_names) {
    OverloadChoice choice;
    choice.overloaded = candidates.size() > 1;
    std::optional<Fit> best;
    for (const FunctionInfo* candidate : candidates) {
        std::optional<Fit> fit = fit_candidate(*candidate, arguments, model, argument_names);
        if (!fit) continue;
        // True only once a best exists, so choice.function can be dereferenced wherever this
        // holds.
        const bool equal =
            best && fit->cost == best->cost && fit->exact == best->exact && fit->defaults == best->defaults;
        // Among equals a non-const method outranks a const one: a const object has had them removed.
        if (equal && candidate->is_const && !choice.function->is_const) continue;
        // Costs 2 + 0 and 1 + 1 both total 2, but the first has one exact argument and wins.
        const bool better = !best || fit->cost < best->cost || (fit->cost == best->cost && fit->exact > best->exact) ||
                            (fit->cost == best->cost && fit->exact == best->exact && fit->defaults < best->defaults) ||
                            (equal && choice.function->is_const && !candidate->is_const);
        if (better) {
            // A tie between earlier candidates no longer counts once this one beats them, so the
            // flag is cleared.
            choice.function = candidate;
            choice.ambiguous = false;
            choice.binding = fit->binding;
            best = std::move(fit);
        } else if (equal) {
            choice.ambiguous = true;
        }
    }
    return choice;
}

} // namespace ZOQ::Compiler
