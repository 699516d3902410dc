#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "backend/program_declarations.h"

namespace ZOQ::Compiler {

struct GenerationContext;

// The program split into translation units.
struct ProgramUnits {
    std::string header_text;
    std::string first_unit;
    std::vector<std::string> units; // further unit texts
    std::string main_text;
    uint64_t unit_count = 0; // as requested
};

// What program generation hands to the main-unit emitter.
struct ProgramEmission {
    const std::vector<ProgramDeclaration>& declarations;
    bool auto_chdir = false;
    bool console = false;
    GenerationContext& context;
    std::set<std::string> macro_names = {}; // script names that must not stand for system macros
};

// Writes the program's C++ from the declaration tree. A missing record found
// while writing is thrown as a std::logic_error and becomes a diagnostic.
class MainUnitEmitter {
public:
    virtual ~MainUnitEmitter() = default;

    // The whole program as one text.
    virtual std::string emit_program_text(const ProgramEmission& emission) = 0;

    // The program as a main unit and, for a large program, a header and
    // further units; `units` 0 lets the emitter choose.
    virtual ProgramUnits emit_program_units(const ProgramEmission& emission, const std::string& header_name,
                                            uint64_t units) = 0;
};

} // namespace ZOQ::Compiler
