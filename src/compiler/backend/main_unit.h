#pragma once

// The program's main translation unit: preamble and argument capture, the
// fatal start-up report and early runtime guard, the declaration sections and
// the program entry. The texts of single declarations come from the
// declaration writers; a writer that is not set stops the emission with
// "... is not part of this build".

#include <functional>
#include <string>
#include <vector>

#include "backend/main_unit_emitter.h"

namespace ZOQ::Compiler {

struct CompilerOptions;

struct DeclarationWriters {
    std::function<std::string(IrFunction&, GenerationContext&)> prototype;           // without default arguments
    std::function<std::string(IrFunction&, GenerationContext&)> forward_declaration; // with default arguments
    std::function<std::string(IrFunction&, GenerationContext&)> definition;          // a free function's definition
    std::function<std::string(IrStatement&, GenerationContext&)> global;    // one global variable's definition
    std::function<std::string(ClassDeclaration&, GenerationContext&)> script_class;
    std::function<std::string(ClassDeclaration&, GenerationContext&)> methods; // out-of-class method definitions
    std::function<std::string(TypeDeclaration&, GenerationContext&)> type;
};

class CppMainUnit : public MainUnitEmitter {
public:
    explicit CppMainUnit(DeclarationWriters writers = {}) : writers_(std::move(writers)) {}
    std::string emit_program_text(const ProgramEmission& emission) override;
    ProgramUnits emit_program_units(const ProgramEmission& emission, const std::string& header_name,
                                    uint64_t units) override;

private:
    DeclarationWriters writers_;
};

// The header comment, includes, run-time limit lines and the
// ZOQ_Generated_Runtime namespace with the argument capture, the fatal
// start-up report and the early runtime guard.
std::string emit_runtime_preamble(bool console, bool auto_chdir, const CompilerOptions& options);

// `zoq_program_entry` and the process entry for the top-level declarations.
std::string emit_program_entry(const std::vector<ProgramDeclaration>& declarations);

} // namespace ZOQ::Compiler
