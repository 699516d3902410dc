#include "driver/phases/native_compilation.h"

#include "driver/cli/application_options.h"
#include "driver/cli/application_services.h"
#include "driver/desktop/desktop_dialogs.h"
#include "native/compiler_driver_mode.h"
#include "native/native_build.h"

namespace ZOQ::Compiler {

std::string native_failure_report(const std::string& native_text, std::span<const FunctionSpan> spans, bool keep_cpp,
                                  const std::filesystem::path& inspection_path) {
    std::string report = annotate_native_diagnostics(native_text, spans);
    if (!report.empty() && report.back() != '\n') report += '\n';
    if (keep_cpp)
        return report +
               "Native compilation failed. Generated C++ inspection location: " + inspection_path.generic_string();
    return report + "Native compilation failed.";
}

bool read_compiler_settings(BuildRecords& build) {
    const Poco::Util::AbstractConfiguration& config = build.config;
    const Result<NativeBuildSettings> settings = validate_compiler_settings(
        uint32_t(config_integer(config, "compiler.jobs", 0)), config.getString("compiler.optimization", "3"),
        config_integer(config, "compiler.memory_per_job", 2000), uint32_t(config_integer(config, "compiler.units", 0)),
        config.getString("compiler.priority", "low"));
    if (!settings) {
        report_compilation_error("error: " + settings.error());
        return false;
    }
    build.native.settings = *settings;
    return true;
}

bool reuse_linked_program(BuildRecords& build) {
    report_progress(U"Preparing native compilation...");
    return Linker::ReuseLinkedProgram(build.native.linked, build.preprocessed.lib_cpp_files,
                                      build.product.partial_executable.generic_string(), !build.release, build.console,
                                      build.requested_plugins, build.target, build.native.settings);
}

bool compile_native_program(BuildRecords& build) {
    Linker::GeneratedProgram& input = build.generation.native_input;
    input.name = build.product.layout.base_name;
    input.keep_cpp = build.keep_cpp;
    input.lib_cpp = build.preprocessed.lib_cpp_files;
    report_progress(U"Preparing native compilation...");
    const Result<std::string> compiled =
        Linker::CompileProgram(input, build.product.partial_executable.generic_string(), !build.release, build.console,
                               build.requested_plugins, build.target, build.native.settings, &build.native.linked);
    if (compiled) return true;
    const std::filesystem::path inspection =
        build.product.executable.parent_path() / (build.product.layout.base_name + ".generated.cpp");
    report_compilation_error(
        native_failure_report(compiled.error(), build.generation.function_spans, build.keep_cpp, inspection));
    return false;
}

} // namespace ZOQ::Compiler
