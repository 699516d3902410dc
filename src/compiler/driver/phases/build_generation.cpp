#include "backend/cpp_backend.h"
#include "backend/main_unit.h"
#include "bridge/bridge_output.h"
#include "driver/cli/application_options.h"
#include "driver/desktop/desktop_dialogs.h"
#include "driver/phases/build_phases.h"
#include "driver/phases/diagnostics_report.h"
#include "native/content_hash.h"
#include "semantic/global_initializer_order.h"

namespace ZOQ::Compiler {

bool index_program(const BuildSettings& settings, const FrontEndResult& front_end, GenerationResult& generation,
                   DiagnosticLists& diagnostics) {
    report_progress(U"Generating native source...");
    generation.index = build_declaration_index(front_end.program, front_end.model);
    if (generation.index.has_main) return true;
    report_script_error(settings, diagnostics, "no executable 'main' function was found");
    return false;
}

namespace {

// The analysis' order of the globals' initialisers, for the back end.
GlobalInitializerOrdering initializer_ordering(const CompilationModel& model) {
    return [&model](const StatementList& program, const DeclarationIndex&, std::vector<Diagnostic>& diagnostics) {
        GlobalInitializationPlan plan;
        for (const auto& [declaration, facts] : order_global_initializers(program, model, diagnostics))
            plan[declaration] = {uint64_t(facts.init_order), facts.trivially_initialized};
        return plan;
    };
}

// The names the program declares, and not its bodies.
void add_declarations(ContentHash& seed, const DeclarationIndex& index) {
    for (const IndexClass& type : index.classes) seed.add(type.name + '\n');
    for (const IndexGlobal& global : index.globals) seed.add(global.name + '\n');
    for (const IrFunction& function : index.functions)
        seed.add(function.class_cpp_name + "::" + function.cpp_name + ' ' + function.return_type + '\n');
}

} // namespace

bool generate_program_phase(const BuildSettings& settings, const TargetInfo& target, const SourceRecords& source,
                            const FrontEndResult& front_end, const StackMeasurement& stack,
                            GenerationResult& generation, DiagnosticLists& diagnostics) {
    CppMainUnit emitter(program_declaration_writers());
    BackendRequest request;
    request.program = &front_end.program;
    request.model = &front_end.model;
    request.index = &generation.index;
    request.emitter = &emitter;
    request.order_global_initializers = initializer_ordering(front_end.model);
    request.auto_chdir = !source.preprocessed.no_auto_chdir;
    request.console = source.console;
    request.release = settings.release;
    // Only the plugin of run-time script modules defines ZOQ_DYNAMIC_SCRIPTING.
    request.dynamic_scripting = contains_name(source.requested_plugins, "subscripts");
    request.units = uint64_t(config_integer(settings.config, "compiler.units", 0));
    // Each literal's key follows the program's declarations and its own
    // text, so that an unchanged program gives the same text and an edited
    // body changes only the texts that hold what changed: their objects, the
    // literal table's among them, come from the compiler cache.
    ContentHash seed;
    add_declarations(seed, generation.index);
    seed.add(target_name(target) + (source.console ? "-console" : "-window"));
    request.literal_seed = uint32_t(seed.value() ^ (seed.value() >> 32));
    request.literal_keys_by_text = true;
    if (!stack.tables.empty()) {
        request.stack_profiles = &stack.profiles;
        request.lambda_stack_profiles = &stack.anonymous;
        request.stack_profile_text = stack.tables;
    }
    GeneratedProgram generated = CppBackend().generate_program(request);
    if (!generated.ok) {
        for (Diagnostic& diagnostic : generated.diagnostics)
            if (diagnostic.file.empty()) diagnostic.file = settings.script_path;
        diagnostics.push_back(std::move(generated.diagnostics));
        return false;
    }
    // A divided program is compiled by its units alone.
    if (generated.unit_texts.empty()) generation.native_input.main_text = std::move(generated.main_text);
    generation.native_input.header_text = std::move(generated.header_text);
    generation.native_input.units = std::move(generated.unit_texts);
    return true;
}

} // namespace ZOQ::Compiler
