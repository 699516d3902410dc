#pragma once

#include <string>
#include <vector>

namespace clang {
class CodeGenOptions;
class CompilerInstance;
} // namespace clang

namespace llvm {
class Module;
}

namespace ZOQ::Compiler {

// Code generation gives every function and call it emits one attribute
// "no-builtin-<name>" for each -fno-builtin-<name> of the compile, a cost that
// grows with their product. While the names are deferred it gives them one
// stand-in attribute instead, and expand_no_builtin_attributes then puts the
// full set in its place, so that the module is the one code generation makes.

// Called once the compile's builtins are set up (the names take library
// functions out of them then) and before the unit is parsed, after which code
// generation reads the names only to attach them: returns the names it defers.
std::vector<std::string> defer_no_builtin_attributes(clang::CompilerInstance& compiler);

// Gives the compile its names back.
void restore_no_builtin_attributes(clang::CompilerInstance& compiler, std::vector<std::string> names);

// Replaces the stand-in of every function and call with the names' attributes.
void expand_no_builtin_attributes(llvm::Module& module, const std::vector<std::string>& names);

// Has the compile's own back end expand them when its pipeline starts, until
// the returned count of callbacks is restored; names must live until then.
size_t expand_no_builtin_attributes_in_backend(clang::CodeGenOptions& options, const std::vector<std::string>& names);

} // namespace ZOQ::Compiler
