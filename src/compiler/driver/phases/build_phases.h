#pragma once

#include "driver/phases/build_records.h"

#include <functional>
#include <string>

namespace ZOQ::Compiler {

// The phases of build_program, in their order. Each returns false when the
// build cannot go on, with the script diagnostics in build.diagnostics (other
// failures it reports itself).
bool resolve_build_target(BuildRecords& build);
bool run_preprocessing(BuildRecords& build);
// The requested plugins by their manifests; problems join the preprocessing
// diagnostics.
void resolve_plugin_requests(BuildRecords& build);
// The interface files of the requested plugins, analysed for the program.
bool read_plugin_interfaces(BuildRecords& build);
bool parse_program_text(BuildRecords& build);
bool analyse_program_phase(BuildRecords& build);
// The stack-profile tables of the program, measured by subscripts when the
// logical script stack is limited.
bool measure_stack_phase(BuildRecords& build);
// Builds the declaration index and requires a main function.
bool index_program(BuildRecords& build);
// Names what analysis and generation read in build.generation_key and, when
// an earlier build under that key kept its C++, takes it into
// build.generation.native_input: true then, and both can be skipped. When
// the entry also recorded its link, only that record is read
// (build.native.linked) and the texts are left pending.
bool reuse_generated_program(BuildRecords& build);
// Reads the texts left pending; false when their entry is damaged.
bool load_pending_texts(BuildRecords& build);
// Keeps build.generation.native_input (when `texts`) and the record of its
// link under build.generation_key for the next build.
void keep_generated_program(const BuildRecords& build, bool texts);
// C++ generation into build.generation.native_input.
bool generate_program_phase(BuildRecords& build);
bool prepare_staging(BuildRecords& build);
bool check_build_assets(BuildRecords& build);
bool store_embedded_packs(BuildRecords& build);
bool install_executable(BuildRecords& build);
bool copy_runtime_libraries(BuildRecords& build);
bool copy_build_assets(BuildRecords& build);
bool write_product_archive(BuildRecords& build);
// The signed APK (and release bundle) of an Android build, then the offer
// to install it on a connected device.
bool package_android_application(BuildRecords& build);
// Removes the temporary bundle folder and what the build left partial, and
// releases the output lock.
void finish_build(BuildRecords& build);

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
