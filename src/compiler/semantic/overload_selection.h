#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

struct CompilationModel;
struct ExprResult;
struct FunctionInfo;

// The candidate a call reaches, and per parameter the index of the argument
// bound to it (-1: the parameter's default). Callers treat a set ambiguous
// flag as an ambiguous call whatever candidate is held.
struct OverloadChoice {
    const FunctionInfo* function = nullptr;
    bool ambiguous = false;
    bool overloaded = false; // chosen among several candidates
    std::vector<int64_t> binding;
};

// Picks the candidate with the lowest total conversion cost, then the most
// exact arguments, then the fewest defaults used, then a non-const method
// over a const one; the first of equals stays chosen and the choice is
// flagged ambiguous. `argument_names` (one per
// argument, empty for a positional one) may be null.
OverloadChoice select_overload(const std::vector<const FunctionInfo*>& candidates,
                               const std::vector<ExprResult>& arguments, const CompilationModel& model,
                               const std::vector<std::string>* argument_names = nullptr);

// A dictionary's value converts for a parameter of another type only where the function has no
// overloads: true when the choice, made among overloads, would convert one of `arguments` so.
bool converts_dictionary_value_among_overloads(const OverloadChoice& choice, const std::vector<ExprResult>& arguments);

} // namespace ZOQ::Compiler
