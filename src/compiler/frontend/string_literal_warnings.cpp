/*
 * Creates the table on the first call; later calls return the same one.
 */
#include "frontend/string_literal_warnings.h"

namespace ZOQ::Compiler {

std::map<StringLiteralPosition, std::vector<std::string>>& string_literal_warnings() {
    static std::map<StringLiteralPosition, std::vector<std::string>> table;
    return table;
}

} // namespace ZOQ::Compiler
