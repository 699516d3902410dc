#pragma once

#include <string>
#include <vector>

#include "frontend/preprocess_file.h"

namespace ZOQ::Compiler {

// Evaluates the file's `define`, `if`, `if_not` and `endif` lines: flags the
// consumed lines `directive`, clears `active` on skipped ones and adds the
// defined symbols to the context. A failed condition that reaches the end of
// the file gets a warning.
void run_conditional_pass(PreprocessorContext& context, std::vector<SourceLine>& lines, PreprocessResult& result,
                          const std::string& file);

} // namespace ZOQ::Compiler
