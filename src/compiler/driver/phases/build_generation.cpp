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

bool index_program(BuildRecords& build) {
    report_progress(U"Generating native source...");
    build.generation.index = build_declaration_index(build.front_end.program, build.front_end.model);
    if (build.generation.index.has_main) return true;
    Diagnostic error;
    error.severity = Diagnostic::error;
    error.file = build.script_path;
    error.message = "no executable 'main' function was found";
    build.diagnostics.push_back(make_diagnostics({error}));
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

} // namespace

bool generate_program_phase(BuildRecords& build) {
    CppMainUnit emitter(program_declaration_writers());
    BackendRequest request;
    request.program = &build.front_end.program;
    request.model = &build.front_end.model;
    request.index = &build.generation.index;
    request.emitter = &emitter;
    request.order_global_initializers = initializer_ordering(build.front_end.model);
    request.auto_chdir = !build.preprocessed.no_auto_chdir;
    request.console = build.console;
    request.release = build.release;
    // Only the plugin of run-time script modules defines ZOQ_DYNAMIC_SCRIPTING.
    request.dynamic_scripting = contains_name(build.requested_plugins, "subscripts");
    request.units = uint64_t(config_integer(build.config, "compiler.units", 0));
    // The literal keys follow the program, so that an unchanged program gives
    // the same text and its objects come from the compiler cache.
    ContentHash seed;
    seed.add(build.preprocessed.text);
    seed.add(target_name(build.target) + (build.console ? "-console" : "-window"));
    request.literal_seed = uint32_t(seed.value() ^ (seed.value() >> 32));
    if (!build.stack.tables.empty()) {
        request.stack_profiles = &build.stack.profiles;
        request.lambda_stack_profiles = &build.stack.anonymous;
        request.stack_profile_text = build.stack.tables;
    }
    GeneratedProgram generated = CppBackend().generate_program(request);
    if (!generated.ok) {
        for (Diagnostic& diagnostic : generated.diagnostics)
            if (diagnostic.file.empty()) diagnostic.file = build.script_path;
        build.diagnostics.push_back(std::move(generated.diagnostics));
        return false;
    }
    // A divided program is compiled by its units alone.
    if (generated.unit_texts.empty()) build.generation.native_input.main_text = std::move(generated.main_text);
    build.generation.native_input.header_text = std::move(generated.header_text);
    build.generation.native_input.units = std::move(generated.unit_texts);
    // The syntax tree, the model and the index have no reader after this
    // phase: the native compile has their memory.
    collect_function_spans(build.front_end.program, build.generation.function_spans);
    build.front_end = {};
    build.generation.index = {};
    return true;
}

} // namespace ZOQ::Compiler
