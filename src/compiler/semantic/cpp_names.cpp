#include "semantic/cpp_names.h"

#include <unordered_set>

#include "frontend/ast.h"
#include "frontend/cpp_identifier.h"
#include "registry/api_rows.h"
#include "registry/c_library_names.h"
#include "registry/module_namespaces.h"
#include "semantic/compilation_model.h"
#include "semantic/scoped_lookup.h"

namespace ZOQ::Compiler {
namespace {

std::string namespace_path(const std::string& qualified, std::string& last) {
    std::string path;
    size_t start = 0;
    for (size_t cut = qualified.find("::"); cut != std::string::npos; cut = qualified.find("::", start)) {
        path += mangle_namespace(to_cpp_identifier(qualified.substr(start, cut - start))) + "::";
        start = cut + 2;
    }
    last = qualified.substr(start);
    return path;
}

// The SDK declares engine functions under their script names, which a script
// function may overload.
const std::unordered_set<std::string>& engine_function_names() {
    static const std::unordered_set<std::string> names = [] {
        std::unordered_set<std::string> found;
        for (const ApiFunction& row : global_function_table()) found.insert(row.name);
        return found;
    }();
    return names;
}

} // namespace

bool collides_with_c_library_name(const std::string& name) {
    return is_c_library_name(name) || engine_function_names().count(name) || qualify_api_name(name) != name;
}

bool takes_function_name_apart(const CompilationModel& model, const std::string& qualified_name) {
    const bool global = qualified_name.find("::") == std::string::npos;
    return (global && collides_with_c_library_name(qualified_name)) || model.namespace_names.count(qualified_name);
}

std::string function_cpp_name(const FunctionInfo& function, const CompilationModel& model) {
    const bool free_function = !function.is_api && function.owner.empty();
    // The script's main is defined as zoq_main, beside the program's own main.
    if (free_function && function.name == "main") return "::zoq_main";
    if (function.is_api) return "::" + to_cpp_identifier(function.name);
    if (function.declaration_node && !function.declaration_node->analysis->owner_cpp_path.empty())
        return "::" + function.declaration_node->analysis->owner_cpp_path +
               "::" + to_cpp_identifier(unqualified_name(function.name));
    std::string last;
    const std::string path = namespace_path(function.name, last);
    if (free_function && takes_function_name_apart(model, function.name)) return "::" + path + "zoq_function_" + last;
    return "::" + path + to_cpp_identifier(last);
}

std::string type_cpp_name_apart(const CompilationModel& model, const std::string& qualified_name) {
    const std::string name = unqualified_name(qualified_name);
    const bool taken = collides_with_c_library_name(name) || model.namespace_names.count(qualified_name);
    return taken ? "zoq_type_" + name : std::string();
}

std::string global_variable_cpp_name(const std::string& qualified_name) {
    std::string last;
    const std::string path = namespace_path(qualified_name, last);
    const bool reserved = is_c_library_name(last);
    return path + (reserved ? "zoq_global_" + last : to_cpp_identifier(last));
}

std::string global_variable_cpp_name(const std::string& qualified_name, const CompilationModel& model) {
    std::string last;
    const std::string path = namespace_path(qualified_name, last);
    return path + global_variable_own_cpp_name(qualified_name, model);
}

std::string global_variable_own_cpp_name(const std::string& qualified_name, const CompilationModel& model) {
    if (model.namespace_names.count(qualified_name)) return "zoq_global_" + unqualified_name(qualified_name);
    return unqualified_name(global_variable_cpp_name(qualified_name));
}

} // namespace ZOQ::Compiler
