#pragma once

// The program's main translation unit: preamble and argument capture, the
// fatal start-up report and early runtime guard, the declaration sections and
// the program entry. The texts of single declarations come from the
// declaration writers.

#include <set>
#include <string>
#include <vector>

#include "backend/declaration_writers.h"
#include "backend/main_unit_emitter.h"

namespace ZOQ::Compiler {

struct CompilerOptions;

class CppMainUnit : public MainUnitEmitter {
public:
    explicit CppMainUnit(DeclarationWriters writers = {}) : writers_(std::move(writers)) {}
    std::string emit_program_text(const ProgramEmission& emission) override;
    ProgramUnits emit_program_units(const ProgramEmission& emission, const std::string& header_name,
                                    uint64_t units) override;

private:
    DeclarationWriters writers_;
};

// "#undef" lines for the names, so that the headers' macros do not replace them.
std::string macro_undefinitions(const std::set<std::string>& names);

// The header comment, includes, run-time limit lines and the
// ZOQ_Generated_Runtime namespace with the shared start-up (defined, or only
// declared for a unit linked with the SDK object) and the early runtime guard.
// The stack-profile text follows the stack line when max_stack_size is not 0.
std::string emit_runtime_preamble(bool console, bool auto_chdir, const CompilerOptions& options,
                                  const std::string& stack_profile = {});

// `zoq_program_entry` and the process entry for the top-level declarations.
std::string emit_program_entry(const std::vector<ProgramDeclaration>& declarations);

// The start-up every program shares (argument capture, fatal start-up report,
// the early runtime guard's work and the program entry) in namespace
// ZOQ_Generated_Runtime, for the SDK object: C++ that follows "api/zoq.hpp".
std::string shared_start_up_text();

} // namespace ZOQ::Compiler
