// The stack measurement report: golden lines for small programs on a small
// declaration text, and the option and plugin tables.
#include "api_configuration.h"
#include "measure_stack.h"

#include <gtest/gtest.h>

namespace zoq_subscripts::measure {
namespace {

const char api[] = "ep 19 1\n"
                   "access ffffffff\n"
                   "objtype \"string\" 266\n"
                   "objtype \"vec\" 266\n"
                   "objbeh \"vec\" 0 \"void $beh0()\"\n"
                   "objprop \"vec\" \"float x\" 0 0\n"
                   "strfactory \"string\"\n"
                   "func \"void beep(int)\"\n"
                   "zoqsize \"string\" 32 18\n"
                   "zoqsize \"vec\" 12 18\n";

std::string report(const std::string& script) { return measure_stack_report(api, {}, {{"main", script}}); }

TEST(MeasureStack, ReportsFunctionsAndCallSites) {
    struct Case {
        const char* script;
        const char* expected;
    };
    const Case cases[] = {
        {"void f() {}\n", "F\tmain\t1\t1\tglobal\t\tvoid f()\t0\t0\t0\t0\n"},
        {"void g(int a) {}\nvoid f() {\n  g(1);\n}\n", "F\tmain\t1\t1\tglobal\t\tvoid g(int)\t0\t0\t1\t0\n"
                                                       "F\tmain\t2\t1\tglobal\t\tvoid f()\t2\t1\t0\t0\n"
                                                       "C\t3\t3\t0\t0\t1\t1\tvoid g(int)\t3\t3\n"},
        {"class A { void m(int a) {} }\nvoid f(A@ a) {\n  a.m(1);\n}\n",
         "F\tmain\t2\t1\tglobal\t\tvoid f(A@)\t4\t1\t2\t0\n"
         "C\t3\t3\t0\t0\t1\t3\tvoid A::m(int)\t3\t5\n"
         "F\tmain\t1\t11\tmethod\tA\tvoid A::m(int)\t0\t0\t3\t0\n"
         "F\tmain\t0\t0\tfactory\tA\tA@ A()\t4\t2\t0\t0\n"
         "C\t0\t0\t0\t0\t1\t2\tA::A()\t0\t0\n"
         "F\tmain\t0\t0\tconstruct\tA\tA::A()\t0\t0\t2\t0\n"},
        {"int g(int a) { return a; }\nvoid f() {\n  int x = g(1) + g(2) + h();\n}\nint h() { return 0; }\n",
         "F\tmain\t1\t1\tglobal\t\tint g(int)\t0\t0\t1\t0\n"
         "F\tmain\t2\t1\tglobal\t\tvoid f()\t5\t4\t0\t0\n"
         "C\t3\t3\t0\t0\t1\t1\tint g(int)\t3\t11\n"
         "C\t3\t3\t1\t0\t1\t1\tint g(int)\t3\t18\n"
         "C\t3\t3\t0\t0\t1\t0\tint h()\t3\t25\n"
         "F\tmain\t5\t1\tglobal\t\tint h()\t1\t1\t0\t0\n"},
        {"bool g() { return true; }\nvoid f() {\n  if (g())\n    beep(1);\n}\n",
         "F\tmain\t1\t1\tglobal\t\tbool g()\t1\t1\t0\t0\n"
         "F\tmain\t2\t1\tglobal\t\tvoid f()\t2\t1\t0\t0\n"
         "C\t3\t3\t0\t1\t1\t0\tbool g()\t3\t7\n"
         "C\t4\t5\t0\t0\t0\t1\tvoid beep(int)\t4\t5\n"},
        {"vec v() { vec r; return r; }\nvoid f() {\n  vec a = v();\n}\n",
         "F\tmain\t1\t1\tglobal\t\tvec v()\t7\t3\t2\t3\n"
         "C\t1\t11\t0\t0\t0\t2\tvec::vec()\t0\t0\n"
         "C\t1\t18\t0\t0\t0\t2\tvec::vec()\t0\t0\n"
         "F\tmain\t2\t1\tglobal\t\tvoid f()\t10\t6\t0\t0\n"
         "C\t3\t3\t0\t0\t0\t2\tvec::vec()\t0\t0\n"
         "C\t3\t3\t0\t0\t1\t2\tvec v()\t3\t11\n"},
        {"class B {}\nvoid f() {\n  B b;\n  B@ c = B();\n}\n", "F\tmain\t2\t1\tglobal\t\tvoid f()\t6\t6\t0\t0\n"
                                                               "C\t3\t3\t0\t0\t1\t0\tB@ B()\t0\t0\n"
                                                               "C\t4\t3\t0\t0\t1\t0\tB@ B()\t0\t0\n"
                                                               "F\tmain\t0\t0\tfactory\tB\tB@ B()\t4\t2\t0\t0\n"
                                                               "C\t0\t0\t0\t0\t1\t2\tB::B()\t0\t0\n"
                                                               "F\tmain\t0\t0\tconstruct\tB\tB::B()\t0\t0\t2\t0\n"},
        {"funcdef void F(int);\nvoid g(int) {}\nvoid f(F@ p) {\n  p(2);\n}\n",
         "F\tmain\t2\t1\tglobal\t\tvoid g(int)\t0\t0\t1\t0\n"
         "F\tmain\t3\t1\tglobal\t\tvoid f(F@)\t2\t1\t2\t0\n"
         "C\t4\t3\t0\t0\t1\t1\tvoid F(int)\t4\t3\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(report(c.script), std::string("P\tCALL_POSITIONS\t1\n") + c.expected) << c.script;
}

TEST(MeasureStack, SyntaxErrorReportsTheCompilerMessages) {
    EXPECT_EQ(report("void f() {\n  int x = ;\n}\n"), "P\tCALL_POSITIONS\t1\n"
                                                      "E\tthe program could not be measured by the reference compiler\n"
                                                      "M\tmain\t2\t11\tERROR\tExpected expression value\n"
                                                      "M\tmain\t2\t11\tERROR\tInstead found ';'\n");
}

TEST(MeasureStack, ConfigurationFailuresEndTheMeasurement) {
    const char* const texts[][2] = {
        {"objtype \"vec\" 266\n", "M\t\t0\t0\tERROR\tobject size of vec\n"},
        {"ep 19 1\nfrobnicate 1\n", "M\t\t0\t0\tERROR\tconfiguration entry frobnicate\n"},
    };
    for (const auto& text : texts)
        EXPECT_EQ(measure_stack_report(text[0], {}, {{"main", "void f() {}"}}),
                  std::string("P\tCALL_POSITIONS\t1\n"
                              "E\tthe program could not be measured by the reference compiler\n") +
                      text[1]);
}

TEST(MeasureStack, ReadsOptionLines) {
    std::vector<OptionSetting> settings = option_settings("//@zoq-option FOREACH_SUPPORT 0\n"
                                                          "//@zoq-option MAX_STACK_SIZE 100\n"
                                                          "//@zoq-option OPTIMIZE_BYTECODE\n"
                                                          "//@zoq-option OPTIMIZE_BYTECODE x\n"
                                                          "//@zoq-option COMPILER_WARNINGS  -2\n"
                                                          "// something else\n");
    ASSERT_EQ(settings.size(), 3u);
    EXPECT_EQ(settings[0].property, 40);
    EXPECT_EQ(settings[0].value, 0);
    EXPECT_EQ(settings[1].property, 2);
    EXPECT_EQ(settings[1].value, 0);
    EXPECT_EQ(settings[2].property, 19);
    EXPECT_EQ(settings[2].value, -2);
    EXPECT_TRUE(option_settings(nullptr).empty());
}

TEST(MeasureStack, OptionsOverrideTheLeadingEngineProperties) {
    // With unicode identifiers refused by the text and allowed by the option
    // the program builds.
    std::string text = std::string("ep 25 0\n") + api;
    EXPECT_NE(measure_stack_report(text, {}, {{"main", "void f\xc3\xa9() {}"}}).find("\nE\t"), std::string::npos);
    EXPECT_EQ(measure_stack_report(text, {{25, 1}}, {{"main", "void f\xc3\xa9() {}"}}).find("\nE\t"),
              std::string::npos);
}

TEST(MeasureStack, AddsPluginSectionsNamedExactly) {
    const std::vector<PluginSection> plugins = {
        {"vusk_sqlite", "[s]"}, {"vusk_curl", "[c]"}, {"unicode", "[u]"}, {"git2vusk", "[g]"}};
    const char* const cases[][2] = {
        {"vusk_curl", "[c]"}, {"vusk_curl2", ""}, {"curl", ""}, {"git2vusk,unicode", "[u][g]"}, {nullptr, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(configuration_with_plugins("api", plugins, c[0]), std::string("api") + c[1]);
}

TEST(MeasureStack, TheLibraryConfigurationMeasuresAProgram) {
    // The language core and engine API types, functions, enums and value-type sizes.
    const char* const programs[] = {
        "void main() {\n  array<string> a = {\"x\"};\n  dictionary d;\n  d.set(a[0], 1);\n}\n",
        "void main() {\n  int r = random(1, 6);\n  vector v(1, 2, 3);\n  v.x = abs(-1);\n"
        "  timer t;\n  print(\"\" + r + v.x + t.elapsed);\n}\n",
    };
    for (const char* program : programs) {
        std::string result = measure_stack_report(api_configuration(), {}, {{"main", program}});
        EXPECT_EQ(result.find("\nE\t"), std::string::npos) << result;
        EXPECT_NE(result.find("F\tmain\t1\t1\tglobal\t\tvoid main()"), std::string::npos) << result;
    }
}

TEST(MeasureStack, TheLibraryConfigurationAppliesWithoutMessages) {
    asIScriptEngine* engine = asCreateScriptEngine(ANGELSCRIPT_VERSION);
    std::string messages;
    EXPECT_TRUE(configure_measuring_engine(engine, api_configuration(), {}, messages));
    EXPECT_EQ(messages, "");
    EXPECT_NE(engine->GetTypeInfoByName("vector"), nullptr); // from the engine API's tables
    engine->ShutDownAndRelease();
}

} // namespace
} // namespace zoq_subscripts::measure
