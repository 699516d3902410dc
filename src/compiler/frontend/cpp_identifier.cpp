#include "frontend/cpp_identifier.h"

#include <unordered_set>

#include "base/cpp_keywords.h"
#include "registry/module_namespaces.h"

namespace ZOQ::Compiler {
namespace {

// Names the C and POSIX libraries declare at global scope.
const std::unordered_set<std::string_view>& c_library_names() {
    static const std::unordered_set<std::string_view> names = {
        "stdin", "stdout", "stderr", "errno", "stat", "tm",     "timespec",    "timeval", "gamma", "j0",    "j1",
        "jn",    "y0",     "y1",     "yn",    "drem", "finite", "significand", "scalb",   "exp10", "pow10", "sincos"};
    return names;
}

} // namespace

std::string to_cpp_identifier(std::string_view name) {
    size_t scope = name.size() >= 2 ? name.rfind("::") : std::string_view::npos;
    if (scope != std::string_view::npos)
        return mangle_namespace(name.substr(0, scope)) + "::" + to_cpp_identifier(name.substr(scope + 2));
    if (name != "this" && (is_cpp_keyword(name) || c_library_names().count(name)))
        return "zoq_identifier_" + std::string(name);
    return std::string(name);
}

} // namespace ZOQ::Compiler
