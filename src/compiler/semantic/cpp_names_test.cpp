#include <gtest/gtest.h>

#include "frontend/ast.h"
#include "registry/module_map_scope.h"
#include "semantic/cpp_names.h"
#include "semantic/semantic_test_support.h"

namespace ZOQ::Compiler {
namespace {

TEST(CppNames, ReservedLibraryNames) {
    // Engine functions too: the SDK declares them under their script names.
    for (const char* name :
         {"remove", "printf", "_environ", "uint64_t", "FILE", "sin", "sincos", "abs", "errno", "run", "sound_play"})
        EXPECT_TRUE(collides_with_c_library_name(name)) << name;
    for (const char* name : {"play", "errno_text", "Sin"}) EXPECT_FALSE(collides_with_c_library_name(name)) << name;
    EXPECT_FALSE(collides_with_c_library_name("sound"));
    ModuleMapScope map({{"sound", "audio"}});
    EXPECT_TRUE(collides_with_c_library_name("sound"));
}

TEST(CppNames, FunctionsAndGlobals) {
    AnalysedScript script = analyse_script("void printf() {}\nvoid sin(float x) {}\nnamespace ns { void remove() {} }\n"
                                           "class Box { void open() {} }\nvoid play() {}");
    const auto name_of = [&](const std::string& name) {
        return function_cpp_name(*find_function(script.model, name), script.model);
    };
    EXPECT_EQ(name_of("printf"), "::zoq_function_printf");
    EXPECT_EQ(name_of("sin"), "::zoq_function_sin");
    EXPECT_EQ(name_of("ns::remove"), "::ns::remove");
    EXPECT_EQ(name_of("Box::open"), "::Box::open");
    EXPECT_EQ(name_of("play"), "::play");
    FunctionInfo method = *find_function(script.model, "Box::open");
    FuncDeclStmt node;
    node.analysis.write().owner_cpp_path = "zoq_outer::Box";
    method.declaration_node = &node;
    EXPECT_EQ(function_cpp_name(method, script.model), "::zoq_outer::Box::open");
    FunctionInfo engine;
    engine.name = "printf";
    engine.is_api = true;
    EXPECT_EQ(function_cpp_name(engine, script.model).rfind("::", 0), 0u);

    EXPECT_EQ(global_variable_cpp_name("time"), "zoq_global_time");
    EXPECT_EQ(global_variable_cpp_name("sin"), "zoq_global_sin"); // would clash with the C function sin
    EXPECT_EQ(global_variable_cpp_name("ns::time"), "ns::zoq_global_time");
    EXPECT_EQ(global_variable_cpp_name("score"), "score");
}

// A type, function or global whose name C++ gives another meaning at its level (a library name, a
// namespace beside it) has a C++ name of its own; one of another level keeps its script name.
TEST(CppNames, NamesTakenAtTheirLevel) {
    AnalysedScript script = analyse_script(
        "class pipe {}\nenum read { a }\nnamespace io { typedef int time; class Box {} }\n"
        "namespace inner { int x; }\nclass inner {}\nnamespace n { namespace calc {} int calc() { return 1; } "
        "int io; }\nfuncdef void calc();\nvoid main() {}");
    ASSERT_TRUE(script.model.diagnostics.empty());
    const std::pair<const char*, const char*> types[] = {{"pipe", "zoq_type_pipe"},         {"read", "zoq_type_read"},
                                                         {"io::time", "io::zoq_type_time"}, {"io::Box", ""},
                                                         {"inner", "zoq_type_inner"},       {"calc", ""}};
    for (const auto& [name, cpp_name] : types) EXPECT_EQ(find_class(script.model, name)->cpp_name, cpp_name) << name;
    EXPECT_EQ(function_cpp_name(*find_function(script.model, "n::calc"), script.model), "::n::zoq_function_calc");
    EXPECT_EQ(global_variable_cpp_name("n::io", script.model), "n::io");
    EXPECT_EQ(global_variable_cpp_name("inner::x", script.model), "inner::x");
    EXPECT_EQ(global_variable_cpp_name("inner", script.model), "zoq_global_inner");
}

} // namespace
} // namespace ZOQ::Compiler
