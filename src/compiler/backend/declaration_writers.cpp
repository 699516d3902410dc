#include "backend/declaration_writers.h"

#include "backend/variable_emitter.h"

namespace ZOQ::Compiler {

DeclarationWriters program_declaration_writers() {
    DeclarationWriters writers;
    writers.global = [](IrStatement& variable, GenerationContext& context) {
        return emit_global_definition(variable, context);
    };
    return writers;
}

} // namespace ZOQ::Compiler
