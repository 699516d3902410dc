// Main units written by the back end around hand-given declaration texts,
// compiled against the SDK with the embedded toolchain and run (Windows under
// wine when it is installed).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

#include "backend/generation_context.h"
#include "backend/main_unit.h"
#include "support/scratch_directory.h"

namespace ZOQ::Compiler {
namespace {

struct ProgramCase {
    const char* name;
    const char* main_type;   // return type of the script's main
    const char* main_body;   // C++ body of zoq_main
    const char* global_text; // one global's definition, or empty
    bool on_exit = false;
    const char* arguments = "";
    int status = 0;
    const char* output = "";
    const char* error = "";       // a text standard error must hold
    const char* global_name = ""; // the global's script name and C++ type
    const char* global_type = "";
};

const ProgramCase cases[] = {
    {"empty_main", "void", "{}", "", false, "", 0, "", ""},
    {"int_main", "int", "{ return 65; }", "", false, "", 65, "", ""},
    {"int64_main", "int64", "{ return int64(3); }", "", false, "", 3, "", ""},
    {"throwing_global", "void", "{ ::println(string(\"unreached\", 9)); }",
     "int thrower = [] () -> int { throw std::runtime_error(\"boom\"); }();", false, "", 70, "",
     "Fatal ZOQ initialization error: boom\n", "thrower", "int"},
    {"shutdown_order", "void", "{ ::println(string(\"main\", 4)); }",
     "std::shared_ptr<void> released(nullptr, [](void*) { ::println(string(\"released\", 8)); });", true, "", 0,
     "main\non_exit\nreleased\n", "", "released", "std::shared_ptr<void>"},
    {"arguments", "void", "{ ::println(ARGS.length()); ::println(COMMAND_LINE); }", "", false,
     " one 'two words' \xc3\xa9t\xc3\xa9", 0, "4\none two words \xc3\xa9t\xc3\xa9\n", ""},
    {"program_import_without_modules", "void", "{ ::ZOQ_Scripting_Internal::program_import<int(int)>::call(0u, 5); }",
     "", false, "", 70, "", "script modules are unavailable"},
};

IrFunction function(const char* name, const char* type) {
    IrFunction record;
    record.name = name;
    record.return_type_text = type;
    record.has_definition = true;
    return record;
}

std::string program_text(const ProgramCase& test, std::deque<IrFunction>& functions, IrStatement& global) {
    std::vector<ProgramDeclaration> declarations;
    const auto add = [&](IrFunction record) {
        ProgramDeclaration& declaration = declarations.emplace_back();
        declaration.kind = declaration_function;
        declaration.function = &functions.emplace_back(std::move(record));
    };
    if (*test.global_text) {
        ProgramDeclaration& declaration = declarations.emplace_back();
        declaration.kind = declaration_variables;
        global.text = test.global_name;
        global.type_text = test.global_type;
        declaration.variables.push_back(&global);
    }
    add(function("main", test.main_type));
    if (test.on_exit) add(function("on_exit", "void"));
    DeclarationWriters writers;
    writers.prototype = [](IrFunction& record, GenerationContext&) {
        return record.name == "main" ? "static " + record.return_type_text + " zoq_main();\n"
                                     : std::string("static void on_exit();\n");
    };
    writers.forward_declaration = [](IrFunction&, GenerationContext&) { return std::string(); };
    writers.definition = [&](IrFunction& record, GenerationContext&) {
        if (record.name == "on_exit")
            return std::string("static void on_exit() { ::println(string(\"on_exit\", 7)); }\n");
        return "static " + record.return_type_text + " zoq_main() " + test.main_body + "\n";
    };
    writers.global = [&](IrStatement&, GenerationContext&) { return std::string(test.global_text); };
    GenerationContext context;
    return CppMainUnit(writers).emit_program_text({declarations, true, true, context});
}

int exit_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

void check_target(const std::string& target, const std::string& runner) {
    ScratchDirectory scratch;
    const std::string dir = scratch.path().string();
    const std::string sdk = std::string(ZOQ_SOURCE_DIR) + "/sdk";
    const bool windows = target == "windows";
    for (const ProgramCase& test : cases) {
        SCOPED_TRACE(std::string(test.name) + " " + target);
        std::deque<IrFunction> functions;
        IrStatement global;
        write_file(scratch / (std::string(test.name) + ".cpp"), program_text(test, functions, global));
        const std::string executable = dir + "/" + test.name + (windows ? ".exe" : "");
        const std::string compile = "TMPDIR=" + dir + " " + ZOQ_PATH +
                                    " --cc -std=c++20 -fwrapv -DZOQ_STATIC_RUNTIME -I" + sdk + " -I" + sdk + "/api -I" +
                                    ZOQ_BINDINGS_DIR + "/api -I" + sdk + "/native/crypto " +
                                    (windows ? "--target=x86_64-w64-mingw32 -static " : "") + dir + "/" + test.name +
                                    ".cpp " + ZOQ_RUNTIME_DIR + "/" + (windows ? "windows" : "linux") +
                                    "-x86_64/libzoq_runtime.a " + (windows ? "-lwinmm " : "") + "-o " + executable;
        ASSERT_EQ(std::system(compile.c_str()), 0);
        const std::string run = runner + executable + test.arguments + " > " + dir + "/out.txt 2> " + dir + "/err.txt";
        EXPECT_EQ(exit_status(std::system(run.c_str())), test.status);
        std::string output = read_file(scratch / "out.txt");
        std::erase(output, '\r');
        EXPECT_EQ(output, test.output);
        std::string error = read_file(scratch / "err.txt");
        std::erase(error, '\r');
        EXPECT_NE(error.find(test.error), std::string::npos) << error;
    }
}

// A program over 1 MiB, divided into a header, the first unit and one unit
// per function, is compiled unit by unit and linked; it prints what the
// single text prints.
TEST(MainUnitProgram, DividedProgramRunsAsTheSingleText) {
    ScratchDirectory scratch;
    const std::string dir = scratch.path().string();
    std::deque<IrFunction> functions;
    std::vector<ProgramDeclaration> declarations;
    for (const char* name : {"helper", "main"}) {
        IrFunction& record = functions.emplace_back(function(name, "void"));
        record.return_type = "void";
        record.file = name;
        ProgramDeclaration& declaration = declarations.emplace_back();
        declaration.kind = declaration_function;
        declaration.function = &record;
    }
    DeclarationWriters writers;
    writers.prototype = writers.forward_declaration = [](IrFunction& record, GenerationContext&) {
        return record.name == "main" ? std::string() : std::string("void helper();");
    };
    writers.definition = [](IrFunction& record, GenerationContext&) {
        if (record.name == "main") return std::string("void zoq_main() { helper(); ::println(string(\"main\", 4)); }");
        return "void helper() { ::println(string(\"helper\", 6)); /*" + std::string(1 << 20, '.') + "*/ }";
    };
    GenerationContext context;
    const ProgramUnits units =
        CppMainUnit(writers).emit_program_units({declarations, true, true, context}, "zoq_program.hpp", 2);
    ASSERT_EQ(units.units.size(), 2u);
    write_file(scratch / "single.cpp", units.main_text);
    write_file(scratch / "zoq_program.hpp", units.header_text);
    std::string sources = dir + "/unit0.cpp";
    write_file(scratch / "unit0.cpp", units.first_unit);
    for (size_t index = 0; index < units.units.size(); ++index) {
        const std::string name = "unit" + std::to_string(index + 1) + ".cpp";
        write_file(scratch / name, units.units[index]);
        sources += " " + dir + "/" + name;
    }
    const std::string sdk = std::string(ZOQ_SOURCE_DIR) + "/sdk";
    const std::string compile = "TMPDIR=" + dir + " " + ZOQ_PATH + " --cc -std=c++20 -fwrapv -DZOQ_STATIC_RUNTIME -I" +
                                dir + " -I" + sdk + " -I" + sdk + "/api -I" + ZOQ_BINDINGS_DIR + "/api -I" + sdk +
                                "/native/crypto " + ZOQ_RUNTIME_DIR + "/linux-x86_64/libzoq_runtime.a -o ";
    for (const auto& [executable, inputs] :
         std::vector<std::pair<std::string, std::string>>{{"single", dir + "/single.cpp"}, {"divided", sources}}) {
        ASSERT_EQ(std::system((compile + dir + "/" + executable + " " + inputs).c_str()), 0) << executable;
        ASSERT_EQ(std::system((dir + "/" + executable + " > " + dir + "/" + executable + ".txt").c_str()), 0);
    }
    EXPECT_EQ(read_file(scratch / "divided.txt"), "helper\nmain\n");
    EXPECT_EQ(read_file(scratch / "divided.txt"), read_file(scratch / "single.txt"));
}

TEST(MainUnitProgram, LinuxProgramsStartRunAndEnd) { check_target("linux", ""); }

TEST(MainUnitProgram, WindowsProgramsStartRunAndEnd) {
    const char* wine = std::filesystem::exists("/usr/lib/wine/wine64") ? "/usr/lib/wine/wine64" : nullptr;
    if (!wine) GTEST_SKIP() << "wine64 missing";
    check_target("windows", std::string("WINEPREFIX=") + ZOQ_WINE_PREFIX + " WINEDEBUG=-all " + wine + " ");
}

} // namespace
} // namespace ZOQ::Compiler
