#include "backend/declaration_writers.h"

#include "backend/class_emitter.h"
#include "backend/function_emitter.h"
#include "backend/line_mapping.h"
#include "backend/type_emitter.h"
#include "backend/variable_emitter.h"

namespace ZOQ::Compiler {

DeclarationWriters program_declaration_writers() {
    DeclarationWriters writers;
    // A lambda in the initialiser maps its lines to the script; the code after it is generated again.
    writers.global = [](IrStatement& variable, GenerationContext& context) {
        return with_generated_resume(emit_global_definition(variable, context));
    };
    writers.prototype = [](IrFunction& function, GenerationContext& context) {
        return emit_function_forward_declaration(function, false, context);
    };
    writers.forward_declaration = [](IrFunction& function, GenerationContext& context) {
        return emit_function_forward_declaration(function, true, context);
    };
    writers.definition = [](IrFunction& function, GenerationContext& context) {
        return emit_function_declaration(function, context);
    };
    writers.construction = [](ClassDeclaration& record, GenerationContext& context) {
        return emit_class_construction_definitions(record, context);
    };
    writers.methods = [](ClassDeclaration& record, GenerationContext& context) {
        return emit_class_construction_definitions(record, context) + emit_class_method_definitions(record, context);
    };
    writers.method = [](IrFunction& method, ClassDeclaration& record, GenerationContext& context) {
        return emit_method_definition(method, record, context);
    };
    writers.script_class = [](ClassDeclaration& record, GenerationContext& context) {
        return emit_script_class(record, context);
    };
    writers.type = [](TypeDeclaration& record, GenerationContext& context) {
        return emit_type_declaration(record, context);
    };
    return writers;
}

} // namespace ZOQ::Compiler
