#include "bridge/bridge_names.h"

#include "registry/api_declaration.h"

#include <cctype>

namespace ZOQ::Compiler {

bool is_operator_name(const std::string& name) {
    return name.size() > 2 && name.starts_with("op") && std::isupper(static_cast<unsigned char>(name[2]));
}

std::string last_name_component(const std::string& name) {
    size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

bool strip_const_prefix(std::string& text) {
    if (!text.starts_with("const ")) return false;
    text = trim_blanks(std::string_view(text).substr(6));
    return true;
}

} // namespace ZOQ::Compiler
