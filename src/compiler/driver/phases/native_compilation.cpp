/*
 * Carries a build from its settings to a linked partial executable. The settings are validated
 * into the native result first, since both reusing a linked program and compiling a new one read
 * them from there. Failures are reported here and reach the caller as false.
 */
#include "driver/phases/native_compilation.h"

#include "driver/cli/application_options.h"
#include "driver/cli/application_services.h"
#include "driver/desktop/desktop_dialogs.h"
#include "native/compiler_driver_mode.h"
#include "native/native_build.h"

namespace ZOQ::Compiler {

std::string native_failure_report(const std::string& native_text, std::span<const FunctionSpan> spans, bool keep_cpp,
                                  const std::filesystem::path& inspection_path) {
    // The spans tie places in the compiler's text to script functions. The line end added below
    // keeps the closing sentence on its own line, and an empty text gets none, so the report does
    // not open with a blank line.
    std::string report = annotate_native_diagnostics(native_text, spans);
    if (!report.empty() && report.back() != '\n') report += '\n';
    if (keep_cpp)
        return report +
               "Native compilation failed. Generated C++ inspection location: " + inspection_path.generic_string();
    return report + "Native compilation failed.";
}

bool read_compiler_settings(const BuildSettings& build_settings, NativeResult& native) {
    const Poco::Util::AbstractConfiguration& config = build_settings.config;
    // Absent settings fall back to the defaults given here, for example optimization "3" and
    // priority "low", and pass through the same validation as written ones.
    const Result<NativeBuildSettings> settings = validate_compiler_settings(
        uint32_t(config_integer(config, "compiler.jobs", 0)), config.getString("compiler.optimization", "3"),
        config_integer(config, "compiler.memory_per_job", 2000), uint32_t(config_integer(config, "compiler.units", 0)),
        config.getString("compiler.priority", "low"));
    if (!settings) {
        report_compilation_error("error: " + settings.error());
        return false;
    }
    // Reached only with valid values; after a failure native.settings keeps what it held before.
    native.settings = *settings;
    return true;
}

// Hands over the same executable path, debug flag, console flag, plugins, target and settings as
// compile_native_program, so the record in native.linked is judged against the build that would
// otherwise run.
bool reuse_linked_program(const BuildSettings& settings, const TargetInfo& target, const SourceRecords& source,
                          const NativeResult& native, const ProductRecords& product) {
    report_progress(U"Preparing native compilation...");
    return Linker::ReuseLinkedProgram(native.linked, source.preprocessed.lib_cpp_files,
                                      product.partial_executable.generic_string(), !settings.release, source.console,
                                      source.requested_plugins, target, native.settings);
}

bool compile_native_program(const BuildSettings& settings, const TargetInfo& target, const SourceRecords& source,
                            NativeResult& native, const ProductRecords& product, GenerationResult& generation) {
    // A reference, so the name, flag and list set below land in the generation result itself.
    // Except for Android the value is then moved into the compile call, so code that still needs
    // the texts has to read them before this function runs.
    Linker::GeneratedProgram& input = generation.native_input;
    input.name = product.layout.base_name;
    input.keep_cpp = settings.keep_cpp;
    input.lib_cpp = source.preprocessed.lib_cpp_files;
    report_progress(U"Preparing native compilation...");
    // The native build takes the texts; an Android build compiles them again for its other architectures.
    const Result<std::string> compiled = Linker::CompileProgram(
        target.os == os_android ? input : std::move(input), product.partial_executable.generic_string(),
        !settings.release, source.console, source.requested_plugins, target, native.settings, &native.linked);
    if (compiled) return true;
    // For base name "game" this is game.generated.cpp beside the final executable, not beside the
    // partial one.
    const std::filesystem::path inspection =
        product.executable.parent_path() / (product.layout.base_name + ".generated.cpp");
    // The function spans are a separate member of the generation result, so they are still there
    // after the native input was moved.
    report_compilation_error(
        native_failure_report(compiled.error(), generation.function_spans, settings.keep_cpp, inspection));
    return false;
}

} // namespace ZOQ::Compiler
