#include "frontend/cpp_identifier.h"

#include <unordered_set>

#include "registry/module_namespaces.h"

namespace ZOQ::Compiler {
namespace {

const std::unordered_set<std::string_view>& reserved_cpp_names() {
    static const std::unordered_set<std::string_view> names = {
        // C++ keywords and alternative tokens
        "alignas", "alignof", "and", "and_eq", "asm", "atomic_cancel", "atomic_commit", "atomic_noexcept", "auto",
        "bitand", "bitor", "bool", "break", "case", "catch", "char", "char8_t", "char16_t", "char32_t", "class",
        "compl", "concept", "const", "consteval", "constexpr", "constinit", "const_cast", "continue", "co_await",
        "co_return", "co_yield", "decltype", "default", "delete", "do", "double", "dynamic_cast", "else", "enum",
        "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int", "long",
        "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr", "operator", "or", "or_eq", "private",
        "protected", "public", "reflexpr", "register", "reinterpret_cast", "requires", "return", "short", "signed",
        "sizeof", "static", "static_assert", "static_cast", "struct", "switch", "synchronized", "template",
        "thread_local", "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using",
        "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
        // names the C and POSIX libraries declare at global scope
        "stdin", "stdout", "stderr", "errno", "stat", "tm", "timespec", "timeval", "gamma", "j0", "j1", "jn", "y0",
        "y1", "yn", "drem", "finite", "significand", "scalb", "exp10", "pow10", "sincos"};
    return names;
}

} // namespace

std::string to_cpp_identifier(std::string_view name) {
    size_t scope = name.size() >= 2 ? name.rfind("::") : std::string_view::npos;
    if (scope != std::string_view::npos)
        return mangle_namespace(name.substr(0, scope)) + "::" + to_cpp_identifier(name.substr(scope + 2));
    if (name != "this" && reserved_cpp_names().count(name)) return "zoq_identifier_" + std::string(name);
    return std::string(name);
}

} // namespace ZOQ::Compiler
