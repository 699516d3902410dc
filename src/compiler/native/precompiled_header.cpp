#include "native/precompiled_header.h"

#include "native/content_hash.h"
#include "native/embedded_compiler.h"
#include "native/named_mutex.h"
#include "native/native_command_lines.h"
#include "native/thread_budget.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

const char* const temporary_suffix = ".tmp0";

bool regular_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Compiles into the temporary name ("-o" between the two argument parts) and
// moves the result into place.
bool compile_into(const std::string& driver, std::vector<std::string> arguments, const fs::path& output,
                  const std::vector<std::string>& after_output = {},
                  const std::vector<NativeSourceFile>& sources = {}) {
    const fs::path temporary = output.string() + temporary_suffix;
    arguments.push_back("-o");
    arguments.push_back(temporary.string());
    arguments.insert(arguments.end(), after_output.begin(), after_output.end());
    std::string ignored;
    if (run_embedded_compiler(driver, arguments, ignored, sources) != 0) return false;
    std::error_code error;
    fs::rename(temporary, output, error);
    return !error;
}

// The arguments but the console define, which the SDK does not read.
std::vector<std::string> without_console_define(const std::vector<std::string>& arguments) {
    std::vector<std::string> line;
    for (const std::string& argument : arguments)
        if (!argument.starts_with(console_define)) line.push_back(argument);
    return line;
}

// The header is built with its pending template instantiations done once in
// it, not again in every unit that includes it, and without strict
// floating-point exceptions: Clang drops the strict mark of the functions it
// instantiates inside a header (the std::string internals among them);
// unmarked, they cannot inline the strict helpers they call and stay
// out-of-line calls. Only the header's own code then ignores floating-point
// exception flags, which scripts cannot read.
std::vector<std::string> header_arguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> line;
    for (const std::string& argument : arguments)
        if (argument != "-ffp-exception-behavior=strict") line.push_back(argument);
    line.push_back("-fpch-instantiate-templates");
    return line;
}

// The SDK object: "api/zoq.hpp" compiled as a unit with the program's
// arguments, but with the plain runtime define, so that the definitions its
// units only declare are emitted here once; with the shared start-up, a
// source of the header followed by it.
std::vector<std::string> sdk_object_arguments(const std::vector<std::string>& arguments, const fs::path& source) {
    std::vector<std::string> line;
    for (const std::string& argument : arguments)
        line.push_back(argument == static_runtime_with_sdk_object ? "-DZOQ_STATIC_RUNTIME" : argument);
    line.insert(line.end(), {"-x", "c++", "-c", source.string()});
    return line;
}

std::vector<NativeSourceFile> sdk_object_sources(const fs::path& source, const fs::path& sdk_root,
                                                 const std::string& start_up) {
    if (start_up.empty()) return {};
    return {{source.string(), "#include \"" + (sdk_root / "api" / "zoq.hpp").generic_string() + "\"\n" + start_up}};
}

bool links_sdk_object(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), static_runtime_with_sdk_object) != arguments.end();
}

// The SDK object's in-memory unit also on disk, so that the file its debug
// information names exists; a failure only loses that.
void write_sdk_source(const fs::path& path, const std::vector<NativeSourceFile>& sources) {
    if (sources.empty() || regular_file(path)) return;
    const fs::path temporary = path.string() + "." + std::to_string(::getpid()) + ".tmp";
    std::error_code failed;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << sources.front().text;
        if (!out.flush()) {
            out.close();
            fs::remove(temporary, failed);
            return;
        }
    }
    fs::rename(temporary, path, failed);
    if (failed) fs::remove(temporary, failed);
}

} // namespace

std::string precompiled_header_key(const std::string& driver, const std::vector<std::string>& arguments, bool debug) {
    ContentHash hash;
    hash.add(driver);
    const unsigned char separator = 0xFF;
    for (const std::string& argument : without_console_define(arguments)) {
        hash.add(argument);
        hash.add(&separator, 1);
    }
    const std::string toolchain = fs::path(driver).parent_path().parent_path().filename().string();
    return std::string(debug ? "debug-" : "release-") + toolchain + "-" + hash.text();
}

Result<PrecompiledFiles> build_precompiled_header(const std::string& driver, const fs::path& sdk_root,
                                                  const std::vector<std::string>& program_arguments, bool debug,
                                                  const std::string& start_up) {
    // The header and the SDK object serve both build modes; the cryptography
    // object has its own command line per mode.
    const std::string key = precompiled_header_key(driver, program_arguments, false);
    const std::vector<std::string> arguments = without_console_define(program_arguments);
    const fs::path crypto = sdk_root / "native" / "crypto";
    const fs::path object = crypto / ("monocypher-" + precompiled_header_key(driver, program_arguments, debug) + ".o");
    const fs::path header_path = sdk_root / "api" / ("zoq-" + key + ".pch");
    ContentHash start_up_hash;
    start_up_hash.add(start_up);
    const std::string sdk_name = "zoq-" + key + (start_up.empty() ? "" : "-" + start_up_hash.text());
    const fs::path sdk_object = links_sdk_object(arguments) ? sdk_root / "api" / (sdk_name + ".o") : fs::path();
    const fs::path sdk_source =
        start_up.empty() ? sdk_root / "api" / "zoq.hpp" : sdk_root / "api" / (sdk_name + ".cpp");
    if (!sdk_object.empty()) write_sdk_source(sdk_source, sdk_object_sources(sdk_source, sdk_root, start_up));
    const bool have_sdk_object = sdk_object.empty() || regular_file(sdk_object);
    if (regular_file(object) && regular_file(header_path) && have_sdk_object)
        return PrecompiledFiles{object, header_path, sdk_object};

    const Result<NamedMutex> lock =
        NamedMutex::acquire(sdk_root.parent_path(), "zoq_pch_" + sdk_root.filename().string() + "_" + key);
    if (!lock) return fail(lock.error());
    auto compile_crypto = [&] {
        if (regular_file(object)) return;
        const std::vector<std::string> source = {debug ? "-O0" : "-O3", "-x", "c", "-c",
                                                 (crypto / "monocypher.c").string()};
        const std::vector<std::string> code =
            debug ? std::vector<std::string>{"-g"} : std::vector<std::string>{"-ffunction-sections", "-fdata-sections"};
        compile_into(driver, source, object, code);
    };
    std::error_code ignored;
    fs::create_directories(sdk_root / "api", ignored);
    // The cryptography object and the SDK object compile beside the header.
    auto compile_sdk_object = [&] {
        if (!sdk_object.empty() && !regular_file(sdk_object))
            compile_into(driver, sdk_object_arguments(arguments, sdk_source), sdk_object, {},
                         sdk_object_sources(sdk_source, sdk_root, start_up));
    };
    auto compile_header = [&] {
        if (regular_file(header_path)) return;
        std::vector<std::string> line = header_arguments(arguments);
        line.insert(line.end(), {"-x", "c++-header", (sdk_root / "api" / "zoq.hpp").string()});
        compile_into(driver, line, header_path);
    };
    run_beside(compile_crypto, [&] { run_beside(compile_sdk_object, compile_header); });
    if (!sdk_object.empty() && !regular_file(sdk_object)) return fail("the SDK object could not be compiled");
    if (!regular_file(object)) return PrecompiledFiles{{}, {}, sdk_object};
    return PrecompiledFiles{object, regular_file(header_path) ? header_path : fs::path(), sdk_object};
}

} // namespace ZOQ::Compiler
