/*
 * Tests the whole analysis from script text to diagnostics, the merging of plugin interfaces, and
 * a set of script files on disk. Most tests analyse a short script and compare the rendered
 * diagnostics, "line:column: message", as an exact ordered list, so an extra, missing or moved
 * message fails them. Others inspect the model directly or feed it hand-made diagnostics and
 * calls. Compiler options are global state shared by the tests, so each change to them has to be
 * undone before the next test runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "registry/compiler_options.h"
#include "registry/module_map_scope.h"
#include "semantic/engine_registration.h"
#include "semantic/missing_implementations.h"
#include "semantic/plugin_interface.h"
#include "semantic/semantic_test_support.h"

namespace ZOQ::Compiler {
namespace {

// The expected lines are compared in order and in full; an empty list means that the script must
// give no diagnostic.
struct DiagnosticCase {
    const char* script;
    std::vector<std::string> expected;
};

class WarningLevel {
public:
    // The old level is saved in the initialiser list, before the body overwrites it, so nested
    // scopes unwind correctly.
    explicit WarningLevel(int32_t level) : saved(compiler_options().compiler_warnings) {
        compiler_options().compiler_warnings = level;
    }
    // Restoring here also covers a test that leaves early through a failed ASSERT.
    ~WarningLevel() { compiler_options().compiler_warnings = saved; }

private:
    int32_t saved;
};

const DiagnosticCase missing_implementation_cases[] = {
    {"interface I { void f(const int a); }\nclass C : I { void f(int a) {} }", {}},
    {"interface I { void f(int &in a); }\nclass C : I { void f(int &out a) {} }",
     {"2:7: Missing implementation of 'void I::f(int&in)'"}},
    {"class X {}\ninterface I { void f(X@ a); }\nclass C : I { void f(X a) {} }",
     {"3:7: Missing implementation of 'void I::f(X@)'"}},
    {"interface I { int get() const; }\nclass C : I { int get() { return 0; } }",
     {"2:7: Missing implementation of 'int I::get() const'"}},
    {"interface I { void f(); }\nclass B { void f() {} }\nclass C : B, I {}", {}},
    {"interface I { void f(); }\nclass C : I, Unknown {}",
     {"2:14: Identifier 'Unknown' is not a data type in global namespace"}},
    {"interface I { void f(); }\nmixin class M {}\nclass C : I, M {}",
     {"3:7: Missing implementation of 'void I::f()'"}},
    {"interface I { void f(); }\nmixin class M : I { void f() {} }\nclass C : M {}", {}},
    {"interface I { void f(); }\ninterface J : I { void g(); }\nclass C : J {}",
     {"3:7: Missing implementation of 'void J::g()'", "3:7: Missing implementation of 'void I::f()'"}},
    {"namespace n { interface I { string name(); } class C : I {} }",
     {"1:52: Missing implementation of 'string I::name()'"}},
    {"interface I { void f(); }\ninterface J : I {}", {}},
};

TEST(AnalyseProgram, MissingImplementations) {
    for (const DiagnosticCase& c : missing_implementation_cases) {
        // The cases share one assertion, so the trace is what tells which script failed.
        SCOPED_TRACE(c.script);
        EXPECT_EQ(diagnostic_lines(analyse_script(c.script).model), c.expected);
    }
}

// The merge with no plugin runs the same passes as the driver.
TEST(AnalyseProgram, MergeWithoutPluginsMatchesTheDriver) {
    for (const DiagnosticCase& c : missing_implementation_cases) {
        SCOPED_TRACE(c.script);
        // Parsed anew for each case, because the analysis annotates the nodes of the program.
        StatementList program = parse_script(c.script);
        AnalysisContext context("test.zoq");
        EXPECT_EQ(diagnostic_lines(merge_plugin_interface(context, program, {})), c.expected);
    }
}

TEST(AnalyseProgram, WarningPolicy) {
    // Puts warnings straight into a model, past report_warning, and returns what the policy
    // leaves, each line led by the severity number: 1 for a warning, 2 for an error.
    const auto policy = [](int32_t level, std::vector<std::string> warnings) {
        // Lives until the lambda returns, so the level still holds when the policy is applied.
        WarningLevel scope(level);
        CompilationModel model;
        for (std::string& text : warnings) {
            Diagnostic warning;
            warning.severity = Diagnostic::warning;
            warning.file = "a.zoq";
            warning.message = std::move(text);
            model.diagnostics.push_back(std::move(warning));
        }
        // Named differently from the file of the warnings, so the output shows which of the two
        // the closing error uses.
        AnalysisContext context("game.zoq");
        apply_warning_policy(context, model);
        std::vector<std::string> lines;
        for (const Diagnostic& d : model.diagnostics)
            lines.push_back(std::to_string(d.severity) + " " + d.file + ": " + d.message);
        return lines;
    };
    using Lines = std::vector<std::string>;
    EXPECT_EQ(policy(2, {}), Lines{});
    // A blank message is how withdraw_diagnostic leaves an entry; it is dropped and does not count
    // as a warning at level 2.
    EXPECT_EQ(policy(2, {""}), Lines{});
    EXPECT_EQ(policy(1, {"", "w"}), Lines{"1 a.zoq: w"});
    // Level 2 keeps the warning and adds two errors: the first has no file, the second names the
    // file of the context.
    EXPECT_EQ(policy(2, {"w"}), (Lines{"1 a.zoq: w", "2 : Warnings are treated as errors by the application",
                                       "2 game.zoq: Script failed to build"}));
}

TEST(AnalyseProgram, EmptyProgramHoldsTheEngineApi) {
    const CompilationModel model = analyse_script("").model;
    EXPECT_TRUE(model.diagnostics.empty());
    for (const char* name : {"void", "bool", "uintptr", "string", "any", "var", "dictionary", "ref"})
        EXPECT_TRUE(model.type_names.count(name)) << name;
    // Lower bounds and not exact counts, so additions to the engine API do not break the test.
    EXPECT_GT(model.classes.size(), 200u);
    EXPECT_GT(model.functions.size(), 700u);
    // With an empty script, a class that is not marked as API could only have come from the
    // analysis itself.
    EXPECT_TRUE(std::all_of(model.classes.begin(), model.classes.end(), [](const ClassInfo& c) { return c.is_api; }));
}

TEST(AnalyseProgram, RegistrationFollowsTheModuleMap) {
    const auto has_function = [](const CompilationModel& model, const std::string& name) {
        return !functions_named(model, name).empty();
    };
    // This reference is read again after the second call, so the first registration has to survive
    // the making of the second.
    const CompilationModel& plain = engine_registration();
    // Renames the module "sound" to "audio", which turns sound_play into audio::sound_play in
    // registrations requested while the map is in force.
    ModuleMapScope map({{"sound", "audio"}});
    const CompilationModel& moved = engine_registration();
    EXPECT_NE(&plain, &moved);
    EXPECT_TRUE(has_function(plain, "sound_play"));
    EXPECT_FALSE(has_function(plain, "audio::sound_play"));
    EXPECT_TRUE(has_function(moved, "audio::sound_play"));
}

// Arrays of arrays in engine declarations cannot be held by value under
// disallow_value_assign_for_ref_type; the analysis stops before registering.
TEST(AnalyseProgram, EngineArraysOfReferenceTypes) {
    compiler_options().disallow_value_assign_for_ref_type = true;
    const CompilationModel model = analyse_script("class C {}").model;
    // Reset before the first assertion, since a failed ASSERT returns at once and would leave the
    // option on for later tests.
    compiler_options().disallow_value_assign_for_ref_type = false;
    EXPECT_TRUE(model.classes.empty());
    // Without a diagnostic the loop below would check nothing and pass.
    ASSERT_FALSE(model.diagnostics.empty());
    // A set, because the checks ask which messages occur and not how often or in what order.
    std::set<std::string> messages;
    for (const Diagnostic& d : model.diagnostics) {
        EXPECT_EQ(d.file, "System function");
        EXPECT_EQ(d.line, 1);
        messages.insert(d.message);
    }
    EXPECT_TRUE(messages.count("Can't form arrays of subtype 'string[]'"));
    EXPECT_TRUE(messages.count("Attempting to instantiate invalid template 'array<uint[]>'"));
    // Arrays of a plain value type stay allowed under the option, so no message may name 'int' as
    // the subtype.
    for (const std::string& message : messages) EXPECT_EQ(message.find("'int'"), std::string::npos) << message;
    // With the option off again the same script gives no diagnostic, so the failed registration
    // must not be reused.
    EXPECT_TRUE(analyse_script("class C {}").model.diagnostics.empty());
}

// An unbound named argument shows whether the passes after the declaration
// stage ran.
std::vector<std::string> passes_with_unbound_call(const std::string& text) {
    // Only the program of this first analysis is kept; the passes run over it again with a fresh
    // registration model.
    AnalysedScript script = analyse_script(text);
    // Just the second call is at fault: the first has an argument map, the third has only an
    // unnamed argument. The model keys its results by address, so the calls must outlive the run.
    CallExpr bound, unbound, positional;
    bound.argument_names = {"a"};
    bound.resolution.write().argument_map = {0};
    unbound.argument_names = {"", "b"};
    positional.argument_names = {""};
    CompilationModel model = engine_registration();
    for (const CallExpr* call : {&bound, &unbound, &positional}) model.expression_results[call] = ExprResult{};
    AnalysisContext context("game.zoq");
    // The column keeps its default 0, which makes the expected position "7:0".
    context.current_line = 7;
    run_program_passes(context, script.program, model, true);
    return diagnostic_lines(model);
}

TEST(AnalyseProgram, NamedArgumentsThatNoParameterTakes) {
    const std::string unbound = "7:0: named arguments could not be bound to the selected function parameters";
    EXPECT_EQ(passes_with_unbound_call("void f(int a);"), std::vector<std::string>{unbound});
    // A declaration error stops the analysis before the function passes ...
    EXPECT_EQ(passes_with_unbound_call("class A {}\nclass A {}"),
              std::vector<std::string>{"2:7: Name conflict. 'A' is a class."});
    // ... an error of the enum pass alone does not.
    EXPECT_EQ(passes_with_unbound_call("enum E { V = W }"),
              (std::vector<std::string>{"1:14: No matching symbol 'W' [Compiling E V]", unbound}));
}

// Plugin interfaces: each header analysed alone, then merged in order.
PluginInterface plugin(const std::string& name, const std::string& header,
                       const std::map<std::string, std::string>& aliases = {}) {
    StatementList program = parse_script(header, true);
    AnalysisContext context(name + ".zoq");
    CompilationModel model = analyse_plugin_interfaces(context, program);
    // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(model.diagnostics.empty()) << name;
    EXPECT_TRUE(mark_plugin_interface(model, name, aliases).ok());
    return take_plugin_interface(std::move(model));
}

TEST(PluginInterface, MergesInOrderAndKeepsTheFirstDeclaration) {
    // At level 1 warnings are recorded but not turned into errors.
    WarningLevel warnings(1);
    std::vector<PluginInterface> plugins;
    plugins.push_back(plugin("gfx",
                             "namespace Gfx { class Image { int width; } void beep(int n); }\n"
                             "namespace Net { class Socket { void send(const string &in s); } }",
                             {{"Net.Socket.send", "net_send"}, {"Gfx.beep", "gfx_beep"}}));
    // Repeats Gfx::Image and Gfx::beep, where const on the by-value parameter makes no new
    // overload. Gfx::tone, Other::Image and volume are new and have to come through the merge.
    plugins.push_back(plugin("other", "namespace Gfx { class Image {} void beep(const int n); void tone(); }\n"
                                      "namespace Other { class Image {} }\nint volume;"));
    PluginInterface engine_named; // a header analysed on its own never clashes with the engine itself
    // A record with nothing but a name is enough to clash with the engine's type.
    engine_named.classes.push_back(ClassInfo{});
    engine_named.classes.back().name = "regexp";
    plugins.push_back(engine_named);
    StatementList program = parse_script("void main() { }");
    AnalysisContext context("game.zoq");
    const CompilationModel model = merge_plugin_interface(context, program, plugins);
    // The messages follow the order of the plugins, and none has a source position, hence 0:0.
    EXPECT_EQ(diagnostic_lines(model),
              (std::vector<std::string>{"0:0: plugin interface duplicates type 'Gfx::Image'",
                                        "0:0: function 'Gfx::beep' of plugin 'other' is left out: plugin 'gfx' "
                                        "declares it",
                                        "0:0: plugin interface duplicates type 'regexp'"}));
    // Types are also found by their unqualified name, so "Image" is expected beside "Gfx::Image";
    // tone is a function and is found by the second half of the condition.
    for (const char* name : {"Gfx::Image", "Image", "Other::Image", "Gfx::tone"})
        EXPECT_TRUE(model.type_names.count(name) || !functions_named(model, name).empty()) << name;
    // If the function is absent, at(0) throws and fails the test instead of reading past the end.
    const FunctionInfo& beep = model.functions[functions_named(model, "Gfx::beep").at(0)];
    EXPECT_EQ(beep.plugin_name, "gfx");
    EXPECT_EQ(beep.cpp_name, "gfx_beep");
    EXPECT_EQ(functions_named(model, "Gfx::beep").size(), 1u);
    // The dotted alias key "Net.Socket.send" selects the method Net::Socket::send. A method's
    // alias ends up in native_name, whereas that of the free function above is in cpp_name.
    const FunctionInfo& send = model.functions[functions_named(model, "Net::Socket::send").at(0)];
    EXPECT_EQ(send.native_name, "net_send");
    EXPECT_TRUE(send.is_api && !send.has_body);
    EXPECT_EQ(globals_named(model, "volume").size(), 1u);
    EXPECT_TRUE(model.namespace_names.count("Gfx") && model.namespace_names.count("Other"));
}

TEST(PluginInterface, RefusesAliasesThatAreNoCppNames) {
    StatementList program = parse_script("void beep();");
    AnalysisContext context("p.zoq");
    // These break the form of a C++ function name in different ways, such as text after the name,
    // a leading digit, or a qualifier with nothing behind it.
    for (const char* symbol : {"beep; system(\"x\")", "1beep", "ns::", ""}) {
        // A new model for each symbol, so that one attempt cannot affect the next.
        CompilationModel model = analyse_plugin_interfaces(context, program);
        const Result<void> marked = mark_plugin_interface(model, "p", {{"beep", symbol}});
        // Has to stop the test on failure, since the next check reads the error, which exists only
        // if marking failed.
        ASSERT_FALSE(marked.ok()) << symbol;
        EXPECT_EQ(marked.error(),
                  "plugin 'p': alias 'beep' maps to '" + std::string(symbol) + "', which is not a C++ function name");
    }
    CompilationModel model = analyse_plugin_interfaces(context, program);
    // A qualified name with digits and underscores inside is accepted.
    EXPECT_TRUE(mark_plugin_interface(model, "p", {{"beep", "audio::beep_2"}}).ok());
}

// The conformance corpus and the native UI script library analyse without any message, warnings on,
// but for the warnings a program shows on purpose (the reference interpreter gives them too).
TEST(AnalyseProgram, CorpusAndNativeUiLibraryGiveNoDiagnostic) {
    WarningLevel warnings(1);
    // Keyed by bare file name. Positions are exact, so inserting a line in one of these scripts
    // shifts its entries here; a script without an entry must give no diagnostic.
    const std::map<std::string, std::vector<std::string>> intended{
        // An &out real default written back into a uint16 global.
        {"default_argument_forms.zoq", {"37:35: Float value truncated in implicit conversion to integer"}},
        {"scope_shadowing.zoq",
         {"6:13: Variable 'value' hides another variable of same name in outer scope [Compiling void main()]"}},
        {"integers_mixed_sign.zoq",
         {"9:37: Signed/Unsigned mismatch [Compiling void main()]",
          "9:29: Signed/Unsigned mismatch [Compiling void main()]",
          "9:22: Signed/Unsigned mismatch [Compiling void main()]",
          "9:15: Signed/Unsigned mismatch [Compiling void main()]",
          "10:40: Signed/Unsigned mismatch [Compiling void main()]",
          "10:40: Implicit conversion changed sign of value [Compiling void main()]",
          "10:15: Signed/Unsigned mismatch [Compiling void main()]",
          "10:15: Implicit conversion changed sign of value [Compiling void main()]",
          "11:15: Signed/Unsigned mismatch [Compiling void main()]",
          "16:11: Signed/Unsigned mismatch [Compiling void main()]",
          "17:15: Signed/Unsigned mismatch [Compiling void main()]"}},
        {"numeric_casts.zoq",
         {"14:21: Float value truncated in implicit conversion to integer [Compiling void main()]"}},
        // A real written back through an &out parameter into an integer variable.
        {"output_number_conversions.zoq",
         {"32:10: Float value truncated in implicit conversion to integer [Compiling void main()]",
          "33:10: Float value truncated in implicit conversion to integer [Compiling void main()]"}},
        {"switch_computed_labels.zoq",
         {"12:23: Implicit conversion of value is not exact", "15:21: Value is too large for data type"}},
        {"compound_real_to_integer.zoq",
         {"16:22: Float value truncated in implicit conversion to integer [Compiling void main()]",
          "17:21: Float value truncated in implicit conversion to integer [Compiling void main()]",
          "18:23: Float value truncated in implicit conversion to integer [Compiling void main()]",
          "19:23: Float value truncated in implicit conversion to integer [Compiling void main()]",
          "20:24: Float value truncated in implicit conversion to integer [Compiling void main()]",
          "22:22: Float value truncated in implicit conversion to integer [Compiling void main()]",
          "23:22: Float value truncated in implicit conversion to integer [Compiling void main()]",
          "24:21: Float value truncated in implicit conversion to integer [Compiling void main()]",
          "25:24: Float value truncated in implicit conversion to integer [Compiling void main()]",
          "26:22: Float value truncated in implicit conversion to integer [Compiling void main()]",
          "29:17: Float value truncated in implicit conversion to integer [Compiling void main()]",
          "31:21: Float value truncated in implicit conversion to integer [Compiling void main()]",
          "32:19: Float value truncated in implicit conversion to integer [Compiling void main()]",
          "33:20: Float value truncated in implicit conversion to integer [Compiling void main()]",
          "34:11: Float value truncated in implicit conversion to integer [Compiling void main()]",
          "36:31: Float value truncated in implicit conversion to integer [Compiling void main()]"}}};
    const std::filesystem::path root = ZOQ_SOURCE_DIR;
    std::vector<std::filesystem::path> scripts{root / "src/compiler/driver/phases/native_form.zoq"};
    // Visits only the directory itself, not its subdirectories. The order is unspecified, which
    // does not matter because each script is analysed on its own.
    for (const auto& entry : std::filesystem::directory_iterator(root / "tests/conformance/programs"))
        if (entry.path().extension() == ".zoq") scripts.push_back(entry.path());
    // Keeps the test from passing when the directory holds few or no scripts.
    EXPECT_GT(scripts.size(), 100u);
    for (const std::filesystem::path& script : scripts) {
        SCOPED_TRACE(script.filename().string());
        // Binary mode keeps the line endings as they are stored, on every platform.
        std::ifstream input(script, std::ios::binary);
        std::stringstream text;
        text << input.rdbuf();
        const auto expected = intended.find(script.filename().string());
        EXPECT_EQ(diagnostic_lines(analyse_script(text.str()).model),
                  expected == intended.end() ? std::vector<std::string>{} : expected->second);
    }
}

} // namespace
} // namespace ZOQ::Compiler
