#pragma once

#include <set>
#include <string>
#include <utility>

namespace ZOQ::Compiler {

struct DeclarationIndex;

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

} // namespace ZOQ::Compiler
