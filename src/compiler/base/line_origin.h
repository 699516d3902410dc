#pragma once

#include <cstdint>
#include <string>

#include "base/shared_name.h"

namespace ZOQ::Compiler {

// Where one line of the preprocessed text was written. Entry i - 1 of a
// vector of these describes line i of the preprocessed text.
struct LineOrigin {
    SharedName file;
    int32_t line = 0;
};

} // namespace ZOQ::Compiler
