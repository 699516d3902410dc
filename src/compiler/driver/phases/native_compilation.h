#pragma once

#include "driver/phases/build_records.h"
#include "driver/phases/diagnostics_report.h"

#include <filesystem>
#include <span>
#include <string>

namespace ZOQ::Compiler {

// Checks the "compiler." settings and keeps the ones the native build reads
// in native.settings; a bad value is reported as a compilation error.
bool read_compiler_settings(const BuildSettings& settings, NativeResult& native);

// Completes the program's native build input (name, keep-C++ flag, lib_cpp
// list) and compiles and links it into product.partial_executable; a failure is
// reported as a compilation error, with the script functions of the syntax tree.
bool compile_native_program(const BuildSettings& settings, const TargetInfo& target, const SourceRecords& source,
                            const FrontEndResult& front_end, const NativeResult& native, const ProductRecords& product,
                            GenerationResult& generation);

// The report of a failed native compilation: the compiler's text with the
// script functions put in, a line end, and the closing sentence, which names
// the inspection copy when the C++ is kept.
std::string native_failure_report(const std::string& native_text, std::span<const FunctionSpan> spans, bool keep_cpp,
                                  const std::filesystem::path& inspection_path);

} // namespace ZOQ::Compiler
