// The option lines and the leading sections of the host declaration script.
#include "backend/host_glue/host_module.h"
#include "backend/host_glue/host_script_declarations.h"
#include "registry/compiler_options.h"

namespace ZOQ::Compiler {

std::string host_option_lines() {
    std::string text;
    for (const EngineProperty& property : compiler_options().engine_properties)
        text += "//@zoq-option " + property.name + " " + std::to_string(property.value) + "\n";
    return text;
}

std::string host_declaration_sections(const HostDeclarationLists& lists, bool scripting_api) {
    std::string text;
    for (const std::vector<DeclarationText>* records : {&lists.shared_declarations, &lists.funcdefs})
        for (const DeclarationText& record : *records)
            text += "//@zoq-section " + host_section_name(record.path, record.name) + "\n" +
                    open_namespace_blocks(record.path) + record.text + "\n" + close_namespace_blocks(record.path);
    if (scripting_api) return text;
    for (const PathRecord<IrFunction>& import : lists.imported_functions)
        text += "//@zoq-section zoq.import." + std::to_string(import.record->import_index) + "\n" +
                open_namespace_blocks(import.path) + import.record->import_declaration + "\n" +
                close_namespace_blocks(import.path);
    return text;
}

} // namespace ZOQ::Compiler
