#include <gtest/gtest.h>

#include <map>

#include "frontend/ast.h"
#include "registry/module_map_scope.h"
#include "semantic/semantic_test_support.h"

namespace ZOQ::Compiler {
namespace {

struct DiagnosticCase {
    const char* script;
    std::vector<std::string> expected;
};

template <size_t N>
void expect_diagnostics(const DiagnosticCase (&cases)[N]) {
    for (const DiagnosticCase& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(diagnostic_lines(analyse_script(c.script).model), c.expected);
    }
}

const std::string second_main = "0:0: multiple executable main functions are not allowed";
const std::string duplicate = "A function with the same name and parameters already exists";

TEST(Declarations, MainRules) {
    const DiagnosticCase cases[] = {
        {"void main() {}\nvoid main() {}", {second_main, "2:1: " + duplicate}},
        {"int main(string arg) {}\nvoid main() {}",
         {"0:0: main must not declare parameters; use ARGS and COMMAND_LINE"}},
        {"float main() {}", {"0:0: main must return void or int"}},
        {"void main();\nvoid main() {}", {}},
        {"namespace n { void main() {} }\nvoid main() {}", {}},
    };
    expect_diagnostics(cases);
    EXPECT_TRUE(analyse_script("int main(string arg) {}\nvoid main() {}").model.has_main);
    EXPECT_FALSE(analyse_script("float main() {}").model.has_main);
    EXPECT_FALSE(analyse_script("void main();").model.has_main);
}

TEST(Declarations, DuplicatesAndNameConflicts) {
    const DiagnosticCase cases[] = {
        {"int f(int a) {}\nfloat f(int b) {}", {"2:1: " + duplicate}},
        {"int f(int a) { return a; }\nint f(int &in a) { return a; }", {}},
        {"int f();\nint f();", {}},
        {"namespace n { void f() {} }\nvoid f() {}", {}},
        {"class A {}\nclass A {}", {"2:7: Name conflict. 'A' is a class."}},
        {"interface I {}\nenum I { X }", {"2:6: Name conflict. 'I' is an interface."}},
        {"funcdef void F();\nclass F {}", {"2:7: Name conflict. 'F' is a funcdef."}},
        {"enum E { X }\nenum E { Y }", {"2:6: Name conflict. 'E' is a named type."}},
        {"class dictionary {}", {"1:7: Name conflict. 'dictionary' is a named type."}},
        {"namespace N { class A {} }\nclass A {}", {}},
        {"int x;\nint x;", {"2:5: Name conflict. 'x' is a global property."}},
        {"int x, x;", {"1:8: Name conflict. 'x' is a global property."}},
        {"class array {}", {"1:7: Name conflict. 'array' is an extended data type."}},
        {"namespace N { class array {} }", {}},
        {"void grid() {}", {"1:1: Name conflict. 'grid' is an extended data type."}},
        {"class S : sound {}", {"1:11: Can't inherit from class 'sound' marked as final"}},
        {"class P : Missing, sound {}", {"1:20: Can't inherit from class 'sound' marked as final"}},
        {"class B : A {}\nfinal class A {}", {"1:11: Can't inherit from class 'A' marked as final"}},
        {"class A { void f() final {} void g() {} }\nclass B : A { void g() {} }\nclass C : B { void f() {} }",
         {"3:7: Method 'void A::f()' declared as final and cannot be overridden"}},
        {"class A { void f() final {} }\nclass B : A { void f(int x) {} }", {}},
        // An override replaces a method of the same signature of a base.
        {"class A { void f(int x) {} }\nclass B : A { void f(double x) override {} }\nclass C { int g() override { "
         "return 1; } }",
         {"2:7: Method 'void B::f(double)' marked as override but does not replace any base class or interface method",
          "3:7: Method 'int C::g()' marked as override but does not replace any base class or interface method"}},
        {"class A { int get_v() property { return 0; } void set_v(int v) property {} int get_() property "
         "{ return 0; } }",
         {}},
        {"class A {\n void get_v() property {}\n int set_v(int v) property { return 0; }\n"
         " void set_w() property {}\n int value() property { return 0; }\n int get() property { return 0; }\n}",
         {"2:2: Invalid signature for virtual property", "3:2: Invalid signature for virtual property",
          "4:2: Invalid signature for virtual property", "5:2: Invalid signature for virtual property",
          "6:2: Invalid signature for virtual property"}},
    };
    expect_diagnostics(cases);
}

TEST(Declarations, ConflictingClassStillGetsItsMembers) {
    const AnalysedScript script = analyse_script("class A { int x; }\nclass A { void m() {} }");
    EXPECT_EQ(find_class(script.model, "A")->fields.size(), 1u);
    EXPECT_NE(find_function(script.model, "A::m"), nullptr);
}

TEST(Declarations, OptionsBanGlobalsAndSkipDuplicateSharedInterfaces) {
    compiler_options().disallow_global_vars = true;
    const AnalysedScript banned = analyse_script("int x;\nint __zoq_y;\nint a, b;");
    compiler_options().disallow_global_vars = false;
    const std::string banned_global = "Global variables have been disabled by the application";
    EXPECT_EQ(diagnostic_lines(banned.model),
              (std::vector<std::string>{"1:1: " + banned_global, "3:5: " + banned_global, "3:8: " + banned_global}));
    size_t script_globals = 0;
    for (const GlobalInfo& global : banned.model.globals) script_globals += global.is_api ? 0 : 1;
    EXPECT_EQ(script_globals, 4u);

    compiler_options().ignore_duplicate_shared_interface = true;
    const AnalysedScript skipped = analyse_script("shared interface I {}\nshared interface I {}");
    compiler_options().ignore_duplicate_shared_interface = false;
    EXPECT_TRUE(skipped.model.diagnostics.empty());
    EXPECT_TRUE(dynamic_cast<const ClassDeclStmt&>(*skipped.program[1]).duplicate_shared_interface);
    EXPECT_EQ(diagnostic_lines(analyse_script("shared interface I {}\nshared interface I {}").model),
              std::vector<std::string>{"2:18: Name conflict. 'I' is an interface."});
}

TEST(Declarations, FieldsGlobalsAndDeclaredNames) {
    const AnalysedScript script = analyse_script(R"(
namespace a { namespace b { void f() {} } }
namespace n { enum Color { Red } }
class C { int a, b = 1; private C@ next; }
int g = 2;
)");
    const ClassInfo& c = *find_class(script.model, "C");
    ASSERT_EQ(c.fields.size(), 3u);
    EXPECT_EQ(c.fields[0].qualified_name, "C::a");
    EXPECT_FALSE(c.fields[0].has_initializer);
    EXPECT_TRUE(c.fields[1].has_initializer);
    EXPECT_EQ(c.fields[1].access, "public");
    EXPECT_EQ(c.fields[2].access, "private");
    EXPECT_TRUE(c.fields[2].type.is_handle);
    EXPECT_EQ(find_class(script.model, "n::Color")->enum_values[0].qualified_name, "n::Red");

    for (const char* name : {"a", "a::b", "a::b::f", "n::Color", "n::Red", "C", "g"})
        EXPECT_TRUE(script.model.declared_names.count(name)) << name;
    const std::map<std::string, std::string> types(script.model.declared_type_names.begin(),
                                                   script.model.declared_type_names.end());
    EXPECT_EQ(types, (std::map<std::string, std::string>{{"C", "a class"}, {"n::Color", "a named type"}}));
    EXPECT_EQ(script.model.namespace_names, (std::unordered_set<std::string>{"a", "a::b", "n"}));
    EXPECT_TRUE(script.model.globals.back().has_initializer);
}

TEST(Declarations, ParameterDefaultTexts) {
    const AnalysedScript script = analyse_script(R"(
enum Color { Red }
int f(int a = null, int b = -1, int c = +1, int d = Color::Red, int e = obj.member,
      string s = "say \"hi\"", int g = f(1), int h = nullptr, bool i = !true) { return 0; }
)");
    struct Expected {
        const char* text;
        const char* script_text;
        const char* cpp_text;
    };
    const Expected expected[] = {
        {"null", "null", "nullptr"},
        {"-1", "-1", "-1"},
        {"1", "1", "+1"},
        {"Color::Red", "Color::Red", "Color::Red"},
        {"obj::member", "obj::member", "obj.member"},
        {"say \\\"hi\\\"", "\"say \\\"hi\\\"\"", "\"say \\\"hi\\\"\""},
        {"f(1)", "f(1)", "f(1)"},
        {"null", "null", "nullptr"},
        {"!true", "!true", "!true"},
    };
    const FunctionInfo& f = *find_function(script.model, "f");
    ASSERT_EQ(f.parameters.size(), std::size(expected));
    for (size_t i = 0; i < f.parameters.size(); ++i) {
        SCOPED_TRACE(f.parameters[i].name);
        EXPECT_TRUE(f.parameters[i].has_default);
        EXPECT_EQ(f.parameters[i].default_text, expected[i].text);
        EXPECT_EQ(f.parameters[i].default_script_text, expected[i].script_text);
        EXPECT_EQ(f.parameters[i].default_cpp_text, expected[i].cpp_text);
    }
}

TEST(Declarations, SourceTypeNameOfAClassNamedLikeAMovedEngineType) {
    ModuleMapScope modules{{"sound", "audio"}};
    const AnalysedScript script = analyse_script("int __zoq_source_type_sound;\nclass sound {}\n");
    EXPECT_EQ(find_class(script.model, "sound")->source_type_name, "__zoq_source_type_sound_");
    EXPECT_EQ(dynamic_cast<const ClassDeclStmt&>(*script.program[1]).source_type_name, "__zoq_source_type_sound_");
}

} // namespace
} // namespace ZOQ::Compiler
