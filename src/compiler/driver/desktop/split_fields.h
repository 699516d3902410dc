#pragma once

#include <string>
#include <vector>

namespace ZOQ::Compiler {

// The fields of a text between separators, empty ones kept: "a||b" gives
// "a", "" and "b"; "" gives one empty field.
inline std::vector<std::string> split_fields(const std::string& text, char separator) {
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    for (std::string::size_type end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        fields.push_back(text.substr(start, end - start));
    fields.push_back(text.substr(start));
    return fields;
}

} // namespace ZOQ::Compiler
