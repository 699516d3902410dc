#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/declaration_index.h"
#include "backend/generation_context.h"
#include "backend/global_initialization.h"
#include "backend/stack_profiles.h"
#include "base/diagnostic.h"

namespace ZOQ::Compiler {

class MainUnitEmitter;

struct BackendRequest {
    const StatementList* program = nullptr;
    const CompilationModel* model = nullptr;
    DeclarationIndex* index = nullptr;
    MainUnitEmitter* emitter = nullptr;
    GlobalInitializerOrdering order_global_initializers; // none: globals keep their source order
    bool auto_chdir = true;
    bool console = false;
    bool release = false;                 // protect string literals
    bool scripting_api = false;           // the runtime scripting API library: no main needed
    bool dynamic_scripting = true;        // the build defines ZOQ_DYNAMIC_SCRIPTING: the host glue is written
    uint64_t units = 0;                   // requested unit count, 0 lets the emitter choose
    std::optional<uint32_t> literal_seed; // deterministic literal key material
    bool literal_keys_by_text = false;    // each literal's drawn from the seed and its own text
    // The measured stack: table names per declaration and per anonymous
    // function, and the tables that follow the main unit's stack line.
    const DeclarationStackProfiles* stack_profiles = nullptr;
    const LambdaStackProfiles* lambda_stack_profiles = nullptr;
    std::string stack_profile_text;
};

struct GeneratedProgram {
    bool ok = false;
    std::string main_text;
    std::string header_text;             // unit mode with several units only
    std::vector<std::string> unit_texts; // likewise
    std::vector<Diagnostic> diagnostics;
};

class NativeBackend {
public:
    virtual ~NativeBackend() = default;
    virtual int kind() const = 0;
    virtual const char* name() const = 0;
    virtual GeneratedProgram generate_program(const BackendRequest& request) = 0;
};

// Checks the lowered bodies, orders the global initialisers, runs the
// declaration passes and has the main-unit emitter write the program.
class CppBackend : public NativeBackend {
public:
    int kind() const override { return 0; }
    const char* name() const override { return "cpp"; }
    GeneratedProgram generate_program(const BackendRequest& request) override;
};

// False when the body holds an unsupported statement or expression.
bool is_supported_body(const IrStatement& body);
bool is_supported_expression(const IrExpression& expression);

} // namespace ZOQ::Compiler
