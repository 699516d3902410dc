#pragma once

// The host function entries and directive lines through which run-time
// modules create objects of the program's shared classes (factories) and
// call their methods (adapters).

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "backend/program_declarations.h"

namespace ZOQ::Compiler {

struct GenerationContext;

struct SourceEntries {
    std::string entries;    // host function table lines
    std::string directives; // "//@zoq-source-factory" and "//@zoq-source-method" lines
    std::set<std::pair<std::string, std::string>> constructor_arrays; // script array type, C++ parameter type
};

// A function that no host entry can forward: an `auto` type or a `?` parameter.
bool auto_or_optional(const IrFunction& function);

// Appends the factories and method adapters of one class; each takes the
// next function `number`.
void write_source_class(const ClassDeclaration& record, const std::string& path, int32_t& number, SourceEntries& out,
                        GenerationContext& context);

} // namespace ZOQ::Compiler
