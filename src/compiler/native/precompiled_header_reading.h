#pragma once

#include <memory>

namespace clang {
class CompilerInstance;
class FrontendAction;
} // namespace clang

namespace ZOQ::Compiler {

// Executes the action on a unit that includes a precompiled header, reading
// the header through a source that skips work a single header never needs;
// the compiled result is the same as the action's own.
bool execute_reading_header(clang::CompilerInstance& compiler, std::unique_ptr<clang::FrontendAction> action);

} // namespace ZOQ::Compiler
