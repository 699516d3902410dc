#pragma once

#include "driver/phases/build_records.h"

#include <functional>
#include <string>

namespace ZOQ::Compiler {

// The phases of build_program, in their order. Each takes the records it
// reads (const) and those it fills; one that returns false stops the build,
// with the script diagnostics in `diagnostics` (other failures it reports
// itself).
bool resolve_build_target(const BuildSettings& settings, TargetInfo& target, DiagnosticLists& diagnostics);
bool run_preprocessing(const BuildSettings& settings, const TargetInfo& target, SourceRecords& source,
                       DiagnosticLists& diagnostics);
// The requested plugins by their manifests; problems join the preprocessing
// diagnostics.
void resolve_plugin_requests(const BuildSettings& settings, const TargetInfo& target, SourceRecords& source);
// The interface files of the requested plugins, analysed for the program.
bool read_plugin_interfaces(const BuildSettings& settings, SourceRecords& source, DiagnosticLists& diagnostics);
// Moves the program text out of the preprocessor's result and parses it;
// with a scripting API library, the appended glue's declarations are its.
bool parse_program_text(const BuildSettings& settings, const GenerationResult& generation, SourceRecords& source,
                        FrontEndResult& front_end, DiagnosticLists& diagnostics);
bool analyse_program_phase(const BuildSettings& settings, const SourceRecords& source, FrontEndResult& front_end,
                           DiagnosticLists& diagnostics);
// The stack-profile tables of the program, measured by subscripts when the
// logical script stack is limited.
bool measure_stack_phase(const BuildSettings& settings, const SourceRecords& source, const FrontEndResult& front_end,
                         StackMeasurement& stack, DiagnosticLists& diagnostics);
// Builds the declaration index and requires a main function.
bool index_program(const BuildSettings& settings, const FrontEndResult& front_end, GenerationResult& generation,
                   DiagnosticLists& diagnostics);
// Names what analysis and generation read in build.generation_key and, when
// an earlier build under that key kept its C++, takes it into
// build.generation.native_input: true then, and both can be skipped. The key
// covers every input of the build. When the entry also recorded its link,
// only that record is read (build.native.linked) and the texts are left
// pending.
bool reuse_generated_program(BuildRecords& build);
// Reads the texts left pending; false when their entry is damaged.
bool load_pending_texts(BuildRecords& build);
// Keeps build.generation.native_input under build.generation_key for the
// next build, before the native build takes the texts; false when they are
// not kept.
bool keep_generated_texts(const BuildRecords& build);
// Keeps the record of the build's link beside its texts.
void keep_linked_program(const BuildRecords& build);
// Removes the kept texts of a build that failed or warned, and their record.
void forget_generated_texts(const BuildRecords& build);
// C++ generation into generation.native_input.
bool generate_program_phase(const BuildSettings& settings, const TargetInfo& target, const SourceRecords& source,
                            const FrontEndResult& front_end, const StackMeasurement& stack,
                            GenerationResult& generation, DiagnosticLists& diagnostics);
bool prepare_staging(const BuildSettings& settings, const TargetInfo& target, ProductRecords& product);
bool check_build_assets(const TargetInfo& target, SourceRecords& source, ProductRecords& product,
                        DiagnosticLists& diagnostics);
bool store_embedded_packs(const ProductRecords& product);
bool install_executable(const ProductRecords& product);
bool copy_runtime_libraries(const BuildSettings& settings, const TargetInfo& target, const SourceRecords& source,
                            const ProductRecords& product);
bool copy_build_assets(const BuildSettings& settings, const TargetInfo& target, const ProductRecords& product);
// A bundle's archive; `output_location` names it.
bool write_product_archive(const BuildSettings& settings, const TargetInfo& target, const ProductRecords& product,
                           std::string& output_location);
// The signed APK (and release bundle) of an Android build, then the offer
// to install it on a connected device. Compiles the program again for the
// other architectures, so it takes all the records.
bool package_android_application(BuildRecords& build);
// Removes the temporary bundle folder and what the build left partial, and
// releases the output lock.
void finish_build(ProductRecords& product);

// Appends the native UI script when the text names native_form as a word.
void append_native_ui_script(PreprocessResult& result, const std::string& script);

// The phases that the compiler proper provides: analysis (with the
// declaration index and the main check), C++ generation, and the native
// compile and link into build.product.executable. Tests may replace them.
struct CompilerPhases {
    std::function<bool(BuildRecords&)> analyse;
    std::function<bool(BuildRecords&)> generate;
    std::function<bool(BuildRecords&)> compile_native;
    // An unchanged program's C++ comes from the compiler cache; tests that
    // replace the phases turn this off.
    bool reuse_generated = true;
};

CompilerPhases& compiler_phases();

// Runs one phase and reports the diagnostics it returned.
bool run_phase(BuildRecords& build, const std::function<bool(BuildRecords&)>& phase);

} // namespace ZOQ::Compiler
