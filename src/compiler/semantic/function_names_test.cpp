/*
 * Pins the C++ names given to script, engine and plugin functions. Most cases analyse a small
 * script and read cpp_name from the resulting model, which also exercises the claiming of names
 * between functions. The plugin case calls the mangler directly on a hand-made record, with no
 * script analysed.
 */
#include <gtest/gtest.h>

#include "semantic/function_names.h"
#include "semantic/semantic_test_support.h"

namespace ZOQ::Compiler {
namespace {

TEST(FunctionNames, WorkedExamples) {
    const AnalysedScript script = analyse_script(R"(
void main() {}
int add(int a, int b) { return a + b; }
void log(const string &in text) {}
void swap(int &inout a, int &out b) {}
void fill(int[]& values) {}
class Enemy {}
class Player {
    bool hit(Enemy@ e) { return true; }
    int score() const { return 0; }
    void main() {}
}
namespace ui {
    class Button {}
    void show(Button@[] list) {}
    void press(ui::Button@ b) {}
}
namespace game { void main() {} }
)");
    // Type names keep the declaration's spelling: Button in show stays bare, while ui::Button in
    // press gives "ui__Button". An array of handles is marked "_array" alone, and a plain "&"
    // counts as inout. A main inside a class or namespace is not the global one and gets the usual
    // prefix.
    const std::pair<const char*, const char*> cases[] = {
        {"main", "zoq_main"},
        {"add", "zoq_fn_add__int__int"},
        {"log", "zoq_fn_log__string_in"},
        {"swap", "zoq_fn_swap__int_inout__int_out"},
        {"fill", "zoq_fn_fill__int_array_inout"},
        {"Player::hit", "zoq_fn_Player__hit__Enemy_handle"},
        {"Player::score", "zoq_fn_Player__score__const"},
        {"Player::main", "zoq_fn_Player__main"},
        {"ui::show", "zoq_fn_ui__show__Button_array"},
        {"ui::press", "zoq_fn_ui__press__ui__Button_handle"},
        {"game::main", "zoq_fn_game__main"},
    };
    for (const auto& [name, cpp_name] : cases) {
        SCOPED_TRACE(name);
        const FunctionInfo* record = find_function(script.model, name);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->cpp_name, cpp_name);
    }
}

TEST(FunctionNames, PluginNativeNamesAndEdgeCases) {
    FunctionInfo plugin;
    plugin.name = "draw";
    plugin.from_plugin = true;
    plugin.native_name = "draw_text";
    mangle_function_name(plugin);
    EXPECT_EQ(plugin.cpp_name, "draw_text");

    // Without a native name the plugin flag has no effect, so the record falls back to the
    // "zoq_fn_" form. Its parameter has an empty type name, which becomes "anonymous".
    plugin.native_name.clear();
    plugin.is_const = true;
    plugin.parameters.push_back({"", resolve_type_text(""), false, "", 0, "", ""});
    mangle_function_name(plugin);
    EXPECT_EQ(plugin.cpp_name, "zoq_fn_draw__anonymous__const");
    EXPECT_EQ(sanitize_identifier(""), "anonymous");
    // The accented letter is two bytes in UTF-8 and "::" is two more, hence four underscores.
    EXPECT_EQ(sanitize_identifier("n\xC3\xA9::x"), "n____x");
}

// Both f overloads share one name, since const is not part of it. a::b sanitises to the name a__b
// already holds and gets "_2"; that in turn is the natural name of a__b_2, which moves on to
// "_2_2".
TEST(FunctionNames, OverloadsMayShareANameButOtherScriptNamesMayNot) {
    const AnalysedScript script = analyse_script(R"(
void f(const int a) {}
void f(int a) {}
void a__b() {}
namespace a { void b() {} }
void a__b_2() {}
)");
    std::vector<std::pair<std::string, std::string>> names;
    // The model lists engine functions too, so they are filtered out before the order and names
    // are compared.
    for (const FunctionInfo& record : script.model.functions)
        if (!record.is_api) names.emplace_back(record.name, record.cpp_name);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"f", "zoq_fn_f__int"},    {"f", "zoq_fn_f__int"},        {"a__b", "zoq_fn_a__b"},
        {"a::b", "zoq_fn_a__b_2"}, {"a__b_2", "zoq_fn_a__b_2_2"},
    };
    EXPECT_EQ(names, expected);
}

// A script function named like an engine function is still prefixed, because the native name is
// used just for engine and plugin records. Engine records with a native name must carry it
// unchanged.
TEST(FunctionNames, ScriptNamesNeverTakeAnEngineBinding) {
    const AnalysedScript script = analyse_script("void sin() {}\n");
    EXPECT_EQ(find_function(script.model, "sin")->cpp_name, "zoq_fn_sin");
    for (const FunctionInfo& record : script.model.functions)
        if (record.is_api && !record.native_name.empty()) {
            EXPECT_EQ(record.cpp_name, record.native_name);
        }
}

} // namespace
} // namespace ZOQ::Compiler
