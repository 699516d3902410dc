#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace ZOQ::Compiler {

// Statement-tick positions of one node, filled by the statement-flow walk
// and shared with the back end's records, which never change it. Slots 0 to 4
// belong to statements, 4 and 5 to function and lambda bodies; a function or
// lambda also records the position of its entry tick.
struct NativeStatementCues {
    using Position = std::pair<int32_t, int32_t>; // line, column
    std::array<std::vector<Position>, 7> slots;
    int32_t entry_line = 0;
    int32_t entry_column = 0;
};

} // namespace ZOQ::Compiler
