#include "backend/main_unit.h"

#include <algorithm>
#include <stdexcept>

#include "backend/class_order.h"
#include "backend/generation_context.h"
#include "backend/protected_literals.h"
#include "backend/variable_emitter.h"
#include "frontend/cpp_identifier.h"
#include "registry/compiler_options.h"
#include "registry/module_namespaces.h"

namespace ZOQ::Compiler {
namespace {

constexpr const char* argument_capture = R"(#if defined(_WIN32)
static void initialize_arguments() {
    HMODULE shell = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!shell) throw std::runtime_error("ZOQ could not initialize command-line arguments.");
    using SplitCommandLine = LPWSTR* (WINAPI*)(LPCWSTR, int*);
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
static void initialize_arguments() {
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
)";

constexpr const char* terminate_report = R"(static void report_terminate() noexcept {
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
    if (!ZOQ_Generated_Runtime::console_application && GetConsoleWindow() == nullptr) {
        const std::wstring wide = zoq_utf8_to_utf16(message ? message : "ZOQ initialization failure");
        MessageBoxW(nullptr, wide.empty() ? L"ZOQ initialization failure" : wide.c_str(), L"ZOQ Fatal Error", MB_OK | MB_ICONERROR);
    }
#endif
    std::_Exit(70);
}
)";

// The chdir failure is reported on one line and the program goes on.
constexpr const char* auto_chdir_lines = R"(        try {
            std::error_code error;
            std::filesystem::current_path(zoq_pack_detail::executable_path().parent_path(), error);
            if (error) std::cerr << "ZOQ could not change to the program folder: " << error.message() << "\n";
        } catch (...) {
            std::cerr << "ZOQ could not change to the program folder.\n";
        }
)";

constexpr const char* entry_opening = R"(
static int zoq_program_entry(int argc, char** argv) {
    ZOQ_Fatal::install();
    ZOQ_Runtime_Exit::release_globals_hook = zoq_release_globals;
    std::atexit([] { ZOQ_Runtime_Exit::finish_program(); });
#if defined(_WIN32)
    const auto zoq_exe_lib_dir = zoq_pack_detail::executable_path().parent_path() / L"lib";
    SetDllDirectoryW(zoq_exe_lib_dir.c_str());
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
)";

constexpr const char* entry_closing = R"(    } catch (...) {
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
#if defined(__ANDROID__)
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

// The settings lines, as inline constants (`prefix` set) or statements.
std::string settings_lines(const CompilerOptions& options, bool constants, const std::string& indent) {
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
                     configure_call("configure_stack", options.max_stack_size, &options.init_stack_size));
    return text;
}

bool defined_function(const ProgramDeclaration& declaration, const char* name) {
    return declaration.kind == declaration_function && declaration.function && declaration.function->name == name &&
           declaration.function->has_definition;
}

// The return types whose value is the exit status (converted as C does).
bool returns_status(const std::string& type) {
    return type == "int" || type == "int32" || type == "int64" || type == "uint" || type == "uint32" ||
           type == "uint64";
}

[[noreturn]] void not_built(const char* what) {
    throw std::logic_error(std::string("internal compiler error: ") + what + " is not part of this build");
}

template <typename Writer, typename Record>
std::string write(const Writer& writer, Record& record, GenerationContext& context, const char* what) {
    if (!writer) not_built(what);
    return writer(record, context);
}

// Walks namespaces depth first, calling `visit` with each declaration and
// its namespace path.
template <typename Visit>
void walk(const std::vector<ProgramDeclaration>& declarations, const std::string& path, const Visit& visit) {
    for (const ProgramDeclaration& declaration : declarations) {
        if (declaration.kind == declaration_namespace)
            walk(declaration.children, path.empty() ? declaration.name : path + "::" + declaration.name, visit);
        else
            visit(declaration, path);
    }
}

std::string in_namespace(const std::string& path, const std::string& text) {
    if (path.empty() || text.empty()) return text;
    return "namespace " + mangle_namespace(to_cpp_identifier(path)) + " {\n" + text + "}\n";
}

// A function or method whose body is native C++ anywhere in the program:
// the definitions are then written in declaration order.
bool has_native_body(const std::vector<ProgramDeclaration>& declarations) {
    bool found = false;
    walk(declarations, "", [&](const ProgramDeclaration& declaration, const std::string&) {
        if (declaration.kind == declaration_function && declaration.function->native_body) found = true;
        if (declaration.kind != declaration_class) return;
        for (const ClassMember& member : declaration.class_declaration->members)
            if (member.method && member.method->native_body) found = true;
    });
    return found;
}

class MainUnitRun {
public:
    MainUnitRun(const DeclarationWriters& writers, const ProgramEmission& emission)
        : writers_(writers), emission_(emission), context_(emission.context) {}

    std::string run() {
        ProtectedLiteralTable table;
        ProtectedLiteralTable* previous = context_.literal_table;
        context_.literal_table = &table;
        static uint64_t emission_keys = 0;
        const uint64_t previous_key = context_.emission_key;
        context_.emission_key = ++emission_keys;
        struct Restore {
            GenerationContext& context;
            ProtectedLiteralTable* table;
            uint64_t key;
            ~Restore() {
                context.literal_table = table;
                context.emission_key = key;
            }
        } restore{context_, previous, previous_key};

        std::string text = emit_runtime_preamble(emission_.console, emission_.auto_chdir, compiler_options());
        const size_t literals_at = text.find("namespace ZOQ_Generated_Runtime {");
        text.insert(literals_at, emit_literal_table_declarations(context_));
        text += declarations();
        if (!context_.scripting_api) text += emit_program_entry(emission_.declarations);
        text += emit_literal_tables(table, context_);
        insert_literal_declarations(table, text, "", context_);
        return text;
    }

private:
    std::string declarations() {
        std::string types, prototypes, classes, forwards;
        std::string ordered, top_methods, top_functions; // definitions
        std::vector<ClassDeclaration*> top_classes;
        std::vector<std::pair<std::string, IrStatement*>> globals;
        const bool declaration_order = has_native_body(emission_.declarations);
        walk(emission_.declarations, "", [&](const ProgramDeclaration& declaration, const std::string& path) {
            const bool in_order = declaration_order || !path.empty();
            switch (declaration.kind) {
            case declaration_type:
                types += in_namespace(
                    path,
                    write(writers_.type, *declaration.type_declaration, context_, "type declaration emission") + "\n");
                break;
            case declaration_class: {
                ClassDeclaration& record = *declaration.class_declaration;
                if (path.empty())
                    top_classes.push_back(&record);
                else
                    classes += in_namespace(path, class_text(record));
                const std::string methods = write(writers_.methods, record, context_, "class emission");
                if (in_order)
                    ordered += in_namespace(path, methods + "\n");
                else if (!methods.empty())
                    top_methods += methods + "\n";
                break;
            }
            case declaration_variables:
                for (IrStatement* variable : declaration.variables) globals.emplace_back(path, variable);
                break;
            case declaration_function: {
                IrFunction& function = *declaration.function;
                prototypes += in_namespace(path, write(writers_.prototype, function, context_, "function emission"));
                forwards +=
                    in_namespace(path, write(writers_.forward_declaration, function, context_, "function emission"));
                if (!function.has_definition) break;
                const std::string definition =
                    in_namespace(path, write(writers_.definition, function, context_, "function emission"));
                (in_order ? ordered : top_functions) += definition;
                break;
            }
            case declaration_empty:
                (in_order ? ordered : top_functions) += in_namespace(path, ";\n\n");
                break;
            default:
                break;
            }
        });
        std::string text = types + "\n";
        text += "inline volatile unsigned zoq_global_initialization_sequence = 0;\n"
                "inline void zoq_global_initialization_barrier() noexcept { zoq_global_initialization_sequence = "
                "zoq_global_initialization_sequence + 1; }\n\n";
        text += prototypes + "\n";
        const std::vector<ClassDeclaration*> class_order = order_classes(top_classes);
        for (ClassDeclaration* record : class_order) text += class_text(*record);
        text += classes + emit_class_registrations(class_order) + forwards + "\n";
        if (!context_.scripting_api) text += "static ::ZOQ_GC::shutdown_collection zoq_gc_shutdown_collection;\n";
        text += global_definitions(globals);
        if (!context_.scripting_api) {
            text += "static void zoq_release_globals() noexcept {";
            for (const auto& [path, variable] : globals) text += emit_global_release(path, *variable);
            text += " }\n";
        }
        text += "\n" + ordered;
        if (!declaration_order) text += top_methods + "\n" + top_functions;
        return text;
    }

    std::string class_text(ClassDeclaration& record) {
        return write(writers_.script_class, record, context_, "class emission") + "\n\n";
    }

    // In initialisation order, each in its own namespace block; the globals
    // of the scripting-API library are defined by its own unit.
    std::string global_definitions(std::vector<std::pair<std::string, IrStatement*>> globals) {
        std::stable_sort(globals.begin(), globals.end(), [](const auto& left, const auto& right) {
            return left.second->initialization_order < right.second->initialization_order;
        });
        std::string text;
        for (const auto& [path, variable] : globals) {
            const std::string definition = variable->provided_by_library
                                               ? ""
                                               : write(writers_.global, *variable, context_, "global variable emission");
            text += in_namespace(path, definition + "\n");
        }
        return text;
    }

    const DeclarationWriters& writers_;
    const ProgramEmission& emission_;
    GenerationContext& context_;
};

} // namespace

std::string emit_runtime_preamble(bool console, bool auto_chdir, const CompilerOptions& options) {
    std::string text = "// Generated by ZOQ Compiler.\n// Do not edit manually.\n\n#ifndef ZOQ_APPLICATION_CONSOLE\n"
                       "#define ZOQ_APPLICATION_CONSOLE ";
    text += console ? "1" : "0";
    text += "\n#endif\n#include \"api/zoq.hpp\"\n#include <iostream>\n#include <exception>\n#include <cstdlib>\n\n";
    text += emit_namespace_usings();
    text += settings_lines(options, true, "");
    text += "namespace ZOQ_Generated_Runtime {\n";
    text += std::string("static constexpr bool console_application = ") + (console ? "true" : "false") + ";\n";
    text += argument_capture;
    text += terminate_report;
    text += "struct EarlyRuntimeGuard {\n    EarlyRuntimeGuard() noexcept {\n";
    text += settings_lines(options, false, "        ");
    text += "        zoq_platform::initialize_process_environment();\n"
            "        ZOQ_Fatal::install();\n"
            "        std::set_terminate(report_terminate);\n"
            "#if defined(_WIN32) || (defined(__linux__) && !defined(__ANDROID__))\n"
            "        initialize_arguments();\n"
            "#endif\n"
            "#if defined(_WIN32)\n"
            "        timeBeginPeriod(1);\n"
            "#endif\n";
    if (auto_chdir) text += auto_chdir_lines;
    text += "    }\n};\nstatic EarlyRuntimeGuard early_runtime_guard;\n}\n\n";
    return text;
}

std::string emit_program_entry(const std::vector<ProgramDeclaration>& declarations) {
    const ProgramDeclaration* main_function = nullptr;
    const ProgramDeclaration* on_exit = nullptr;
    for (const ProgramDeclaration& declaration : declarations) {
        if (!main_function && defined_function(declaration, "main")) main_function = &declaration;
        if (!on_exit && defined_function(declaration, "on_exit") && declaration.function->parameters.empty() &&
            declaration.function->return_type_text == "void")
            on_exit = &declaration;
    }
    std::string text = entry_opening;
    if (on_exit)
        text +=
            "    ZOQ_Runtime_Exit::on_exit_hook = static_cast<void (*)()>(&" + to_cpp_identifier("on_exit") + ");\n";
    text += "    int zoq_exit_code = 0;\n    bool zoq_failed = false;\n    try {\n"
            "        ::ZOQ_NativeExecution::entry zoq_main_entry;\n        zoq_main_entry.require_admitted();\n";
    if (main_function && returns_status(main_function->function->return_type_text))
        text += "        zoq_exit_code = static_cast<int>(zoq_main());\n";
    else
        text += "        zoq_main();\n";
    return text + entry_closing;
}

std::string CppMainUnit::emit_program_text(const ProgramEmission& emission) {
    return MainUnitRun(writers_, emission).run();
}

ProgramUnits CppMainUnit::emit_program_units(const ProgramEmission& emission, const std::string&, uint64_t units) {
    ProgramUnits result;
    result.unit_count = units;
    result.main_text = MainUnitRun(writers_, emission).run();
    return result;
}

} // namespace ZOQ::Compiler
