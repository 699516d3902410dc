#include "backend/main_unit.h"

#include <algorithm>
#include <thread>

#include "backend/class_order.h"
#include "backend/declaration_ordering.h"
#include "backend/generation_context.h"
#include "backend/host_glue/host_module.h"
#include "backend/namespace_emitters.h"
#include "backend/protected_literals.h"
#include "backend/unit_split.h"
#include "backend/variable_emitter.h"
#include "frontend/cpp_identifier.h"
#include "registry/compiler_options.h"
#include "registry/module_namespaces.h"

namespace ZOQ::Compiler {
namespace {

// The start-up and entry that every program shares, independent of the
// program: in namespace ZOQ_Generated_Runtime of the SDK object, or of the
// main unit when it is built without one.
constexpr const char* shared_start_up = R"(#if defined(_WIN32)
using namespace ::zoq_win32;
inline void initialize_arguments() {
    HMODULE shell = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!shell) throw std::runtime_error("ZOQ could not initialize command-line arguments.");
    using SplitCommandLine = LPWSTR* (*)(LPCWSTR, int*); // one calling convention on x86-64
    auto split = reinterpret_cast<SplitCommandLine>(GetProcAddress(shell, "CommandLineToArgvW"));
    if (!split) { FreeLibrary(shell); throw std::runtime_error("ZOQ command-line parser is unavailable."); }
    int count = 0;
    LPWSTR* values = split(GetCommandLineW(), &count);
    FreeLibrary(shell);
    if (!values) throw std::runtime_error("ZOQ could not parse command-line arguments.");
    std::unique_ptr<LPWSTR, decltype(&LocalFree)> guard(values, LocalFree);
    ARGS.clear(); COMMAND_LINE.clear();
    const int first = 0;
    for (int index = first; index < count; ++index) {
        const string argument = zoq_utf16_to_utf8(values[index] ? values[index] : L"");
        ARGS.insert_last(argument);
        if (index > first) { if (index > first + 1) COMMAND_LINE += " "; COMMAND_LINE += argument; }
    }
}
#elif defined(__linux__) && !defined(__ANDROID__)
inline void initialize_arguments() {
    std::ifstream input("/proc/self/cmdline", std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    std::vector<std::string> values;
    for (std::size_t start = 0; start < data.size();) {
        const std::size_t end = data.find('\0', start);
        values.push_back(data.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    ARGS.clear(); COMMAND_LINE.clear();
    const std::size_t count = values.size();
    const std::size_t first = 0;
    for (std::size_t index = first; index < count; ++index) {
        const string argument = values[index];
        ARGS.insert_last(argument);
        if (index > first) { if (index > first + 1) COMMAND_LINE += " "; COMMAND_LINE += argument; }
    }
}
#endif
// Set at start-up: the shared start-up serves console and window programs alike.
inline bool console_program = true;
inline void report_terminate() noexcept {
    const char* message = "ZOQ application terminated during initialization.";
    try {
        std::exception_ptr current = std::current_exception();
        if (current) std::rethrow_exception(current);
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
        message = "ZOQ application terminated with an unknown exception during initialization.";
    }
    std::cerr << "Fatal ZOQ initialization error: " << message << "\n";
#if defined(_WIN32)
    if (!console_program && GetConsoleWindow() == nullptr) {
        const std::wstring wide = zoq_utf8_to_utf16(message ? message : "ZOQ initialization failure");
        MessageBoxW(nullptr, wide.empty() ? L"ZOQ initialization failure" : wide.c_str(), L"ZOQ Fatal Error", MB_OK | MB_ICONERROR);
    }
#endif
    std::_Exit(70);
}
// The early runtime guard's work after the run-time limits; a failure to
// change to the program folder is reported on one line and the program goes on.
inline void start_program [[gnu::used]] (bool change_folder, bool console) noexcept {
    console_program = console;
    zoq_platform::initialize_process_environment();
    ZOQ_Fatal::install();
    std::set_terminate(report_terminate);
#if defined(_WIN32) || (defined(__linux__) && !defined(__ANDROID__))
    initialize_arguments();
#endif
#if defined(_WIN32)
    timeBeginPeriod(1);
#endif
    if (!change_folder) return;
    try {
        std::error_code error;
        std::filesystem::current_path(zoq_pack_detail::executable_path().parent_path(), error);
        if (error) std::cerr << "ZOQ could not change to the program folder: " << error.message() << "\n";
    } catch (...) {
        std::cerr << "ZOQ could not change to the program folder.\n";
    }
}
// The program entry: runs `body` (the script's main) under the SDK and returns the exit status.
inline int run_program [[gnu::used]] (int argc, char** argv, int (*body)(), void (*release_globals)() noexcept,
                                      void (*on_exit)()) {
    ZOQ_Fatal::install();
    ZOQ_Runtime_Exit::release_globals_hook = release_globals;
    std::atexit([] { ZOQ_Runtime_Exit::finish_program(); });
#if defined(_WIN32)
    const auto zoq_exe_lib_dir = zoq_pack_detail::executable_path().parent_path() / L"lib";
    ::zoq_win32::SetDllDirectoryW(zoq_exe_lib_dir.c_str());
#endif
#if !defined(_WIN32)
    ARGS.clear();
    COMMAND_LINE.clear();
    const int first_argument = 0;
    for (int index = first_argument; index < argc; ++index) {
        const string argument = argv[index] ? argv[index] : "";
        ARGS.insert_last(argument);
        if (index > first_argument) {
            if (index > first_argument + 1) COMMAND_LINE += " ";
            COMMAND_LINE += argument;
        }
    }
#endif
    std::set_terminate(ZOQ_Fatal::on_terminate);
    if (on_exit) ZOQ_Runtime_Exit::on_exit_hook = on_exit;
    int zoq_exit_code = 0;
    bool zoq_failed = false;
    try {
        ::ZOQ_NativeExecution::entry zoq_main_entry;
        zoq_main_entry.require_admitted();
        zoq_exit_code = body();
    } catch (...) {
        zoq_failed = true;
        zoq_capture_exception_info();
    }
    ZOQ_Coroutine::finish();
    if (zoq_failed) zoq_exit_code = ZOQ_Fatal::report_unhandled_exception();
    ZOQ_Runtime_Exit::run_on_exit();
    ZOQ_Fatal::wait_for_dialogs();
    ZOQ_Runtime_Exit::finish_program();
    return ::zoq_program_exit_status(zoq_exit_code);
}
)";

// A unit linked with the SDK object only declares the shared start-up.
constexpr const char* shared_start_up_declarations =
    "void start_program(bool change_folder, bool console) noexcept;\n"
    "int run_program(int argc, char** argv, int (*body)(), void (*release_globals)() noexcept, void (*on_exit)());\n";

constexpr const char* process_entry = R"(#if defined(__ANDROID__)
extern "C" __attribute__((visibility("default"))) int SDL_main(int argc, char** argv) { return ::zoq_run_program(argc, argv, &zoq_program_entry); }
#else
int main(int argc, char** argv) { return ::zoq_run_program(argc, argv, &zoq_program_entry); }
#endif
)";

std::string configure_call(const char* name, int32_t first, const int32_t* second) {
    std::string text = std::string("::ZOQ_NativeExecution::") + name + "(" + std::to_string(first);
    if (second) text += ", " + std::to_string(*second);
    return text + ");";
}

// The settings lines, as inline constants (`prefix` set) or statements; the
// constants' stack line is followed by the measured stack tables.
std::string settings_lines(const CompilerOptions& options, bool constants, const std::string& indent,
                           const std::string& stack_profile = {}) {
    const auto line = [&](const char* constant, const std::string& call) {
        return indent + (constants ? std::string("inline const bool ") + constant + " = " : "") + call + "\n";
    };
    std::string text =
        line("__zoq_source_call_frame_settings",
             configure_call("configure_call_frames", options.max_call_stack_size, &options.init_call_stack_size));
    text += line("__zoq_source_entry_settings",
                 configure_call("configure_nested_entries", options.max_nested_calls, nullptr));
    if (options.max_stack_size != 0)
        text += line("__zoq_source_stack_settings",
                     configure_call("configure_stack", options.max_stack_size, &options.init_stack_size)) +
                stack_profile;
    return text;
}

bool defined_function(const ProgramDeclaration& declaration, const char* name) {
    return declaration.kind == declaration_function && declaration.function && declaration.function->name == name &&
           declaration.function->has_definition;
}

const IrFunction* find_main(const Declarations& declarations) {
    for (const ProgramDeclaration& declaration : declarations)
        if (defined_function(declaration, "main")) return declaration.function;
    return nullptr;
}

// The return types whose value is the exit status (converted as C does).
bool returns_status(const std::string& type) {
    return type == "int" || type == "int32" || type == "int64" || type == "uint" || type == "uint32" ||
           type == "uint64";
}

// Text lengths where the sections meet; the unit split cuts by them.
struct SectionOffsets {
    size_t runtime = 0;      // the runtime namespace opens
    size_t declarations = 0; // after the runtime namespace
    size_t registration = 0; // the serialization registrations
    size_t forward = 0;      // after them
    size_t globals = 0;      // the collector shutdown line
    size_t definitions = 0;  // after the global release function
    size_t entry = 0;        // the program entry
    size_t tables = 0;       // the scripting-API function tables
    size_t tables_end = 0;   // after them
};

const char* const without_host_glue = "\n// No host glue: this build does not define ZOQ_DYNAMIC_SCRIPTING.\n";

uint64_t total_size(const std::vector<std::string>& chunks) {
    uint64_t total = 0;
    for (const std::string& chunk : chunks) total += chunk.size();
    return total;
}

class MainUnitRun {
public:
    MainUnitRun(const DeclarationWriters& writers, const ProgramEmission& emission)
        : emission_(emission), list_(emission.declarations), context_(emission.context),
          emit_(writers, context_, written_) {}

    std::string run(ProgramUnits* units, const std::string& header_name) {
        ProtectedLiteralTable table;
        static uint64_t emission_keys = 0;
        struct Restore {
            GenerationContext& context;
            ProtectedLiteralTable* table;
            uint64_t key;
            bool unit_definitions;
            ~Restore() {
                context.literal_table = table;
                context.emission_key = key;
                context.unit_definitions = unit_definitions;
            }
        } restore{context_, context_.literal_table, context_.emission_key, context_.unit_definitions};
        context_.literal_table = &table;
        context_.emission_key = ++emission_keys;

        std::string text = emit_runtime_preamble(emission_.console, emission_.auto_chdir, compiler_options(),
                                                 context_.stack_profile_text);
        offsets_.runtime = text.find("namespace ZOQ_Generated_Runtime {");
        const std::string literal_declarations =
            macro_undefinitions(emission_.macro_names) + emit_literal_table_declarations(context_);
        text.insert(offsets_.runtime, literal_declarations);
        offsets_.runtime += literal_declarations.size();
        offsets_.declarations = text.size();
        declaration_sections(text);
        offsets_.entry = text.size();
        if (!context_.scripting_api) text += emit_program_entry(list_);
        const uint64_t glue_literals = table.literals.size();
        // A build without the macro would compile the glue to nothing.
        const HostModuleText host = context_.dynamic_scripting
                                        ? generate_host_module_text(list_, context_.scripting_api, context_)
                                        : HostModuleText{without_host_glue, "", ""};
        text += host.before_tables;
        offsets_.tables = text.size();
        text += host.tables;
        offsets_.tables_end = text.size();
        text += host.after_tables;

        const std::string tables = emit_literal_tables(table, context_, glue_literals);
        if (units && text.size() >= unit_split_threshold) {
            divide(text, *units, header_name);
            units->first_unit += tables;
            insert_literal_declarations(table, units->first_unit, units->header_text, context_);
            for (std::string& unit : units->units)
                insert_literal_declarations(table, unit, units->header_text, context_);
        }
        text += tables;
        insert_literal_declarations(table, text, "", context_);
        return text;
    }

private:
    void declaration_sections(std::string& text) {
        emit_.class_forward_declarations(text, list_, "");
        text += "\n";
        for (const ProgramDeclaration& declaration : list_) {
            if (declaration.kind == declaration_class)
                for (const ClassMember& member : declaration.class_declaration->members)
                    if (member.type_declaration && member.type_declaration->kind != type_funcdef)
                        text += emit_.type_declaration(*member.type_declaration) + "\n";
            if (declaration.kind == declaration_type && declaration.type_declaration->kind != type_funcdef)
                text += emit_.type_declaration(*declaration.type_declaration) + "\n";
            if (declaration.kind == declaration_namespace)
                emit_.namespace_type_declarations(text, declaration, declaration.name, &list_);
        }
        emit_.funcdef_declarations(text, list_);
        text += "\n";
        emit_.namespace_enum_names(text, list_, "");
        emit_.namespace_global_declarations(text, list_);
        text += "inline volatile unsigned zoq_global_initialization_sequence = 0;\n"
                "inline void zoq_global_initialization_barrier() noexcept { zoq_global_initialization_sequence = "
                "zoq_global_initialization_sequence + 1; }\n\n";
        emit_.namespace_prototypes(text, list_);
        text += "\n";
        const std::vector<ClassDeclaration*> classes = order_classes(top_level_classes());
        std::unordered_set<std::string> namespaced;
        collect_namespace_class_paths(list_, "", namespaced);
        const std::vector<ClassDeclaration*> late = classes_after_namespaces(classes, namespaced);
        for (ClassDeclaration* record : classes)
            if (std::find(late.begin(), late.end(), record) == late.end()) text += emit_.script_class(*record) + "\n\n";
        namespace_forward_declarations(text);
        for (ClassDeclaration* record : late) text += emit_.script_class(*record) + "\n\n";
        offsets_.registration = text.size();
        text += emit_class_registrations(classes);
        offsets_.forward = text.size();
        for (const ProgramDeclaration& declaration : list_) {
            if (declaration.kind != declaration_function) continue;
            const std::string line = emit_.forward_declaration(*declaration.function, true);
            if (!line.empty()) text += line + "\n";
        }
        text += "\n";
        const bool declaration_order = has_native_cpp_body(list_);
        if (declaration_order)
            for (const ProgramDeclaration& declaration : list_)
                if (declaration.kind == declaration_namespace)
                    text += emit_.namespace_globals_and_classes(declaration) + "\n";
        offsets_.globals = text.size();
        globals(text);
        offsets_.definitions = text.size();
        if (declaration_order)
            ordered_definitions(text);
        else
            grouped_definitions(text);
    }

    // The top-level classes in the order of the script.
    std::vector<ClassDeclaration*> top_level_classes() const {
        std::vector<ClassDeclaration*> classes;
        for (const ProgramDeclaration& declaration : list_)
            if (declaration.kind == declaration_class) classes.push_back(declaration.class_declaration);
        return classes;
    }

    // The C++ paths ("n::K") of the classes of the namespaces of `list`.
    static void collect_namespace_class_paths(const Declarations& list, const std::string& prefix,
                                              std::unordered_set<std::string>& out) {
        for (const ProgramDeclaration& declaration : list) {
            if (declaration.kind == declaration_class && !prefix.empty())
                out.insert(prefix + declaration.class_declaration->cpp_name);
            if (declaration.kind == declaration_namespace)
                collect_namespace_class_paths(declaration.children,
                                              prefix + namespace_cpp_name(declaration) + "::", out);
        }
    }

    void namespace_forward_declarations(std::string& text) {
        for (const ProgramDeclaration& declaration : list_) {
            if (declaration.kind != declaration_namespace) continue;
            text += "namespace " + namespace_cpp_name(declaration) + " {\n";
            for (const ProgramDeclaration& child : declaration.children)
                if (child.kind == declaration_function) text += emit_.forward_declaration(*child.function, true) + "\n";
            emit_.namespace_classes(text, declaration.children);
            text += "}\n";
        }
    }

    void globals(std::string& text) {
        if (!context_.scripting_api) text += "static ::ZOQ_GC::shutdown_collection zoq_gc_shutdown_collection;\n";
        for (const GlobalDefinition& global : globals_in_initialization_order(list_)) {
            if (!global.path.empty()) text += "namespace " + mangle_namespace(to_cpp_identifier(global.path)) + " {\n";
            if (!written_.globals.contains(global.variable) && !global.variable->provided_by_library)
                text += emit_.global_definition(*global.variable);
            text += "\n";
            written_.globals.insert(global.variable);
            if (!global.path.empty()) text += "}\n";
        }
        if (!context_.scripting_api) {
            std::vector<GlobalDefinition> collected;
            collect_namespace_globals(list_, "", collected);
            text += "static void zoq_release_globals() noexcept {";
            for (const GlobalDefinition& global : collected) text += emit_global_release(global.path, *global.variable);
            text += " }\n";
        }
        text += "\n";
    }

    // Namespace blocks first, then the top-level methods and functions.
    void grouped_definitions(std::string& text) {
        for (const ProgramDeclaration& declaration : list_)
            if (declaration.kind == declaration_namespace) text += emit_.namespace_block(declaration) + "\n\n";
        for (const ProgramDeclaration& declaration : list_) {
            if (declaration.kind != declaration_class) continue;
            const std::string methods = emit_.class_method_definitions(*declaration.class_declaration);
            if (!methods.empty()) text += methods + "\n";
        }
        text += "\n";
        for (const ProgramDeclaration& declaration : list_) {
            if (declaration.kind == declaration_empty) text += ";\n\n";
            if (declaration.kind == declaration_function && declaration.function->has_definition)
                text += emit_.function_declaration(*declaration.function) + "\n\n";
        }
    }

    // Every definition at its place in the script.
    void ordered_definitions(std::string& text) {
        for (const ProgramDeclaration& declaration : list_) {
            switch (declaration.kind) {
            case declaration_function:
                if (declaration.function->has_definition)
                    text += emit_.function_declaration(*declaration.function) + "\n\n";
                break;
            case declaration_class:
                text += emit_.class_method_definitions(*declaration.class_declaration) + "\n";
                break;
            case declaration_namespace:
                text += emit_.namespace_definitions(declaration) + "\n\n";
                break;
            case declaration_empty:
                text += ";\n\n";
                break;
            default:
                break;
            }
        }
    }

    // The program header, the first unit and the definition units.
    void divide(const std::string& text, ProgramUnits& units, const std::string& header_name) {
        const auto part = [&](size_t from, size_t to) { return text.substr(from, to - from); };
        units.header_text = "#pragma once\n" + part(offsets_.declarations, offsets_.registration) +
                            part(offsets_.forward, offsets_.globals);
        for (const ProgramDeclaration& declaration : list_)
            if (declaration.kind == declaration_namespace)
                units.header_text += emit_.namespace_header_block(declaration) + "\n";

        const std::string prefix = text.substr(0, offsets_.runtime) + "#include \"" + header_name + "\"\n\n";
        std::string& first = units.first_unit;
        first = prefix + part(offsets_.runtime, offsets_.declarations) + part(offsets_.registration, offsets_.forward) +
                part(offsets_.globals, offsets_.definitions);
        for (const ProgramDeclaration& declaration : list_)
            if (declaration.kind == declaration_namespace)
                first += emit_.namespace_global_definitions(declaration) + "\n";
        for (const ProgramDeclaration& declaration : list_)
            if (declaration.kind == declaration_empty) first += ";\n\n";
        // Declared as it is defined, so the units agree and the status is kept.
        if (const IrFunction* main_function = find_main(list_))
            first += (main_function->return_type.empty() ? "void" : main_function->return_type) + " zoq_main();\n";
        // The function tables instantiate a template per entry: spread over the units.
        const SplitHostTables tables = split_host_function_tables(part(offsets_.tables, offsets_.tables_end));
        first += part(offsets_.entry, offsets_.tables) + tables.declarations + text.substr(offsets_.tables_end);

        context_.unit_definitions = true;
        std::vector<std::string> chunks = definition_chunks();
        chunks.insert(chunks.end(), tables.definitions.begin(), tables.definitions.end());
        units.units = distribute_chunks(
            chunks, unit_count(total_size(chunks), units.unit_count, std::thread::hardware_concurrency()), prefix);
    }

    // The definitions again, grouped by the script file that declares them.
    std::vector<std::string> definition_chunks() {
        std::vector<std::string> files;
        const auto add = [&](const std::string& file) {
            if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
        };
        for (const ProgramDeclaration& declaration : list_) {
            if (declaration.kind == declaration_namespace) collect_unit_files(declaration, files);
            if (declaration.kind == declaration_class) add(declaration.class_declaration->file);
            if (declaration.kind == declaration_function && declaration.function->has_definition)
                add(declaration.function->file);
        }
        std::vector<std::string> chunks;
        for (const std::string& file : files)
            for (const ProgramDeclaration& declaration : list_) file_chunks(declaration, file, chunks);
        return chunks;
    }

    void file_chunks(const ProgramDeclaration& declaration, const std::string& file, std::vector<std::string>& chunks) {
        if (declaration.kind == declaration_namespace) {
            const std::string text = emit_.namespace_file_definitions(declaration, file);
            if (!text.empty()) chunks.push_back(text + "\n");
        }
        if (declaration.kind == declaration_function && declaration.function->has_definition &&
            declaration.function->file == file)
            chunks.push_back(emit_.function_declaration(*declaration.function) + "\n\n");
        if (declaration.kind != declaration_class) return;
        ClassDeclaration& record = *declaration.class_declaration;
        if (record.file != file || record.declarations_only) return;
        if (const std::string construction = emit_.class_construction(record); !construction.empty())
            chunks.push_back(construction);
        for (const ClassMember& member : record.members) {
            if (!member.method || !member.method->has_definition || member.method->is_abstract) continue;
            const std::string text = emit_.method_definition(*member.method, record);
            if (!text.empty()) chunks.push_back(text + "\n\n");
        }
    }

    const ProgramEmission& emission_;
    const Declarations& list_;
    GenerationContext& context_;
    WrittenDeclarations written_;
    DeclarationEmitters emit_;
    SectionOffsets offsets_;
};

} // namespace

std::string macro_undefinitions(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += "#undef " + name + "\n";
    return text.empty() ? text : text + "\n";
}

std::string emit_runtime_preamble(bool console, bool auto_chdir, const CompilerOptions& options,
                                  const std::string& stack_profile) {
    std::string text = "// Generated by ZOQ Compiler.\n// Do not edit manually.\n\n#ifndef ZOQ_APPLICATION_CONSOLE\n"
                       "#define ZOQ_APPLICATION_CONSOLE ";
    text += console ? "1" : "0";
    text += "\n#endif\n#include \"api/zoq.hpp\"\n#include <iostream>\n#include <exception>\n#include <cstdlib>\n\n";
    text += emit_namespace_usings();
    text += settings_lines(options, true, "", stack_profile);
    text += "namespace ZOQ_Generated_Runtime {\n";
    text += std::string("static constexpr bool console_application = ") + (console ? "true" : "false") + ";\n";
    text += "#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2\n";
    text += shared_start_up;
    text += "#else\n";
    text += shared_start_up_declarations;
    text += "#endif\n";
    text += "struct EarlyRuntimeGuard {\n    EarlyRuntimeGuard() noexcept {\n";
    text += settings_lines(options, false, "        ");
    text += std::string("        start_program(") + (auto_chdir ? "true" : "false") + ", console_application);\n";
    text += "    }\n};\nstatic EarlyRuntimeGuard early_runtime_guard;\n}\n\n";
    return text;
}

std::string emit_program_entry(const std::vector<ProgramDeclaration>& declarations) {
    const IrFunction* main_function = find_main(declarations);
    const ProgramDeclaration* on_exit = nullptr;
    for (const ProgramDeclaration& declaration : declarations) {
        if (!on_exit && defined_function(declaration, "on_exit") && declaration.function->parameters.empty() &&
            declaration.function->return_type_text == "void")
            on_exit = &declaration;
    }
    std::string text = "\nstatic int zoq_program_entry(int argc, char** argv) {\n"
                       "    return ::ZOQ_Generated_Runtime::run_program(argc, argv, [] { ";
    if (main_function && returns_status(main_function->return_type_text))
        text += "return static_cast<int>(zoq_main()); }";
    else
        text += "zoq_main(); return 0; }";
    text += ", zoq_release_globals, ";
    text += on_exit ? "static_cast<void (*)()>(&" + to_cpp_identifier("on_exit") + ")" : std::string("nullptr");
    return text + ");\n}\n" + process_entry;
}

std::string shared_start_up_text() {
    return std::string("#include <iostream>\nnamespace ZOQ_Generated_Runtime {\n") + shared_start_up + "}\n";
}

std::string CppMainUnit::emit_program_text(const ProgramEmission& emission) {
    return MainUnitRun(writers_, emission).run(nullptr, "");
}

ProgramUnits CppMainUnit::emit_program_units(const ProgramEmission& emission, const std::string& header_name,
                                             uint64_t units) {
    ProgramUnits result;
    result.unit_count = units;
    result.main_text = MainUnitRun(writers_, emission).run(&result, header_name);
    return result;
}

} // namespace ZOQ::Compiler
