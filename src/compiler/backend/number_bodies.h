#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace ZOQ::Compiler {

struct DeclarationIndex;
struct IrExpression;
struct IrFunction;

// The script methods that cannot drop a handle, by the class that declares them: every method of the
// name, in every class, works on numbers alone (no calls, no objects, no handles). A call of one needs
// no handle held for it.
struct KeepFreeMethods {
    std::set<std::pair<std::string, std::string>> methods; // class (or interface) and method name

    bool contains(const std::string& class_name, const std::string& method) const {
        return methods.count({class_name, method}) > 0;
    }
};

KeepFreeMethods find_keep_free_methods(const DeclarationIndex& index);

// A global function on numbers alone whose only calls are of itself: its entry point keeps the
// function scope, and a body beside it takes the record of that scope and the script frames the
// thread may still open, so that a call of itself stores nothing but the line. `tail_calls` are the
// calls whose result the function returns with nothing that can fail after them. The body's name
// is "__zoq_recursion_" and the function's, with underscores added until it names nothing that
// `script_names` holds and no other body. When every statement of the body stands on one line, `line`
// is that line: the entry point stores it, and the levels store no line at all.
struct NumericRecursion {
    const IrFunction* function = nullptr;
    std::string body_name;
    std::set<const IrExpression*> tail_calls;
    int32_t line = 0;
};
using NumericRecursions = std::map<const IrFunction*, NumericRecursion>;

NumericRecursions find_numeric_recursions(const DeclarationIndex& index, const std::set<std::string>& script_names);

// Whether `call` calls `function` by its name, with its arguments as they stand.
bool is_self_call(const IrExpression& call, const IrFunction& function);

} // namespace ZOQ::Compiler
